// A network game in the real main window: the partner is a second client of the
// in-memory lobby that answers by hand. Status panel, Network menu, the Rules
// dialog's "RULES" and the save of an interrupted game.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "app/chat_commands.h"
#include "app/network_commands.h"
#include "dialogs/rule_differences.h"
#include "dialogs/rules.h"
#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "net/lobby/fake_lobby.h"
#include "program_fixture.h"
#include "support/fakes.h"

using namespace lobby;

namespace {

QByteArray Frame(const QByteArray& name, const QByteArray& payload = {})
{
    return name + '\xFE' + payload + '\xFF';
}

QByteArray FrameName(const QByteArray& frame)
{
    return frame.left(frame.indexOf('\xFE'));
}

struct TNetworkWindow : TProgramFixture {
    FakeLobbyServer Server;
    FakeLobbyClient Ann{Server};  // the window's side
    FakeLobbyClient Bob{Server};  // the partner, played by the test
    TNetworkCommands Network;
    TChatCommands Chat{S.Store};
    QByteArrayList BobGot;  // frames from Ann, by name
    QStringList Infos;
    bool ConfirmAnswer = true;

    TNetworkWindow()
    {
        for (auto [client, nick] : {std::pair{&Ann, "Ann"}, std::pair{&Bob, "Bob"}}) {
            Server.AddAccount(nick, "pw");
            client->KR_Connect("lobby.test", 5222);
            client->KR_Login(nick, "pw", "Veltora501");
        }
        QObject::connect(&Bob, &ILobbyClient::lobbyEvent, [this](int code, const QByteArray& text) {
            if (code == kPrivateCommand && text.startsWith("Ann "))
                BobGot << FrameName(text.mid(4));
        });
        Commands.Network = &Network;
        Commands.Chat = &Chat;
        Start();
        Network.Connect(*Window, Shell);
        Chat.Connect(*Window, Network.Session());
        TNetworkSession& s = Network.Session();
        s.SetLobbyClient(&Ann);
        s.Inform = [this](const QString& t) { Infos << t; };
        s.Warn = [this](const QString& t) { Infos << "warning: " + t; };
        s.Confirm = [this](const QString&) { return ConfirmAnswer; };
    }
    QString Panel() const { return Window->StatusPanel(0)->text(); }
    bool MenusOn() const
    {
        return Window->miStopWaiting->isEnabled() && Window->miShowRuleDifferences->isEnabled() &&
               Window->miChatWindowontop->isEnabled();
    }
    // Ann is invited by Bob, who then greets her.
    void Handshake()
    {
        Network.Session().StartNetworkGame(nrGuest, "Ann", "Bob");
        Bob.KR_PrivateGameCommand("Ann", Frame("PLAYERID", "Bob\xFE\xFE" "501"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return BobGot.contains("RULES"); }, 2000));
    }
    void Deal()
    {
        QByteArray deal(1, '1');
        for (int slot = 0; slot < MaxPileCards; ++slot)
            deal += static_cast<char>(32 + slot);
        Bob.KR_PrivateGameCommand("Ann", Frame("DEAL", deal));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Window->Engine().Stock.Count > 0; }, 2000));
    }
};

TEST(NetworkInTheWindow, StatusMenusRulesAndDisconnect)
{
    TNetworkWindow f;
    EXPECT_FALSE(f.MenusOn());
    f.Network.Session().StartNetworkGame(nrGuest, "Ann", "Bob");
    EXPECT_EQ(f.Panel(), "Waiting for connection...");
    EXPECT_TRUE(f.MenusOn());
    f.Bob.KR_PrivateGameCommand("Ann", Frame("PLAYERID", "Bob\xFE\xFE" "501"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.BobGot.contains("RULES"); }, 2000));
    EXPECT_EQ(f.BobGot, (QByteArrayList{"PLAYERID", "RULES"}));
    EXPECT_EQ(f.Panel(), "Connection established with Bob");

    // OK in the Rules dialog sends the rules again.
    f.BobGot.clear();
    f.Commands.Dialogs.BeforeShow = [](QWidget* d) { AnswerWith(static_cast<TfmRules*>(d)->bnOK); };
    f.Shell.MenuCommand("miRulesClick");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.BobGot.contains("RULES"); }, 2000));

    // "Rule Differences" before the partner's rules: every rule listed.
    f.Shell.MenuCommand("miShowRuleDifferencesClick");
    TfmRuleDifferences* rd = f.Network.RuleDifferencesWindow();
    ASSERT_NE(rd, nullptr);
    EXPECT_TRUE(rd->isVisible());
    EXPECT_EQ(rd->lvRules->topLevelItemCount(), RuleFieldCount);
    EXPECT_FALSE(rd->bnUseOpp->isEnabled());
    // The partner's other rules: one row, and "Use Opponent's Rules" takes them,
    // sends them back and takes the window away.
    TRuleSettings theirs = f.Window->Engine().Rules;
    theirs.NumberOfCards = theirs.NumberOfCards == 2 ? 1 : 2;
    f.BobGot.clear();
    f.Bob.KR_PrivateGameCommand("Ann", Frame("RULES", QByteArray::fromStdString(TNetworkGame::BuildRulesText(theirs))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rd->lvRules->topLevelItemCount() == 1; }, 2000));
    EXPECT_EQ(rd->lvRules->topLevelItem(0)->text(0), "Number of Cards drawn each turn");
    ASSERT_TRUE(rd->bnUseOpp->isEnabled());
    rd->bnUseOpp->click();
    EXPECT_EQ(f.Window->Engine().Rules, theirs);
    EXPECT_FALSE(rd->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.BobGot.contains("RULES"); }, 2000));
    // The partner's equal rules leave the window away.
    f.Bob.KR_PrivateGameCommand(
        "Ann", Frame("RULES", QByteArray::fromStdString(TNetworkGame::BuildRulesText(f.Window->Engine().Rules))));
    QTest::qWait(20);
    EXPECT_FALSE(rd->isVisible());
    EXPECT_FALSE(f.Window->Engine().RuleDifferencesPending);

    // "Disconnect": No keeps the game, Yes ends it and leaves the lobby.
    f.ConfirmAnswer = false;
    f.Shell.MenuCommand("miStopWaitingClick");
    EXPECT_TRUE(f.Window->Engine().NetworkGameActive());
    f.ConfirmAnswer = true;
    f.Shell.MenuCommand("miStopWaitingClick");
    EXPECT_FALSE(f.Window->Engine().NetworkGameActive());
    EXPECT_EQ(f.Panel(), "Not connected");
    EXPECT_FALSE(f.MenusOn());
    EXPECT_TRUE(f.Window->HintShowing);
    EXPECT_TRUE(f.Ann.Calls().contains("KR_Disconnect"));
    // Outside a network game the Rules dialog sends nothing.
    f.BobGot.clear();
    f.Shell.MenuCommand("miRulesClick");
    QTest::qWait(20);
    EXPECT_TRUE(f.BobGot.isEmpty());
}

// "Chat window always on top" during a game: the open chat window, the window's
// flag and the stored setting follow the item, and the next game's chat window
// starts as it was left.
TEST(NetworkInTheWindow, ChatWindowOnTopFollowsTheMenuItem)
{
    TNetworkWindow f;
    QAction* item = f.Window->miChatWindowontop;
    auto onTop = [](const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    f.Handshake();
    TfmChat* chat = f.Chat.fmChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(onTop(chat));
    for (const bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        item->trigger();
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_EQ(onTop(chat), on);
        EXPECT_TRUE(chat->isVisible());
        EXPECT_EQ(f.Window->ChatOnTop, on);
        EXPECT_EQ(f.S.Store.ReadBool("Network\\Chat on Top", !on), on);
    }

    f.Shell.MenuCommand("miStopWaitingClick");
    EXPECT_EQ(f.Chat.fmChat(), nullptr);
    EXPECT_FALSE(item->isEnabled());

    f.Network.Session().StartNetworkGame(nrGuest, "Ann", "Bob");
    ASSERT_NE(f.Chat.fmChat(), nullptr);
    EXPECT_FALSE(onTop(f.Chat.fmChat()));
}

// A dropped connection and a flood both end the game and leave it, loadable,
// in the data folder under the two nicknames.
TEST(NetworkInTheWindow, AnInterruptedGameIsSavedInTheDataFolder)
{
    const std::pair<const char*, std::function<void(TNetworkWindow&)>> cases[] = {
        {"dropped", [](TNetworkWindow& f) { f.Server.Drop("Ann"); }},
        {"flood", [](TNetworkWindow& f) { f.Network.Session().Game().Receive(std::string(1 << 20, 'A')); }},
        // Saved as Undo All leaves it; the table goes on as it is.
        {"incorrect meld",
         [](TNetworkWindow& f) {
             TVelEngine& e = f.Window->Engine();
             ASSERT_FALSE(e.OpponentToMove);
             e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 2, e.Layout.StockY + 2);
             ASSERT_TRUE(e.HasDrawn);
             const int before = e.PlayerTable.Count;  // red threes
             for (int i = 0; i < e.PlayerHand.Count && e.PlayerTable.Count == before; ++i) {
                 const TCard c = e.PlayerHand.Cards[i];
                 if (!c.IsWild() && !c.IsRedThree() && !c.IsBlackThree())
                     e.FormMouseUp(TMouseButton::mbLeft, {}, c.X + 2, c.Y + 2);
             }
             ASSERT_FALSE(e.IsMeldValid());
             f.Server.Drop("Ann");
         }},
    };
    for (const auto& [name, interrupt] : cases) {
        SCOPED_TRACE(name);
        TNetworkWindow f;
        f.Handshake();
        f.Deal();
        const std::string path = f.Shell.DataFolder + "Ann_Bob.vel";
        interrupt(f);
        const int tableCards = f.Window->Engine().PlayerTable.Count;
        const int melded = static_cast<int>(f.Window->Engine().UndoStackSize());
        EXPECT_EQ(melded, std::string(name) == "incorrect meld" ? 1 : 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Window->Engine().NetworkGameActive(); }, 2000));
        ASSERT_EQ(f.Infos.size(), 1);
        EXPECT_TRUE(f.Infos[0].endsWith("The game has been saved as\r" + QString::fromStdString(path)))
            << f.Infos[0].toStdString();
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        TEngineFixture loaded;
        EXPECT_EQ(LoadSavedGame(loaded.E, bytes), TSavedGameError::None);
        EXPECT_EQ(loaded.E.Stock.Count, f.Window->Engine().Stock.Count);
        EXPECT_EQ(loaded.E.PlayerTable.Count, tableCards - melded);
        EXPECT_EQ(loaded.E.PlayerHand.Count, f.Window->Engine().PlayerHand.Count + melded);
        EXPECT_EQ(f.Window->Engine().PlayerTable.Count, tableCards);
    }
}

} // namespace
