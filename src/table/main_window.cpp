#include "table/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QWindow>

#include <cstdlib>

#include "sound/sdl_audio.h"
#include "storage/statistics.h"

namespace {

constexpr int SlideStepMs = 6;  // pause between two positions of a sliding card
constexpr TColorRef CanastaLabelColor = 0x80FFFF;

int PixelsOfPoints(int points)
{
    return (points * 96 + 36) / 72;
}

QFont TableFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(PixelsOfPoints(8));
    f.setBold(true);
    return f;
}

} // namespace

// ---------------------------------------------------------------- services

std::string IShellServices::UserDataFolder()
{
    QString folder = qEnvironmentVariable("VELTORA_DATA_DIR");
    if (folder.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = qEnvironmentVariable("HOME") + "/.local/share";
        folder = base + "/veltora";
    }
    if (!folder.endsWith('/'))
        folder += '/';
    return folder.toStdString();
}

void TSleepPauser::Pause(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// ---------------------------------------------------------------- table view

TTableView::TTableView(TfmVelMain* owner) : QWidget(owner), Owner_(owner)
{
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TTableView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Owner_->FormPaint(p);
    Owner_->PaintOverlay(p);
}

void TTableView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Owner_->FormMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TTableView::mouseMoveEvent(QMouseEvent*)
{
    Owner_->FormMouseMove();
}

void TTableView::keyPressEvent(QKeyEvent* e)
{
    Owner_->FormKeyDown(e->key(), e->modifiers(), e->text());
    e->accept();
}

// ---------------------------------------------------------------- creation

TfmVelMain::TfmVelMain(const TWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      Services_(services),
      Shell_(services.Shell ? services.Shell : &DefaultShell_),
      Writer_(services.Writer ? services.Writer : &DefaultWriter_),
      Pauser_(services.Pauser ? services.Pauser : &DefaultPauser_)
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

    const int widths[6] = {0, 85, 55, 40, 40, 40};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panels_[static_cast<std::size_t>(i)] = label;
        if (i == 0) {
            statusBar()->addWidget(label, 1);
        } else {
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(widths[i]);
            statusBar()->addPermanentWidget(label);
        }
    }
    Panels_[1]->setText("Lobby Active");
    Panels_[1]->hide();
    statusBar()->setSizeGripEnabled(false);
    // Room on the right so the last panel's border shows.
    statusBar()->setContentsMargins(0, 0, 3, 0);
    BuildMenu();

    tmSplash.setInterval(2000);
    tmSplash.setSingleShot(true);
    connect(&tmSplash, &QTimer::timeout, this, [this] { tmSplashTimer(); });
    tmLED.setInterval(600);
    connect(&tmLED, &QTimer::timeout, this, [this] { tmLEDTimer(); });
    tmWhoseTurn.setInterval(1500);
    connect(&tmWhoseTurn, &QTimer::timeout, this, [this] { tmWhoseTurnTimer(); });

    E.SetWindow(this);
    E.SetSettings(services.Settings);
    TurnGuard_.Inner = services.Computer;
    E.SetComputer(services.Computer ? &TurnGuard_ : nullptr);
    qApp->installEventFilter(this);
    E.SetDialogs(services.Dialogs);
    E.SetRandom(services.Random);

    IAudio* audio = services.Audio;
    if (!audio) {
        DefaultAudio_ = std::make_unique<TSdlAudio>();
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

void TfmVelMain::BuildMenu()
{
    QMenuBar* bar = menuBar();
    auto item = [this](QMenu* menu, const char* text, const char* hint, QKeySequence key, auto handler) {
        QAction* a = menu->addAction(text);
        a->setStatusTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto later = [this](const char* name) { return [this, name] { Shell_->MenuCommand(name); }; };

    QMenu* game = bar->addMenu("&Game");
    item(game, "&New", "Start a new Canasta game", QKeySequence(Qt::Key_F2), [this] { miNewClick(); });
    item(game, "&Load...", "Load a saved Canasta game from disk", QKeySequence(Qt::Key_F3), later("miLoadClick"));
    item(game, "&Save...", "Save the current Canasta game to disk", QKeySequence(Qt::Key_F4), later("miSaveClick"));
    game->addSeparator();
    item(game, "&Hiscores...", "Show the Top Ten highscores", {}, later("miHiscoreClick"));
    item(game, "&Win Ratio...", "Show the player's win/loss ratio ", {}, later("miWinRatioClick"));
    item(game, "&Match History...", "Show the result of the last hundred matches", {}, [this] { miMatchHistoryClick(); });
    game->addSeparator();
    miUndoMeld = item(game, "&Undo Meld", "Undo the last meld, if any", QKeySequence(Qt::Key_Delete),
                      [this] { E.miUndoMeldClick(); });
    miUndoAll = item(game, "Undo &All",
                     "Undo all melds since your last discard or taking of the discard pile, if any",
                     QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { E.miUndoAllClick(); });
    miUndoMeld->setEnabled(false);
    miUndoAll->setEnabled(false);
    game->addSeparator();
    item(game, "E&xit", "Exit Veltora", {}, [this] { miExitClick(); });

    QMenu* options = bar->addMenu("&Options");
    item(options, "&Customize...", "Create players, set the computer level and change the window size and color", {},
         later("miCustomizeClick"));
    item(options, "&Decks...", "Select a color or image for the backside of the cards", {}, [this] { miDeckClick(); });
    item(options, "&Sound...", "Enable or disable sound and music, and select sound effects and melodies", {},
         [this] { miSoundClick(); });
    options->addSeparator();
    miRules = item(options, "&Rules...",
                   "Adjust the rules of Canasta to your local variant (only possible when starting a new game)", {},
                   later("miRulesClick"));

    QMenu* network = bar->addMenu("&Network");
    item(network, "Lobby...", "Open the gaming lobby to play network games", QKeySequence(Qt::Key_F5),
         later("miLobbyClick"));
    network->addSeparator();
    miShowRuleDifferences =
        item(network, "&Rule Differences...",
             "Shows the differences in rule settings between you and your opponent, if there are any", {},
             later("miShowRuleDifferencesClick"));
    miStopWaiting = item(network, "&Disconnect", "Cancel network connection", {}, later("miStopWaitingClick"));
    network->addSeparator();
    miChatWindowontop = item(network, "&Chat window always on top",
                             "Check this to keep the chat window visible at all times", {},
                             later("miChatWindowontopClick"));
    miChatWindowontop->setCheckable(true);
    miChatWindowontop->setChecked(true);
    item(network, "Proxy Settings...", "Configure the proxy settings for your internet connection", {},
         later("miProxySettingsClick"));

    QMenu* help = bar->addMenu("&Help");
    item(help, "&Help Topics", "Opens the index of the Help file", QKeySequence(Qt::Key_F1),
         [this] { miHelpTopicsClick(); });
    help->addSeparator();
    item(help, "&Veltora Home Page", "Opens the Veltora website in your browser", {},
         [this] { miVeltoraHomePageClick(); });
    item(help, "Check for &Upgrade...", "Checks online whether a newer version of Veltora is available", {},
         [this] { miCheckUpgradeClick(); });
    help->addSeparator();
    item(help, "&About...", "Shows the version information", {}, [this] { miAboutClick(); });
}

void TfmVelMain::FormCreate()
{
    HintShowing = false;
    E.ConnectionStatus = 0;
    KeepGivenName = false;
    ScreenWidth = Services_.ScreenWidth;
    ScreenHeight = Services_.ScreenHeight;
    if (ScreenWidth <= 0 || ScreenHeight <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect g = screen ? screen->geometry() : QRect(0, 0, 640, 480);
        ScreenWidth = g.width();
        ScreenHeight = g.height();
    }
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
    SetTableColor(static_cast<TColorRef>(r.ReadInteger("Settings\\Background Color", 32768)));
    MaxScreenClass = MaxScreenClassFor(ScreenWidth, ScreenHeight);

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

    const TWindowPlacement placement =
        ParseWindowPlacement(r.ReadString("Settings\\Resolution", std::string("0,0,") + ScreenClassNames[MaxScreenClass]),
                             ScreenWidth, ScreenHeight, MaxScreenClass);
    WindowLeft = placement.Left;
    WindowTop = placement.Top;
    E.ScreenClass = placement.ScreenClass;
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

void TfmVelMain::PlaceWindow()
{
    const TSize size = WindowSizes[E.ScreenClass];
    E.Layout.WindowWidth = size.Width;
    E.Layout.WindowHeight = size.Height;
    const bool maximise = ScreenWidth == size.Width;
    if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint) != maximise) {
        // Changing the flags hides a shown window.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowMaximizeButtonHint, maximise);
        if (shown)
            show();
    }
    // The class's size holds in every state, so a maximised window that is
    // restored or dragged cannot shrink below the table.
    setFixedSize(size.Width, size.Height);
    if (maximise) {
        setWindowState(Qt::WindowMaximized);
    } else {
        setWindowState(Qt::WindowNoState);
        move(WindowLeft, WindowTop);
    }
}

void TfmVelMain::FormShow()
{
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

void TfmVelMain::WndProcCommand(int lParam)
{
    switch (lParam) {
    case 0:
        CustomizePage = 1;
        Shell_->Customize(CustomizePage);
        break;
    case 1:
        CustomizePage = 3;
        Shell_->Customize(CustomizePage);
        break;
    case 2:
        RulesPage = 1;
        Shell_->Rules(RulesPage);
        break;
    case 3:
        RulesPage = 2;
        Shell_->Rules(RulesPage);
        break;
    case 4:
        RulesPage = 0;
        Shell_->Rules(RulesPage);
        break;
    default:
        break;
    }
}

void TfmVelMain::WndProcConnectionTerminated()
{
    ShowWarning("Connection terminated by " + E.OpponentName + ". The network game has ended.");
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

    ComputeLayout();
    E.OldLayout = OldLayoutOf(E.ScreenClass, E.Layout);
    BuildCardImages(E.ScreenClass);
    LayoutControls();

    if (E.Players.size() >= 2 && SelectPlayerOnStartup)
        Shell_->SelectPlayer();

    std::vector<std::string> args;
    for (const QString& a : Services_.Args)
        args.push_back(a.toStdString());
    const TStartupChoice choice = ChooseStartup(args, E.AutoSave, AutosaveFile());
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
        if (FileGiven) {
            PlayEventSound(seStart);
            Shell_->LoadGame(E, GameFileName);
        } else {
            E.NewHand(true);
        }
    }
    InvalidateAll();
}

bool TfmVelMain::FormCloseQuery()
{
    if (E.ConnectionStatus != 2)
        return true;
    return QMessageBox::question(this, "Veltora", "You have a network game running. Are you sure you want to quit?",
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TfmVelMain::FormClose()
{
    Shell_->EndNetworkGame(E);
}

void TfmVelMain::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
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
    if (E.AutoSave && E.GameInProgress) {
        FileGiven = true;
        Shell_->SaveGame(E, AutosaveFile());
    } else {
        QFile::remove(QString::fromStdString(AutosaveFile()));
    }
    // The settings after the autosave: a store that fails cannot cost the saved game.
    Writer_->WriteString("Settings\\AppFolder", QCoreApplication::applicationDirPath().toStdString() + "/");
    Writer_->WriteString("Settings\\Resolution", WindowPlacementText(isMaximized() ? 0 : x(), isMaximized() ? 0 : y(),
                                                                     E.ScreenClass));
    E.Players.clear();
    // The exit sound may finish, but never holds the program for long.
    QElapsedTimer waited;
    waited.start();
    while (Sound_->SoundOn && Sound_->SoundPlaying() && waited.elapsed() < ExitSoundLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Sound_->StopSounds();
}

bool TfmVelMain::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------- layout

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
    BeginWait();
    if (E.ScreenClass != E.OldLayout.OldScreenClass) {
        WindowLeft = x();
        WindowTop = y();
        const TSize size = WindowSizes[E.ScreenClass];
        if (ScreenWidth != size.Width) {
            WindowLeft = qMin(WindowLeft, qMax(0, ScreenWidth - size.Width));
            WindowTop = qMin(WindowTop, qMax(0, ScreenHeight - size.Height));
        }
        PlaceWindow();
        E.RelayoutCards();
        BuildCardImages(E.ScreenClass);
        LayoutControls();
        InvalidateAll();
    }
    statusBar()->setVisible(ShowStatusbar);
    E.OldLayout = OldLayoutOf(E.ScreenClass, E.Layout);
    EndWait();
}

void TfmVelMain::ApplyDeckBacks(const TCardbackSetting backs[2])
{
    Cardbacks[0] = backs[0];
    Cardbacks[1] = backs[1];
    BuildCardImages(E.ScreenClass);
    InvalidateAll();
}

// ---------------------------------------------------------------- painting

void TfmVelMain::DrawCard(QPainter& p, const TCard& card, bool faceUp)
{
    int index = faceUp ? card.Id - 1 : 53 + (card.Deck ? 1 : 0);
    if (index < 0 || index >= Images_.size())
        throw ERangeError("Card image out of range: " + std::to_string(index));
    p.drawPixmap(card.X, card.Y, Images_[index]);
}

void TfmVelMain::FormPaint(QPainter& p)
{
    if (PaintingOff || Images_.size() < CardImageCount)
        return;
    const TLayout& L = E.Layout;

    if (E.Stock.Count > 0)
        DrawCard(p, E.Stock.Top(), false);
    if (E.DiscardPileSpread) {
        E.DiscardSpreadHeight = E.DiscardPile.Count > 0 ? (E.DiscardPile.Count - 1) * ColumnStep : 0;
        for (int i = 0; i < E.DiscardPile.Count; ++i) {
            TCard c = E.DiscardPile.Cards[static_cast<std::size_t>(i)];
            c.Y += ColumnStep * i;
            DrawCard(p, c, true);
        }
    } else {
        E.DiscardSpreadHeight = 0;
        if (E.DiscardPile.Count > 0)
            DrawCard(p, E.DiscardPile.Top(), true);
    }

    const bool mayShow = !E.HandFromSavedGame && !E.NetworkHand && !E.NetworkGameActive();
    int x = LeftMargin;
    for (int rank = 0; rank < RankColumns; ++rank)
        for (int i = 0; i < E.OpponentHand.Count; ++i) {
            TCard c = E.OpponentHand.Cards[static_cast<std::size_t>(i)];
            if (c.Rank != rank)
                continue;
            c.X = x;
            DrawCard(p, c, c.FaceUp && mayShow);
            x += E.OpponentHandSpacing;
        }
    for (const TPile* pile : {&E.OpponentTable, &E.PlayerTable, &E.PlayerHand})
        for (int i = 0; i < pile->Count; ++i) {
            const TCard& c = pile->Cards[static_cast<std::size_t>(i)];
            DrawCard(p, c, c.FaceUp);
        }

    // Score panels.
    Panels_[4]->setText(QString::number(E.PlayerTotal));
    Panels_[5]->setText(QString::number(E.OpponentTotal));
    QString melded = QString::number(E.MeldPoints(true));
    if (E.MeldPoints(false) < E.FirstMeldRequired)
        melded += " (" + QString::number(E.FirstMeldRequired) + ")";
    Panels_[2]->setText(melded);
    Panels_[3]->setText(QString::number(E.OpponentMeldPoints));

    // The etched frame around stock and discard pile and the line across the table.
    const QColor table = ColorFromRef(TableColor);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont font = TableFont();
    p.setFont(font);
    const QFontMetrics fm(font);
    const int M = L.TableMiddleY;
    const int H = fm.height() + M - L.StockY + 3;
    const int XR = LeftMargin + L.CardWidth + 4;
    const int S = E.DiscardSpreadHeight;
    const int W = L.WindowWidth;
    auto poly = [&p](const QColor& c, std::initializer_list<QPoint> points) {
        p.setPen(QPen(c, 1));
        p.drawPolyline(QVector<QPoint>(points));
    };
    poly(Qt::black, {{0, M - H}, {XR - 1, M - H}});
    poly(Qt::black, {{XR, M - H - 1}, {XR, M}});
    poly(Qt::black, {{W, M + 1}, {XR, M + 1}, {XR, M + H + 1 + S}, {0, M + H + 1 + S}});
    poly(Qt::white, {{0, M - H - 1}, {XR, M - H - 1}});
    poly(Qt::white, {{XR - 1, M - H}, {XR - 1, M + H + S}, {0, M + H + S}});
    poly(Qt::white, {{XR, M}, {W, M}});

    // Pile counts in black or white, whichever reads on the table colour.
    const QColor ink = ColorFromRef(TextColorFor(TableColor));
    auto centred = [&](const QString& text, int top) {
        const int w = fm.horizontalAdvance(text);
        const QRect r(LeftMargin + L.CardWidth / 2 - w / 2, top, w, fm.height());
        p.fillRect(r, table);
        p.setPen(ink);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    };
    QString discard = QString::number(E.DiscardPile.Count);
    if (E.PileFrozen)
        discard = "[" + discard + "]";
    centred(discard, M + L.CardHeight + 3 + S);
    centred(QString::number(E.Stock.Count), M - L.CardHeight - 3 - fm.height());

    E.CountRanks();

    // Canasta labels.
    QFont label("Arial");
    label.setBold(E.ScreenClass != 0);
    int points = 10;
    label.setPixelSize(PixelsOfPoints(points));
    while (points > 1 && QFontMetrics(label).horizontalAdvance("Natural") > L.CardWidth - 4)
        label.setPixelSize(PixelsOfPoints(--points));
    p.setFont(label);
    const QFontMetrics lm(label);
    const int T = lm.height();
    auto text = [&](int tx, int ty, const QString& s) {
        p.drawText(QRect(tx, ty, lm.horizontalAdvance(s) + 2, T), Qt::AlignLeft | Qt::AlignTop, s);
    };
    auto box = [&](int left, int top, int right, int bottom) {
        p.fillRect(QRect(left, top, right - left, bottom - top), ColorFromRef(CanastaLabelColor));
        p.setPen(Qt::black);
        p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    };
    for (int c = 1; c < RankColumns; ++c) {
        const int colX = c * L.ColumnStride;
        for (int side = 0; side < 2; ++side) {
            const TMeldSummary& melds = side == 0 ? E.PlayerMelds : E.OpponentMelds;
            const std::uint8_t kind = melds.Kind[static_cast<std::size_t>(c)];
            if (kind == 0 || kind > 3)
                continue;
            const QString K = CanastaKindNames[kind];
            const int xk = LeftMargin + (L.CardWidth - lm.horizontalAdvance(K)) / 2;
            int line1, line2Card, line2Count;
            if (side == 0) {
                box(LeftMargin + colX, L.PlayerTableY + L.CardHeight + 15, LeftMargin + colX + L.CardWidth,
                    L.PlayerTableY + L.CardHeight + 20 + 2 * T);
                line1 = L.PlayerTableY + L.CardHeight + 17;
                line2Card = line2Count = L.PlayerTableY + L.CardHeight + 19 + T;
            } else {
                box(LeftMargin + colX, L.ComputerTableY - 2 * T - 20, LeftMargin + colX + L.CardWidth,
                    L.ComputerTableY - 15);
                line1 = L.ComputerTableY - 2 * T - 18;
                line2Card = L.ComputerTableY - T - 16;
                line2Count = L.ComputerTableY - T - 18;
            }
            p.setPen(Qt::black);
            text(colX + xk, line1, kind == 3 ? QString("Wild") : K);
            if (kind == 3) {
                text(colX + xk, line2Card, "card");
            } else {
                const int naturals = melds.Naturals[static_cast<std::size_t>(c)];
                const int count = side == 0 ? E.PlayerColumnCounts[static_cast<std::size_t>(c)]
                                            : E.OpponentColumnCounts[static_cast<std::size_t>(c)];
                const QString s = kind == 1 ? QString("%1/%2").arg(naturals).arg(count - naturals)
                                            : QString::number(naturals);
                text(colX + LeftMargin + (L.CardWidth - lm.horizontalAdvance(s)) / 2 + 1, line2Count, s);
            }
        }
    }
}

void TfmVelMain::PaintOverlay(QPainter& p)
{
    if (!Overlay_.Visible || Overlay_.Image < 0 || Overlay_.Image >= Images_.size())
        return;
    const QPixmap& pm = Images_[Overlay_.Image];
    p.drawPixmap(Overlay_.X, Overlay_.Y, pm);
    if (Overlay_.Dark) {
        // The selected look: the card blended with black.
        QPixmap shade = pm;
        QPainter sp(&shade);
        sp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        sp.fillRect(QRect(QPoint(0, 0), pm.deviceIndependentSize().toSize()), QColor(0, 0, 0, 110));
        sp.end();
        p.drawPixmap(Overlay_.X, Overlay_.Y, shade);
    }
}

void TfmVelMain::RepaintRect(const QRect& r)
{
    if (r.width() > 0 && r.height() > 0)
        Table_->repaint(r);
}

void TfmVelMain::InvalidateArea(int x, int y, int width, int height)
{
    RepaintRect(QRect(x, y, width, height));
}

void TfmVelMain::InvalidateAll()
{
    Table_->repaint();
}

void TfmVelMain::AnimateCardMove(const TCard& card, int fromX, int fromY, int toX, int toY, bool highlight)
{
    if (E.Animating)
        return;
    E.Animating = true;
    const QCursor* cursor = QApplication::overrideCursor();
    const bool setCursor = !cursor || cursor->shape() != Qt::WaitCursor;
    if (setCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);

    const int image = qBound(0, card.Id - 1, CardImageCount - 1);
    const int w = E.Layout.CardWidth;
    const int h = E.Layout.CardHeight;
    if (CardMovement) {
        Overlay_ = {true, false, image, fromX, fromY};
        RepaintRect(QRect(fromX, fromY, w, h));
        for (const TPoint& pt : AnimationPath(fromX, fromY, toX, toY, AnimationSteps(CardSpeed))) {
            const QRect old(Overlay_.X, Overlay_.Y, w, h);
            Overlay_.X = pt.X;
            Overlay_.Y = pt.Y;
            RepaintRect(old.united(QRect(pt.X, pt.Y, w, h)));
            Pauser_->Pause(SlideStepMs);
        }
        Overlay_.Visible = false;
        RepaintRect(QRect(Overlay_.X, Overlay_.Y, w, h));
    }
    if (highlight) {
        Overlay_ = {true, true, image, toX, toY};
        RepaintRect(QRect(toX, toY, w, h));
        Delay(400);
        Overlay_ = {true, false, image, toX, toY};
        RepaintRect(QRect(toX, toY, w, h));
        Overlay_.Visible = false;
    }

    E.Animating = false;
    if (setCursor)
        QApplication::restoreOverrideCursor();
}

void TfmVelMain::Delay(int milliseconds)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Pauser_->Pause(milliseconds);
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- status bar and notices

void TfmVelMain::ShowStatusText(const std::string& text, bool error)
{
    QLabel* panel = Panels_[0];
    panel->setText(QString::fromStdString(text));
    QFont f = panel->font();
    f.setBold(error);
    panel->setFont(f);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    panel->setPalette(pal);
    if (error)
        tmLED.start();
    else
        tmLED.stop();
}

void TfmVelMain::tmLEDTimer()
{
    QLabel* panel = Panels_[0];
    if (panel->palette().color(QPalette::WindowText) == QColor(Qt::red)) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        panel->setPalette(pal);
        QFont f = panel->font();
        f.setBold(false);
        panel->setFont(f);
        tmLED.stop();
    }
    RefreshStatusBar();
}

void TfmVelMain::RefreshStatusBar()
{
    if (statusBar()->isVisible())
        statusBar()->repaint();
}

void TfmVelMain::DisplayHint(const QString& hint)
{
    // A closing menu sends an empty hint: the prompt of the state comes back.
    if (hint.isEmpty()) {
        if (HintShowing)
            E.SetGameState(E.GameState);
        HintShowing = false;
        return;
    }
    Panels_[0]->setText(hint);
    HintShowing = true;
}

void TfmVelMain::FormMouseMove()
{
    if (HintShowing) {
        E.SetGameState(E.GameState);
        HintShowing = false;
    }
}

void TfmVelMain::ShowWhoseTurn(const std::string& text)
{
    if (fmWhoseTurn)
        tmWhoseTurnTimer();
    auto* notice = new QLabel(QString::fromStdString(text), nullptr,
                              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                  Qt::WindowDoesNotAcceptFocus);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    notice->setAlignment(Qt::AlignCenter);
    QFont f = notice->font();
    f.setBold(true);
    notice->setFont(f);
    notice->resize(317, 28);
    const QRect g = frameGeometry();
    notice->move(g.left() + g.width() / 2 - notice->width() / 2, g.top() + g.height() / 2 - notice->height() / 2);
    fmWhoseTurn = notice;
    if (isVisible())
        notice->show();
    tmWhoseTurn.start();
}

void TfmVelMain::tmWhoseTurnTimer()
{
    tmWhoseTurn.stop();
    delete fmWhoseTurn.data();
    fmWhoseTurn = nullptr;
}

void TfmVelMain::PlayEventSound(int event)
{
    Sound_->PlayEventSound(event);
}

void TfmVelMain::mpMidiNotify()
{
    Sound_->mpMidiNotify();
}

void TfmVelMain::Beep()
{
    QApplication::beep();
}

void TfmVelMain::SetEndHandButton(bool visible, bool enabled)
{
    bnEndHand->setVisible(visible);
    bnEndHand->setEnabled(enabled);
}

void TfmVelMain::BeginWait()
{
    ++WaitDepth_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfmVelMain::EndWait()
{
    if (WaitDepth_ <= 0)
        return;
    --WaitDepth_;
    QApplication::restoreOverrideCursor();
}

void TfmVelMain::TComputerTurnGuard::PlayTurn(TVelEngine& engine, TComputerLevel level)
{
    ++Owner_.ComputerTurnDepth_;
    struct TLeave {
        int& Depth;
        ~TLeave() { --Depth; }
    } leave{Owner_.ComputerTurnDepth_};
    Inner->PlayTurn(engine, level);
    // What the user did meanwhile is still queued: deliver it now, into the filter.
    if (Owner_.ComputerTurnDepth_ == 1) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool TfmVelMain::IsOwnInputEvent(QObject* watched, QEvent* e) const
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    if (const auto* widget = qobject_cast<const QWidget*>(watched))
        return widget == this || isAncestorOf(widget);
    if (const auto* window = qobject_cast<const QWindow*>(watched))
        return window == windowHandle();
    return false;
}

bool TfmVelMain::eventFilter(QObject* watched, QEvent* e)
{
    if (ComputerTurnDepth_ > 0 && IsOwnInputEvent(watched, e)) {
        // An accepted override keeps a menu shortcut from firing; the key
        // press that follows is dropped here too.
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TfmVelMain::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmVelMain::SetUndoMenus(bool enabled)
{
    miUndoMeld->setEnabled(enabled);
    miUndoAll->setEnabled(enabled);
}

void TfmVelMain::SetRulesHint(const std::string& hint)
{
    const QString text = QString::fromStdString(hint);
    const int bar = text.indexOf('|');
    miRules->setStatusTip(bar >= 0 ? text.mid(bar + 1) : text);
}

void TfmVelMain::ToggleOpenComputerHand()
{
    E.OpenComputerHand = !E.OpenComputerHand;
    for (int i = 0; i < E.OpponentHand.Count; ++i) {
        TCard& c = E.OpponentHand.Cards[static_cast<std::size_t>(i)];
        c.FaceUp = !c.FaceUp;
    }
    E.OpponentHandSpacing = static_cast<std::uint8_t>(22 - E.OpponentHandSpacing);
    InvalidateArea(LeftMargin, 5, (E.OpponentHand.Count - 1) * 12 + E.Layout.CardWidth, E.Layout.CardHeight);
}

void TfmVelMain::ShowInfo(const std::string& text)
{
    QMessageBox::information(this, "Veltora", QString::fromStdString(text));
}

void TfmVelMain::ShowWarning(const std::string& text)
{
    QMessageBox::warning(this, "Veltora", QString::fromStdString(text));
}

void TfmVelMain::FatalMessage(const std::string& text)
{
    QMessageBox::critical(this, "Veltora", QString::fromStdString(text));
    std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------- input

void TfmVelMain::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    TMouseButton b = TMouseButton::mbLeft;
    if (button == Qt::RightButton)
        b = TMouseButton::mbRight;
    else if (button == Qt::MiddleButton)
        b = TMouseButton::mbMiddle;
    else if (button != Qt::LeftButton)
        return;
    TShiftState shift;
    shift.Shift = modifiers.testFlag(Qt::ShiftModifier);
    shift.Alt = modifiers.testFlag(Qt::AltModifier);
    shift.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    E.FormMouseUp(b, shift, x, y);
}

bool TfmVelMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    TTableKey k = TTableKey::Other;
    char rank = 0;
    switch (key) {
    case Qt::Key_F6: k = TTableKey::F6; break;
    case Qt::Key_F7: k = TTableKey::F7; break;
    case Qt::Key_F8: k = TTableKey::F8; break;
    case Qt::Key_F9: k = TTableKey::F9; break;
    case Qt::Key_F10: k = TTableKey::F10; break;
    case Qt::Key_F11: k = TTableKey::F11; break;
    case Qt::Key_Escape: k = TTableKey::Escape; break;
    case Qt::Key_B: k = TTableKey::B; break;
    default:
        if (key >= 0x20 && key < 0x7F && RankKeyColumn(static_cast<char>(key)) > 0) {
            k = TTableKey::Rank;
            rank = static_cast<char>(key);
        }
        break;
    }
    TKeyContext c;
    c.GameState = E.GameState;
    c.KeyboardAction = KeyboardAction;
    c.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    c.Alt = modifiers.testFlag(Qt::AltModifier);
    c.NetworkGameActive = E.NetworkGameActive();
    c.MustDraw = !E.HasDrawn && !E.OpponentToMove && E.GameState != gsHandEnded;
    const int code = text.isEmpty() ? 0 : text.at(0).unicode();
    const TKeyAction a = KeyTableAction(k, rank, code, c, E.Layout);

    switch (a.Kind) {
    case TKeyAction::None:
        return k == TTableKey::B;
    case TKeyAction::Click: {
        const TGamePhase before = E.GameState;
        FormMouseUp(a.Button == TKeyButton::Right ? Qt::RightButton : Qt::LeftButton, modifiers, a.X, a.Y);
        // A legal move keeps the selection mode for further keys, unless the
        // turn has ended: a discard hands it over, and the computer's reply may
        // already have given it back with the prompt to draw.
        if (a.RestoreSelection && E.ErrorCode == ecNone && E.HasDrawn && !E.OpponentToMove && E.GameState != gsHandEnded)
            E.SetGameState(before);
        return true;
    }
    case TKeyAction::SetState:
        E.SetGameState(static_cast<TGamePhase>(a.State));
        if (a.Action >= 0)
            KeyboardAction = static_cast<std::uint8_t>(a.Action);
        return true;
    case TKeyAction::ToggleOpponentHand:
        ToggleOpenComputerHand();
        return true;
    case TKeyAction::ForwardToChat:
        Shell_->ForwardKeyToChat(key, text);
        return true;
    }
    return false;
}

void TfmVelMain::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e->key(), e->modifiers(), e->text()))
        QMainWindow::keyPressEvent(e);
}

// ---------------------------------------------------------------- commands

void TfmVelMain::bnEndHandClick()
{
    E.CountRanks();
    if (E.IsForced(E.PlayerHand.Count, E.PlayerColumnCounts)) {
        QMessageBox::information(this, "Veltora",
                                 "You cannot end this hand now, because you must\n"
                                 "meld the top card of the pile. (You are 'forced').");
        return;
    }
    E.SendGameCommand(ntHandOver);
    E.HandOverRequested = true;
    E.EndOfHand();
}

void TfmVelMain::miNewClick()
{
    if (E.NetworkGameActive() && E.GameInProgress &&
        QMessageBox::question(this, "Veltora",
                              "You have a network game running. Are you sure you want to start a new game?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    E.PlayerTotal = 0;
    E.OpponentTotal = 0;
    E.SendGameCommand(ntNewGame);
    E.GameInProgress = false;
    E.NewHand(false);
}

void TfmVelMain::miExitClick()
{
    close();
}

void TfmVelMain::miDeckClick()
{
    TCardbackSetting backs[2] = {Cardbacks[0], Cardbacks[1]};
    if (Shell_->DeckDialog(backs, [this](const TCardbackSetting* b) { ApplyDeckBacks(b); }))
        ApplyDeckBacks(backs);
}

void TfmVelMain::miSoundClick()
{
    // The dialog stores everything on OK and puts the switches into the player;
    // the music then follows the new settings.
    if (Shell_->SoundDialog(*Sound_))
        Sound_->RestartMusic();
}

void TfmVelMain::miAboutClick()
{
    if (Sound_->SoundOn)
        Sound_->PlayFile("about.wav");
    Shell_->AboutBox();
}

void TfmVelMain::miHelpTopicsClick()
{
    Sound_->PlayHelpSound();
    Shell_->HelpContents();
}

void TfmVelMain::miVeltoraHomePageClick()
{
    Shell_->OpenWebSite(QString());
}

void TfmVelMain::miMatchHistoryClick()
{
    Shell_->MenuCommand("miMatchHistoryClick");
}

void TfmVelMain::miCheckUpgradeClick()
{
    Shell_->MenuCommand("miCheckUpgradeClick");
}
