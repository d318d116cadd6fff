#include "app/instance_checker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QLocalServer* Server = nullptr;
QString SocketName;
std::function<void()> Handler;
const QByteArray ActivateCommand = "activate\n";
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
    const QString path = SocketPath(name);
    SocketName = path;
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: any socket file there is a leftover of a copy that crashed.
    QLocalServer::removeServer(path);
    Release();
    Server = new QLocalServer();
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server->listen(path))
        return true;  // no socket: run all the same
    QObject::connect(Server, &QLocalServer::newConnection, Server, [] {
        while (QLocalSocket* s = Server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                if (s->canReadLine() && s->readLine(64) == ActivateCommand && Handler)
                    Handler();
            });
        }
    });
    return true;
}

void TInstanceChecker::ActivatePrevious(const QString& title)
{
    // The running copy is the one that holds the socket just checked; the title
    // only names it when no check came first.
    QLocalSocket s;
    s.connectToServer(SocketName.isEmpty() ? SocketPath(title) : SocketName);
    if (!s.waitForConnected(1000))
        return;
    s.write(ActivateCommand);
    s.waitForBytesWritten(1000);
    s.disconnectFromServer();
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
