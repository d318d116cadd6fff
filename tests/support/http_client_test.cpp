/*
 * Tests THttpClient against a TLocalHttpServer that runs in the same thread. Each test puts
 * answers into Server.Pages and reads what arrives in the Rcvd buffer that the fixture hands to
 * the client. Fetch runs one synchronous GET on an emptied buffer and turns an EHttpException into
 * its text, so the table-driven tests compare one string per case. TTlsSite builds certificates
 * with the openssl command and an https server that uses them. TTrusted swaps the process-wide
 * default TLS configuration for its lifetime, so it must exist before the request it governs.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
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

// The memory the test program holds.
qint64 ResidentBytes()
{
    // The second field of statm is the resident size in pages, counted here as 4096 bytes each, so
    // "900 250 ..." gives 1024000. Returns 0 when the file cannot be opened.
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

class HttpClientTest : public ::testing::Test {
protected:
    TLocalHttpServer Server;
    QBuffer Rcvd;
    THttpClient Client;

    void SetUp() override
    {
        // A port of 0 stops the test before any request is made.
        ASSERT_NE(Server.Port(), 0);
        Rcvd.open(QIODevice::ReadWrite);
        // Every test reads the body the client delivered from Rcvd.
        Client.RcvdStream = &Rcvd;
    }

    // A synchronous GET of url into an empty stream: the failure's text, empty when it succeeded.
    std::string Fetch(const QString& url)
    {
        // Closing, clearing and reopening leaves Rcvd empty at position 0, so each call sees only
        // its own body.
        Rcvd.close();
        Rcvd.setData(QByteArray());
        Rcvd.open(QIODevice::ReadWrite);
        Client.URL = url;
        // Only EHttpException is caught. A success returns an empty string, which matches a case
        // whose Failure is empty.
        try {
            Client.Get();
            return {};
        } catch (const EHttpException& e) {
            return e.what();
        }
    }
};

// An https site on 127.0.0.1 with a certificate made by openssl: self-signed, or
// with dates given, signed by an authority of its own with those dates.
struct TTlsSite {
    // The key, certificate and authority files live here and are removed with the object.
    QTemporaryDir Folder;
    // The certificate to trust for the site.
    QSslCertificate Authority;
    TLocalHttpServer Site;
    QString Error;

    // name: "IP:127.0.0.1" or "DNS:host"; dates: arguments of "openssl ca".
    explicit TTlsSite(const QString& name, const QStringList& dates = {})
    {
        const QString cert = Folder.filePath("cert.pem");
        const QString key = Folder.filePath("key.pem");
        const QString authority = Folder.filePath("ca.pem");
        const QString authorityKey = Folder.filePath("cakey.pem");
        const QString request = Folder.filePath("req.pem");
        // The shared start of both key requests: a P-256 key written without a passphrase.
        const QStringList newKey = {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        if (!Run(newKey + QStringList{"-subj", "/CN=" + name.section(':', 1), "-addext", "subjectAltName=" + name,
                                      "-keyout", key} +
                 (dates.isEmpty() ? QStringList{"-x509", "-days", "2", "-out", cert} : QStringList{"-out", request})))
            return;
        if (!dates.isEmpty()) {
            // openssl ca needs its database file to exist, even empty, and a serial file to count
            // from.
            QFile(Folder.filePath("index.txt")).open(QIODevice::WriteOnly);
            QFile serial(Folder.filePath("serial"));
            QFile config(Folder.filePath("ca.cnf"));
            if (!serial.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
                return;
            serial.write("01\n");
            serial.close();
            // copy_extensions=copy carries the subjectAltName from the request into the
            // certificate, and policy p requires a common name.
            config.write("[ca]\ndefault_ca=d\n[d]\ndatabase=" + Folder.filePath("index.txt").toUtf8() +
                         "\nnew_certs_dir=" + Folder.path().toUtf8() + "\nserial=" + serial.fileName().toUtf8() +
                         "\ndefault_md=sha256\npolicy=p\ncopy_extensions=copy\n[p]\ncommonName=supplied\n");
            config.close();
            // "ca" signs with any dates, past ones too.
            if (!Run(newKey + QStringList{"-x509", "-days", "2", "-subj", "/CN=Test Authority", "-keyout", authorityKey,
                                          "-out", authority}) ||
                !Run(QStringList{"ca", "-batch", "-config", config.fileName(), "-cert", authority, "-keyfile",
                                 authorityKey, "-in", request, "-out", cert} +
                     dates))
                return;
        }
        const QSslCertificate certificate = QSslCertificate::fromPath(cert).value(0);
        // A self-signed site is its own authority, so the certificate itself is what a test
        // trusts.
        Authority = dates.isEmpty() ? certificate : QSslCertificate::fromPath(authority).value(0);
        QFile keyFile(key);
        // value(0) gives a null certificate when a file holds none, so a signing that wrote
        // nothing shows up here as Error.
        if (certificate.isNull() || Authority.isNull() || !keyFile.open(QIODevice::ReadOnly)) {
            Error = "no certificate";
            return;
        }
        Site.Tls() = QSslConfiguration::defaultConfiguration();
        Site.Tls().setLocalCertificate(certificate);
        Site.Tls().setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    }
    bool Run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.start("openssl", arguments);
        // Waits up to 30 seconds. On failure Error holds the subcommand, such as "req", and
        // openssl's error output, and the constructor stops there.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            Error = arguments.first() + ": " + QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        return true;
    }
};

// Trusts the given certificates besides the system's while it lives.
class TTrusted {
public:
    // System_ is initialised before this body runs, so it holds the default as it was before. The
    // destructor puts that back, and objects nested in scope restore in reverse order.
    explicit TTrusted(const QList<QSslCertificate>& certificates)
    {
        QSslConfiguration trust = System_;
        for (const QSslCertificate& c : certificates)
            trust.addCaCertificate(c);
        QSslConfiguration::setDefaultConfiguration(trust);
    }
    ~TTrusted() { QSslConfiguration::setDefaultConfiguration(System_); }

private:
    const QSslConfiguration System_ = QSslConfiguration::defaultConfiguration();
};

TEST_F(HttpClientTest, SynchronousGetKeepsTheEventLoopRunning)
{
    Server.Pages["/lobby/gameserver.txt"] = {200, "server=lobby.example\r\nport=5555\r\n"};
    Client.URL = Server.Url("/lobby/gameserver.txt");
    bool timerRan = false;
    // A zero-time timer fires only from the event loop, so timerRan shows that Get ran the loop
    // while it waited.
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
    // No page is set for /version.txt, so the answer is expected to be an error carrying 404, with
    // nothing reaching the stream.
    Client.URL = Server.Url("/version.txt");
    try {
        Client.Get();
        ADD_FAILURE() << "no exception";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.StatusCode, 404);
    }
    EXPECT_TRUE(Rcvd.data().isEmpty());

    // Listening on port 0 takes a free port; once that port is closed, a connection to it is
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
    Server.Pages["/lobby/matchlog.php"] = {200, "5.1"};
    Client.URL = Server.Url("/lobby/matchlog.php?nickname1=A%20B");
    QSignalSpy done(&Client, &THttpClient::RequestDone);
    // GetASync returns at once with Busy set; the body arrives while done.wait runs the loop.
    Client.GetASync();
    EXPECT_TRUE(Client.Busy());
    // While the background request runs, a second request throws instead of starting.
    EXPECT_THROW(Client.Get(), EHttpException); // one request at a time
    ASSERT_TRUE(done.wait(10000));
    // The first argument of RequestDone is expected to be 0 for success; the deadline test expects
    // -1 for failure.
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
    // The head is measured with the cap as its length, which has at least as many digits as the
    // body's real length, so head plus body stays within the cap.
    const QByteArray largest(cap - TLocalHttpServer::Head(200, cap).size(), 'x');
    const TCase cases[] = {
        {"as long as allowed", {200, largest}, ""},
        {"one byte more", {200, largest + 'x'}, "The answer from 127.0.0.1 is too long."},
        {"endless", {200, {}, TLocalHttpServer::Endless}, "The answer from 127.0.0.1 is too long."},
        {"endless headers", {200, {}, TLocalHttpServer::EndlessHeaders}, "The answer from 127.0.0.1 is too long."},
        {"dripping", {200, {}, TLocalHttpServer::Dripping}, "127.0.0.1 did not answer within 0.3 seconds."},
        {"silent", {200, {}, TLocalHttpServer::Silent}, "127.0.0.1 did not answer within 0.3 seconds."},
    };
    // 300 ms is what the expected messages print as "0.3 seconds".
    Client.Deadline = std::chrono::milliseconds(300);
    // Each case runs twice, once blocking and once in the background, each time on an emptied
    // stream.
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
        // The server counts its open connections, so reaching 0 shows that the client closed the
        // connection when it gave up.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Server.OpenConnections == 0; }, 5000)) << "the transfer goes on";

        // The same bounds hold for a request that runs in the background.
        QSignalSpy done(&Client, &THttpClient::RequestDone);
        empty();
        Client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        // A failing case must report -1 and leave the stream empty; a succeeding one reports 0
        // with the whole body.
        EXPECT_EQ(done.at(0).at(0).toInt(), *c.Failure ? -1 : 0);
        EXPECT_EQ(Rcvd.data().size(), *c.Failure ? 0 : c.Page.Body.size());
        EXPECT_TRUE(QTest::qWaitFor([this] { return Server.OpenConnections == 0; }, 5000)) << "the transfer goes on";
    }
}

TEST_F(HttpClientTest, ProxyCarriesTheRequest)
{
    Server.Pages["/version.txt"] = {200, "5.0"};
    // The local server acts as the proxy: the client connects to it, and it checks the credentials
    // against ProxyCredentials.
    Client.Proxy = QStringLiteral("127.0.0.1");
    Client.ProxyPort = QString::number(Server.Port());
    Client.ProxyUsername = QStringLiteral("user");
    Client.ProxyPassword = QStringLiteral("secret");
    Server.ProxyCredentials = "user:secret";
    EXPECT_EQ(Fetch(QStringLiteral("http://veltora.invalid/version.txt")), "");
    // Through a proxy the request line carries the whole URL, not just the path.
    EXPECT_TRUE(Server.LastRequest.startsWith("GET http://veltora.invalid/version.txt HTTP/1.1\r\n"));
    EXPECT_EQ(Rcvd.data(), "5.0");

    // The proxy's refusal is the proxy's, not the site's.
    Client.ProxyPassword = QStringLiteral("wrong");
    EXPECT_EQ(Fetch(QStringLiteral("http://veltora.invalid/version.txt")),
              "The proxy 127.0.0.1 did not accept the user name and password.");
    EXPECT_TRUE(Rcvd.data().isEmpty());
}

// Answers as sites send them, head and body framing read as HTTP/1.1 has them; a
// broken one is an error that says what is wrong, and nothing reaches the stream.
TEST_F(HttpClientTest, AnswersAsSitesSendThem)
{
    using TPage = TLocalHttpServer::TPage;
    struct TCase {
        const char* Name;
        QByteArray Answer;
        const char* Failure; // empty: Body arrives
        QByteArray Body;
        TLocalHttpServer::TManner Manner = TLocalHttpServer::Raw;
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const char* const notHttp = "The answer from 127.0.0.1 is not HTTP.";
    const char* const chunkSize = "The answer from 127.0.0.1 is broken: a chunk size is not a hexadecimal number.";
    // Some cases to note: Content-Length 2 loses to chunked framing, which delivers three bytes; a
    // reset is an error only when no length marks the end; /raw.txt sending on to itself runs out
    // of redirects; an error status wins over a gzip body.
    const TCase cases[] = {
        {"chunked, with an extension and a trailer",
         chunked + "7;x=1\r\nserver=\r\n5\r\nlobby\r\n0\r\nX-T: 1\r\n\r\n", "",
         "server=lobby"},
        {"a chunk size in capitals, blanks after it", chunked + "00C \r\nserver=lobby\r\n0\r\n\r\n",
         "", "server=lobby"},
        {"a transfer coding overrides the length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTRANSFER-ENCODING: Chunked\r\n\r\n3\r\n5.1\r\n0\r\n\r\n", "", "5.1"},
        {"no length: until the connection closes", "HTTP/1.0 200\r\n\r\n5.1\n", "", "5.1\n"},
        {"no length: the connection reset", "HTTP/1.0 200 OK\r\n\r\nserver=good.exa",
         "The connection to 127.0.0.1 broke before the answer was complete.", "", TLocalHttpServer::Reset},
        {"a length, then a reset", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n5.1", "", "5.1", TLocalHttpServer::Reset},
        {"bare line ends", "HTTP/1.1 200 OK\nContent-Length: 3\n\n5.1", "", "5.1"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n5.1", "", "5.1"},
        {"not compressed", "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 3\r\n\r\n5.1", "", "5.1"},
        {"sent on to another page", "HTTP/1.1 302 Found\r\nLocation: /next.txt\r\nContent-Length: 0\r\n\r\n", "", "5.2"},
        {"sent on without end", "HTTP/1.1 301 Moved\r\nLocation: /raw.txt\r\n\r\n",
         "127.0.0.1 sent the request on too many times.", ""},
        {"sent on to another kind of address", "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n\r\n",
         "127.0.0.1 sent the request on to ftp://127.0.0.1/x, which is not followed.", ""},
        {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n5.1",
         "The connection to 127.0.0.1 closed before the answer was complete.", ""},
        {"closed inside a chunk", chunked + "9\r\n5.1",
         "The connection to 127.0.0.1 closed before the answer was complete.", ""},
        {"a chunk size that is no number", chunked + "zz\r\n5.1", chunkSize, ""},
        {"a chunk size written 0x", chunked + "0x3\r\n5.1\r\n0\r\n\r\n", chunkSize, ""},
        {"a chunk size with a sign", chunked + "+3\r\n5.1\r\n0\r\n\r\n", chunkSize, ""},
        {"a chunk size after a blank", chunked + " 3\r\n5.1\r\n0\r\n\r\n", chunkSize, ""},
        {"text after a chunk", chunked + "3\r\n5.1xx\r\n0\r\n\r\n",
         "The answer from 127.0.0.1 is broken: a chunk is longer than its size says.", ""},
        {"a header folded onto the next line", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n 0\r\n\r\n5.1",
         "The answer from 127.0.0.1 is broken: a header is folded onto the next line.", ""},
        {"compressed, never asked for", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08",
         "The answer from 127.0.0.1 is broken: it is compressed (gzip), which was not asked for.", ""},
        {"an error page, compressed", "HTTP/1.1 404 Not Found\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08",
         "127.0.0.1 answered with the error 404.", ""},
        {"a transfer coding besides chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\n\x1f\x8b\x08\r\n0\r\n\r\n",
         "The answer from 127.0.0.1 is broken: it is sent in a coding that was not asked for (gzip, chunked).", ""},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n5.1", notHttp, ""},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n5.1", notHttp, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", notHttp, ""},
        {"an error status", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", "127.0.0.1 answered with the error 503.", ""},
    };
    // The target of the 302 case.
    Server.Pages["/next.txt"] = {200, "5.2"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Pages["/raw.txt"] = TPage{200, c.Answer, c.Manner};
        EXPECT_EQ(Fetch(Server.Url("/raw.txt")), c.Failure);
        EXPECT_EQ(Rcvd.data(), c.Body);
    }
}

// https: the site's certificate is checked against the trusted authorities, and a
// request is sent on from http to https but never from https to plain http. A
// certificate that is refused says why.
TEST_F(HttpClientTest, HttpsIsCheckedAndNeverSentOnToHttp)
{
    TTlsSite good("IP:127.0.0.1");
    TTlsSite otherName("DNS:other.test");
    // Dates wholly in the past give a certificate that has already expired, signed by its own
    // authority.
    TTlsSite expired("IP:127.0.0.1", {"-startdate", "20200101000000Z", "-enddate", "20200201000000Z"});
    // If openssl could not build any one of the sites, the test is skipped rather than failed.
    for (const TTlsSite* t : {&good, &otherName, &expired})
        if (!t->Error.isEmpty())
            GTEST_SKIP() << "openssl cannot make a certificate here: " << t->Error.toStdString();
    TLocalHttpServer& site = good.Site;
    // Raw sends the redirect answer exactly as written, with no length header.
    auto sentOn = [](const QString& to) {
        return TLocalHttpServer::TPage{0, "HTTP/1.1 302 Found\r\nLocation: " + to.toLatin1() + "\r\n\r\n",
                                       TLocalHttpServer::Raw};
    };
    // Every site serves the same page, so only the certificate decides each case.
    for (TTlsSite* t : {&good, &otherName, &expired})
        t->Site.Pages["/version.txt"] = {200, "5.3"};
    // down sends https on to plain http; up sends plain http on to https.
    site.Pages["/down.txt"] = sentOn(Server.Url("/version.txt"));
    Server.Pages["/version.txt"] = {200, "plain"};
    Server.Pages["/up.txt"] = sentOn(site.Url("/version.txt"));

    const QByteArray down =
        QStringLiteral("127.0.0.1 sent the request on to %1, which is not followed.").arg(Server.Url("/version.txt")).toUtf8();
    struct TCase {
        const char* Name;
        bool Trusted;
        QString Url;
        const char* Failure; // empty: Body arrives
        QByteArray Body;
    };
    const TCase cases[] = {
        {"a certificate of no trusted authority", false, site.Url("/version.txt"),
         "The certificate of 127.0.0.1 is not signed by a trusted authority.", ""},
        {"a trusted certificate", true, site.Url("/version.txt"), "", "5.3"},
        {"a certificate for another name", true, otherName.Site.Url("/version.txt"),
         "The certificate that 127.0.0.1 showed is for another name.", ""},
        {"an expired certificate", true, expired.Site.Url("/version.txt"), "The certificate of 127.0.0.1 has expired.", ""},
        {"sent on from http to https", true, Server.Url("/up.txt"), "", "5.3"},
        {"sent on from https to http", true, site.Url("/down.txt"), down.constData(), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Trusting all three authorities leaves the other-name and expired sites to fail only on
        // name and date; the first case trusts none besides the system's.
        const TTrusted trust(c.Trusted ? QList{good.Authority, otherName.Authority, expired.Authority}
                                       : QList<QSslCertificate>{});
        EXPECT_EQ(Fetch(c.Url), c.Failure);
        EXPECT_EQ(Rcvd.data(), c.Body);
    }
}

// https through a proxy: the tunnel's answer is read within the same bounds as any
// answer, and TLS then starts on the connection to the proxy.
TEST_F(HttpClientTest, HttpsThroughAProxyStaysWithinTheBounds)
{
    TTlsSite tls("IP:127.0.0.1");
    if (!tls.Error.isEmpty())
        GTEST_SKIP() << "openssl cannot make a certificate here: " << tls.Error.toStdString();
    tls.Site.Pages["/version.txt"] = {200, "5.3"};
    // The authority stays trusted for every case, so any failure comes from the tunnel, not the
    // certificate.
    const TTrusted trust({tls.Authority});
    // The local server is the proxy here; only the password changes from case to case.
    Server.ProxyCredentials = "user:secret";
    Client.Proxy = QStringLiteral("127.0.0.1");
    Client.ProxyPort = QString::number(Server.Port());
    Client.ProxyUsername = QStringLiteral("user");

    struct TCase {
        const char* Name;
        TLocalHttpServer::TManner Tunnel;
        QByteArray Answer; // of a Raw tunnel
        const char* Password;
        const char* Failure; // empty: the page arrives
    };
    // In "bytes before TLS" the proxy follows its 200 with a second answer, so bytes arrive where
    // the TLS handshake should start. In the 403 case the proxy's status appears in the message.
    const TCase cases[] = {
        {"a tunnel", TLocalHttpServer::Whole, {}, "secret", ""},
        {"endless header lines after the tunnel's status", TLocalHttpServer::EndlessHeaders, {}, "secret",
         "The answer from 127.0.0.1 is too long."},
        {"an endless line before the tunnel's head ends", TLocalHttpServer::Endless, {}, "secret",
         "The answer from 127.0.0.1 is too long."},
        {"a silent proxy", TLocalHttpServer::Silent, {}, "secret", "127.0.0.1 did not answer within 1 seconds."},
        {"a wrong password", TLocalHttpServer::Whole, {}, "wrong",
         "The proxy 127.0.0.1 did not accept the user name and password."},
        {"a refused tunnel", TLocalHttpServer::Raw, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", "secret",
         "The proxy 127.0.0.1 refused the connection to 127.0.0.1 (error 403)."},
        {"bytes before TLS", TLocalHttpServer::Raw, "HTTP/1.1 200 OK\r\n\r\nHTTP/1.1 200 OK\r\n\r\n5.4", "secret",
         "The answer from the proxy 127.0.0.1 is not HTTP."},
    };
    // 1000 ms is printed as "1 seconds".
    Client.Deadline = std::chrono::milliseconds(1000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Tunnel = c.Tunnel;
        Server.TunnelAnswer = c.Answer;
        Client.ProxyPassword = QString::fromLatin1(c.Password);
        QElapsedTimer took;
        took.start();
        const qint64 before = ResidentBytes();
        // Each case reads /version.txt from the https site through the proxy.
        EXPECT_EQ(Fetch(tls.Site.Url("/version.txt")), c.Failure);
        EXPECT_EQ(Rcvd.data(), *c.Failure ? "" : "5.3");
        // 16 << 20 is 16 MiB, so endless answers must be dropped as they arrive rather than kept.
        EXPECT_LT(ResidentBytes() - before, 16 << 20) << "memory grows";
        // A silent proxy can only end by the deadline; every other case must end sooner.
        if (c.Tunnel != TLocalHttpServer::Silent) {
            EXPECT_LT(took.elapsed(), Client.Deadline.count()) << "ended by the deadline, not the cap";
        }
        // The last request the proxy saw must be the CONNECT to the site's port.
        EXPECT_TRUE(Server.Requests.last().startsWith("CONNECT 127.0.0.1:" + QByteArray::number(tls.Site.Port()) +
                                                      " HTTP/1.1\r\n"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return Server.OpenConnections == 0; }, 5000)) << "the transfer goes on";
    }
}

} // namespace
