#include "app/instance_checker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
} // namespace

QString TInstanceChecker::SocketPath(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The user's id is part of the name, should the folder ever be a shared one.
    const QByteArray key = name.toUtf8() + '/' + QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return folder + "/veltora-" + QString::fromLatin1(hash) + ".sock";
}

bool TInstanceChecker::IsFirstInstance(const QString& name)
{
    SocketName = SocketPath(name);
    const QByteArray path = QFile::encodeName(SocketName);
    const int probe = ConnectLocalSocket(path, kProbeWaitMs);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    // Nobody answers: any socket file there is a leftover of a copy that crashed.
    ::unlink(path.constData());
    Release();
    Server = new TLocalServer();
    if (!Server->Listen(path, kMaxLine)) {
        Release();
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
    const int fd = ConnectLocalSocket(QFile::encodeName(SocketName.isEmpty() ? SocketPath(title) : SocketName),
                                      kActivateWaitMs);
    if (fd < 0)
        return;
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
