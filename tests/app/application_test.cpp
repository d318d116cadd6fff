// Single instance and the display of failures that reach the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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
