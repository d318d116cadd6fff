// The Expert's melds, going out and its choice of a discard.
#include <gtest/gtest.h>

#include <functional>

#include "player_fixture.h"
#include "players/expert.h"

namespace {

std::string Repeat(const std::string& code, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += code + " ";
    return s;
}

TEST(ExpertGoOutPlan, Table)
{
    // One canasta is enough; the turn is aggressive. Accepted plans meld the kings.
    struct TCase {
        const char* Hand;
        bool Melds;
    } cases[] = {
        {"KS KH KD 5C", true},
        {"KS KH KD 5C 3S", true},   // one loose card with one three
        {"KS KH KD 5C 6C", false},  // two loose cards
        {"KS KH KD 3S 3C", false},  // exactly two threes
        {"KS KH KD 3S", false},     // one three and no loose card
        {"KS KH KD QS QH", false},  // a pair without a wild card
        {"KS KH KD QS QH JK", true},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.OpponentTable("A: AS AH AD AC AS' AH' AD'");
        SetOpponentHand(f.E, c.Hand);
        f.ExpertPlayer.Aggressive = true;
        f.ExpertPlayer.GoOutPlan(f.E);
        EXPECT_EQ(!f.Column(12).empty(), c.Melds) << c.Hand;
    }
    // Not aggressive: nothing.
    TPlayerFixture f;
    f.OpponentTable("A: AS AH AD AC AS' AH' AD'");
    SetOpponentHand(f.E, "KS KH KD 5C");
    f.ExpertPlayer.Aggressive = false;
    f.ExpertPlayer.GoOutPlan(f.E);
    EXPECT_EQ(f.Hand(), "KS KH KD 5C");
}

TEST(ExpertShouldGoOutNow, Table)
{
    // The player: total 4800, one canasta, 200 points on the table = 5300.
    struct TCase {
        int PlayerTotal;
        int ComputerTotal;
        bool Result;
    } cases[] = {
        {4800, 5400, true},
        {4800, 5200, false},
        {4800, 5300, false},
        {4400, 0, true},  // the player stays below 5000
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.PlayerTable("A: AS AH AD AC AS' AH' AD' AC' | K: KS KH KD KC");
        f.E.PlayerMelds.Count = 1;
        f.E.PlayerTotal = c.PlayerTotal;
        f.E.OpponentTotal = c.ComputerTotal;
        EXPECT_EQ(f.ExpertPlayer.ShouldGoOutNow(f.E), c.Result) << c.PlayerTotal << " vs " << c.ComputerTotal;
    }
}

TEST(ExpertMeldNaturals, KeepsCardsBack)
{
    struct TCase {
        const char* Table;
        const char* Hand;
        bool KeepTwo;
        const char* Left;
    } cases[] = {
        {"A: AS AH AD AC AS' AH' AD'", "KS KH KD QS QH QD", true, "QS QH QD"},
        {"A: AS AH AD AC AS' AH' AD'", "KS KH KD QS QH QD", false, ""},
        // Before the canastas: 6 x NOC + 2 cards stay, whatever the argument,
        // and a first meld goes down only when it reaches the minimum (50).
        {"", "KS KH KD QS QH QD", false, "KS KH KD QS QH QD"},
        {"", "AS AH AD QS QH QD 5C 6C 7C 8C 9D 10D", false, "QS QH QD 5C 6C 7C 8C 9D 10D"},
        {"", "AS AH AD QS QH QD 5C 6C 7C 8C 9D 10D", true, "QS QH QD 5C 6C 7C 8C 9D 10D"},
        {"", "KS KH KD QS QH QD 5C 6C 7C 8C 9D 10D", false, "KS KH KD QS QH QD 5C 6C 7C 8C 9D 10D"},
        // The kings (30) reach the minimum with the joker.
        {"", "KS KH KD QS QH QD JK 5C 6C 7C 8C 9D 10D", false, "QS QH QD 5C 6C 7C 8C 9D 10D"},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.OpponentTable(c.Table);
        SetOpponentHand(f.E, c.Hand);
        f.ExpertPlayer.MeldNaturals(f.E, c.KeepTwo);
        EXPECT_EQ(f.Hand(), c.Left) << c.Hand << " keep " << c.KeepTwo;
    }
}

TEST(ExpertGoOut, PairsGetWildCardsAndSpareWildsStayWithoutACanasta)
{
    TPlayerFixture f;
    f.OpponentTable("A: AS AH AD AC AS' AH' AD'");
    SetOpponentHand(f.E, "QS QH JK");
    f.ExpertPlayer.GoOut(f.E);
    EXPECT_EQ(f.Hand(), "");
    EXPECT_EQ(f.Column(11), "QH QS JK");

    // The king column has no room; the wild canasta is no rank column.
    TPlayerFixture g;
    g.OpponentTable("K: KS KH KD 2S 2D 2C | W: JK 2S 2D 2C 2H 2S' 2D'");
    SetOpponentHand(g.E, "JK JK'");
    g.ExpertPlayer.GoOut(g.E);
    EXPECT_EQ(g.Hand(), "JK JK'");
    EXPECT_TRUE(g.Window.Fatal.empty());

    // With a canasta the rest goes onto it.
    TPlayerFixture h;
    h.OpponentTable("K: KS KH KD 2S 2D 2C | A: AS AH AD AC AS' AH' AD'");
    SetOpponentHand(h.E, "JK JK'");
    h.ExpertPlayer.GoOut(h.E);
    EXPECT_EQ(h.Hand(), "");
    EXPECT_EQ(h.E.ColumnWilds(h.E.OpponentTable, 13), 2);

    // A canasta takes no more wild cards than it has naturals; the rest stay.
    TPlayerFixture k;
    k.OpponentTable("A: AS AH AD AC 2S 2D 2C");
    SetOpponentHand(k.E, "JK JK'");
    k.ExpertPlayer.GoOut(k.E);
    EXPECT_EQ(k.Hand(), "JK'");
    EXPECT_EQ(k.E.ColumnWilds(k.E.OpponentTable, 13), 4);
}

// Black threes go down only as the last cards of a hand that goes out: a
// wild card that finds no room keeps them in the hand.
TEST(ExpertGoOut, BlackThreesGoDownOnlyAsTheLastCards)
{
    struct Case {
        const char* Name;
        const char* Table;
        const char* Hand;
        int Stock;
        bool WholeTurn;  // the short-stock turn, which draws the last card named
        const char* Left;
        const char* Threes;  // on the table
    } cases[] = {
        // A mixed fours canasta of four naturals and three wild cards takes one more.
        {"a wild card without room", "4: 4S 4H 4D 4C 2S JK 2H", "8H' 3S 3C' 3C 2C 2C'", 77, false,
         "8H' 3S 3C' 3C 2C'", ""},
        {"every wild card placed", "4: 4S 4H 4D 4C 4S' 2S JK", "8H' 3S 3C' 3C 2C 2C'", 77, false, "8H'",
         "3C 3C' 3S"},
        {"the short-stock turn", "K: KS KH KD KC 2S 2H JK", "3S 3C 3S' 2D 2C", 3, true, nullptr, ""},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.OpponentTable(c.Table);
        SetOpponentHand(f.E, c.Hand);
        SetPlayerHand(f.E, "4H 5H 6H");
        SetStock(f.E, Repeat("9C", c.Stock - 1) + "JK'");
        SetDiscardPile(f.E, "8D");
        if (c.WholeTurn)
            f.ExpertPlayer.PlayTurn(f.E);
        else
            f.ExpertPlayer.GoOut(f.E);
        EXPECT_EQ(f.Column(2), c.Threes) << c.Name;
        if (c.Left) {
            EXPECT_EQ(f.Hand(), c.Left) << c.Name;
        } else {
            EXPECT_GT(f.E.OpponentHand.Count, 0) << c.Name;
            EXPECT_FALSE(f.E.OpponentToMove) << c.Name;
        }
    }
}

TEST(ExpertMeldTowardCanastas, AFirstMeldReachesTheMinimum)
{
    struct Case {
        int Required;
        bool BonusCounts;
        const char* Left;
    } cases[] = {
        {120, false, "7S 7H 7D 7C 7S' 7H' 2C 9D 10H"},  // six sevens and a two: 50 points
        {50, false, "9D 10H"},
        {120, true, "9D 10H"},  // the canasta's bonus counts toward it
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        f.E.Rules.BonusCounts = c.BonusCounts;
        SetOpponentHand(f.E, "7S 7H 7D 7C 7S' 7H' 2C 9D 10H");
        f.ExpertPlayer.RequiredOpening = c.Required;
        f.ExpertPlayer.MeldTowardCanastas(f.E);
        EXPECT_EQ(f.Hand(), c.Left) << c.Required;
    }
}

TEST(ExpertGoOut, NeverMeldsTheHandAwayWithoutTheCanastas)
{
    // The plan counts on an ace canasta that the ace column's joker rules out.
    TPlayerFixture f;
    f.OpponentTable("5: 5S 5H 5D | A: AS AH JK");
    SetOpponentHand(f.E, "QS QH JS JH 10S 10H 10D 7C 7D 7H AD 2D 2C 2D' JK 2S");
    f.ExpertPlayer.Aggressive = true;
    f.ExpertPlayer.GoOutPlan(f.E);
    EXPECT_EQ(f.E.OpponentMelds.Count, 0);
    EXPECT_GT(f.E.OpponentHand.Count, 1);

    TPlayerFixture g;
    g.OpponentTable("K: KS KH KD");
    SetOpponentHand(g.E, "QS QH JK");
    g.ExpertPlayer.GoOut(g.E);
    EXPECT_EQ(g.Hand(), "QS QH JK");

    // Two canastas required: the one this meld completes is not enough to empty the hand.
    TPlayerFixture h;
    h.E.Rules.NumberOfCanastas = 2;
    SetOpponentHand(h.E, "QS QH QD QC JK JK 2S");
    h.ExpertPlayer.Aggressive = true;
    h.ExpertPlayer.MeldTowardCanastas(h.E);
    EXPECT_EQ(h.Hand(), "QS QH QD QC JK JK 2S");

    // Nor a natural canasta that the whole hand completes.
    TPlayerFixture k;
    k.E.Rules.NumberOfCanastas = 2;
    k.OpponentTable("9: 9S' 9D 9H' 9S");
    SetOpponentHand(k.E, "9C' 9H 9C");
    k.ExpertPlayer.MeldNaturalCanastas(k.E);
    EXPECT_EQ(k.Hand(), "9C' 9H 9C");
}

TEST(ExpertMeldPhase, BlackThreeStopsFromTheStockSize)
{
    for (const int stock : {71, 72}) {
        TPlayerFixture f;
        SetStock(f.E, Repeat("4C", stock));
        SetOpponentHand(f.E, "3S 3C 5C 9D");
        SetDiscardPile(f.E, "8D");
        f.ExpertPlayer.BlackThreeStops = false;
        f.ExpertPlayer.MeldPhase(f.E);
        EXPECT_EQ(f.ExpertPlayer.BlackThreeStops, stock == 71) << stock;
    }
}

TEST(ExpertMeldPhase, RedThreesAndANaturalCanastaGoDown)
{
    TPlayerFixture f;
    SetStock(f.E, Repeat("4C", 60));
    SetOpponentHand(f.E, "3D KS KH KD KC KS' KH' KD' 5C 3H 9D");
    SetDiscardPile(f.E, "8D");
    f.ExpertPlayer.RequiredOpening = 50;
    f.ExpertPlayer.MeldPhase(f.E);
    EXPECT_EQ(f.Column(2), "3H 3D");
    EXPECT_EQ(f.E.OpponentMelds.Count, 1);
    EXPECT_EQ(f.E.OpponentMelds.Kind[12], ckNatural);
}

// A melded computer with one canasta and a player with a small table: by
// default nothing special applies and the general choice decides.
struct TDiscardFixture : TPlayerFixture {
    TDiscardFixture()
    {
        OpponentTable("A: AS AH AD AC AS' AH' AD'");
        SetStock(E, Repeat("4C", 50));
        SetDiscardPile(E, "6D 9H'");
        SetPlayerHand(E, "4S 4H 4D 4C 5S 5H");
        ExpertPlayer.BlackThreeStops = false;
        ExpertPlayer.RememberedDiscardRank = 0;
        ExpertPlayer.PlayerFarAhead = false;
        ExpertPlayer.RequiredOpening = 50;
    }
};

struct TDiscardCase {
    const char* Name;
    const char* Hand;
    std::function<void(TDiscardFixture&)> Setup;
    const char* Card;
    int Remembered;  // -1: not checked
};

TEST(ExpertChooseDiscard, Table)
{
    const auto none = [](TDiscardFixture&) {};
    const TDiscardCase cases[] = {
        {"lowest total, least exposed", "9S 9H 9D KS KH 5C 7D", none, "5C", 4},
        {"black-three stop", "9S 9H 3S 5C", [](TDiscardFixture& f) { f.ExpertPlayer.BlackThreeStops = true; }, "3S", -1},
        {"a single card", "JK", none, "JK", -1},
        {"a remembered rank that still may go", "9S 9H KS KH 5C 7D",
         [](TDiscardFixture& f) { f.ExpertPlayer.RememberedDiscardRank = 12; }, "KS", 12},
        {"the player could take the pile with the lowest rank", "5C 7D 7H",
         [](TDiscardFixture& f) {
             SetKnownPlayerCards(f.E, "5S 5H 5D 5S'");
             SetDiscardPile(f.E, "5D' 5H' 9H'");
         },
         "7D", 6},
        {"a three before larger totals", "3S 9S 9H KS KH", none, "3S", 2},
        // Freezing the pile: a three first, else the largest safe group, remembered.
        {"freeze with a three", "3S 5C 6D 9H", [](TDiscardFixture& f) { f.OpponentTable("K: KS KH KD"); }, "3S", 0},
        {"freeze with the largest safe rank", "5C 5D 5H 9S 9H 10C",
         [](TDiscardFixture& f) { f.OpponentTable("K: KS KH KD"); }, "5C", 4},
        {"wild-card block against a large table", "2S 2H 5C 9D 9H",
         [](TDiscardFixture& f) {
             f.PlayerTable("6: 6S 6H 6D 6C 6S' 6H' 6D' | 7: 7S 7H 7D 7C 7S' 7H' 7D' | 10: 10S 10H 10D 10C 10S' 10H'");
         },
         "2S", -1},
        // A rank counted by its table cards alone gives no card: the next total decides.
        {"lowest total held only on the table", "9S 9H 9D 9C KS KH KD KC",
         [](TDiscardFixture& f) { f.OpponentTable("A: AS AH AD AC AS' AH' AD' | 5: 5S 5H 5D"); }, "9S", 8},
        // Every low rank is unsafe; the bound runs out and the larger total decides.
        {"unsafe pair falls through", "9S 9H KS KH KD",
         [](TDiscardFixture& f) {
             f.PlayerTable("9: 9C 9D 9C' 9D' 9S'");
             SetDiscardPile(f.E, "6D 9H'");
         },
         "KS", 12},
        {"only unsafe ranks: the player's mixed meld", "7S 7H 9S 9H",
         [](TDiscardFixture& f) {
             f.PlayerTable("7: 7C 7D 7C' 7D' 2S | 9: 9C 9D 9C' 9D' 9S'");
             SetDiscardPile(f.E, "7S' 9H'");
         },
         "7S", 6},
        {"only unsafe ranks: the highest held", "7S 7H 9S 9H",
         [](TDiscardFixture& f) {
             f.PlayerTable("7: 7C 7D 7C' 7D' 7H' | 9: 9C 9D 9C' 9D' 9S'");
             SetDiscardPile(f.E, "7S' 9H'");
         },
         "9S", -1},
        // Every total above 8: a rank of the player's mixed meld replaces the
        // safer rank that the last pass chose.
        {"past a total of 8 the player's mixed meld wins", "9S' 9H' KD' KC'",
         [](TDiscardFixture& f) {
             f.OpponentTable("9: 9S 9H 9D 9C 2S 2H 2D | K: KS KH KD KC KS' KH' JK");
             f.PlayerTable("9: 9D' 9C' 2C");
             SetDiscardPile(f.E, "6D 5H");
         },
         "9S'", 8},
        {"the player's last card and an empty pile", "5C 5D 7D 7H 7S",
         [](TDiscardFixture& f) {
             SetDiscardPile(f.E, "");
             SetPlayerHand(f.E, "4S");
             f.PlayerTable("5: 5S 5H 5S'");
         },
         "7D", -1},
    };
    for (const auto& c : cases) {
        TDiscardFixture f;
        SetOpponentHand(f.E, c.Hand);
        c.Setup(f);
        std::int32_t index = -1;
        TCard card;
        f.ExpertPlayer.ChooseDiscard(f.E, index, card);
        ASSERT_GE(index, 0) << c.Name;
        EXPECT_EQ(CardCode(f.E.OpponentHand.Cards[index]), c.Card) << c.Name;
        EXPECT_EQ(CardCode(card), c.Card) << c.Name;
        if (c.Remembered >= 0) {
            EXPECT_EQ(f.ExpertPlayer.RememberedDiscardRank, c.Remembered) << c.Name;
        }
    }
}

TEST(ExpertChooseDiscard, PartsWithTheTwoMostOften)
{
    int twos = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        TDiscardFixture f;
        f.Random.LockSeed(seed);
        f.OpponentTable("");
        SetOpponentHand(f.E, "JK JK' 2S 2H 2D 5C 6D");  // five wild cards, no canasta
        std::int32_t index = -1;
        TCard card;
        f.ExpertPlayer.ChooseDiscard(f.E, index, card);
        ASSERT_TRUE(card.IsWild());
        twos += card.Rank == 1;
    }
    EXPECT_GT(twos, 280);
    EXPECT_LT(twos, 360);
}

TEST(ExpertChooseDiscard, RedThreeBlockComesOffTheTable)
{
    TDiscardFixture f;
    f.OpponentTable("3: 3D 3H");
    f.E.Rules.NumberOfCanastas = 2;
    f.E.Rules.ThreeBlock = true;
    SetOpponentHand(f.E, "9S 9H 5C");
    const int topY = f.E.OpponentTable.Cards[1].Y;
    f.E.OpponentToMove = true;
    f.E.OpponentState = gsMeldOrDiscard;
    f.ExpertPlayer.DiscardPhase(f.E);
    EXPECT_EQ(Describe(f.E.OpponentTable), "3H");
    EXPECT_EQ(f.E.OpponentTable.Cards[0].Y, topY + 12);
    EXPECT_EQ(CardCode(f.E.DiscardPile.Top()), "3D");
    EXPECT_TRUE(f.E.PileFrozen);
    EXPECT_EQ(f.Hand(), "9S 9H 5C");
}

TEST(ExpertDiscardPhase, PassesWithOneCardAndTooFewCanastas)
{
    TDiscardFixture f;
    f.OpponentTable("K: KS KH KD");
    SetOpponentHand(f.E, "5C");
    f.ExpertPlayer.DiscardPhase(f.E);
    EXPECT_EQ(f.Hand(), "5C");
    ASSERT_EQ(f.Window.Infos.size(), 1u);
    EXPECT_EQ(f.Window.Infos[0], "The computer passes the discard.");
}

TEST(ExpertPlayTurn, AWholeTurnFromADeal)
{
    // Whole turns from fresh deals: every card stays in play and the turn comes back.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        TPlayerFixture f;
        f.Random.LockSeed(seed);
        f.E.Rules.InitialBlock = true;
        f.E.PlayerDrawsFirst = true;
        f.E.NewHand(false);
        f.E.OpponentToMove = true;
        f.E.ComputerLevel = clExpert;
        f.ExpertPlayer.PlayTurn(f.E);
        const TVelEngine& e = f.E;
        EXPECT_EQ(e.Stock.Count + e.DiscardPile.Count + e.OpponentHand.Count + e.PlayerHand.Count +
                      e.OpponentTable.Count + e.PlayerTable.Count,
                  108)
            << seed;
        EXPECT_FALSE(e.OpponentToMove);
        EXPECT_EQ(e.GameState, gsDraw);
        EXPECT_EQ(e.OpponentState, gsOtherToMove);
        EXPECT_TRUE(f.Window.Fatal.empty());
    }
}

} // namespace
