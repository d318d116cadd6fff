// Single instance and the display of failures that reach the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "another_user.h"
#include "app/application.h"
#include "app/instance_checker.h"
#include "engine/cards.h"

namespace {
// Runs the event loop until the condition holds; a bounded wait on a local socket.
template <typename F>
bool ProcessUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
} // namespace

TEST(InstanceChecker, SecondCopyRaisesTheFirst)
{
    const QString name = "veltora-test-" + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(TInstanceChecker::IsFirstInstance(name));
    int raised = 0;
    TInstanceChecker::SetActivationHandler([&raised] { ++raised; });

    // Another copy (here the same process asking again) finds the first one.
    EXPECT_FALSE(TInstanceChecker::IsFirstInstance(name));
    TInstanceChecker::ActivatePrevious("Veltora");
    EXPECT_TRUE(ProcessUntil([&] { return raised == 1; }));

    TInstanceChecker::SetActivationHandler({});
    TInstanceChecker::Release();
}

TEST(InstanceChecker, StaleSocketOfACrashedCopyIsCleanedUp)
{
    const QString name = "veltora-test-" + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray path = TInstanceChecker::SocketPath(name).toLocal8Bit();
    // A socket file nobody listens on, as a crashed copy leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    EXPECT_TRUE(TInstanceChecker::IsFirstInstance(name));
    EXPECT_FALSE(TInstanceChecker::IsFirstInstance(name));  // and it listens now
    TInstanceChecker::Release();
}

namespace {
sockaddr_un AddressOf(const QByteArray& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), std::min(sizeof addr.sun_path - 1, static_cast<std::size_t>(path.size())));
    return addr;
}

int ConnectTo(const sockaddr_un& addr)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

int OpenFiles()
{
    return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// A copy of the game's that listens, counting the activations it is asked for.
struct TListeningCopy {
    QString Name = "veltora-test-" + QUuid::createUuid().toString(QUuid::Id128);
    sockaddr_un Address = AddressOf(QFile::encodeName(TInstanceChecker::SocketPath(Name)));
    int Raised = 0;
    bool Listening = TInstanceChecker::IsFirstInstance(Name);
    TListeningCopy()
    {
        TInstanceChecker::SetActivationHandler([this] { ++Raised; });
    }
    ~TListeningCopy()
    {
        TInstanceChecker::SetActivationHandler({});
        TInstanceChecker::Release();
    }
};
} // namespace

TEST(InstanceChecker, ActivationLinesAsTheyArrive)
{
    struct TCase {
        const char* What;
        std::vector<std::string> Writes;
        int Raised;
    };
    const TCase cases[] = {
        {"one line", {"activate\n"}, 1},
        {"a line split across two writes", {"acti", "vate\n"}, 1},
        {"two lines in one write", {"activate\nactivate\n"}, 2},
        {"a line after its last write's remainder", {"activate\nacti", "vate\n"}, 2},
        {"an overlong line is dropped whole", {std::string(63, 'x') + "activate\n"}, 0},
        {"an overlong line across writes, then a good one", {std::string(40, 'x'), std::string(40, 'x'), "activate\nactivate\n"}, 1},
        {"other lines", {"activate now\n", "Activate\n\n", "activate\r\n"}, 0},
        {"no end of line before leaving", {"activate"}, 0},
        {"gone before sending", {}, 0},
    };
    TListeningCopy copy;
    ASSERT_TRUE(copy.Listening);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        copy.Raised = 0;
        const int files = OpenFiles();
        const int fd = ConnectTo(copy.Address);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(ProcessUntil([files] { return OpenFiles() == files + 2; })) << "accepted";
        for (const std::string& bytes : c.Writes) {
            ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
            // Each write is read on its own: the peer took all of it.
            EXPECT_TRUE(ProcessUntil([fd] {
                int unread = -1;
                return ::ioctl(fd, TIOCOUTQ, &unread) == 0 && unread == 0;
            }));
        }
        ::close(fd);
        // Its end read, the connection is closed.
        EXPECT_TRUE(ProcessUntil([files] { return OpenFiles() == files; }));
        EXPECT_EQ(copy.Raised, c.Raised);
    }
}

namespace {
// In a child process: connects to the socket as another user with the right to
// pass the file's mode, and asks for the activation. 0 when sent, 1 when the
// connection failed, 2 when such a user cannot be arranged here.
int ActivateAsAnotherUser(const sockaddr_un& addr)
{
    if (!BecomeAnotherUser())
        return 2;
    const int fd = ConnectTo(addr);
    if (fd < 0)
        return 1;
    return ::send(fd, "activate\n", 9, MSG_NOSIGNAL) == 9 ? 0 : 1;
}
} // namespace

TEST(InstanceChecker, TheSocketIsTheUsersAlone)
{
    TListeningCopy copy;
    ASSERT_TRUE(copy.Listening);
    struct stat st {};
    ASSERT_EQ(::lstat(copy.Address.sun_path, &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, S_IRWXU);

    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's connection needs root to arrange";
    const int files = OpenFiles();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(ActivateAsAnotherUser(copy.Address));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no other user with the right to pass the socket's mode here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The user's own connection after it is served; the other one was closed unread.
    const int fd = ConnectTo(copy.Address);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "activate\n", 9, MSG_NOSIGNAL), 9);
    ::close(fd);
    EXPECT_TRUE(ProcessUntil([&] { return copy.Raised > 0 && OpenFiles() == files; }));
    EXPECT_EQ(copy.Raised, 1);
}

namespace {
struct TThrower : QObject {
    bool event(QEvent*) override { throw ERangeError("Card id out of range: 99"); }
};
} // namespace

TEST(Application, FailuresReachingTheLoopAreShown)
{
    auto* app = dynamic_cast<TVeltoraApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList shown;
    const auto previous = app->ShowException;
    app->ShowException = [&shown](const QString& text) { shown << text; };
    TThrower thrower;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_EQ(shown, QStringList{"Card id out of range: 99"});
    app->ShowException = previous;
}
