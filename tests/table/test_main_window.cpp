// The main window headless: settings at creation, the start-up paths, keys,
// input during the computer's turn, layout and the exit.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <set>

#include "notation.h"
#include "player_turn.h"
#include "engine/consistency.h"
#include "table/main_window.h"
#include "window_fakes.h"

#ifdef VELTORA_HAVE_PLAYERS
#include "players/computer_players.h"
#endif

namespace {

QString ArtifactFolder()
{
    QString dir = qEnvironmentVariable("VELTORA_ARTIFACT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + "/veltora-artifacts";
    QDir().mkpath(dir);
    return dir;
}


// The player to move with the given cards, before or after drawing.
// What a computer's turn leaves: the player to draw.
void GiveTheTurnBack(TVelEngine& e)
{
    e.OpponentToMove = false;
    e.HasDrawn = false;
    e.MayDraw = true;
    e.SetGameState(gsDraw);
}

} // namespace

TEST(WindowCreation, EmptyStoreGivesTheDefaults)
{
    TWindowFixture f;
    TfmVelMain w(f.Services({}, 1024, 768));
    TVelEngine& e = w.Engine();
    EXPECT_EQ(w.TableColor, clGreen);
    EXPECT_EQ(e.ComputerLevel, clBeginner);
    EXPECT_TRUE(w.Sound().SoundOn);
    EXPECT_FALSE(w.Sound().MusicOn);
    EXPECT_TRUE(e.AutoSave);
    EXPECT_EQ(e.MoveDelay, 300);
    EXPECT_EQ(w.CardSpeed, 10);
    EXPECT_EQ(e.MouseOptions, 0);
    EXPECT_TRUE(e.Players.empty());
    EXPECT_EQ(e.CurrentPlayer, -1);
    EXPECT_EQ(w.MaxScreenClass, 2);
    EXPECT_EQ(e.ScreenClass, 2);
    EXPECT_EQ(w.Cardbacks[0].Color, 128u);
    EXPECT_EQ(w.Cardbacks[1].Color, 16512u);
    EXPECT_EQ(w.windowTitle(), "Veltora 5.0");
    EXPECT_TRUE(w.PaintingOff);
    EXPECT_FALSE(w.miUndoMeld->isEnabled());
    EXPECT_FALSE(w.miStopWaiting->isEnabled());
    EXPECT_EQ(e.OpponentHandSpacing, 10);
}

TEST(WindowCreation, StoredSettings)
{
    TWindowFixture f;
    f.Settings.Values = {
        {"Settings\\Background Color", 0xFFFFFF},
        {"Settings\\Level", std::string("Advanced")},
        {"Settings\\Mouse options", std::string("Double Right Click")},
        {"Settings\\Resolution", std::string("-5,40,1280x1024")},
        {"Settings\\Card Speed", 3},
        {"Player Names\\PlayerName1", std::string("Ann,3,x")},
        {"Player Names\\PlayerName2", std::string("Bob,1,2")},
        {"Player Names\\PlayerName4", std::string("Skipped,0,0")},
        {"Cardback\\Type1", 1},
        {"Cardback\\Pattern1", 7},
    };
    TfmVelMain w(f.Services({}, 1024, 768));
    TVelEngine& e = w.Engine();
    EXPECT_EQ(w.TableColor, 0xFFFFFFu);
    EXPECT_EQ(e.ComputerLevel, clAdvanced);
    EXPECT_EQ(w.SavedComputerLevel, clAdvanced);
    EXPECT_EQ(e.MouseOptions, 1);
    EXPECT_EQ(w.CardSpeed, 3);
    ASSERT_EQ(e.Players.size(), 2u);  // read up to the first empty one
    EXPECT_EQ(e.Players[0].Name, "Ann");
    EXPECT_EQ(e.Players[0].Ratio.Wins, 3);
    EXPECT_EQ(e.Players[0].Ratio.Losses, 0);
    EXPECT_EQ(e.CurrentPlayer, 0);
    EXPECT_EQ(w.Cardbacks[1].Type, 1);
    EXPECT_EQ(w.Cardbacks[1].Pattern, 7);
    // The stored class is larger than the screen: the largest that fits.
    EXPECT_EQ(e.ScreenClass, 2);
    EXPECT_EQ(w.WindowLeft, 0);
    EXPECT_EQ(w.WindowTop, 40);

    // Two profiles with the selection on: the dialog runs after the splash.
    w.tmSplashTimer();
    EXPECT_EQ(f.Shell.PlayerSelections, 1);
}

TEST(WindowStartup, PathsByCommandLineAndAutosave)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool autoSave;
        bool tagMatches;
        bool checked;  // a game file was checked
        bool loaded;
        bool lobby;
        bool dealt;
    } cases[] = {
        {"none, autosave with tag", {}, true, true, true, true, false, false},
        {"none, autosave missing", {}, true, false, true, false, false, true},
        {"none, autosave off", {}, false, true, false, false, false, true},
        {".vel with tag", {"/tmp/g.vel"}, true, true, true, true, false, false},
        {".vel without tag", {"/tmp/g.vel"}, false, false, true, false, false, true},
        // The name's bytes as the system gave them, though they are no valid UTF-8.
        {".vel, name not UTF-8", {"/tmp/caf\xe9.vel"}, true, true, true, true, false, false},
        {"/ip:", {"/ip:host"}, true, true, false, false, true, true},
        {"/setup", {"/setup"}, true, true, false, false, false, true},
        {"other", {"hello"}, true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        TWindowFixture f;
        f.Settings.Values["Settings\\AutoSave"] = c.autoSave;
        f.Shell.TagMatches = c.tagMatches;
        f.Shell.DataFolder = "/data/";
        TfmVelMain w(f.Services(c.args));
        w.tmSplashTimer();
        TVelEngine& e = w.Engine();
        EXPECT_FALSE(w.PaintingOff) << c.name;
        EXPECT_EQ(!f.Shell.Checked.empty(), c.checked) << c.name;
        if (c.checked) {
            EXPECT_EQ(f.Shell.Checked[0], c.args.empty() ? "/data/autosave.vel" : c.args[0]) << c.name;
            EXPECT_EQ(f.Shell.Loaded, c.loaded ? std::vector<std::string>{f.Shell.Checked[0]} : std::vector<std::string>{})
                << c.name;
        }
        EXPECT_EQ(f.Shell.Loaded.size(), c.loaded ? 1u : 0u) << c.name;
        EXPECT_EQ(f.Shell.LobbyOpens, c.lobby ? 1 : 0) << c.name;
        EXPECT_EQ(!e.LastDealText().empty(), c.dealt) << c.name;
        if (c.loaded) {
            EXPECT_EQ(f.Audio.WaveNames(), QStringList{"welcome.wav"}) << c.name;
        }
        // The timer's handler runs once.
        w.tmSplashTimer();
        EXPECT_LE(f.Shell.Loaded.size(), 1u);
    }
}

// A hand dealt while the splash is up (a network game agreed at once) moves
// with the table when the window takes its real layout.
TEST(WindowStartup, AHandDealtDuringTheSplashFollowsTheLayout)
{
    for (const auto& [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}) {
        TWindowFixture f;
        TfmVelMain w(f.Services({}, width, height));
        TVelEngine& e = w.Engine();
        // The network game's first hand, dealt before the splash has gone.
        TRecordingLink link;
        link.Active = true;
        e.SetLink(&link);
        e.NewHand(false);
        ASSERT_GT(e.PlayerHand.Count, 0);
        const std::string dealt = e.LastDealText();
        w.tmSplashTimer();
        ASSERT_EQ(e.LastDealText(), dealt) << "the splash dealt again";
        EXPECT_EQ(CheckConsistency(e), "") << width;
        // Every hand card is where a click finds it.
        for (int k = 0; k < RankColumns; ++k)
            EXPECT_EQ(e.PlayerHand.Columns[k].X, ColumnLeft(e.Layout, k)) << width << " column " << k;
        for (int i = 0; i < e.PlayerHand.Count; ++i) {
            const TCard& c = e.PlayerHand.Cards[i];
            THitKind kind = hitNothing;
            int index = -1;
            e.HitTest(c.X + 2, c.Y + 2, kind, index);
            EXPECT_TRUE(kind == hitHandNatural || kind == hitHandWild) << width << " card " << i;
        }
        for (int i = 0; i < e.Stock.Count; ++i)
            EXPECT_EQ(e.Stock.Cards[i].Y, e.Layout.StockY) << width;
        e.SetLink(nullptr);
    }
}

TEST(WindowKeys, SelectionStatesAndSimulatedClicks)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    ClearTable(e);
    SetPlayerHand(e, "7S 7H 7D KS 4C");
    SetStock(e, "5S 6S");
    SetDiscardPile(e, "9C");
    e.OpponentToMove = false;
    e.HasDrawn = true;
    e.MayDraw = false;
    e.FirstMeldRequired = 0;
    e.SetGameState(gsMeldOrDiscard);

    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F8, Qt::NoModifier));
    EXPECT_EQ(e.GameState, gsSelectMeld);
    EXPECT_EQ(w.KeyboardAction, 0);

    // Typing 7 melds a seven; no error, so the selection state comes back.
    w.FormKeyDown(Qt::Key_7, Qt::NoModifier, "7");
    EXPECT_EQ(e.PlayerTable.Count, 1);
    EXPECT_EQ(e.PlayerTable.Cards[0].Rank, 6);  // rank 6 is the sevens
    EXPECT_EQ(e.ErrorCode, ecNone);
    EXPECT_EQ(e.GameState, gsSelectMeld);

    // A key on an empty column hits nothing; '1' is no rank key.
    w.FormKeyDown(Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_EQ(e.PlayerTable.Count, 1);
    EXPECT_EQ(e.GameState, gsSelectMeld);

    w.FormKeyDown(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(e.GameState, gsSelectDiscard);
    EXPECT_EQ(w.KeyboardAction, 1);
    w.FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    EXPECT_EQ(e.GameState, gsSelectWildTarget);
    EXPECT_EQ(w.KeyboardAction, 2);
    w.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(e.GameState, gsMeldOrDiscard);

    // F6 clicks the stock: already drawn, so the error stays in the status bar.
    w.FormKeyDown(Qt::Key_F6, Qt::NoModifier);
    EXPECT_EQ(e.ErrorCode, ecAlreadyDrawn);
    EXPECT_EQ(w.StatusPanel(0)->text().toStdString(), ErrorTexts[3]);

    // A discard by key ends the turn; once the computer has answered, the
    // prompt is to draw, not to pick another card to discard.
    SetPlayerTable(e, "7: 7S 7H 7D");
    SetPlayerHand(e, "KS 4C");
    e.ErrorCode = ecNone;
    w.FormKeyDown(Qt::Key_F10, Qt::NoModifier);
    w.FormKeyDown(Qt::Key_4, Qt::NoModifier, "4");
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_EQ(e.ErrorCode, ecNone);
    EXPECT_EQ(e.GameState, gsDraw);
    EXPECT_EQ(w.StatusPanel(0)->text().toStdString(), GameStateTexts[0]);
}

// The player's own discard slides to the pile: the prompt to draw comes once the
// computer has played, never while the card slides. A hand card and a red three.
TEST(WindowPrompt, NoPromptToDrawWhileTheDiscardSlides)
{
    for (const bool redThree : {false, true}) {
        SCOPED_TRACE(redThree ? "a red three" : "a hand card");
        TWindowFixture f;
        struct TSlidePauser : IPauser {
            std::function<void()> OnPause;
            void Pause(int) override { OnPause(); }
        } pauser;
        TWindowServices services = f.Services();
        services.Pauser = &pauser;
        TfmVelMain w(services);
        w.tmSplashTimer();
        TVelEngine& e = w.Engine();
        QStringList prompts;
        pauser.OnPause = [&] {
            if (f.Computer.Turns == 0)
                prompts << w.StatusPanel(0)->text();
        };
        DealPlayerToMove(e, "KS 4C 7D", "5S 6S", "9C", true);
        e.Rules.ThreeBlock = redThree;
        if (redThree)
            SetPlayerTable(e, "3: 3D");
        const TCard& card = redThree ? e.PlayerTable.Cards[0] : e.PlayerHand.Cards[1];
        w.FormMouseUp(Qt::RightButton, {}, card.X + 5, card.Y + 5);
        ASSERT_EQ(f.Computer.Turns, 1);
        ASSERT_FALSE(prompts.isEmpty());  // the card slid
        EXPECT_FALSE(prompts.contains(QString(GameStateTexts[gsDraw]))) << prompts.join(" / ").toStdString();
        EXPECT_EQ(w.StatusPanel(0)->text(), QString(GameStateTexts[gsDraw]));
    }
}

TEST(WindowKeys, EscapeBeforeDrawingWithTheStockGone)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    ClearTable(e);
    SetPlayerHand(e, "KS 4C");
    SetDiscardPile(e, "9C");
    e.OpponentToMove = false;
    e.HasDrawn = false;
    e.SetStockExhausted(true);
    e.SetGameState(gsDraw);
    ASSERT_TRUE(w.bnEndHand->isEnabled());

    // A selection key before the draw disables End Hand; Esc must give it back,
    // or the hand could not go on.
    w.FormKeyDown(Qt::Key_F10, Qt::NoModifier);
    EXPECT_FALSE(w.bnEndHand->isEnabled());
    w.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(e.GameState, gsDraw);
    EXPECT_TRUE(w.bnEndHand->isEnabled());
}

TEST(WindowKeys, CtrlF11OpensAndClosesTheOpponentHand)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    ClearTable(e);
    SetOpponentHand(e, "KS 4H JK");
    const bool before = e.OpponentHand.Cards[0].FaceUp;
    w.FormKeyDown(Qt::Key_F11, Qt::NoModifier);
    EXPECT_EQ(e.OpponentHandSpacing, 10);
    w.FormKeyDown(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_TRUE(e.OpenComputerHand);
    EXPECT_EQ(e.OpponentHandSpacing, 12);
    EXPECT_NE(e.OpponentHand.Cards[0].FaceUp, before);
    w.FormKeyDown(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_FALSE(e.OpenComputerHand);
    EXPECT_EQ(e.OpponentHandSpacing, 10);
    EXPECT_EQ(e.OpponentHand.Cards[0].FaceUp, before);
}

// The last status panel keeps its border clear of the window's right edge.
// Clicks and keys made while the computer plays its turn are dropped, not
// replayed once the turn is back with the player.
TEST(WindowInput, InputDuringTheComputerTurnIsDropped)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    DealPlayerToMove(e, "KS 4C", "5S 6S 7S 8S", "9C", true);

    const TLayout& l = e.Layout;
    f.Computer.Play = [&](TVelEngine& engine) {
        // The player clicks the stock, presses F6 and opens a menu by its
        // shortcut while the computer is still moving.
        QCoreApplication::postEvent(w.Table(), new QMouseEvent(QEvent::MouseButtonRelease,
                                                               QPointF(LeftMargin + 5, l.StockY + 5), QPointF(),
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(w.Table(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier));
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier));
        // A page of the help window asks for the Rules dialog: it opens after the turn.
        w.WndProcCommand(2);
        EXPECT_TRUE(f.Shell.Pages.empty());
        GiveTheTurnBack(engine);
    };
    const TCard four = e.PlayerHand.Cards[1];
    QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(four.X + 5, four.Y + 5));
    ASSERT_EQ(f.Computer.Turns, 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_EQ(e.Stock.Count, 4);
    EXPECT_EQ(e.GameState, gsDraw);
    EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.Shell.Pages.empty(); }, 5000));
    EXPECT_EQ(f.Shell.Pages, (std::vector<std::pair<char, int>>{{'R', 1}}));

    // Input after the turn works again.
    QTest::mouseClick(w.Table(), Qt::LeftButton, {}, QPoint(LeftMargin + 5, l.StockY + 5));
    EXPECT_TRUE(e.HasDrawn);
    w.hide();
}

// The program's own pauses during the computer's turn: the window paints and queued
// calls run, timers wait for the end of the move, clicks on the table are dropped, a
// close ends the pause at once and is carried out when the turn is over, which plays
// its rest without pauses.
TEST(WindowInput, ThePausesOfAComputerTurnLetTheWindowPaintAndHoldACloseToItsEnd)
{
    TWindowFixture f;
    TWindowServices services = f.Services();
    services.Pauser = nullptr;  // the program's pauses, which wait
    TfmVelMain w(services);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    DealPlayerToMove(e, "KS 4C", "5S 6S 7S 8S", "9C", true);

    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            Count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    w.Table()->installEventFilter(&paints);
    bool timerFired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timerFired] { timerFired = true; });
    struct TSeen {
        int PaintsInPause = 0;
        bool QueuedRan = false;
        bool TimerFiredInPause = true;
        bool OpenAfterClose = false;
        qint64 FirstPauseMs = -1;
        qint64 RestMs = -1;
    } seen;
    f.Computer.Play = [&](TVelEngine& engine) {
        const TLayout& l = engine.Layout;
        // A click on the stock, a repaint, a timer and a close, all while the turn pauses.
        QCoreApplication::postEvent(w.Table(), new QMouseEvent(QEvent::MouseButtonRelease,
                                                               QPointF(LeftMargin + 5, l.StockY + 5), QPointF(),
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QMetaObject::invokeMethod(&w, [&] { seen.QueuedRan = true; }, Qt::QueuedConnection);
        w.Table()->update();
        timer.start(0);
        const int before = paints.Count;
        QElapsedTimer pause;
        pause.start();
        engine.Window().Delay(300);
        seen.PaintsInPause = paints.Count - before;
        seen.TimerFiredInPause = timerFired;
        QMetaObject::invokeMethod(&w, [&w] { w.close(); }, Qt::QueuedConnection);
        engine.Window().Delay(20000);  // ends with the close that comes in it
        seen.FirstPauseMs = pause.elapsed();
        seen.OpenAfterClose = w.isVisible();
        pause.restart();
        engine.Window().Delay(20000);
        const TCard card = engine.Stock.Top();
        engine.Window().AnimateCardMove(card, LeftMargin, l.StockY, 300, 5, true);
        seen.RestMs = pause.elapsed();
        GiveTheTurnBack(engine);
    };
    const TCard four = e.PlayerHand.Cards[1];
    QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(four.X + 5, four.Y + 5));
    ASSERT_EQ(f.Computer.Turns, 1);
    EXPECT_GE(seen.PaintsInPause, 1);
    EXPECT_TRUE(seen.QueuedRan);
    EXPECT_FALSE(seen.TimerFiredInPause);
    EXPECT_TRUE(seen.OpenAfterClose);
    EXPECT_LT(seen.FirstPauseMs, 10000);
    EXPECT_LT(seen.RestMs, 1000);
    // The click on the stock was dropped; the close comes once the turn is over.
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.isVisible(); }, 5000));
    EXPECT_TRUE(timerFired);
}

// A new screen class during the computer's turn (a change of the screen, the frame
// read again): the cards keep their places until the turn is over, then move.
TEST(WindowLayout, ANewLayoutWaitsForTheEndOfTheComputerTurn)
{
    TWindowFixture f;
    f.Settings.Values["Settings\\Resolution"] = std::string("10,20,640x480");
    TfmVelMain w(f.Services({}, 1600, 1200));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    DealPlayerToMove(e, "KS 4C", "5S 6S 7S 8S", "9C", true);
    const int y = e.PlayerHand.Cards[0].Y;
    int yInTurn = -1;
    f.Computer.Play = [&](TVelEngine& engine) {
        w.ChooseClass(2);
        w.RelayoutCards();
        yInTurn = engine.PlayerHand.Cards[0].Y;
        GiveTheTurnBack(engine);
    };
    w.FormMouseUp(Qt::RightButton, {}, e.PlayerHand.Cards[1].X + 5, e.PlayerHand.Cards[1].Y + 5);
    ASSERT_EQ(f.Computer.Turns, 1);
    EXPECT_EQ(yInTurn, y);
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.PlayerHand.Cards[0].Y != y; }, 5000));
    EXPECT_EQ(w.size(), QSize(1024, 768));
}

// A click acts on release, and only when press and release fall on the same
// card, pile or column: a drag from a hand card to the pile takes nothing.
TEST(WindowInput, PressAndReleaseOnTheSameTarget)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    const TLayout& l = e.Layout;
    auto deal = [&e](bool drawn) { DealPlayerToMove(e, "KS KH 4C 9D", "5S 6S 7S 8C", "5D KD", drawn); };
    auto cardPoint = [&e](const std::string& code, int dy = 5) {
        for (int i = 0; i < e.PlayerHand.Count; ++i)
            if (CardCode(e.PlayerHand.Cards[static_cast<std::size_t>(i)]) == code)
                return QPoint(e.PlayerHand.Cards[static_cast<std::size_t>(i)].X + 5,
                              e.PlayerHand.Cards[static_cast<std::size_t>(i)].Y + dy);
        return QPoint(-1, -1);
    };
    const QPoint stock(LeftMargin + 5, l.StockY + 5);
    const QPoint pile(LeftMargin + 5, l.DiscardY + 5);
    const QPoint empty(l.WindowWidth - 20, l.TableMiddleY - 20);
    struct Case {
        const char* name;
        bool drawn;
        Qt::MouseButton button;
        std::function<QPoint()> press, release;
        int hand, stock, discard;  // afterwards
    } cases[] = {
        {"hand card dragged to the pile", false, Qt::LeftButton, [&] { return cardPoint("KS"); }, [&] { return pile; },
         4, 4, 2},
        {"pile dragged to a hand card", false, Qt::LeftButton, [&] { return pile; }, [&] { return cardPoint("KS"); },
         4, 4, 2},
        {"stock dragged to the pile", false, Qt::LeftButton, [&] { return stock; }, [&] { return pile; }, 4, 4, 2},
        {"empty table released on the stock", false, Qt::LeftButton, [&] { return empty; }, [&] { return stock; },
         4, 4, 2},
        {"stock at two points of it", false, Qt::LeftButton, [&] { return stock; },
         [&] { return stock + QPoint(20, 30); }, 5, 3, 2},
        {"pile at two points of it", false, Qt::LeftButton, [&] { return pile; }, [&] { return pile + QPoint(20, 30); },
         4, 4, 1},  // the take is pending
        {"discard dragged to another card", true, Qt::RightButton, [&] { return cardPoint("9D"); },
         [&] { return cardPoint("4C"); }, 4, 4, 2},
        {"discard dragged to the pile", true, Qt::RightButton, [&] { return cardPoint("9D"); }, [&] { return pile; },
         4, 4, 2},
        {"discard at two points of the card", true, Qt::RightButton, [&] { return cardPoint("9D"); },
         [&] { return cardPoint("9D", 40); }, 3, 4, 3},
    };
    for (const Case& c : cases) {
        deal(c.drawn);
        f.Computer.Play = [](TVelEngine& engine) { engine.OpponentToMove = false; };
        QTest::mousePress(w.Table(), c.button, {}, c.press());
        QTest::mouseRelease(w.Table(), c.button, {}, c.release());
        EXPECT_EQ(e.PlayerHand.Count, c.hand) << c.name;
        EXPECT_EQ(e.Stock.Count, c.stock) << c.name;
        EXPECT_EQ(e.DiscardPile.Count, c.discard) << c.name;
    }

    // A release with no press on the table (the press went elsewhere) does nothing.
    deal(false);
    QTest::mouseRelease(w.Table(), Qt::LeftButton, {}, stock);
    EXPECT_FALSE(e.HasDrawn);
    // Nor does a press of one button released by another.
    QTest::mousePress(w.Table(), Qt::RightButton, {}, stock);
    QTest::mouseRelease(w.Table(), Qt::LeftButton, {}, stock);
    EXPECT_FALSE(e.HasDrawn);
    w.hide();
}

// A hand column longer than the room below it closes up to end at the
// table's bottom: its last card shows whole and clicks reach the card shown.
TEST(WindowInput, LongHandColumnShowsWhole)
{
    TWindowFixture f;
    f.Settings.Values["Settings\\Resolution"] = std::string("0,0,640x480");
    TfmVelMain w(f.Services());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    DealPlayerToMove(e, "KS 5S 5H 5D 5C 5S' 5H' 5D' 5C'", "6S 7S 8S 9S", "4D", true);
    f.Computer.Play = [](TVelEngine& engine) {
        engine.OpponentToMove = false;
        engine.HasDrawn = true;
        engine.SetGameState(gsMeldOrDiscard);
    };
    const int bottom = w.Table()->height();
    const int x = e.PlayerHand.Cards[1].X + 5;
    ASSERT_TRUE(HandColumnAt(e, x, bottom).ClosedUp());

    // The last card's face, just above the table's bottom edge.
    QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(x, bottom - 4));
    ASSERT_EQ(e.DiscardPile.Count, 2);
    EXPECT_EQ(CardCode(e.DiscardPile.Top()), "5C'");

    // The strip shown for the third five.
    const TCardColumn column = HandColumnAt(e, x, bottom);
    ASSERT_TRUE(column.ClosedUp());
    QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(x, ShownCardTop(column, 2) + 1));
    ASSERT_EQ(e.DiscardPile.Count, 3);
    EXPECT_EQ(CardCode(e.DiscardPile.Top()), "5D");
    w.hide();
}

TEST(WindowCommands, OutsideMessagesAndEndHand)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    for (int l = 0; l <= 5; ++l)
        w.WndProcCommand(l);
    const std::vector<std::pair<char, int>> pages = {{'C', 1}, {'C', 3}, {'R', 1}, {'R', 2}, {'R', 0}};
    EXPECT_EQ(f.Shell.Pages, pages);  // lParam 5 does nothing

    // End Hand with the stock gone while forced to take the pile: the message, and
    // the hand goes on.
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    const std::string firstDeal = e.LastDealText();
    ClearTable(e);
    SetPlayerHand(e, "KS KH 4C");
    SetPlayerTable(e, "9: 9S 9H 9D");
    SetOpponentHand(e, "5S 6S");
    SetDiscardPile(e, "9C");
    e.PileFrozen = false;
    e.SetStockExhausted(true);
    e.SetGameState(gsDraw);
    EXPECT_TRUE(w.bnEndHand->isVisibleTo(w.Table()));
    EXPECT_TRUE(w.bnEndHand->isEnabled());
    QString message;
    AnswerNextBox(QMessageBox::Ok, &message);
    w.bnEndHandClick();
    EXPECT_EQ(message,
              "You cannot end this hand now, because you must\nmeld the top card of the pile. (You are 'forced').");
    EXPECT_EQ(e.LastDealText(), firstDeal);
    EXPECT_EQ(e.PlayerHand.Count, 3);

    // Not forced (a frozen pile): the hand ends and the next is dealt.
    e.PileFrozen = true;
    w.bnEndHandClick();
    EXPECT_NE(e.LastDealText(), firstDeal);
    EXPECT_EQ(e.PlayerHand.Count, 15);
    EXPECT_FALSE(w.bnEndHand->isVisibleTo(w.Table()));

    // Unbuilt menu commands reach the shell by name.
    w.menuBar()->actions()[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(f.Shell.Commands, std::vector<QString>{"miLoadClick"});
}

TEST(WindowLayout, ChangingTheScreenClass)
{
    TWindowFixture f;
    f.Settings.Values["Settings\\Resolution"] = std::string("10,20,640x480");
    TfmVelMain w(f.Services({}, 1600, 1200));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    ASSERT_EQ(e.ScreenClass, 0);
    EXPECT_EQ(w.size(), QSize(640, 480));
    ClearTable(e);
    SetPlayerTable(e, "8: 8S 8H 8D");
    const int y = e.PlayerTable.Cards[0].Y;
    const qint64 images = w.CardImages()[0].cacheKey();

    // The same class: nothing moves, the images stay.
    w.RelayoutCards();
    EXPECT_EQ(w.CardImages()[0].cacheKey(), images);
    EXPECT_EQ(e.PlayerTable.Cards[0].Y, y);

    w.show();
    w.ChooseClass(2);
    w.RelayoutCards();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(1024, 768));
    EXPECT_EQ(w.CardImages()[0].deviceIndependentSize().toSize(), QSize(67, 104));
    EXPECT_EQ(e.PlayerTable.Cards[0].Y, y + 340 - 196);  // the meld moves with its row
    EXPECT_EQ(e.ColumnOfX(e.PlayerTable.Cards[0].X), 7);
    EXPECT_EQ(e.OldLayout.OldScreenClass, 2);

    // A class whose frame is as wide as the screen opens maximised and stays
    // shown (the offscreen platform gives every window a 2-pixel frame).
    QCoreApplication::processEvents();
    w.ScreenWidth = 1284;
    w.ChooseClass(3);
    w.RelayoutCards();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(e.ScreenClass, 3);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);

    // Restored and dragged smaller, it keeps the class's size.
    w.showNormal();
    w.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(1280, 1024));
    w.hide();
}

// Once shown, the window's frame counts: a class that fitted the screen
// without it gives way to the next smaller one, and the frame lies on the screen.
TEST(WindowLayout, TheFrameKnownOnceShown)
{
    struct Case {
        int screenW, screenH;
        const char* stored;
        bool dealtFirst;
        int before, after;
    } cases[] = {
        {1024, 768, "300,200,1024x768", false, 2, 1},
        {1024, 768, "300,200,1024x768", true, 2, 1},
        {1100, 800, "300,200,1024x768", true, 2, 2},
        {640, 480, "0,0,640x480", true, 0, 0},
    };
    for (const Case& c : cases) {
        TWindowFixture f;
        f.Settings.Values["Settings\\Resolution"] = std::string(c.stored);
        TfmVelMain w(f.Services({}, c.screenW, c.screenH));
        TVelEngine& e = w.Engine();
        if (c.dealtFirst)
            w.tmSplashTimer();
        ASSERT_EQ(e.ScreenClass, c.before) << c.screenW;
        w.show();
        QTest::qWait(100);
        EXPECT_EQ(e.ScreenClass, c.after) << c.screenW;
        EXPECT_EQ(w.MaxScreenClass, c.after) << c.screenW;
        // A maximised window takes the offscreen platform's own screen.
        const QRect frame = w.frameGeometry();
        if (!w.isMaximized()) {
            EXPECT_TRUE(QRect(0, 0, c.screenW, c.screenH).contains(frame))
                << c.screenW << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
        if (c.dealtFirst) {
            EXPECT_EQ(e.OldLayout.OldScreenClass, c.after);
            EXPECT_EQ(w.CardImages()[0].deviceIndependentSize().toSize(),
                      QSize(CardSizes[c.after].Width, CardSizes[c.after].Height));
            int top = 1 << 20;
            for (int i = 0; i < e.PlayerHand.Count; ++i)
                top = std::min(top, e.PlayerHand.Cards[static_cast<std::size_t>(i)].Y);
            EXPECT_EQ(top, e.Layout.PlayerHandY + ColumnStep);
        }
        w.hide();
    }
}

// The screen's size changes while the window is shown: the window takes the
// largest class that fits, the cards move with it, and once the screen is
// large again the class chosen comes back.
TEST(WindowLayout, FollowsTheScreenDownAndBackUp)
{
    TWindowFixture f;
    f.Settings.Values["Settings\\Resolution"] = std::string("100,100,1024x768");
    TfmVelMain w(f.Services({}, 1280, 1024));
    w.tmSplashTimer();
    w.show();
    QTest::qWait(100);
    TVelEngine& e = w.Engine();
    ASSERT_EQ(e.ScreenClass, 2);
    ClearTable(e);
    SetPlayerTable(e, "8: 8S 8H 8D");
    const int y = e.PlayerTable.Cards[0].Y;
    QScreen* screen = w.windowHandle()->screen();
    auto change = [&](int width, int height) {
        w.ScreenWidth = width;
        w.ScreenHeight = height;
        emit screen->availableGeometryChanged(QRect(0, 0, width, height));
        QTest::qWait(300);
    };
    change(800, 600);
    EXPECT_EQ(e.ScreenClass, 0);
    EXPECT_EQ(w.MaxScreenClass, 0);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(w.frameGeometry()));
    EXPECT_EQ(e.PlayerTable.Cards[0].Y, y - 340 + 196);  // the meld moves with its row
    EXPECT_EQ(e.ColumnOfX(e.PlayerTable.Cards[0].X), 7);
    change(1280, 1024);
    EXPECT_EQ(e.ScreenClass, 2);
    EXPECT_EQ(w.MaxScreenClass, 2);
    EXPECT_EQ(e.PlayerTable.Cards[0].Y, y);
    EXPECT_EQ(w.size(), QSize(1024, 768));
    // Ended on the small screen, the size chosen is what is stored.
    change(800, 600);
    ASSERT_EQ(e.ScreenClass, 0);
    w.ExitSoundLimitMs = 0;
    w.FormDestroy();
    EXPECT_TRUE(f.Writer.Written["Settings\\Resolution"].ends_with(",1024x768"))
        << f.Writer.Written["Settings\\Resolution"];
    w.hide();
}

TEST(WindowExit, SettingsAutosaveAndExitSound)
{
    const QString folder = QDir::tempPath() + "/veltora-exit-test/";
    QDir().mkpath(folder);
    const QString autosave = folder + "autosave.vel";
    {
        // No game in progress: the autosave file goes.
        TWindowFixture f;
        f.Shell.DataFolder = folder.toStdString();
        TfmVelMain w(f.Services({}, 1920, 1200));
        w.tmSplashTimer();
        w.Engine().GameInProgress = false;
        f.Audio.Waves.clear();
        f.Audio.WaveBusy = false;
        f.Audio.WavePlayingCalls = 0;
        QFile(autosave).open(QIODevice::WriteOnly);
        ASSERT_TRUE(QFile::exists(autosave));
        w.move(30, 40);
        f.Audio.WavePlaysFor = 2;
        w.FormDestroy();
        EXPECT_FALSE(QFile::exists(autosave));
        EXPECT_TRUE(f.Shell.Saved.empty());
        EXPECT_TRUE(f.Writer.Written["Settings\\Resolution"].ends_with(",1280x1024"));
        EXPECT_TRUE(f.Writer.Written["Settings\\AppFolder"].ends_with("/"));
        EXPECT_EQ(f.Audio.WaveNames(), QStringList{"done.wav"});
        EXPECT_EQ(f.Audio.WavePlayingCalls, 3);  // waited while the exit sound played
        w.FormDestroy();                         // only once
        EXPECT_EQ(f.Audio.Waves.size(), 1);
    }
    {
        // A game in progress is saved; a sound that never ends is not waited for long.
        TWindowFixture f;
        f.Shell.DataFolder = folder.toStdString();
        f.Audio.WavePlaysFor = 1 << 30;
        TfmVelMain w(f.Services());
        w.tmSplashTimer();
        w.Engine().GameInProgress = true;
        w.ExitSoundLimitMs = 0;
        w.FormDestroy();
        EXPECT_EQ(f.Shell.Saved, std::vector<std::string>{autosave.toStdString()});
        EXPECT_TRUE(w.ExitLosses.empty());
    }
    {
        // An autosave that cannot be written is told at the end of the exit.
        TWindowFixture f;
        f.Shell.DataFolder = folder.toStdString();
        f.Shell.SaveFailure = "No space left on device";
        TfmVelMain w(f.Services());
        w.tmSplashTimer();
        w.Engine().GameInProgress = true;
        w.ExitSoundLimitMs = 0;
        w.FormDestroy();
        ASSERT_EQ(w.ExitLosses.size(), 1u);
        EXPECT_EQ(w.ExitLosses[0].What, TExitLoss::GameInProgress);
        EXPECT_EQ(w.ExitLosses[0].File, autosave.toStdString());
        EXPECT_EQ(w.ExitLosses[0].Why, "No space left on device");
    }
    for (const bool inProgress : {false, true}) {
        // An exit before the start-up has resumed the autosave leaves it as it is.
        TWindowFixture f;
        f.Shell.DataFolder = folder.toStdString();
        TfmVelMain w(f.Services());
        QFile file(autosave);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the game to resume");
        file.close();
        w.Engine().GameInProgress = inProgress;
        w.ExitSoundLimitMs = 0;
        w.FormDestroy();
        EXPECT_TRUE(f.Shell.Saved.empty());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << inProgress;
        EXPECT_EQ(file.readAll(), "the game to resume");
        EXPECT_FALSE(f.Writer.Written["Settings\\Resolution"].empty()) << inProgress;  // the rest of the exit as ever
    }
    QDir(folder).removeRecursively();
}

// The whole window with the real engine: deal, draw, discard, the computer's
// reply; a screenshot of each screen class is kept as an artifact.
TEST(Smoke, PlaysMovesByClicks)
{
    for (int cls = 0; cls < ScreenClassCount; ++cls) {
        TWindowFixture f;
#ifdef VELTORA_HAVE_PLAYERS
        TComputerPlayers players;
        f.Computer.Play = [&players](TVelEngine& engine) { players.PlayTurn(engine, clBeginner); };
#endif
        f.Settings.Values["Settings\\Resolution"] = std::string("0,0,") + ScreenClassNames[cls];
        f.Settings.Values["Settings\\Show Turns"] = false;
        TfmVelMain w(f.Services({}, 1600, 1200));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.tmSplashTimer();
        TVelEngine& e = w.Engine();
        const TLayout& l = e.Layout;
        ASSERT_EQ(e.PlayerHand.Count, 15) << cls;
        ASSERT_EQ(e.GameState, gsDraw);
        const int turnsBefore = f.Computer.Turns;

        // Draw from the stock by a click.
        QTest::mouseClick(w.Table(), Qt::LeftButton, {}, QPoint(LeftMargin + 5, l.StockY + 5));
        ASSERT_TRUE(e.HasDrawn) << cls;
        // Discard the last card of the hand by a right click on it.
        const TCard last = e.PlayerHand.Cards[e.PlayerHand.Count - 1];
        const int handBefore = e.PlayerHand.Count;
        QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(last.X + 5, last.Y + 5));
        EXPECT_LT(e.PlayerHand.Count, handBefore) << cls;
        EXPECT_EQ(f.Computer.Turns, turnsBefore + 1) << cls;  // the computer replied
        EXPECT_EQ(e.GameState, gsDraw) << cls;

        const QString file = ArtifactFolder() + QString("/table-%1.png").arg(ScreenClassNames[cls]);
        EXPECT_TRUE(w.grab().save(file));
        w.hide();
    }
}

// Many turns of a real game through the window: draws, pile takes and discards
// by keys and clicks, the computer's replies, hands ending and new ones dealt,
// every step painted.
TEST(Smoke, PlaysManyTurns)
{
    TWindowFixture f;
#ifdef VELTORA_HAVE_PLAYERS
    TComputerPlayers players;
    f.Computer.Play = [&players](TVelEngine& engine) { players.PlayTurn(engine, clAdvanced); };
#endif
    f.Settings.Values["Settings\\Show Turns"] = false;
    f.Settings.Values["Settings\\Resolution"] = std::string("0,0,1024x768");
    TfmVelMain w(f.Services({}, 1280, 1024));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    std::set<std::string> deals{e.LastDealText()};
    int melds = 0;
    for (int turn = 0; turn < 300; ++turn) {
        ASSERT_FALSE(e.OpponentToMove);
        melds += PlayerTurnByKeys(w, turn);
        deals.insert(e.LastDealText());
    }
    EXPECT_GT(deals.size(), 1u);  // at least one hand ended and the next was dealt
    EXPECT_GT(melds, 0);
    EXPECT_TRUE(w.grab().save(ArtifactFolder() + "/table-after-many-turns.png"));
    w.hide();
}
