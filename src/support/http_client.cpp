#include "support/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <utility>

THttpClient::THttpClient(QObject* parent) : QObject(parent) {}

THttpClient::~THttpClient()
{
    if (Reply_) {
        Reply_->disconnect(this);
        Reply_->abort();
    }
}

QNetworkReply* THttpClient::Start()
{
    if (Busy())
        throw EHttpException(QStringLiteral("HTTP client is busy"), 0);
    // Made on the first request: the program starts without it.
    if (!Manager_)
        Manager_ = new QNetworkAccessManager(this);
    if (Proxy.isEmpty()) {
        Manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        bool ok = false;
        const uint port = ProxyPort.trimmed().toUInt(&ok);
        Manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Proxy, ok && port <= 65535 ? quint16(port) : 80,
                                         ProxyUsername, ProxyPassword));
    }
    QNetworkRequest request{QUrl(URL, QUrl::TolerantMode)};
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setRawHeader("Accept", Accept.toLatin1());
    if (NoCache) {
        request.setRawHeader("Pragma", "no-cache");
        request.setRawHeader("Cache-Control", "no-cache");
    }
    StatusCode_ = 0;
    ReasonPhrase_.clear();
    Body_.clear();
    Failure_.clear();
    QNetworkReply* reply = Manager_->get(request);
    Reply_ = reply;
    // Qt's own buffer stops reading from the network a little past the cap.
    reply->setReadBufferSize(MaxReplySize + 1);
    const QString host = request.url().host();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { TakeBody(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, host] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxReplySize)
            Fail(reply, QStringLiteral("The answer from %1 is too long.").arg(host));
    });
    QTimer::singleShot(Deadline, reply, [this, reply, host, seconds = Deadline.count() / 1000.0] {
        Fail(reply, QStringLiteral("%1 did not answer within %2 seconds.").arg(host).arg(seconds));
    });
    return reply;
}

void THttpClient::TakeBody(QNetworkReply* reply)
{
    if (Reply_ != reply || !Failure_.isEmpty())
        return;
    Body_ += reply->read(MaxReplySize + 1 - Body_.size());
    if (Body_.size() > MaxReplySize)
        Fail(reply, QStringLiteral("The answer from %1 is too long.").arg(reply->url().host()));
}

void THttpClient::Fail(QNetworkReply* reply, const QString& message)
{
    if (Reply_ != reply || !Failure_.isEmpty() || reply->isFinished())
        return;
    Failure_ = message;
    Body_.clear();
    reply->abort();
}

int THttpClient::Finish(QNetworkReply* reply, QString& message)
{
    TakeBody(reply);
    Reply_.clear();
    reply->deleteLater();
    const QByteArray body = std::exchange(Body_, {});
    if (!Failure_.isEmpty()) {
        message = Failure_;
        return -1;
    }
    StatusCode_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ReasonPhrase_ = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (StatusCode_ >= 400) {
        message = QString::number(StatusCode_) + QLatin1Char(' ') + ReasonPhrase_;
        return StatusCode_;
    }
    if (reply->error() != QNetworkReply::NoError || StatusCode_ == 0) {
        message = reply->errorString();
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
    QNetworkReply* reply = Start();
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QString message;
    const int error = Finish(reply, message);
    if (error != 0)
        throw EHttpException(message, error > 0 ? error : 0);
}

void THttpClient::GetASync()
{
    QNetworkReply* reply = Start();
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        QString message;
        emit RequestDone(Finish(reply, message));
    });
}

void THttpClient::Abort()
{
    if (Reply_)
        Reply_->abort();
}
