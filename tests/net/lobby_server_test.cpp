// The lobby client against a real lobby server (prosody) started for these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/presence.h>
#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <QTcpServer>
#include <QTest>

#include "lobby_server.h"
#include "net/lobby/gloox_lobby_client.h"
#include "net/lobby/lobby_codec.h"
#include "net/lobby/qt_gloox_connection.h"
#include "net/lobby/tls_client.h"

using namespace lobby;
using lobbytest::EventLog;

namespace {

const QByteArray kGame = "Veltora501";
const QByteArray kDefaultRoom = "LOBBY-Veltora501";

struct Peer {
    Peer(const lobbytest::TestLobbyServer& server, quint16 port = 0, QString caFile = {})
        : client(LobbyClientOptions{caFile.isNull() ? server.CaFile() : caFile, "localhost", {}, 10000, 60000}),
          log(client),
          port(port ? port : server.Port())
    {
    }
    int Connect() { return client.KR_Connect("127.0.0.1", port); }
    void Register(const QByteArray& nick, const QByteArray& password)
    {
        client.KR_Register(nick, password, "a", "a", "nobody@example.invalid", 0, "a", "a", "a", "a", "a", kGame);
    }
    // Logs in, signing up first when the lobby does not know the name.
    ::testing::AssertionResult Enter(const QByteArray& nick, const QByteArray& password = "secret")
    {
        if (Connect() < 0)
            return ::testing::AssertionFailure() << "no connection";
        client.KR_Login(nick, password, kGame);
        int code = 0;
        if (!log.WaitForAny({kLoginAccepted, kNoSuchUser, kError, kConnectionClosed}, &code))
            return ::testing::AssertionFailure() << "no answer to login\n" << log.Dump().toStdString();
        if (code == kNoSuchUser) {
            Register(nick, password);
            if (!log.WaitFor(kLoginAccepted))
                return ::testing::AssertionFailure() << "sign-up failed\n" << log.Dump().toStdString();
        } else if (code != kLoginAccepted) {
            return ::testing::AssertionFailure() << "login failed\n" << log.Dump().toStdString();
        }
        if (!log.WaitFor(kJoinedRoom, kDefaultRoom))
            return ::testing::AssertionFailure() << "not placed in the lobby\n" << log.Dump().toStdString();
        return ::testing::AssertionSuccess();
    }

    GlooxLobbyClient client;
    EventLog log;
    quint16 port;
};

QByteArray UniqueName(const char* stem)
{
    static int counter = 0;
    return QByteArray(stem) + QByteArray::number(++counter) + QByteArray::number(QCoreApplication::applicationPid() % 1000);
}

class LobbyServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new lobbytest::TestLobbyServer;
        // Every test signs up from here; the limit on sign-ups has its own test.
        server_->SetEnv("VELTORA_LOBBY_SIGNUP_TRUSTED", "127.0.0.1");
        if (!server_->Start())
            startError_ = server_->Error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startError_.empty()) << "lobby server did not start: " << startError_; }

    static lobbytest::TestLobbyServer* server_;
    static std::string startError_;
};

lobbytest::TestLobbyServer* LobbyServerTest::server_ = nullptr;
std::string LobbyServerTest::startError_;

TEST_F(LobbyServerTest, SignUpLoginAndWrongPassword)
{
    const QByteArray nick = UniqueName("Ann");
    {
        Peer ann(*server_);
        ASSERT_EQ(ann.Connect(), 0);
        ann.client.KR_Login(nick, "pässword", kGame);
        ASSERT_TRUE(ann.log.WaitFor(kNoSuchUser, nick)) << ann.log.Dump().toStdString();
        ann.Register(nick, "pässword");
        ASSERT_TRUE(ann.log.WaitFor(kLoginAccepted)) << ann.log.Dump().toStdString();
        ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, kDefaultRoom));
        ann.client.KR_Disconnect();
        ASSERT_TRUE(ann.log.WaitFor(kConnectionClosed));
    }
    {
        // The account now exists: the login goes straight through.
        Peer again(*server_);
        ASSERT_EQ(again.Connect(), 0);
        again.client.KR_Login(nick, "pässword", kGame);
        int code = 0;
        ASSERT_TRUE(again.log.WaitForAny({kLoginAccepted, kNoSuchUser}, &code));
        EXPECT_EQ(code, kLoginAccepted);
    }
    {
        // A wrong password looks like an unknown user; the sign-up that follows finds the name taken.
        Peer wrong(*server_);
        ASSERT_EQ(wrong.Connect(), 0);
        wrong.client.KR_Login(nick, "guess", kGame);
        ASSERT_TRUE(wrong.log.WaitFor(kNoSuchUser, nick)) << wrong.log.Dump().toStdString();
        wrong.Register(nick, "guess");
        ASSERT_TRUE(wrong.log.WaitFor(kNameTaken, nick)) << wrong.log.Dump().toStdString();
        EXPECT_EQ(wrong.log.Count(kLoginAccepted), 0);
        EXPECT_EQ(wrong.log.Count(kConnectionClosed), 0);
    }
}

TEST_F(LobbyServerTest, NameOver16CharactersIsRefused)
{
    Peer peer(*server_);
    ASSERT_EQ(peer.Connect(), 0);
    peer.client.KR_Login("Seventeen_chars_x", "secret", kGame);
    ASSERT_TRUE(peer.log.WaitFor(kNoSuchUser));
    peer.Register("Seventeen_chars_x", "secret");
    ASSERT_TRUE(peer.log.WaitFor(kNameTooLong, "Seventeen_chars_x")) << peer.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, MessageOfTheDay)
{
    Peer peer(*server_);
    ASSERT_TRUE(peer.Enter(UniqueName("Motd")));
    peer.client.KR_GetMOTD();
    ASSERT_TRUE(peer.log.WaitFor(kMotdEnd)) << peer.log.Dump().toStdString();
    QList<QPair<int, QByteArray>> motd;
    for (const auto& event : peer.log.Since(0))
        if (event.first >= kMotdStart && event.first <= kMotdEnd)
            motd << event;
    const QList<QPair<int, QByteArray>> expected{
        {kMotdStart, ""}, {kMotdLine, "Welcome to the test lobby!"}, {kMotdLine, "Second line"}, {kMotdEnd, ""}};
    EXPECT_EQ(motd, expected);
}

TEST_F(LobbyServerTest, TwoLoginsOfOneAccount)
{
    const QByteArray nick = UniqueName("Twin");
    Peer first(*server_);
    ASSERT_TRUE(first.Enter(nick));
    Peer second(*server_);
    ASSERT_EQ(second.Connect(), 0);
    second.client.KR_Login(nick.toLower(), "secret", kGame);
    ASSERT_TRUE(second.log.WaitFor(kAlreadyLoggedIn)) << second.log.Dump().toStdString();
    EXPECT_EQ(second.log.Count(kLoginAccepted), 0);
}

TEST_F(LobbyServerTest, ClientsOfOtherGamesAreRefused)
{
    const QByteArray nick = UniqueName("Old");
    {
        Peer peer(*server_);
        ASSERT_TRUE(peer.Enter(nick));
    }
    Peer old(*server_);
    ASSERT_EQ(old.Connect(), 0);
    old.client.KR_Login(nick, "secret", "Veltora400");
    ASSERT_TRUE(old.log.WaitFor(kUnknownVersion, nick)) << old.log.Dump().toStdString();
    EXPECT_EQ(old.log.Count(kLoginAccepted), 0);
}

TEST_F(LobbyServerTest, RoomsUsersAndChat)
{
    const QByteArray room = "LobbyVeltora" + UniqueName("Club") + " Ü#1";
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));

    // Joining never creates a room.
    ann.client.KR_JoinRoom(room);
    ASSERT_TRUE(ann.log.WaitFor(kJoinFailed, room)) << ann.log.Dump().toStdString();
    ann.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(ann.log.WaitFor(kJoinedNewRoom, room)) << ann.log.Dump().toStdString();
    bob.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(bob.log.WaitFor(kRoomExists, room)) << bob.log.Dump().toStdString();
    // The same name in other case is another room.
    bob.client.KR_JoinRoom(room.toLower());
    ASSERT_TRUE(bob.log.WaitFor(kJoinFailed, room.toLower()));
    bob.client.KR_JoinRoom(room);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, room)) << bob.log.Dump().toStdString();
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick)) << ann.log.Dump().toStdString();

    const int mark = bob.log.Size();
    bob.client.KR_GetUserList(room);
    ASSERT_TRUE(bob.log.WaitFor(kUserListItem, bobNick));
    QByteArrayList users;
    for (const auto& event : bob.log.Since(mark))
        if (event.first == kUserListItem)
            users << event.second;
    std::sort(users.begin(), users.end());
    QByteArrayList expectedUsers{annNick, bobNick};
    std::sort(expectedUsers.begin(), expectedUsers.end());
    EXPECT_EQ(users, expectedUsers);
    EXPECT_EQ(bob.log.Since(mark).value(0).first, kUserListStart);

    const int roomsMark = ann.log.Size();
    ann.client.KR_GetAllRooms(kGame);
    ASSERT_TRUE(ann.log.WaitFor(kRoomListEnd));
    QByteArrayList rooms;
    for (const auto& event : ann.log.Since(roomsMark))
        if (event.first == kRoomListItem)
            rooms << event.second;
    EXPECT_TRUE(rooms.contains(room)) << ann.log.Dump().toStdString();
    EXPECT_TRUE(rooms.contains(kDefaultRoom));
    ann.client.KR_GetAllRooms("OtherGame");
    ASSERT_TRUE(ann.log.WaitFor(kRoomListEnd));
    EXPECT_EQ(ann.log.Since(ann.log.Size() - 2).value(0).first, kRoomListStart);

    const QByteArray line = "Hello \xC4rger & <friends> \"quoted\"";
    bob.client.KR_PublicMessage(line);
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, bobNick + ' ' + line)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, bobNick + ' ' + line));

    bob.client.KR_JoinRoom(kDefaultRoom);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, kDefaultRoom));
    ASSERT_TRUE(ann.log.WaitFor(kUserLeft, bobNick)) << ann.log.Dump().toStdString();
    ann.log.Flush();
    EXPECT_EQ(ann.log.Count(kUserGone), 0);
}

TEST_F(LobbyServerTest, DroppedUserLeavesAndIsGone)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_);
    lobbytest::TcpRelay relay(server_->Port());
    Peer bob(*server_, relay.Port());
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick));
    relay.Cut();
    ASSERT_TRUE(bob.log.WaitFor(kConnectionClosed));
    ASSERT_TRUE(ann.log.WaitFor(kUserLeft, bobNick)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(ann.log.WaitFor(kUserGone, bobNick)) << ann.log.Dump().toStdString();
    bob.client.KR_Disconnect();
    bob.log.Flush();
    EXPECT_EQ(bob.log.Count(kConnectionClosed), 1);
}

TEST_F(LobbyServerTest, PrivateCommandsArriveByteExact)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));

    QByteArray every;
    for (int b = 0x20; b <= 0xFF; ++b)
        every += static_cast<char>(b);
    const QByteArray withControls = "DEAL\xFE" "1\r\n\t\x01\x1F" "end\xFF";
    QByteArray big;
    for (int i = 0; i < 2048; ++i)
        big += static_cast<char>(0x21 + i % 0xDE);
    const QByteArray cases[] = {every, withControls, big, "INVITE_REQUEST#NICK=" + annNick + "##"};
    for (const QByteArray& text : cases) {
        // The account name folds case; the sender is reported as it calls itself.
        ann.client.KR_PrivateGameCommand(bobNick.toUpper(), text);
        ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + ' ' + text)) << bob.log.Dump().toStdString();
    }
}

TEST_F(LobbyServerTest, PrivateCommandsAreNeverKeptForLater)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    {
        Peer bob(*server_);
        ASSERT_TRUE(bob.Enter(bobNick));
    }
    Peer ann(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ann.client.KR_PrivateGameCommand(bobNick, "MISSED\xFE\xFF");
    ann.client.KR_PublicMessage("sync");
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, annNick + " sync"));
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    ann.client.KR_PrivateGameCommand(bobNick, "LIVE\xFE\xFF");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + " LIVE\xFE\xFF"));
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 1) << bob.log.Dump().toStdString();
}

// A client of our own making that puts any nickname on its commands.
class ForgingClient : public gloox::ConnectionListener {
public:
    ForgingClient(const lobbytest::TestLobbyServer& server, const QByteArray& account, const QByteArray& password)
    {
        gloox::JID jid;
        jid.setServer("localhost");
        jid.setUsername(NicknameToNode(account.toStdString()));
        jid.setResource("Veltora501/forger");
        client_ = std::make_unique<gloox::Client>(jid, password.toStdString());
        client_->disableRoster();
        client_->setCompression(false);
        auto* tls = new TlsClient(client_.get(), "localhost",
                                  std::make_shared<TlsCredentials>(server.CaFile().toStdString()));
        tls->init();
        client_->setEncryptionImpl(tls);
        client_->setConnectionImpl(
            new QtGlooxConnection(client_.get(), nullptr, "127.0.0.1", server.Port(), 10000));
        client_->registerConnectionListener(this);
        client_->connect(false);
    }
    ~ForgingClient() override { client_->disconnect(); }
    void Send(const QByteArray& to, const QByteArray& claimedNick, const QByteArray& text)
    {
        gloox::JID jid;
        jid.setServer("localhost");
        jid.setUsername(NicknameToNode(to.toStdString()));
        gloox::Message msg(gloox::Message::Headline, jid, BytesToWire(text.toStdString()));
        auto* nick = new gloox::Tag("nick", "xmlns", "http://jabber.org/protocol/nick");
        nick->setCData(BytesToWire(claimedNick.toStdString()));
        msg.addExtension(new Carrier(nick));
        client_->send(msg);
    }
    // Enters a lobby room under any room nickname and says something there.
    void JoinRoom(const QByteArray& room, const QByteArray& roomNick)
    {
        gloox::JID to;
        to.setServer("rooms.localhost");
        to.setUsername(RoomNode("Veltora501", room.toStdString()));
        to.setResource(BytesToWire(roomNick.toStdString()));
        gloox::Presence join(gloox::Presence::Available, to);
        join.addExtension(new Carrier(new gloox::Tag("x", "xmlns", "http://jabber.org/protocol/muc")));
        client_->send(join);
    }
    void Say(const QByteArray& room, const QByteArray& text)
    {
        gloox::JID to;
        to.setServer("rooms.localhost");
        to.setUsername(RoomNode("Veltora501", room.toStdString()));
        client_->send(gloox::Message(gloox::Message::Groupchat, to, BytesToWire(text.toStdString())));
    }
    bool connected = false;

private:
    class Carrier : public gloox::StanzaExtension {
    public:
        explicit Carrier(gloox::Tag* tag) : gloox::StanzaExtension(gloox::ExtUser + 900), tag_(tag) {}
        ~Carrier() override { delete tag_; }
        const std::string& filterString() const override { return filter_; }
        gloox::StanzaExtension* newInstance(const gloox::Tag*) const override { return nullptr; }
        gloox::Tag* tag() const override { return tag_->clone(); }
        gloox::StanzaExtension* clone() const override { return new Carrier(tag_->clone()); }

    private:
        std::string filter_ = "/never";
        gloox::Tag* tag_;
    };
    void onConnect() override { connected = true; }
    void onDisconnect(gloox::ConnectionError) override { connected = false; }
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }

    std::unique_ptr<gloox::Client> client_;
};

TEST_F(LobbyServerTest, SenderCannotClaimAnotherName)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray malloryNick = UniqueName("Mal");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    {
        Peer mallory(*server_);
        ASSERT_TRUE(mallory.Enter(malloryNick, "m-secret"));
    }
    ForgingClient forger(*server_, malloryNick, "m-secret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return forger.connected; }, 15000));
    forger.Send(bobNick, annNick, "INVITE_ACCEPT#NICK=" + annNick + "##");
    forger.Send(bobNick, malloryNick.toUpper(), "CLAIMS_OTHER_CASE");
    forger.Send(bobNick, malloryNick, "OWN_NAME");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, malloryNick + " OWN_NAME")) << bob.log.Dump().toStdString();
    // Case folds on the account, so the other spelling does belong to it; Ann's name does not.
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 2) << bob.log.Dump().toStdString();
    for (const auto& event : bob.log.Since(0))
        EXPECT_FALSE(event.second.startsWith(annNick)) << event.second.toStdString();
}

TEST_F(LobbyServerTest, NobodyEntersOrChatsUnderAnotherName)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray malloryNick = UniqueName("Mal");
    const QByteArray room = "LobbyVeltora" + UniqueName("Masks");
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    bob.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(bob.log.WaitFor(kJoinedNewRoom, room)) << bob.log.Dump().toStdString();
    {
        Peer mallory(*server_);
        ASSERT_TRUE(mallory.Enter(malloryNick, "m-secret"));
    }
    ForgingClient forger(*server_, malloryNick, "m-secret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return forger.connected; }, 15000));
    forger.JoinRoom(room, annNick);
    forger.Say(room, "forged line");
    // Under the own name, in other case, the same account enters and speaks.
    forger.JoinRoom(room, malloryNick.toUpper());
    forger.Say(room, "own line");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, malloryNick.toUpper() + " own line")) << bob.log.Dump().toStdString();
    for (const auto& event : bob.log.Since(0))
        EXPECT_FALSE(event.second.startsWith(annNick)) << event.first << " " << event.second.toStdString();
    EXPECT_EQ(bob.log.Count(kChatLine), 1) << bob.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, GameRoomIsOpenOnlyToItsTwoPlayers)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray eveNick = UniqueName("Eve");
    Peer ann(*server_), bob(*server_), eve(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ASSERT_TRUE(eve.Enter(eveNick));
    const QByteArray room = "Veltora#" + bobNick + "#" + annNick + "#";
    // A third player can neither make the game room first nor enter it.
    eve.client.KR_CreateRoom(room, "2");
    ASSERT_TRUE(eve.log.WaitFor(kJoinFailed, room)) << eve.log.Dump().toStdString();
    EXPECT_EQ(eve.log.Count(kJoinedNewRoom), 0);
    bob.client.KR_CreateRoom(room, "2");
    ASSERT_TRUE(bob.log.WaitFor(kJoinedNewRoom, room)) << bob.log.Dump().toStdString();
    eve.client.KR_JoinRoom(room);
    ASSERT_TRUE(eve.log.WaitFor(kJoinFailed, room)) << eve.log.Dump().toStdString();
    ann.client.KR_JoinRoom(room);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, room)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kUserEntered, annNick));
    // The game shows in everyone's room list.
    eve.client.KR_GetAllRooms(kGame);
    ASSERT_TRUE(eve.log.WaitFor(kRoomListItem, room)) << eve.log.Dump().toStdString();
    // When one player leaves, the other hears of it.
    ann.client.KR_Disconnect();
    ASSERT_TRUE(bob.log.WaitFor(kUserLeft, annNick));
}

TEST_F(LobbyServerTest, UntrustedCertificateIsRefused)
{
    // The system's authorities did not sign the test server's certificate.
    Peer peer(*server_, 0, QString(""));
    ASSERT_EQ(peer.Connect(), 0);
    peer.client.KR_Login(UniqueName("Tls"), "secret", kGame);
    ASSERT_TRUE(peer.log.WaitFor(kError)) << peer.log.Dump().toStdString();
    ASSERT_TRUE(peer.log.WaitFor(kConnectionClosed));
    EXPECT_EQ(peer.log.Count(kLoginAccepted), 0);
    EXPECT_EQ(peer.log.Count(kNoSuchUser), 0);
}

TEST(LobbyServerSilent, LoginGivesUpAfterTheConnectTimeout)
{
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    GlooxLobbyClient client(LobbyClientOptions{QString(), "localhost", {}, 500, 60000});
    EventLog log(client);
    ASSERT_EQ(client.KR_Connect("127.0.0.1", silent.serverPort()), 0);
    client.KR_Login("Nobody", "secret", kGame);
    ASSERT_TRUE(log.WaitFor(kError, {}, 10000)) << log.Dump().toStdString();
    ASSERT_TRUE(log.WaitFor(kConnectionClosed, {}, 5000)) << log.Dump().toStdString();
    client.KR_Disconnect();
    log.Flush();
    EXPECT_EQ(log.Count(kConnectionClosed), 1) << log.Dump().toStdString();
}

TEST(LobbyServerGoesAway, ConnectionClosedOnceAndNoHang)
{
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    Peer peer(server);
    ASSERT_TRUE(peer.Enter(UniqueName("Last")));
    server.Kill();
    ASSERT_TRUE(peer.log.WaitFor(kConnectionClosed)) << peer.log.Dump().toStdString();
    peer.client.KR_Disconnect();
    peer.client.KR_GetAllRooms(kGame);
    peer.client.KR_PrivateGameCommand("anyone", "X\xFE\xFF");
    EXPECT_LT(peer.Connect(), 0);
    peer.log.Flush();
    EXPECT_EQ(peer.log.Count(kConnectionClosed), 1) << peer.log.Dump().toStdString();
}

}  // namespace
