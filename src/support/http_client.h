// The program's HTTP client: GET requests, synchronous (the event loop keeps running
// while it waits) or asynchronous, optionally through an HTTP proxy. Reply bodies are
// written to RcvdStream. Every request is bounded in size and time: the site is plain
// http, so anyone between may answer without end or one byte at a time. The network
// transport comes from the online module at the first request.
#pragma once

#include <QBuffer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "support/http_transport.h"

// A failed request: no connection, or an HTTP status of 400 or more (StatusCode, else 0).
// Its message is one plain sentence for the player that says what went wrong.
class EHttpException : public std::runtime_error {
public:
    EHttpException(const QString& msg, int statusCode)
        : std::runtime_error(msg.toStdString()), StatusCode(statusCode)
    {
    }
    int StatusCode;
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    QString URL;
    // An empty Proxy connects directly.
    QString Proxy;
    QString ProxyPort = QStringLiteral("80");
    QString ProxyUsername;
    QString ProxyPassword;
    QString Agent = QStringLiteral("Mozilla/3.0 (compatible)");
    QString Accept = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    bool NoCache = false;
    QString ContentTypePost = QStringLiteral("application/x-www-form-urlencoded");
    // The files the program reads are a few hundred bytes: a reply longer than
    // MaxReplySize, its status line and headers included, fails. A request that
    // has not finished after Deadline fails too. Either ends the transfer at once.
    static constexpr qint64 kMaxReplySize = 64 * 1024;
    static constexpr std::chrono::milliseconds kDeadline{15000};
    qint64 MaxReplySize = kMaxReplySize;
    std::chrono::milliseconds Deadline = kDeadline;
    // Get lets the user act while it waits (a window closed meanwhile ends the
    // request with Abort); by default keys and clicks wait for the reply.
    bool UserInputWhileWaiting = false;

    // Reply bodies of successful requests are appended here; request bodies come from SendStream.
    QBuffer* RcvdStream = nullptr;
    QBuffer* SendStream = nullptr;

    int StatusCode() const { return StatusCode_; }
    QString ReasonPhrase() const { return ReasonPhrase_; }
    bool Busy() const { return Reply_ != nullptr; }

    // Returns when the reply has arrived; throws EHttpException when the request failed
    // or another request is running.
    void Get();
    // Starts the request and returns; RequestDone follows. Throws EHttpException when
    // another request is running.
    void GetASync();
    // Ends a running request (RequestDone reports it as failed).
    void Abort();

signals:
    // Error 0: the reply arrived with a status below 400; otherwise the status or -1.
    void RequestDone(int error);

private:
    // Starts a request whose end calls finished; throws when another one runs or
    // there is no transport.
    IHttpReply& Start(std::function<void()> finished);
    // Takes the reply's status and body; the error code of RequestDone.
    int Finish(QString& message);
    // Takes what has arrived; a reply over MaxReplySize ends the request.
    void TakeBody();
    // Ends the running request as failed with message.
    void Fail(const QString& message);

    // Declared first, so that the replies go before it.
    std::unique_ptr<IHttpTransport> Transport_;
    std::unique_ptr<IHttpReply> Reply_;
    // The last finished request, kept until the next one: it may still be
    // inside its own Finished event.
    std::unique_ptr<IHttpReply> Ended_;
    QTimer DeadlineTimer_;
    QString Host_;
    int StatusCode_ = 0;
    QString ReasonPhrase_;
    // The running request's body so far, and why it was ended, if it was.
    QByteArray Body_;
    QString Failure_;
};
