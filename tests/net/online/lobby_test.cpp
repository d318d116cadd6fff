// The invitation protocol between two or three programs on the in-memory
// lobby, and the routing of lobby events while the lobby window is closed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

#include "net/lobby/fake_lobby.h"
#include "net/online/lobby.h"

using namespace lobby;

namespace {

void Settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::sendPostedEvents();
}

// One program: its lobby, a client on the fake server and a recording host.
// While WindowOpen is set the host does what the lobby window does with
// private commands (its chat lines are recorded in Lines).
struct Side : ILobbyHost {
    Side(FakeLobbyServer& server, const QByteArray& nick) : client(server)
    {
        lobby.SetClient(&client);
        lobby.SetHost(this);
        EXPECT_EQ(client.KR_Connect("lobby.test", 5222), 0);
        client.KR_Register(nick, "pw", "a", "a", "x@y", 0, "a", "a", "a", "a", "a", kGameIdentifier);
        Settle();
        lobby.SetNickname(nick);
        lobby.State = lsInLobby;
        // No waiting: a partner not yet in the game room counts as gone at
        // once, so a match where the partner is missed ends in Dropped.
        lobby.GameRoomRetryDelay = lobby.PartnerArrivalWait = std::chrono::milliseconds(0);
    }

    void PostInvitation() override
    {
        QTimer::singleShot(0, &lobby, [this] { lobby.WMInvitation(); });
    }
    bool AskAcceptInvitation(const QByteArray& opponent) override
    {
        Asked.push_back(opponent);
        // The message loop runs while the question is open.
        if (WhileAsking)
            std::exchange(WhileAsking, nullptr)();
        Settle();
        const bool yes = Answers.empty() ? false : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return yes;
    }
    bool LobbyWindowOpen() override { return WindowOpen; }
    void ForwardToLobbyWindow(int code, const QByteArray& text) override
    {
        if (code == kPrivateCommand) {
            const QByteArray reply = lobby.HandlePrivateCommand(text);
            if (!reply.isEmpty())
                Lines.push_back(reply);
            if (lobby.State == lsInMatch) {
                // The window closes into the game.
                WindowOpen = false;
                StartNetworkGame(lobby.NetworkRole, lobby.Nickname, lobby.OpponentName);
            }
        } else if (code == kRoomExists) {
            client.KR_JoinRoom(lobby.GameRoom);
        }
    }
    void StartNetworkGame(TNetworkRole role, const QByteArray& own, const QByteArray& opponent) override
    {
        Started.push_back(QByteArray::number(role) + " " + own + " " + opponent);
    }
    void GameCommand(const QByteArray& command) override { Commands.push_back(command); }
    void ConnectionDropped() override { ++Dropped; }
    void EndNetworkGame() override {}
    void ShowLobbyPanel(bool shown) override { PanelShown = shown; }

    FakeLobbyClient client;
    TLobby lobby;
    bool WindowOpen = true;
    std::deque<bool> Answers;
    std::function<void()> WhileAsking;
    QByteArrayList Asked, Lines, Started, Commands;
    int Dropped = 0;
    bool PanelShown = true;
};

QByteArray HostOf(const QByteArray& own, const QByteArray& opponent)
{
    return QByteArray::number(nrHost) + " " + own + " " + opponent;
}
QByteArray GuestOf(const QByteArray& own, const QByteArray& opponent)
{
    return QByteArray::number(nrGuest) + " " + own + " " + opponent;
}

} // namespace

TEST(LobbyInvitation, AcceptedInvitationPairsBothSidesInOneGameRoom)
{
    FakeLobbyServer server;
    Side ann(server, "Ann"), bob(server, "Bob");
    bob.Answers = {true};
    ann.lobby.Invite("Bob");
    Settle();

    EXPECT_EQ(bob.Asked, QByteArrayList{"Ann"});
    EXPECT_EQ(ann.lobby.State, lsInMatch);
    EXPECT_EQ(bob.lobby.State, lsInMatch);
    EXPECT_EQ(ann.Started, QByteArrayList{HostOf("Ann", "Bob")});
    EXPECT_EQ(bob.Started, QByteArrayList{GuestOf("Bob", "Ann")});
    EXPECT_EQ(bob.Lines, QByteArrayList{"[Your opponent accepted, starting match...]"});
    EXPECT_EQ(ann.lobby.GameRoom, "Veltora#Bob#Ann#");
    EXPECT_EQ(server.Occupants("Veltora#Bob#Ann#"), (QByteArrayList{"Bob", "Ann"}));
    // Each found the other in the game room.
    EXPECT_EQ(ann.Dropped, 0);
    EXPECT_EQ(bob.Dropped, 0);
}

TEST(LobbyInvitation, RacesEndWithBothSidesAgreeing)
{
    struct Case {
        const char* name;
        // Runs the race among Ann, Bob and Cid (all in the lobby room).
        std::function<void(Side& ann, Side& bob, Side& cid)> race;
        TLobbyState ann, bob, cid;
        QByteArrayList annLines, bobLines, cidLines;
        QByteArray matchOf;  // "Ann-Bob": the two who play; empty: nobody
    };
    const Case cases[] = {
        {"both invite each other at once",
         [](Side& ann, Side& bob, Side&) {
             ann.lobby.Invite("Bob");
             bob.lobby.Invite("Ann");
         },
         lsInLobby, lsInLobby, lsInLobby,
         {"[Declined Bob because you were being invited.]", "[Sorry, your opponent has declined the invitation.]"},
         {"[Declined Ann because you were being invited.]", "[Sorry, your opponent has declined the invitation.]"},
         {}, ""},
        {"the acceptance arrives after the inviter stopped waiting",
         [](Side& ann, Side& bob, Side&) {
             bob.Answers = {true};
             bob.WhileAsking = [&ann] { ann.lobby.StopWaiting(); };
             ann.lobby.Invite("Bob");
         },
         lsInLobby, lsInLobby, lsInLobby, {}, {"[Sorry, your opponent has canceled the invitation.]"}, {}, ""},
        {"a second invitation while the question is open",
         [](Side& ann, Side& bob, Side& cid) {
             bob.Answers = {true};
             bob.WhileAsking = [&cid] { cid.lobby.Invite("Bob"); };
             ann.lobby.Invite("Bob");
         },
         lsInMatch, lsInMatch, lsInLobby, {},
         {"[Declined Cid because you were being invited.]", "[Your opponent accepted, starting match...]"},
         {"[Sorry, your opponent has declined the invitation.]"}, "Ann-Bob"},
        {"a second invitation after the acceptance, before the confirmation",
         [](Side& ann, Side& bob, Side& cid) {
             bob.Answers = {true};
             ann.lobby.Invite("Bob");
             // Bob's acceptance is on its way to Ann when Cid's request comes in.
             QTimer::singleShot(0, &cid.lobby, [&cid] { cid.lobby.Invite("Bob"); });
         },
         lsInMatch, lsInMatch, lsInLobby, {},
         {"[Declined Cid because you were being invited.]", "[Your opponent accepted, starting match...]"},
         {"[Sorry, your opponent has declined the invitation.]"}, "Ann-Bob"},
        {"a late answer from a player invited earlier",
         [](Side& ann, Side& bob, Side& cid) {
             bob.Answers = {true};
             cid.Answers = {true};
             bob.WhileAsking = [&ann] {
                 ann.lobby.StopWaiting();
                 ann.lobby.Invite("Cid");
             };
             ann.lobby.Invite("Bob");
         },
         lsInMatch, lsInLobby, lsInMatch, {}, {"[Sorry, your opponent has canceled the invitation.]"},
         {"[Your opponent accepted, starting match...]"}, "Ann-Cid"},
        {"a late refusal from a player invited earlier",
         [](Side& ann, Side& bob, Side& cid) {
             bob.Answers = {false};
             cid.Answers = {true};
             bob.WhileAsking = [&ann] {
                 ann.lobby.StopWaiting();
                 ann.lobby.Invite("Cid");
             };
             ann.lobby.Invite("Bob");
         },
         lsInMatch, lsInLobby, lsInMatch, {}, {}, {"[Your opponent accepted, starting match...]"}, "Ann-Cid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLobbyServer server;
        Side ann(server, "Ann"), bob(server, "Bob"), cid(server, "Cid");
        c.race(ann, bob, cid);
        Settle();
        EXPECT_EQ(ann.lobby.State, c.ann);
        EXPECT_EQ(bob.lobby.State, c.bob);
        EXPECT_EQ(cid.lobby.State, c.cid);
        EXPECT_EQ(ann.Lines, c.annLines);
        EXPECT_EQ(bob.Lines, c.bobLines);
        EXPECT_EQ(cid.Lines, c.cidLines);
        for (Side* side : {&ann, &bob, &cid}) {
            EXPECT_EQ(side->Dropped, 0);
            EXPECT_FALSE(side->lobby.BeingInvited);
            // Nobody waits for an answer that will not come.
            EXPECT_NE(side->lobby.State, lsAccepted);
            EXPECT_NE(side->lobby.State, lsInviting);
        }
        if (c.matchOf == "Ann-Bob") {
            EXPECT_EQ(ann.Started, QByteArrayList{HostOf("Ann", "Bob")});
            EXPECT_EQ(bob.Started, QByteArrayList{GuestOf("Bob", "Ann")});
            EXPECT_TRUE(cid.Started.isEmpty());
        } else if (c.matchOf == "Ann-Cid") {
            EXPECT_EQ(ann.Started, QByteArrayList{HostOf("Ann", "Cid")});
            EXPECT_EQ(cid.Started, QByteArrayList{GuestOf("Cid", "Ann")});
            EXPECT_TRUE(bob.Started.isEmpty());
        } else {
            EXPECT_TRUE(ann.Started.isEmpty() && bob.Started.isEmpty() && cid.Started.isEmpty());
        }
        // Whoever is back in the lobby sits in the lobby room again.
        for (Side* side : {&ann, &bob, &cid}) {
            if (side->lobby.State == lsInLobby) {
                EXPECT_TRUE(server.Occupants(kDefaultLobbyRoom).contains(side->lobby.Nickname))
                    << side->lobby.Nickname.toStdString();
            }
        }
    }
}

TEST(LobbyInvitation, CommandsThatDoNotNameTheirSenderAreIgnored)
{
    FakeLobbyServer server;
    Side ann(server, "Ann"), eve(server, "Eve");
    // Eve claims to be Bob.
    eve.client.KR_PrivateGameCommand("Ann", "INVITE_REQUEST#NICK=Bob##");
    Settle();
    EXPECT_FALSE(ann.lobby.BeingInvited);
    EXPECT_TRUE(ann.Asked.isEmpty());

    // Eve answers in Bob's place (Bob is away and never answers).
    ann.lobby.Invite("Bob");
    eve.client.KR_PrivateGameCommand("Ann", "INVITE_ACCEPT#NICK=Bob##");
    eve.client.KR_PrivateGameCommand("Ann", "INVITE_DECLINED##");
    Settle();
    EXPECT_EQ(ann.lobby.State, lsInviting);
    EXPECT_TRUE(ann.Lines.isEmpty());
}

// The inviter is gone before the invited player says Yes: the wait for the
// confirmation ends, and the invited player is back in the lobby room.
TEST(LobbyInvitation, AnAcceptanceNeverConfirmedEnds)
{
    FakeLobbyServer server;
    Side ann(server, "Ann"), bob(server, "Bob");
    bob.WindowOpen = false;
    bob.lobby.ConfirmationWait = std::chrono::milliseconds(20);
    QByteArrayList changes;
    QObject::connect(&bob.lobby, &TLobby::StateChanged, [&](const QByteArray& line) { changes.push_back(line); });
    bob.Answers = {true};
    bob.WhileAsking = [&server] { server.Drop("Ann"); };
    ann.lobby.Invite("Bob");
    Settle();
    EXPECT_EQ(bob.lobby.State, lsAccepted);
    EXPECT_EQ(changes, QByteArrayList{""});
    QTest::qWait(100);
    EXPECT_EQ(bob.lobby.State, lsInLobby);
    EXPECT_EQ(changes, (QByteArrayList{"", "[Sorry, your opponent did not answer.]"}));
    EXPECT_TRUE(server.Occupants(kDefaultLobbyRoom).contains("Bob"));
    EXPECT_EQ(bob.Dropped, 0);
}

TEST(LobbyRouting, WithTheWindowClosedOnlyTheMatchPartnerCanEndTheGame)
{
    FakeLobbyServer server;
    Side ann(server, "Ann"), bob(server, "Bob"), cid(server, "Cid");
    for (Side* side : {&ann, &bob, &cid})
        side->WindowOpen = false;

    // Someone leaving the lobby room while Ann idles does not log her out.
    server.Drop("Cid");
    Settle();
    EXPECT_EQ(ann.lobby.State, lsInLobby);
    EXPECT_EQ(ann.Dropped, 0);
    EXPECT_FALSE(ann.client.Calls().contains("KR_Disconnect"));

    // An invitation with the window closed: the question, then the match.
    bob.Answers = {true};
    ann.WindowOpen = true;  // the inviter waits in the lobby window
    ann.lobby.Invite("Bob");
    Settle();
    ASSERT_EQ(bob.lobby.State, lsInMatch);
    EXPECT_EQ(bob.Started, QByteArrayList{GuestOf("Bob", "Ann")});

    // Game commands: the partner's go to the game byte for byte, a third
    // player's are dropped.
    Side dan(server, "Dan");
    dan.client.KR_PrivateGameCommand("Bob", "PLAYERID forged");
    ann.client.KR_PrivateGameCommand("Bob", "RULES\xfe\r\x95 x");
    Settle();
    EXPECT_EQ(bob.Commands, QByteArrayList{"RULES\xfe\r\x95 x"});

    // A third player leaving the room does not end the match; the partner does.
    server.Drop("Dan");
    Settle();
    EXPECT_EQ(bob.Dropped, 0);
    server.Drop("Ann");
    Settle();
    EXPECT_EQ(bob.Dropped, 1);

    // A lost connection takes the lobby offline and hides the panel.
    server.Drop("Bob");
    Settle();
    EXPECT_EQ(bob.lobby.State, lsOffline);
    EXPECT_FALSE(bob.PanelShown);
}

// The partner drops in the first moments of a match, before both are in the
// game room, so no 2072 of the partner can come: the match still ends. A
// partner who plays but whose entry never shows (a clustered server made the
// game room twice, once for each login of the account) is no partner gone.
TEST(LobbyRouting, APartnerGoneBeforeTheGameRoomEndsTheMatch)
{
    struct Case {
        const char* name;
        TNetworkRole ownRole;
        // What the partner Bob does after Ann's first step, on a bare client.
        std::function<void(FakeLobbyServer&, FakeLobbyClient& bob)> partner;
        int joins;  // Ann's joins of the game room
        int dropped = 1;
    };
    const Case cases[] = {
        {"Ann invites; Bob accepts and is gone before making the game room", nrHost,
         [](FakeLobbyServer& server, FakeLobbyClient& bob) {
             bob.KR_PrivateGameCommand("Ann", "INVITE_ACCEPT#NICK=Bob##");
             server.Drop("Bob");
         },
         TLobby::GameRoomJoins},
        {"Ann invites; Bob makes the game room, accepts and is gone", nrHost,
         [](FakeLobbyServer& server, FakeLobbyClient& bob) {
             bob.KR_CreateRoom("Veltora#Bob#Ann#", "2");
             Settle();
             bob.KR_PrivateGameCommand("Ann", "INVITE_ACCEPT#NICK=Bob##");
             server.Drop("Bob");
         },
         TLobby::GameRoomJoins},
        {"Bob invites; Ann accepts, Bob confirms and is gone before coming in", nrGuest,
         [](FakeLobbyServer& server, FakeLobbyClient& bob) {
             bob.KR_PrivateGameCommand("Ann", "INVITE_CONFIRMED##");
             server.Drop("Bob");
         },
         0},
        {"Bob invites; Ann accepts, Bob confirms, comes in and leaves at once", nrGuest,
         [](FakeLobbyServer& server, FakeLobbyClient& bob) {
             bob.KR_PrivateGameCommand("Ann", "INVITE_CONFIRMED##");
             bob.KR_JoinRoom("Veltora#Ann#Bob#");
             server.Drop("Bob");
         },
         0},
        {"Bob invites; Ann accepts, Bob confirms and deals, never seen in the game room", nrGuest,
         [](FakeLobbyServer&, FakeLobbyClient& bob) {
             bob.KR_PrivateGameCommand("Ann", "INVITE_CONFIRMED##");
             bob.KR_PrivateGameCommand("Ann", "PLAYERID\xFE" "Bob\xFE\xFE" "501\xFE");
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLobbyServer server;
        Side ann(server, "Ann");
        ann.WindowOpen = c.ownRole == nrHost;  // the inviter waits in the lobby window
        FakeLobbyClient bob(server);
        ASSERT_EQ(bob.KR_Connect("lobby.test", 5222), 0);
        bob.KR_Register("Bob", "pw", "a", "a", "x@y", 0, "a", "a", "a", "a", "a", kGameIdentifier);
        Settle();
        if (c.ownRole == nrHost) {
            ann.lobby.Invite("Bob");
        } else {
            ann.Answers = {true};
            bob.KR_PrivateGameCommand("Ann", "INVITE_REQUEST#NICK=Bob##");
        }
        Settle();
        c.partner(server, bob);
        for (int i = 0; i < 4; ++i)
            Settle();

        EXPECT_EQ(ann.lobby.State, lsInMatch);
        EXPECT_EQ(ann.Started.size(), 1);
        EXPECT_EQ(ann.Dropped, c.dropped);
        EXPECT_EQ(ann.client.Calls().count("KR_JoinRoom " + ann.lobby.GameRoom), c.joins);
    }
}

// One game, one partner: both sides keep to the copy of the partner's account
// that agreed the match (a server may let an account log in twice); an
// invitation command from the partner during the match is no game command
// and never merges with the next one; an invited player whose game room is
// there already enters it; a connection closed with a reason gives it once.
TEST(LobbyRouting, OneGameOnePartner)
{
    FakeLobbyServer server;
    Side ann(server, "Ann"), bob(server, "Bob");
    for (Side* side : {&ann, &bob})
        side->WindowOpen = false;
    // The game room is there before the invitation (another copy of Bob made it).
    ann.client.KR_CreateRoom("Veltora#Bob#Ann#", "2");
    Settle();
    bob.Answers = {true};
    ann.WindowOpen = true;
    ann.lobby.Invite("Bob");
    Settle();
    ASSERT_EQ(ann.lobby.State, lsInMatch);
    ASSERT_EQ(bob.lobby.State, lsInMatch);
    EXPECT_TRUE(bob.client.Calls().contains("KR_JoinRoom Veltora#Bob#Ann#")) << bob.client.Calls().join('\n').data();
    EXPECT_TRUE(server.Occupants("Veltora#Bob#Ann#").contains("Bob"));
    EXPECT_TRUE(ann.client.Calls().contains("KeepPartnerCopy Bob"));
    EXPECT_TRUE(bob.client.Calls().contains("KeepPartnerCopy Ann"));

    ann.WindowOpen = false;
    const qsizetype mark = ann.client.Calls().size();
    for (const char* late : {"INVITE_ACCEPT#NICK=Bob##", " INVITE_DECLINED##", "INVITE_REQUEST#NICK=Bob##"})
        bob.client.KR_PrivateGameCommand("Ann", late);
    bob.client.KR_PrivateGameCommand("Ann", "DRAWNEW\xFE\xFF");
    Settle();
    EXPECT_EQ(ann.Commands, QByteArrayList{"DRAWNEW\xFE\xFF"});
    // Nor is it answered: the answer would reach the partner's game.
    EXPECT_EQ(ann.client.Calls().mid(mark), QByteArrayList{}) << ann.client.Calls().join('\n').data();

    // Why the lobby closed the connection, for the game's message: once.
    ann.lobby.WMLobbyEvent(kError, "This user has logged in somewhere else, which ended this login.");
    EXPECT_EQ(ann.lobby.TakeClosingReason(), "This user has logged in somewhere else, which ended this login.");
    EXPECT_EQ(ann.lobby.TakeClosingReason(), "");
}
