// "Network Play Settings": the HTTP proxy that the program's web requests go through,
// the web site that names the lobby server, and the certificate authority of a
// self-hosted lobby. The proxy password lives in the desktop keyring.
#pragma once

#include <QDialog>

#include <functional>

class IPasswordStore;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TRegistryVeltora;

class TfmNetSettings : public QDialog {
public:
    TfmNetSettings(TRegistryVeltora& store, IPasswordStore& passwords, QWidget* parent = nullptr);

    QGroupBox* gbProxy = nullptr;
    QLineEdit* edProxyServer = nullptr;
    QLineEdit* edProxyPort = nullptr;
    QLineEdit* edProxyUser = nullptr;
    QLineEdit* edProxyPassword = nullptr;
    QGroupBox* gbLobby = nullptr;
    QLineEdit* edWebSite = nullptr;
    QLineEdit* edCaFile = nullptr;
    QPushButton* btBrowseCaFile = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // Message boxes and the file chooser; tests replace them.
    std::function<void(const QString& text)> Inform;
    std::function<QString(const QString& start)> ChooseCaFile;

    void FormShow();
    void btOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Why the entered values cannot be kept; empty when they can.
    QString Problem() const;

    TRegistryVeltora& Store_;
    IPasswordStore& Passwords_;
};
