// The online code as the program gets it: from the built module, loaded
// through the run path, with nothing of it linked into this test.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>

#include <memory>

#include "lobby_server.h"
#include "net/lobby/module_lobby_client.h"
#include "support/http_client.h"
#include "support/local_http_server.h"
#include "support/online_module.h"
#include "support/password_store.h"

namespace {

TEST(OnlineModule, WebPagesComeThroughTheModule)
{
    ASSERT_NE(OnlineModule(), nullptr);
    TLocalHttpServer site;
    site.Pages["/lobby/gameserver.txt"] = {200, "server=127.0.0.1\nport=5222\n"};
    site.Pages["/version.txt"] = {200, QByteArray(THttpClient::kMaxReplySize + 1, '9')};
    struct TCase {
        const char* Path;
        int Error;  // of RequestDone
        QByteArray Body;
    };
    const TCase cases[] = {
        {"/lobby/gameserver.txt", 0, "server=127.0.0.1\nport=5222\n"},
        {"/missing.txt", 404, ""},
        {"/version.txt", -1, ""},  // too long: ended from this side
    };
    QBuffer rcvd;
    THttpClient client;
    client.RcvdStream = &rcvd;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        rcvd.setData(QByteArray());
        rcvd.open(QIODevice::ReadWrite);
        client.URL = site.Url(c.Path);
        QSignalSpy done(&client, &THttpClient::RequestDone);
        client.GetASync();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.at(0).at(0).toInt(), c.Error);
        EXPECT_EQ(rcvd.data(), c.Body);
        rcvd.close();
    }
    rcvd.open(QIODevice::ReadWrite);
    client.URL = site.Url("/lobby/gameserver.txt");
    client.Get();
    EXPECT_EQ(client.StatusCode(), 200);
}

// The module's keyring store keeps a password at least for the run, and
// forgets it when asked (in a real keyring too: the key is the test's own).
TEST(OnlineModule, KeyringComesThroughTheModule)
{
    const TOnlineEntries* online = OnlineModule();
    ASSERT_NE(online, nullptr);
    std::unique_ptr<IPasswordStore> keyring(online->CreatePasswordStore());
    const QString key = LobbyPasswordKey("module-test.invalid", "tester");
    keyring->Write(key, "s3cret");
    EXPECT_EQ(keyring->Read(key), "s3cret");
    keyring->Remove(key);
    EXPECT_EQ(keyring->Read(key), QString());
}

TEST(OnlineModule, LobbyClientComesThroughTheModule)
{
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    lobby::ModuleLobbyClient client(
        lobby::LobbyClientOptions{server.CaFile(), "localhost", {}, lobbytest::kPatienceMs, 60000});
    ASSERT_TRUE(client.Loaded());
    lobbytest::EventLog log(client);
    ASSERT_EQ(client.KR_Connect("127.0.0.1", server.Port()), 0);
    const QByteArray nick = "Modular" + QByteArray::number(QCoreApplication::applicationPid() % 1000);
    client.KR_Register(nick, "secret", "a", "a", "nobody@example.invalid", 0, "a", "a", "a", "a", "a", "Veltora501");
    ASSERT_TRUE(log.WaitFor(lobby::kLoginAccepted)) << log.Dump().toStdString();
    ASSERT_TRUE(log.WaitFor(lobby::kJoinedRoom, "LOBBY-Veltora501")) << log.Dump().toStdString();
    client.KR_Disconnect();
    EXPECT_TRUE(log.WaitFor(lobby::kConnectionClosed)) << log.Dump().toStdString();
}

} // namespace
