// Local (AF_UNIX) stream sockets on the event loop with Qt Core alone: a line
// connection and an owner-only listening socket.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <sys/types.h>

// A connected socket to the one listening at path, or -1 when nobody listens
// there. Blocks at most waitMs while that one's queue of connections is full.
int ConnectLocalSocket(const QByteArray& path, int waitMs);
// Whether the process at the other end of a connected socket runs as this
// process's user (SO_PEERCRED): the one test of whose a socket is.
bool PeerIsThisUser(int fd);
// Sends all of data on a connected socket, blocking at most waitMs.
bool SendOnLocalSocket(int fd, const QByteArray& data, int waitMs);

// One connection, read as lines and written without blocking. Owns the socket.
class TLocalLine : public QObject {
public:
    // Lines longer than maxLine bytes (their '\n' included) are dropped whole.
    TLocalLine(int fd, qsizetype maxLine, QObject* parent = nullptr);
    ~TLocalLine() override;
    TLocalLine(const TLocalLine&) = delete;
    TLocalLine& operator=(const TLocalLine&) = delete;

    // Each complete line without its '\n'. The line must outlive the call.
    std::function<void(const QByteArray& line)> OnLine;
    // Once, when the peer left or the socket failed; the socket is closed then.
    std::function<void()> OnClosed;

    // Queued and sent as the socket takes it.
    void Write(const QByteArray& data);
    bool IsOpen() const { return Fd_ >= 0; }

private:
    void ReadReady();
    void WriteReady();
    void Close();

    int Fd_;
    qsizetype MaxLine_;
    bool Dropping_ = false;  // inside an overlong line, until its '\n'
    QByteArray In_;
    QByteArray Out_;
    std::unique_ptr<QSocketNotifier> Reader_;
    std::unique_ptr<QSocketNotifier> Writer_;
};

// A socket listening at a path that only its user can reach: the file is the
// user's alone and connections of other users are closed unread.
class TLocalServer : public QObject {
public:
    explicit TLocalServer(QObject* parent = nullptr) : QObject(parent) {}
    ~TLocalServer() override;  // closes, and removes the socket file if it is still this one's
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    // Needs the path free; false when the socket cannot be made.
    bool Listen(const QByteArray& path, qsizetype maxLine);
    // Each accepted connection; the server owns it and frees it once it closes.
    std::function<void(TLocalLine& line)> OnConnection;

private:
    void AcceptReady();

    int Fd_ = -1;
    qsizetype MaxLine_ = 0;
    QByteArray Path_;
    dev_t Device_ = 0;
    ino_t Inode_ = 0;
    std::unique_ptr<QSocketNotifier> Acceptor_;
};
