// The menu items that reach the program's web site: "Check for &Upgrade..." and
// "Proxy Settings...".
#pragma once

#include <QString>

class QWidget;
class TdmMain;

class TWebCommands {
public:
    explicit TWebCommands(TdmMain& data) : Data_(data) {}

    void Connect(QWidget& window) { Window_ = &window; }
    // The menu items handled here; false for any other.
    bool MenuCommand(const QString& name);

    void miCheckUpgradeClick();
    void miProxySettingsClick();

private:
    TdmMain& Data_;
    QWidget* Window_ = nullptr;
};
