// A second copy of the real program, started while the first runs: it ends at
// once and the first one's window comes back from the taskbar. Another user's
// socket never counts as a copy.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "another_user.h"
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

// Another user's process that makes folders and listens on sockets where the
// game may look for its first copy, until it goes.
class TIntruder {
public:
    struct TFolder {
        std::string Path;
        mode_t Mode;
    };
    ~TIntruder()
    {
        if (Pid_ <= 0)
            return;
        ::close(Hold_);
        int status = 0;
        ::waitpid(Pid_, &status, 0);
    }
    // 0 once it listens; 2 when another user cannot be arranged here, 1 when it failed.
    int Start(const std::vector<TFolder>& folders, const std::vector<std::string>& sockets)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return 1;
        Pid_ = ::fork();
        if (Pid_ < 0)
            return 1;
        if (Pid_ == 0) {
            ::close(hold[1]);
            char result = BecomeAnotherUser() ? Listen(folders, sockets) : '2';
            (void)!::write(ready[1], &result, 1);
            (void)!::read(hold[0], &result, 1);  // until the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        Hold_ = hold[1];
        pollfd wait{ready[0], POLLIN, 0};
        char result = '1';
        if (::poll(&wait, 1, kPatienceMs) != 1 || ::read(ready[0], &result, 1) != 1)
            result = '1';
        ::close(ready[0]);
        return result - '0';
    }

private:
    static char Listen(const std::vector<TFolder>& folders, const std::vector<std::string>& sockets)
    {
        for (const TFolder& f : folders)
            if (::mkdir(f.Path.c_str(), f.Mode) != 0 || ::chmod(f.Path.c_str(), f.Mode) != 0)
                return '1';
        for (const std::string& path : sockets) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (path.size() >= sizeof addr.sun_path)
                return '1';
            std::memcpy(addr.sun_path, path.data(), path.size());
            // Open to everyone, so that any user's connection gets through.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::chmod(path.c_str(), 0777) != 0 || ::listen(fd, 8) != 0)
                return '1';
        }
        return '0';
    }

    pid_t Pid_ = -1;
    int Hold_ = -1;
};

// With no usable runtime folder (after su, in some ssh or sudo logins) another
// local user could squat where the game looked for its first copy: /tmp, a
// runtime folder of theirs, even a socket in the player's own folder. The game
// starts all the same, and where a folder of the player's own serves, a second
// copy of the player's is still noticed.
TEST(SecondCopy, AnotherUsersSocketNeverStopsTheGame)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user needs root to arrange";
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    // The name the game has always given its socket.
    const std::string socket =
        "veltora-" +
        QCryptographicHash::hash("Veltora for Windows/" + QByteArray::number(::getuid()), QCryptographicHash::Sha1)
            .toHex()
            .left(16)
            .toStdString() +
        ".sock";
    struct TCase {
        const char* Name;
        const char* RuntimeFolder;  // XDG_RUNTIME_DIR below the test's folder; empty: none
        std::vector<TIntruder::TFolder> Folders;  // the intruder's, below the test's folder
        std::vector<std::string> Sockets;         // the intruder's, below the test's folder
        bool SecondCopyNoticed;  // else no check can be made, and the game runs without
    };
    const std::string runtime = std::string("tmp/runtime-") + me->pw_name;
    const TCase cases[] = {
        {"another user owns /tmp/runtime-<player> and listens in /tmp",
         "", {{runtime, 0700}}, {"tmp/" + socket}, true},
        {"another user owns /tmp/runtime-<player>, open to all, and listens there",
         "", {{runtime, 0777}}, {runtime + "/" + socket, "tmp/" + socket}, true},
        {"the runtime folder is another user's, open to all",
         "xdg", {{"xdg", 0777}}, {"xdg/" + socket, "tmp/" + socket}, true},
        {"another user's socket in the player's own runtime folder", "run", {}, {"run/" + socket}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString() + "/";
        // A /tmp of the test's own, open to all as /tmp is.
        ASSERT_EQ(::mkdir((base + "tmp").c_str(), 01777), 0);
        ASSERT_EQ(::chmod((base + "tmp").c_str(), 01777), 0);
        TIntruder intruder;
        std::vector<TIntruder::TFolder> folders = c.Folders;
        for (TIntruder::TFolder& f : folders)
            f.Path = base + f.Path;
        std::vector<std::string> sockets;
        for (const std::string& s : c.Sockets)
            sockets.push_back(base + s);
        TOffscreenProgram first(folder.path(), kPatienceMs);
        // A runtime folder that is not the intruder's is the player's own.
        if (*c.RuntimeFolder && folders.empty()) {
            ASSERT_EQ(::mkdir((base + c.RuntimeFolder).c_str(), 0700), 0);
        }
        const int started = intruder.Start(folders, sockets);
        if (started == 2)
            GTEST_SKIP() << "another user cannot be arranged here";
        ASSERT_EQ(started, 0);

        ASSERT_TRUE(first.TProgramProcess::Start({{"QT_QPA_PLATFORM", "offscreen"},
                                                  {"TMPDIR", QString::fromStdString(base + "tmp")},
                                                  {"HOME", QString::fromStdString(base + "home")},
                                                  {"XDG_CACHE_HOME", ""},
                                                  {"XDG_RUNTIME_DIR", *c.RuntimeFolder ? QString::fromStdString(base + c.RuntimeFolder) : ""}}))
            << "the game did not start";
        ASSERT_TRUE(first.WaitFor(TOffscreenProgram::Ready)) << first.Last.constData();

        if (c.SecondCopyNoticed) {
            QProcess second;
            second.setProcessEnvironment(first.Process.processEnvironment());
            second.setProcessChannelMode(QProcess::ForwardedChannels);
            second.start(QStringLiteral(VELTORA_PROGRAM), {});
            ASSERT_TRUE(second.waitForFinished(kPatienceMs));
            EXPECT_EQ(second.exitCode(), 0);
        }
        EXPECT_EQ(first.Ask("quit"), "ok");
        EXPECT_TRUE(first.Process.waitForFinished(kPatienceMs));
    }
}

} // namespace
