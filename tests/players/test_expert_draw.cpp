// The Expert's turn start, its take decision and the melds right after a take.
#include <gtest/gtest.h>

#include <functional>

#include "player_fixture.h"
#include "players/computer_players.h"
#include "players/expert.h"

namespace {

// Builds a list of n copies of one card code, each followed by a space, for stocks and piles. For
// example, Repeat("4C", 3) gives "4C 4C 4C ", and an n of zero gives an empty string.
std::string Repeat(const std::string& code, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += code + " ";
    return s;
}

// Compares the two piles position by position, so the same cards in another order count as
// different. The take tests rely on this to show that a trial take puts every card back in its old
// slot.
bool SameHand(const TPile& a, const TPile& b)
{
    if (a.Count != b.Count)
        return false;
    for (int i = 0; i < a.Count; ++i)
        if (!(a.Cards[i] == b.Cards[i]))
            return false;
    return true;
}

// One canasta melded, a building hand and a stock of 40: no freeze, no
// black-three stop, no canasta rule; the cascade of thresholds decides.
struct TTakeFixture : TPlayerFixture {
    // Sets the baseline shared by every take case. Each flag the decision reads is cleared here,
    // so a case turns one on only through its Setup, which runs after the hand, pile and stock are
    // replaced.
    TTakeFixture()
    {
        OpponentTable("K: KS KH KD KC KS' KH' KD'");
        SetStock(E, Repeat("4C", 40));
        SetPlayerHand(E, "4S 4H 4D 4C 5S 5H");
        ExpertPlayer.Aggressive = false;
        ExpertPlayer.BlackThreeStops = false;
        ExpertPlayer.RememberedDiscardRank = 0;
        ExpertPlayer.PlayerFarAhead = false;
    }
};

// One row of the take table. Stock is a card count turned into that many 4C cards, Setup runs last
// to change rules or flags, and Take is the answer the decision must give.
struct TTakeCase {
    const char* Name;
    const char* Hand;
    const char* Pile;  // top last
    int Stock;
    std::function<void(TTakeFixture&)> Setup;
    bool Take;
};

// Several rows come in pairs on either side of a threshold: a stock of 61 takes and 62 does not, a
// pile of 8 takes and 7 does not, and a pile of 4 onto an own meld takes while 3 does not.
TEST(ExpertShouldTakePile, Cascade)
{
    const auto none = [](TTakeFixture&) {};
    const TTakeCase cases[] = {
        {"empty pile", "QS QH QD 5C", "", 40, none, false},
        {"top not takeable", "QS 5C 6C", "9C QC", 40, none, false},
        {"rank nearly a canasta with wild cards", "QS QH QD JK JK JK' 5C", "9C QC'", 40, none, true},
        {"onto an own meld, pile of 4", "QS QH QD 5C", "9C 9D 9H KC'", 40, none, true},
        {"onto an own meld, pile of 3", "QS QH QD 5C", "9C 9D KC'", 40, none, false},
        {"four of the rank, stock 61", "QS QH QD 5C", "9C QC", 61, none, true},
        {"four of the rank, stock 62", "QS QH QD 5C", "9C QC", 62, none, false},
        {"three of the rank, pile of 8", "QS QH 5C 6C", "9C 9D 9H 9S 8C 8D 8H QC", 40, none, true},
        {"three of the rank, pile of 7", "QS QH 5C 6C", "9C 9D 9H 9S 8C 8D QC", 40, none, false},
        {"one canasta: never from a stock of 68", "QS QH QD JK JK JK' 5C", "9C QC'", 68, none, false},
        {"black-three stop ignores the stock of 68", "QS QH QD 5C", "9C QC", 68,
         [](TTakeFixture& f) { f.ExpertPlayer.BlackThreeStops = true; }, true},
        {"black-three stop with a three in hand", "QS QH QD 3S 5C", "9C QC", 40,
         [](TTakeFixture& f) { f.ExpertPlayer.BlackThreeStops = true; }, false},
        {"two canastas: a pair and a wild card from a pile of 6", "QS JK 5C 6C", "9C 9D 9H 8C 8D QC", 40,
         [](TTakeFixture& f) {
             f.E.Rules.NumberOfCanastas = 2;
             f.E.Rules.NaturalPair = false;
         },
         true},
        {"aggressive: the pile must not spoil going out", "QS QH JK 5C", "9C 8D 7H 6S 4D QC", 40,
         [](TTakeFixture& f) { f.ExpertPlayer.Aggressive = true; }, false},
        {"aggressive: going out stays as near", "QS QH JK 5C", "QC' QC", 40,
         [](TTakeFixture& f) { f.ExpertPlayer.Aggressive = true; }, true},
    };
    // Each row builds a fresh fixture, so a flag set by one Setup cannot leak into the next row.
    for (const auto& c : cases) {
        TTakeFixture f;
        SetOpponentHand(f.E, c.Hand);
        SetDiscardPile(f.E, c.Pile);
        // The stock set in the fixture's constructor is overwritten here, so the decision sees the
        // row's own count.
        SetStock(f.E, Repeat("4C", c.Stock));
        c.Setup(f);
        // Hand and pile are copied before the call, so SameHand can compare the state after the
        // trial take with the state before it.
        const TPile hand = f.E.OpponentHand;
        const TPile pile = f.E.DiscardPile;
        EXPECT_EQ(f.ExpertPlayer.ShouldTakePile(f.E), c.Take) << c.Name;
        // The take is only tried: hand and pile are exactly as before, positions included.
        EXPECT_TRUE(SameHand(f.E.OpponentHand, hand)) << c.Name << ": " << Describe(f.E.OpponentHand);
        EXPECT_TRUE(SameHand(f.E.DiscardPile, pile)) << c.Name;
    }
}

TEST(ExpertShouldTakePile, CanastaRuleGamblesOnLargerPiles)
{
    // Unmelded-by-canasta with the canasta rule and no rank in reach: a pile of 5
    // is never taken, a pile of 6 when the uniform draw exceeds 25/36.
    struct TCase {
        const char* Pile;
        double Low, High;
        bool Take;
    } cases[] = {
        {"9C 9D 8C 8D QC", 0.99, 1.0, false},
        {"9C 9D 9H 8C 8D QC", 0.0, 0.69, false},
        {"9C 9D 9H 8C 8D QC", 0.70, 1.0, true},
    };
    for (const auto& c : cases) {
        TTakeFixture f;
        // Three kings are not a canasta, so the canasta rule set next applies and the gamble path
        // is reached.
        f.OpponentTable("K: KS KH KD");
        f.E.Rules.CanastaRequired = true;
        // Low and High bound the first uniform draw. The values 0.69 and 0.70 lie on either side
        // of 25/36, about 0.694, so the pile of 6 flips between them, while the pile of 5 is
        // refused even at 0.99.
        f.Random.LockSeed(SeedWithFirstReal(c.Low, c.High));
        SetOpponentHand(f.E, "QS QH QD JK JK 5C");
        SetDiscardPile(f.E, c.Pile);
        EXPECT_EQ(f.ExpertPlayer.ShouldTakePile(f.E), c.Take) << c.Pile << " " << c.Low;
    }
}

TEST(ExpertShouldTakePile, KeepsTheOpeningPlanOfTheTake)
{
    // With the top card plan 1 opens (the top pair takes the joker, a tie
    // with plan 2); the freeze test's own look at the hand, without a top
    // card, would choose the pair plan.
    TPlayerFixture f;
    f.E.Rules.NaturalPair = false;
    f.ExpertPlayer.PlayerFarAhead = false;
    SetStock(f.E, Repeat("4C", 40));
    SetOpponentHand(f.E, "QS AS JK 5C");
    SetDiscardPile(f.E, Repeat("9C", 20) + "QC");
    SetPlayerHand(f.E, "4S 4H");
    // The result is ignored. The test checks only the plan the call leaves behind in OpeningMethod
    // and PairBudget.
    f.ExpertPlayer.ShouldTakePile(f.E);
    EXPECT_EQ(f.ExpertPlayer.OpeningMethod, Expert::TOpeningMethod::Naturals);
    EXPECT_EQ(f.ExpertPlayer.PairBudget, 1);
}

TEST(ExpertDrawPhase, AggressionAgainstTheStock)
{
    // For each of 40 locked seeds, the expected flag is whether the first Random(77) draw, made
    // with a stock of 77, falls below 10.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        TPlayerFixture f;
        f.Random.LockSeed(seed);
        f.E.Aggression = 0;
        SetStock(f.E, Repeat("4C", 77));
        SetOpponentHand(f.E, "5C 6C 7C");
        SetDiscardPile(f.E, "9D");
        // The probe is a copy taken after LockSeed, so its first draw is expected to match the one
        // DrawPhase makes. Drawing from it does not move f.Random.
        TRandom probe = f.Random;
        const bool expected = probe.Random(77) < 10;
        f.ExpertPlayer.DrawPhase(f.E);
        EXPECT_EQ(f.ExpertPlayer.Aggressive, expected) << seed;
    }
    // An empty stock makes every turn aggressive.
    TPlayerFixture f;
    f.E.Aggression = 0;
    SetStock(f.E, "");
    SetOpponentHand(f.E, "5C 6C 7C");
    SetDiscardPile(f.E, "9D");
    // With no stock and a one-card pile that is not taken, DrawPhase must end the hand. It returns
    // HandEnd, raises HandOverRequested and leaves the Expert aggressive.
    EXPECT_EQ(f.ExpertPlayer.DrawPhase(f.E), Expert::TDrawn::HandEnd);
    EXPECT_TRUE(f.ExpertPlayer.Aggressive);
    EXPECT_TRUE(f.E.HandOverRequested);
}

TEST(ExpertDrawPhase, OneCardPileResetsTheDiscardMemory)
{
    // The rows show that a one-card pile clears the remembered rank to 0. It keeps the black-three
    // stop only while the hand holds two black threes. A two-card pile leaves both values exactly
    // as they were set.
    struct TCase {
        const char* Hand;
        const char* Pile;
        bool Stops;
        int Remembered;
    } cases[] = {
        {"3S 3C 5C 9D", "8D", true, 0},
        {"3S 5C 6C 9D", "8D", false, 0},
        {"3S 3C 5C 9D", "7D 8D", true, 6},
        {"3S 5C 6C 9D", "7D 8D", true, 6},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        SetStock(f.E, Repeat("4C", 50));
        SetOpponentHand(f.E, c.Hand);
        SetDiscardPile(f.E, c.Pile);
        f.ExpertPlayer.BlackThreeStops = true;
        // Both memories are set before the turn, so each row shows which of them DrawPhase clears.
        f.ExpertPlayer.RememberedDiscardRank = 6;
        f.ExpertPlayer.DrawPhase(f.E);
        EXPECT_EQ(f.ExpertPlayer.BlackThreeStops, c.Stops) << c.Hand << " / " << c.Pile;
        EXPECT_EQ(f.ExpertPlayer.RememberedDiscardRank, c.Remembered) << c.Hand << " / " << c.Pile;
    }
}

TEST(ExpertDrawPhase, PlayerFarAhead)
{
    // Stock 40 and pile 10: the player is far ahead with 34 cards, not with 33.
    for (const int cards : {33, 34}) {
        TPlayerFixture f;
        SetStock(f.E, Repeat("4C", 40));
        SetDiscardPile(f.E, Repeat("9D", 9) + "3S");
        SetOpponentHand(f.E, "5C 6C 7C");
        // The hand holds cards minus three, so that with the three melded tens the player has
        // exactly `cards`. For example, 31 in hand plus 3 on the table gives 34.
        SetPlayerHand(f.E, Repeat("6D", cards - 3));
        SetPlayerTable(f.E, "10: 10S 10H 10D");
        f.ExpertPlayer.DrawPhase(f.E);
        EXPECT_EQ(f.ExpertPlayer.PlayerFarAhead, cards >= 34) << cards;
    }
}

TEST(ExpertDrawPhase, ExhaustedStockForcedTakeMovesOnlyTheTopCard)
{
    TPlayerFixture f;
    f.OpponentTable("K: KS KH KD");
    SetStock(f.E, "");
    SetOpponentHand(f.E, "QS QH QD JK JK");
    // Nothing in hand matches the 5C or 6D. The test expects only the top KC to move onto the
    // kings: the pile keeps 5C 6D and the hand is unchanged.
    SetDiscardPile(f.E, "5C 6D KC");
    EXPECT_EQ(f.ExpertPlayer.DrawPhase(f.E), Expert::TDrawn::Pile);
    EXPECT_EQ(Describe(f.E.DiscardPile), "5C 6D");
    // In these tests kings are column 12, queens 11, nines 8 and fives 4.
    EXPECT_EQ(f.Column(12), "KS KH KD KC");
    EXPECT_EQ(f.Hand(), "QS QH QD JK JK");
    EXPECT_FALSE(f.E.HandOverRequested);
}

TEST(ExpertDrawPhase, ExhaustedStockTakesTheWholePileOnlyWhereTheRulesAllowIt)
{
    // A king on a meld of three kings and no king in hand: adding it to the
    // meld takes the pile unless the rule forbids that; then only the forced
    // take of the top card is left.
    struct TCase {
        // When AddExistingMeld is true, the whole-pile take is refused. The pile then keeps its
        // four lower cards and the hand stays at five. When it is false, those four join the hand,
        // giving 5 + 4 = 9.
        bool AddExistingMeld;
        const char* PileLeft;
        int HandCount;
    } cases[] = {
        {false, "", 5 + 4},
        {true, "5C 6D 7H 8S", 5},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.E.Rules.AddExistingMeld = c.AddExistingMeld;
        f.OpponentTable("K: KS KH KD");
        SetStock(f.E, "");
        SetOpponentHand(f.E, "QS QH QD JK JK");
        SetDiscardPile(f.E, "5C 6D 7H 8S KC");
        EXPECT_EQ(f.ExpertPlayer.DrawPhase(f.E), Expert::TDrawn::Pile) << c.AddExistingMeld;
        EXPECT_EQ(Describe(f.E.DiscardPile), c.PileLeft) << c.AddExistingMeld;
        EXPECT_EQ(f.Column(12), "KS KH KD KC") << c.AddExistingMeld;
        EXPECT_EQ(int(f.E.OpponentHand.Count), c.HandCount) << c.AddExistingMeld;
    }
}

TEST(ExpertDrawPhase, UnmeldedTakeLaysThePairWithItsWildCardFirst)
{
    TPlayerFixture f;
    f.E.Rules.NaturalPair = false;
    SetStock(f.E, Repeat("4C", 40));
    SetOpponentHand(f.E, "QS AS AH JK 2C");
    SetDiscardPile(f.E, Repeat("9D", 15) + "QC");
    SetPlayerHand(f.E, "4S 4H");
    EXPECT_EQ(f.ExpertPlayer.DrawPhase(f.E), Expert::TDrawn::Pile);
    // The queen pair takes the joker, while the 2C stays in hand: only one wild card goes with the
    // pair.
    EXPECT_EQ(f.Column(11), "QC QS JK");
    EXPECT_EQ(f.ExpertPlayer.PairBudget, 0);
    // 70 points is queen 10 plus queen 10 plus joker 50.
    EXPECT_EQ(f.E.OpponentMeldPoints, 70);
    EXPECT_EQ(f.E.DiscardPile.Count, 0);
    EXPECT_FALSE(f.E.PileFrozen);
    EXPECT_FALSE(f.ExpertPlayer.PileBringsCanasta);
    // Five cards less QS and JK leaves AS AH 2C, and the 15 nines under the queen join them: 3 +
    // 15.
    EXPECT_EQ(f.E.OpponentHand.Count, 3 + 15);
}

// Unmelded, minimum 120, the top king pairs with the one in hand and takes the
// only joker; the queens would need that joker a second time.
TEST(ExpertDrawPhase, NoTakeOnAnOpeningThatCountsAWildCardTwice)
{
    TPlayerFixture f;
    f.E.Rules.NaturalPair = false;
    f.E.Rules.NumberOfCanastas = 2;
    f.E.OpponentTotal = 3000;
    SetStock(f.E, Repeat("4C", 40));
    SetOpponentHand(f.E, "KS JK QS QH 5S 5H 5D 6C 7D");
    SetDiscardPile(f.E, Repeat("9D", 14) + "KC");
    SetPlayerHand(f.E, "4S 4H");
    // The rejected take leaves nothing on the table, all 15 pile cards in place and no warning, so
    // no half-laid meld remains.
    EXPECT_EQ(f.ExpertPlayer.DrawPhase(f.E), Expert::TDrawn::Stock);
    EXPECT_EQ(f.E.OpponentTable.Count, 0);
    EXPECT_EQ(f.E.DiscardPile.Count, 15);
    EXPECT_TRUE(f.Window.Warnings.empty());

    // A second joker makes the opening real: the pile is taken and the
    // opening reaches the minimum.
    TPlayerFixture g;
    g.E.Rules.NaturalPair = false;
    g.E.Rules.NumberOfCanastas = 2;
    g.E.OpponentTotal = 3000;
    SetStock(g.E, Repeat("4C", 40));
    SetOpponentHand(g.E, "KS JK JK' QS QH 5S 5H 5D 6C");
    SetDiscardPile(g.E, Repeat("9D", 14) + "KC");
    SetPlayerHand(g.E, "4S 4H");
    EXPECT_EQ(g.ExpertPlayer.DrawPhase(g.E), Expert::TDrawn::Pile);
    // With two jokers the top king and the KS take both of them, and the fives meld as well. The
    // queens stay in hand, since no wild card is left for them.
    EXPECT_EQ(g.Column(12), "KC KS JK JK'");
    EXPECT_EQ(g.Column(4), "5D 5H 5S");
    // 135 = kings 10 + 10, jokers 50 + 50, and fives 5 + 5 + 5.
    EXPECT_EQ(g.E.OpponentMeldPoints, 135);
    EXPECT_TRUE(g.Window.Warnings.empty());
}

TEST(ExpertOpen, LaysNoPairOnceTheWildCardsAreGone)
{
    TPlayerFixture f;
    SetOpponentHand(f.E, "QS QH 9S 9H 2C 5D");
    SetDiscardPile(f.E, "6D");
    f.ExpertPlayer.OpeningMethod = Expert::TOpeningMethod::Pairs;
    f.ExpertPlayer.PairBudget = 2;
    f.ExpertPlayer.RequiredOpening = 200;
    // PairBudget allows two pairs, but the 2C is the only wild card. QS QH take it, and 9S 9H stay
    // in hand with the 5D.
    f.ExpertPlayer.Open(f.E);
    EXPECT_EQ(f.Column(11), "QH QS 2C");
    EXPECT_EQ(f.Column(8), "");
    EXPECT_EQ(f.Hand(), "9S 9H 5D");
    EXPECT_TRUE(f.Window.Warnings.empty());
}

TEST(ExpertMeldWildcard, PlacesAboveTheColumnOrOnTheCanasta)
{
    TPlayerFixture f;
    f.OpponentTable("K: KS KH KD KC KS' KH' KD' | Q: QS QH QD");
    SetOpponentHand(f.E, "5C JK 2S");
    const int queenTop = f.E.OpponentTable.Column(11).Y;
    // The king canasta (column 12) is served first, then the queens (column 11). The checks below
    // expect the joker on the canasta and the last card laid, of rank 1, on the queens.
    f.ExpertPlayer.MeldWildcard(f.E, 12);
    f.ExpertPlayer.MeldWildcard(f.E, 11);
    TCard onCanasta;
    for (int i = 0; i < f.E.OpponentTable.Count; ++i)
        if (f.E.OpponentTable.Cards[i].Id == JokerId)
            onCanasta = f.E.OpponentTable.Cards[i];
    const TCard onQueens = f.E.OpponentTable.Cards[f.E.OpponentTable.Count - 1];
    // A wild card on the canasta is expected 12 above ComputerTableY. One on an open column is
    // expected 12 above that column's top card, whose Y was read before the calls.
    EXPECT_EQ(onCanasta.X, f.E.ColumnX(12));
    EXPECT_EQ(onCanasta.Y, f.E.Layout.ComputerTableY - 12);
    EXPECT_EQ(onQueens.Rank, 1);
    EXPECT_EQ(onQueens.Y, queenTop - 12);
    EXPECT_EQ(onQueens.X, f.E.ColumnX(11));
    EXPECT_EQ(f.Hand(), "5C");

    // No wild card left: the message, nothing else.
    const int count = f.E.OpponentTable.Count;
    // Only 5C is left in hand, so this third call finds no wild card. It may only warn, and the
    // table count must not change.
    f.ExpertPlayer.MeldWildcard(f.E, 11);
    EXPECT_EQ(f.E.OpponentTable.Count, count);
    ASSERT_EQ(f.Window.Warnings.size(), 1u);
    EXPECT_EQ(f.Window.Warnings[0], "Meld error: Wildcard not found.");
}

TEST(ExpertOpen, GivesAColumnUpToFourWildCards)
{
    TPlayerFixture f;
    f.OpponentTable("9: 9S 9H 9D 9C");
    SetOpponentHand(f.E, "JK JK JK' JK' 5C");
    SetDiscardPile(f.E, "6D");
    f.ExpertPlayer.OpeningMethod = Expert::TOpeningMethod::Naturals;
    f.ExpertPlayer.RequiredOpening = 200;
    f.ExpertPlayer.Open(f.E);
    // All four jokers in hand go onto the single column of nines, leaving only 5C.
    EXPECT_EQ(f.E.ColumnWilds(f.E.OpponentTable, 8), 4);
    EXPECT_EQ(f.Hand(), "5C");
}

} // namespace

// The engine's deal reaches the Expert through the computer-player service:
// the black-three stop and the remembered discard rank belong to the last hand.
TEST(ExpertMemory, ADealForgetsTheStopAndTheRememberedRank)
{
    TPlayerFixture f;
    TComputerPlayers players;
    // SetComputer links the engine to the service, so NewHand reaches the Expert held inside
    // players.
    f.E.SetComputer(&players);
    Expert::TPlayer& expert = players.ExpertPlayer;
    expert.BlackThreeStops = true;
    expert.RememberedDiscardRank = 6;
    f.E.PlayerDrawsFirst = true;
    // NewHand(true) deals a new hand. Both memories set above are then expected back at their
    // cleared values.
    f.E.NewHand(true);
    EXPECT_FALSE(expert.BlackThreeStops);
    EXPECT_EQ(expert.RememberedDiscardRank, 0);
}
