// The menu items that reach the program's web site: "Check for &Upgrade..." and
// "Proxy Settings...".
#pragma once

#include <QString>

class QWidget;
class THttpClient;

class TWebCommands {
public:
    explicit TWebCommands(THttpClient& client) : Client_(client) {}

    void Connect(QWidget& window) { Window_ = &window; }
    // The menu items handled here; false for any other.
    bool MenuCommand(const QString& name);

    void miCheckUpgradeClick();

private:
    THttpClient& Client_;
    QWidget* Window_ = nullptr;
};
