// The data module: lives from before the main window until after it and holds the
// settings store, the HTTP client with its two memory streams and the shared
// "What's This?" pop-up of the option dialogs.
#pragma once

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "support/http_client.h"
#include "support/password_store.h"
#include "storage/registry_veltora.h"

class QAction;
class QMenu;
class QPoint;

// The help context number of a control, as a dynamic property; 0 means none.
inline constexpr const char* kHelpContextProperty = "helpContext";
void SetHelpContext(QWidget* control, int context);
int HelpContextOf(const QWidget* control);

class TdmMain : public QObject {
    Q_OBJECT
public:
    // Store files default to DefaultStoreFiles().
    explicit TdmMain(QObject* owner = nullptr);
    TdmMain(const TStoreFiles& files, QObject* owner);
    ~TdmMain() override;

    QMenu* PopupMenu1 = nullptr;
    QAction* WhatsThis1 = nullptr;
    std::unique_ptr<TRegistryVeltora> rfMain;
    THttpClient* HttpClient = nullptr;
    // The lobby and proxy passwords (the keyring); tests put a fake here.
    IPasswordStore* Passwords = &ProgramPasswords();

    // The stored proxy settings into HttpClient (when the lobby window opens offline
    // and after the proxy dialog's OK).
    void LoadProxySettings();

    void DataModuleCreate();
    void DataModuleDestroy();
    void WhatsThis1Click();

    // Makes PopupMenu1 the control's context menu.
    void UsePopupMenu(QWidget* control);
    // Opens PopupMenu1 for a control (the control whose help WhatsThis1Click shows).
    void PopupFor(QWidget* control, const QPoint& globalPos);
    QWidget* PopupComponent() const { return PopupComponent_; }

signals:
    // A help topic to show as a pop-up: the first context number found on the way from
    // the control up to its window.
    void HelpContextPopup(int context);

private:
    void Build(const TStoreFiles& files);

    QBuffer* RcvdStream_ = nullptr;
    QBuffer* SendStream_ = nullptr;
    QPointer<QWidget> PopupComponent_;
};

// The one instance, set while it exists.
extern TdmMain* dmMain;
