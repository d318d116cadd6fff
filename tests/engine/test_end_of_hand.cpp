/*
 * Checks EndOfHand, which returns false while a hand goes on and true once it scores one. A
 * finished hand is scored and dealt again inside the call, unless the match is decided; then a
 * game-over dialog, statistics, network messages and the choice to play on follow. The fixture
 * starts each case with the player's turn, and EvenHandOver sets up a hand ended on an empty stock
 * in which each side is left with a single four, so each side loses 5 points.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "move_helpers.h"

namespace {
struct EndOfHandTest : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;
    void SetUp() override { StartPlayerTurn(f); }

    // A hand ended with the stock exhausted that scores -5 on both sides.
    void EvenHandOver()
    {
        StartPlayerTurn(f);
        SetStock(e, "");
        // The request stands for the End Hand button; without it an empty stock alone does not end
        // the hand.
        e.HandOverRequested = true;
        SetPlayerHand(e, "4C");
        SetOpponentHand(e, "4D");
    }
};
} // namespace

TEST_F(EndOfHandTest, HandsThatGoOn)
{
    struct Case {
        const char* name;
        const char* playerHand;
        const char* opponentHand;
        bool canasta;
        bool stockExhausted;
        bool handOver;
    } cases[] = {
        {"empty hand without a canasta", "", "4D", false, false, false},
        {"computer's empty hand without a canasta", "4C", "", false, false, false},
        {"stock exhausted without a hand-over", "4C", "4D", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPlayerTurn(f);
        f.Link.GameDataPosts = 0;
        SetPlayerHand(e, c.playerHand);
        SetOpponentHand(e, c.opponentHand);
        SetStock(e, c.stockExhausted ? "" : "4H");
        e.HandOverRequested = c.handOver;
        // In each case the hand goes on: the state returns to drawing and the game data is posted
        // once, not held back.
        EXPECT_FALSE(e.EndOfHand());
        EXPECT_EQ(e.GameState, gsDraw);
        EXPECT_FALSE(e.DeferGameData);
        EXPECT_EQ(f.Link.GameDataPosts, 1);
    }
    EXPECT_TRUE(f.Dialogs.Scorings.empty());
}

TEST_F(EndOfHandTest, WhoWentOutAndTheNextDeal)
{
    struct Case {
        const char* playerHand;
        const char* opponentHand;
        TWentOut whoWentOut;
    } cases[] = {
        {"", "4D", woPlayer},
        {"4C", "", woOpponent},
        {"4C", "4D", woNobody},
    };
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        f.Dialogs.Scorings.clear();
        // Both sides get a seven-card king canasta, so going out with an empty hand is allowed and
        // the hand ends in every case.
        SetPlayerTable(e, "K: KS KH KD KC KS' KH' KD'");
        SetOpponentTable(e, "K: KS KH KD KC KS' KH' KD'");
        RecordPlayerCanastas(e);
        RecordOpponentCanastas(e);
        SetPlayerHand(e, c.playerHand);
        SetOpponentHand(e, c.opponentHand);
        SetStock(e, "");
        e.HandOverRequested = true;
        EXPECT_TRUE(e.EndOfHand());
        EXPECT_EQ(e.WhoWentOut, c.whoWentOut);
        EXPECT_EQ(f.Dialogs.Scorings.size(), 1u);
        // Fifteen cards again show that the next hand was dealt before EndOfHand returned.
        EXPECT_EQ(e.PlayerHand.Count, 15);  // dealt inside the call
        EXPECT_NE(e.GameState, gsHandEnded);
    }
    ASSERT_EQ(f.Dialogs.HighScores.size(), 3u);
    // The recorded order repeats once per hand, so each hand's entry is stored at once.
    EXPECT_EQ(f.Dialogs.Order, "hchchc");  // each hand's entry stored at once
    EXPECT_EQ(f.Dialogs.HighScores[0].List, hlHand);
    EXPECT_EQ(f.Dialogs.HighScores[0].Name, "Player");
}

TEST_F(EndOfHandTest, ASecondCallOnlyReleasesTheHold)
{
    EvenHandOver();
    // A call in the hand-ended state with the data held back only releases and posts the data;
    // nothing is scored again.
    e.SetGameState(gsHandEnded);
    e.DeferGameData = true;
    EXPECT_FALSE(e.EndOfHand());
    EXPECT_FALSE(e.DeferGameData);
    EXPECT_EQ(f.Link.GameDataPosts, 1);
    EXPECT_TRUE(f.Dialogs.Scorings.empty());
    EXPECT_EQ(e.GameState, gsHandEnded);
}

TEST_F(EndOfHandTest, MatchResultTexts)
{
    struct Case {
        int d;
        const char* text;
        int sound;  // -1: none
    } cases[] = {
        {2501, "Congratulations Player! You crushed the computer.", seWinMatch},
        {2500, "Congratulations Player! You defeated the computer.", seWinMatch},
        {1801, "Congratulations Player! You defeated the computer.", seWinMatch},
        {1800, "Congratulations Player! You beat the computer.", seWinMatch},
        {501, "Congratulations Player! You beat the computer.", seWinMatch},
        {500, "Congratulations Player! You won.", seWinMatch},
        {201, "Congratulations Player! You won.", seWinMatch},
        {200, "Congratulations Player! You won, but it was pretty close!", seWinMatch},
        {1, "Congratulations Player! You won, but it was pretty close!", seWinMatch},
        {0, "It's a draw!", -1},
        {-1, "Too bad, Player, you lost but it was pretty close.", seLoseMatch},
        {-200, "Too bad, Player, you lost but it was pretty close.", seLoseMatch},
        {-201, "Too bad, Player, you lost.", seLoseMatch},
        {-500, "Too bad, Player, you lost.", seLoseMatch},
        {-501, "Too bad, Player, the computer beat you.", seLoseMatch},
        {-1801, "Too bad, Player, the computer defeated you.", seLoseMatch},
        {-2501, "Too bad, Player, the computer crushed you.", seLoseMatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EvenHandOver();
        f.Dialogs.GameOvers.clear();
        // After the -5 each side loses, the totals are 5000 and 5000 + d, so the match is decided
        // with difference d.
        e.OpponentTotal = 5005;
        // Bands for the winner: over 2500 crushed, 1801..2500 defeated, 501..1800 beat, 201..500
        // won, 1..200 close; 0 is a draw with no sound, and losses mirror these bands.
        e.PlayerTotal = 5005 + c.d;
        EXPECT_TRUE(e.EndOfHand());
        ASSERT_EQ(f.Dialogs.GameOvers.size(), 1u);
        const TGameOverInfo& info = f.Dialogs.GameOvers[0];
        EXPECT_EQ(info.Comment, c.text);
        EXPECT_EQ(info.Difference, c.d);
        EXPECT_EQ(info.PlayerTotal, 5000 + c.d);
        EXPECT_EQ(info.OpponentTotal, 5000);
        EXPECT_EQ(info.OpponentCaption, "Computer's score:");
        const bool won = std::count(f.Window.Sounds.begin(), f.Window.Sounds.end(), seWinMatch) > 0;
        const bool lost = std::count(f.Window.Sounds.begin(), f.Window.Sounds.end(), seLoseMatch) > 0;
        EXPECT_EQ(won, c.sound == seWinMatch);
        EXPECT_EQ(lost, c.sound == seLoseMatch);
        // Yes: a new match begins.
        EXPECT_EQ(e.PlayerTotal, 0);
        EXPECT_EQ(e.OpponentTotal, 0);
    }
}

TEST_F(EndOfHandTest, BothSidesPastTheEndInOneHand)
{
    TPlayerProfile ann{"Ann", {3, 4}};
    e.Players = {TPlayerProfile{"Bob", {0, 0}}, ann};
    // Only the profile at CurrentPlayer gets its ratio changed; the other profile keeps 0 wins.
    e.CurrentPlayer = 1;
    struct Case {
        int player;
        int opponent;
        int wins;
        int losses;
    } cases[] = {
        {5600, 5600, 3, 4},  // a draw: neither a win nor a loss
        {6000, 5500, 4, 4},
        {5500, 6000, 4, 5},
    };
    for (const auto& c : cases) {
        EvenHandOver();
        f.Dialogs.GameOvers.clear();
        f.Dialogs.MatchHistory.clear();
        f.Dialogs.Order.clear();
        e.PlayerTotal = c.player;
        e.OpponentTotal = c.opponent;
        e.GameInProgress = true;
        EXPECT_TRUE(e.EndOfHand());
        EXPECT_EQ(f.Dialogs.GameOvers.size(), 1u);
        // Every statistic of the match end is written before one commit.
        EXPECT_EQ(f.Dialogs.Order, "hhmscg");
        ASSERT_EQ(f.Dialogs.MatchHistory.size(), 1u);
        // The history stores the totals after this hand's -5 each.
        EXPECT_EQ(f.Dialogs.MatchHistory[0], std::make_pair(c.player - 5, c.opponent - 5));
        EXPECT_EQ(e.Players[1].Ratio.Wins, c.wins);
        EXPECT_EQ(e.Players[1].Ratio.Losses, c.losses);
        EXPECT_EQ(e.Players[0].Ratio.Wins, 0);
        EXPECT_FALSE(e.GameInProgress);
    }
    EXPECT_EQ(f.Dialogs.GameOvers[0].Comment.rfind("Too bad, Ann, ", 0), 0u);
    // One statistics save per case, three in all.
    EXPECT_EQ(f.Dialogs.StatsSaves, 3);
    // Hand and match entries with the profile's name.
    EXPECT_EQ(f.Dialogs.HighScores.back().List, hlMatch);
    EXPECT_EQ(f.Dialogs.HighScores.back().Name, "Ann");
}

TEST_F(EndOfHandTest, AWinWithoutAProfile)
{
    e.Players = {TPlayerProfile{"Bob", {2, 2}}};
    // With no current profile no ratio changes, yet the match history is written and the high
    // score uses "Player".
    e.CurrentPlayer = -1;
    EvenHandOver();
    e.PlayerTotal = 6000;
    EXPECT_TRUE(e.EndOfHand());
    EXPECT_EQ(e.Players[0].Ratio.Wins, 2);
    ASSERT_EQ(f.Dialogs.MatchHistory.size(), 1u);
    EXPECT_EQ(f.Dialogs.HighScores.back().Name, "Player");
}

TEST_F(EndOfHandTest, NoMoreGamesEndsTheProgram)
{
    EvenHandOver();
    e.AutoSave = true;
    e.PlayerTotal = 6000;
    // Declining a new game deletes the autosave, ends the program and keeps the game data held
    // back; the totals stay at 6000 - 5.
    f.Dialogs.PlayAgain = false;
    EXPECT_TRUE(e.EndOfHand());
    EXPECT_EQ(f.Dialogs.AutoSaveDeletes, 1);
    EXPECT_EQ(f.Dialogs.Terminations, 1);
    EXPECT_FALSE(e.AutoSave);
    EXPECT_TRUE(e.DeferGameData);
    EXPECT_EQ(f.Link.GameDataPosts, 0);
    EXPECT_EQ(e.GameState, gsHandEnded);  // no next hand
    EXPECT_EQ(e.PlayerTotal, 5995);
}

TEST_F(EndOfHandTest, NetworkGame)
{
    struct Case {
        bool host;
        int player;
        bool newGameSent;
        bool dealt;
    } cases[] = {
        {true, 6000, true, true},
        {false, 6000, true, false},  // the invited side waits for the deal
        {false, 4000, false, false}, // the loser sends nothing
        {true, 5500, true, true},    // a draw: both send
    };
    for (const auto& c : cases) {
        EvenHandOver();
        f.Link.Active = true;
        f.Link.Host = c.host;
        f.Link.Sent.clear();
        f.Dialogs.GameOvers.clear();
        e.OpponentName = "Bob";
        e.OwnNickname = "Ann";
        // The opponent ends at 5495; 6000 wins, 4000 loses and 5500 draws.
        e.PlayerTotal = c.player;
        e.OpponentTotal = 5500;
        EXPECT_TRUE(e.EndOfHand());
        ASSERT_EQ(f.Dialogs.GameOvers.size(), 1u);
        const TGameOverInfo& info = f.Dialogs.GameOvers[0];
        EXPECT_TRUE(info.NetworkMode);
        EXPECT_EQ(info.OwnName, "Ann");
        EXPECT_EQ(info.OpponentLabel, "Bob");
        EXPECT_EQ(info.OpponentCaption, "Bob's score:");
        const bool sent = SentTokens(f.Link).find("NEWGAME") != std::string::npos;
        EXPECT_EQ(sent, c.newGameSent);
        EXPECT_EQ(SentTokens(f.Link).find("DEAL") != std::string::npos, c.dealt);
        // Only the host deals the next hand; otherwise the state stays hand-ended until the deal
        // arrives.
        EXPECT_EQ(e.GameState == gsHandEnded, !c.dealt);
    }
}
