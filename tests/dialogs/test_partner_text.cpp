// A partner whose nickname and frames carry markup, in the real main window: the
// status bar, the whose-turn notice, the warning about a refused frame, the partner's
// pass, the dropped connection and the invitation question all show the text as it
// came, never rendered.
#include <gtest/gtest.h>

#include <QTest>

#include "app/lobby_commands.h"
#include "app/network_commands.h"
#include "net/lobby/fake_lobby.h"
#include "notation.h"
#include "program_fixture.h"
#include "shown_boxes.h"

using namespace lobby;

namespace {

const QByteArray kZed = "<h1>Zed</h1>";

TEST(PartnerText, MarkupFromThePartnerIsShownAsText)
{
    TProgramFixture f;
    FakeLobbyServer server;
    FakeLobbyClient ann(server);
    FakeLobbyClient zed(server);
    for (auto [client, nick] : {std::pair{&ann, QByteArray("Ann")}, std::pair{&zed, kZed}}) {
        server.AddAccount(nick, "pw");
        client->KR_Connect("lobby.test", 5222);
        client->KR_Login(nick, "pw", "Veltora501");
    }
    TNetworkCommands network;
    f.Start();
    network.Connect(*f.Window, f.Shell);
    TNetworkSession& session = network.Session();
    session.SetLobbyClient(&ann);
    TVelEngine& e = f.Window->Engine();
    e.ShowTurns = true;
    TBoxAnswerer boxes;
    auto send = [&zed](const QByteArray& frame) { zed.KR_PrivateGameCommand("Ann", frame); };
    auto expectPlain = [](QLabel* label, const QString& text) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    };

    session.StartNetworkGame(nrGuest, "Ann", kZed);
    send("PLAYERID\xFE" + kZed + "\xFE\xFE" "501\xFF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Game().Status() == csEstablished; }, 2000));
    expectPlain(f.Window->StatusPanel(0), "Connection established with " + kZed);

    // The partner deals and draws first.
    f.Window->tmWhoseTurnTimer();
    QByteArray deal = "DEAL\xFE" "1";
    for (int slot = 0; slot < MaxPileCards; ++slot)
        deal += static_cast<char>(32 + slot);
    send(deal + '\xFF');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Window->fmWhoseTurn.isNull(); }, 2000));
    expectPlain(f.Window->fmWhoseTurn->Panel1, "It's " + kZed + "'s turn to draw first.");

    const QByteArray refused = "<h1>BIG</h1><font color=red>";
    send(refused + '\xFF');
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Shown.size() == 1; }, 2000));
    EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.Shown[0].Format, Qt::PlainText);
    EXPECT_TRUE(boxes.Shown[0].Text.startsWith("Unknown token: " + refused)) << boxes.Shown[0].Text.toStdString();

    // The partner holds three kings: it draws, melds them and, with one card
    // left and no canasta, passes the discard.
    SetOpponentHand(e, "KD' KC' KS");
    e.OpponentTotal = -50;  // the kings make a first meld
    PileRemoveCard(e.Stock, Card("KS"));
    FillStockWithRest(e);
    send("DRAWNEW\xFE\xFF");
    for (const char* king : {"KD'", "KC'", "KS"})
        send("MELD\xFE" + QByteArray::number(Card(king).Id) + '\xFF');
    send("PASSDISCARD\xFE\xFF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Shown.size() == 2; }, 2000));
    EXPECT_EQ(boxes.Shown[1].Format, Qt::PlainText);
    EXPECT_EQ(boxes.Shown[1].Text, kZed + " passes the discard.");

    server.Drop("Ann");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Shown.size() == 3; }, 2000));
    EXPECT_EQ(boxes.Shown[2].Format, Qt::PlainText);
    EXPECT_TRUE(boxes.Shown[2].Text.startsWith("Connection with " + kZed + " has been terminated."))
        << boxes.Shown[2].Text.toStdString();

    // Back in the lobby, the partner invites again: the question, declined.
    TLobbyCommands lobbyCommands(&f.S.Store, nullptr);
    lobbyCommands.Connect(*f.Window, session);
    lobbyCommands.SetClient(&zed);
    lobbyCommands.Lobby.State = lsInLobby;
    lobbyCommands.Lobby.Opponent = kZed;
    boxes.Answer = QMessageBox::No;
    lobbyCommands.Lobby.WMInvitation();
    ASSERT_EQ(boxes.Shown.size(), 4u);
    EXPECT_EQ(boxes.Shown[3].Icon, QMessageBox::Question);
    EXPECT_EQ(boxes.Shown[3].Format, Qt::PlainText);
    EXPECT_EQ(boxes.Shown[3].Text, kZed + " invites you to play a game of Veltora.\nDo you accept the invitation?");
}

} // namespace
