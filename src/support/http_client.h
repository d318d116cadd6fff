// The program's HTTP client: GET requests, synchronous (the event loop keeps running
// while it waits) or asynchronous, optionally through an HTTP proxy. Reply bodies are
// written to RcvdStream.
#pragma once

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// A failed request: no connection, or an HTTP status of 400 or more (StatusCode, else 0).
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
    // A request that has not finished after this long fails.
    int TimeoutMs = 30000;

    // Reply bodies of successful requests are appended here; request bodies come from SendStream.
    QBuffer* RcvdStream = nullptr;
    QBuffer* SendStream = nullptr;

    int StatusCode() const { return StatusCode_; }
    QString ReasonPhrase() const { return ReasonPhrase_; }
    bool Busy() const { return !Reply_.isNull(); }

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
    QNetworkReply* Start();
    // Takes the reply's status and body; the error code of RequestDone.
    int Finish(QNetworkReply* reply, QString& message);

    QNetworkAccessManager* Manager_;
    QPointer<QNetworkReply> Reply_;
    int StatusCode_ = 0;
    QString ReasonPhrase_;
};
