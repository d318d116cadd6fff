/*
 * Edits the network settings kept in the registry store, together with the proxy password kept in
 * the password store. On each show the fields are refilled from the store; the password comes from
 * the password store, with a clear-text store value as the fallback. OK checks the web site and
 * the certificate file, writes the other values in one store transaction, blanks any clear-text
 * password, then writes or removes the password in the password store and tells the player when it
 * could not be kept, before accepting. Inform and ChooseCaFile are set in the constructor so that
 * tests can replace them.
 */
#include "dialogs/net_settings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "support/online_module.h"
#include "support/plain_text.h"
#include "support/password_store.h"
#include "storage/network_settings.h"
#include "storage/registry_veltora.h"
#include "storage/store_transaction.h"
#include "storage/web_site.h"

namespace {
QString Read(TRegistryVeltora& store, const char* value)
{
    // A missing value reads as an empty string.
    return QString::fromStdString(store.ReadString(value, ""));
}
} // namespace

TfmNetSettings::TfmNetSettings(TRegistryVeltora& store, IPasswordStore& passwords, QWidget* parent)
    : QDialog(parent), Store_(store), Passwords_(passwords)
{
    setWindowTitle(QStringLiteral("Network Play Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    gbProxy = new QGroupBox(QStringLiteral("Proxy Server"), this);
    edProxyServer = new QLineEdit(gbProxy);
    edProxyPort = new QLineEdit(gbProxy);
    // The validator keeps the port within 1 to 65535 but still lets the field be empty, and an
    // empty port is saved as empty.
    edProxyPort->setValidator(new QIntValidator(1, 65535, edProxyPort));
    edProxyUser = new QLineEdit(gbProxy);
    edProxyPassword = new QLineEdit(gbProxy);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    auto* proxy = new QFormLayout(gbProxy);
    proxy->addRow(QStringLiteral("Address"), edProxyServer);
    proxy->addRow(QStringLiteral("Port"), edProxyPort);
    proxy->addRow(QStringLiteral("User"), edProxyUser);
    proxy->addRow(QStringLiteral("Password"), edProxyPassword);

    gbLobby = new QGroupBox(QStringLiteral("Lobby"), this);
    edWebSite = new QLineEdit(gbLobby);
    // The placeholder shows only while the field is empty.
    edWebSite->setPlaceholderText(QString::fromLatin1(kVeltoraWebSite));
    edCaFile = new QLineEdit(gbLobby);
    edCaFile->setPlaceholderText(QStringLiteral("the system's authorities only"));
    btBrowseCaFile = new QPushButton(QStringLiteral("&Browse..."), gbLobby);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(edCaFile, 1);
    caRow->addWidget(btBrowseCaFile);
    auto* lobby = new QFormLayout(gbLobby);
    lobby->addRow(QStringLiteral("Web site"), edWebSite);
    lobby->addRow(QStringLiteral("Certificate authority"), caRow);

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbProxy);
    layout->addWidget(gbLobby);
    layout->addLayout(buttons);

    // The default message box and file chooser; tests assign their own after construction.
    Inform = [this](const QString& text) { InformBox(this, text); };
    ChooseCaFile = [this](const QString& start) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Certificate authority of the lobby"), start,
                                            QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
    };
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btBrowseCaFile, &QPushButton::clicked, this, [this] {
        const QString file = ChooseCaFile(edCaFile->text());
        // A cancelled file chooser returns an empty name, and the field keeps its text.
        if (!file.isEmpty())
            edCaFile->setText(file);
    });
}

void TfmNetSettings::showEvent(QShowEvent* e)
{
    // The fields are refilled from the store before each show, so edits left by Cancel do not
    // survive to the next opening.
    FormShow();
    QDialog::showEvent(e);
    CentreOnOwner(this);
}

void TfmNetSettings::FormShow()
{
    edProxyServer->setText(Read(Store_, kProxyServerValue));
    edProxyPort->setText(Read(Store_, kProxyPortValue));
    edProxyUser->setText(Read(Store_, kProxyUserValue));
    QString password = Passwords_.Read(QString::fromLatin1(kProxyPasswordKey));
    if (password.isEmpty())
        password = Read(Store_, kProxyPassValue);
    edProxyPassword->setText(password);
    edWebSite->setText(Read(Store_, kWebSiteValue));
    edCaFile->setText(Read(Store_, kLobbyCaFileValue));
}

QString TfmNetSettings::Problem() const
{
    const QString site = edWebSite->text().trimmed();
    // An empty web site field passes the check.
    if (!site.isEmpty()) {
        const QUrl url(site, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
            return QStringLiteral("The web site must be an address that begins with http:// or https://.");
    }
    const QString caFile = edCaFile->text().trimmed();
    if (!caFile.isEmpty()) {
        const QFileInfo info(caFile);
        // The file must exist, be a regular file and be readable.
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("The certificate file \"%1\" cannot be read.").arg(caFile);
    }
    return {};
}

void TfmNetSettings::btOKClick()
{
    // Only the first problem is shown, and nothing is written while there is one.
    if (const QString problem = Problem(); !problem.isEmpty()) {
        Inform(problem);
        return;
    }
    bool clearPassword = false;
    {
        // All the store writes below are grouped in one transaction and committed together.
        TStoreTransaction group(Store_);
        Store_.WriteValue(kProxyServerValue, edProxyServer->text().trimmed().toStdString());
        Store_.WriteValue(kProxyPortValue, edProxyPort->text().trimmed().toStdString());
        Store_.WriteValue(kProxyUserValue, edProxyUser->text().toStdString());
        // A password kept in clear by an older version leaves the store.
        clearPassword = !Store_.ReadString(kProxyPassValue, "").empty();
        if (clearPassword)
            Store_.WriteValue(kProxyPassValue, std::string());
        Store_.WriteValue(kWebSiteValue, edWebSite->text().trimmed().toStdString());
        Store_.WriteValue(kLobbyCaFileValue, edCaFile->text().trimmed().toStdString());
        group.Commit();
    }
    if (clearPassword)
        Store_.EraseOldVersions();
    const QString key = QString::fromLatin1(kProxyPasswordKey);
    const QString password = edProxyPassword->text();
    bool remembered = true;
    // An empty field removes the stored password; the result of Remove is not checked, so
    // remembered stays true.
    if (password.isEmpty())
        Passwords_.Remove(key);
    else
        remembered = Passwords_.Write(key, password);
    if (!remembered) {
        // Without online play there is no keyring to ask.
        const QString missing = OnlineMissingText();
        // Which message is used depends on whether OnlineMissingText returns a text.
        Inform(missing.isEmpty() ? QStringLiteral("No keyring service is running, so the proxy password is kept only "
                                                  "until Veltora closes and will not be remembered.")
                                 : missing + QStringLiteral(" The proxy password is kept only until Veltora closes "
                                                            "and will not be remembered."));
    }
    // The dialog is accepted even when the password could not be remembered; the store values are
    // already written.
    accept();
}
