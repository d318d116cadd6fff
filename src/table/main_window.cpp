#include "table/main_window.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QWindow>

#include "sound/deferred_audio.h"
#include "storage/statistics.h"
#include "support/plain_text.h"

TfmVelMain::TfmVelMain(const TWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      Services_(services),
      Shell_(services.Shell ? services.Shell : &DefaultShell_),
      Writer_(services.Writer ? services.Writer : &DefaultWriter_),
      Pauser_(services.Pauser ? services.Pauser : &DefaultPauser_),
      Animator_(*Pauser_, [this](const QRect& r) { RepaintRect(r); })
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    Table_ = new TTableView(this);
    setCentralWidget(Table_);
    bnEndHand = new QPushButton("End Hand", Table_);
    bnEndHand->setFocusPolicy(Qt::NoFocus);
    bnEndHand->setGeometry(0, 2, 75, 25);
    bnEndHand->hide();
    connect(bnEndHand, &QPushButton::clicked, this, [this] { bnEndHandClick(); });

    StatusBar_ = std::make_unique<TTableStatusBar>(*this);
    BuildMenu();

    tmSplash.setInterval(2000);
    tmSplash.setSingleShot(true);
    connect(&tmSplash, &QTimer::timeout, this, [this] { tmSplashTimer(); });
    connect(&StatusBar_->tmLED, &QTimer::timeout, this, [this] { tmLEDTimer(); });
    FramePoll_.setInterval(FramePollMs);
    connect(&FramePoll_, &QTimer::timeout, this, [this] {
        ++FramePolls_;
        if (FramePolls_ * FramePollMs > FrameLookMs)
            FramePoll_.stop();
        else
            CheckFrame(FramePolls_ * FramePollMs >= FrameWaitMs);
    });
    // A screen that changes sends a few signals in a row: one fit follows them.
    ScreenFit_.setSingleShot(true);
    ScreenFit_.setInterval(50);
    connect(&ScreenFit_, &QTimer::timeout, this, [this] { FitToScreen(); });
    tmWhoseTurn.setInterval(1500);
    connect(&tmWhoseTurn, &QTimer::timeout, this, [this] { tmWhoseTurnTimer(); });
    DefaultPauser_.Stop = [this] { return EndRequested(); };
    AfterMove_.setSingleShot(true);
    connect(&AfterMove_, &QTimer::timeout, this, [this] { RunOwedWork(); });

    E.SetWindow(this);
    E.SetSettings(services.Settings);
    TurnGuard_.Inner = services.Computer;
    E.SetComputer(services.Computer ? &TurnGuard_ : nullptr);
    qApp->installEventFilter(this);
    E.SetDialogs(services.Dialogs);
    E.SetRandom(services.Random);

    IAudio* audio = services.Audio;
    if (!audio) {
        // The sound device opens once the window shows (FormShow).
        DefaultAudio_ = std::make_unique<TDeferredAudio>(&LoadSdlAudioModule);
        audio = DefaultAudio_.get();
    }
    const QString data = services.DataFolder.isEmpty() ? QCoreApplication::applicationDirPath() : services.DataFolder;
    Sound_ = std::make_unique<TSoundPlayer>(*audio, E.Rng(), data);

    FormCreate();
}

TfmVelMain::~TfmVelMain()
{
    E.SetWindow(nullptr);
    delete fmWhoseTurn.data();
}

void TfmVelMain::FormCreate()
{
    HintShowing = false;
    E.ConnectionStatus = 0;
    KeepGivenName = false;
    ReadScreenArea();
    BeginWait();

    E.OpponentHandSpacing = 10;
    E.OpenComputerHand = false;
    E.OpponentTotal = 0;
    E.PlayerTotal = 0;
    E.Rng().Randomize();
    E.RightClickCount = 0;
    E.RightClickIndex = -1;

    Shell_->MigrateSettings();
    Shell_->RegisterIcqExternal();
    ReadSettings();

    E.Animating = false;
    PaintingOff = true;
    E.DeferGameData = false;
    CustomizePage = 0;

    UpdateCaption();
    E.PlayerDrawsFirst = E.Rng().RandomReal() > 0.5;
    miStopWaiting->setEnabled(false);
    miChatWindowontop->setEnabled(false);
    miShowRuleDifferences->setEnabled(false);

    EndWait();
    if (Services_.StartSplashTimer)
        tmSplash.start();
}

void TfmVelMain::ReadSettings()
{
    ISettingsReader& r = E.Settings();
    const TSettingsReads reads(r);
    SetTableColor(static_cast<TColorRef>(r.ReadInteger("Settings\\Background Color", 32768)));
    MaxScreenClass = MaxScreenClassFor(ScreenWidth, ScreenHeight, Frame_);

    E.MouseOptions = r.ReadString("Settings\\Mouse options", "Single Right Click") == "Single Right Click" ? 0 : 1;
    SelectPlayerOnStartup = r.ReadBool("Settings\\Select Player on startup", true);
    E.Players.clear();
    E.CurrentPlayer = -1;
    for (int n = 1;; ++n) {
        const std::string text = r.ReadString("Player Names\\PlayerName" + std::to_string(n), "");
        if (text.empty())
            break;
        E.Players.push_back(ParsePlayerProfileText(text));
        E.CurrentPlayer = 0;
    }

    Shell_->LoadRuleSettings(E);
    TSoundPlayer& sound = *Sound_;
    sound.SoundOn = r.ReadBool("Settings\\Sound", true);
    E.MoveDelay = r.ReadInteger("Settings\\Delay", 300);
    E.AutoSave = r.ReadBool("Settings\\AutoSave", true);
    sound.MusicFile = QString::fromStdString(r.ReadString("Music\\File", "ARCADIA.MID"));
    QString folder = QString::fromStdString(r.ReadString("Music\\Dir", sound.DataFolder().toStdString()));
    if (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\')))
        folder.chop(1);
    sound.MusicFolder = folder;
    sound.MusicType = r.ReadInteger("Settings\\Music Type", 1) & 0xFF;
    sound.MusicOn = r.ReadBool("Settings\\Music", false);
    ShowStatusbar = r.ReadBool("Settings\\Show Statusbar", true);
    statusBar()->setVisible(ShowStatusbar);
    const std::string level = r.ReadString("Settings\\Level", "Beginner");
    E.ComputerLevel = level == "Beginner" ? clBeginner : level == "Advanced" ? clAdvanced : clExpert;
    SavedComputerLevel = E.ComputerLevel;
    E.Aggression = r.ReadInteger("Settings\\Aggression", 50);
    CardMovement = r.ReadBool("Settings\\Card Movement", true);
    CardSpeed = r.ReadInteger("Settings\\Card Speed", 10) & 0xFF;
    Cardbacks[0].Color = static_cast<std::uint32_t>(r.ReadInteger("Cardback\\Color0", 128));
    Cardbacks[1].Color = static_cast<std::uint32_t>(r.ReadInteger("Cardback\\Color1", 16512));
    for (int d = 0; d < 2; ++d) {
        const std::string n = std::to_string(d);
        Cardbacks[d].Pattern = static_cast<std::uint8_t>(r.ReadInteger("Cardback\\Pattern" + n, 0));
        Cardbacks[d].Filename = QString::fromStdString(r.ReadString("Cardback\\Filename" + n, ""));
        Cardbacks[d].Type = static_cast<std::uint8_t>(r.ReadInteger("Cardback\\Type" + n, 0));
    }
    ShowHighscores = r.ReadBool("Settings\\Show Highscores", true);
    E.ShowTurns = r.ReadBool("Settings\\Show Turns", true);
    sound.SoundEvents = ReadSoundEvents(r);
    Shell_->LoadHighscores();

    mpMidiNotify();

    const std::string resolution =
        r.ReadString("Settings\\Resolution", std::string("0,0,") + ScreenClassNames[MaxScreenClass]);
    const TWindowPlacement placement = ParseWindowPlacement(resolution, ScreenWidth, ScreenHeight, MaxScreenClass);
    WindowLeft = placement.Left;
    WindowTop = placement.Top;
    E.ScreenClass = placement.ScreenClass;
    ChosenClass_ = ParseWindowPlacement(resolution, ScreenWidth, ScreenHeight, ScreenClassCount - 1).ScreenClass;
    PlaceWindow();
    LayoutControls();

    ChatOnTop = r.ReadBool("Network\\Chat on Top", true);
    miChatWindowontop->setChecked(ChatOnTop);
}

void TfmVelMain::SetTableColor(TColorRef color)
{
    TableColor = color & 0xFFFFFF;
    QPalette pal = Table_->palette();
    pal.setColor(QPalette::Window, ColorFromRef(TableColor));
    Table_->setPalette(pal);
    Table_->update();
}

void TfmVelMain::ReadScreenArea()
{
    if (Services_.ScreenWidth > 0 && Services_.ScreenHeight > 0) {
        if (ScreenWidth <= 0 || ScreenHeight <= 0) {
            ScreenWidth = Services_.ScreenWidth;
            ScreenHeight = Services_.ScreenHeight;
        }
        return;
    }
    const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                        : QGuiApplication::primaryScreen();
    const QRect g = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    ScreenLeft_ = g.left();
    ScreenTop_ = g.top();
    ScreenWidth = g.width();
    ScreenHeight = g.height();
}

void TfmVelMain::PlaceWindow()
{
    const TSize size = WindowSizes[E.ScreenClass];
    // The layout keeps the class's size; only a screen too small for the
    // smallest class cuts the window, and the table's columns close up.
    E.Layout.WindowWidth = size.Width;
    E.Layout.WindowHeight = size.Height;
    const TWindowFit fit = FitWindow({ScreenLeft_, ScreenTop_, ScreenWidth, ScreenHeight}, Frame_, E.ScreenClass,
                                     WindowLeft, WindowTop);
    // Maximised only once the frame is known: a window manager answers a
    // request made before the first show after the window's later placement.
    const bool maximise = fit.Maximised && FrameSeen_;
    if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint) != maximise) {
        // A shown window is told without hiding it: one unmapped and mapped
        // again at once may be lost by a busy window manager.
        const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowMaximizeButtonHint, maximise);
        if (QWindow* handle = windowHandle(); handle && isVisible()) {
            overrideWindowFlags(flags);
            handle->setFlags(flags);
        } else {
            setWindowFlags(flags);
        }
    }
    // The size holds in every state, so a maximised window that is restored
    // or dragged cannot shrink below the table.
    setFixedSize(fit.Width, fit.Height);
    // A window manager may keep a fixed-size window from maximising: its
    // frame lies on the screen either way.
    move(fit.Left, fit.Top);
    setWindowState(maximise ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TfmVelMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (QWindow* handle = windowHandle(); handle && !ScreenAreaWatch_) {
        connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) { WatchScreen(screen); });
        WatchScreen(handle->screen());
    }
    ScheduleFrameCheck();
    // Shown again after being minimised: the screen may have changed meanwhile.
    if (FrameSeen_)
        ScreenFit_.start();
    // The frame may come without a move or resize: look again for a while.
    // Without a window manager none ever comes.
    if (!FrameSeen_) {
        FramePolls_ = 0;
        FramePoll_.start();
    }
}

void TfmVelMain::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    ScheduleFrameCheck();
}

void TfmVelMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    ScheduleFrameCheck();
}

void TfmVelMain::ScheduleFrameCheck()
{
    if (FrameCheckPending_)
        return;
    FrameCheckPending_ = true;
    QTimer::singleShot(0, this, [this] { CheckFrame(); });
}

void TfmVelMain::CheckFrame(bool waitedLongEnough)
{
    if (!waitedLongEnough)
        FrameCheckPending_ = false;
    // The window keeps its class and place while a move is half done.
    if (MoveRunning()) {
        FrameCheckOwed_ = true;
        AfterMove_.start(0);
        return;
    }
    if (!isVisible() || isMinimized()) {
        if (waitedLongEnough)
            FramePoll_.stop();
        return;
    }
    // The window manager's frame is known only once the window is mapped.
    const TFrameMargins frame = FrameNow();
    // A frame does not go away while the window manager runs: a remap that
    // reports none for a moment changes nothing.
    if (frame == TFrameMargins{} && !FrameSeen_ && !waitedLongEnough)
        return;
    // Taken as frameless, the window still looks for a frame that comes late.
    if (frame != TFrameMargins{})
        FramePoll_.stop();
    if (FrameSeen_ && (frame == Frame_ || frame == TFrameMargins{}))
        return;
    if (FrameSeen_) {
        WindowLeft = x();
        WindowTop = y();
    }
    FrameSeen_ = true;
    if (frame != TFrameMargins{})
        Frame_ = frame;
    ReadScreenArea();
    MaxScreenClass = MaxScreenClassFor(ScreenWidth, ScreenHeight, Frame_);
    // The place asked for (stored, or where the window was) holds; the class
    // may go down, and the frame is pushed onto the screen.
    ApplyScreenClass();
}

TFrameMargins TfmVelMain::FrameNow() const
{
    const QWindow* handle = windowHandle();
    if (!handle)
        return {};
    const QMargins m = handle->frameMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

void TfmVelMain::WatchScreen(QScreen* screen)
{
    disconnect(ScreenSizeWatch_);
    disconnect(ScreenAreaWatch_);
    if (!screen)
        return;
    ScreenSizeWatch_ = connect(screen, &QScreen::geometryChanged, this, [this] { ScreenFit_.start(); });
    ScreenAreaWatch_ = connect(screen, &QScreen::availableGeometryChanged, this, [this] { ScreenFit_.start(); });
    // Moved to another screen: fitted to that one.
    if (FrameSeen_)
        ScreenFit_.start();
}

void TfmVelMain::BringWindowsOnScreen()
{
    const QScreen* own = windowHandle() ? windowHandle()->screen() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == this || !w->isVisible() || w->isMinimized() ||
            (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            continue;
        QRect area(ScreenLeft_, ScreenTop_, ScreenWidth, ScreenHeight);
        if (w->screen() != own)
            area = w->screen()->availableGeometry();
        const QRect frame = w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
        const TPoint at = FrameOnArea({area.left(), area.top(), area.width(), area.height()}, frame.left(), frame.top(),
                                      frame.width(), frame.height());
        if (at.X != frame.left() || at.Y != frame.top())
            w->move(at.X, at.Y);
    }
}

void TfmVelMain::FitToScreen()
{
    ReadScreenArea();
    BringWindowsOnScreen();
    // A move keeps the layout it started with; the fit follows it.
    if (MoveRunning() || E.Animating) {
        ScreenFit_.start(200);
        return;
    }
    if (!isVisible() || isMinimized())
        return;
    MaxScreenClass = MaxScreenClassFor(ScreenWidth, ScreenHeight, Frame_);
    if (!isMaximized()) {
        WindowLeft = x();
        WindowTop = y();
    }
    ApplyScreenClass();
    if (ScreenFitted)
        ScreenFitted();
}

void TfmVelMain::ApplyScreenClass()
{
    E.ScreenClass = std::min(ChosenClass_, MaxScreenClass);
    // Before the splash ends the table has no layout yet; after it, the
    // cards move with the class.
    if (!SplashDone_ || E.ScreenClass == E.OldLayout.OldScreenClass) {
        PlaceWindow();
        return;
    }
    BeginWait();
    PlaceWindow();
    E.RelayoutCards();
    BuildCardImages(E.ScreenClass);
    LayoutControls();
    InvalidateAll();
    E.OldLayout = OldLayoutOf(E.ScreenClass, E.Layout);
    EndWait();
}

void TfmVelMain::FormShow()
{
    if (auto* audio = dynamic_cast<TDeferredAudio*>(DefaultAudio_.get()))
        QTimer::singleShot(0, this, [audio] { audio->Start(); });
    Shell_->ShowLobbyPanel(false);
    Table_->setFocus();
    // Cards are drawn at the screen's pixel ratio; another screen may need others.
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, [this] {
            if (!Images_.isEmpty() && Images_[0].devicePixelRatio() != devicePixelRatioF()) {
                BuildCardImages(E.ScreenClass);
                InvalidateAll();
            }
        });
}

void TfmVelMain::UpdateCaption()
{
    setWindowTitle("Veltora 5.0");
}

std::string TfmVelMain::AutosaveFile() const
{
    return Shell_->UserDataFolder() + "autosave.vel";
}

void TfmVelMain::tmSplashTimer()
{
    if (SplashDone_)
        return;
    SplashDone_ = true;
    tmSplash.stop();
    delete Splash_.data();

    const TOldLayout before = OldLayoutOf(E.ScreenClass, E.Layout);
    ComputeLayout();
    // A hand dealt during the splash (a network game agreed at once) moves
    // with the table.
    E.MoveCardsFrom(before);
    E.OldLayout = OldLayoutOf(E.ScreenClass, E.Layout);
    BuildCardImages(E.ScreenClass);
    LayoutControls();

    if (E.Players.size() >= 2 && SelectPlayerOnStartup)
        Shell_->SelectPlayer();

    const TStartupChoice choice = ChooseStartup(Services_.Args, E.AutoSave, AutosaveFile());
    switch (choice.Kind) {
    case TStartupKind::Lobby:
        Shell_->OpenLobby(true);
        break;
    case TStartupKind::SavedGame:
    case TStartupKind::Autosave:
        GameFileName = choice.FileName;
        FileGiven = Shell_->CheckSavedGameTag(GameFileName);
        break;
    case TStartupKind::NewHand:
        FileGiven = false;
        break;
    case TStartupKind::Setup:
    case TStartupKind::Unrecognised:
        break;
    }

    PaintingOff = false;
    if (!E.NetworkGameActive()) {
        bool loaded = false;
        if (FileGiven) {
            PlayEventSound(seStart);
            loaded = Shell_->LoadGame(E, GameFileName);
        }
        // A file that was refused leaves no hand: a new one is dealt.
        if (!loaded)
            E.NewHand(true);
    }
    GameStarted_ = true;
    InvalidateAll();
}

bool TfmVelMain::FormCloseQuery()
{
    if (E.ConnectionStatus != 2 || Ending)
        return true;
    return AskBox(this, "You have a network game running. Are you sure you want to quit?");
}

void TfmVelMain::FormClose()
{
    Shell_->EndNetworkGame(E);
}

void TfmVelMain::closeEvent(QCloseEvent* e)
{
    // A move is never cut in two: the window closes once it is over, and the rest
    // of it goes without slides and pauses.
    if (MoveRunning()) {
        CloseAsked_ = true;
        AfterMove_.start(0);
        e->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    Closed = true;
    e->accept();
}

void TfmVelMain::FormDestroy()
{
    if (Destroyed)
        return;
    Destroyed = true;
    Sound_->MusicOn = false;
    mpMidiNotify();
    PlayEventSound(1);
    // Before the start-up has resumed it, the autosave is left as it is.
    if (GameStarted_) {
        if (E.AutoSave && E.GameInProgress) {
            FileGiven = true;
            std::string why;
            if (!Shell_->SaveGame(E, AutosaveFile(), &why) && !why.empty())
                ExitLosses.push_back({TExitLoss::GameInProgress, AutosaveFile(), why});
        } else {
            QFile::remove(QFile::decodeName(QByteArray::fromStdString(AutosaveFile())));
        }
    }
    // The settings after the autosave: a store that fails cannot cost the saved game.
    Writer_->WriteString("Settings\\AppFolder", QCoreApplication::applicationDirPath().toStdString() + "/");
    // The size chosen, not the one a small screen forced for now.
    Writer_->WriteString("Settings\\Resolution", WindowPlacementText(isMaximized() ? 0 : x(), isMaximized() ? 0 : y(),
                                                                     ChosenClass_));
    E.Players.clear();
    if (AfterExitWrites)
        AfterExitWrites();
    // The exit sound may finish, but never holds the program for long.
    QElapsedTimer waited;
    waited.start();
    while (Sound_->SoundOn && Sound_->SoundPlaying() && waited.elapsed() < ExitSoundLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Sound_->StopSounds();
}

void TfmVelMain::RunOwedWork()
{
    if (MoveRunning()) {
        // A dialog of the move is open: look again shortly.
        AfterMove_.start(20);
        return;
    }
    if (FrameCheckOwed_) {
        FrameCheckOwed_ = false;
        ScheduleFrameCheck();
    }
    if (RelayoutOwed_) {
        RelayoutOwed_ = false;
        RelayoutCards();
    }
    if (CloseAsked_) {
        CloseAsked_ = false;
        OwedCommands_.clear();
        close();
        return;
    }
    const std::vector<int> commands = std::exchange(OwedCommands_, {});
    for (const int command : commands)
        WndProcCommand(command);
}

void TfmVelMain::ComputeLayout()
{
    const TSize size = WindowSizes[ValidScreenClass(E.ScreenClass) ? E.ScreenClass : 0];
    E.Layout.WindowWidth = size.Width;
    E.Layout.WindowHeight = size.Height;
    // The table spans the window's whole width: no frame at its sides.
    E.ComputeLayout(size.Width);
}

void TfmVelMain::BuildCardImages(int screenClass)
{
    BeginWait();
    Images_ = ::BuildCardImages(screenClass, Cardbacks, devicePixelRatioF());
    EndWait();
}

void TfmVelMain::LayoutControls()
{
    bnEndHand->move(E.Layout.WindowWidth - bnEndHand->width() - 10, 2);
    // Panel 0 takes the width the other panels leave (the status bar's layout).
}

void TfmVelMain::RelayoutCards()
{
    // The cards keep their places while a move is half done.
    if (MoveRunning()) {
        RelayoutOwed_ = true;
        AfterMove_.start(0);
        return;
    }
    BeginWait();
    // The screen may allow only a smaller class than the one chosen.
    E.ScreenClass = std::min(ChosenClass_, MaxScreenClass);
    if (E.ScreenClass != E.OldLayout.OldScreenClass) {
        WindowLeft = x();
        WindowTop = y();
        ApplyScreenClass();
    }
    statusBar()->setVisible(ShowStatusbar);
    E.OldLayout = OldLayoutOf(E.ScreenClass, E.Layout);
    EndWait();
}

void TfmVelMain::ChooseClass(int screenClass)
{
    ChosenClass_ = ValidScreenClass(screenClass) ? screenClass : 0;
}

void TfmVelMain::ApplyDeckBacks(const TCardbackSetting backs[2])
{
    Cardbacks[0] = backs[0];
    Cardbacks[1] = backs[1];
    BuildCardImages(E.ScreenClass);
    InvalidateAll();
}
