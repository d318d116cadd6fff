// The real program on an X server with openbox (desktop_turn.sh starts both), ended
// where no window of its own asks it to: a signal while a start-up box is up, and its
// main window destroyed by another program.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_games.h"
#include "program_process.h"
#include "x_desktop.h"

namespace {

constexpr int kPatienceMs = 30000;

bool OnDesktop()
{
    return !qEnvironmentVariableIsEmpty("VELTORA_DESKTOP_CHECK");
}

QMap<QString, QString> OnX()
{
    return {{"DISPLAY", qEnvironmentVariable("DISPLAY")}, {"QT_QPA_PLATFORM", "xcb"}};
}

// A folder that takes no writes: its mode, or for root, whom modes do not stop, a
// read-only tmpfs over it.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& path) : Path_(QFile::encodeName(path).toStdString())
    {
        QDir().mkpath(path);
        if (::geteuid() != 0)
            Ready_ = ::chmod(Path_.c_str(), 0500) == 0;
        else
            Ready_ = Mounted_ = ::mount("tmpfs", Path_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    }
    ~TReadOnlyFolder()
    {
        if (Mounted_)
            ::umount2(Path_.c_str(), MNT_DETACH);
        else
            ::chmod(Path_.c_str(), 0700);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
    bool Ready() const { return Ready_; }

private:
    std::string Path_;
    bool Ready_ = false;
    bool Mounted_ = false;
};

// A settings file the program cannot use: the box that says so comes before the main
// window. The splash leaves the box's text in view, and a signal ends the program
// within a few seconds with nobody answering the box.
TEST(DesktopEnd, ASignalWhileAStartUpBoxIsUpEndsTheProgram)
{
    if (!OnDesktop())
        GTEST_SKIP() << "needs an X server with a window manager (desktop_turn.sh)";
    enum class TFault { Folder, Garbage, ReadOnly };
    const struct {
        const char* Name;
        TFault Fault;
        int Signal;
    } cases[] = {{"user.db a folder, SIGTERM", TFault::Folder, SIGTERM},
                 {"user.db garbage, SIGINT", TFault::Garbage, SIGINT},
                 {"config folder read-only, SIGHUP", TFault::ReadOnly, SIGHUP},
                 {"user.db a folder, SIGHUP", TFault::Folder, SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TXDesktop x;
        ASSERT_TRUE(x.Open());
        QTemporaryDir folder;
        const QString config = folder.path() + "/config";
        std::unique_ptr<TReadOnlyFolder> readOnly;
        switch (c.Fault) {
        case TFault::Folder:
            ASSERT_TRUE(QDir().mkpath(config + "/user.db"));
            break;
        case TFault::Garbage:
            QDir().mkpath(config);
            std::ofstream((config + "/user.db").toStdString(), std::ios::binary) << std::string(4096, '\x5a');
            break;
        case TFault::ReadOnly:
            readOnly = std::make_unique<TReadOnlyFolder>(config);
            if (!readOnly->Ready()) {
                std::cout << "[  SKIPPED ] " << c.Name << ": no read-only folder here\n";
                continue;
            }
            break;
        }
        TProgramProcess program(folder.path(), kPatienceMs);
        ASSERT_TRUE(program.Launch(OnX()));
        const qint64 pid = program.Process.processId();
        const auto viewable = [&](const QByteArray& type) {
            std::vector<TXWindow> found;
            for (const TXWindow& w : x.WindowsOf(pid))
                if (w.Viewable && w.Type == "_NET_WM_WINDOW_TYPE_" + type)
                    found.push_back(w);
            return found;
        };
        std::vector<TXWindow> boxes;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(boxes = viewable("DIALOG")).empty(); }, kPatienceMs))
            << "no box came";
        EXPECT_EQ(x.ClientOf(pid), 0UL) << "the main window came before the box";
        const QRect box = boxes[0].Area;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const TXWindow& splash : viewable("SPLASH"))
                    if (splash.Area.intersects(box))
                        return false;
                return true;
            },
            5000))
            << "the splash covers the box";

        QElapsedTimer exit;
        exit.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), c.Signal), 0);
        ASSERT_TRUE(program.Process.waitForFinished(kPatienceMs)) << "the box holds the signal";
        EXPECT_LT(exit.elapsed(), 10000);
        EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process.exitCode(), 0);
    }
}

// Another program destroys the main window (xdotool windowclose): the program ends as
// at a close, with the autosave, and the next start is a program of its own with its
// window, not a hand-over to a copy without one. During a hand, and during the
// computer's turn, whose end the close waits for.
TEST(DesktopEnd, AMainWindowDestroyedFromOutsideEndsTheProgramWithTheAutosave)
{
    if (!OnDesktop())
        GTEST_SKIP() << "needs an X server with a window manager (desktop_turn.sh)";
    for (const bool computerTurn : {false, true}) {
        SCOPED_TRACE(computerTurn ? "computer's turn" : "hand");
        const TXDesktop x;
        ASSERT_TRUE(x.Open());
        QTemporaryDir folder;
        if (computerTurn)
            PrepareLongComputerTurn(folder.path());
        {
            TProgramProcess program(folder.path(), kPatienceMs);
            ASSERT_TRUE(program.Start(OnX()));
            QByteArray before;
            if (computerTurn)
                ASSERT_TRUE(WaitForTheLongTurn(program, before)) << before.constData();
            else
                ASSERT_TRUE(DrawTheFirstCard(program, before)) << before.constData();
            unsigned long w = 0;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (w = x.ClientOf(program.Process.processId())) != 0; },
                                        kPatienceMs));
            x.Destroy(w);
            ASSERT_TRUE(program.Process.waitForFinished(kPatienceMs)) << "runs on without its window";
            EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.Process.exitCode(), 0);
            ExpectAutosaveHolds(folder.path(), before, computerTurn);
        }
        TProgramProcess next(folder.path(), kPatienceMs);
        ASSERT_TRUE(next.Start(OnX())) << "the next start handed over";
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.ClientOf(next.Process.processId()) != 0; }, kPatienceMs));
        ASSERT_EQ(next.Ask("quit"), "ok");
        ASSERT_TRUE(next.Process.waitForFinished(kPatienceMs));
    }
}

// Its twin: a dialog destroyed from outside (the lobby, modal) is cancelled, and the
// game goes on in its window.
TEST(DesktopEnd, ADialogDestroyedFromOutsideIsCancelled)
{
    if (!OnDesktop())
        GTEST_SKIP() << "needs an X server with a window manager (desktop_turn.sh)";
    const TXDesktop x;
    ASSERT_TRUE(x.Open());
    QTemporaryDir folder;
    TProgramProcess program(folder.path(), kPatienceMs);
    ASSERT_TRUE(program.Start(OnX()));
    QByteArray state;
    ASSERT_TRUE(DrawTheFirstCard(program, state)) << state.constData();
    ASSERT_EQ(program.Ask("lobby"), "ok");
    const qint64 pid = program.Process.processId();
    unsigned long dialog = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const TXWindow& w : x.WindowsOf(pid))
                if (w.Viewable && w.Type == "_NET_WM_WINDOW_TYPE_DIALOG")
                    dialog = w.Id;
            return dialog != 0;
        },
        kPatienceMs));
    x.Destroy(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return StateValue(state = program.Ask("state"), "modal").isEmpty(); },
                                kPatienceMs))
        << state.constData();
    EXPECT_EQ(StateValue(state, "drawn"), "1");
    EXPECT_NE(x.ClientOf(pid), 0UL);
    ASSERT_EQ(program.Ask("quit"), "ok");
    ASSERT_TRUE(program.Process.waitForFinished(kPatienceMs));
    EXPECT_EQ(program.Process.exitCode(), 0);
}

} // namespace
