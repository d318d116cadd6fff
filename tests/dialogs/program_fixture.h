// The real main window with the real dialogs and a settings store of its own; the
// other services are stand-ins that never wait.
#pragma once

#include <QDir>

#include <memory>

#include "app/dialog_commands.h"
#include "dialog_helpers.h"
#include "table/main_window.h"

struct TNoPause : IPauser {
    void Pause(int) override {}
};

struct TTestShell : TDialogShellServices {
    std::string DataFolder;
    std::string UserDataFolder() override { return DataFolder; }
};

struct TProgramFixture {
    TTestStore S;
    TDialogCommands Commands{&S.Store};
    TTestShell Shell;
    TNoPause Pauser;
    IPauser* WindowPauser = &Pauser;  // null: the program's own pauses, which wait
    TRandom Random{4242};
    IComputerPlayer* Computer = nullptr;
    std::vector<std::string> Args;  // the command line, as bytes
    std::unique_ptr<TfmVelMain> Window;

    TProgramFixture()
    {
        Random.LockSeed(4242);
        Shell.Dialogs = &Commands;
        Shell.DataFolder = S.Folder / "data/";
        QDir().mkpath(QString::fromStdString(Shell.DataFolder));
    }

    // Creates the window (reading the store) and runs its start-up; on a
    // 1280x1024 screen unless it is to read the real one.
    TfmVelMain& Start(bool splash = true, bool realScreen = false)
    {
        TWindowServices s;
        s.Settings = &S.Store;
        s.Shell = &Shell;
        s.Pauser = WindowPauser;
        s.Computer = Computer;
        s.Args = Args;
        s.Random = &Random;
        s.StartSplashTimer = false;
        s.ScreenWidth = realScreen ? 0 : 1280;
        s.ScreenHeight = realScreen ? 0 : 1024;
        Window = std::make_unique<TfmVelMain>(s);
        Commands.Connect(*Window, Shell);
        if (splash)
            Window->tmSplashTimer();
        return *Window;
    }
};
