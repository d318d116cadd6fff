/*
 * Builds the shared data module: the settings store, the HTTP client wired to two memory buffers,
 * and one context menu whose "What's This?" action looks for a help context. Build sets dmMain
 * before DataModuleCreate runs. The destructor clears dmMain only while it still points at this
 * instance.
 */
#include "support/data_module.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "support/web_services.h"

TdmMain* dmMain = nullptr;

void SetHelpContext(QWidget* control, int context)
{
    control->setProperty(kHelpContextProperty, context);
}

int HelpContextOf(const QWidget* control)
{
    // An unset property converts to 0, which means "no context".
    return control->property(kHelpContextProperty).toInt();
}

TdmMain::TdmMain(QObject* owner) : QObject(owner)
{
    Build(DefaultStoreFiles());
}

TdmMain::TdmMain(const TStoreFiles& files, QObject* owner) : QObject(owner)
{
    Build(files);
}

void TdmMain::Build(const TStoreFiles& files)
{
    // The menu has no parent, so the destructor deletes it explicitly.
    PopupMenu1 = new QMenu();
    WhatsThis1 = PopupMenu1->addAction(QStringLiteral("What's This?"));
    connect(WhatsThis1, &QAction::triggered, this, &TdmMain::WhatsThis1Click);

    rfMain = std::make_unique<TRegistryVeltora>(files);
    rfMain->Key = kVeltoraKey;

    HttpClient = new THttpClient(this);
    dmMain = this;
    DataModuleCreate();
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    delete PopupMenu1;
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::DataModuleCreate()
{
    RcvdStream_ = new QBuffer(this);
    SendStream_ = new QBuffer(this);
    RcvdStream_->open(QIODevice::ReadWrite);
    SendStream_->open(QIODevice::ReadWrite);
    // The client writes reply bodies into RcvdStream_, which is opened ReadWrite above.
    HttpClient->RcvdStream = RcvdStream_;
    HttpClient->SendStream = SendStream_;
}

void TdmMain::LoadProxySettings()
{
    ::LoadProxySettings(*HttpClient, *rfMain, *Passwords);
}

void TdmMain::DataModuleDestroy()
{
    // The client's pointers are cleared before the buffers are deleted, so it never holds freed
    // buffers.
    HttpClient->RcvdStream = nullptr;
    HttpClient->SendStream = nullptr;
    delete RcvdStream_;
    delete SendStream_;
    RcvdStream_ = SendStream_ = nullptr;
}

void TdmMain::UsePopupMenu(QWidget* control)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& pos) { PopupFor(control, control->mapToGlobal(pos)); });
}

void TdmMain::PopupFor(QWidget* control, const QPoint& globalPos)
{
    // PopupComponent_ is a QPointer, so a control destroyed while the menu is open leaves null and
    // the walk emits nothing.
    PopupComponent_ = control;
    PopupMenu1->popup(globalPos);
}

void TdmMain::WhatsThis1Click()
{
    // Each widget from the control up to its window is checked. For example, a spin box with 0
    // inside a group box with 120 emits 120.
    for (QWidget* w = PopupComponent_; w; w = w->parentWidget()) {
        if (const int context = HelpContextOf(w); context != 0) {
            emit HelpContextPopup(context);
            return;
        }
        if (w->isWindow())
            return;
    }
}
