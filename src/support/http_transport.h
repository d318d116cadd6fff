// The network side of THttpClient: one GET request at a time over a socket of
// its own (in the online module). THttpClient keeps the bounds of size and time
// and the texts; the transport carries the request, counts every byte it reads
// and closes the connection the moment it is aborted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

struct THttpRequest {
    QUrl Url;
    // An empty Proxy connects directly.
    QString Proxy;
    quint16 ProxyPort = 80;
    QString ProxyUsername;
    QString ProxyPassword;
    QString Agent;
    QByteArray Accept;
    bool NoCache = false;
    // How much the transport takes from the network between two ReadyRead events.
    qint64 ReadBufferSize = 0;
};

// One request. Its events come from the event loop, never from inside Get.
class IHttpReply {
public:
    struct TEvents {
        // Bytes arrived: of a head (BytesReceived grew) or of the body (Read has more).
        std::function<void()> ReadyRead;
        std::function<void()> MetaDataChanged;
        // Also when it failed or was aborted; the owner may delete the reply in it.
        std::function<void()> Finished;
    };
    // A request still running ends without further events.
    virtual ~IHttpReply() = default;

    // Body bytes that arrived, taken from the reply.
    virtual QByteArray Read(qint64 maxSize) = 0;
    // Every byte read from the network for the request so far: status lines,
    // headers and body as sent, of redirected requests too.
    virtual qint64 BytesReceived() const = 0;
    virtual bool IsFinished() const = 0;
    // Ends the request; Finished comes before this returns.
    virtual void Abort() = 0;
    // The host of the reply's address (after redirections).
    virtual QString Host() const = 0;
    // The Content-Length header; -1 when there is none.
    virtual qint64 ContentLength() const = 0;
    // 0 when no status arrived.
    virtual int StatusCode() const = 0;
    virtual QString ReasonPhrase() const = 0;
    // A network error (not an HTTP status); ErrorString says which.
    virtual bool Failed() const = 0;
    virtual QString ErrorString() const = 0;
};

// Its replies must go before it does.
class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    virtual std::unique_ptr<IHttpReply> Get(const THttpRequest& request, IHttpReply::TEvents events) = 0;
};
