// The lobby client against a real lobby server (prosody) started for these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <unistd.h>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/iqhandler.h>
#include <gloox/presence.h>
#include <gloox/presencehandler.h>
#include <gloox/registration.h>
#include <gloox/registrationhandler.h>
#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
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

// The game name sent with each login, sign-up and room-list request. The room addresses written in
// this file use the same name, "Veltora501".
const QByteArray kGame = "Veltora501";
// The room a login ends in: Enter counts a login as done only when kJoinedRoom names this room.
const QByteArray kDefaultRoom = "LOBBY-Veltora501";

// A lobby client and the log of its events. log is declared after client, so it is built after the
// client it connects to.
struct Peer {
    // Port 0 and a null CA file stand for the server's own values. An empty but non-null QString
    // is passed on unchanged, which the certificate test relies on.
    Peer(const lobbytest::TestLobbyServer& server, quint16 port = 0, QString caFile = {})
        : Peer(caFile.isNull() ? server.CaFile() : caFile, port ? port : server.Port())
    {
    }
    Peer(const QString& caFile, quint16 port)
        : client(LobbyClientOptions{caFile, "localhost", {}, lobbytest::kPatienceMs, 60000}), log(client), port(port)
    {
    }
    // The tests expect 0 from KR_Connect while the server is reachable, and a negative value once
    // it is gone.
    int Connect() { return client.KR_Connect("127.0.0.1", port); }
    void Register(const QByteArray& nick, const QByteArray& password)
    {
        // Only the nickname, password and game vary; every other sign-up field gets the same
        // filler each time.
        client.KR_Register(nick, password, "a", "a", "nobody@example.invalid", 0, "a", "a", "a", "a", "a", kGame);
    }
    // Logs in, signing up first when the lobby does not know the name.
    ::testing::AssertionResult Enter(const QByteArray& nick, const QByteArray& password = "secret")
    {
        if (Connect() < 0)
            return ::testing::AssertionFailure() << "no connection";
        client.KR_Login(nick, password, kGame);
        int code = 0;
        // The first of these four events decides what happens next.
        if (!log.WaitForAny({kLoginAccepted, kNoSuchUser, kError, kConnectionClosed}, &code))
            return ::testing::AssertionFailure() << "no answer to login\n" << log.Dump().toStdString();
        // An unknown name is signed up. A successful sign-up logs in by itself, so the next event
        // looked for is kLoginAccepted.
        if (code == kNoSuchUser) {
            Register(nick, password);
            if (!log.WaitFor(kLoginAccepted))
                return ::testing::AssertionFailure() << "sign-up failed\n" << log.Dump().toStdString();
        } else if (code != kLoginAccepted) {
            return ::testing::AssertionFailure() << "login failed\n" << log.Dump().toStdString();
        }
        // A login is complete only once the client reports entering the default room.
        if (!log.WaitFor(kJoinedRoom, kDefaultRoom))
            return ::testing::AssertionFailure() << "not placed in the lobby\n" << log.Dump().toStdString();
        return ::testing::AssertionSuccess();
    }

    GlooxLobbyClient client;
    EventLog log;
    quint16 port;
};

// A counter and the last three digits of the process id keep names apart, so with process id 12345
// the first UniqueName("Ann") is "Ann1345". Stem, counter and suffix together must stay within the
// 16-character nickname rule.
QByteArray UniqueName(const char* stem)
{
    static int counter = 0;
    return QByteArray(stem) + QByteArray::number(++counter) + QByteArray::number(QCoreApplication::applicationPid() % 1000);
}

// The rooms of our game that the lobby lists.
QByteArrayList RoomList(Peer& peer)
{
    // Only events after mark are read, so room lists fetched earlier by the same peer are not
    // counted. A timeout also returns an empty list, just as a list with no rooms does.
    const int mark = peer.log.Size();
    peer.client.KR_GetAllRooms(kGame);
    QByteArrayList rooms;
    if (!peer.log.WaitFor(kRoomListEnd))
        return rooms;
    for (const auto& event : peer.log.Since(mark))
        if (event.first == kRoomListItem)
            rooms << event.second;
    return rooms;
}

// One server serves the whole suite, so accounts and rooms made by one test remain for the next;
// hence the names from UniqueName.
class LobbyServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new lobbytest::TestLobbyServer;
        // Every test signs up from here; the limit on sign-ups has its own test.
        server_->SetEnv("VELTORA_LOBBY_SIGNUP_TRUSTED", "127.0.0.1");
        // A failed start is only recorded here; SetUp then fails each test with the reason.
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

// A fresh name gets kNoSuchUser with the name as text. Signing it up logs in and places the player
// in the default room. Later logins with the right password are accepted at once, and a wrong
// password is reported as an unknown user.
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
        // The close is awaited so the session has ended before the same account logs in again.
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
        // No login and no dropped link follow the refused sign-up; the connection stays open.
        EXPECT_EQ(wrong.log.Count(kLoginAccepted), 0);
        EXPECT_EQ(wrong.log.Count(kConnectionClosed), 0);
    }
}

// The server refuses a 17-character name at sign-up and names it in kNameTooLong.
TEST_F(LobbyServerTest, NameOver16CharactersIsRefused)
{
    Peer peer(*server_);
    ASSERT_EQ(peer.Connect(), 0);
    peer.client.KR_Login("Seventeen_chars_x", "secret", kGame);
    ASSERT_TRUE(peer.log.WaitFor(kNoSuchUser));
    peer.Register("Seventeen_chars_x", "secret");
    ASSERT_TRUE(peer.log.WaitFor(kNameTooLong, "Seventeen_chars_x")) << peer.log.Dump().toStdString();
}

// The message of the day set in TestLobbyServer::RunScript arrives as a start event, one event per
// line and an end event. The events are picked from the whole log by their code range.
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
    // The lowercase spelling reaches the same account, and while the first login holds it the
    // second is answered kAlreadyLoggedIn.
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
    // The account was made under the current game name; a login naming "Veltora400" is answered
    // kUnknownVersion.
    old.client.KR_Login(nick, "secret", "Veltora400");
    ASSERT_TRUE(old.log.WaitFor(kUnknownVersion, nick)) << old.log.Dump().toStdString();
    EXPECT_EQ(old.log.Count(kLoginAccepted), 0);
}

TEST_F(LobbyServerTest, RoomsUsersAndChat)
{
    // The room name holds a blank, a non-ASCII letter and a '#', and starts with "LobbyVeltora"
    // like the program's lobby rooms.
    const QByteArray room = "LobbyVeltora" + UniqueName("Club") + " Ü#1";
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));

    // Joining never creates a room.
    ann.client.KR_JoinRoom(room);
    // A failed join reports the room name, a CR and a reason, here "missing".
    ASSERT_TRUE(ann.log.WaitFor(kJoinFailed, room + "\rmissing")) << ann.log.Dump().toStdString();
    ann.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(ann.log.WaitFor(kJoinedNewRoom, room)) << ann.log.Dump().toStdString();
    // Creating a room that already exists is answered kRoomExists.
    bob.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(bob.log.WaitFor(kRoomExists, room)) << bob.log.Dump().toStdString();
    // The same name in other case is another room.
    bob.client.KR_JoinRoom(room.toLower());
    ASSERT_TRUE(bob.log.WaitFor(kJoinFailed, room.toLower() + "\rmissing"));
    bob.client.KR_JoinRoom(room);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, room)) << bob.log.Dump().toStdString();
    // Ann, already inside, hears of Bob by his nickname.
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick)) << ann.log.Dump().toStdString();

    // The user list is read from the events after mark. The items are sorted before comparing so
    // their order does not matter, and the first event must be kUserListStart.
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
    // For a game with no rooms, the list is a start event and an end event with nothing between.
    // So the event two from the end must be kRoomListStart.
    EXPECT_EQ(ann.log.Since(ann.log.Size() - 2).value(0).first, kRoomListStart);

    // A Latin-1 byte and the XML specials &, <, > and " must pass unchanged. Chat events read
    // "nick text", and the sender gets its own line as well.
    const QByteArray line = "Hello \xC4rger & <friends> \"quoted\"";
    bob.client.KR_PublicMessage(line);
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, bobNick + ' ' + line)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, bobNick + ' ' + line));

    // Moving to another room gives Ann only kUserLeft; kUserGone, which a dropped link brings,
    // must not come.
    bob.client.KR_JoinRoom(kDefaultRoom);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, kDefaultRoom));
    ASSERT_TRUE(ann.log.WaitFor(kUserLeft, bobNick)) << ann.log.Dump().toStdString();
    // Flush lets events already on their way land before the count.
    ann.log.Flush();
    EXPECT_EQ(ann.log.Count(kUserGone), 0);
}

TEST_F(LobbyServerTest, DroppedUserLeavesAndIsGone)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_);
    // Bob reaches the server through the relay and Ann connects directly, so only Bob's link can
    // be severed.
    lobbytest::TcpRelay relay(server_->Port());
    Peer bob(*server_, relay.Port());
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick));
    relay.Cut();
    ASSERT_TRUE(bob.log.WaitFor(kConnectionClosed));
    // After the cut, Ann hears both that Bob left the room and that he is gone from the lobby.
    ASSERT_TRUE(ann.log.WaitFor(kUserLeft, bobNick)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(ann.log.WaitFor(kUserGone, bobNick)) << ann.log.Dump().toStdString();
    // A disconnect after the link has closed must not report a second kConnectionClosed.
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

    // Three texts are built. The first holds each byte from 0x20 to 0xFF, and the second has
    // control bytes including CR, LF and tab. The third is 2048 bytes cycling over 0x21 to 0xFE:
    // 0x21 + i % 0xDE never goes past 0x21 + 0xDD = 0xFE.
    QByteArray every;
    for (int b = 0x20; b <= 0xFF; ++b)
        every += static_cast<char>(b);
    const QByteArray withControls = "DEAL\xFE" "1\r\n\t\x01\x1F" "end\xFF";
    QByteArray big;
    for (int i = 0; i < 2048; ++i)
        big += static_cast<char>(0x21 + i % 0xDE);
    // The last text has the form of an invitation with Ann's nickname inside, and it too must pass
    // unchanged.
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
        // Bob's account exists, but he has left before Ann's command is sent.
        Peer bob(*server_);
        ASSERT_TRUE(bob.Enter(bobNick));
    }
    Peer ann(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ann.client.KR_PrivateGameCommand(bobNick, "MISSED\xFE\xFF");
    // Ann's own chat line coming back is waited for before Bob returns.
    ann.client.KR_PublicMessage("sync");
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, annNick + " sync"));
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    ann.client.KR_PrivateGameCommand(bobNick, "LIVE\xFE\xFF");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + " LIVE\xFE\xFF"));
    // Only LIVE arrives; MISSED is not delivered when Bob logs in again.
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 1) << bob.log.Dump().toStdString();
}

// A client of our own making that puts any nickname on its commands, sends
// any room request and records what the rooms answer.
class ForgingClient : public gloox::ConnectionListener,
                      public gloox::PresenceHandler,
                      public gloox::IqHandler,
                      public gloox::MessageHandler {
public:
    ForgingClient(const lobbytest::TestLobbyServer& server, const QByteArray& account, const QByteArray& password)
        : ForgingClient(server.CaFile(), server.Port(), account, password)
    {
    }
    // Logs in as account with a resource that holds XML's special characters. The roster and
    // compression are off, TLS is checked against the given CA file, and the Qt connection carries
    // the stream. connect(false) returns at once; connected turns true in onConnect.
    ForgingClient(const QString& caFile, quint16 port, const QByteArray& account, const QByteArray& password)
        : nick(account)
    {
        gloox::JID jid;
        jid.setServer("localhost");
        jid.setUsername(NicknameToNode(account.toStdString()));
        // XML's special characters in the resource: every presence to it must carry them escaped.
        jid.setResource("Veltora501/f&'<\">");
        client_ = std::make_unique<gloox::Client>(jid, password.toStdString());
        client_->disableRoster();
        client_->setCompression(false);
        auto* tls = new TlsClient(client_.get(), "localhost",
                                  std::make_shared<TlsCredentials>(caFile.toStdString()));
        tls->init();
        client_->setEncryptionImpl(tls);
        client_->setConnectionImpl(
            new QtGlooxConnection(client_.get(), nullptr, "127.0.0.1", port, lobbytest::kPatienceMs));
        client_->registerConnectionListener(this);
        client_->registerPresenceHandler(this);
        client_->registerMessageHandler(this);
        // Each presence carrying a muc#user element keeps a copy of it in a Reader, which
        // handlePresence reads.
        client_->registerStanzaExtension(new Reader("/presence/x[@xmlns='http://jabber.org/protocol/muc#user']"));
        client_->connect(false);
    }
    ~ForgingClient() override { client_->disconnect(); }
    // Sends a headline message to a player's account with any nickname in the nick element; the
    // server decides what, if anything, to pass on.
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
    // Any message stanza of our making (its address and contents as given).
    void SendRaw(gloox::Tag* message) { client_->send(message); }
    // A private command's frame: addressed to a player, with our nickname.
    static gloox::Tag* Command(const QByteArray& to, const QByteArray& nick)
    {
        // Tags built with a parent become its children. The caller adds a body and hands the whole
        // message to SendRaw.
        auto* message = new gloox::Tag("message");
        message->addAttribute("to", NicknameToNode(to.toStdString()) + "@localhost");
        message->addAttribute("type", "headline");
        auto* claimed = new gloox::Tag(message, "nick", "xmlns", "http://jabber.org/protocol/nick");
        claimed->setCData(BytesToWire(nick.toStdString()));
        return message;
    }
    // The server has answered everything sent before (errors included).
    bool Synced()
    {
        gloox::JID server;
        server.setServer("localhost");
        // Pings the bare server domain and waits through Answered; false on an error reply or a
        // timeout.
        return Answered(Iq(gloox::IQ::Get, server, new gloox::Tag("ping", "xmlns", "urn:xmpp:ping")));
    }
    // Enters a room under any room nickname, at the program's address of its name or at any.
    void JoinRoom(const QByteArray& room, const QByteArray& roomNick)
    {
        // The room's address as the program writes it for the game "Veltora501".
        JoinAt(RoomNode("Veltora501", room.toStdString()), roomNick);
    }
    void JoinAt(const std::string& node, const QByteArray& roomNick)
    {
        gloox::JID to;
        to.setServer("rooms.localhost");
        to.setUsername(node);
        // The room nickname goes in the resource, through BytesToWire; the muc element marks the
        // presence as a room join.
        to.setResource(BytesToWire(roomNick.toStdString()));
        gloox::Presence join(gloox::Presence::Available, to);
        join.addExtension(new Carrier(new gloox::Tag("x", "xmlns", "http://jabber.org/protocol/muc")));
        client_->send(join);
    }
    void Leave(const QByteArray& room)
    {
        gloox::JID to = Room(room);
        // Leaves under the account nickname given at construction.
        to.setResource(BytesToWire(nick.toStdString()));
        client_->send(gloox::Presence(gloox::Presence::Unavailable, to));
    }
    void Say(const QByteArray& room, const QByteArray& text)
    {
        gloox::JID to;
        to.setServer("rooms.localhost");
        to.setUsername(RoomNode("Veltora501", room.toStdString()));
        // A groupchat line to the room's bare address, with the body passed through BytesToWire.
        client_->send(gloox::Message(gloox::Message::Groupchat, to, BytesToWire(text.toStdString())));
    }
    // A request to a room (or to anyone's full address): its context for Answered().
    int Iq(gloox::IQ::IqType type, const gloox::JID& to, gloox::Tag* query)
    {
        gloox::IQ iq(type, to);
        iq.addExtension(new Carrier(query));
        // Contexts count up from 1, one per request, so each answer is matched to its own request.
        const int context = ++lastContext_;
        client_->send(iq, this, context);
        return context;
    }
    // Waits for the answer; true when it was a result, false for an error or none.
    bool Answered(int context)
    {
        (void)QTest::qWaitFor([&] { return answers_.count(context) != 0; }, lobbytest::kPatienceMs);
        // count is checked before indexing, so a timeout adds no entry to answers_.
        return answers_.count(context) && answers_[context];
    }
    static gloox::JID Room(const QByteArray& room)
    {
        gloox::JID to;
        to.setServer("rooms.localhost");
        to.setUsername(RoomNode("Veltora501", room.toStdString()));
        return to;
    }
    // Room presences as seen: room (its address), nickname, error or not, and for our own the affiliation.
    struct Seen {
        // The room name read back from the address; empty when RoomNameFromNode refuses it.
        QByteArray room;
        // The address part exactly as received.
        std::string node;
        // The room nickname from the resource, through WireToBytes.
        QByteArray nick;
        bool error;
        // True when the presence carries status code 110, which in multi-user chat marks a
        // presence about the receiver itself.
        bool self;
        // Affiliation and full address from the presence's item element; both empty when it has
        // none.
        std::string affiliation;
        std::string jid;
    };
    QList<Seen> seen;
    // Room lines received (their bodies as sent) and messages refused to us.
    QList<QByteArray> lines;
    // Message stanzas of type error that this client received.
    int refused = 0;
    // The account nickname given at construction, which Leave also uses.
    const QByteArray nick;
    // Set by onConnect and cleared by onDisconnect.
    bool connected = false;

private:
    // Reads incoming stanzas. Registered with a filter, it keeps a clone of the matched element.
    // newInstance makes the copy gloox attaches to a stanza, and tag() and clone() hand out
    // further copies, so each Reader owns its tag_ alone.
    class Reader : public gloox::StanzaExtension {
    public:
        explicit Reader(std::string filter, gloox::Tag* tag = nullptr)
            : gloox::StanzaExtension(gloox::ExtUser + 901), filter_(std::move(filter)), tag_(tag) {}
        ~Reader() override { delete tag_; }
        const std::string& filterString() const override { return filter_; }
        gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override
        {
            return new Reader(filter_, tag ? tag->clone() : nullptr);
        }
        gloox::Tag* tag() const override { return tag_ ? tag_->clone() : nullptr; }
        gloox::StanzaExtension* clone() const override { return newInstance(tag_); }
        // Lends the kept element without copying it; null when nothing matched.
        const gloox::Tag* raw() const { return tag_; }

    private:
        std::string filter_;
        gloox::Tag* tag_;
    };
    void handlePresence(const gloox::Presence& presence) override
    {
        // Every presence becomes an entry, whether from a room or not. Only the muc#user element
        // fills in self, affiliation and the address.
        Seen entry{QByteArray::fromStdString(RoomNameFromNode(presence.from().username(), "Veltora501").value_or("")),
                   presence.from().username(), QByteArray::fromStdString(WireToBytes(presence.from().resource())),
                   presence.subtype() == gloox::Presence::Error, false, {}, {}};
        if (const auto* x = presence.findExtension<Reader>(gloox::ExtUser + 901); x && x->raw()) {
            for (const gloox::Tag* status : x->raw()->findChildren("status"))
                entry.self = entry.self || status->findAttribute("code") == "110";
            if (const gloox::Tag* item = x->raw()->findChild("item")) {
                entry.affiliation = item->findAttribute("affiliation");
                entry.jid = item->findAttribute("jid");
            }
        }
        seen << entry;
    }
    // No request from others is handled here.
    bool handleIq(const gloox::IQ&) override { return false; }
    // A result records true and an error records false.
    void handleIqID(const gloox::IQ& iq, int context) override { answers_[context] = iq.subtype() == gloox::IQ::Result; }
    void handleMessage(const gloox::Message& msg, gloox::MessageSession*) override
    {
        // Errors count as refusals. Only groupchat lines with a body are kept, decoded; other
        // messages are ignored.
        if (msg.subtype() == gloox::Message::Error)
            ++refused;
        else if (msg.subtype() == gloox::Message::Groupchat && !msg.body().empty())
            lines << QByteArray::fromStdString(WireToBytes(msg.body()));
    }

    // Carries one outgoing element. Its filter matches no stanza, so gloox never builds one from
    // incoming data. tag() and clone() hand out copies, and each Carrier deletes its own element.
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
    // The TLS handshake goes on only when the certificate checked out against the given CA.
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }

    std::unique_ptr<gloox::Client> client_;
    // Answers keyed by request context: true for a result, false for an error.
    std::map<int, bool> answers_;
    int lastContext_ = 0;
};

// Mallory's account is made through an ordinary client first. The forging client then logs in with
// it and sends Bob three commands under different claimed names.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return forger.connected; }, lobbytest::kPatienceMs));
    forger.Send(bobNick, annNick, "INVITE_ACCEPT#NICK=" + annNick + "##");
    forger.Send(bobNick, malloryNick.toUpper(), "CLAIMS_OTHER_CASE");
    forger.Send(bobNick, malloryNick, "OWN_NAME");
    // OWN_NAME, sent last, is waited for before counting.
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, malloryNick + " OWN_NAME")) << bob.log.Dump().toStdString();
    // Case folds on the account, so the other spelling does belong to it; Ann's name does not.
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 2) << bob.log.Dump().toStdString();
    // No event of Bob's may start with Ann's name.
    for (const auto& event : bob.log.Since(0))
        EXPECT_FALSE(event.second.startsWith(annNick)) << event.second.toStdString();
}

// Bob owns a fresh lobby room. The forging client first enters it under Ann's nickname and speaks,
// then enters under its own nickname in capitals.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return forger.connected; }, lobbytest::kPatienceMs));
    forger.JoinRoom(room, annNick);
    forger.Say(room, "forged line");
    // Under the own name, in other case, the same account enters and speaks.
    forger.JoinRoom(room, malloryNick.toUpper());
    forger.Say(room, "own line");
    // The own line arrives under the nickname it entered with, capitals included.
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, malloryNick.toUpper() + " own line")) << bob.log.Dump().toStdString();
    for (const auto& event : bob.log.Since(0))
        EXPECT_FALSE(event.second.startsWith(annNick)) << event.first << " " << event.second.toStdString();
    // Exactly one chat line reaches Bob, so the one sent under Ann's name never did.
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
    // The game room's name lists its two players, the maker first.
    const QByteArray room = "Veltora#" + bobNick + "#" + annNick + "#";
    // A third player can neither make the game room first nor enter it.
    eve.client.KR_CreateRoom(room, "2");
    // Eve is named nowhere in it, so her create is answered kJoinFailed with "refused" and no room
    // is made.
    ASSERT_TRUE(eve.log.WaitFor(kJoinFailed, room + "\rrefused")) << eve.log.Dump().toStdString();
    EXPECT_EQ(eve.log.Count(kJoinedNewRoom), 0);
    bob.client.KR_CreateRoom(room, "2");
    ASSERT_TRUE(bob.log.WaitFor(kJoinedNewRoom, room)) << bob.log.Dump().toStdString();
    eve.client.KR_JoinRoom(room);
    ASSERT_TRUE(eve.log.WaitFor(kJoinFailed, room + "\rrefused")) << eve.log.Dump().toStdString();
    ann.client.KR_JoinRoom(room);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, room)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kUserEntered, annNick));
    // The game shows in everyone's room list.
    eve.client.KR_GetAllRooms(kGame);
    ASSERT_TRUE(eve.log.WaitFor(kRoomListItem, room)) << eve.log.Dump().toStdString();
    // When one player leaves, the other hears of it; when both have left, the room is gone.
    ann.client.KR_Disconnect();
    ASSERT_TRUE(bob.log.WaitFor(kUserLeft, annNick));
    bob.client.KR_JoinRoom(kDefaultRoom);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, kDefaultRoom));
    // With Bob gone too, the room no longer shows in a fresh list.
    EXPECT_FALSE(RoomList(eve).contains(room)) << eve.log.Dump().toStdString();
}

// The partner may enter a game room while its maker is still setting it up:
// the maker hears of the room first and then of the partner, never the other
// way round (the program counts the partner's arrival in the game room only).
TEST_F(LobbyServerTest, APartnerQuickerThanTheGameRoomsSetUpIsReportedAfterIt)
{
    // Five rounds, since the partner has to win the race against the room's setup in some of them.
    for (int round = 0; round < 5; ++round) {
        const QByteArray annNick = UniqueName("Ann");
        const QByteArray bobNick = UniqueName("Bob");
        Peer ann(*server_), bob(*server_);
        ASSERT_TRUE(ann.Enter(annNick));
        ASSERT_TRUE(bob.Enter(bobNick));
        const QByteArray room = "Veltora#" + bobNick + "#" + annNick + "#";
        const int mark = bob.log.Size();
        bob.client.KR_CreateRoom(room, "2");
        // Ann joins as soon as the room is there.
        int code = 0;
        // Ann's join fails with kJoinFailed until the room exists and is repeated until it
        // succeeds.
        do {
            ann.client.KR_JoinRoom(room);
            ASSERT_TRUE(ann.log.WaitForAny({kJoinedRoom, kJoinFailed}, &code));
        } while (code == kJoinFailed);
        ASSERT_TRUE(bob.log.WaitFor(kUserEntered, annNick)) << bob.log.Dump().toStdString();
        // Only Bob's kJoinedNewRoom and his kUserEntered about Ann are kept, in arrival order.
        QList<int> codes;
        for (const auto& event : bob.log.Since(mark))
            if (event.first == kJoinedNewRoom || (event.first == kUserEntered && event.second == annNick))
                codes << event.first;
        EXPECT_EQ(codes, (QList<int>{kJoinedNewRoom, kUserEntered})) << bob.log.Dump().toStdString();
    }
}

TEST_F(LobbyServerTest, UntrustedCertificateIsRefused)
{
    // The system's authorities did not sign the test server's certificate.
    Peer peer(*server_, 0, QString(""));
    // The empty CA file is passed on rather than replaced by the server's (see Peer), so the
    // certificate check fails after the connect. The client reports an error, then a closed link,
    // and no answer to the login.
    ASSERT_EQ(peer.Connect(), 0);
    peer.client.KR_Login(UniqueName("Tls"), "secret", kGame);
    ASSERT_TRUE(peer.log.WaitFor(kError)) << peer.log.Dump().toStdString();
    ASSERT_TRUE(peer.log.WaitFor(kConnectionClosed));
    EXPECT_EQ(peer.log.Count(kLoginAccepted), 0);
    EXPECT_EQ(peer.log.Count(kNoSuchUser), 0);
}

// A sign-up from a client of our own making, which checks no name.
class RawSignUp : public gloox::ConnectionListener, public gloox::RegistrationHandler {
public:
    RawSignUp(const lobbytest::TestLobbyServer& server, const QByteArray& nick)
        : RawSignUp(server.CaFile(), server.Port(), nick)
    {
    }
    // A client that names only the domain and no account. It connects, and onConnect sends the
    // sign-up request.
    RawSignUp(const QString& caFile, quint16 port, const QByteArray& nick) : nick_(nick)
    {
        client_ = std::make_unique<gloox::Client>("localhost");
        client_->setCompression(false);
        auto* tls = new TlsClient(client_.get(), "localhost", std::make_shared<TlsCredentials>(caFile.toStdString()));
        tls->init();
        client_->setEncryptionImpl(tls);
        client_->setConnectionImpl(new QtGlooxConnection(client_.get(), nullptr, "127.0.0.1", port, lobbytest::kPatienceMs));
        client_->registerConnectionListener(this);
        registration_ = std::make_unique<gloox::Registration>(client_.get());
        registration_->registerRegistrationHandler(this);
        client_->connect(false);
    }
    ~RawSignUp() override
    {
        registration_.reset();
        client_->disconnect();
    }
    // Returns the registration result, or -1 when none came within kPatienceMs.
    int Wait()
    {
        (void)QTest::qWaitFor([&] { return result_ >= 0; }, lobbytest::kPatienceMs);
        return result_;
    }

private:
    void onConnect() override
    {
        gloox::RegistrationFields fields;
        // The name is escaped for the account as the program does, but no nickname rule is checked
        // first.
        fields.username = NicknameToNode(nick_.toStdString());
        fields.password = "secret";
        registration_->createAccount(gloox::Registration::FieldUsername | gloox::Registration::FieldPassword, fields);
    }
    void onDisconnect(gloox::ConnectionError) override {}
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }
    void handleRegistrationFields(const gloox::JID&, int, std::string) override {}
    void handleAlreadyRegistered(const gloox::JID&) override {}
    void handleRegistrationResult(const gloox::JID&, gloox::RegistrationResult result) override { result_ = result; }
    void handleDataForm(const gloox::JID&, const gloox::DataForm&) override {}
    void handleOOB(const gloox::JID&, const gloox::OOB&) override {}

    QByteArray nick_;
    std::unique_ptr<gloox::Client> client_;
    std::unique_ptr<gloox::Registration> registration_;
    int result_ = -1;
};

// Adds a field with one value to a data form; both new tags are children of their parents.
void AddField(gloox::Tag* form, const std::string& var, const std::string& value)
{
    auto* field = new gloox::Tag(form, "field");
    field->addAttribute("var", var);
    new gloox::Tag(field, "value", value);
}

// The Peer signs the account up if needed and leaves when the block ends. Only then does the
// forging client log in with the same password. Returns nullptr when either step fails.
std::unique_ptr<ForgingClient> NewForger(const lobbytest::TestLobbyServer& server, const QByteArray& nick)
{
    {
        Peer account(server);
        if (!account.Enter(nick, "m-secret"))
            return nullptr;
    }
    auto forger = std::make_unique<ForgingClient>(server, nick, "m-secret");
    if (!QTest::qWaitFor([&] { return forger->connected; }, lobbytest::kPatienceMs))
        return nullptr;
    return forger;
}

// Waits for the answer to a join at a room's address: our own presence, or an error.
const ForgingClient::Seen* JoinAtAndWait(ForgingClient& forger, const std::string& node, const QByteArray& nick)
{
    // Presences that arrived before the join are skipped.
    const int mark = forger.seen.size();
    forger.JoinAt(node, nick);
    gloox::JID prepped;
    // The node is passed through a JID, so the comparison uses the form JID preparation gives it.
    prepped.setUsername(node);
    const ForgingClient::Seen* answer = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (int i = mark; i < forger.seen.size(); ++i)
                if (forger.seen[i].node == prepped.username() && (forger.seen[i].self || forger.seen[i].error)) {
                    answer = &forger.seen[i];
                    return true;
                }
            return false;
        },
        lobbytest::kPatienceMs);
    // Null after kPatienceMs without an answer; otherwise a pointer into forger.seen.
    return answer;
}

// The same at the address the program writes for a room name.
const ForgingClient::Seen* JoinAndWait(ForgingClient& forger, const QByteArray& room, const QByteArray& nick)
{
    return JoinAtAndWait(forger, RoomNode("Veltora501", room.toStdString()), nick);
}

// Addresses of the game room of two players in spellings other than the
// program's: the server makes no room there, and no program would list one.
std::vector<std::pair<const char*, std::string>> OtherSpellings(const QByteArray& first, const QByteArray& second)
{
    const QByteArray names = "#" + first + "#" + second + "#";
    const std::string canonical = RoomNode("Veltora501", ("Veltora" + names).toStdString());
    const auto replaced = [&](const std::string& from, const std::string& to, bool all) {
        std::string out = canonical;
        // The search resumes after the inserted text, so no replacement is searched again.
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
            out.replace(at, from.size(), to);
            if (!all)
                break;
        }
        return out;
    };
    // The first name's first byte that needs no escape, escaped.
    std::string needless = canonical;
    // The scan starts after the first "=23", steps over three-byte escapes and escapes the first
    // plain byte it meets. For a first name "Bob7", 'B' is already "=42", so 'o' becomes "=6f".
    for (std::size_t i = needless.find("=23") + 3; i < needless.size(); i += needless[i] == '=' ? 3 : 1)
        if (needless[i] != '=') {
            needless.replace(i, 1, "=" + QByteArray(1, needless[i]).toHex().toStdString());
            break;
        }
    // None of these is RoomNode's address for "Veltora#first#second#". Each either spells that
    // game another way or puts the prefix in another case.
    return {
        {"raw '#'", replaced("=23", "#", true)},
        {"one raw '#'", replaced("=23", "#", false)},
        {"'e' escaped", replaced("=56eltora=23", "=56=65ltora=23", false)},
        {"'a' escaped", replaced("=56eltora=23", "=56eltor=61=23", false)},
        {"a name's letter escaped", needless},
        {"the game's 'e' escaped", replaced("=56eltora501.", "=56=65ltora501.", false)},
        {"the prefix in small letters", RoomNode("Veltora501", ("veltora" + names).toStdString())},
        {"the prefix in capitals", RoomNode("Veltora501", ("VELTORA" + names).toStdString())},
        {"the prefix in mixed case", RoomNode("Veltora501", ("VeLtOrA" + names).toStdString())},
    };
}

// The forger's game with another player at each other spelling: refused.
void ExpectOtherSpellingsRefused(ForgingClient& forger, const QByteArray& other)
{
    // The other player comes first and the forging client's own nickname second, as in its own
    // game. ASSERT_TRUE returns from this function only, so callers check HasFatalFailure.
    for (const auto& [what, node] : OtherSpellings(other, forger.nick)) {
        const ForgingClient::Seen* answer = JoinAtAndWait(forger, node, forger.nick);
        ASSERT_TRUE(answer) << what;
        EXPECT_TRUE(answer->error) << what << " " << node;
    }
}

gloox::Tag* Query(const char* ns)
{
    // A query element in the multi-user chat namespace named by ns, such as muc#owner or
    // muc#admin.
    return new gloox::Tag("query", "xmlns", std::string("http://jabber.org/protocol/") + ns);
}

// A room configuration an owner submits: these fields of muc#roomconfig.
gloox::Tag* RoomConfigForm(const std::vector<std::pair<std::string, std::string>>& fields)
{
    // An owner query with a submitted form: FORM_TYPE first, then each field with the
    // muc#roomconfig_ prefix, as in {"whois", "moderators"}.
    gloox::Tag* query = Query("muc#owner");
    auto* form = new gloox::Tag(query, "x", "xmlns", "jabber:x:data");
    form->addAttribute("type", "submit");
    AddField(form, "FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
    for (const auto& [name, value] : fields)
        AddField(form, "muc#roomconfig_" + name, value);
    return query;
}

// What an older program asked of a room it made: to be kept.
gloox::Tag* KeepRoomForm()
{
    return RoomConfigForm({{"publicroom", "1"}, {"persistentroom", "1"}});
}

// An admin query with one item. key=value picks the player and attribute=level sets the change, so
// ("jid", account, "affiliation", "outcast") bans and ("nick", name, "role", "none") puts the
// player out of the room.
gloox::Tag* Item(const char* ns, const char* key, const std::string& value, const char* attribute, const char* level)
{
    gloox::Tag* query = Query(ns);
    auto* item = new gloox::Tag(query, "item");
    item->addAttribute(key, value);
    item->addAttribute(attribute, level);
    return query;
}

std::string AccountOf(const QByteArray& nick)
{
    // The bare account address of a nickname on the test domain.
    return NicknameToNode(nick.toStdString()) + "@localhost";
}

// The forging client enters a new lobby room and the default room first. It must get no owner
// affiliation in either, and its owner and admin requests must be answered with errors in both.
TEST_F(LobbyServerTest, LobbyRoomsBelongToTheServer)
{
    const QByteArray malloryNick = UniqueName("Mal");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray room = "LobbyVeltora" + UniqueName("Mine");
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    auto forger = NewForger(*server_, malloryNick);
    ASSERT_TRUE(forger);
    // The first to enter a lobby room, new or the default one, is no owner of it.
    for (const QByteArray& name : {room, kDefaultRoom}) {
        const ForgingClient::Seen* joined = JoinAndWait(*forger, name, malloryNick);
        ASSERT_TRUE(joined && !joined->error) << name.toStdString();
        EXPECT_EQ(joined->affiliation, "none") << name.toStdString();
    }
    for (const QByteArray& name : {room, kDefaultRoom}) {
        const gloox::JID to = ForgingClient::Room(name);
        gloox::Tag* hide = RoomConfigForm({{"whois", "moderators"}});
        gloox::Tag* destroy = Query("muc#owner");
        new gloox::Tag(destroy, "destroy");
        // Each query is handed to Iq, which wraps it in a Carrier.
        const struct {
            const char* what;
            gloox::IQ::IqType type;
            gloox::Tag* query;
        } requests[] = {
            {"configuration form", gloox::IQ::Get, Query("muc#owner")},
            {"hiding the occupants' accounts", gloox::IQ::Set, hide},
            {"banning a player", gloox::IQ::Set, Item("muc#admin", "jid", AccountOf(bobNick), "affiliation", "outcast")},
            {"making oneself owner", gloox::IQ::Set,
             Item("muc#admin", "jid", AccountOf(malloryNick), "affiliation", "owner")},
            {"destroying the room", gloox::IQ::Set, destroy},
        };
        // Answered is false for an error reply and for no reply at all.
        for (const auto& request : requests)
            EXPECT_FALSE(forger->Answered(forger->Iq(request.type, to, request.query)))
                << request.what << " in " << name.toStdString();
    }
    // Bob enters, sees Mallory and chats as before.
    bob.client.KR_JoinRoom(room);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, room)) << bob.log.Dump().toStdString();
    bob.client.KR_GetUserList(room);
    ASSERT_TRUE(bob.log.WaitFor(kUserListItem, malloryNick)) << bob.log.Dump().toStdString();
    bob.client.KR_PublicMessage("still welcome");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, bobNick + " still welcome")) << bob.log.Dump().toStdString();
}

// Mallory owns each game room it makes. A kick, a ban and a destroy must each reach Ann's client
// as her leaving the room.
TEST_F(LobbyServerTest, KickBanAndDestroyAreReported)
{
    const QByteArray malloryNick = UniqueName("Mal");
    const QByteArray annNick = UniqueName("Ann");
    Peer ann(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    auto forger = NewForger(*server_, malloryNick);
    ASSERT_TRUE(forger);
    gloox::Tag* destroy = Query("muc#owner");
    new gloox::Tag(destroy, "destroy");
    const struct {
        const char* what;
        gloox::Tag* query;
    } cases[] = {
        {"kick", Item("muc#admin", "nick", BytesToWire(annNick.toStdString()), "role", "none")},
        {"ban", Item("muc#admin", "jid", AccountOf(annNick), "affiliation", "outcast")},
        {"destroy", destroy},
    };
    for (const auto& c : cases) {
        // A game room of both players, made by Mallory, who owns it; it goes
        // when Mallory leaves at the end of the case.
        const QByteArray room = "Veltora#" + malloryNick + "#" + annNick + "#";
        const ForgingClient::Seen* made = JoinAndWait(*forger, room, malloryNick);
        ASSERT_TRUE(made && !made->error) << c.what;
        ann.client.KR_JoinRoom(room);
        ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, room)) << ann.log.Dump().toStdString();
        const int mark = ann.log.Size();
        // The owner's request is answered with a result, and Ann then hears herself leave.
        EXPECT_TRUE(forger->Answered(forger->Iq(gloox::IQ::Set, ForgingClient::Room(room), c.query))) << c.what;
        ASSERT_TRUE(ann.log.WaitFor(kUserLeft, annNick)) << c.what << "\n" << ann.log.Dump().toStdString();
        // The library knows it is in no room now.
        ann.client.KR_PublicMessage("anyone?");
        // The client no longer counts itself in a room: the line is not delivered and no chat line
        // comes back.
        ASSERT_TRUE(ann.log.WaitFor(kChatNotDelivered)) << c.what;
        for (const auto& event : ann.log.Since(mark))
            EXPECT_NE(event.first, kChatLine) << c.what;
        // Mallory leaves, so the room goes before the next case makes one of the same name.
        forger->Leave(room);
    }
}

TEST_F(LobbyServerTest, RoomMessagesAndRoomsPerSessionAreLimited)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray room = "LobbyVeltora" + UniqueName("Busy");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ann.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(ann.log.WaitFor(kJoinedNewRoom, room)) << ann.log.Dump().toStdString();
    bob.client.KR_JoinRoom(room);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, room));
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick));

    // 20 lines at once pass; past them the room refuses until time refills it.
    const int mark = ann.log.Size();
    constexpr int kSent = 40;
    for (int i = 0; i < kSent; ++i)
        ann.client.KR_PublicMessage("line " + QByteArray::number(i));
    // Each line ends in an echo or a refusal, so the wait ends when the two together reach kSent.
    const auto answered = [&] {
        int n = 0;
        for (const auto& event : ann.log.Since(mark))
            n += event.first == kChatLine || event.first == kChatNotDelivered;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered() == kSent; }, lobbytest::kPatienceMs)) << ann.log.Dump().toStdString();
    // Bob's own line is waited for before counting what reached him.
    bob.client.KR_PublicMessage("sync");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, bobNick + " sync"));
    int delivered = 0;
    for (const auto& event : bob.log.Since(0))
        delivered += event.first == kChatLine && event.second.startsWith(annNick + " line");
    // At least the 20 of the burst. A few more may pass as the allowance refills while the 40 are
    // sent.
    EXPECT_GE(delivered, 20);
    EXPECT_LE(delivered, 25);

    // One session sits in at most ten rooms.
    auto forger = NewForger(*server_, UniqueName("Mal"));
    ASSERT_TRUE(forger);
    int refused = 0;
    // Twelve new rooms in turn: joins 0 to 9 succeed, and with ten rooms held, joins 10 and 11 are
    // refused.
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "LobbyVeltora" + room + "-" + QByteArray::number(i);
        const ForgingClient::Seen* answer = JoinAndWait(*forger, name, forger->nick);
        ASSERT_TRUE(answer) << name.toStdString();
        refused += answer->error;
        EXPECT_EQ(answer->error, i >= 10) << i;
    }
    EXPECT_EQ(refused, 2);
}

TEST_F(LobbyServerTest, GameRoomsNameTheirPlayersAndGoWithThem)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray malloryNick = UniqueName("Mal");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    auto forger = NewForger(*server_, malloryNick);
    ASSERT_TRUE(forger);
    // Every name the players' lists show as a game: only two players, the maker one of them.
    const struct {
        const char* what;
        QByteArray room;
    } fakes[] = {
        {"other players' game", "Veltora#" + annNick + "#" + bobNick + "#"},
        {"three players", "Veltora#" + malloryNick + "#" + annNick + "#" + bobNick + "#"},
        {"one player twice", "Veltora#" + malloryNick + "#" + malloryNick.toLower() + "#"},
        {"no closing sign", "Veltora#" + malloryNick + "#" + annNick},
        {"a lobby room that reads as a game", "LobbyVeltora#" + annNick + "#" + bobNick + "#"},
        // Both names show in every player's list: only nicknames of players.
        {"an advertisement", "Veltora#" + malloryNick + "#FREE CHIPS at evil.example#"},
        {"signs and blanks", "Veltora#A - B (Expert final)#" + malloryNick + "#"},
        {"a look-alike letter", "Veltora#" + malloryNick + "#\xD0\x90" + annNick.mid(1) + "#"},
        {"a name the sign-up refuses", "Veltora#" + malloryNick + "#" + annNick + "\\#"},
        {"a name over 16 characters", "Veltora#" + malloryNick + "#" + QByteArray(17, 'n') + "#"},
        {"a name nobody signed up", "Veltora#" + malloryNick + "#" + UniqueName("Nobody") + "#"},
    };
    // Each fake name is answered with an error presence to the forging client's join.
    for (const auto& fake : fakes) {
        const ForgingClient::Seen* answer = JoinAndWait(*forger, fake.room, malloryNick);
        ASSERT_TRUE(answer) << fake.what;
        EXPECT_TRUE(answer->error) << fake.what;
    }
    // Nor under another spelling of a game of Bob's, who plays nobody.
    ExpectOtherSpellingsRefused(*forger, bobNick);
    // A fatal failure inside the helper ends only the helper; this ends the test as well.
    if (HasFatalFailure())
        return;

    // An older client asks to keep its game room: the request is answered and the room works...
    const QByteArray room = "Veltora#" + malloryNick + "#" + annNick + "#";
    const ForgingClient::Seen* made = JoinAndWait(*forger, room, malloryNick);
    ASSERT_TRUE(made && !made->error);
    // The keep request gets a result, yet the room still goes when its players leave, as checked
    // at the end.
    EXPECT_TRUE(forger->Answered(forger->Iq(gloox::IQ::Set, ForgingClient::Room(room), KeepRoomForm())));
    // Nor do its settings change: it stays listed, its players' addresses
    // shown, and it has no subject.
    gloox::Tag* hide = RoomConfigForm({{"roomname", "FREE CHIPS at evil.example"},
                                       {"publicroom", "0"},
                                       {"whois", "moderators"},
                                       {"membersonly", "1"}});
    // This form is answered with a result too, but the room stays listed and Ann can still enter
    // it.
    EXPECT_TRUE(forger->Answered(forger->Iq(gloox::IQ::Set, ForgingClient::Room(room), hide)));
    auto* subject = new gloox::Tag("message");
    subject->addAttribute("to", ForgingClient::Room(room).bare());
    subject->addAttribute("type", "groupchat");
    new gloox::Tag(subject, "subject", "FREE CHIPS at evil.example");
    // A subject change is refused with an error message; Synced makes sure that refusal has
    // arrived before counting.
    const int refusedBefore = forger->refused;
    forger->SendRaw(subject);
    ASSERT_TRUE(forger->Synced());
    EXPECT_EQ(forger->refused, refusedBefore + 1);
    ann.client.KR_JoinRoom(room);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, room)) << ann.log.Dump().toStdString();
    const QByteArrayList listed = RoomList(bob);
    EXPECT_TRUE(listed.contains(room)) << bob.log.Dump().toStdString();
    for (const auto& fake : fakes)
        EXPECT_FALSE(listed.contains(fake.room)) << fake.what;
    // No listed name holds Bob's nickname in any case.
    for (const QByteArray& name : listed)
        EXPECT_FALSE(name.toLower().contains(bobNick.toLower())) << name.toStdString();

    // ...and goes when its players have left, the one who asked to keep it last.
    ann.client.KR_JoinRoom(kDefaultRoom);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, kDefaultRoom));
    forger->Leave(room);
    // The list is fetched again until the room is gone or time runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !RoomList(bob).contains(room); }, lobbytest::kPatienceMs));
    ann.client.KR_JoinRoom(room);
    // Joining now fails with "missing": the room is removed, not only hidden.
    ASSERT_TRUE(ann.log.WaitFor(kJoinFailed, room + "\rmissing")) << ann.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, TheServerCapsLinesAndCommands)
{
    // Raw clients at both ends: no program's own cap plays a part.
    const QByteArray room = "LobbyVeltora" + UniqueName("Long");
    auto sender = NewForger(*server_, UniqueName("Mal"));
    auto listener = NewForger(*server_, UniqueName("Ear"));
    ASSERT_TRUE(sender && listener);
    for (ForgingClient* client : {sender.get(), listener.get()}) {
        const ForgingClient::Seen* joined = JoinAndWait(*client, room, client->nick);
        ASSERT_TRUE(joined && !joined->error);
    }
    const struct {
        QByteArray line;
        bool passes;
    } lines[] = {
        {QByteArray(1024, 'a'), true},
        {QByteArray(1025, 'b'), false},
        // A control byte is one character, though three bytes on the wire.
        {QByteArray(1024, '\x01'), true},
        {QByteArray(1025, '\xC4'), false},
    };
    // expected keeps the order sent, for the lines meant to pass; the listener must see exactly
    // those.
    QList<QByteArray> expected;
    for (const auto& line : lines) {
        sender->Say(room, line.line);
        if (line.passes)
            expected << line.line;
    }
    sender->Say(room, "sync");
    expected << "sync";
    // "sync" is sent last, so its arrival ends the wait for the lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener->lines.contains("sync"); }, lobbytest::kPatienceMs));
    EXPECT_EQ(listener->lines, expected);
    // The refusals come back on the sender's own connection, which may lag behind the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sender->refused >= 2; }, lobbytest::kPatienceMs));
    EXPECT_EQ(sender->refused, 2);

    // A private command may be as long as the longest the program reads.
    const QByteArray bobNick = UniqueName("Bob");
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    const QByteArray longest(16 * 1024, 'L');
    // 16 KiB plus one byte is refused and counts as the third error to the sender; the 16 KiB
    // command and "after" pass.
    sender->Send(bobNick, sender->nick, longest + "+");
    sender->Send(bobNick, sender->nick, longest);
    sender->Send(bobNick, sender->nick, "after");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, sender->nick + " after")) << bob.log.Dump().toStdString();
    // Only the 16 KiB command and "after" reach Bob.
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sender->refused >= 3; }, lobbytest::kPatienceMs));
    EXPECT_EQ(sender->refused, 3);
}

// A body element of a hostile message: text, then optionally a language,
// a namespace and an element inside.
gloox::Tag* Body(gloox::Tag* parent, const std::string& text, const std::string& lang = {},
                 const std::string& xmlns = {})
{
    // Created as a child of parent; xml:lang and a namespace are set only when given.
    auto* body = new gloox::Tag(parent, "body", text);
    if (!lang.empty())
        body->addAttribute("xml:lang", lang);
    if (!xmlns.empty())
        body->setXmlns(xmlns);
    return body;
}

// Hostile private messages from Mallory to Bob. The receiving program gets
// the text the server judged, or nothing; a server that judges bodies
// (ours) refuses those the program would read differently, any other
// passes them and the program drops them (or reads the one plain body such a
// server made of them).
void SendHostileMessages(Peer& bob, const QByteArray& bobNick, ForgingClient& mallory, bool serverJudges)
{
    // mal is the sender's nickname as it appears in Bob's events.
    const QByteArray mal = mallory.nick;
    const std::string invite = ("INVITE_REQUEST#NICK=" + mal + "##").toStdString();
    const struct {
        const char* what;
        std::function<void(gloox::Tag*)> fill;
        bool refused;
        QByteArray delivered;
        // What arrives instead through a server that keeps a body's text
        // only (ejabberd): the text the program then reads, none otherwise.
        QByteArray flattened = {};
    } cases[] = {
        {"a second body after one in another language",
         [&](gloox::Tag* m) { Body(m, "hi", "zz"); Body(m, invite); }, true, {}},
        {"two bodies", [&](gloox::Tag* m) { Body(m, "hi"); Body(m, invite); }, true, {}},
        {"an oversized second body", [&](gloox::Tag* m) { Body(m, "hi"); Body(m, std::string(60000, 'x')); }, true, {}},
        {"a second body in another namespace",
         [&](gloox::Tag* m) { Body(m, "hi"); Body(m, invite, {}, "urn:example:other"); }, true, {}},
        {"two bodies in other languages",
         [&](gloox::Tag* m) { Body(m, "hi", "en"); Body(m, invite, "default"); }, true, {}},
        {"elements inside the body",
         [&](gloox::Tag* m) {
             gloox::Tag* body = Body(m, "INVITE_");
             new gloox::Tag(body, "b");
             body->addCData("REQUEST#NICK=" + mal.toStdString() + "##");
         },
         true, {}, QByteArray::fromStdString(invite)},
        {"a body only inside another element",
         [&](gloox::Tag* m) { Body(new gloox::Tag(m, "x", "xmlns", "urn:example:other"), invite); }, false, {}},
        {"a formatted body beside the plain one",
         [&](gloox::Tag* m) {
             Body(m, "PLAIN");
             Body(new gloox::Tag(m, "html", "xmlns", "http://jabber.org/protocol/xhtml-im"), invite, {},
                  "http://www.w3.org/1999/xhtml");
         },
         false, "PLAIN"},
        {"one body in another language", [&](gloox::Tag* m) { Body(m, "LANGUAGE", "zz"); }, false, "LANGUAGE"},
        {"one body in another namespace",
         [&](gloox::Tag* m) { Body(m, "NAMESPACE", {}, "urn:example:other"); }, false, "NAMESPACE"},
        {"a subject and no body", [&](gloox::Tag* m) { new gloox::Tag(m, "subject", invite); }, false, {}},
    };
    // step makes each case's sync command unique, so no wait is met by an earlier case's sync.
    int step = 0;
    for (const auto& c : cases) {
        const int mark = bob.log.Size();
        const int refusedBefore = mallory.refused;
        // The message frame gets the case's contents, and a plain sync command from the same
        // sender follows it.
        gloox::Tag* message = ForgingClient::Command(bobNick, mal);
        c.fill(message);
        mallory.SendRaw(message);
        const QByteArray sync = "SYNC" + QByteArray::number(++step);
        mallory.Send(bobNick, mal, sync);
        ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, mal + ' ' + sync)) << c.what << "\n" << bob.log.Dump().toStdString();
        // Synced makes sure any error reply to the case's message has arrived before the refusals
        // are counted.
        ASSERT_TRUE(mallory.Synced()) << c.what;
        // One refusal is expected only when the case is marked refused and the server judges
        // bodies; otherwise none.
        EXPECT_EQ(mallory.refused - refusedBefore, c.refused && serverJudges ? 1 : 0) << c.what;
        QByteArrayList got;
        // Private commands since mark, other than the sync, are what the receiving program read
        // from the case's message.
        for (const auto& event : bob.log.Since(mark))
            if (event.first == kPrivateCommand && event.second != mal + ' ' + sync)
                got << event.second;
        // A server that judges bodies, or a case with no flattened text, expects delivered. With
        // serverJudges false, "one body in another language" therefore expects "<mal> LANGUAGE",
        // while "elements inside the body" expects the flattened invitation.
        const QByteArray expected = serverJudges || c.flattened.isNull() ? c.delivered : c.flattened;
        EXPECT_EQ(got, expected.isNull() ? QByteArrayList() : QByteArrayList{mal + ' ' + expected}) << c.what;
    }
}

// A line to a room with a short body in another language, then the second.
gloox::Tag* TwoBodiedLine(const QByteArray& room, const std::string& second)
{
    // A groupchat line to a room's bare address: first the body "short" in language "zz", then the
    // given body.
    auto* line = new gloox::Tag("message");
    line->addAttribute("to", ForgingClient::Room(room).bare());
    line->addAttribute("type", "groupchat");
    Body(line, "short", "zz");
    Body(line, second);
    return line;
}

TEST_F(LobbyServerTest, HostileMessagesAreRefusedOrHarmless)
{
    const QByteArray bobNick = UniqueName("Bob");
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    auto mallory = NewForger(*server_, UniqueName("Mal"));
    ASSERT_TRUE(mallory);
    const QByteArray mal = mallory->nick;
    // The test server judges bodies, so each case is refused or passed as the table says.
    SendHostileMessages(bob, bobNick, *mallory, true);
    if (HasFatalFailure())
        return;

    // Lines to a room: the cap holds for every body.
    const QByteArray room = "LobbyVeltora" + UniqueName("Bodies");
    bob.client.KR_CreateRoom(room, "0");
    ASSERT_TRUE(bob.log.WaitFor(kJoinedNewRoom, room)) << bob.log.Dump().toStdString();
    ASSERT_TRUE(JoinAndWait(*mallory, room, mal));
    const int mark = bob.log.Size();
    // The second body is 5000 bytes; no chat line from it may reach Bob, only the sync.
    mallory->SendRaw(TwoBodiedLine(room, std::string(5000, 'y')));
    mallory->Say(room, "sync");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, mal + " sync")) << bob.log.Dump().toStdString();
    ASSERT_TRUE(mallory->Synced());
    for (const auto& event : bob.log.Since(mark))
        EXPECT_TRUE(event.first != kChatLine || event.second == mal + " sync") << event.second.left(80).toStdString();
}

TEST_F(LobbyServerTest, InvitationsPerSenderAreLimited)
{
    const QByteArray bobNick = UniqueName("Bob");
    Peer bob(*server_);
    ASSERT_TRUE(bob.Enter(bobNick));
    auto mallory = NewForger(*server_, UniqueName("Mal"));
    ASSERT_TRUE(mallory);
    // Ten at once pass, however dressed: the program reads a command's name
    // after blanks and control bytes, in its one body whatever its language
    // or namespace.
    const QByteArray invite = "INVITE_REQUEST#NICK=" + mallory->nick + "##";
    const auto send = [&](const QByteArray& text) { mallory->Send(bobNick, mallory->nick, text); };
    // send puts the invitation in the nick-tagged command as usual; sendRaw puts it in a body with
    // a language or a namespace.
    const auto sendRaw = [&](const std::string& lang, const std::string& xmlns) {
        gloox::Tag* message = ForgingClient::Command(bobNick, mallory->nick);
        Body(message, invite.toStdString(), lang, xmlns);
        mallory->SendRaw(message);
    };
    const std::function<void()> forms[] = {
        [&] { send(invite); },
        [&] { send(" " + invite); },
        [&] { send("\x01\t" + invite); },
        [&] { send("\x7F" + invite); },
        [&] { sendRaw("zz", {}); },
        [&] { sendRaw({}, "urn:example:other"); },
    };
    // Twelve invitations over the six forms, each form used twice.
    for (int i = 0; i < 12; ++i)
        forms[i % std::size(forms)]();
    // Other commands are no invitations.
    mallory->Send(bobNick, mallory->nick, "INVITE_DECLINED##");
    mallory->Send(bobNick, mallory->nick, "DONE");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, mallory->nick + " DONE")) << bob.log.Dump().toStdString();
    int invitations = 0;
    for (const auto& event : bob.log.Since(0))
        invitations += event.first == kPrivateCommand && event.second.contains("INVITE_REQUEST");
    // Ten invitations plus INVITE_DECLINED and DONE make twelve private commands; the other two
    // invitations come back as refusals.
    EXPECT_EQ(invitations, 10);
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 12);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mallory->refused >= 2; }, lobbytest::kPatienceMs));
    EXPECT_EQ(mallory->refused, 2);

    // Another player still invites Bob.
    const QByteArray carlNick = UniqueName("Carl");
    Peer carl(*server_);
    ASSERT_TRUE(carl.Enter(carlNick));
    // The limit counts per sender, so Carl's invitation still reaches Bob.
    carl.client.KR_PrivateGameCommand(bobNick, "INVITE_REQUEST#NICK=" + carlNick + "##");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, carlNick + " INVITE_REQUEST#NICK=" + carlNick + "##"))
        << bob.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, NamesThatBreakRoomsAreRefused)
{
    // Names with '#', a backslash or a blank, made unique by a numeric suffix.
    const QByteArray bad[] = {"a#b" + UniqueName(""), "back\\slash" + UniqueName(""), "two words" + UniqueName("")};
    for (const QByteArray& nick : bad) {
        // The library refuses them before asking the server...
        Peer peer(*server_);
        ASSERT_EQ(peer.Connect(), 0);
        peer.client.KR_Login(nick, "secret", kGame);
        ASSERT_TRUE(peer.log.WaitFor(kNoSuchUser, nick));
        peer.Register(nick, "secret");
        // The client itself refuses the sign-up, with kError and kNicknameRefused as its text.
        ASSERT_TRUE(peer.log.WaitFor(kError, kNicknameRefused)) << peer.log.Dump().toStdString();
        EXPECT_EQ(peer.log.Count(kLoginAccepted), 0);
        // ...and the server refuses them from any client.
        RawSignUp raw(*server_, nick);
        EXPECT_EQ(raw.Wait(), gloox::RegistrationNotAcceptable) << nick.toStdString();
    }
    RawSignUp fine(*server_, UniqueName("Raw"));
    EXPECT_EQ(fine.Wait(), gloox::RegistrationSuccess);

    // Signs XMPP escapes in account names are carried alike by client and server.
    const QByteArray annNick = "o'N/x:y@z" + UniqueName("");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    // A game room whose name holds the ' / : @ of Ann's nickname, made by Ann and entered by Bob.
    const QByteArray room = "Veltora#" + annNick + "#" + bobNick + "#";
    ann.client.KR_CreateRoom(room, "2");
    ASSERT_TRUE(ann.log.WaitFor(kJoinedNewRoom, room)) << ann.log.Dump().toStdString();
    bob.client.KR_JoinRoom(room);
    ASSERT_TRUE(bob.log.WaitFor(kJoinedRoom, room)) << bob.log.Dump().toStdString();
    ann.client.KR_PublicMessage("hi");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, annNick + " hi")) << bob.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, RoomNameTooLongForAnAddressIsRefusedAndTheRoomKept)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick));
    // The address would need 13 bytes for the game, 16 for "LobbyVeltora" and 3 for each of 340
    // capitals, 1049 in all, while an address part holds 1023.
    const QByteArray name = "LobbyVeltora" + QByteArray(340, 'X');
    const int mark = ann.log.Size();
    ann.client.KR_JoinRoom(name);
    ASSERT_TRUE(ann.log.WaitFor(kJoinFailed, name + "\rrefused")) << ann.log.Dump().toStdString();
    ann.client.KR_CreateRoom(name, "0");
    // Creating it is answered kNotOwner instead.
    ASSERT_TRUE(ann.log.WaitFor(kNotOwner, name)) << ann.log.Dump().toStdString();
    ann.client.KR_GetUserList(name);
    // Ann stays in the lobby room: her line reaches Bob, who sees no kUserLeft.
    ann.client.KR_PublicMessage("still here");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, annNick + " still here")) << bob.log.Dump().toStdString();
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, annNick + " still here"));
    // Nothing after mark may look like a room having been made, entered or listed.
    for (const auto& event : ann.log.Since(mark))
        EXPECT_TRUE(event.first != kUserListItem && event.first != kJoinedNewRoom && event.first != kRoomExists)
            << event.first;
    EXPECT_EQ(bob.log.Count(kUserLeft), 0) << bob.log.Dump().toStdString();
}

TEST_F(LobbyServerTest, OverlongPrivateCommandsAreDropped)
{
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    Peer ann(*server_), bob(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    // 16 KiB is the longest command that passes; one byte more is dropped, and "after" shows that
    // later commands still pass.
    const QByteArray longest(16 * 1024, 'L');
    ann.client.KR_PrivateGameCommand(bobNick, longest + "+");
    ann.client.KR_PrivateGameCommand(bobNick, longest);
    ann.client.KR_PrivateGameCommand(bobNick, "after");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + " after")) << bob.log.Dump().toStdString();
    EXPECT_EQ(bob.log.Count(kPrivateCommand), 2);
    // The event before the last ("after") must be the full 16 KiB command.
    EXPECT_EQ(bob.log.Since(0).value(bob.log.Size() - 2).second, annNick + ' ' + longest);
}

TEST_F(LobbyServerTest, VersionQueriesLearnNothing)
{
    const QByteArray annNick = UniqueName("Ann");
    Peer ann(*server_);
    ASSERT_TRUE(ann.Enter(annNick));
    auto forger = NewForger(*server_, UniqueName("Mal"));
    ASSERT_TRUE(forger);
    ASSERT_TRUE(JoinAndWait(*forger, kDefaultRoom, forger->nick));
    // The lobby room shows Ann's full address.
    std::string annAddress;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& entry : forger->seen)
                if (entry.room == kDefaultRoom && entry.nick == annNick)
                    annAddress = entry.jid;
            return !annAddress.empty();
        },
        lobbytest::kPatienceMs));
    // A software-version query to Ann's full address is answered with an error, while a ping to it
    // gets a result.
    EXPECT_FALSE(forger->Answered(
        forger->Iq(gloox::IQ::Get, gloox::JID(annAddress), new gloox::Tag("query", "xmlns", "jabber:iq:version"))));
    // The client still answers at all.
    EXPECT_TRUE(forger->Answered(forger->Iq(gloox::IQ::Get, gloox::JID(annAddress),
                                            new gloox::Tag("ping", "xmlns", "urn:xmpp:ping"))));
}

// A server that answers a connection with a stream that never ends: a
// flood of text, of nested elements or of one start tag.
class FloodingServer : public QObject {
public:
    // Answers one connection with a stream header and features that require STARTTLS, then writes
    // unit over and over.
    explicit FloodingServer(QByteArray unit) : unit_(std::move(unit))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            socket_->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' version='1.0' from='localhost' id='f'>"
                           "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>");
            // Each time written bytes leave the socket, More adds another chunk, so the flood
            // keeps pace with the reader.
            connect(socket_, &QTcpSocket::bytesWritten, this, [this] { More(); });
            connect(socket_, &QTcpSocket::disconnected, this, [this] { closed = true; });
            More();
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    qint64 sent = 0;
    bool closed = false;

private:
    void More()
    {
        // A new chunk goes out only while the link is open, the last chunk has been written out
        // and no more than 64 MiB has been sent.
        if (!socket_ || closed || socket_->bytesToWrite() > 0 || sent > 64 * 1024 * 1024)
            return;
        QByteArray chunk;
        // Whole units, at least 64 KiB per chunk.
        while (chunk.size() < 64 * 1024)
            chunk += unit_;
        sent += socket_->write(chunk);
    }
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray unit_;
};

TEST(LobbyServerHostile, FloodsBeforeTheLoginEndTheConnection)
{
    const struct {
        const char* what;
        QByteArray unit;
    } cases[] = {
        {"text", "flood "},
        {"nested elements", "<a>"},
        {"one endless start tag", "<a b='" + QByteArray(64, 'x')},
    };
    for (const auto& c : cases) {
        FloodingServer hostile(c.unit);
        // Only the caps can end the login this soon: the answer timeout is a minute.
        GlooxLobbyClient client(LobbyClientOptions{QString(), "localhost", {}, 60000, 60000});
        EventLog log(client);
        ASSERT_EQ(client.KR_Connect("127.0.0.1", hostile.Port()), 0);
        client.KR_Login("Victim", "secret", kGame);
        // The client must report an error and close the link, and the server must see the close.
        ASSERT_TRUE(log.WaitFor(kError, {}, lobbytest::kPatienceMs)) << c.what << "\n" << log.Dump().toStdString();
        ASSERT_TRUE(log.WaitFor(kConnectionClosed, {}, 5000)) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostile.closed; }, 5000)) << c.what;
        // Under 8 MiB sent means the client stopped reading long before the flood's 64 MiB cap.
        EXPECT_LT(hostile.sent, 8 * 1024 * 1024) << c.what;
    }
}

TEST(LobbyServerLimits, SignUpsPerAddressAreLimited)
{
    // A server of its own, without VELTORA_LOBBY_SIGNUP_TRUSTED, so sign-ups from this address are
    // limited.
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    int accepted = 0;
    for (int i = 0; i < 11; ++i) {
        Peer peer(server);
        ASSERT_EQ(peer.Connect(), 0);
        peer.Register(UniqueName("Many"), "secret");
        int code = 0;
        ASSERT_TRUE(peer.log.WaitForAny({kLoginAccepted, kError}, &code)) << peer.log.Dump().toStdString();
        accepted += code == kLoginAccepted;
        // Ten sign-ups succeed and each logs in; the eleventh is answered with an error.
        EXPECT_EQ(code, i < 10 ? kLoginAccepted : kError) << i;
    }
    EXPECT_EQ(accepted, 10);
}

TEST(LobbyServerScript, KeepsAForeignFolderAndProcessAlone)
{
    lobbytest::TestLobbyServer server;
    // An existing folder, open to others, must stay as it is.
    ASSERT_TRUE(QDir().mkpath(server.Dir()));
    // Permissions 0755 on a folder made in advance.
    ASSERT_TRUE(QFile::setPermissions(server.Dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther));
    const QFileDevice::Permissions before = QFile::permissions(server.Dir());
    if (::geteuid() == 0) {
        // As root the script refuses unless told.
        server.SetEnv("VELTORA_LOBBY_ALLOW_ROOT", "");
        ASSERT_FALSE(server.Start());
        EXPECT_TRUE(server.Error().contains("refusing to run the lobby server as root")) << server.Error().toStdString();
        server.SetEnv("VELTORA_LOBBY_ALLOW_ROOT", "1");
    }
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_EQ(QFile::permissions(server.Dir()), before);
    {
        Peer peer(server);
        ASSERT_TRUE(peer.Enter(UniqueName("Own")));
    }
    // What the server writes is the owner's alone, accounts included (prosody's own umask).
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Each file and folder under data, at any depth, must lack group and other permissions, and at
    // least one must exist.
    QDirIterator files(server.Dir() + "/data", QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    int written = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        ++written;
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions()) << path.toStdString();
    }
    EXPECT_GT(written, 0);

    // A pid file naming another process: neither reported nor stopped.
    server.Kill();
    // After the kill, the pid file is rewritten with the id of an unrelated sleep process.
    QProcess other;
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    QFile pidFile(server.Dir() + "/prosody.pid");
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pidFile.write(QByteArray::number(other.processId()) + "\n");
    pidFile.close();
    QString output;
    // status fails and says "not running"; stop succeeds and leaves the sleep process running.
    EXPECT_FALSE(server.RunScript("status", &output));
    EXPECT_TRUE(output.contains("not running")) << output.toStdString();
    EXPECT_TRUE(server.RunScript("stop", &output)) << output.toStdString();
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

// Another program holding the web port: prosody cannot open it, and the
// script must say so rather than report the other program as the lobby.
TEST(LobbyServerScript, APortTakenByAnotherProgramIsReported)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    lobbytest::TestLobbyServer server;
    // The ports from SetEnv replace those RunScript would pass. RunScript is called directly, so
    // Start's retries with other ports play no part.
    server.SetEnv("VELTORA_LOBBY_PORT", QString::number(lobbytest::FreePort()));
    server.SetEnv("VELTORA_LOBBY_HTTP_PORT", QString::number(squatter.serverPort()));
    QString output;
    EXPECT_FALSE(server.RunScript("start", &output));
    EXPECT_TRUE(output.contains("already in use")) << output.toStdString();
    // After the failed start, status does not report the other program as the lobby.
    EXPECT_FALSE(server.RunScript("status", &output));
    EXPECT_TRUE(output.contains("not running")) << output.toStdString();
}

TEST(LobbyServerSilent, LoginGivesUpAfterTheConnectTimeout)
{
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The fourth option is 500 ms here, so the login gives up long before the 10-second wait ends.
    GlooxLobbyClient client(LobbyClientOptions{QString(), "localhost", {}, 500, 60000});
    EventLog log(client);
    ASSERT_EQ(client.KR_Connect("127.0.0.1", silent.serverPort()), 0);
    client.KR_Login("Nobody", "secret", kGame);
    ASSERT_TRUE(log.WaitFor(kError, {}, 10000)) << log.Dump().toStdString();
    ASSERT_TRUE(log.WaitFor(kConnectionClosed, {}, 5000)) << log.Dump().toStdString();
    // A later disconnect adds no second kConnectionClosed.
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
    // The server dies without closing its streams; the client must notice and report the close
    // once.
    server.Kill();
    ASSERT_TRUE(peer.log.WaitFor(kConnectionClosed)) << peer.log.Dump().toStdString();
    // Calls after the close must return without hanging or closing again, and a new connect gives
    // a negative value.
    peer.client.KR_Disconnect();
    peer.client.KR_GetAllRooms(kGame);
    peer.client.KR_PrivateGameCommand("anyone", "X\xFE\xFF");
    EXPECT_LT(peer.Connect(), 0);
    peer.log.Flush();
    EXPECT_EQ(peer.log.Count(kConnectionClosed), 1) << peer.log.Dump().toStdString();
}

}  // namespace

// Every private room name the program accepts is kept across a restart of
// the server; a longer one is refused at once rather than lost later.
TEST(LobbyServerRestart, EveryPrivateRoomTheProgramAcceptsIsKept)
{
    lobbytest::TestLobbyServer server;
    server.SetEnv("VELTORA_LOBBY_SIGNUP_TRUSTED", "127.0.0.1");
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // Each sign and capital takes the most room on disk.
    const QByteArray longest(kMaxPrivateRoomNameLength, '\xC4');
    ASSERT_TRUE(IsValidPrivateRoomName(longest.toStdString()));
    const QByteArray kept = "LobbyVeltora" + longest;
    // 68 capitals after "LobbyVeltora" are refused at once with kRoomRefused.
    const QByteArray tooLong = "LobbyVeltora" + QByteArray(68, 'Q');
    const QByteArray nick = UniqueName("Ann");
    {
        Peer ann(server);
        ASSERT_TRUE(ann.Enter(nick));
        ann.client.KR_CreateRoom(kept, "0");
        ASSERT_TRUE(ann.log.WaitFor(kJoinedNewRoom, kept)) << ann.log.Dump().toStdString();
        ann.client.KR_CreateRoom(tooLong, "0");
        ASSERT_TRUE(ann.log.WaitFor(kJoinFailed, tooLong + "\r" + kRoomRefused)) << ann.log.Dump().toStdString();
    }
    // Start picks new ports but keeps the same folder, so the account and the kept room must come
    // from what the server stored.
    server.Stop();
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    Peer ann(server);
    ASSERT_TRUE(ann.Enter(nick));
    ann.client.KR_JoinRoom(kept);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, kept)) << ann.log.Dump().toStdString();
    ann.client.KR_PublicMessage("still here");
    ASSERT_TRUE(ann.log.WaitFor(kChatLine, nick + " still here")) << ann.log.Dump().toStdString();
}


// The lobby on a cluster of two ejabberd nodes with the shipped configuration:
// players on different nodes meet, chat, make and enter a game room and send
// commands; the configuration refuses the names the program refuses; a second
// login of an account ends the first, which says why.
TEST(LobbyCluster, TheShippedConfigurationServesTheProgramOnTwoNodes)
{
    lobbytest::TestLobbyCluster cluster;
    ASSERT_TRUE(cluster.Start(2)) << cluster.Error().toStdString();
    const QByteArray annNick = UniqueName("Ann");
    const QByteArray bobNick = UniqueName("Bob");
    const QByteArray malloryNick = UniqueName("Mal");
    // The lobby room belongs to nobody, whoever enters it first.
    {
        // Mallory's account and forging client use node 2, Ann node 1 and Bob node 2, so lobby
        // events cross between nodes.
        Peer account(cluster.CaFile(), cluster.Port(2));
        ASSERT_TRUE(account.Enter(malloryNick, "m-secret"));
    }
    ForgingClient mallory(cluster.CaFile(), cluster.Port(2), malloryNick, "m-secret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mallory.connected; }, lobbytest::kPatienceMs));
    // Mallory is first into the lobby room and still gets affiliation none.
    const ForgingClient::Seen* first = JoinAndWait(mallory, kDefaultRoom, malloryNick);
    ASSERT_TRUE(first && !first->error);
    EXPECT_EQ(first->affiliation, "none");
    Peer ann(cluster.CaFile(), cluster.Port(1)), bob(cluster.CaFile(), cluster.Port(2));
    ASSERT_TRUE(ann.Enter(annNick));
    ASSERT_TRUE(bob.Enter(bobNick));
    ASSERT_TRUE(ann.log.WaitFor(kUserEntered, bobNick)) << ann.log.Dump().toStdString();
    // Mallory's kick of Ann is answered with an error.
    EXPECT_FALSE(mallory.Answered(mallory.Iq(gloox::IQ::Set, ForgingClient::Room(kDefaultRoom),
                                             Item("muc#admin", "nick", BytesToWire(annNick.toStdString()), "role", "none"))))
        << "kicked a player out of the lobby room";
    ann.client.KR_PublicMessage("hello from node 1");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, annNick + " hello from node 1")) << bob.log.Dump().toStdString();

    // Messages the program would read otherwise pass this server: the
    // program drops them, private commands and lobby lines alike.
    SendHostileMessages(ann, annNick, mallory, false);
    if (HasFatalFailure())
        return;
    // The two-bodied line goes to the lobby room, and its second body is an invitation.
    const int mark = bob.log.Size();
    mallory.SendRaw(TwoBodiedLine(kDefaultRoom, "INVITE_REQUEST#NICK=" + malloryNick.toStdString() + "##"));
    // The room sends it back to its sender too; the next line waits out the
    // room's half second between one occupant's lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mallory.lines.contains("INVITE_REQUEST#NICK=" + malloryNick + "##"); },
                                lobbytest::kPatienceMs));
    QTest::qWait(600);
    mallory.Say(kDefaultRoom, "sync");
    ASSERT_TRUE(bob.log.WaitFor(kChatLine, malloryNick + " sync")) << bob.log.Dump().toStdString();
    // Bob's client shows no chat line after mark except the sync: it drops the two-bodied line.
    for (const auto& event : bob.log.Since(mark))
        EXPECT_TRUE(event.first != kChatLine || event.second == malloryNick + " sync") << event.second.data();

    ann.client.KR_PrivateGameCommand(bobNick, "INVITE_REQUEST#NICK=" + annNick + "##");
    ASSERT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + " INVITE_REQUEST#NICK=" + annNick + "##"));
    // A game room across nodes: Bob makes it on node 2 and Ann enters it from node 1.
    const QByteArray room = "Veltora#" + bobNick + "#" + annNick + "#";
    bob.client.KR_CreateRoom(room, "2");
    ASSERT_TRUE(bob.log.WaitFor(kJoinedNewRoom, room)) << bob.log.Dump().toStdString();
    ann.client.KR_JoinRoom(room);
    ASSERT_TRUE(ann.log.WaitFor(kJoinedRoom, room)) << ann.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kUserEntered, annNick));
    EXPECT_TRUE(RoomList(ann).contains(room)) << ann.log.Dump().toStdString();
    bob.client.KR_PrivateGameCommand(annNick, "DRAWNEW\xFE\xFF");
    ASSERT_TRUE(ann.log.WaitFor(kPrivateCommand, bobNick + " DRAWNEW\xFE\xFF"));

    // Names the program refuses are refused at sign-up, from any client.
    for (const QByteArray& bad : {QByteArray("a#b") + UniqueName(""), "two words" + UniqueName(""),
                                  "back\\slash" + UniqueName(""), QByteArray(17, 'n')}) {
        // Each name the program refuses, 17 characters included, gets some result other than
        // success from the shipped configuration.
        RawSignUp raw(cluster.CaFile(), cluster.Port(2), bad);
        EXPECT_NE(raw.Wait(), gloox::RegistrationSuccess) << bad.toStdString();
    }
    // A nickname with ' / : @ is accepted.
    RawSignUp fine(cluster.CaFile(), cluster.Port(2), "o'N/x:y@z" + UniqueName(""));
    EXPECT_EQ(fine.Wait(), gloox::RegistrationSuccess);
    // Room names that read as games hold two nicknames; a lobby room never reads as one.
    for (const QByteArray& bad : {"Veltora#" + annNick + "#FREE CHIPS at evil.example#",
                                  "Veltora#" + annNick + "#" + bobNick + "#x#", "LobbyVeltora#" + annNick + "#x#"}) {
        // Each is refused with kRoomRefused: an advertisement as the second name, three names, and
        // a lobby prefix.
        ann.client.KR_CreateRoom(bad, "2");
        EXPECT_TRUE(ann.log.WaitFor(kJoinFailed, bad + "\r" + kRoomRefused)) << ann.log.Dump().toStdString();
    }
    // A game's address has one spelling: the program's.
    ExpectOtherSpellingsRefused(mallory, annNick);
    if (HasFatalFailure())
        return;
    // Players' rooms are not kept: a game room asked to be kept is not, and
    // goes with its maker; a private lobby room of the program is made all the same.
    const QByteArray kept = "Veltora#" + malloryNick + "#" + annNick + "#";
    const ForgingClient::Seen* made = JoinAndWait(mallory, kept, malloryNick);
    ASSERT_TRUE(made && !made->error);
    // Here the keep request is refused; the room still goes when Mallory leaves.
    EXPECT_FALSE(mallory.Answered(mallory.Iq(gloox::IQ::Set, ForgingClient::Room(kept), KeepRoomForm())));
    EXPECT_TRUE(RoomList(ann).contains(kept)) << ann.log.Dump().toStdString();
    mallory.Leave(kept);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !RoomList(ann).contains(kept); }, lobbytest::kPatienceMs));
    const QByteArray privateRoom = "LobbyVeltora" + UniqueName("Club");
    // A private lobby room is still made.
    ann.client.KR_CreateRoom(privateRoom, "0");
    EXPECT_TRUE(ann.log.WaitFor(kJoinedNewRoom, privateRoom)) << ann.log.Dump().toStdString();

    // Bob logs in again on the other node: the first login ends and says why.
    Peer again(cluster.CaFile(), cluster.Port(1));
    // With one session per account (the SetSessions default), the new login on node 1 ends Bob's
    // login on node 2. That client reports LoggedInElsewhere and then closes.
    ASSERT_TRUE(again.Enter(bobNick));
    ASSERT_TRUE(bob.log.WaitFor(kError, GlooxLobbyClient::LoggedInElsewhere)) << bob.log.Dump().toStdString();
    ASSERT_TRUE(bob.log.WaitFor(kConnectionClosed));
}

// After a node fails, the script's start brings it back and leaves the
// running node alone, whichever node failed; the node rejoins the cluster:
// players on both nodes meet in the lobby room and reach each other.
TEST(LobbyCluster, StartBringsAFailedNodeBack)
{
    lobbytest::TestLobbyCluster cluster;
    ASSERT_TRUE(cluster.Start(2)) << cluster.Error().toStdString();
    // Node 1 fails first, then node 2.
    for (const int failed : {1, 2}) {
        cluster.Kill(failed);
        ASSERT_TRUE(cluster.StartAgain()) << "node " << failed << ": " << cluster.Error().toStdString();
        const QByteArray annNick = UniqueName("Ann");
        const QByteArray bobNick = UniqueName("Bob");
        // Bob uses the node that kept running (3 - failed) and Ann the restarted one.
        Peer bob(cluster.CaFile(), cluster.Port(3 - failed)), ann(cluster.CaFile(), cluster.Port(failed));
        ASSERT_TRUE(bob.Enter(bobNick)) << "node " << failed;
        ASSERT_TRUE(ann.Enter(annNick)) << "node " << failed;
        EXPECT_TRUE(bob.log.WaitFor(kUserEntered, annNick)) << "node " << failed << "\n" << bob.log.Dump().toStdString();
        ann.client.KR_PrivateGameCommand(bobNick, "PING\xFE\xFF");
        EXPECT_TRUE(bob.log.WaitFor(kPrivateCommand, annNick + " PING\xFE\xFF")) << "node " << failed;
    }
    // With every node running, start changes nothing.
    EXPECT_TRUE(cluster.StartAgain()) << cluster.Error().toStdString();
}
