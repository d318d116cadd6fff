/*
 * Asks the web site for its latest version while the dialog is built, between BeginWait and
 * EndWait, so construction waits for the answer. Both versions are shown, and the Download button
 * and its notice appear only when UpgradeOffered says so. Download opens the site's download page
 * through OpenUrl and closes the dialog as accepted; Close rejects.
 */
#include "dialogs/check_upgrade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "support/plain_text.h"
#include "support/web_services.h"

TfmCheckUpgrade::TfmCheckUpgrade(THttpClient& client, const QString& webSite, QWidget* parent)
    : QDialog(parent), WebSite_(webSite)
{
    setWindowTitle(QStringLiteral("Veltora"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lbCurrent = NewPlainLabel(QString(), this);
    lbLatest = NewPlainLabel(QString(), this);
    lbAvailable = NewPlainLabel(QStringLiteral("There is a later version available."), this);
    bnDownload = new QPushButton(QStringLiteral("Download Now"), this);
    bnClose = new QPushButton(QStringLiteral("Close"), this);
    bnClose->setDefault(true);
    connect(bnDownload, &QPushButton::clicked, this, [this] { bnDownloadClick(); });
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnDownload);
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCurrent);
    layout->addWidget(lbLatest);
    layout->addWidget(lbAvailable);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Set before FormCreate; a test can replace it after construction and before pressing
    // Download.
    OpenUrl = [this](const QUrl& url) { OpenInBrowser(this, url); };
    FormCreate(client);
}

void TfmCheckUpgrade::FormCreate(THttpClient& client)
{
    BeginWait();
    const QString current = GetFileVersion();
    // Fetched synchronously: the constructor does not return before this call does.
    const QString latest = FetchLatestVersion(client, WebSite_);
    lbCurrent->setText(QStringLiteral("You currently have version ") + current);
    lbLatest->setText(QStringLiteral("The latest version is ") + latest);
    // One flag drives both the button and the notice, so they never disagree.
    const bool offered = UpgradeOffered(current, latest);
    bnDownload->setEnabled(offered);
    lbAvailable->setVisible(offered);
    EndWait();
}

void TfmCheckUpgrade::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CentreOnOwner(this);
}

void TfmCheckUpgrade::bnDownloadClick()
{
    // Spaces in the joined address are encoded before it becomes a URL.
    OpenUrl(QUrl(EncodeSpaces(WebSite_ + QLatin1String(kDownloadPage))));
    // Accepted after Download, rejected after Close, so the caller can tell them apart.
    accept();
}
