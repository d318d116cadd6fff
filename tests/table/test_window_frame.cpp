// The window under a real window manager (run by window_manager_fit.sh on
// screens of several sizes): its whole frame, status bar included, lies on
// the screen, and it settles without moving again.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include "dialogs/dialog_title.h"
#include "frame_wait.h"
#include "notation.h"
#include "dialogs/game_dialogs.h"
#include "dialogs/help_window.h"
#include "dialogs/scoring.h"
#include "table/main_window.h"
#include "window_fakes.h"


TEST(WindowManager, WholeFrameOnTheScreen)
{
    if (qEnvironmentVariableIsEmpty("VELTORA_WM_CHECK"))
        GTEST_SKIP() << "needs a window manager";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TWindowFixture f;
    // The largest class, stored at a place near the screen's far corner.
    f.Settings.Values["Settings\\Resolution"] =
        QString("%1,%2,1280x1024").arg(area.width() - 50).arg(area.height() - 50).toStdString();
    TfmVelMain w(f.Services({}, 0, 0));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, WindowManagerWaitMs));
    w.tmSplashTimer();
    ASSERT_TRUE(WaitForFrame(&w)) << "no frame";
    ASSERT_TRUE(WaitUntilSettled(&w));
    const QRect frame = FrameOf(&w);
    const QRect inside = w.geometry();
    const QString where = QString("%1x%2 screen: frame %3,%4 %5x%6")
                              .arg(area.width())
                              .arg(area.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    EXPECT_TRUE(area.contains(frame)) << where.toStdString();
    const QRect bar(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_TRUE(area.contains(bar)) << where.toStdString();
    const TFrameMargins margins{inside.left() - frame.left(), inside.top() - frame.top(),
                                frame.right() - inside.right(), frame.bottom() - inside.bottom()};
    EXPECT_EQ(w.Engine().ScreenClass, MaxScreenClassFor(area.width(), area.height(), margins)) << where.toStdString();
    // Every prompt and error shows whole.
    for (const auto& [text, error] : StatusTexts()) {
        w.ShowStatusText(text, error);
        QCoreApplication::processEvents();
        EXPECT_TRUE(WholeTextShows(w.StatusPanel(0))) << where.toStdString() << ": " << text;
    }
    w.ShowStatusText(GameStateTexts[5], false);
    // Settled: no further moves.
    QTest::qWait(400);
    EXPECT_EQ(FrameOf(&w), frame) << where.toStdString();
    const QString artifacts = qEnvironmentVariable("VELTORA_ARTIFACT_DIR");
    auto screenshot = [&](const QString& name) {
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                artifacts + QString("/%1-%2x%3.png").arg(name).arg(area.width()).arg(area.height()));
    };
    screenshot("wm");

    // The help window and two narrow dialogs with long titles fit the screen too.
    TfmScoring scoring(&w);
    KeepTitleWhole(scoring);
    // The program's own name prompt, shown just after the scoring dialog.
    const auto prompt = TGameDialogs::NamePrompt(&w, "Hand Score in Highscore List", "Player");
    QInputDialog& name = *prompt;
    ShowWhileWindowManagerHeld([&] {
        scoring.show();
        name.show();
    });
    auto onScreen = [&](QWidget* d) {
        EXPECT_TRUE(WaitForFrame(d)) << d->windowTitle().toStdString();
        EXPECT_TRUE(WaitUntilSettled(d)) << d->windowTitle().toStdString();
        EXPECT_TRUE(area.contains(FrameOf(d))) << d->windowTitle().toStdString() << " on " << where.toStdString();
    };
    onScreen(&scoring);
    onScreen(&name);
    screenshot("dialogs");
    THelpWindow help(QStringLiteral(VELTORA_ASSET_DIR) + "/help", &w);
    help.ShowContents();
    onScreen(&help);
    screenshot("help");
    help.hide();
    scoring.hide();
    name.hide();

    // After a large pile take: every card of the long columns shows on the table.
    TVelEngine& e = w.Engine();
    ClearTable(e);
    SetPlayerHand(e, "5S 5H 5D 5C 5S' 5H' 5D' 5C' JK JK' 2S 2H 2D 2C 2S' 2H' 2D' 2C' 9S 9H 9D 9C 9S' 9H' 9D' KS KH");
    SetOpponentHand(e, "4S 4H 4D 4C 4S' 4H' 4D' 4C' 6S 6H 6D 6C 6S' 6H' 6D' 6C' 7S 7H 7D 7C 7S' 7H' 7D' 7C' 8S 8H 8D "
                       "8C 8S' 8H' 8D' 8C' 10S 10H 10D 10C 10S' 10H' 10D' 10C' JS JH JD JC JS' JH' JD' JC' QS QH QD "
                       "QC QS' QH' QD' QC' AS AH AD AC AS' AH' AD' AC' KD KC KS' KH' KD' KC'");
    w.InvalidateAll();
    QTest::qWait(100);
    for (int i = 0; i < e.PlayerHand.Count; ++i) {
        const TCard& c = e.PlayerHand.Cards[static_cast<std::size_t>(i)];
        EXPECT_LE(ShownHandY(e, c.X, c.Y, w.Table()->height()) + e.Layout.CardHeight, w.Table()->height())
            << CardCode(c) << " on " << where.toStdString();
    }
    screenshot("columns");
    w.hide();
}
