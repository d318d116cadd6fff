/*
 * Runs real lobby servers for tests and watches what a client reports from them. TestLobbyServer
 * and TestLobbyCluster pass their settings to the server scripts as environment variables through
 * RunLobbyScript. They pick ports with FreePort and try again with other ports when one is already
 * taken. Their running_ flag decides whether Stop calls the stop script, and Kill clears it
 * without the script. TcpRelay stands between one client and the server so a test can sever that
 * link. EventLog records a client's lobby events in order and serves waits through a cursor that
 * only moves forward.
 */
#include "lobby_server.h"

#include <csignal>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTest>

namespace lobbytest {

// The system picks a free port for a listener on port 0. The port is read, and the listener closes
// when probe goes out of scope, so nothing holds the port afterwards and another process may take
// it before the caller opens it.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

namespace {

// Runs a lobby script with a command; on failure *error holds its output.
bool RunLobbyScript(const QString& script, const QMap<QString, QString>& settings, const QString& command,
                    QString* output, QString* error)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTORA_LOBBY_DOMAIN", "localhost");
    env.insert("VELTORA_LOBBY_WATCH_PID", QString::number(QCoreApplication::applicationPid()));
    // The tests may run as root (containers); the scripts refuse that unless told.
    if (::geteuid() == 0)
        env.insert("VELTORA_LOBBY_ALLOW_ROOT", "1");
    // The caller's settings go in last and replace any earlier entry of the same name, so a test
    // can set VELTORA_LOBBY_ALLOW_ROOT empty even when it was set to "1" above.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start("bash", {script, command});
    // Servers start slowly on a busy machine: the wait only bounds a start that hangs.
    const bool finished = process.waitForFinished(300000);
    // Standard error comes first in the combined text; callers search it for phrases such as
    // "already in use" and "not running".
    const QString text = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    if (output)
        *output = text;
    // A timeout, a crash or a non-zero exit each count as failure. The process is then killed and
    // waited for so none is left behind. error must be non-null, and it is written only on
    // failure.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = text;
        process.kill();
        process.waitForFinished();
        return false;
    }
    return true;
}

}  // namespace

TestLobbyServer::~TestLobbyServer()
{
    Stop();
}

QString TestLobbyServer::CaFile() const
{
    return dir_.filePath("lobby/certs/ca.pem");
}

// The defaults come first and each SetEnv value is inserted over them, so a test can replace the
// folder, either port or the message of the day.
bool TestLobbyServer::RunScript(const QString& command, QString* output)
{
    QMap<QString, QString> settings{
        {"VELTORA_LOBBY_DIR", dir_.filePath("lobby")},
        {"VELTORA_LOBBY_PORT", QString::number(port_)},
        {"VELTORA_LOBBY_HTTP_PORT", QString::number(httpPort_)},
        {"VELTORA_LOBBY_MOTD", "Welcome to the test lobby!\nSecond line"},
    };
    for (auto it = env_.cbegin(); it != env_.cend(); ++it)
        settings.insert(it.key(), it.value());
    return RunLobbyScript(QStringLiteral(VELTORA_SOURCE_DIR "/scripts/lobby-server.sh"), settings, command, output,
                          &error_);
}

bool TestLobbyServer::Start()
{
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    // A port found free can be taken by another test before the server
    // opens it; the script then refuses and the server starts on others.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        port_ = FreePort();
        // The web port is drawn again until it differs from the client port.
        do
            httpPort_ = FreePort();
        while (httpPort_ == port_);
        running_ = RunScript("start");
        // Only a port clash earns another try. Any other failure ends the loop at once, and so
        // does a success, through running_ in the loop condition.
        if (!error_.contains("already in use"))
            break;
    }
    return running_;
}

void TestLobbyServer::Stop()
{
    // Only a server this object started is stopped. Clearing running_ makes a second Stop, such as
    // the destructor's, do nothing.
    if (running_)
        RunScript("stop");
    running_ = false;
}

void TestLobbyServer::Kill()
{
    QFile pidFile(dir_.filePath("lobby/prosody.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        // toInt gives 0 for text it cannot read as a number, and kill with pid 0 would signal the
        // whole process group, so only a positive pid is signalled.
        const pid_t pid = pidFile.readAll().trimmed().toInt();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
    // running_ is cleared even without a pid file, so the destructor does not run the stop script
    // after a kill.
    running_ = false;
}

TestLobbyCluster::~TestLobbyCluster()
{
    Stop();
}

bool TestLobbyCluster::RunScript(const QString& command)
{
    QStringList ports;
    // Node ports go to the script as one space-separated list, and the node count is the length of
    // that list.
    for (quint16 port : ports_)
        ports << QString::number(port);
    const QMap<QString, QString> settings{
        {"VELTORA_CLUSTER_DIR", dir_.filePath("cluster")},
        {"VELTORA_CLUSTER_NODES", QString::number(ports_.size())},
        {"VELTORA_CLUSTER_PORTS", ports.join(' ')},
        {"VELTORA_CLUSTER_SESSIONS", QString::number(sessions_)},
        {"VELTORA_LOBBY_SIGNUP_TRUSTED", "1"},
    };
    return RunLobbyScript(QStringLiteral(VELTORA_SOURCE_DIR "/server/lobby/ejabberd-cluster.sh"), settings, command,
                          nullptr, &error_);
}

bool TestLobbyCluster::Start(int nodes)
{
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    // Ports found free may be taken before a node opens them: other ports then.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        ports_.clear();
        // FreePort may return a port already drawn, so ports are drawn until there are nodes
        // distinct ones.
        while (ports_.size() < nodes) {
            const quint16 port = FreePort();
            if (!ports_.contains(port))
                ports_ << port;
        }
        running_ = RunScript("start");
        // A failed start may leave some nodes running, so the stop command runs. error_ is put
        // back afterwards because a failing stop would overwrite the start's reason.
        if (!running_) {
            const QString why = error_;
            RunScript("stop");
            error_ = why;
            if (!why.contains("already in use"))
                break;
        }
    }
    return running_;
}

void TestLobbyCluster::Stop()
{
    if (running_)
        RunScript("stop");
    running_ = false;
}

void TestLobbyCluster::Kill(int node)
{
    // Node numbers start at 1, as in Port(node).
    QFile pidFile(dir_.filePath(QStringLiteral("cluster/node%1/pid").arg(node)));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    // No signal is sent unless the pid file holds a positive number, and the wait below is skipped
    // when kill fails.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        return;
    // Gone, or a zombie nobody has reaped yet: no command line either way.
    const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(pid);
    (void)QTest::qWaitFor(
        [&] {
            // The process counts as gone once its /proc entry cannot be opened or holds an empty
            // command line. qWaitFor gives up after kPatienceMs, and the result is not reported.
            QFile file(cmdline);
            return !file.open(QIODevice::ReadOnly) || file.readAll().isEmpty();
        },
        kPatienceMs);
}

// Each accepted client socket (inner) is paired with a new socket to the target port (outer). Both
// are parented to the relay, so they are deleted with it.
TcpRelay::TcpRelay(quint16 target) : target_(target)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several pending connections, so the loop takes
        // them all.
        while (QTcpSocket* inner = server_.nextPendingConnection()) {
            auto* outer = new QTcpSocket(this);
            inner->setParent(this);
            sockets_ << inner << outer;
            connect(inner, &QTcpSocket::readyRead, outer, [inner, outer] { outer->write(inner->readAll()); });
            connect(outer, &QTcpSocket::readyRead, inner, [inner, outer] { inner->write(outer->readAll()); });
            // Bytes the client sent before the link to the server was up stay unread in inner and
            // are written out once outer connects.
            connect(outer, &QTcpSocket::connected, inner, [inner, outer] { outer->write(inner->readAll()); });
            // A close on either side closes the other, so an orderly logout still reaches the
            // server.
            connect(outer, &QTcpSocket::disconnected, inner, &QTcpSocket::disconnectFromHost);
            connect(inner, &QTcpSocket::disconnected, outer, &QTcpSocket::disconnectFromHost);
            outer->connectToHost(QHostAddress::LocalHost, target_);
        }
    });
}

void TcpRelay::Cut()
{
    for (QTcpSocket* socket : sockets_) {
        socket->disconnect(this);
        // abort drops each socket at once and discards anything not yet written, so neither end
        // gets an orderly close.
        socket->abort();
    }
    // With the listener closed, the client cannot reach the server through this relay again.
    server_.close();
}

EventLog::EventLog(lobby::ILobbyClient& client) : client_(client)
{
    // Each lobbyEvent is appended as a (code, text) pair in arrival order. Nothing is ever
    // removed, so indices from Size() stay valid for Since().
    connect(&client, &lobby::ILobbyClient::lobbyEvent, this,
            [this](int code, const QByteArray& text) { events_.append({code, text}); });
}

// The search starts at cursor_, and qWaitFor lets events arrive between scans. A null text matches
// any text, while an empty but non-null one matches only empty text. On success the cursor moves
// just past the match, so earlier events, matched or not, are never found again. On timeout the
// cursor stays where it was.
bool EventLog::WaitFor(int code, const QByteArray& text, int timeoutMs)
{
    int found = -1;
    const auto scan = [&] {
        for (int i = cursor_; i < events_.size(); ++i)
            if (events_[i].first == code && (text.isNull() || events_[i].second == text)) {
                found = i;
                return true;
            }
        return false;
    };
    if (!QTest::qWaitFor(scan, timeoutMs))
        return false;
    cursor_ = found + 1;
    return true;
}

// Works like WaitFor for the first event after the cursor whose code is in codes. found must be
// non-null and receives that code.
bool EventLog::WaitForAny(const QList<int>& codes, int* found, int timeoutMs)
{
    int index = -1;
    const auto scan = [&] {
        for (int i = cursor_; i < events_.size(); ++i)
            if (codes.contains(events_[i].first)) {
                index = i;
                return true;
            }
        return false;
    };
    if (!QTest::qWaitFor(scan, timeoutMs))
        return false;
    cursor_ = index + 1;
    *found = events_[index].first;
    return true;
}

void EventLog::Flush()
{
    bool done = false;
    // A queued call on the client object runs only when its event loop reaches it, after work
    // queued there before it. done then marks that point, and the wait is capped at five seconds.
    QMetaObject::invokeMethod(&client_, [&done] { done = true; }, Qt::QueuedConnection);
    (void)QTest::qWaitFor([&] { return done; }, 5000);
}

int EventLog::Count(int code) const
{
    int n = 0;
    // Counts over every event recorded, not only those after the cursor.
    for (const auto& event : events_)
        n += event.first == code;
    return n;
}

QString EventLog::Dump() const
{
    QString text;
    for (const auto& event : events_)
        text += QString::number(event.first) + " " + QString::fromLatin1(event.second.toPercentEncoding(" #")) + "\n";
    return text;
}

}  // namespace lobbytest
