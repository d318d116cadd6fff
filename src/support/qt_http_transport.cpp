#include "support/qt_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

class TQtHttpReply final : public IHttpReply {
public:
    TQtHttpReply(QNetworkReply* reply, TEvents events) : Reply_(reply)
    {
        // The connections hold their own copies of the events: the owner may
        // delete this object from inside one of them.
        auto forward = [this](auto signal, std::function<void()> event) {
            if (event)
                QObject::connect(Reply_, signal, &Receiver_, [event = std::move(event)] { event(); });
        };
        forward(&QNetworkReply::readyRead, std::move(events.ReadyRead));
        forward(&QNetworkReply::metaDataChanged, std::move(events.MetaDataChanged));
        forward(&QNetworkReply::finished, std::move(events.Finished));
    }
    ~TQtHttpReply() override
    {
        QObject::disconnect(Reply_, nullptr, &Receiver_, nullptr);
        if (!Reply_->isFinished())
            Reply_->abort();
        Reply_->deleteLater();
    }

    QByteArray Read(qint64 maxSize) override { return Reply_->read(maxSize); }
    bool IsFinished() const override { return Reply_->isFinished(); }
    void Abort() override { Reply_->abort(); }
    QString Host() const override { return Reply_->url().host(); }
    qint64 ContentLength() const override
    {
        const QVariant length = Reply_->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    }
    int StatusCode() const override { return Reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    QString ReasonPhrase() const override
    {
        return Reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    bool Failed() const override { return Reply_->error() != QNetworkReply::NoError; }
    QString ErrorString() const override { return Reply_->errorString(); }

private:
    QNetworkReply* Reply_;
    QObject Receiver_;
};

class TQtHttpTransport final : public IHttpTransport {
public:
    std::unique_ptr<IHttpReply> Get(const THttpRequest& r, IHttpReply::TEvents events) override
    {
        if (r.Proxy.isEmpty())
            Manager_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        else
            Manager_.setProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, r.Proxy, r.ProxyPort, r.ProxyUsername, r.ProxyPassword));
        QNetworkRequest request{r.Url};
        request.setHeader(QNetworkRequest::UserAgentHeader, r.Agent);
        request.setRawHeader("Accept", r.Accept);
        if (r.NoCache) {
            request.setRawHeader("Pragma", "no-cache");
            request.setRawHeader("Cache-Control", "no-cache");
        }
        QNetworkReply* reply = Manager_.get(request);
        reply->setReadBufferSize(r.ReadBufferSize);
        return std::make_unique<TQtHttpReply>(reply, std::move(events));
    }

private:
    QNetworkAccessManager Manager_;
};

}  // namespace

std::unique_ptr<IHttpTransport> MakeQtHttpTransport()
{
    return std::make_unique<TQtHttpTransport>();
}
