/*
 * Runs one GET at a time through a transport created on first use from the online module. Start
 * builds the request and wires the reply's events. TakeBody collects the body under MaxReplySize,
 * and Fail aborts with a message. Finish turns the outcome into an error code. Get waits in a
 * local event loop and throws on error. GetASync calls Finish from the Finished event and emits
 * RequestDone. Fail keeps only the first failure, whether it comes from the deadline timer or from
 * a size check.
 */
#include "support/http_client.h"

#include <QEventLoop>

#include <utility>

#include "support/online_module.h"

THttpClient::THttpClient(QObject* parent) : QObject(parent)
{
    DeadlineTimer_.setSingleShot(true);
    connect(&DeadlineTimer_, &QTimer::timeout, this, [this] {
        // Deadline is shown in seconds, e.g. 15000 ms gives "15".
        Fail(QStringLiteral("%1 did not answer within %2 seconds.").arg(Host_).arg(Deadline.count() / 1000.0));
    });
}

// The replies end quietly as they go.
THttpClient::~THttpClient() = default;

IHttpReply& THttpClient::Start(std::function<void()> finished)
{
    if (Busy())
        throw EHttpException(QStringLiteral("HTTP client is busy"), 0);
    // Made on the first request: the program starts without it.
    if (!Transport_) {
        const TOnlineEntries* online = OnlineModule();
        if (online && online->CreateHttpTransport)
            Transport_.reset(online->CreateHttpTransport());
        if (!Transport_)
            throw EHttpException(QStringLiteral("The online module is missing."), 0);
    }
    // The previous reply is released only here, once none of its events can still be running.
    Ended_.reset();
    THttpRequest request;
    request.Url = QUrl(URL, QUrl::TolerantMode);
    if (!Proxy.isEmpty()) {
        bool ok = false;
        const uint port = ProxyPort.trimmed().toUInt(&ok);
        request.Proxy = Proxy;
        // For example, "8080 " gives 8080, while "99999" or "abc" gives 80.
        request.ProxyPort = ok && port <= 65535 ? quint16(port) : 80;
        request.ProxyUsername = ProxyUsername;
        request.ProxyPassword = ProxyPassword;
    }
    request.Agent = Agent;
    request.Accept = Accept.toLatin1();
    request.NoCache = NoCache;
    // Nothing is read from the network far past the cap before it is judged.
    request.ReadBufferSize = MaxReplySize + 1;
    StatusCode_ = 0;
    ReasonPhrase_.clear();
    Body_.clear();
    Failure_.clear();
    Host_ = request.Url.host();
    IHttpReply::TEvents events;
    events.ReadyRead = [this] { TakeBody(); };
    events.MetaDataChanged = [this] {
        if (Reply_ && Reply_->ContentLength() > MaxReplySize)
            Fail(QStringLiteral("The answer from %1 is too long.").arg(Host_));
    };
    events.Finished = std::move(finished);
    Reply_ = Transport_->Get(request, std::move(events));
    DeadlineTimer_.start(Deadline);
    return *Reply_;
}

void THttpClient::TakeBody()
{
    if (!Reply_ || !Failure_.isEmpty())
        return;
    // Reading stops one byte past the cap, e.g. a cap of 65536 with 65000 bytes held reads at most
    // 537, so an oversized body is caught without storing more.
    Body_ += Reply_->Read(MaxReplySize + 1 - Body_.size());
    if (Reply_->BytesReceived() > MaxReplySize || Body_.size() > MaxReplySize)
        Fail(QStringLiteral("The answer from %1 is too long.").arg(Reply_->Host()));
}

void THttpClient::Fail(const QString& message)
{
    if (!Reply_ || !Failure_.isEmpty() || Reply_->IsFinished())
        return;
    Failure_ = message;
    Body_.clear();
    // Abort delivers Finished before it returns, so Finish may run inside this call.
    Reply_->Abort();
}

int THttpClient::Finish(QString& message)
{
    TakeBody();
    DeadlineTimer_.stop();
    // Moving the reply out makes Busy false while keeping the object alive.
    Ended_ = std::move(Reply_);
    const IHttpReply& reply = *Ended_;
    const QByteArray body = std::exchange(Body_, {});
    if (!Failure_.isEmpty()) {
        message = Failure_;
        return -1;
    }
    StatusCode_ = reply.StatusCode();
    ReasonPhrase_ = reply.ReasonPhrase();
    // The checks run in order: a recorded failure first, then a status of 400 or more, then a
    // network error or a missing status.
    if (StatusCode_ >= 400) {
        message = QStringLiteral("%1 answered with the error %2.").arg(reply.Host()).arg(StatusCode_);
        return StatusCode_;
    }
    if (reply.Failed() || StatusCode_ == 0) {
        message = reply.ErrorString();
        return -1;
    }
    // Only a good reply reaches the stream, so that callers never read an error page.
    if (RcvdStream) {
        if (!RcvdStream->isOpen())
            RcvdStream->open(QIODevice::ReadWrite);
        RcvdStream->write(body);
    }
    return 0;
}

void THttpClient::Get()
{
    QEventLoop loop;
    IHttpReply& reply = Start([&loop] { loop.quit(); });
    // Entering the loop is skipped when the reply has already finished, since its quit would come
    // before exec.
    if (!reply.IsFinished())
        loop.exec(UserInputWhileWaiting ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    QString message;
    const int error = Finish(message);
    // Negative codes become status 0 in the exception.
    if (error != 0)
        throw EHttpException(message, error > 0 ? error : 0);
}

void THttpClient::GetASync()
{
    Start([this] {
        QString message;
        emit RequestDone(Finish(message));
    });
}

void THttpClient::Abort()
{
    if (Reply_)
        Reply_->Abort();
}
