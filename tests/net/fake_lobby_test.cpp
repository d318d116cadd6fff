// The in-memory lobby behaves as the real one does for the program's tests.
#include <gtest/gtest.h>

#include "lobby_server.h"
#include "net/lobby/fake_lobby.h"

using namespace lobby;
using lobbytest::EventLog;

namespace {

struct FakePeer {
    // client is declared before log, so it is built first and log can attach to it.
    explicit FakePeer(FakeLobbyServer& server) : client(server), log(client) {}
    void Enter(const QByteArray& nick)
    {
        ASSERT_EQ(client.KR_Connect("lobby.test", 5222), 0);
        client.KR_Login(nick, "pw", "Veltora501");
        // Flush gathers the login reply; a kNoSuchUser answer makes Enter register the nick
        // instead, so it works whether or not the account exists.
        log.Flush();
        if (log.Count(kNoSuchUser) > 0)
            client.KR_Register(nick, "pw", "a", "a", "x@y", 0, "a", "a", "a", "a", "a", "Veltora501");
        ASSERT_TRUE(log.WaitFor(kLoginAccepted, nick, 1000));
        ASSERT_TRUE(log.WaitFor(kJoinedRoom, "LOBBY-Veltora501", 1000));
    }
    FakeLobbyClient client;
    EventLog log;
};

}  // namespace

TEST(FakeLobby, LoginSignUpAndRefusals)
{
    FakeLobbyServer server;
    server.AddAccount("Ann", "pw");
    FakePeer peer(server);
    EXPECT_LT(peer.client.KR_Connect("elsewhere", 5222), 0);
    ASSERT_EQ(peer.client.KR_Connect("lobby.test", 5222), 0);

    // The first two cases show names compare without case: a wrong password on an existing account
    // is answered as no such user, and registering the same name in lower case is refused as
    // taken.
    const struct {
        QByteArray nick, password;
        bool registering;
        int code;
    } cases[] = {
        {"ann", "wrong", false, kNoSuchUser},
        {"ann", "wrong", true, kNameTaken},
        {"Seventeen_chars_x", "pw", true, kNameTooLong},
        {"Newbie", "pw", false, kNoSuchUser},
        // Names the game rooms or the account names cannot carry, as the real lobby refuses them.
        {"a#b", "pw", true, kError},
        {"back\\slash", "pw", true, kError},
        {"two words", "pw", true, kError},
        {"a#b", "pw", false, kNoSuchUser},
    };
    for (const auto& c : cases) {
        if (c.registering)
            peer.client.KR_Register(c.nick, c.password, "a", "a", "x@y", 0, "a", "a", "a", "a", "a", "Veltora501");
        else
            peer.client.KR_Login(c.nick, c.password, "Veltora501");
        // kError refusals carry kNicknameRefused as their text; every other answer carries the
        // nick.
        const QByteArray text = c.code == kError ? QByteArray(kNicknameRefused) : c.nick;
        EXPECT_TRUE(peer.log.WaitFor(c.code, text, 1000)) << c.nick.toStdString() << " " << c.code;
    }
    // A refused registration leaves no account behind.
    EXPECT_FALSE(server.HasAccount("a#b"));
    FakePeer first(server), second(server);
    first.Enter("Ann");
    ASSERT_EQ(second.client.KR_Connect("lobby.test", 5222), 0);
    // A second login under the same name in other letters is refused while the first login holds
    // it.
    second.client.KR_Login("ANN", "pw", "Veltora501");
    EXPECT_TRUE(second.log.WaitFor(kAlreadyLoggedIn, "ANN", 1000));
}

TEST(FakeLobby, RoomsChatAndPrivateCommands)
{
    FakeLobbyServer server;
    server.SetMotd("Hello\nWorld");
    FakePeer ann(server), bob(server), eve(server);
    ann.Enter("Ann");
    bob.Enter("Bob");
    eve.Enter("Eve");
    ann.client.KR_GetMOTD();
    EXPECT_TRUE(ann.log.WaitFor(kMotdLine, "World", 1000));

    // A missing room fails with its name, a carriage return and the reason.
    bob.client.KR_JoinRoom("LobbyVeltoraX");
    EXPECT_TRUE(bob.log.WaitFor(kJoinFailed, "LobbyVeltoraX\rmissing", 1000));
    // The test expects a game room to refuse a nick its name does not list, while the listed nicks
    // may create and join it.
    eve.client.KR_CreateRoom("Veltora#Bob#Ann#", "2");
    EXPECT_TRUE(eve.log.WaitFor(kJoinFailed, "Veltora#Bob#Ann#\rrefused", 1000));
    bob.client.KR_CreateRoom("Veltora#Bob#Ann#", "2");
    EXPECT_TRUE(bob.log.WaitFor(kJoinedNewRoom, "Veltora#Bob#Ann#", 1000));
    // Creating the room takes its creator out of the lobby room, which the others see as a
    // departure.
    EXPECT_TRUE(ann.log.WaitFor(kUserLeft, "Bob", 1000));
    eve.client.KR_JoinRoom("Veltora#Bob#Ann#");
    EXPECT_TRUE(eve.log.WaitFor(kJoinFailed, "Veltora#Bob#Ann#\rrefused", 1000));
    ann.client.KR_JoinRoom("Veltora#Bob#Ann#");
    EXPECT_TRUE(ann.log.WaitFor(kJoinedRoom, "Veltora#Bob#Ann#", 1000));
    EXPECT_TRUE(bob.log.WaitFor(kUserEntered, "Ann", 1000));

    ann.client.KR_PublicMessage("hi");
    // A chat line arrives as the sender's nick, a space and the message.
    EXPECT_TRUE(bob.log.WaitFor(kChatLine, "Ann hi", 1000));
    // Addressed in lower case, the command still arrives, its bytes passed as they are; Calls()
    // records each call as text.
    ann.client.KR_PrivateGameCommand("bob", "DISCARD\xFE" "5\xFF");
    EXPECT_TRUE(bob.log.WaitFor(kPrivateCommand, "Ann DISCARD\xFE" "5\xFF", 1000));
    EXPECT_EQ(ann.client.Calls().last(), "KR_PrivateGameCommand bob DISCARD\xFE" "5\xFF");

    server.Drop("Ann");
    EXPECT_TRUE(ann.log.WaitFor(kConnectionClosed, {}, 1000));
    // Others see the dropped user first leave the room, then go.
    EXPECT_TRUE(bob.log.WaitFor(kUserLeft, "Ann", 1000));
    EXPECT_TRUE(bob.log.WaitFor(kUserGone, "Ann", 1000));
}

TEST(FakeLobby, ConnectionClosedOnlyOnce)
{
    FakeLobbyServer server;
    FakePeer ann(server);
    ann.Enter("Ann");
    server.Shutdown();
    ann.client.KR_Disconnect();
    ann.client.KR_Disconnect();
    // A server shutdown and two disconnects still report kConnectionClosed only once.
    ann.log.Flush();
    EXPECT_EQ(ann.log.Count(kConnectionClosed), 1);
    // An unreachable server refuses new connections.
    server.SetReachable(false);
    EXPECT_LT(ann.client.KR_Connect("lobby.test", 5222), 0);
}
