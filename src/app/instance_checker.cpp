#include "app/instance_checker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "app/local_socket.h"

namespace {
TLocalServer* Server = nullptr;
QString SocketName;
std::function<void()> Handler;
const QByteArray ActivateLine = "activate";
// The longest line read, its '\n' included; longer ones are dropped.
constexpr qsizetype kMaxLine = 63;
constexpr int kProbeWaitMs = 500;
constexpr int kActivateWaitMs = 1000;

// A folder no other user can enter: a real folder (no link) of this user's,
// closed to group and others.
bool IsPrivateFolder(const QString& folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Where the socket may lie: the runtime folder, else a folder of the user's own
// below the cache folder; never one that others can write, such as /tmp. Empty
// when there is none.
QString PrivateFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString own = cache + "/veltora-run";
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return IsPrivateFolder(own) ? own : QString();
}

void SayNoCheck(const QString& why)
{
    std::fprintf(stderr, "Veltora: %s; a second copy started now would not be noticed.\n", qPrintable(why));
}
} // namespace

QString TInstanceChecker::SocketPath(const QString& name)
{
    const QString folder = PrivateFolder();
    if (folder.isEmpty())
        return {};
    // The user's id is part of the name, should the folder ever be a shared one.
    const QByteArray key = name.toUtf8() + '/' + QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return folder + "/veltora-" + QString::fromLatin1(hash) + ".sock";
}

bool TInstanceChecker::IsFirstInstance(const QString& name)
{
    SocketName = SocketPath(name);
    if (SocketName.isEmpty()) {
        SayNoCheck(QStringLiteral("no folder of this user's own for the single-instance socket"));
        return true;
    }
    const QByteArray path = QFile::encodeName(SocketName);
    const int probe = ConnectLocalSocket(path, kProbeWaitMs);
    if (probe >= 0) {
        // Only a copy of the same user's counts; another's socket is left alone.
        const bool mine = PeerIsThisUser(probe);
        ::close(probe);
        if (mine)
            return false;
        SayNoCheck(QStringLiteral("%1 is another user's").arg(SocketName));
        SocketName.clear();
        return true;
    }
    // Nobody answers: any socket file there is a leftover of a copy that crashed.
    ::unlink(path.constData());
    Release();
    Server = new TLocalServer();
    if (!Server->Listen(path, kMaxLine)) {
        Release();
        SayNoCheck(QStringLiteral("the single-instance socket %1 cannot be made").arg(SocketName));
        return true;  // no socket: run all the same
    }
    Server->OnConnection = [](TLocalLine& line) {
        line.OnLine = [](const QByteArray& text) {
            if (text == ActivateLine && Handler)
                Handler();
        };
    };
    return true;
}

void TInstanceChecker::ActivatePrevious(const QString& title)
{
    // The running copy is the one that holds the socket just checked; the title
    // only names it when no check came first.
    const QString socket = SocketName.isEmpty() ? SocketPath(title) : SocketName;
    if (socket.isEmpty())
        return;
    const int fd = ConnectLocalSocket(QFile::encodeName(socket), kActivateWaitMs);
    if (fd < 0)
        return;
    if (PeerIsThisUser(fd))
        SendOnLocalSocket(fd, ActivateLine + '\n', kActivateWaitMs);
    ::close(fd);
}

void TInstanceChecker::SetActivationHandler(std::function<void()> handler)
{
    Handler = std::move(handler);
}

void TInstanceChecker::Release()
{
    delete Server;
    Server = nullptr;
}
