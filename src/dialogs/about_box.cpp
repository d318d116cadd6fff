/*
 * Builds the About dialog as two tabs: the program page (icon, title, version, build, web site and
 * support links) and the company page with a mail link. Each link is a rich-text label whose
 * activation opens the address through OpenInBrowser. The version and build texts are filled in on
 * each show, not in the constructor, and the dialog is then centred on its screen.
 */
#include "dialogs/about_box.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "support/plain_text.h"

namespace {

// Both the address and the shown text are HTML-escaped before they go into the anchor, so a
// character such as & or < in either stays text and cannot break the markup.
QLabel* Link(const QString& url, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is the connection's context, so the handler goes away with the label; the browser
    // is opened with the label's top-level window as owner.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [label](const QString& link) { OpenInBrowser(label->window(), QUrl(link)); });
    return label;
}

// The application's window icon scaled to size x size pixels; with no window icon set, the label
// shows no picture.
QLabel* Picture(int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QApplication::windowIcon().pixmap(size, size));
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Veltora");
    // Clears the title bar's "?" button; this dialog has no context help.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Pages = new QTabWidget(this);
    const QString site = WebSiteAddress();

    // Made without a parent; addTab below gives it the tab widget as parent.
    tsVeltora = new QWidget;
    auto* title = new QLabel("Veltora for " + PlatformName(), tsVeltora);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    lbVersion = new QLabel(tsVeltora);
    lbFileVersion = new QLabel(tsVeltora);
    auto* siteGroup = new QGroupBox("Web Site", tsVeltora);
    laVeltorasite = Link(site, site, siteGroup);
    (new QVBoxLayout(siteGroup))->addWidget(laVeltorasite);
    auto* supportGroup = new QGroupBox("Support", tsVeltora);
    // The page name is appended straight to the site address, with no separator added here.
    laVeltoraemail = Link(site + "support.php", "Questions, problems and ideas: the support page", supportGroup);
    (new QVBoxLayout(supportGroup))->addWidget(laVeltoraemail);
    auto* head = new QHBoxLayout;
    head->addWidget(Picture(64, tsVeltora));
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(lbVersion);
    texts->addWidget(lbFileVersion);
    head->addLayout(texts, 1);
    auto* page = new QVBoxLayout(tsVeltora);
    page->addLayout(head);
    page->addWidget(siteGroup);
    page->addWidget(supportGroup);
    Pages->addTab(tsVeltora, "Veltora");

    auto* company = new QWidget;
    auto* companyLayout = new QHBoxLayout(company);
    companyLayout->addWidget(Picture(128, company));
    auto* contact = new QVBoxLayout;
    auto* words = new QLabel("Veltora is made by a small team that loves card games.\n"
                             "For business enquiries, write to us:",
                             company);
    words->setWordWrap(true);
    contact->addWidget(words);
    contact->addWidget(Link("mailto:business@veltora.example", "business@veltora.example", company));
    contact->addStretch();
    companyLayout->addLayout(contact, 1);
    Pages->addTab(company, "Company");

    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    lbVersion->setText("Version 5.0");
    lbFileVersion->setText("Build " + GetFileVersion());
    // After the base show, the dialog is moved so its centre meets the centre of its screen's
    // available area; with no screen it stays where it is.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}
