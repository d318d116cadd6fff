// A second copy of the real program, started while the first runs: it ends at
// once and the first one's window comes back from the taskbar.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "program_process.h"

namespace {

constexpr int kPatienceMs = 30000;

TEST(SecondCopy, EndsAtOnceAndBringsTheFirstForward)
{
    QTemporaryDir folder;
    TOffscreenProgram first(folder.path(), kPatienceMs);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitFor(TOffscreenProgram::Ready)) << first.Last.constData();
    ASSERT_EQ(first.Ask("minimize"), "ok");
    ASSERT_TRUE(first.WaitFor([](const QByteArray& s) { return StateValue(s, "minimized") == "1"; }))
        << first.Last.constData();

    // The same user's folders, the same runtime folder.
    QProcess second;
    second.setProcessEnvironment(first.Process.processEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(VELTORA_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(kPatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(first.WaitFor([](const QByteArray& s) { return StateValue(s, "minimized") == "0"; }))
        << first.Last.constData();
    EXPECT_EQ(first.Ask("quit"), "ok");
    ASSERT_TRUE(first.Process.waitForFinished(kPatienceMs));
    EXPECT_EQ(first.Process.exitCode(), 0);
}

} // namespace
