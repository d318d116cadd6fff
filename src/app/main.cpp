// The program's entry: one copy per user, the splash, the data module with the
// settings store, then the main window until it closes.
#include <QDir>

#include <memory>

#include "app/application.h"
#include "app/instance_checker.h"
#include "app/splash.h"
#include "table/main_window.h"

#include "app/support/data_module.h"
#include "app/support/general_helpers.h"
#include "players/computer_players.h"
#include "storage/migration.h"

namespace {
// The modules that are not built yet keep their stand-ins.
struct TProgramShell : IShellServices {
    TRegistryVeltora* Store = nullptr;
    std::string UserDataFolder() override { return ::UserDataFolder(); }
    void MigrateSettings() override
    {
        if (Store)
            ::MigrateSettings(*Store, {ProgramFile(), ProgramFolder().toStdString(), ::UserDataFolder()});
    }
    void RegisterIcqExternal() override
    {
        if (Store)
            ::RegisterIcqExternal(*Store, ProgramFile());
    }
    static std::string ProgramFile() { return QApplication::applicationFilePath().toStdString(); }
};

struct TStoreWriter : ISettingsWriter {
    TRegistryVeltora* Store = nullptr;
    void WriteString(const std::string& path, const std::string& value) override
    {
        if (Store)
            Store->WriteValue(path, TSettingValue(value));
    }
};
} // namespace

int main(int argc, char** argv)
{
    TVeltoraApplication app(argc, argv);
    app.setApplicationName("Veltora");
    app.setApplicationDisplayName("Veltora");

    if (!TInstanceChecker::IsFirstInstance("Veltora for Windows")) {
        TInstanceChecker::ActivatePrevious("Veltora");
        return 0;
    }

    auto* splash = new TfmSplash();
    splash->show();
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    TWindowServices services;
    services.Args = QApplication::arguments().mid(1);
    auto dataModule = std::make_unique<TdmMain>();
    TStoreWriter writer;
    writer.Store = dataModule->rfMain.get();
    services.Settings = dataModule->rfMain.get();
    services.Writer = &writer;
    TProgramShell shell;
    shell.Store = dataModule->rfMain.get();
    services.Shell = &shell;
    TComputerPlayers computer;
    services.Computer = &computer;

    int rc = 0;
    {
        TfmVelMain window(services);
        window.SetSplash(splash);
        window.setWindowIcon(QIcon(DrawCardFace(13, 42, 65, 1.0)));
        TInstanceChecker::SetActivationHandler([&window] {
            window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window.show();
            window.raise();
            window.activateWindow();
        });
        window.show();
        window.FormShow();
        // The splash stays above the window until the splash timer frees it.
        splash->raise();
        rc = app.exec();
        window.FormDestroy();
        TInstanceChecker::SetActivationHandler({});
    }
    dataModule.reset();
    TInstanceChecker::Release();
    return rc;
}
