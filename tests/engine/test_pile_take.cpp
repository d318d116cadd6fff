/*
 * Drives the player's taking of the discard pile through the engine fixture. Each test seeds the
 * stock, table, hand and pile with the helper setters, clicks the pile, and then checks the game
 * state, the take flags, the tokens sent over the link and what the window shows. A take completes
 * at once when an existing meld can hold the top card. Otherwise it waits in gsPileTakePending
 * until the hand supplies what it needs. Clicking the pile again during a pending take undoes it
 * and costs points. Refusals, the huge-pile sound, the order of black threes and emptying the hand
 * mid-take are pinned as well.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "move_helpers.h"

namespace {
// Shared setup for most tests: an active link so SentTokens has something to report, a started
// player turn, and a three-card stock that ForcedTakeOfTheTopCardAlone empties again.
struct PlayerPileTake : ::testing::Test {
    TEngineFixture f;
    // Declared after f, so the reference binds to an engine that is already constructed, since
    // members initialise in declaration order.
    TVelEngine& e = f.E;
    void SetUp() override
    {
        f.Link.Active = true;
        StartPlayerTurn(f);
        SetStock(e, "4C 4D 4H");
    }
};
} // namespace

// KC fits the existing king meld, so the take completes at once. The meld grows to four, the
// pile's red three goes to the table, and the rest (JK and 7S) joins the hand and is also recorded
// in KnownPlayerCards.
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
    // Two messages in order: the top card first, then the rest of the pile once the take is
    // complete.
    EXPECT_EQ(SentTokens(f.Link), "DRAWPILETOP DRAWPILEREST");
    EXPECT_TRUE(e.HasDrawn);
    EXPECT_FALSE(e.MayDraw);
    EXPECT_FALSE(e.TakingPile);
    EXPECT_FALSE(e.MustMeldTopCard);
    EXPECT_FALSE(e.PileFrozen);
}

// The player has no ace meld, so the top AD needs a natural pair from the hand. The take therefore
// waits, with AD already out of the pile, which shows only 9S 9H.
TEST_F(PlayerPileTake, PendingTakeCompletesWithANaturalPair)
{
    SetPlayerHand(e, "AS AH JK 5C 6C 7C");
    SetDiscardPile(e, "9S 9H AD");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    EXPECT_TRUE(e.TakingPile);
    EXPECT_TRUE(e.MustMeldTopCard);
    // Column 13 is the target. There were 0 cards and 0 naturals in it before the take, and the
    // completion is judged against these counts.
    EXPECT_EQ(e.PendingRank, 13);
    EXPECT_EQ(e.PendingColumnBefore, 0);
    EXPECT_EQ(e.PendingNaturalsBefore, 0);
    EXPECT_TRUE(e.PendingNeedsNaturalPair);
    EXPECT_EQ(Describe(e.DiscardPile), "9S 9H");

    // A discard is refused meanwhile; the next meld clears its error.
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(e.ErrorCode, ecDiscardRefused);
    EXPECT_EQ(e.PlayerHand.Count, 6);

    // One ace is not yet a pair. The take stays pending, and the status returns to the pending
    // text with its error flag cleared.
    ClickHand(e, "AS");
    EXPECT_EQ(e.ErrorCode, ecNone);
    EXPECT_EQ(f.Window.LastStatus(), GameStateTexts[gsPileTakePending]);
    EXPECT_FALSE(f.Window.StatusTexts.back().Error);
    EXPECT_TRUE(e.TakingPile);
    EXPECT_EQ(e.GameState, gsPileTakePending);
    // The second ace completes the pair. The remaining 9H 9S are appended to the hand, and
    // DRAWPILEREST follows the two MELD tokens.
    ClickHand(e, "AH");
    EXPECT_FALSE(e.TakingPile);
    EXPECT_EQ(e.GameState, gsMeldOrDiscard);
    EXPECT_EQ(Describe(e.DiscardPile), "");
    EXPECT_EQ(Describe(e.PlayerHand), "JK 5C 6C 7C 9H 9S");
    EXPECT_TRUE(e.UndoStackEmpty());  // the melds of the take stay
    EXPECT_EQ(SentTokens(f.Link), "DRAWPILETOP MELD MELD DRAWPILEREST");
}

// An ace plus a joker makes three cards in column 13 but no natural pair from the hand, so the two
// remaining pile cards stay put.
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

// With the stock empty and these rules, clicking the pile only lays KC on the king meld. 9S 9H
// stay in the pile and nothing but DRAWPILETOP is sent.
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

// Error codes are compared as the raw numbers listed. In every case the pile must stay as it was
// and the table must stay empty.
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
    // StartPlayerTurn runs for each case, so the drawn state set by the third case does not leak
    // into any other case.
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

// The pile is size-1 sevens plus KC on top. Window sounds are never cleared between the two
// passes, so a count of exactly one at 13 also proves that no sound played at 12.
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

// Undoing the pending take deducts 50: a total of 20 becomes -30. FirstMeldRequired follows the
// new total from 60 down to 50. The pile comes back whole with its top card on the discard row.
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
    // Undo Meld on the now empty stack must leave the five-card hand alone and warn about nothing.
    e.miUndoMeldClick();
    EXPECT_EQ(e.PlayerHand.Count, 5);
    EXPECT_TRUE(f.Window.Warnings.empty());
}

// The six-card mixed king meld plus KH' becomes a canasta while the take is pending. Undoing the
// take must dissolve that canasta and restack the six kings.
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
    EXPECT_EQ(e.PlayerMelds.Naturals[12], 0);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 6);
    // Every card remaining in column 12 must sit 12 below the one before it, with the first at
    // PlayerTableY + 12.
    int y = e.Layout.PlayerTableY + 12;
    for (int i = 0; i < e.PlayerTable.Count; ++i)
        if (e.PlayerTable.Cards[i].X == e.ColumnX(12)) {
            EXPECT_EQ(int{e.PlayerTable.Cards[i].Y}, y);
            y += 12;
        }
    EXPECT_EQ(Describe(e.DiscardPile), "9S KH'");
    EXPECT_EQ(Describe(e.PlayerHand), "KS' KC' 5C 6C");
}

// The black threes go only as the last cards of the hand as it will be once
// the rest of a pending take has joined it.
TEST_F(PlayerPileTake, BlackThreesWaitForTheRestOfAPendingTake)
{
    // Seven natural kings recorded as a canasta, so the hand may later hold only black threes
    // without the go-out check blocking the meld.
    SetPlayerTable(e, "K: KS KH KD KC KS' KH' KD'");
    RecordPlayerCanastas(e);
    SetPlayerHand(e, "3S 3C 3S' QS QH");
    SetDiscardPile(e, "5D 9C 7C QD");
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    // The threes come before QH completes the take, so they are refused with ecBlackThreesLast and
    // none reach column 2.
    for (const char* card : {"QS", "3S", "3C", "3S'"})
        ClickHand(e, card);
    EXPECT_EQ(e.ErrorCode, ecBlackThreesLast);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 2), 0);
    ClickHand(e, "QH");
    EXPECT_FALSE(e.TakingPile);
    EXPECT_EQ(Describe(e.PlayerHand), "3S 3C 3S' 7C 9C 5D");
    // Discarding 5D ends the turn, which clears HasDrawn and leaves 5D alone on the pile.
    ClickHand(e, "5D", TMouseButton::mbRight);
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_EQ(Describe(e.DiscardPile), "5D");
}

// A meld that empties the hand during a pending take is judged on the hand as
// it will be: the rest of the pile refills it unless only red threes are left,
// which go to the table. A refused meld leaves the take and its undo open.
TEST_F(PlayerPileTake, EmptyingTheHandDuringAPendingTake)
{
    struct Case {
        const char* Name;
        bool ThreesAllowed;  // left over from an earlier turn
        const char* Table;
        const char* Hand;
        const char* Pile;
        std::vector<const char*> Clicks;
        // An empty reason marks the case in which the take completes. A non-empty one is compared
        // to MeldErrorReason.
        const char* Reason;  // empty: the take completes
        const char* HandAfter;
    };
    const Case cases[] = {
        {"black threes laid while the rest is to come",
         true,
         "K: KS KH KD KC KS' KH' KD'",
         "3S 3C 3S' QS QH",
         "5D 9C 7C QD",
         {"QS", "3S", "3C", "3S'", "QH"},
         "the Black Threes have not been melded correctly",
         "QH"},
        {"a rest of red threes without a canasta",
         false,
         "A: AS AH AD",
         "QS QH",
         "3H QD",
         {"QS", "QH"},
         "you do not have enough Canastas to go out",
         "QH"},
        {"a rest of other cards without a canasta", false, "A: AS AH AD", "QS QH", "9C 3H QD", {"QS", "QH"}, "", "9C"},
    };
    // Each case builds its own fixture because the rules, frozen pile and black-three flag differ
    // from the shared setup.
    for (const Case& c : cases) {
        TEngineFixture g;
        g.Link.Active = true;
        TVelEngine& x = g.E;
        StartPlayerTurn(g);
        SetStock(x, "4C 4D 4H");
        x.Rules.ThreeBlock = true;
        x.PileFrozen = true;
        x.BlackThreesAllowed = c.ThreesAllowed;
        SetPlayerTable(x, c.Table);
        RecordPlayerCanastas(x);
        SetPlayerHand(x, c.Hand);
        SetDiscardPile(x, c.Pile);
        ClickDiscardPile(x);
        ASSERT_EQ(x.GameState, gsPileTakePending) << c.Name;
        for (const char* card : c.Clicks)
            ClickHand(x, card);
        EXPECT_EQ(Describe(x.PlayerHand), c.HandAfter) << c.Name;
        // Completed take: the pile's rest refilled the hand, and the red three of the third case
        // sits in column 2.
        if (*c.Reason == 0) {
            EXPECT_FALSE(x.TakingPile) << c.Name;
            EXPECT_EQ(ColumnCount(x, x.PlayerTable, 2), 1) << c.Name;  // the red three
            continue;
        }
        EXPECT_EQ(x.ErrorCode, ecMeldRefused) << c.Name;
        EXPECT_EQ(x.MeldErrorReason, c.Reason) << c.Name;
        EXPECT_TRUE(x.TakingPile) << c.Name;
        // Undo All leaves the pending take open. Only clicking the pile undoes it, restoring the
        // pile and the original hand count, which is the number of spaces plus one, so "QS QH"
        // gives 2.
        x.miUndoAllClick();
        EXPECT_TRUE(x.TakingPile) << c.Name;
        ClickDiscardPile(x);
        EXPECT_EQ(x.GameState, gsDraw) << c.Name;
        EXPECT_EQ(Describe(x.DiscardPile), c.Pile) << c.Name;
        const std::string hand = c.Hand;
        EXPECT_EQ(x.PlayerHand.Count, std::count(hand.begin(), hand.end(), ' ') + 1) << c.Name;
    }
}

// Emptying TableUndo removes the top card from the snapshot. The undo cannot restore it, so the
// engine warns once and deals a new 15-card hand.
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
