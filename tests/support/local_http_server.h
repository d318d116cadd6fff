// A one-thread HTTP server on 127.0.0.1 for tests of the program's HTTP client: it
// answers each request from a table of pages by path (404 for others) and keeps the
// request heads. As a proxy it takes absolute URLs too and, when given credentials,
// answers 407 until a request carries them, and it opens tunnels (CONNECT) to
// 127.0.0.1. A page or a tunnel's answer may also misbehave: answer without end, send
// headers without end, drip one byte at a time, never answer, or end with a reset.
// Given a certificate it speaks https. It runs only while the event loop runs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

class TLocalHttpServer : public QObject {
public:
    enum TManner {
        Whole,     // the body at once, then the connection closes
        Endless,   // a body that never ends, as fast as the client takes it
        EndlessHeaders,  // header lines that never end, as fast as the client takes them
        Dripping,  // one byte every DripInterval, without end
        Silent,    // no answer at all
        Raw,       // Body is the whole answer, head and all, then the connection closes
        Reset,     // as Raw, but the connection ends with a reset
    };
    struct TPage {
        int Status = 200;
        QByteArray Body;
        TManner Manner = Whole;
    };
    int DripInterval = 20;
    // Pages by path ("/version.txt", without the query); a path not in it gets 404.
    QMap<QByteArray, TPage> Pages;
    // "user:password" a proxy asks for; empty: none.
    QByteArray ProxyCredentials;
    // How a CONNECT is answered: Whole opens the tunnel; after "200 Connection
    // established" EndlessHeaders sends headers without end, Endless one header line
    // without end, Silent nothing more; Raw sends TunnelAnswer.
    TManner Tunnel = Whole;
    QByteArray TunnelAnswer;
    // Heads of every request, in order; the last one that was answered with a page.
    QList<QByteArray> Requests;
    QByteArray LastRequest;
    // Connections the client has not closed yet.
    int OpenConnections = 0;
    // Set: https with this certificate and key.
    QSslConfiguration& Tls() { return Server_.Tls; }

    TLocalHttpServer()
    {
        Server_.listen(QHostAddress::LocalHost, 0);
        connect(&Server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = Server_.nextPendingConnection()) {
                ++OpenConnections;
                auto* head = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    head->append(s->readAll());
                    if (!head->contains("\r\n\r\n"))
                        return;
                    Answer(s, *head);
                    head->clear();
                });
                connect(s, &QTcpSocket::disconnected, s, [this, s, head] {
                    --OpenConnections;
                    delete head;
                    s->deleteLater();
                });
            }
        });
    }
    quint16 Port() const { return Server_.serverPort(); }
    // The status line and headers of a whole page's answer.
    static QByteArray Head(int status, qsizetype bodySize, const QByteArray& headers = QByteArray())
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n" + headers +
               "Content-Length: " + QByteArray::number(bodySize) + "\r\nConnection: close\r\n\r\n";
    }
    QString Url(const QString& path = QString()) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(Server_.Tls.isNull() ? "http" : "https").arg(Port()).arg(path);
    }

private:
    void Answer(QTcpSocket* s, const QByteArray& head)
    {
        Requests.append(head);
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        QByteArray target = words.value(1);
        if (target.startsWith("http://"))
            target = QUrl::fromEncoded(target).path(QUrl::FullyEncoded).toLatin1();
        if (const qsizetype query = target.indexOf('?'); query >= 0)
            target.truncate(query);
        if (!ProxyCredentials.isEmpty() &&
            !head.contains("\r\nProxy-Authorization: Basic " + ProxyCredentials.toBase64() + "\r\n")) {
            Reply(s, 407, "Proxy-Authenticate: Basic realm=\"test\"\r\n", QByteArray());
            return;
        }
        LastRequest = head;
        if (words.value(0) == "CONNECT") {
            OpenTunnel(s, words.value(1));
            return;
        }
        const TPage page = Pages.value(target, TPage{404, "<html>not here</html>"});
        switch (page.Manner) {
        case Whole:
            Reply(s, page.Status, QByteArray(), page.Body);
            break;
        case Endless:
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            WriteWithoutEnd(s, QByteArray(16 * 1024, 'x'));
            break;
        case EndlessHeaders:
            s->write("HTTP/1.1 200 OK\r\n");
            WriteWithoutEnd(s, QByteArray("X-More: ").append(QByteArray(1000, 'x')).append("\r\n").repeated(16));
            break;
        case Dripping: {
            s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            auto* drip = new QTimer(s);
            connect(drip, &QTimer::timeout, s, [s] { s->write("x"); });
            drip->start(DripInterval);
            break;
        }
        case Silent:
            break;
        case Raw:
            s->write(page.Body);
            s->disconnectFromHost();
            break;
        case Reset:
            s->write(page.Body);
            s->flush();
            // Not from inside the socket's own signal: abort ends the connection's state at once.
            QTimer::singleShot(0, s, [s] {
                linger hard{1, 0};
                setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                s->abort();
            });
            break;
        }
    }
    void OpenTunnel(QTcpSocket* s, const QByteArray& target)
    {
        const QByteArray established = "HTTP/1.1 200 Connection established\r\n";
        switch (Tunnel) {
        case Whole:
            break;
        case Endless:  // one line without end
            s->write(established + "X-More: ");
            WriteWithoutEnd(s, QByteArray(16 * 1024, 'x'));
            return;
        case EndlessHeaders:
            s->write(established);
            WriteWithoutEnd(s, QByteArray("X-More: ").append(QByteArray(1000, 'x')).append("\r\n").repeated(16));
            return;
        case Raw:
        case Reset:
        case Dripping:
            s->write(TunnelAnswer);
            s->disconnectFromHost();
            return;
        case Silent:
            return;
        }
        // Bytes both ways from here on, no more heads.
        disconnect(s, &QTcpSocket::readyRead, s, nullptr);
        auto* site = new QTcpSocket(s);
        connect(site, &QTcpSocket::connected, s, [s, established] { s->write(established + "\r\n"); });
        connect(site, &QTcpSocket::readyRead, s, [s, site] { s->write(site->readAll()); });
        connect(s, &QTcpSocket::readyRead, site, [s, site] { site->write(s->readAll()); });
        connect(site, &QTcpSocket::disconnected, s, [s] { s->disconnectFromHost(); });
        connect(site, &QAbstractSocket::errorOccurred, s, [s] { s->disconnectFromHost(); });
        site->connectToHost(QHostAddress::LocalHost, quint16(target.mid(target.lastIndexOf(':') + 1).toUInt()));
    }
    // Writes chunk again and again, as fast as the client takes it.
    static void WriteWithoutEnd(QTcpSocket* s, const QByteArray& chunk)
    {
        auto more = [s, chunk] {
            while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 64 * 1024)
                s->write(chunk);
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }
    static void Reply(QTcpSocket* s, int status, const QByteArray& headers, const QByteArray& body)
    {
        s->write(Head(status, body.size(), headers) + body);
        s->disconnectFromHost();
    }

    struct TServer : QTcpServer {
        QSslConfiguration Tls;
        void incomingConnection(qintptr fd) override
        {
            if (Tls.isNull())
                return QTcpServer::incomingConnection(fd);
            auto* s = new QSslSocket(this);
            s->setSocketDescriptor(fd);
            s->setSslConfiguration(Tls);
            s->startServerEncryption();
            addPendingConnection(s);
        }
    };
    TServer Server_;
};
