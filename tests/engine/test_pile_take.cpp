#include <algorithm>

#include <gtest/gtest.h>

#include "move_helpers.h"

namespace {
struct PlayerPileTake : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;
    void SetUp() override
    {
        f.Link.Active = true;
        StartPlayerTurn(f);
        SetStock(e, "4C 4D 4H");
    }
};
} // namespace

TEST_F(PlayerPileTake, ImmediateTakeWithAnExistingMeld)
{
    SetPlayerTable(e, "K: KS KH KD");
    SetPlayerHand(e, "5C 6D");
    SetDiscardPile(e, "7S 3H JK KC");
    ClickDiscardPile(e);
    EXPECT_EQ(e.GameState, gsMeldOrDiscard);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 4);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 2), 1);  // the red three goes to the table
    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D JK 7S");
    EXPECT_EQ(Describe(e.KnownPlayerCards), "JK 7S");
    EXPECT_EQ(e.DiscardPile.Count, 0);
    EXPECT_EQ(SentTokens(f.Link), "DRAWPILETOP DRAWPILEREST");
    EXPECT_TRUE(e.HasDrawn);
    EXPECT_FALSE(e.MayDraw);
    EXPECT_FALSE(e.TakingPile);
    EXPECT_FALSE(e.MustMeldTopCard);
    EXPECT_FALSE(e.PileFrozen);
}

TEST_F(PlayerPileTake, PendingTakeCompletesWithANaturalPair)
{
    SetPlayerHand(e, "AS AH JK 5C 6C 7C");
    SetDiscardPile(e, "9S 9H AD");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    EXPECT_TRUE(e.TakingPile);
    EXPECT_TRUE(e.MustMeldTopCard);
    EXPECT_EQ(e.PendingRank, 13);
    EXPECT_EQ(e.PendingColumnBefore, 0);
    EXPECT_EQ(e.PendingNaturalsBefore, 0);
    EXPECT_TRUE(e.PendingNeedsNaturalPair);
    EXPECT_EQ(Describe(e.DiscardPile), "9S 9H");

    // A discard is refused meanwhile.
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(e.ErrorCode, ecDiscardRefused);
    EXPECT_EQ(e.PlayerHand.Count, 6);

    ClickHand(e, "AS");
    EXPECT_TRUE(e.TakingPile);
    EXPECT_EQ(e.GameState, gsPileTakePending);
    ClickHand(e, "AH");
    EXPECT_FALSE(e.TakingPile);
    EXPECT_EQ(e.GameState, gsMeldOrDiscard);
    EXPECT_EQ(Describe(e.DiscardPile), "");
    EXPECT_EQ(Describe(e.PlayerHand), "JK 5C 6C 7C 9H 9S");
    EXPECT_TRUE(e.UndoStackEmpty());  // the melds of the take stay
    EXPECT_EQ(SentTokens(f.Link), "DRAWPILETOP MELD MELD DRAWPILEREST");
}

TEST_F(PlayerPileTake, NaturalAndJokerDoNotCompleteAPendingTake)
{
    SetPlayerHand(e, "AS AH JK 5C 6C 7C");
    SetDiscardPile(e, "9S 9H AD");
    ClickDiscardPile(e);
    ClickHand(e, "AS");
    ClickTableColumn(e, 13);  // a joker to the aces
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 13), 3);
    EXPECT_TRUE(e.TakingPile);
    EXPECT_EQ(e.DiscardPile.Count, 2);
}

TEST_F(PlayerPileTake, ForcedTakeOfTheTopCardAlone)
{
    e.Rules.AddExistingMeld = true;  // the meld alone would not allow the take
    e.Rules.NaturalPair = false;
    SetStock(e, "");
    SetPlayerTable(e, "K: KS KH KD");
    SetPlayerHand(e, "5C 6D");
    SetDiscardPile(e, "9S 9H KC");
    ClickDiscardPile(e);
    EXPECT_EQ(e.GameState, gsMeldOrDiscard);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 4);
    EXPECT_EQ(Describe(e.DiscardPile), "9S 9H");
    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D");
    EXPECT_FALSE(e.TakingPile);
    EXPECT_FALSE(e.MustMeldTopCard);
    EXPECT_EQ(SentTokens(f.Link), "DRAWPILETOP");
}

TEST_F(PlayerPileTake, RefusedTakes)
{
    struct Case {
        const char* hand;
        const char* pile;
        bool drawn;
        int error;
    } cases[] = {
        {"5C 6D", "9S KC", false, 5},  // no pair, no meld
        {"KS", "KC", false, 9},        // one card each
        {"KS KH 6D", "9S KC", true, 3},
    };
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        SetPlayerHand(e, c.hand);
        SetDiscardPile(e, c.pile);
        if (c.drawn)
            AfterDraw(f);
        ClickDiscardPile(e);
        EXPECT_EQ(e.ErrorCode, c.error);
        EXPECT_EQ(Describe(e.DiscardPile), c.pile);
        EXPECT_EQ(e.PlayerTable.Count, 0);
    }
}

TEST_F(PlayerPileTake, HugePileSound)
{
    for (int size : {12, 13}) {
        StartPlayerTurn(f);
        SetPlayerTable(e, "K: KS KH KD");
        SetPlayerHand(e, "5C 6D");
        std::string pile;
        for (int i = 1; i < size; ++i)
            pile += "7S ";
        SetDiscardPile(e, pile + "KC");
        ClickDiscardPile(e);
        const bool huge = std::count(f.Window.Sounds.begin(), f.Window.Sounds.end(), seTakeHugePile) == 1;
        EXPECT_EQ(huge, size == 13) << size;
    }
}

TEST_F(PlayerPileTake, UndoCostsFiftyPoints)
{
    e.Rules.TopCardCounts = false;
    e.PlayerTotal = 20;
    SetPlayerHand(e, "KS KH 5C 6C 7C");
    SetDiscardPile(e, "9S 9H KD");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    EXPECT_EQ(e.FirstMeldRequired, 60);
    ClickHand(e, "KS");
    ClickDiscardPile(e);  // undo the take
    EXPECT_EQ(e.GameState, gsDraw);
    EXPECT_EQ(e.PlayerTotal, -30);
    EXPECT_EQ(e.FirstMeldRequired, 50);
    EXPECT_EQ(Describe(e.DiscardPile), "9S 9H KD");
    EXPECT_EQ(int{e.DiscardPile.Top().Y}, e.Layout.DiscardY);
    EXPECT_EQ(Describe(e.PlayerHand), "KS KH 5C 6C 7C");
    EXPECT_EQ(e.PlayerTable.Count, 0);
    EXPECT_TRUE(e.MayDraw);
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_FALSE(e.TakingPile);
    EXPECT_EQ(f.Link.Sent.back().first, ntUndoPile);
    // No entry of the take's melds survives it.
    EXPECT_TRUE(e.UndoStackEmpty());
    e.miUndoMeldClick();
    EXPECT_EQ(e.PlayerHand.Count, 5);
    EXPECT_TRUE(f.Window.Warnings.empty());
}

TEST_F(PlayerPileTake, UndoTakesBackACanastaTheTopCardCompleted)
{
    e.PileFrozen = true;
    SetPlayerTable(e, "A: AS AH AD | K: KS KH KD KC JK 2C");
    SetPlayerHand(e, "KS' KC' 5C 6C");
    SetDiscardPile(e, "9S KH'");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    ASSERT_EQ(e.PlayerMelds.Count, 1);
    // The mixed canasta shows a black king: the top card was squared and moved in the pile.
    ASSERT_NE(CardCode(e.PlayerTable.Top()), "KH'");
    ClickDiscardPile(e);
    EXPECT_TRUE(f.Window.Warnings.empty());
    EXPECT_EQ(e.PlayerMelds.Count, 0);
    EXPECT_EQ(e.PlayerMelds.Kind[12], ckNone);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 6);
    int y = e.Layout.PlayerTableY + 12;
    for (int i = 0; i < e.PlayerTable.Count; ++i)
        if (e.PlayerTable.Cards[i].X == e.ColumnX(12)) {
            EXPECT_EQ(int{e.PlayerTable.Cards[i].Y}, y);
            y += 12;
        }
    EXPECT_EQ(Describe(e.DiscardPile), "9S KH'");
    EXPECT_EQ(Describe(e.PlayerHand), "KS' KC' 5C 6C");
}

TEST_F(PlayerPileTake, UndoWithoutTheTopCardDealsAgain)
{
    SetPlayerHand(e, "AS AH JK 5C 6C 7C");
    SetDiscardPile(e, "9S 9H AD");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    e.TableUndo.Count = 0;  // a snapshot that lost the card
    ClickDiscardPile(e);
    ASSERT_EQ(f.Window.Warnings.size(), 1u);
    EXPECT_EQ(f.Window.Warnings[0],
              "An error occurred while undoing taking the discard pile. A new hand will be dealt.");
    EXPECT_EQ(e.PlayerHand.Count, 15);
}
