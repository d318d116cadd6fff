#include "support/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

THttpClient::THttpClient(QObject* parent) : QObject(parent), Manager_(new QNetworkAccessManager(this)) {}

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
    request.setTransferTimeout(TimeoutMs);
    StatusCode_ = 0;
    ReasonPhrase_.clear();
    QNetworkReply* reply = Manager_->get(request);
    Reply_ = reply;
    return reply;
}

int THttpClient::Finish(QNetworkReply* reply, QString& message)
{
    Reply_.clear();
    reply->deleteLater();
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
        RcvdStream->write(reply->readAll());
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
