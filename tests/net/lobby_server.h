// Test support: a private lobby server (prosody through scripts/lobby-server.sh
// on free 127.0.0.1 ports, files in a temporary folder), a TCP relay that can
// cut a client's link, and a recorder of lobby events.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include "net/lobby/lobby_client.h"

namespace lobbytest {

quint16 FreePort();

class TestLobbyServer {
public:
    ~TestLobbyServer();
    // A setting of scripts/lobby-server.sh for the next Start().
    void SetEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    // Starts prosody; on failure Error() says why.
    bool Start();
    // Runs the script with a command ("start", "stop", "status"); its output in *output.
    bool RunScript(const QString& command, QString* output = nullptr);
    QString Dir() const { return dir_.filePath("lobby"); }
    void Stop();
    // The server process dies at once (no goodbye on any stream).
    void Kill();
    quint16 Port() const { return port_; }
    // The port of the web files (gameserver.txt, version.txt).
    quint16 HttpPort() const { return httpPort_; }
    QString CaFile() const;
    QString Error() const { return error_; }

private:
    QTemporaryDir dir_;
    QMap<QString, QString> env_;
    quint16 port_ = 0;
    quint16 httpPort_ = 0;
    bool running_ = false;
    QString error_;
};

// A lobby on a cluster of ejabberd nodes (server/lobby/ejabberd-cluster.sh
// with the shipped server/lobby/ejabberd.yml) on free 127.0.0.1 ports,
// files in a temporary folder. Sign-ups are not limited.
class TestLobbyCluster {
public:
    ~TestLobbyCluster();
    // Logins one account may have at once (the shipped configuration: one).
    void SetSessions(int sessions) { sessions_ = sessions; }
    bool Start(int nodes = 2);
    // The script's start once more: starts the nodes that are not running.
    bool StartAgain() { return RunScript("start"); }
    void Stop();
    // Node k dies at once, as in a crash.
    void Kill(int node);
    // The client port of node k (from 1).
    quint16 Port(int node) const { return ports_.value(node - 1); }
    QString CaFile() const { return dir_.filePath("cluster/certs/ca.pem"); }
    QString Error() const { return error_; }

private:
    bool RunScript(const QString& command);

    QTemporaryDir dir_;
    QList<quint16> ports_;
    int sessions_ = 1;
    bool running_ = false;
    QString error_;
};

// Forwards one client's TCP connection to the server; Cut() drops both ends
// without a goodbye, as a broken network would.
class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 target);
    quint16 Port() const { return server_.serverPort(); }
    void Cut();

private:
    QTcpServer server_;
    quint16 target_;
    QList<QTcpSocket*> sockets_;
};

// How long a test waits for the lobby server: generous, since under a
// sanitizer on a busy machine a TLS login can take many seconds.
constexpr int kPatienceMs = 40000;

// Records the events of one client and waits for them.
class EventLog : public QObject {
public:
    explicit EventLog(lobby::ILobbyClient& client);
    // Waits until an event with this code (and text, when given) arrives
    // after the last one found; returns whether it came.
    bool WaitFor(int code, const QByteArray& text = QByteArray(), int timeoutMs = kPatienceMs);
    bool WaitForAny(const QList<int>& codes, int* found, int timeoutMs = kPatienceMs);
    // Delivers every event already posted.
    void Flush();
    int Count(int code) const;
    QList<QPair<int, QByteArray>> Since(int start) const { return events_.mid(start); }
    int Size() const { return events_.size(); }
    QString Dump() const;

private:
    lobby::ILobbyClient& client_;
    QList<QPair<int, QByteArray>> events_;
    int cursor_ = 0;
};

}  // namespace lobbytest
