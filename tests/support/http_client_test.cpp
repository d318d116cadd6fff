#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include "support/http_client.h"
#include "support/local_http_server.h"

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    TLocalHttpServer Server;
    QBuffer Rcvd;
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
    Server.Pages["/lobby/gameserver.txt"] = {200, "server=lobby.example\r\nport=5555\r\n"};
    Client.URL = Server.Url("/lobby/gameserver.txt");
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    Client.Get(); // the server answers from this thread: only a running loop lets it
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(Client.StatusCode(), 200);
    EXPECT_EQ(Rcvd.data(), Server.Pages["/lobby/gameserver.txt"].Body);
    EXPECT_TRUE(Server.LastRequest.startsWith("GET /lobby/gameserver.txt HTTP/1.1\r\n"));
    EXPECT_TRUE(Server.LastRequest.contains("User-Agent: Mozilla/3.0 (compatible)\r\n"));
    EXPECT_FALSE(Client.Busy());
}

TEST_F(HttpClientTest, FailuresRaiseAndLeaveTheStreamAlone)
{
    Client.URL = Server.Url("/version.txt");
    try {
        Client.Get();
        ADD_FAILURE() << "no exception";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.StatusCode, 404);
    }
    EXPECT_TRUE(Rcvd.data().isEmpty());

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
    Server.Pages["/lobby/matchlog.php"] = {200, "5.1"};
    Client.URL = Server.Url("/lobby/matchlog.php?nickname1=A%20B");
    QSignalSpy done(&Client, &THttpClient::RequestDone);
    Client.GetASync();
    EXPECT_TRUE(Client.Busy());
    EXPECT_THROW(Client.Get(), EHttpException); // one request at a time
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(Server.LastRequest.startsWith("GET /lobby/matchlog.php?nickname1=A%20B HTTP/1.1"));
    EXPECT_EQ(Rcvd.data(), "5.1");
}

// A site that answers without end, drips or stays silent ends the request with a
// clear message; nothing reaches the stream. The deadline is shortened here.
TEST_F(HttpClientTest, EveryRequestEndsWithinTheCapAndTheDeadline)
{
    using TPage = TLocalHttpServer::TPage;
    struct TCase {
        const char* Name;
        TPage Page;
        const char* Failure; // empty: the page arrives
    };
    const QByteArray largest(THttpClient::kMaxReplySize, 'x');
    const TCase cases[] = {
        {"as long as allowed", {200, largest}, ""},
        {"one byte more", {200, largest + 'x'}, "The answer from 127.0.0.1 is too long."},
        {"endless", {200, {}, TLocalHttpServer::Endless}, "The answer from 127.0.0.1 is too long."},
        {"dripping", {200, {}, TLocalHttpServer::Dripping}, "127.0.0.1 did not answer within 0.3 seconds."},
        {"silent", {200, {}, TLocalHttpServer::Silent}, "127.0.0.1 did not answer within 0.3 seconds."},
    };
    Client.Deadline = std::chrono::milliseconds(300);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Pages["/version.txt"] = c.Page;
        Client.URL = Server.Url("/version.txt");
        auto empty = [this] {
            Rcvd.close();
            Rcvd.setData(QByteArray());
            Rcvd.open(QIODevice::ReadWrite);
        };
        empty();
        try {
            Client.Get();
            EXPECT_STREQ(c.Failure, "");
            EXPECT_EQ(Rcvd.data(), c.Page.Body);
        } catch (const EHttpException& e) {
            EXPECT_STREQ(e.what(), c.Failure);
            EXPECT_EQ(e.StatusCode, 0);
            EXPECT_TRUE(Rcvd.data().isEmpty());
        }
        EXPECT_FALSE(Client.Busy());

        // The same bounds hold for a request that runs in the background.
        QSignalSpy done(&Client, &THttpClient::RequestDone);
        empty();
        Client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.at(0).at(0).toInt(), *c.Failure ? -1 : 0);
        EXPECT_EQ(Rcvd.data().size(), *c.Failure ? 0 : c.Page.Body.size());
    }
}

TEST_F(HttpClientTest, ProxyCarriesTheRequest)
{
    Server.Pages["/version.txt"] = {200, "5.0"};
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
