// The status bar: the error flash, menu hints, the whose-turn notice and the panels.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include "notation.h"
#include "table/main_window.h"
#include "window_fakes.h"

TEST(WindowStatusBar, ErrorFlashAndMenuHints)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    QLabel* panel = w.StatusPanel(0);

    e.SetError(ecAlreadyDrawn);
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(panel->font().bold());
    EXPECT_TRUE(w.StatusBar().tmLED.isActive());
    w.tmLEDTimer();  // its tick
    EXPECT_NE(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(panel->font().bold());
    EXPECT_FALSE(w.StatusBar().tmLED.isActive());
    EXPECT_EQ(panel->text().toStdString(), ErrorTexts[3]);  // the text stays

    QStatusTipEvent tip("Start a new Canasta game");
    QCoreApplication::sendEvent(&w, &tip);
    EXPECT_TRUE(w.HintShowing);
    EXPECT_EQ(panel->text(), "Start a new Canasta game");
    w.FormMouseMove();
    EXPECT_FALSE(w.HintShowing);
    EXPECT_EQ(panel->text().toStdString(), GameStateTexts[e.GameState]);

    // A menu closing sends an empty hint: the prompt comes back at once, not
    // only when the mouse moves over the table.
    QCoreApplication::sendEvent(&w, &tip);
    QStatusTipEvent closing{QString()};
    QCoreApplication::sendEvent(&w, &closing);
    EXPECT_FALSE(w.HintShowing);
    EXPECT_EQ(panel->text().toStdString(), GameStateTexts[e.GameState]);
    // Without a hint showing, an empty one leaves an error text alone.
    e.SetError(ecAlreadyDrawn);
    QCoreApplication::sendEvent(&w, &closing);
    EXPECT_EQ(panel->text().toStdString(), ErrorTexts[3]);

    // A new hand tells whose turn it is and the notice closes on its timer.
    e.ShowTurns = true;
    e.WindowActive = true;
    w.miNewClick();
    ASSERT_TRUE(w.fmWhoseTurn);
    EXPECT_TRUE(w.tmWhoseTurn.isActive());
    TfmWhoseTurn* notice = w.fmWhoseTurn;
    EXPECT_TRUE(notice->Panel1->text() == "It's your turn to draw first." ||
                notice->Panel1->text() == "It's the computer's turn to draw first.")
        << notice->Panel1->text().toStdString();
    EXPECT_EQ(notice->size(), QSize(317, 28));
    EXPECT_LE(std::abs(notice->geometry().center().x() - w.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(notice->geometry().center().y() - w.frameGeometry().center().y()), 1);
    EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.tmWhoseTurnTimer();
    EXPECT_FALSE(w.fmWhoseTurn);
    EXPECT_FALSE(w.tmWhoseTurn.isActive());
}

TEST(WindowStatusBar, LastPanelClearOfTheRightEdge)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    QLabel* last = w.StatusPanel(5);
    const QRect r = last->geometry();
    EXPECT_LE(r.right(), last->parentWidget()->width() - 3);
    w.hide();
}

// Every prompt and error shows whole in the panel, at each window size.
TEST(WindowStatusBar, EveryTextShowsWhole)
{
    for (int cls = 0; cls < ScreenClassCount; ++cls) {
        TWindowFixture f;
        f.Settings.Values["Settings\\Resolution"] = std::string("0,0,") + ScreenClassNames[cls];
        TfmVelMain w(f.Services({}, 1600, 1200));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.tmSplashTimer();
        const int barHeight = w.statusBar()->height();
        for (const auto& [text, error] : StatusTexts()) {
            w.ShowStatusText(text, error);
            QCoreApplication::processEvents();
            EXPECT_TRUE(WholeTextShows(w.StatusPanel(0))) << ScreenClassNames[cls] << ": " << text;
            EXPECT_EQ(w.StatusPanel(0)->text().toStdString(), text);
            EXPECT_EQ(w.StatusPanel(0)->font().bold(), error) << text;
        }
        EXPECT_EQ(w.statusBar()->height(), barHeight) << ScreenClassNames[cls];  // the table keeps its room
        w.hide();
    }
}

// The whose-turn notice never keeps the input: its activation hands it to the main window.
TEST(WindowNotices, WhoseTurnGivesTheFocusBack)
{
    QWidget main;
    main.show();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    TfmWhoseTurn notice("It's your turn to draw first.", &main);
    notice.show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&notice, &activate);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
}
