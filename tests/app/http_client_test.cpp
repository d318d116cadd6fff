/*
 * Tests THttpClient against a small HTTP server that runs on the test's own thread: a synchronous
 * Get, failures on an error status and on a refused connection, an asynchronous GetASync that ends
 * with RequestDone, and a request sent through a proxy. TLocalServer answers each request with its
 * Status and Body once the request head is complete, then closes the connection. Because the
 * server only works while the event loop runs, a synchronous Get can receive its reply only if it
 * keeps that loop turning. The fixture points the client's RcvdStream at a buffer, so each test
 * can compare the body that reached it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/support/http_client.h"

namespace {

// A one-thread HTTP server on 127.0.0.1: answers every request with one canned reply
// and keeps the request head. It runs only while the event loop runs.
class TLocalServer : public QObject {
public:
    // These fields are read when a reply is built, so a test can set them after the fixture is
    // constructed, as long as it does so before it sends the request.
    int Status = 200;
    QByteArray Body;
    QByteArray LastRequest;

    TLocalServer()
    {
        // Port 0 lets the system choose a free port; SetUp asserts that the port is nonzero, which
        // catches a failed listen.
        Server_.listen(QHostAddress::LocalHost, 0);
        connect(&Server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = Server_.nextPendingConnection()) {
                // Each connection gets its own head on the heap, shared by both lambdas and freed
                // on disconnect.
                auto* head = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    head->append(s->readAll());
                    // A request may arrive over several reads, so the reply waits for the blank
                    // line that ends the head.
                    if (!head->contains("\r\n\r\n"))
                        return;
                    LastRequest = *head;
                    // Content-Length and Connection: close tell the client where the body ends.
                    s->write("HTTP/1.1 " + QByteArray::number(Status) + " Whatever\r\nContent-Length: " +
                             QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, [s, head] {
                    delete head;
                    s->deleteLater();
                });
            }
        });
    }
    quint16 Port() const { return Server_.serverPort(); }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }

private:
    QTcpServer Server_;
};

class HttpClientTest : public ::testing::Test {
protected:
    TLocalServer Server;
    QBuffer Rcvd;
    // Members are destroyed in reverse order, so the client goes before the buffer and the server
    // it uses.
    THttpClient Client;

    void SetUp() override
    {
        ASSERT_NE(Server.Port(), 0);
        Rcvd.open(QIODevice::ReadWrite);
        Client.RcvdStream = &Rcvd;
    }
};

TEST_F(HttpClientTest, SynchronousGetKeepsTheEventLoopRunning)
{
    Server.Body = "server=lobby.example\r\nport=5555\r\n";
    Client.URL = Server.Url("/lobby/gameserver.txt");
    bool timerRan = false;
    // A zero-delay timer can only fire while events are processed, so timerRan proves that Get ran
    // the loop.
    QTimer::singleShot(0, [&] { timerRan = true; });
    Client.Get(); // the server answers from this thread: only a running loop lets it
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(Client.StatusCode(), 200);
    EXPECT_EQ(Rcvd.data(), Server.Body);
    EXPECT_TRUE(Server.LastRequest.startsWith("GET /lobby/gameserver.txt HTTP/1.1\r\n"));
    EXPECT_TRUE(Server.LastRequest.contains("User-Agent: Mozilla/3.0 (compatible)\r\n"));
    EXPECT_FALSE(Client.Busy());
}

TEST_F(HttpClientTest, FailuresRaiseAndLeaveTheStreamAlone)
{
    Server.Status = 404;
    Server.Body = "<html>not here</html>";
    Client.URL = Server.Url("/version.txt");
    try {
        Client.Get();
        ADD_FAILURE() << "no exception";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.StatusCode, 404);
    }
    // The body of the 404 page must not reach RcvdStream.
    EXPECT_TRUE(Rcvd.data().isEmpty());

    // A port that was just bound and then closed is most likely unused, so the connection is
    // refused.
    QTcpServer closed; // a port that nobody listens on any more
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    Client.URL = QStringLiteral("http://127.0.0.1:%1/version.txt").arg(port);
    EXPECT_THROW(Client.Get(), EHttpException);
    EXPECT_TRUE(Rcvd.data().isEmpty());
}

TEST_F(HttpClientTest, AsynchronousGetReportsWhenDone)
{
    Server.Body = "5.1";
    Client.URL = Server.Url("/lobby/matchlog.php?nickname1=A%20B");
    QSignalSpy done(&Client, &THttpClient::RequestDone);
    Client.GetASync();
    // While the asynchronous request is pending, the client reports Busy and refuses a second
    // request by throwing.
    EXPECT_TRUE(Client.Busy());
    EXPECT_THROW(Client.Get(), EHttpException); // one request at a time
    ASSERT_TRUE(done.wait(10000));
    // RequestDone's first argument is 0 on success.
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(Server.LastRequest.startsWith("GET /lobby/matchlog.php?nickname1=A%20B HTTP/1.1"));
    EXPECT_EQ(Rcvd.data(), "5.1");
}

TEST_F(HttpClientTest, ProxyCarriesTheRequest)
{
    Server.Body = "5.0";
    // The local server acts as the proxy, so the .invalid host is never resolved, and the request
    // line carries the absolute URL, as a proxy expects.
    Client.Proxy = QStringLiteral("127.0.0.1");
    Client.ProxyPort = QString::number(Server.Port());
    Client.ProxyUsername = QStringLiteral("user");
    Client.ProxyPassword = QStringLiteral("secret");
    Client.URL = QStringLiteral("http://veltora.invalid/version.txt");
    Client.Get();
    EXPECT_TRUE(Server.LastRequest.startsWith("GET http://veltora.invalid/version.txt HTTP/1.1\r\n"));
    EXPECT_EQ(Rcvd.data(), "5.0");
}

} // namespace
