// Keys from an X server's keyboard map (under Xvfb): a rank key with Shift in a
// keyboard selection acts as a Shift-click on its column, whatever character the
// keymap gives the key with Shift.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <string>

#include "table/main_window.h"
#include "window_fakes.h"
#include "x_keys.h"

namespace {

TEST(DesktopKeys, ShiftWithARankKeyMeldsAllOfTheRank)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    TXKeys keys;
    ASSERT_TRUE(keys.Open());
    struct TCase {
        const char* Keysym;  // the key, by the symbol it carries without Shift
        const char* Rank;    // the cards' rank in the notation
        bool Shift, Control, NumLock;
    } cases[] = {
        {"9", "9", true, false, false},  // types "(" on a US keymap
        {"4", "4", true, false, false},  // "$"
        {"8", "8", true, false, false},  // "*"
        {"0", "10", true, false, false}, // ")", the tens
        {"j", "J", true, false, false},
        {"q", "Q", true, false, false},
        {"k", "K", true, false, false},
        {"a", "A", true, false, false},
        {"KP_7", "7", true, false, true},  // the keypad: Shift with Num Lock gives Home
        {"9", "9", false, true, false},     // Ctrl as before
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Keysym) + (c.Shift ? " with Shift" : " with Ctrl") +
                     (c.NumLock ? ", Num Lock on" : ""));
        TWindowFixture f;
        TfmVelMain w(f.Services());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.tmSplashTimer();
        TVelEngine& e = w.Engine();
        const std::string rank = c.Rank;
        DealPlayerToMove(e, rank + "S " + rank + "H " + rank + "D 5C 6C", "5S 6S", "4C", true);
        e.FirstMeldRequired = 0;
        keys.SetNumLock(c.NumLock);

        ASSERT_TRUE(keys.Type(w.winId(), "F8", false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.GameState == gsSelectMeld; }, 30000));
        ASSERT_TRUE(keys.Type(w.winId(), c.Keysym, c.Shift, c.Control));
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.PlayerTable.Count == 3; }, 30000))
            << "melded " << e.PlayerTable.Count << ", status: " << w.StatusPanel(0)->text().toStdString();
        EXPECT_EQ(e.PlayerHand.Count, 2);
        EXPECT_EQ(e.GameState, gsSelectMeld);  // the selection goes on
        w.hide();
    }
    keys.SetNumLock(false);
}

} // namespace
