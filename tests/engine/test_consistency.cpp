/*
 * Checks the engine's self-checks against a freshly dealt hand into which single faults are
 * injected. ConsistencyProblems covers duplicate or missing cards, wrong ranks and table faults,
 * TurnBoundaryProblems covers melds that break the rules between turns, and HandEndProblems covers
 * the table of the side that went out. Mentions matches each expected fault by a substring of any
 * reported problem. StockDrawCount is checked for how many cards a draw takes from the stock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/consistency.h"
#include "fakes.h"
#include "notation.h"

namespace {

// True if any problem text contains the given substring.
bool Mentions(const std::vector<std::string>& problems, const std::string& text)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// Deals a real hand with the player to move first. The helpers run the checks and set an opponent
// table with its melds recorded.
struct TDealtTable : TEngineFixture {
    TDealtTable()
    {
        E.PlayerDrawsFirst = true;
        E.NewHand(false);
    }
    std::vector<std::string> Table() const { return ConsistencyProblems(E); }
    std::vector<std::string> Boundary() const { return TurnBoundaryProblems(E); }
    void OpponentTable(const std::string& columns) { SetOpponentTableRecorded(E, columns); }
};

TEST(Consistency, AFreshDealPasses)
{
    TDealtTable t;
    EXPECT_TRUE(t.Table().empty());
    EXPECT_TRUE(t.Boundary().empty());
    EXPECT_EQ(CheckConsistency(t.E), "");
}

TEST(Consistency, CardFaultsAreFound)
{
    {
        TDealtTable t;
        // Copying a hand card over a stock card gives one duplicate and one missing card, so
        // exactly two problems are reported.
        t.E.Stock.Cards[0] = t.E.PlayerHand.Cards[0];
        const auto problems = t.Table();
        EXPECT_TRUE(Mentions(problems, "appears 2 times"));
        EXPECT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);  // and the card overwritten
    }
    {
        TDealtTable t;
        // One card fewer than the full deck is reported as 107 cards in the piles.
        --t.E.Stock.Count;
        EXPECT_EQ(CheckConsistency(t.E), "107 cards in the piles");
    }
    {
        TDealtTable t;
        // Changing the points makes the card disagree with its id's rank.
        t.E.PlayerHand.Cards[0].Points += 5;
        EXPECT_TRUE(Mentions(t.Table(), "has rank"));
    }
}

TEST(Consistency, TableFaultsAreFound)
{
    struct Case {
        const char* Table;
        bool Record;
        int PointsOff;
        const char* Problem;
    };
    // Row one has seven nines but clears the recorded melds, row two throws the meld points off by
    // 5, and row three puts a king in the nines column.
    const Case cases[] = {
        {"9: 9S 9H 9D 9C 9S' 9H' 9D'", false, 0, "no recorded canasta"},
        {"9: 9S 9H 9D", true, 5, "meld points"},
        {"9: 9S 9H 9D KS", true, 0, "in column 8"},
    };
    for (const Case& c : cases) {
        TDealtTable t;
        t.OpponentTable(c.Table);
        if (!c.Record)
            t.E.OpponentMelds = TMeldSummary{};
        t.E.OpponentMeldPoints += c.PointsOff;
        EXPECT_TRUE(Mentions(t.Table(), c.Problem)) << c.Table;
    }
}

TEST(Consistency, TurnBoundaryFaultsAreFound)
{
    struct Case {
        const char* Table;
        const char* Hand;
        const char* Problem;
    };
    // Each row breaks one turn-boundary rule: a two-card meld, three wild cards against two
    // naturals, melded black threes, and an empty computer hand.
    const Case cases[] = {
        {"9: 9S 9H", "4C", "meld of 2 cards"},
        {"9: 9S 9H JK 2C 2D", "4C", "3 wild cards and 2 naturals"},
        {"3: 3S 3C 3S'", "4C", "black threes"},
        {"9: 9S 9H 9D", "", "computer's hand is empty"},
    };
    for (const Case& c : cases) {
        TDealtTable t;
        t.OpponentTable(c.Table);
        SetOpponentHand(t.E, c.Hand);
        EXPECT_TRUE(Mentions(t.Boundary(), c.Problem)) << c.Table;
    }
}

TEST(Consistency, GoingOutTableIsChecked)
{
    struct Case {
        const char* Table;
        TWentOut WentOut;
        bool Fault;
    };
    // Going out is checked only for the side in WhoWentOut. Three black threes are accepted, two
    // are not, and a meld with more wild cards than naturals fails only when the opponent went
    // out.
    const Case cases[] = {
        {"K: KS KH KD KC KS' KH' KD' | 3: 3S 3C 3S'", woOpponent, false},
        {"K: KS KH KD KC KS' KH' KD' | 3: 3S 3C", woOpponent, true},
        {"K: KS KH KD KC KS' KH' KD' | 9: 9S 9H JK 2C 2D", woOpponent, true},
        {"K: KS KH KD KC KS' KH' KD' | 9: 9S 9H JK 2C 2D", woPlayer, false},  // only the side that went out
        {"K: KS KH KD KC KS' KH' KD' | 9: 9S 9H JK 2C 2D", woNobody, false},
    };
    for (const Case& c : cases) {
        TDealtTable t;
        t.OpponentTable(c.Table);
        t.E.WhoWentOut = c.WentOut;
        EXPECT_EQ(!HandEndProblems(t.E).empty(), c.Fault) << c.Table << " " << c.WentOut;
    }
}

TEST(Consistency, StockDrawCount)
{
    struct Case {
        const char* Stock;
        int Cards;
        bool Extra;
        int Drawn;
    };
    // With DrawExtra, each red three drawn brings one more card: "5S 3H 3D" gives 3D, then 3H,
    // then 5S. Without it "5S 3D" draws 1, and the count never exceeds the stock, so "6S" asked
    // for 2 gives 1 and an empty stock gives 0.
    const Case cases[] = {
        {"5S 6S", 1, true, 1}, {"5S 6S", 2, true, 2}, {"6S", 2, true, 1}, {"5S 3D", 1, true, 2},
        {"3D", 1, true, 1},    {"5S 3H 3D", 1, true, 3}, {"5S 3D", 1, false, 1}, {"", 1, true, 0},
    };
    for (const Case& c : cases) {
        TEngineFixture f;
        SetStock(f.E, c.Stock);
        TRuleSettings rules;
        rules.NumberOfCards = c.Cards;
        rules.DrawExtra = c.Extra;
        EXPECT_EQ(StockDrawCount(f.E.Stock, rules), c.Drawn) << c.Stock;
    }
}

} // namespace
