// Two programs meet on a real lobby server (prosody on 127.0.0.1): both log
// in through the lobby window, one invites, the other accepts from the
// question, the first hand is dealt on both tables, a chat line crosses, one
// side disconnects and the other saves the game and says where.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "app/lobby_commands.h"
#include "app/network_commands.h"
#include "lobby_server.h"
#include "net/lobby/gloox_lobby_client.h"
#include "program_fixture.h"

using namespace lobby;

namespace {

// Runs Step on the lobby window every few milliseconds until it answers true.
void Every(TfmLobbyKR& window, std::function<bool(TfmLobbyKR&)> step)
{
    auto* timer = new QTimer(&window);
    timer->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, step, ticks] {
        if (step(window)) {
            timer->stop();
        } else if (++*ticks == 1000) {
            // Twenty seconds without getting there: give up and say where it stood.
            ADD_FAILURE() << window.mmChat->toPlainText().toStdString();
            timer->stop();
            window.ShowErrorAndDisconnect({});
            window.reject();
        }
    });
    timer->start();
}

bool Lists(const QListWidget* list, const QString& name)
{
    return !list->findItems(name, Qt::MatchExactly).isEmpty();
}

void KeepScreenshot(QWidget& w, const QString& name)
{
    const QByteArray dir = qgetenv("VELTORA_ARTIFACT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

struct TPlayer : TProgramFixture {
    QByteArray Nick;
    TRunPasswordStore Keyring{true};
    GlooxLobbyClient Client;
    TNetworkCommands Network;
    TLobbyCommands Lobby{&S.Store, &Keyring};
    QStringList Infos;
    QStringList ChatLines;

    TPlayer(lobbytest::TestLobbyServer& server, const QByteArray& nick)
        : Nick(nick), Client(LobbyClientOptions{server.CaFile(), "localhost", {}, lobbytest::kPatienceMs, 60000})
    {
        S.Store.WriteValue("Network\\Server", "127.0.0.1");
        S.Store.WriteValue("Network\\Port", std::int32_t{server.Port()});
        S.Store.WriteValue("Network\\Username", nick.toStdString());
        Keyring.Write(LobbyPasswordKey("127.0.0.1", QString::fromLatin1(nick)), "secret-" + nick);
        Commands.Network = &Network;
        Start();
        Network.Connect(*Window, Shell);
        Lobby.Connect(*Window, Network.Session());
        Lobby.SetClient(&Client);
        TNetworkSession& s = Network.Session();
        s.Inform = [this](const QString& t) { Infos << t; };
        s.Warn = [this](const QString& t) { Infos << "warning: " + t; };
        s.Confirm = [](const QString&) { return true; };
        QObject::connect(&s, &TNetworkSession::chatLine, [this](const QByteArray& line) { ChatLines << line; });
    }
    TVelEngine& E() { return Window->Engine(); }
};

} // namespace

TEST(OnlinePlay, TwoPlayersMeetPlayAndOneDisconnects)
{
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TPlayer ann(server, "Ann"), bob(server, "Bob");

    // Bob logs in by himself (as with "/ip:") and leaves the window, staying available.
    bob.Lobby.BeforeShow = [](TfmLobbyKR& w) {
        Every(w, [](TfmLobbyKR& w) {
            if (!Lists(w.lbLobby, "Bob"))
                return false;
            w.btClose->click();
            return true;
        });
    };
    bob.Lobby.OpenLobby(true);
    ASSERT_EQ(bob.Lobby.Lobby.State, lsInLobby);
    EXPECT_TRUE(bob.Lobby.LobbyPanelShown);
    QStringList asked;
    bob.Lobby.AskInvitation = [&asked](const QByteArray& opponent) {
        asked << QString::fromLatin1(opponent);
        return true;
    };

    // Ann logs in, sees Bob and invites him; the window closes into the game.
    QString annChat;
    ann.Lobby.BeforeShow = [&annChat](TfmLobbyKR& w) {
        Every(w, [&annChat](TfmLobbyKR& w) {
            if (w.btLogin->isEnabled())
                w.btLogin->click();
            if (!Lists(w.lbLobby, "Bob"))
                return false;
            w.lbLobby->setCurrentItem(w.lbLobby->findItems("Bob", Qt::MatchExactly)[0]);
            if (!w.btInvite->isEnabled())
                return false;
            KeepScreenshot(w, "lobby-window");
            annChat = w.mmChat->toPlainText();
            w.btInvite->click();
            return true;
        });
    };
    ann.Lobby.OpenLobby(false);
    EXPECT_TRUE(annChat.contains("Connected with the Veltora game lobby.")) << annChat.toStdString();
    EXPECT_EQ(asked, QStringList{"Ann"});
    EXPECT_EQ(ann.Lobby.Lobby.State, lsInMatch);
    EXPECT_FALSE(ann.Lobby.LobbyPanelShown);

    // The handshake and the first deal reach both tables.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ann.Network.Session().Game().Status() == csEstablished &&
                   bob.Network.Session().Game().Status() == csEstablished && bob.E().Stock.Count == ann.E().Stock.Count;
        },
        lobbytest::kPatienceMs))
        << ann.Infos.join('\n').toStdString() << bob.Infos.join('\n').toStdString();
    EXPECT_EQ(bob.Lobby.Lobby.State, lsInMatch);
    EXPECT_EQ(ann.E().Stock.Count, bob.E().Stock.Count);
    EXPECT_EQ(ann.E().PlayerHand.Count, bob.E().OpponentHand.Count);
    EXPECT_TRUE(ann.Network.Session().Game().NetworkGameActive());
    EXPECT_TRUE(bob.Network.Session().Game().NetworkGameActive());
    ann.Window->resize(800, 600);
    KeepScreenshot(*ann.Window, "table-host");
    KeepScreenshot(*bob.Window, "table-guest");

    // A chat line crosses.
    ann.Network.Session().Game().SendGameCommand(ntChat, "hello Bob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.ChatLines.join('\n').contains("hello Bob"); }, lobbytest::kPatienceMs))
        << bob.ChatLines.join('\n').toStdString();

    // Ann disconnects once both are in the game room (Bob may still be retrying
    // the join of a room Ann had not made yet): Bob's game is saved and he is
    // told where.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ann.Lobby.Lobby.CurrentRoom() == ann.Lobby.Lobby.GameRoom &&
                   bob.Lobby.Lobby.CurrentRoom() == bob.Lobby.Lobby.GameRoom;
        },
        lobbytest::kPatienceMs))
        << ann.Lobby.Lobby.CurrentRoom().toStdString() << " / " << bob.Lobby.Lobby.CurrentRoom().toStdString() << " / "
        << bob.Lobby.Lobby.GameRoom.toStdString();
    ann.Shell.MenuCommand("miStopWaitingClick");
    EXPECT_EQ(ann.Lobby.Lobby.State, lsOffline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bob.Infos.isEmpty(); }, lobbytest::kPatienceMs))
        << bob.Lobby.Lobby.CurrentRoom().toStdString() << " / " << bob.Lobby.Lobby.GameRoom.toStdString();
    const QString prefix = "Connection with Ann has been terminated.\rThe game has been saved as\r";
    ASSERT_TRUE(bob.Infos[0].startsWith(prefix)) << bob.Infos[0].toStdString();
    EXPECT_TRUE(QFile::exists(bob.Infos[0].mid(prefix.size())));
    EXPECT_FALSE(bob.Network.Session().Game().NetworkGameActive());
    EXPECT_EQ(bob.Lobby.Lobby.State, lsOffline);
}
