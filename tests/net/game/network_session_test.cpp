// Two sides of a network game, each a session with its own engine, linked by
// a lobby: the in-memory one, and a private prosody with the real client.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "fakes.h"
#include "lobby_server.h"
#include "net/game/network_session.h"
#include "net/lobby/fake_lobby.h"
#include "net/lobby/gloox_lobby_client.h"

using namespace lobby;

namespace {

// Passed as the last argument of each login and registration, as in the lobby tests.
const QByteArray kGame = "Veltora501";

// One player's machine: an engine wired to recording fakes, its session on a given lobby client,
// and what the session reports through its hooks and status signal.
struct TSide {
    // ownWarnings: the session's own warning box stays, else warnings are recorded.
    explicit TSide(ILobbyClient& client, bool ownWarnings = false)
    {
        // The engine gets its fakes before the session is built on it.
        E.SetWindow(&Window);
        E.SetDialogs(&Dialogs);
        E.SetComputer(&Computer);
        E.SetRandom(&Rng);
        Session = std::make_unique<TNetworkSession>(E, nullptr);
        Session->SetLobbyClient(&client);
        Session->Inform = [this](const QString& t) { Infos << t; };
        if (!ownWarnings)
            Session->Warn = [this](const QString& t) { Warnings << t; };
        // Every confirmation is answered yes.
        Session->Confirm = [](const QString&) { return true; };
        // Records the file name instead of writing a file; the returned path is what the later
        // messages quote.
        Session->SaveGame = [this](const std::string& fileName) {
            Saved.push_back(fileName);
            return "/data/" + fileName;
        };
        QObject::connect(Session.get(), &TNetworkSession::statusTextChanged,
                         [this](const QString& t) { Status = t; });
    }
    // PlayOneHand drives whichever side this returns true for.
    bool MayMove() const { return !E.OpponentToMove && E.GameState == 0; }

    TVelEngine E;
    TRecordingWindow Window;
    TRecordingDialogs Dialogs;
    TRecordingComputer Computer;
    TRandom Rng{4242};
    std::unique_ptr<TNetworkSession> Session;
    QStringList Infos;
    QStringList Warnings;
    QString Status;
    std::vector<std::string> Saved;
};

// Card ids of a pile, sorted when only the set of cards matters and left in order when the order
// must match too.
std::vector<int> Ids(const TPile& p, bool sorted)
{
    std::vector<int> ids;
    for (int i = 0; i < p.Count; ++i)
        ids.push_back(p.Cards[static_cast<std::size_t>(i)].Id);
    if (sorted)
        std::sort(ids.begin(), ids.end());
    return ids;
}

// Both tables hold one game: hands, tables, stock, pile and totals mirrored.
::testing::AssertionResult SameGame(const TVelEngine& a, const TVelEngine& b)
{
    // Each side sees itself as the player, so one side's player hand must match the other side's
    // opponent hand, and the same for the tables.
    if (Ids(a.PlayerHand, true) != Ids(b.OpponentHand, true) || Ids(b.PlayerHand, true) != Ids(a.OpponentHand, true))
        return ::testing::AssertionFailure() << "the hands differ";
    if (Ids(a.PlayerTable, true) != Ids(b.OpponentTable, true) || Ids(b.PlayerTable, true) != Ids(a.OpponentTable, true))
        return ::testing::AssertionFailure() << "the tables differ";
    // Stock and pile are shared by both sides, so they must match card for card in order.
    if (Ids(a.Stock, false) != Ids(b.Stock, false) || Ids(a.DiscardPile, false) != Ids(b.DiscardPile, false))
        return ::testing::AssertionFailure() << "the stock or the pile differs";
    if (a.PlayerTotal != b.OpponentTotal || a.OpponentTotal != b.PlayerTotal)
        return ::testing::AssertionFailure() << "the totals differ";
    return ::testing::AssertionSuccess();
}

// One turn through the player's entry points: draw (or the forced take, or
// the End Hand button when the stock is out), then the first discard the
// rules accept.
void PlayTurn(TVelEngine& e)
{
    if (e.StockExhausted) {
        // With the stock out and no forced take, the turn ends the hand: the command goes to the
        // partner before the local end of hand.
        if (!e.IsForced(e.PlayerHand.Count, e.ColumnCounts(e.PlayerTable))) {
            e.SendGameCommand(ntHandOver);
            e.HandOverRequested = true;
            e.EndOfHand();
            return;
        }
        // Forced: a left click on the discard pile takes it.
        e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, e.Layout.DiscardY + 1);
    } else {
        // A left click on the stock draws.
        e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, e.Layout.StockY + 1);
    }
    // Tries each card until the turn passes or the hand ends; the count is read again on each pass
    // because a discard shrinks the hand.
    for (int i = 0; i < e.PlayerHand.Count && !e.OpponentToMove && e.GameState != gsHandEnded; ++i) {
        const TCard c = e.PlayerHand.At(i);
        THitKind kind = hitNothing;
        int hit = -1;
        e.HitTest(c.X + 1, c.Y + 1, kind, hit);
        // Right-clicks only when the card's own corner hits that same card, not a card lying over
        // it, and only for naturals or wilds.
        if (hit == i && (kind == hitHandNatural || kind == hitHandWild))
            e.FormMouseUp(TMouseButton::mbRight, {}, c.X + 1, c.Y + 1);
    }
}

// Plays until the first hand has been scored on both sides and the next
// deal has arrived; the tables are compared whenever both sides are at rest.
void PlayOneHand(TSide& host, TSide& guest, int timeoutMs)
{
    // At rest: stock, pile, scorings and hand sizes agree across the sides, and exactly one side
    // may move.
    auto atRest = [&] {
        return host.E.Stock.Count == guest.E.Stock.Count && host.E.DiscardPile.Count == guest.E.DiscardPile.Count &&
               host.Dialogs.Scorings.size() == guest.Dialogs.Scorings.size() &&
               host.E.PlayerHand.Count == guest.E.OpponentHand.Count &&
               guest.E.PlayerHand.Count == host.E.OpponentHand.Count &&
               (host.MayMove() != guest.MayMove());
    };
    ASSERT_TRUE(QTest::qWaitFor(atRest, timeoutMs)) << "no deal";
    int turns = 0;
    // Runs until both sides have shown a Scoring box; each turn first waits for rest, so the
    // comparison never catches a move still in flight.
    while (host.Dialogs.Scorings.empty() || guest.Dialogs.Scorings.empty()) {
        ASSERT_TRUE(QTest::qWaitFor(atRest, timeoutMs)) << "the sides did not settle after turn " << turns;
        ASSERT_TRUE(SameGame(host.E, guest.E)) << "after turn " << turns;
        // A bound, so a stalled game fails instead of looping for ever.
        ASSERT_LT(++turns, 400);
        PlayTurn(host.MayMove() ? host.E : guest.E);
    }
    // After scoring the sides must settle again, which happens once the next hand has been dealt
    // on both.
    ASSERT_TRUE(QTest::qWaitFor(atRest, timeoutMs)) << "no second deal";
    EXPECT_TRUE(SameGame(host.E, guest.E));
    EXPECT_EQ(host.Dialogs.Scorings.size(), 1u);
    EXPECT_EQ(guest.Dialogs.Scorings.size(), 1u);
    EXPECT_TRUE(host.Warnings.isEmpty()) << host.Warnings.join('\n').toStdString();
    EXPECT_TRUE(guest.Warnings.isEmpty()) << guest.Warnings.join('\n').toStdString();
}

// Three accounts on one fake server; Server is declared first, so the clients are built on a
// constructed server.
struct TFakeLobby {
    FakeLobbyServer Server;
    FakeLobbyClient Ann{Server};
    FakeLobbyClient Bob{Server};
    FakeLobbyClient Eve{Server};
    TFakeLobby()
    {
        for (auto [client, nick] : {std::pair{&Ann, "Ann"}, std::pair{&Bob, "Bob"}, std::pair{&Eve, "Eve"}}) {
            Server.AddAccount(nick, "pw");
            client->KR_Connect("lobby.test", 5222);
            client->KR_Login(nick, "pw", kGame);
        }
        // Lets the queued login replies arrive before any session starts.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(NetworkSession, OneHandOverTheInMemoryLobby)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    TSide guest(lobby.Bob);
    // The guest starts before the host.
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    // Read right after the start, before any lobby event has been processed.
    EXPECT_EQ(host.Status, "Waiting for connection...");
    PlayOneHand(host, guest, 2000);
    EXPECT_EQ(host.Status, "Connection established with Bob");
    EXPECT_EQ(guest.Status, "Connection established with Ann");
}

TEST(NetworkSession, OnlyTheOpponentsCommandsCount)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    TSide guest(lobby.Bob);
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.E.Stock.Count > 0 && host.E.Stock.Count > 0; }, 2000));
    const int stock = guest.E.Stock.Count;
    // A third user, not the partner, sends a draw command to the guest; it must change nothing and
    // raise no warning.
    lobby.Eve.KR_PrivateGameCommand("Bob", "DRAWNEW\xFE\xFF");
    // The short wait gives that command time to be delivered.
    QTest::qWait(50);
    EXPECT_EQ(guest.E.Stock.Count, stock);
    EXPECT_TRUE(guest.Warnings.isEmpty());
}

// The session shows no window itself: the rows reach the window by a signal.
TEST(NetworkSession, RuleDifferencesReachTheWindowBySignal)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    TSide guest(lobby.Bob);
    std::vector<std::pair<std::vector<TRuleDifference>, bool>> shown;
    int forward = 0;
    QObject::connect(guest.Session.get(), &TNetworkSession::ruleDifferencesChanged,
                     [&](const std::vector<TRuleDifference>& rows, bool known) { shown.emplace_back(rows, known); });
    QObject::connect(guest.Session.get(), &TNetworkSession::ruleDifferencesForward, [&] { ++forward; });
    // One rule made to differ, so the comparison yields exactly one row.
    guest.E.Rules.NumberOfCards = 2;
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    // Before the partner's rules: every rule listed, their rules not to be taken.
    guest.Session->miShowRuleDifferencesClick();
    // Before the partner's rules arrive, every rule field is listed and flagged as not yet known.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first.size(), static_cast<std::size_t>(RuleFieldCount));
    EXPECT_FALSE(shown[0].second);

    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    // Waits until the host's rules have reached the guest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.Session->Game().OpponentRulesReceived(); }, 2000));
    const std::vector<TRuleDifference> rows{{"Number of Cards drawn each turn", "Two", "One"}};
    EXPECT_EQ(shown.back().first, rows);
    EXPECT_TRUE(shown.back().second);
    // Both sides mark the difference as pending.
    EXPECT_TRUE(guest.E.RuleDifferencesPending);
    EXPECT_TRUE(host.E.RuleDifferencesPending);
    // A click on the table while the rules differ brings the window forward.
    guest.E.Link().ShowRuleDifferences();
    EXPECT_EQ(forward, 1);
    // Taking the partner's rules sets the value to theirs and empties the shown list.
    ASSERT_TRUE(guest.Session->Game().UseOpponentsRules());
    EXPECT_EQ(guest.E.Rules.NumberOfCards, 1);
    EXPECT_TRUE(shown.back().first.empty());
    // The partner's comparison of the new rules finds nothing left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.E.RuleDifferencesPending; }, 2000));
}

TEST(NetworkSession, ADroppedPartnerSavesTheGame)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    TSide guest(lobby.Bob);
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.E.Stock.Count > 0; }, 2000));
    lobby.Server.Drop("Ann");
    // A dropped partner ends the game on the guest's side, which saves it under its own nick and
    // the partner's, joined by an underscore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guest.Session->Game().NetworkGameActive(); }, 2000));
    ASSERT_EQ(guest.Saved.size(), 1u);
    EXPECT_EQ(guest.Saved[0], "Bob_Ann.vel");
    ASSERT_EQ(guest.Infos.size(), 1);
    EXPECT_EQ(guest.Infos[0], "Connection with Ann has been terminated.\rThe game has been saved as\r/data/Bob_Ann.vel");
    EXPECT_EQ(guest.Status, "Not connected");

    // When the lobby said why the connection ended, the player reads it too.
    TSide ann(lobby.Ann);
    // This partner has no account and no session; ConnectionDropped is called directly with a
    // reason.
    ann.Session->StartNetworkGame(nrHost, "Ann", "Cid");
    ann.Session->ConnectionDropped("This user has logged in somewhere else, which ended this login.");
    ASSERT_EQ(ann.Infos.size(), 1);
    // The reason goes between the termination line and the save line, the parts split by carriage
    // returns.
    EXPECT_EQ(ann.Infos[0], "Connection with Cid has been terminated.\rThis user has logged in somewhere else, which "
                            "ended this login.\rThe game has been saved as\r/data/Ann_Cid.vel");
}

// The host leaves while the guest's Scoring box is open (its event loop runs
// the lobby's news): no hand is dealt behind the box, one after it, and the
// player is told of the file saved then, which holds that hand.
TEST(NetworkSession, TheHostLeavingDuringTheGuestsScoringBoxDealsOneHandAfterIt)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    TSide guest(lobby.Bob);
    // Counts the deal sounds the guest's window has played.
    const auto deals = [&guest] { return std::count(guest.Window.Sounds.begin(), guest.Window.Sounds.end(), seDeal); };
    // Starts one below the count, so the final check cannot pass once any deal has sounded unless
    // DuringScoring has reset it.
    auto dealsBeforeTheBox = deals() - 1;
    // Runs while the guest's Scoring box is open: drops the host, waits for the session to end,
    // and checks that no hand was dealt and no message shown meanwhile.
    guest.Dialogs.DuringScoring = [&] {
        dealsBeforeTheBox = deals();
        lobby.Server.Drop("Ann");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !guest.Session->Game().NetworkGameActive(); }, 5000));
        EXPECT_EQ(deals(), dealsBeforeTheBox);
        EXPECT_TRUE(guest.Infos.isEmpty());
    };
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    // Also true once the guest shows its Scoring box, so the wait ends there.
    auto settled = [&] {
        return !guest.Dialogs.Scorings.empty() ||
               (host.E.Stock.Count == guest.E.Stock.Count && host.E.DiscardPile.Count == guest.E.DiscardPile.Count &&
                host.E.PlayerHand.Count == guest.E.OpponentHand.Count && host.MayMove() != guest.MayMove());
    };
    for (int turns = 0; guest.Dialogs.Scorings.empty(); ++turns) {
        ASSERT_LT(turns, 400);
        ASSERT_TRUE(QTest::qWaitFor(settled, 5000)) << "the sides did not settle after turn " << turns;
        // No turn is played once the box has been shown.
        if (guest.Dialogs.Scorings.empty())
            PlayTurn(host.MayMove() ? host.E : guest.E);
    }
    // The message only comes after the box has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guest.Infos.isEmpty(); }, 5000));
    // Exactly one hand is dealt after the box, and it has not ended.
    EXPECT_EQ(deals(), dealsBeforeTheBox + 1);
    EXPECT_NE(guest.E.GameState, gsHandEnded);
    ASSERT_EQ(guest.Saved.size(), 1u);
    ASSERT_EQ(guest.Infos.size(), 1);
    EXPECT_EQ(guest.Infos[0], "Connection with Ann has been terminated.\rThe game has been saved as\r/data/Bob_Ann.vel");
}

// Refused frames in a burst: one warning box at a time, the later ones counted
// into it, and at the limit the game is saved and ends as after a flood.
TEST(NetworkSession, RefusedCommandsShareOneWarningUntilTheGameEnds)
{
    TFakeLobby lobby;
    TSide host(lobby.Ann);
    // true keeps the session's real warning box, so the test can find it among the top-level
    // widgets.
    TSide guest(lobby.Bob, true);
    guest.Session->StartNetworkGame(nrGuest, "Bob", "Ann");
    host.Session->StartNetworkGame(nrHost, "Ann", "Bob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.E.Stock.Count > 0; }, 2000));
    // Counts the visible message boxes.
    auto boxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox*>(w) && w->isVisible();
        return n;
    };
    // Joins n copies of one frame into one message.
    auto burst = [](int n) {
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes += "<h1>BIG</h1>\xFE\xFF";
        return bytes;
    };
    // Five refused frames give one box, whose extra text counts the four after the first.
    lobby.Ann.KR_PrivateGameCommand("Bob", burst(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.Session->Game().RefusedCommands() == 5; }, 2000));
    QMessageBox* box = guest.Session->RefusalWarning();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxes(), 1);
    // The frame's markup is shown as plain text rather than rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().startsWith("Unknown token: "));
    EXPECT_EQ(box->informativeText(), "4 more commands were refused since.");
    // Below the limit the game goes on.
    EXPECT_TRUE(guest.Session->Game().NetworkGameActive());

    // A burst as large as the limit ends the game: the box closes and the game is saved.
    lobby.Ann.KR_PrivateGameCommand("Bob", burst(TNetworkGame::RefusedCommandLimit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guest.Session->Game().NetworkGameActive(); }, 2000));
    EXPECT_EQ(guest.Session->RefusalWarning(), nullptr);
    EXPECT_EQ(boxes(), 0);
    ASSERT_EQ(guest.Saved.size(), 1u);
    ASSERT_EQ(guest.Infos.size(), 1);
    EXPECT_EQ(guest.Infos[0], "Ann sent too many commands that do not fit the game; the connection has been "
                              "closed.\rThe game has been saved as\r/data/Bob_Ann.vel");
}

// The same hand through a real XMPP server: the 8-bit frames cross it as they are.
TEST(NetworkSession, OneHandThroughTheLobbyServer)
{
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The process id varies the nicks from one run to another on this server.
    const QByteArray suffix = QByteArray::number(QCoreApplication::applicationPid() % 1000);
    const QByteArray annNick = "Ann" + suffix;
    const QByteArray bobNick = "Bob" + suffix;
    GlooxLobbyClient ann(LobbyClientOptions{server.CaFile(), "localhost", {}, lobbytest::kPatienceMs, 60000});
    GlooxLobbyClient bob(LobbyClientOptions{server.CaFile(), "localhost", {}, lobbytest::kPatienceMs, 60000});
    for (auto [client, nick] : {std::pair{&ann, annNick}, std::pair{&bob, bobNick}}) {
        // One event log per client, alive only while that client registers and joins.
        lobbytest::EventLog log(*client);
        ASSERT_GE(client->KR_Connect("127.0.0.1", server.Port()), 0);
        // Registering logs in too; both clients must reach the lobby room before the game starts.
        client->KR_Register(nick, "secret", "a", "a", "nobody@example.invalid", 0, "a", "a", "a", "a", "a", kGame);
        ASSERT_TRUE(log.WaitFor(kLoginAccepted)) << log.Dump().toStdString();
        ASSERT_TRUE(log.WaitFor(kJoinedRoom)) << log.Dump().toStdString();
    }
    TSide host(ann);
    TSide guest(bob);
    guest.Session->StartNetworkGame(nrGuest, bobNick, annNick);
    host.Session->StartNetworkGame(nrHost, annNick, bobNick);
    PlayOneHand(host, guest, lobbytest::kPatienceMs);
    // Both sessions end their game before the clients and server go away.
    host.Session->EndNetworkGame();
    guest.Session->EndNetworkGame();
}
