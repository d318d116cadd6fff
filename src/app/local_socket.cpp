/*
 * Implements the line connection and the owner-only listener over plain AF_UNIX stream sockets
 * watched by QSocketNotifier. The client side connects and sends with blocking calls bounded by
 * SO_SNDTIMEO. The server side binds, limits the file to the user, accepts without blocking and
 * checks each peer's uid before wrapping it in a TLocalLine. A TLocalLine splits incoming bytes
 * into lines, dropping overlong ones, and queues outgoing bytes, with its write notifier enabled
 * only while bytes wait.
 */
#include "app/local_socket.h"

#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// Fails on an empty path or one that fills sun_path entirely, since the zeroed addr must keep at
// least one terminating zero after the path.
bool MakeAddress(const QByteArray& path, sockaddr_un& addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Blocking calls on the socket give up after this long.
void SetSendWait(int fd, int waitMs)
{
    // Milliseconds split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

// Reads per notification, so that a busy peer leaves the event loop some time.
constexpr int kReadsPerCall = 16;
// How long accepting pauses after accept4 fails for a reason other than an empty queue.
constexpr int kAcceptRetryMs = 100;

} // namespace

int ConnectLocalSocket(const QByteArray& path, int waitMs)
{
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A local connect only waits for room in the listener's queue, and no longer than this.
    SetSendWait(fd, waitMs);
    int rc;
    // Retried only when a signal interrupts; any other failure (nobody listening, no file, the
    // wait used up) closes the socket and gives -1.
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // The size check makes sure the kernel filled a whole ucred; the effective uid is compared.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

bool SendOnLocalSocket(int fd, const QByteArray& data, int waitMs)
{
    SetSendWait(fd, waitMs);
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of SIGPIPE; a send that
        // times out fails with EAGAIN and so returns false.
        const ssize_t n = ::send(fd, data.constData() + sent, static_cast<std::size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// Non-blocking, so reads and writes return EAGAIN instead of stalling the event loop. The write
// notifier starts disabled: a writable socket would otherwise fire it without end.
TLocalLine::TLocalLine(int fd, qsizetype maxLine, QObject* parent) : QObject(parent), Fd_(fd), MaxLine_(maxLine)
{
    ::fcntl(Fd_, F_SETFL, ::fcntl(Fd_, F_GETFL) | O_NONBLOCK);
    Reader_ = std::make_unique<QSocketNotifier>(Fd_, QSocketNotifier::Read);
    connect(Reader_.get(), &QSocketNotifier::activated, this, [this] { ReadReady(); });
    Writer_ = std::make_unique<QSocketNotifier>(Fd_, QSocketNotifier::Write);
    Writer_->setEnabled(false);
    connect(Writer_.get(), &QSocketNotifier::activated, this, [this] { WriteReady(); });
}

// After Close, Fd_ is -1 and there is nothing left to release.
TLocalLine::~TLocalLine()
{
    if (Fd_ < 0)
        return;
    Reader_->setEnabled(false);
    Writer_->setEnabled(false);
    ::close(Fd_);
}

void TLocalLine::ReadReady()
{
    char bytes[4096];
    // At most 16 reads of 4096 bytes per notification; data still waiting wakes the notifier
    // again.
    for (int i = 0; i < kReadsPerCall; ++i) {
        const ssize_t n = ::recv(Fd_, bytes, sizeof bytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            Close();  // the peer left, or the socket failed
            return;
        }
        // Example with MaxLine_ 10: a 9-byte line plus '\n' is delivered; a 10-byte one reaches 10
        // in In_, sets Dropping_, and at its '\n' is discarded, after which the next byte starts a
        // fresh line.
        for (const char *p = bytes, *end = bytes + n; p < end;) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = eol ? eol : end;
            if (!Dropping_) {
                In_.append(p, stop - p);
                if (In_.size() >= MaxLine_) {
                    Dropping_ = true;
                    In_.clear();
                }
            }
            if (!eol)
                break;
            if (!Dropping_ && OnLine) {
                // In_ is emptied before the callback, which may write or close the connection.
                const QByteArray line = std::exchange(In_, {});
                OnLine(line);
                // OnLine may have closed the socket; reading on would use a closed descriptor.
                if (!IsOpen())
                    return;
            }
            In_.clear();
            Dropping_ = false;
            p = eol + 1;
        }
    }
}

void TLocalLine::Write(const QByteArray& data)
{
    if (!IsOpen())
        return;
    Out_ += data;
    // Sends what it can at once; the rest stays in Out_ for the write notifier.
    WriteReady();
}

void TLocalLine::WriteReady()
{
    while (!Out_.isEmpty()) {
        const ssize_t n = ::send(Fd_, Out_.constData(), static_cast<std::size_t>(Out_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            Out_.remove(0, n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (n < 0 && errno != EINTR) {
            Close();
            return;
        }
    }
    Writer_->setEnabled(!Out_.isEmpty());
}

// Runs at most once per socket, since it sets Fd_ to -1; OnClosed comes last, after buffers are
// cleared.
void TLocalLine::Close()
{
    if (Fd_ < 0)
        return;
    // The notifiers stay until the object goes: this may run in one of their signals.
    Reader_->setEnabled(false);
    Writer_->setEnabled(false);
    ::close(Fd_);
    Fd_ = -1;
    In_.clear();
    Out_.clear();
    if (OnClosed)
        OnClosed();
}

TLocalServer::~TLocalServer()
{
    if (Fd_ < 0)
        return;
    // The notifier goes before its descriptor is closed.
    Acceptor_.reset();
    ::close(Fd_);
    // A later copy may have put its own socket there.
    struct stat st {};
    // The device and inode recorded in Listen tell this socket's file apart from one another copy
    // bound at the same path later.
    if (::lstat(Path_.constData(), &st) == 0 && st.st_dev == Device_ && st.st_ino == Inode_)
        ::unlink(Path_.constData());
}

bool TLocalServer::Listen(const QByteArray& path, qsizetype maxLine)
{
    sockaddr_un addr;
    // A second Listen on the same object is refused.
    if (Fd_ >= 0 || !MakeAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The file takes the socket's mode when it is made: the user's alone from the start.
    ::fchmod(fd, S_IRWXU);
    // bind fails when the path already exists, which is why the path must be free.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    struct stat st {};
    // Any failure after bind removes the file just made; the lstat records the file's identity for
    // the destructor.
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::lstat(path.constData(), &st) != 0 || ::listen(fd, 50) != 0) {
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    Fd_ = fd;
    MaxLine_ = maxLine;
    Path_ = path;
    Device_ = st.st_dev;
    Inode_ = st.st_ino;
    Acceptor_ = std::make_unique<QSocketNotifier>(Fd_, QSocketNotifier::Read);
    connect(Acceptor_.get(), &QSocketNotifier::activated, this, [this] { AcceptReady(); });
    return true;
}

void TLocalServer::AcceptReady()
{
    for (;;) {
        const int fd = ::accept4(Fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED means a client gave up while queued; the next one is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of files or memory: the waiting connection would wake the loop at once again.
                Acceptor_->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] { Acceptor_->setEnabled(true); });
            }
            return;
        }
        // Another user reached the socket in spite of its mode: not served.
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // deleteLater rather than delete, because Close runs inside the line's own notifier
        // signal.
        auto* line = new TLocalLine(fd, MaxLine_, this);
        line->OnClosed = [line] { line->deleteLater(); };
        if (OnConnection)
            OnConnection(*line);
    }
}
