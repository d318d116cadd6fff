#include "support/qt_http_transport.h"

#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

#if defined(__linux__)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Redirections followed per request, as a browser would, but never from https to http.
constexpr int kMaxRedirects = 10;
// A chunk size of more hex digits than this is no size a sane site sends.
constexpr int kMaxChunkSizeDigits = 15;

// A header value the program sends: one line, whatever it was given.
QByteArray HeaderValue(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value;
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A chunk size: hexadecimal digits only (no sign, no "0x"), optionally followed by
// blanks. -1 when it is not one.
qint64 ChunkSize(QByteArray line)
{
    while (line.endsWith(' ') || line.endsWith('\t'))
        line.chop(1);
    if (line.isEmpty() || line.size() > kMaxChunkSizeDigits)
        return -1;
    for (char c : std::as_const(line))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return -1;
    return line.toLongLong(nullptr, 16);
}

// The player's sentence for a certificate the site's name was not proved by.
QString CertificateRefused(const QString& host, const QList<QSslError>& errors)
{
    auto any = [&errors](std::initializer_list<QSslError::SslError> kinds) {
        for (const QSslError& e : errors)
            for (QSslError::SslError k : kinds)
                if (e.error() == k)
                    return true;
        return false;
    };
    if (any({QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
             QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
             QSslError::CertificateRejected, QSslError::InvalidCaCertificate}))
        return QStringLiteral("The certificate of %1 is not signed by a trusted authority.").arg(host);
    if (any({QSslError::CertificateRevoked}))
        return QStringLiteral("The certificate of %1 has been revoked.").arg(host);
    if (any({QSslError::CertificateExpired}))
        return QStringLiteral("The certificate of %1 has expired.").arg(host);
    if (any({QSslError::CertificateNotYetValid}))
        return QStringLiteral("The certificate of %1 is not valid yet.").arg(host);
    if (any({QSslError::HostNameMismatch}))
        return QStringLiteral("The certificate that %1 showed is for another name.").arg(host);
    return QStringLiteral("A secure connection to %1 could not be made.").arg(host);
}

// One GET over a socket of its own: HTTP/1.1 with "Connection: close", through an
// HTTP proxy when one is given (plain http as absolute requests, https through a
// tunnel). Every byte read counts in BytesReceived, the head included, and Abort
// closes the connection at once, so the owner's bounds end the transfer itself.
class TSocketHttpReply final : public QObject, public IHttpReply {
public:
    TSocketHttpReply(const THttpRequest& request, TEvents events)
        : Request_(request), Events_(std::move(events)), Url_(request.Url)
    {
        // Events come from the event loop, never from inside the transport's Get.
        QTimer::singleShot(0, this, [this] { Open(); });
    }
    ~TSocketHttpReply() override { CloseSocket(); }

    QByteArray Read(qint64 maxSize) override
    {
        const QByteArray part = Body_.left(maxSize);
        Body_.remove(0, part.size());
        return part;
    }
    bool IsFinished() const override { return Finished_; }
    void Abort() override { Finish(QStringLiteral("Operation canceled")); }
    QString Host() const override { return Url_.host(); }
    qint64 ContentLength() const override { return ContentLength_; }
    int StatusCode() const override { return Status_; }
    QString ReasonPhrase() const override { return Reason_; }
    bool Failed() const override { return !Error_.isEmpty(); }
    QString ErrorString() const override { return Error_; }
    qint64 BytesReceived() const override { return BytesReceived_; }

private:
    enum class TPart { Head, Length, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    bool Secure() const { return Url_.scheme() == QLatin1String("https"); }
    bool ThroughProxy() const { return !Request_.Proxy.isEmpty(); }

    void Open()
    {
        if (Finished_)
            return;
        const QString scheme = Url_.scheme();
        if (!Url_.isValid() || Url_.host().isEmpty() || (scheme != QLatin1String("http") && !Secure())) {
            Finish(QStringLiteral("The address %1 is not an http or https address.")
                       .arg(Url_.toDisplayString(QUrl::RemoveUserInfo)));
            return;
        }
        ResetAnswer();
        const quint16 port = quint16(Url_.port(Secure() ? 443 : 80));
        QPointer<QTcpSocket> socket;
        if (Secure()) {
            auto* ssl = new QSslSocket(this);
            // Through a proxy TLS starts on the socket to the proxy once the tunnel stands.
            ssl->setPeerVerifyName(Url_.host());
            connect(ssl, &QSslSocket::encrypted, this, [this] { SendRequest(); });
            connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) { SslErrors_ = errors; });
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
        }
        // The tunnel's answer is read here, within the owner's bounds, never by Qt's proxy code.
        socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        Socket_ = socket;
        Socket_->setReadBufferSize(Request_.ReadBufferSize);
        connect(Socket_, &QTcpSocket::connected, this, [this] { Connected(); });
        connect(Socket_, &QTcpSocket::readyRead, this, [this] { ReadSocket(); });
        connect(Socket_, &QTcpSocket::disconnected, this, [this] { Closed(); });
        connect(Socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                Closed();
            else if (Socket_)
                Finish(SocketFailure(error));
        });
        if (ThroughProxy())
            Socket_->connectToHost(Request_.Proxy, Request_.ProxyPort);
        else if (Secure())
            static_cast<QSslSocket*>(Socket_.data())->connectToHostEncrypted(Url_.host(), port);
        else
            Socket_->connectToHost(Url_.host(), port);
    }

    void Connected()
    {
        if (!Socket_ || Finished_)
            return;
        Connected_ = true;
#if defined(__linux__)
        // A second handle on the connection outlives Qt's own, so that how it ended can be asked.
        if (const qintptr fd = Socket_->socketDescriptor(); fd >= 0)
            Watch_ = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
#endif
        if (Secure() && ThroughProxy())
            SendConnect();
        else if (!Secure())
            SendRequest();
    }

    // The site's host and port as a request names them.
    QByteArray Authority() const
    {
        QByteArray host = Url_.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        return host;
    }

    QByteArray ProxyAuthorization() const
    {
        if (Request_.ProxyUsername.isEmpty())
            return {};
        return "Proxy-Authorization: Basic " +
               (Request_.ProxyUsername + QLatin1Char(':') + Request_.ProxyPassword).toUtf8().toBase64() + "\r\n";
    }

    // Asks the proxy for a tunnel to the site; its answer is read as any head is.
    void SendConnect()
    {
        Tunnel_ = true;
        const QByteArray target = HeaderValue(Authority() + ':' + QByteArray::number(Url_.port(443)));
        QByteArray head = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        head += "User-Agent: " + HeaderValue(Request_.Agent.toLatin1()) + "\r\n";
        head += ProxyAuthorization() + "\r\n";
        Socket_->write(head);
    }

    // The player's sentence for a socket that failed.
    QString SocketFailure(QAbstractSocket::SocketError error) const
    {
        if (error == QAbstractSocket::SslHandshakeFailedError)
            return CertificateRefused(Url_.host(), SslErrors_);
        if (!Connected_)
            return QStringLiteral("Could not establish a connection.");
        return QStringLiteral("The connection to %1 broke before the answer was complete.").arg(Url_.host());
    }

    void SendRequest()
    {
        if (!Socket_ || Finished_)
            return;
        const bool absolute = ThroughProxy() && !Secure();
        QByteArray target = absolute ? Url_.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                                     : Url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray host = Authority();
        if (const int port = Url_.port(); port != -1 && port != (Secure() ? 443 : 80))
            host += ':' + QByteArray::number(port);
        QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + HeaderValue(host) + "\r\n";
        head += "User-Agent: " + HeaderValue(Request_.Agent.toLatin1()) + "\r\n";
        head += "Accept: " + HeaderValue(Request_.Accept) + "\r\n";
        if (Request_.NoCache)
            head += "Pragma: no-cache\r\nCache-Control: no-cache\r\n";
        if (absolute)
            head += ProxyAuthorization();
        head += "Connection: close\r\n\r\n";
        Socket_->write(head);
    }

    void ReadSocket()
    {
        if (!Socket_ || Finished_)
            return;
        const QByteArray bytes = Socket_->readAll();
        if (bytes.isEmpty())
            return;
        BytesReceived_ += bytes.size();
        In_ += bytes;
        const std::weak_ptr<char> alive = Alive_;
        Parse();
        // The owner judges the bytes so far; it may end the request, or delete this, in there.
        if (alive.expired() || Finished_)
            return;
        if (Events_.ReadyRead)
            Events_.ReadyRead();
        if (alive.expired() || Finished_)
            return;
        if (Part_ == TPart::Done)
            Finish(QString());
    }

    void Closed()
    {
        if (Finished_ || !Socket_)
            return;
        const std::weak_ptr<char> alive = Alive_;
        ReadSocket();
        if (alive.expired() || Finished_)
            return;
        if (Part_ == TPart::Done || (Part_ == TPart::UntilClose && !WasReset()))
            Finish(QString());
        else if (Part_ == TPart::UntilClose)
            Finish(QStringLiteral("The connection to %1 broke before the answer was complete.").arg(Url_.host()));
        else
            Finish(QStringLiteral("The connection to %1 closed before the answer was complete.").arg(Url_.host()));
    }

    // Whether the site reset the connection rather than closing it: only a close
    // (or the end that TLS announces) ends an answer that runs until the connection ends.
    bool WasReset() const
    {
#if defined(__linux__)
        tcp_info info{};
        socklen_t size = sizeof info;
        if (Watch_ >= 0 && ::getsockopt(Watch_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
            return info.tcpi_state == TCP_CLOSE;
#endif
        return false;
    }

    // The next line of In_ without its end, when a whole one is there.
    bool TakeLine(QByteArray& line)
    {
        const qsizetype eol = In_.indexOf('\n');
        if (eol < 0)
            return false;
        line = In_.left(eol);
        In_.remove(0, eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        return true;
    }

    // Body bytes of In_ up to Remaining_; true once all of them are there.
    bool TakeBody()
    {
        const qint64 take = qMin<qint64>(Remaining_, In_.size());
        Body_ += In_.left(take);
        In_.remove(0, take);
        Remaining_ -= take;
        return Remaining_ == 0;
    }

    void NotHttp() { Finish(QStringLiteral("The answer from %1 is not HTTP.").arg(Url_.host())); }
    void ProxyRefusedLogin()
    {
        Finish(QStringLiteral("The proxy %1 did not accept the user name and password.").arg(Request_.Proxy));
    }
    void Broken(const QString& reason)
    {
        Finish(QStringLiteral("The answer from %1 is broken: %2.").arg(Url_.host(), reason));
    }

    // Takes what it can from In_: heads, then the body into Body_.
    void Parse()
    {
        QByteArray line;
        for (;;) {
            switch (Part_) {
            case TPart::Head:
                if (!TakeLine(line))
                    return;
                if (!line.isEmpty() && !HeadLines_.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                    Broken(QStringLiteral("a header is folded onto the next line"));
                    return;
                }
                if (!line.isEmpty())
                    HeadLines_.append(line);
                else if (!HeadLines_.isEmpty() && !EndOfHead())  // blank lines before a head are skipped
                    return;
                continue;
            case TPart::Trailer:
                if (!TakeLine(line))
                    return;
                if (line.isEmpty())
                    Part_ = TPart::Done;
                continue;
            case TPart::Length:
                if (!TakeBody())
                    return;
                Part_ = TPart::Done;
                continue;
            case TPart::UntilClose:
                Body_ += In_;
                In_.clear();
                return;
            case TPart::ChunkSize: {
                if (!TakeLine(line))
                    return;
                if (const qsizetype ext = line.indexOf(';'); ext >= 0)
                    line.truncate(ext);
                const qint64 size = ChunkSize(line);
                if (size < 0) {
                    Broken(QStringLiteral("a chunk size is not a hexadecimal number"));
                    return;
                }
                Remaining_ = size;
                Part_ = size == 0 ? TPart::Trailer : TPart::ChunkData;
                continue;
            }
            case TPart::ChunkData:
                if (!TakeBody())
                    return;
                Part_ = TPart::ChunkEnd;
                continue;
            case TPart::ChunkEnd:
                if (!TakeLine(line))
                    return;
                if (!line.isEmpty()) {
                    Broken(QStringLiteral("a chunk is longer than its size says"));
                    return;
                }
                Part_ = TPart::ChunkSize;
                continue;
            case TPart::Done:
                In_.clear();
                return;
            }
        }
    }

    // A whole head has arrived: its status and what follows it. False when the
    // request ended or went on elsewhere.
    bool EndOfHead()
    {
        const QByteArray status = HeadLines_.takeFirst();
        // "HTTP/1.x 200 Reason", the reason possibly empty.
        bool ok = status.startsWith("HTTP/1.") && status.size() >= 12 && status[8] == ' ';
        const int code = ok ? status.mid(9, 3).toInt(&ok) : 0;
        if (!ok || code < 100 || code > 999 || (status.size() > 12 && status[12] != ' ')) {
            NotHttp();
            return false;
        }
        QByteArray location;
        QList<QByteArray> lengths;
        QList<QByteArray> codings;
        QByteArray contentCoding;
        bool encoded = false;
        for (const QByteArray& line : std::as_const(HeadLines_)) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                lengths.append(value);
            else if (name == "transfer-encoding") {
                encoded = true;
                for (const QByteArray& coding : value.toLower().split(','))
                    if (!coding.trimmed().isEmpty())
                        codings.append(coding.trimmed());
            } else if (name == "content-encoding") {
                for (const QByteArray& coding : value.toLower().split(','))
                    if (const QByteArray c = coding.trimmed(); !c.isEmpty() && c != "identity" && contentCoding.isEmpty())
                        contentCoding = c;
            } else if (name == "location")
                location = value;
        }
        HeadLines_.clear();
        if (code < 200)
            return true;  // an interim answer; the real one follows
        if (Tunnel_)
            return TunnelAnswered(code);
        if (code == 407 && ThroughProxy() && !Secure()) {
            ProxyRefusedLogin();
            return false;
        }
        Status_ = code;
        Reason_ = QString::fromLatin1(status.mid(13));
        if (IsRedirect(code) && !location.isEmpty())
            return !Redirect(location);

        ContentLength_ = -1;
        // Nothing but plain bytes was asked for: chunks are the one coding read.
        if (encoded && codings != QList<QByteArray>{"chunked"}) {
            Broken(QStringLiteral("it is sent in a coding that was not asked for (%1)")
                       .arg(QString::fromLatin1(codings.join(", ").left(40))));
            return false;
        }
        // An error's body is never read.
        if (!contentCoding.isEmpty() && code < 400 && code != 204 && code != 304) {
            Broken(QStringLiteral("it is compressed (%1), which was not asked for")
                       .arg(QString::fromLatin1(contentCoding.left(40))));
            return false;
        }
        // A transfer coding overrides any length.
        if (!encoded && !lengths.isEmpty()) {
            bool valid = true;
            for (const QByteArray& l : lengths) {
                bool digits = !l.isEmpty();
                for (char c : l)
                    digits = digits && c >= '0' && c <= '9';
                valid = valid && digits && l.size() <= 18 && l == lengths.first();
            }
            if (!valid) {
                NotHttp();
                return false;
            }
            ContentLength_ = lengths.first().toLongLong();
        }
        if (code == 204 || code == 304)
            Part_ = TPart::Done;
        else if (encoded)
            Part_ = TPart::ChunkSize;
        else if (ContentLength_ >= 0)
            Part_ = ContentLength_ == 0 ? TPart::Done : TPart::Length;
        else
            Part_ = TPart::UntilClose;
        Remaining_ = ContentLength_;
        if (Events_.MetaDataChanged) {
            const std::weak_ptr<char> alive = Alive_;
            Events_.MetaDataChanged();
            if (alive.expired() || Finished_)
                return false;
        }
        return true;
    }

    // The proxy's answer to CONNECT: TLS starts on the tunnel, or the request ends. False either way.
    bool TunnelAnswered(int code)
    {
        Tunnel_ = false;
        if (code == 407) {
            ProxyRefusedLogin();
            return false;
        }
        if (code < 200 || code > 299) {
            Finish(QStringLiteral("The proxy %1 refused the connection to %2 (error %3).")
                       .arg(Request_.Proxy, Url_.host())
                       .arg(code));
            return false;
        }
        // The site speaks first only after TLS has started.
        if (!In_.isEmpty()) {
            Finish(QStringLiteral("The answer from the proxy %1 is not HTTP.").arg(Request_.Proxy));
            return false;
        }
        static_cast<QSslSocket*>(Socket_.data())->startClientEncryption();
        return false;
    }

    // Follows a redirection; false when it is not followed (and the request ended).
    bool Redirect(const QByteArray& location)
    {
        const QUrl next = Url_.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        const QString scheme = next.scheme();
        if (!next.isValid() || next.host().isEmpty() ||
            (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && !Secure()))) {
            Finish(QStringLiteral("%1 sent the request on to %2, which is not followed.")
                       .arg(Url_.host(), next.toDisplayString(QUrl::RemoveUserInfo)));
            return false;
        }
        if (++Redirects_ > kMaxRedirects) {
            Finish(QStringLiteral("%1 sent the request on too many times.").arg(Url_.host()));
            return false;
        }
        CloseSocket();
        Url_ = next;
        QTimer::singleShot(0, this, [this] { Open(); });
        return true;
    }

    void ResetAnswer()
    {
        Part_ = TPart::Head;
        In_.clear();
        HeadLines_.clear();
        Body_.clear();
        Status_ = 0;
        Reason_.clear();
        ContentLength_ = -1;
        Remaining_ = 0;
        Tunnel_ = false;
        Connected_ = false;
        SslErrors_.clear();
    }

    void CloseSocket()
    {
#if defined(__linux__)
        if (Watch_ >= 0)
            ::close(Watch_);
#endif
        Watch_ = -1;
        if (!Socket_)
            return;
        Socket_->disconnect(this);
        Socket_->abort();
        // It may be inside one of its own signals.
        Socket_->deleteLater();
        Socket_ = nullptr;
    }

    // Ends the request once: the connection closes, then Finished. An empty error: it succeeded.
    void Finish(const QString& error)
    {
        if (Finished_)
            return;
        Finished_ = true;
        Error_ = error;
        if (!error.isEmpty())
            Body_.clear();
        CloseSocket();
        if (Events_.Finished)
            Events_.Finished();
    }

    const THttpRequest Request_;
    const TEvents Events_;
    QUrl Url_;
    QPointer<QTcpSocket> Socket_;
    // Goes with this: code that runs on after an event looks whether this is still there.
    const std::shared_ptr<char> Alive_ = std::make_shared<char>();
    bool Finished_ = false;
    QString Error_;
    qint64 BytesReceived_ = 0;
    int Redirects_ = 0;
    // A duplicate of the socket's descriptor, or -1.
    int Watch_ = -1;
    bool Connected_ = false;
    // The CONNECT to the proxy is under way.
    bool Tunnel_ = false;
    QList<QSslError> SslErrors_;

    TPart Part_ = TPart::Head;
    QByteArray In_;
    QList<QByteArray> HeadLines_;
    QByteArray Body_;
    int Status_ = 0;
    QString Reason_;
    qint64 ContentLength_ = -1;
    qint64 Remaining_ = 0;
};

class TSocketHttpTransport final : public IHttpTransport {
public:
    std::unique_ptr<IHttpReply> Get(const THttpRequest& request, IHttpReply::TEvents events) override
    {
        return std::make_unique<TSocketHttpReply>(request, std::move(events));
    }
};

}  // namespace

std::unique_ptr<IHttpTransport> MakeQtHttpTransport()
{
    return std::make_unique<TSocketHttpTransport>();
}
