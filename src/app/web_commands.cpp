/*
 * Routes the two web menu items by their handler name and opens each as a modal dialog owned by
 * the window given to Connect; without Connect the dialogs open with no owner.
 */
#include "app/web_commands.h"

#include "support/data_module.h"
#include "support/general_helpers.h"
#include "dialogs/check_upgrade.h"
#include "dialogs/net_settings.h"

bool TWebCommands::MenuCommand(const QString& name)
{
    if (name == "miCheckUpgradeClick") {
        miCheckUpgradeClick();
        return true;
    }
    if (name == "miProxySettingsClick") {
        miProxySettingsClick();
        return true;
    }
    return false;
}

void TWebCommands::miCheckUpgradeClick()
{
    TfmCheckUpgrade dialog(*Data_.HttpClient, WebSiteAddress(), Window_);
    dialog.exec();
}

void TWebCommands::miProxySettingsClick()
{
    TfmNetSettings dialog(*Data_.rfMain, *Data_.Passwords, Window_);
    // Proxy settings are reloaded only after OK, so Cancel leaves the running client's settings
    // untouched.
    if (dialog.exec() == QDialog::Accepted)
        Data_.LoadProxySettings();
}
