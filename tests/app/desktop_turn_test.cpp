// The real program on an X server with openbox (desktop_turn.sh starts both) during
// a long computer turn: its window repaints what another window uncovers, answers
// the window manager's ping, and a close from the window manager or a signal ends
// the program at once.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>

#include "program_games.h"
#include "program_process.h"
#include "x_desktop.h"

namespace {

constexpr int kPatienceMs = 30000;

TEST(DesktopTurn, TheWindowPaintsAndAnswersAndAnExitComesAtOnce)
{
    if (qEnvironmentVariableIsEmpty("VELTORA_DESKTOP_CHECK"))
        GTEST_SKIP() << "needs an X server with a window manager (desktop_turn.sh)";
    const QString display = qEnvironmentVariable("DISPLAY");
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "the window manager's close");
        const TXDesktop x;
        ASSERT_TRUE(x.Open());
        QTemporaryDir folder;
        PrepareLongComputerTurn(folder.path());
        TProgramProcess program(folder.path(), kPatienceMs);
        ASSERT_TRUE(program.Start({{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}}));
        QByteArray state;
        ASSERT_TRUE(WaitForTheLongTurn(program, state)) << state.constData();
        unsigned long w = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = x.ClientOf(program.Process.processId())) != 0; }, kPatienceMs));

        // What another window uncovers is painted again: the green table, not black.
        const QRect inside = x.Area(w);
        const QRect table(inside.x() + inside.width() / 4, inside.y() + inside.height() / 3, inside.width() / 2,
                          inside.height() / 4);
        x.CoverAndUncover(table);
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.ShareOf(table, 0x000000) < 0.2; }, 5000))
            << "left black: " << x.ShareOf(table, 0x000000);
        EXPECT_GT(x.ShareOf(table, 0x008000), 0.3);
        // The window manager's ping is answered.
        EXPECT_TRUE(x.Pings(w, 5000));
        // Still the same turn.
        EXPECT_EQ(StateValue(program.Ask("state"), "busy"), "1");

        QElapsedTimer exit;
        exit.start();
        if (bySignal)
            ASSERT_EQ(::kill(static_cast<pid_t>(program.Process.processId()), SIGTERM), 0);
        else
            x.AskToClose(w);
        ExpectTurnEndedAtOnce(program, exit);
    }
}

} // namespace
