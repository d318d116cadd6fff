#include "app/program.h"

#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QUrl>
#include <QWhatsThis>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/application.h"
#include "app/chat_commands.h"
#include "app/web_commands.h"
#include "app/dialog_commands.h"
#include "app/end_signals.h"
#include "app/exit_report.h"
#include "app/outside_destroy.h"
#include "app/network_commands.h"
#include "app/instance_checker.h"
#include "app/lobby_commands.h"
#include "dialogs/splash.h"
#ifdef VELTORA_TEST_HOOKS
#include "app/test_hook.h"
#endif
#include "table/main_window.h"

#include "support/data_module.h"
#include "dialogs/about_box.h"
#include "dialogs/deck_dialog.h"
#include "dialogs/help_contexts.h"
#include "dialogs/help_window.h"
#include "dialogs/sound_dialog.h"
#include "support/general_helpers.h"
#include "support/plain_text.h"
#include "players/computer_players.h"
#include "storage/migration.h"

namespace {
// Start-up and exit run outside the event loop's guard: there a failing store write is
// shown once, with the application's error box, and the program goes on.
struct TOutsideLoopGuard {
    TVeltoraApplication* App = nullptr;
    bool Shown = false;
    template <typename F>
    void Run(F&& work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            Show(QString::fromLocal8Bit(e.what()));
        }
    }
    void Show(const QString& text)
    {
        if (!Shown && App)
            App->ShowException(text);
        Shown = true;
    }
};

// The modules that are not built yet keep their stand-ins.
struct TProgramShell : TDialogShellServices {
    TRegistryVeltora* Store = nullptr;
    TOutsideLoopGuard* StartUp = nullptr;
    std::string UserDataFolder() override { return ::UserDataFolder(); }
    void MigrateSettings() override
    {
        if (Store)
            StartUp->Run([this] {
                ::MigrateSettings(*Store, {ProgramFile(), ProgramFolder().toStdString(), ::UserDataFolder()});
            });
    }
    void RegisterIcqExternal() override
    {
        if (Store) {
            StartUp->Run([this] { ::RegisterIcqExternal(*Store, ProgramFile()); });
            // A store that takes no writes at all is told once, at start-up.
            Store->NoticeWriteProblem();
        }
    }
    static std::string ProgramFile() { return QApplication::applicationFilePath().toStdString(); }

    // The dialogs of the menu bar.
    TfmVelMain* Window = nullptr;
    std::unique_ptr<THelpWindow> Help;
    bool SoundDialog(TSoundPlayer& player) override
    {
        TfmSound dialog(player, *Store, Window);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.ApplySettings();
        return true;
    }
    bool DeckDialog(TCardbackSetting* backs, const std::function<void(const TCardbackSetting*)>& apply) override
    {
        TfmDeck dialog(*Store, Window);
        dialog.ApplyBacks = apply;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        backs[0] = dialog.Backs[0];
        backs[1] = dialog.Backs[1];
        return true;
    }
    void AboutBox() override
    {
        TAboutBox box(Window);
        box.exec();
    }
    void HelpContents() override
    {
        if (!Help) {
            Help = std::make_unique<THelpWindow>(ProgramDataFolder() + "help", Window);
            Help->Command = [this](int n) {
                if (Window)
                    Window->WndProcCommand(n);
            };
        }
        Help->ShowContents();
    }
    void OpenWebSite(const QString& page) override { OpenInBrowser(Window, QUrl(WebSiteAddress() + page)); }

    // The online lobby: one connection for the whole run.
    std::unique_ptr<TLobbyCommands> Lobby;
    void AttachLobby(TfmVelMain& window, TNetworkSession& session)
    {
        Lobby = std::make_unique<TLobbyCommands>(Store, dmMain ? dmMain->Passwords : &ProgramPasswords());
        Lobby->Connect(window, session);
        Dialogs->miLobbyClick = [this] { Lobby->miLobbyClick(); };
        // The game-over report names the kind of lobby game.
        Dialogs->Dialogs.GameType = [this] { return int(Lobby->Lobby.GameType); };
    }
    void OpenLobby(bool autoLogin) override
    {
        if (Lobby)
            Lobby->OpenLobby(autoLogin);
    }
    void ShowLobbyPanel(bool shown) override
    {
        if (Lobby)
            Lobby->ShowLobbyPanel(shown);
    }
};

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = ProgramDataFolder() + QString("icons/veltora-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon.isNull() ? QIcon::fromTheme("veltora") : icon;
}

struct TStoreWriter : ISettingsWriter {
    TRegistryVeltora* Store = nullptr;
    TExitReport* Report = nullptr; // set at exit: what is refused is told there
    void WriteString(const std::string& path, const std::string& value) override
    {
        if (!Store)
            return;
        if (!Report) {
            Store->WriteValue(path, TSettingValue(value));
            return;
        }
        try {
            Store->WriteValue(path, TSettingValue(value));
        } catch (const ERegistryException& e) {
            // The program folder is written for others and never read back: its loss costs the player nothing.
            if (path != "Settings\\AppFolder")
                Report->StoreRefused(path == "Settings\\Resolution" ? TExitLoss::WindowPlace : TExitLoss::Settings,
                                     e.Cause());
        }
    }
};

// The exit's writes: the autosave, the window's place and the statistics kept back,
// with every wait for a busy store ending within kExitStoreWaitMs all together. Once
// they are done a signal ends the program at once.
constexpr int kExitStoreWaitMs = 3000;

TExitReport ExitWithBoundedWaits(TfmVelMain& window, TRegistryVeltora& store, TStoreWriter& writer,
                                 TGameDialogs& dialogs, TEndSignals& endSignals)
{
    TExitReport report(store.Files().UserFile);
    store.SetLockWait(TRegistryDatabase::kDefaultLockWaitMs);
    store.SetLockDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitStoreWaitMs));
    store.OnWritesDropped = [&report](const std::string&, const std::string& reason) { report.StoreDropped(reason); };
    writer.Report = &report;
    // Before the exit sound's wait, which a signal may cut short.
    window.AfterExitWrites = [&] {
        for (const TExitLoss& loss : window.ExitLosses)
            report.GameNotSaved(QFile::decodeName(QByteArray::fromStdString(loss.File)).toStdString(), loss.Why);
        try {
            dialogs.SaveStatisticsAtExit();
        } catch (const ERegistryException& e) {
            report.StoreRefused(TExitLoss::Statistics, e.Cause());
        }
        endSignals.EndAtOnceFromNowOn();
    };
    window.FormDestroy();
    window.AfterExitWrites = nullptr;
    writer.Report = nullptr;
    store.OnWritesDropped = nullptr;
    return report;
}

// The one sentence on what was not saved: on the terminal, and in a box unless a
// signal ended the program (nobody may be there to answer it).
void ReportExitLosses(TVeltoraApplication& app, const TfmVelMain& window, const TExitReport& report)
{
    const std::string sentence = report.Sentence();
    if (sentence.empty())
        return;
    std::fprintf(stderr, "Veltora: %s\n", sentence.c_str());
    if (!window.Ending && !TEndSignals::Arrived())
        app.ShowException(QString::fromStdString(sentence));
}

QString WritesDroppedText(const std::string& file, const std::string& reason)
{
    return QString("Veltora cannot save its settings in \"%1\" (%2). The game goes on, but options, "
                   "statistics and high scores changed from now on will not be kept.")
        .arg(QString::fromStdString(file), QString::fromStdString(reason));
}
} // namespace

int RunVeltora(TVeltoraApplication& app)
{
    if (!TInstanceChecker::IsFirstInstance("Veltora for Windows")) {
        TInstanceChecker::ActivatePrevious("Veltora");
        return 0;
    }
    // SIGTERM, SIGINT and SIGHUP close the window as Exit does, also one that comes
    // during the start-up: it closes the start-up's boxes, shows no more, and is acted
    // on once the window is up.
    TEndSignals endSignals;
    endSignals.SetReceiver([](int) { CloseOpenDialogs(); });

    auto* splash = new TfmSplash();
    splash->show();
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    TWindowServices services;
    services.Args = app.Arguments();
    services.DataFolder = ProgramDataFolder();
    auto dataModule = std::make_unique<TdmMain>();
    QObject::connect(dataModule.get(), &TdmMain::HelpContextPopup,
                     [](int context) { QWhatsThis::showText(QCursor::pos(), WhatsThisText(context)); });
    TOutsideLoopGuard startUp{&app};
    bool inLoop = false;
    // Told once per run; inside the event loop after the handler that wrote. A timer,
    // never a queued call: the pauses of a move hold timers back, so the box does not
    // open half way through a move.
    dataModule->rfMain->OnWritesDropped = [&app, &inLoop](const std::string& file, const std::string& reason) {
        const QString text = WritesDroppedText(file, reason);
        if (inLoop)
            QTimer::singleShot(1, &app, [&app, text] { app.ShowException(text); });
        else
            app.ShowException(text);
    };
    // Writes from the window wait only briefly for a store that another program
    // holds; the statistics are tried again later.
    dataModule->rfMain->SetLockWait(TRegistryDatabase::kWindowLockWaitMs);
    TStoreWriter writer;
    writer.Store = dataModule->rfMain.get();
    services.Settings = dataModule->rfMain.get();
    services.Writer = &writer;
    TDialogCommands dialogs(dataModule->rfMain.get());
    TChatCommands chat(*dataModule->rfMain);
    TWebCommands web(*dataModule);
    dialogs.Chat = &chat;
    dialogs.Web = &web;
    // The lobby reaches the network game through network.Session().
    TNetworkCommands network;
    dialogs.Network = &network;
    TProgramShell shell;
    shell.Store = dataModule->rfMain.get();
    shell.StartUp = &startUp;
    shell.Dialogs = &dialogs;
    services.Shell = &shell;
    TComputerPlayers computer;
    services.Computer = &computer;

    int rc = 0;
    {
        TfmVelMain window(services);
        window.SetSplash(splash);
        shell.Window = &window;
        dialogs.Connect(window, shell);
        network.Connect(window, shell);
        chat.Connect(window, network.Session());
        web.Connect(window);
        shell.AttachLobby(window, network.Session());
#ifdef VELTORA_TEST_HOOKS
        std::unique_ptr<QObject> hook = StartTestHook({&window, shell.Lobby.get(), &network.Session(), &chat});
#endif
        // A copy started while this one ends does not bring back the closed window.
        TInstanceChecker::SetActivationHandler([&window] {
            if (window.Closed)
                return;
            window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window.show();
            window.raise();
            window.activateWindow();
        });
        window.EndPending = [] { return TEndSignals::Arrived(); };
        // Told to end, the window asks nothing: nobody may be there to answer.
        const auto end = [&window] {
            window.Ending = true;
            CloseWindowAndDialogs(window);
        };
        endSignals.SetReceiver([end](int) { end(); });
        // A window destroyed by another program: the main window ends the program,
        // a dialog is cancelled.
        const TOutsideDestroy outsideDestroy([&window, end](QWidget* destroyed) {
            if (destroyed == &window)
                end();
            else if (auto* dialog = qobject_cast<QDialog*>(destroyed))
                dialog->reject();
        });
        window.show();
        // Eight icon sizes to decode: the window takes them once it is up.
        QTimer::singleShot(0, &app, [&app] { app.setWindowIcon(ProgramIcon()); });
        window.FormShow();
        // The splash stays above the window until the splash timer frees it.
        splash->raise();
        inLoop = true;
        rc = app.exec();
        inLoop = false;
#ifdef VELTORA_TEST_HOOKS
        hook.reset();
#endif
        ReportExitLosses(app, window,
                         ExitWithBoundedWaits(window, *dataModule->rfMain, writer, dialogs.Dialogs, endSignals));
        TInstanceChecker::SetActivationHandler({});
        shell.Help.reset();
        dialogs.miLobbyClick = nullptr;
        shell.Lobby.reset();
        network.Release();
        shell.Window = nullptr;
        // A signal from here on ends the program as it is ending anyway.
        endSignals.SetReceiver({});
    }
    dataModule.reset();
    TInstanceChecker::Release();
    return rc;
}
