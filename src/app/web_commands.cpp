#include "app/web_commands.h"

#include "app/support/general_helpers.h"
#include "dialogs/check_upgrade.h"

bool TWebCommands::MenuCommand(const QString& name)
{
    if (name == "miCheckUpgradeClick") {
        miCheckUpgradeClick();
        return true;
    }
    return false;
}

void TWebCommands::miCheckUpgradeClick()
{
    TfmCheckUpgrade dialog(Client_, WebSiteAddress(), Window_);
    dialog.exec();
}
