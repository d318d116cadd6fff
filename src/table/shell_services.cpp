/*
 * Picks the folder where the program writes its files: the VELTORA_DATA_DIR variable when set,
 * else "veltora" under XDG_DATA_HOME or under HOME's .local/share.
 */
#include "table/shell_services.h"

#include <QtGlobal>

std::string IShellServices::UserDataFolder()
{
    QString folder = qEnvironmentVariable("VELTORA_DATA_DIR");
    if (folder.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = qEnvironmentVariable("HOME") + "/.local/share";
        folder = base + "/veltora";
    }
    // A folder already ending in a slash keeps it, so callers can append a file name directly.
    if (!folder.endsWith('/'))
        folder += '/';
    return folder.toStdString();
}
