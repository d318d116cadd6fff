#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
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

// A site that answers without end (body or headers), drips or stays silent ends the
// request with a clear message, and the transfer itself ends with it: the site sees
// the connection closed. Nothing reaches the stream. The deadline is shortened here.
TEST_F(HttpClientTest, EveryRequestEndsWithinTheCapAndTheDeadline)
{
    using TPage = TLocalHttpServer::TPage;
    struct TCase {
        const char* Name;
        TPage Page;
        const char* Failure; // empty: the page arrives
    };
    // The head counts: the largest answer is the cap in all.
    const qsizetype cap = THttpClient::kMaxReplySize;
    const QByteArray largest(cap - TLocalHttpServer::Head(200, cap).size(), 'x');
    const TCase cases[] = {
        {"as long as allowed", {200, largest}, ""},
        {"one byte more", {200, largest + 'x'}, "The answer from 127.0.0.1 is too long."},
        {"endless", {200, {}, TLocalHttpServer::Endless}, "The answer from 127.0.0.1 is too long."},
        {"endless headers", {200, {}, TLocalHttpServer::EndlessHeaders}, "The answer from 127.0.0.1 is too long."},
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
        EXPECT_TRUE(QTest::qWaitFor([this] { return Server.OpenConnections == 0; }, 5000)) << "the transfer goes on";

        // The same bounds hold for a request that runs in the background.
        QSignalSpy done(&Client, &THttpClient::RequestDone);
        empty();
        Client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.at(0).at(0).toInt(), *c.Failure ? -1 : 0);
        EXPECT_EQ(Rcvd.data().size(), *c.Failure ? 0 : c.Page.Body.size());
        EXPECT_TRUE(QTest::qWaitFor([this] { return Server.OpenConnections == 0; }, 5000)) << "the transfer goes on";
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

// Answers as sites send them, head and body framing read as HTTP/1.1 has them.
TEST_F(HttpClientTest, AnswersAsSitesSendThem)
{
    using TPage = TLocalHttpServer::TPage;
    struct TCase {
        const char* Name;
        QByteArray Answer;
        int Error;  // of RequestDone
        QByteArray Body;
    };
    const TCase cases[] = {
        {"chunked, with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7;x=1\r\nserver=\r\n5\r\nlobby\r\n0\r\nX-T: 1\r\n\r\n", 0,
         "server=lobby"},
        {"a transfer coding overrides the length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTRANSFER-ENCODING: Chunked\r\n\r\n3\r\n5.1\r\n0\r\n\r\n", 0, "5.1"},
        {"no length: until the connection closes", "HTTP/1.0 200\r\n\r\n5.1\n", 0, "5.1\n"},
        {"bare line ends", "HTTP/1.1 200 OK\nContent-Length: 3\n\n5.1", 0, "5.1"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n5.1", 0, "5.1"},
        {"sent on to another page", "HTTP/1.1 302 Found\r\nLocation: /next.txt\r\nContent-Length: 0\r\n\r\n", 0, "5.2"},
        {"sent on without end", "HTTP/1.1 301 Moved\r\nLocation: /raw.txt\r\n\r\n", -1, ""},
        {"sent on to another kind of address", "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n\r\n", -1, ""},
        {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n5.1", -1, ""},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n5.1", -1, ""},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n5.1", -1, ""},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n5.1", -1, ""},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n5.1", -1, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", -1, ""},
        {"an error status", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", 503, ""},
    };
    Server.Pages["/next.txt"] = {200, "5.2"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Pages["/raw.txt"] = TPage{200, c.Answer, TLocalHttpServer::Raw};
        Rcvd.close();
        Rcvd.setData(QByteArray());
        Rcvd.open(QIODevice::ReadWrite);
        Client.URL = Server.Url("/raw.txt");
        QSignalSpy done(&Client, &THttpClient::RequestDone);
        Client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.at(0).at(0).toInt(), c.Error);
        EXPECT_EQ(Rcvd.data(), c.Body);
    }
}

// https: the site's certificate is checked against the trusted authorities, and a
// request is sent on from http to https but never from https to plain http.
TEST_F(HttpClientTest, HttpsIsCheckedAndNeverSentOnToHttp)
{
    QTemporaryDir folder;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", folder.filePath("key.pem"), "-out", folder.filePath("cert.pem")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl cannot make a certificate here";
    const QSslCertificate certificate = QSslCertificate::fromPath(folder.filePath("cert.pem")).value(0);
    QFile keyFile(folder.filePath("key.pem"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    TLocalHttpServer site;
    site.Tls() = QSslConfiguration::defaultConfiguration();
    site.Tls().setLocalCertificate(certificate);
    site.Tls().setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    auto sentOn = [](const QString& to) {
        return TLocalHttpServer::TPage{0, "HTTP/1.1 302 Found\r\nLocation: " + to.toLatin1() + "\r\n\r\n",
                                       TLocalHttpServer::Raw};
    };
    site.Pages["/version.txt"] = {200, "5.3"};
    site.Pages["/down.txt"] = sentOn(Server.Url("/version.txt"));
    Server.Pages["/version.txt"] = {200, "plain"};
    Server.Pages["/up.txt"] = sentOn(site.Url("/version.txt"));

    struct TCase {
        const char* Name;
        bool Trusted;
        QString Url;
        int Error;  // of RequestDone
        QByteArray Body;
    };
    const TCase cases[] = {
        {"a certificate of no trusted authority", false, site.Url("/version.txt"), -1, ""},
        {"a trusted certificate", true, site.Url("/version.txt"), 0, "5.3"},
        {"sent on from http to https", true, Server.Url("/up.txt"), 0, "5.3"},
        {"sent on from https to http", true, site.Url("/down.txt"), -1, ""},
    };
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QSslConfiguration trust = system;
        if (c.Trusted)
            trust.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trust);
        Rcvd.close();
        Rcvd.setData(QByteArray());
        Rcvd.open(QIODevice::ReadWrite);
        Client.URL = c.Url;
        QSignalSpy done(&Client, &THttpClient::RequestDone);
        Client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.at(0).at(0).toInt(), c.Error);
        EXPECT_EQ(Rcvd.data(), c.Body);
    }
    QSslConfiguration::setDefaultConfiguration(system);
}

} // namespace
