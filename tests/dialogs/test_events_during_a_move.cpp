// The pauses of a move let the window paint and run queued calls; what comes from
// the lobby meanwhile (an invitation, the partner's commands, a dropped
// connection) waits for the end of the move and then comes in the order it came.
#include <gtest/gtest.h>

#include <QTest>

#include "app/lobby_commands.h"
#include "app/network_commands.h"
#include "net/lobby/fake_lobby.h"
#include "program_fixture.h"

using namespace lobby;

namespace {

QByteArray Frame(const QByteArray& name, const QByteArray& payload = {})
{
    return name + '\xFE' + payload + '\xFF';
}

struct TLobbyWindow : TProgramFixture {
    FakeLobbyServer Server;
    FakeLobbyClient Ann{Server};  // the window's side
    FakeLobbyClient Bob{Server};  // the other player, played by the test
    TNetworkCommands Network;
    TLobbyCommands Lobby{&S.Store, nullptr};
    QStringList Infos;
    std::vector<bool> AskedInAMove;  // per invitation question: whether a move was under way

    TLobbyWindow()
    {
        WindowPauser = nullptr;
        for (auto [client, nick] : {std::pair{&Ann, "Ann"}, std::pair{&Bob, "Bob"}}) {
            Server.AddAccount(nick, "pw");
            client->KR_Connect("lobby.test", 5222);
            client->KR_Login(nick, "pw", "Veltora501");
        }
        Commands.Network = &Network;
        Start();
        Window->CardMovement = false;
        Network.Connect(*Window, Shell);
        Lobby.Connect(*Window, Network.Session());
        Lobby.SetClient(&Ann);
        Lobby.Lobby.Nickname = "Ann";
        TNetworkSession& s = Network.Session();
        s.Inform = [this](const QString& t) { Infos << t; };
        s.Warn = [this](const QString& t) { Infos << "warning: " + t; };
        Lobby.AskInvitation = [this](const QByteArray&) {
            AskedInAMove.push_back(Window->MoveRunning());
            return false;
        };
    }
};

TEST(EventsDuringAMove, AnInvitationIsAskedOnlyOnceTheMoveIsOver)
{
    TLobbyWindow f;
    f.Lobby.Lobby.State = lsInLobby;
    f.Bob.KR_PrivateGameCommand("Ann", "INVITE_REQUEST#NICK=Bob##");
    f.Window->Delay(300);
    EXPECT_TRUE(f.AskedInAMove.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.AskedInAMove.empty(); }, 5000));
    EXPECT_EQ(f.AskedInAMove, std::vector<bool>{false});
}

TEST(EventsDuringAMove, ThePartnersCommandsAndADroppedConnectionWaitForTheEndOfTheMove)
{
    TLobbyWindow f;
    TVelEngine& e = f.Window->Engine();
    f.Lobby.Lobby.State = lsInMatch;
    f.Lobby.Lobby.OpponentName = "Bob";
    f.Network.Session().StartNetworkGame(nrGuest, "Ann", "Bob");
    f.Bob.KR_PrivateGameCommand("Ann", Frame("PLAYERID", "Bob\xFE\xFE" "501"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Network.Session().Game().Status() == csEstablished; }, 5000));
    f.Window->tmWhoseTurnTimer();
    QByteArray deal(1, '1');  // the partner draws first
    for (int slot = 0; slot < MaxPileCards; ++slot)
        deal += static_cast<char>(32 + slot);
    f.Bob.KR_PrivateGameCommand("Ann", Frame("DEAL", deal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.Stock.Count > 0 && e.OpponentToMove && !f.Window->MoveRunning(); }, 5000));

    // The partner draws and then the connection drops, both while a move pauses.
    const int stock = e.Stock.Count;
    const int hand = e.OpponentHand.Count;
    f.Bob.KR_PrivateGameCommand("Ann", Frame("DRAWNEW"));
    f.Server.Drop("Ann");
    f.Window->Delay(300);
    EXPECT_EQ(e.Stock.Count, stock);
    EXPECT_EQ(e.OpponentHand.Count, hand);
    EXPECT_TRUE(e.NetworkGameActive());
    EXPECT_TRUE(f.Infos.isEmpty()) << f.Infos.join('\n').toStdString();

    // After it, the draw and then the end of the game, saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.NetworkGameActive(); }, 5000));
    ASSERT_EQ(f.Infos.size(), 1) << f.Infos.join('\n').toStdString();
    EXPECT_TRUE(f.Infos[0].startsWith("Connection with Bob has been terminated.")) << f.Infos[0].toStdString();
    EXPECT_TRUE(f.Infos[0].contains("The game has been saved as")) << f.Infos[0].toStdString();
}

} // namespace
