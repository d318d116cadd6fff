#include <gtest/gtest.h>

#include "player_fixture.h"
#include "players/beginner.h"

namespace {

struct TTable {
    const char* Hand;
    const char* Table = "";
    const char* Pile = "";
    const char* PlayerTable = "";
};

void Lay(TPlayerFixture& f, const TTable& t)
{
    SetOpponentHand(f.E, t.Hand);
    f.OpponentTable(t.Table);
    SetDiscardPile(f.E, t.Pile);
    f.PlayerTable(t.PlayerTable);
}

TEST(Beginner, ShouldTakePile)
{
    struct Case {
        const char* Name;
        TTable T;
        int Canastas;
        bool Frozen;
        bool Take;
        int Total = 0;  // the computer's score: its initial-meld minimum
    };
    const Case cases[] = {
        {"pair plus the top card, enough canastas", {"9S 9H 4C 5D", "K: KS KH KD KC KS' KH' KD'", "6C 9D"}, 1, false, true},
        {"single match, enough canastas", {"9S 4C 5D 6H", "K: KS KH KD KC KS' KH' KD'", "6C 9D"}, 1, false, false},
        {"meld of the rank and a pile of three", {"4C 5D 6H", "K: KS KH KD KC KS' KH' KD' | 9: 9S 9H 9C", "6C 8D 9D"}, 1, false, true},
        {"meld of the rank and a pile of two", {"4C 5D 6H", "K: KS KH KD KC KS' KH' KD' | 9: 9S 9H 9C", "6C 9D"}, 1, false, false},
        // Reach counts the top card once: 3 queens + 2 in the pile = 5, with 2 jokers 7.
        {"queens in reach", {"QS QH QC JK JK 4C 5D", "", "QS' QH'"}, 0, false, true},
        {"queens one short", {"QS QH QC JK 4C 5D 6D", "", "QS' QH'"}, 0, false, false},
        {"no opening: two aces and nothing else", {"AS AH 4C 5D 6H 7S", "", "AD"}, 0, false, false},
        {"a frozen pile needs the natural pair", {"9S 2C 4C 5D 6H", "9: 9H 9C 9D", "6C 9D'"}, 1, true, false},
        {"an empty pile", {"9S 9H", "", ""}, 0, false, false},
        // The opening lays four fours (20 points): the joker goes to no pair and
        // cannot make the fours a canasta, so the minimum of 50 is out of reach.
        {"wild cards that the opening cannot lay", {"4C 4D 4H JK 5D 6H 9S", "", "KS KH KD KC KS' KH' KD' 4S"}, 0, false, false},
        {"wild cards that complete the top card's canasta", {"4C 4D 4H JK JK 2C 5D", "", "KS KH KD KC KS' KH' KD' 4S"}, 0, false, true},
        // Only the top card and the hand count toward the opening, as for the
        // player: the fours below the top join the hand after it.
        {"fours of the rest of the pile", {"4S 4H 2S 5D 7H 9C JS", "", "4D 4C 4D' 4S'"}, 0, false, false},
        // The canasta of sixes would take the last card: it is never laid, and
        // the five sixes alone (25) stay below the minimum.
        {"a canasta that would empty the hand", {"6S 6H 6D 6C 2C 2D", "", "6H'"}, 0, false, false},
        {"a canasta that leaves a card", {"6S 6H 6D 6C 2C 2D 9S", "", "6H'"}, 0, false, true},
        // Fours (15) and sevens (25) are 40 against 90; the three twos go onto
        // the fours with the top card, before the rest's four joins (100).
        // Eights, fives, nines and the fours with the two reach 130 of 120 only
        // with every card: the last meld is held back.
        {"an opening that would take the whole hand", {"5S 5H 5D 5C 5S' 5H' 8S 8H 8D 9S 9H 9D 4C 4D 2C", "", "8C"}, 0, false, false, 4370},
        {"wild cards laid before a higher rank takes them", {"7S 7H 7D 7C 7S' 4C 4D 2C 2D 2H 9S 10S", "", "4H 4S"}, 0, false, true, 1500},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, c.T);
        if (c.Canastas == 0)
            f.E.OpponentMelds = TMeldSummary{};
        f.E.PileFrozen = c.Frozen;
        f.E.OpponentTotal = c.Total;
        TTurnContext ctx;
        EXPECT_EQ(Beginner::ShouldTakePile(f.E, ctx), c.Take) << c.Name;
    }
}

TEST(Beginner, ShouldTakePileRaisesTheOpeningByTheTopCardWhenItDoesNotCount)
{
    TPlayerFixture f;
    Lay(f, {"4C 5D", "", "KS"});
    f.E.Rules.TopCardCounts = false;
    TTurnContext ctx;
    Beginner::ShouldTakePile(f.E, ctx);
    EXPECT_EQ(ctx.RequiredOpening, 60);
    f.E.Rules.TopCardCounts = true;
    f.E.OpponentTotal = 1500;
    Beginner::ShouldTakePile(f.E, ctx);
    EXPECT_EQ(ctx.RequiredOpening, 90);
}

TEST(Beginner, MayOpen)
{
    struct Case {
        const char* Hand;
        int Required;
        bool Open;
        int Pairs;
    };
    const Case cases[] = {
        {"KS KH KD QS QH QD 4C", 50, true, 0},      // 60 in naturals, one card left
        {"9S 9H 9D KS KH KD AS AH AD", 50, true, 0},  // stops at 60: the aces are not needed
        {"KS KH KD KC QS QH JK", 50, false, 1},     // 40 + a pair with a joker = 110 but no card left
        {"KS KH KD KC QS QH JK 4C", 90, true, 1},
        {"AS AH 2C 5D 6H 7S", 50, true, 1},         // a pair of aces and a two: 60
        {"AS AH 5D 6H 7S", 50, false, 0},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, {c.Hand});
        TTurnContext ctx{c.Required};
        int pairs = -1;
        EXPECT_EQ(Beginner::MayOpen(f.E, ctx, pairs), c.Open) << c.Hand;
        EXPECT_EQ(pairs, c.Pairs) << c.Hand;
    }
}

TEST(Beginner, OpenMeldsThePairsThenRanksToTheMinimum)
{
    TPlayerFixture f;
    Lay(f, {"AS 4C AH KS KH KD 2C JK 5D"});
    Beginner::Open(f.E, TTurnContext{100});
    // The aces pair takes the joker (90); the kings bring the rest.
    EXPECT_EQ(f.Column(13), "AS AH JK");
    EXPECT_EQ(f.Column(12), "KS KH KD");
    EXPECT_EQ(f.Hand(), "4C 2C 5D");
    EXPECT_EQ(f.E.OpponentMeldPoints, 120);
}

TEST(Beginner, MeldWildcardTakesAJokerFirstAndReportsWhenNoneIsHeld)
{
    TPlayerFixture f;
    Lay(f, {"2C JK 4D", "9: 9S 9H 9C"});
    Beginner::MeldWildcard(f.E, 8);
    EXPECT_EQ(f.Column(8), "9S 9H 9C JK");
    Beginner::MeldWildcard(f.E, 8);
    EXPECT_EQ(f.Column(8), "9S 9H 9C JK 2C");
    EXPECT_EQ(f.E.OpponentMeldPoints, 30 + 50 + 20);
    Beginner::MeldWildcard(f.E, 8);
    EXPECT_EQ(f.Hand(), "4D");
    ASSERT_EQ(f.Window.Warnings.size(), 1u);
    EXPECT_EQ(f.Window.Warnings[0], "Meld error: Wildcard not found.");
}

TEST(Beginner, MeldAllOfRankAddsAWildCardToANewPair)
{
    TPlayerFixture f;
    Lay(f, {"9S 4C 9H 2D"});
    Beginner::MeldAllOfRank(f.E, 8);
    EXPECT_EQ(f.Column(8), "9S 9H 2D");
    EXPECT_EQ(f.Hand(), "4C");
}

TEST(Beginner, MeldRedThreesLaysEveryRedThree)
{
    TPlayerFixture f;
    Lay(f, {"3D 4C 3S 3H"});
    Beginner::MeldRedThrees(f.E);
    EXPECT_EQ(f.Column(2), "3D 3H");
    EXPECT_EQ(f.Hand(), "4C 3S");
    EXPECT_EQ(f.E.OpponentMeldPoints, 0);
}

TEST(Beginner, MeldTowardCanastas)
{
    struct Case {
        const char* Name;
        TTable T;
        const char* Hand;
    };
    const Case cases[] = {
        {"four naturals and three wild cards", {"9S 9H 9D 9C JK 2C 2D 5H", "K: KS KH KD"}, "5H"},
        {"the meld would empty the hand", {"9S 9H 9D 9C JK 2C 2D", "K: KS KH KD"}, "9S 9H 9D 9C JK 2C 2D"},
        // Three kings and two wild cards on the table: two more would make four.
        {"a fourth wild card in the column", {"JK 2C 5H 6D", "K: KS KH KD JK 2S"}, "JK 2C 5H 6D"},
        {"a third wild card", {"JK 2C 5H 6D", "K: KS KH KD KC JK 2S"}, "2C 5H 6D"},
        {"adds to a column on the table", {"KC' 2C 5H 6D", "K: KS KH KD KC KS'"}, "5H 6D"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, c.T);
        Beginner::MeldTowardCanastas(f.E);
        EXPECT_EQ(f.Hand(), c.Hand) << c.Name;
    }
}

TEST(Beginner, MeldNaturalsKeepsOneCard)
{
    struct Case {
        const char* Hand;
        const char* Table;
        const char* Left;
    };
    const Case cases[] = {
        {"9S 9H 9D 5C", "", "5C"},
        {"9S KS KH KD", "9: 9H 9D 9C", "9S"},     // the last candidate keeps one card
        {"9S 9H 9D KS", "K: KS' KH KD", "9S 9H 9D"},  // two nines are no meld
        {"9S 9H 5C", "", "9S 9H 5C"},              // no meld of two
        {"9S 5C 6D", "9: 9H 9D 9C", "5C 6D"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, {c.Hand, c.Table});
        Beginner::MeldNaturals(f.E);
        EXPECT_EQ(f.Hand(), c.Left) << c.Hand;
    }
}

TEST(Beginner, GoOut)
{
    struct Case {
        const char* Name;
        TTable T;
        const char* Hand;
    };
    const char* canasta = "K: KS KH KD KC KS' KH' KD'";
    const Case cases[] = {
        {"two new pairs, two wild cards, one card left", {"9S 9H QS QH JK 2C 5D", canasta}, "5D"},
        {"two natural singletons", {"9S QH JK 2C", canasta}, "9S QH JK 2C"},
        {"too few wild cards", {"9S 9H QS QH JK", canasta}, "9S 9H QS QH JK"},
        // A spare wild card goes to the canasta; one stays for the discard.
        {"wild cards only", {"JK 2C", canasta}, "2C"},
        {"spare wild cards where the meld has room", {"9S 9H JK 2C 2D", "K: KS KH KD KC KS' KH' KD' | 8: 8S 8H 8D"}, "2D"},
        // A canasta takes no more wild cards than it has naturals; the rest stay.
        {"a canasta of four naturals and three wild cards", {"JK 2C 2D 2H", "K: KS KH KD KC JK' 2S 2H'"}, "2C 2D 2H"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, c.T);
        Beginner::GoOut(f.E);
        EXPECT_EQ(f.Hand(), c.Hand) << c.Name;
    }
}

TEST(Beginner, GoOutKeepsWildCardsWithoutARankCanasta)
{
    TPlayerFixture f;
    Lay(f, {"JK 2C 2D", "W: JK JK 2S 2S 2H 2D 2C"});
    Beginner::GoOut(f.E);
    EXPECT_EQ(f.Hand(), "JK 2C 2D");
    EXPECT_EQ(f.Column(1), "JK JK 2S 2S 2H 2D 2C");
}

TEST(Beginner, GoOutNeverGivesAMeldMoreWildCardsThanNaturals)
{
    TPlayerFixture f;
    Lay(f, {"JK 2C 2D 2H", "K: KS KH KD KC KS' KH' KD' | 8: 8S 8H 8D 2S"});
    Beginner::GoOut(f.E);
    EXPECT_EQ(f.Column(7), "8S 8H 8D 2S JK 2C");
    EXPECT_EQ(f.Hand(), "2H");
}

TEST(Beginner, DiscardRankSearches)
{
    TPlayerFixture f;
    Lay(f, {"5S 5H 9S 9H 9D KC", "", "", "9: 9C 9C' 9D' | K: KS KH KD KS' KH' KD' KD"});
    const TRankCounts hand = RankCounts(f.E.OpponentHand);
    const TRankCounts columns = f.E.ColumnCounts(f.E.PlayerTable);
    EXPECT_EQ(Beginner::FindDiscardRank(hand, columns, 1, 5), Beginner::NoRank);  // the king's column is a canasta
    EXPECT_EQ(Beginner::FindCanastaDiscardRank(hand, columns, 1), 12);
    EXPECT_EQ(Beginner::FindDiscardRank(hand, columns, 2, 2), 4);
    EXPECT_EQ(Beginner::FindDiscardRank(hand, columns, 3, 2), Beginner::NoRank);
    EXPECT_EQ(Beginner::FindDiscardRank(hand, columns, 3, 3), 8);
    EXPECT_EQ(Beginner::FindCanastaDiscardRank(hand, columns, 2), Beginner::NoRank);
}

TEST(Beginner, ChooseDiscard)
{
    struct Case {
        const char* Name;
        TTable T;
        const char* Card;
    };
    const Case cases[] = {
        {"the lowest single", {"9S KD 5C 5H"}, "9S"},
        {"a three when only pairs are held", {"9S 9H KD KH 3S"}, "3S"},
        {"a three before a pair", {"9S 9H 3S"}, "3S"},
        {"the single before a three", {"9S 4C 4H 3S"}, "9S"},
        {"a three beside the last natural", {"9S 3S 3C"}, "3S"},
        {"jokers, twos and threes: three first", {"JK 2C 3S"}, "3S"},
        {"jokers and twos: two first", {"JK 2C JK"}, "2C"},
        {"only jokers", {"JK JK"}, "JK"},
        // The player's sixes lie 5 deep: freeze with a black three.
        {"freeze: black three", {"6S JK 3C 9D", "", "8H", "6: 6C 6D 6H 6S' 6C'"}, "3C"},
        {"freeze: wild card", {"6S JK 9D", "", "8H", "6: 6C 6D 6H 6S' 6C'"}, "JK"},
        {"single under a small player column", {"5S KS 9S 9H", "", "", "5: 5H 5C 5D"}, "KS"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, c.T);
        const TDiscardChoice choice = Beginner::ChooseDiscard(f.E);
        EXPECT_EQ(choice.Source, TDiscardSource::Hand);
        EXPECT_EQ(CardCode(choice.Card), c.Card) << c.Name;
        EXPECT_EQ(CardCode(f.E.OpponentHand.At(choice.Index)), c.Card) << c.Name;
    }
}

// Melding every card of a rank must not empty the hand while the canastas to
// go out are missing: the last card stays, or the whole meld when it could not
// stand without that card.
TEST(Beginner, MeldAllOfRankKeepsTheLastCardWithoutTheCanastas)
{
    struct Case {
        const char* Name;
        int Canastas;
        TTable T;
        const char* Hand;
        const char* Column;
    };
    const char* canasta = "K: KS KH KD KC KS' KH' KD'";
    const Case cases[] = {
        {"too few canastas", 1, {"9S 9H 9D 9C", "5: 5S 5H 5D"}, "9C", "9S 9H 9D"},
        {"enough canastas", 1, {"9S 9H 9D 9C", canasta}, "", "9S 9H 9D 9C"},
        {"the last card makes the canasta that brings enough", 1, {"9C 9S' 9H' 9D'", "9: 9S 9H 9D"}, "",
         "9S 9H 9D 9C 9S' 9H' 9D'"},
        {"the canasta it makes is one of two", 2, {"9C 9S' 9H' 9D'", "9: 9S 9H 9D"}, "9D'", "9S 9H 9D 9C 9S' 9H'"},
        {"a new meld of three would be the whole hand", 1, {"9S 9H 9D", "5: 5S 5H 5D"}, "9S 9H 9D", ""},
        {"a new pair and its wild card would be the whole hand", 1, {"9S 9H JK", "5: 5S 5H 5D"}, "9S 9H JK", ""},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        f.E.Rules.NumberOfCanastas = c.Canastas;
        Lay(f, c.T);
        Beginner::MeldAllOfRank(f.E, 8);
        EXPECT_EQ(f.Hand(), c.Hand) << c.Name;
        EXPECT_EQ(f.Column(8), c.Column) << c.Name;
    }
}

TEST(Beginner, OpenPassesOverAMeldThatWouldEmptyTheHand)
{
    TPlayerFixture f;
    Lay(f, {"KS KH KD 9S 9H 9D"});
    Beginner::Open(f.E, TTurnContext{120});
    EXPECT_EQ(f.Column(12), "KS KH KD");
    EXPECT_EQ(f.Hand(), "9S 9H 9D");
}

// Two canastas to go out, one made: a pile of one card that matches the whole
// hand is taken, one card stays and the computer passes the discard. While the
// rest of a pile is still to come, the hand may run empty.
TEST(Beginner, PlayTurnTakesAOneCardPileWithoutEmptyingTheHand)
{
    struct Case {
        const char* Pile;
        const char* Hand;
        const char* Column;
    };
    const Case cases[] = {
        {"9C", "9C", "9S 9H 9D"},
        {"4C 9C", "4C", "9S 9H 9D 9C"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        f.E.Rules.NumberOfCanastas = 2;
        Lay(f, {"9S 9H 9D", "K: KS KH KD KC KS' KH' KD'", c.Pile});
        SetStock(f.E, "5H 6H");
        Beginner::PlayTurn(f.E);
        EXPECT_EQ(f.Hand(), c.Hand) << c.Pile;
        EXPECT_EQ(f.Column(8), c.Column) << c.Pile;
        EXPECT_EQ(f.Window.Infos, std::vector<std::string>{"The computer passes the discard."}) << c.Pile;
        EXPECT_EQ(f.E.GameState, gsDraw) << c.Pile;
    }
}

// A take's opening lies before the rest of the pile joins the hand, as the
// player's must; a take that would need the rest's cards is not made.
TEST(Beginner, PlayTurnOpensBeforeTheRestOfThePileJoins)
{
    struct Case {
        const char* Name;
        TTable T;
        int Total;
        std::vector<std::int32_t> PointsAtPileRest;  // empty: no take
    };
    const Case cases[] = {
        {"wild cards onto the top card's rank", {"7S 7H 7D 7C 7S' 4C 4D 2C 2D 2H 9S 10S", "", "4H 4S"}, 1500, {100}},
        {"fours of the rest", {"4S 4H 2S 5D 7H 9C JS", "", "4D 4C 4D' 4S'"}, 0, {}},
        {"queens with two jokers", {"QS QH QC JK JK 4C 5D", "", "QS' QH'"}, 0, {140}},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        Lay(f, c.T);
        f.E.OpponentMelds = TMeldSummary{};
        f.E.OpponentTotal = c.Total;
        SetStock(f.E, "5H 6H");
        Beginner::PlayTurn(f.E);
        EXPECT_EQ(f.Computer.PointsAtPileRest, c.PointsAtPileRest) << c.Name;
        EXPECT_GE(f.E.OpponentMeldPoints, c.PointsAtPileRest.empty() ? 0 : c.PointsAtPileRest[0]) << c.Name;
    }
}

TEST(Beginner, PlayTurnFromTheDealToTheDiscard)
{
    TPlayerFixture f;
    SetOpponentHand(f.E, "KS KH 9C 9D 5S 6H 7C 8D JK 4C 4D QS 3D 10H 10S");
    SetStock(f.E, "5H 9H");
    SetDiscardPile(f.E, "AH");
    Beginner::PlayTurn(f.E);
    // Red three laid, opening with a joker pair and the nines (two naturals + drawn nine).
    EXPECT_EQ(f.Column(2), "3D");
    EXPECT_GE(f.E.OpponentMeldPoints, 50);
    EXPECT_EQ(f.E.DiscardPile.Count, 2);
    EXPECT_FALSE(f.E.OpponentToMove);
    EXPECT_EQ(f.E.OpponentMeldPointsAtTurn, f.E.OpponentMeldPoints);
    EXPECT_EQ(f.E.OpponentHand.Count + f.E.OpponentTable.Count, 15);
}

} // namespace
