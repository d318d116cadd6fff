/*
 * Tests the Advanced computer player's routines on laid-out positions: opening, taking the pile,
 * going out, melding, choosing a discard and a whole turn. Each case builds its own
 * TAdvancedFixture, so no state carries over between cases. Lay sets the computer's hand, its
 * table, the pile and the player's table. Where a decision draws a random number, NextReal fixes
 * the generator's next real so the outcome falls on a known side. A single Advanced routine is
 * then called, and the test checks the hand, the table columns or the returned values. Column
 * numbers follow the card's rank as the tests pair them: 8 for nines, 11 for queens, 12 for kings.
 */
#include <gtest/gtest.h>

#include "player_fixture.h"
#include "players/advanced.h"

namespace {

// A seven-card king meld that OpponentTable records as a completed canasta, so a case can start
// with a canasta already in place.
const char* const Canasta = "K: KS KH KD KC KS' KH' KD'";

struct TAdvancedFixture : TPlayerFixture {
    // The generator's next real will lie in [low, high).
    void NextReal(double low, double high) { Random.LockSeed(SeedWithFirstReal(low, high)); }
    // Arguments go in this order: computer's hand, computer's table, discard pile, player's table.
    // PlayerTable also records any column of seven or more as a player canasta.
    void Lay(const char* hand, const char* table = "", const char* pile = "", const char* playerTable = "")
    {
        SetOpponentHand(E, hand);
        OpponentTable(table);
        SetDiscardPile(E, pile);
        PlayerTable(playerTable);
    }
};

// Required travels as the first-meld minimum in TTurnContext. The pairs out-parameter is filled
// but not checked here.
TEST(Advanced, MayOpenLimitsWildCardsByTheRequiredPoints)
{
    struct Case {
        const char* Hand;
        int Required;
        bool Open;
    };
    const char* onePair = "AS AH JK 4C 5D 6H 7S 8C 9D 10H";
    const char* twoPairs = "AS AH KS KH JK 2C 4C 5D 6H 7S 8C 9D 10H";
    // In the last two cases the kings and queens are six naturals. Melding them leaves six of
    // twelve cards, which is refused, or seven of thirteen, which is accepted, so the hand size
    // alone flips the answer.
    const Case cases[] = {
        {onePair, 50, false},   // a pair with a wild card is refused below 90
        {onePair, 90, true},    // one pair from 90
        {twoPairs, 100, false}, // two pairs only from 120
        {twoPairs, 120, true},
        {"KS KH KD QS QH QD 4C 5D 6H 7S 8C 9D", 50, false},  // six cards would be left
        {"KS KH KD QS QH QD 4C 5D 6H 7S 8C 9D 10H", 50, true},
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand);
        int pairs = 0;
        EXPECT_EQ(Advanced::MayOpen(f.E, TTurnContext{c.Required}, pairs), c.Open) << c.Hand << " " << c.Required;
    }
}

// When nothing qualifies, rank stays at the 0 it was given.
TEST(Advanced, MayOpenWithCanastaNamesTheLowestQualifyingRank)
{
    struct Case {
        const char* Hand;
        int Required;
        bool Found;
        int Rank;
    };
    // In the first case both kings and queens hold four naturals, and the queens plus JK JK 2C
    // make 40 + 120 = 160, which reaches 120. The lower rank, 11, is the one named.
    const Case cases[] = {
        {"KS KH KD KC QS QH QD QC JK JK 2C", 120, true, 11},
        {"KS KH KD KC JK 2C 5D", 50, false, 0},  // six cards in reach
        {"KS KH KD KC JK JK 2C", 200, false, 0}, // 40 + 120 is short
        {"9S 9H 9D 9C 9S' JK 2C", 120, true, 8}, // 50 + 50 + 20
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand);
        int rank = 0;
        EXPECT_EQ(Advanced::MayOpenWithCanasta(f.E, TTurnContext{c.Required}, rank), c.Found) << c.Hand;
        EXPECT_EQ(rank, c.Rank) << c.Hand;
    }
}

// Both rules are set before Lay, so they hold while the position is judged. The random real
// decides borderline takes.
TEST(Advanced, ShouldTakePileWithCanastaRequiredAndNoRankInReach)
{
    // Aces open with the top card; no rank reaches four naturals.
    const char* aces = "AS AH 4C 5D 6H 7S 8C 10D JS QH KS";
    // The ace pair and the joker would open (90), but the top ten pairs with
    // the ten in hand and takes the joker first: 70 points.
    const char* tenAndAces = "10S AS AD' JK 4C 5D 6H 7S 8C 9D";
    struct Case {
        const char* Hand;
        const char* Pile;
        int Total;
        double Low, High;
        bool Take;
    };
    // The same ten-card pile is taken with x from 0.3 and refused below 0.2. At a total of 2255
    // the minimum is the 90 named above, and the 70 points of the ten-led take fall short even
    // with a high x.
    const Case cases[] = {
        {aces, "4S 5S 6S 7S 8S 10S JS QS KS AD", 0, 0.3, 1.0, true},
        {aces, "4S 5S 6S 7S 8S 10S JS QS KS AD", 0, 0.0, 0.2, false},
        {aces, "4S 5S 6S 7S AD", 0, 0.99, 1.0, false},  // 25 / 25: a pile of five is never taken
        {tenAndAces, "4S 5S 6S 7S 8S 9S JS QS KS 10D'", 2255, 0.5, 1.0, false},
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.E.Rules.CanastaRequired = true;
        f.E.Rules.NaturalPair = false;
        f.E.OpponentTotal = c.Total;
        f.Lay(c.Hand, "", c.Pile);
        f.NextReal(c.Low, c.High);
        TTurnContext ctx;
        // Low and High go into the failure message to tell the cases apart.
        EXPECT_EQ(Advanced::ShouldTakePile(f.E, ctx), c.Take) << c.Pile << " x in " << c.Low;
        // ShouldTakePile only decides: the hand must come back unchanged and the table empty.
        EXPECT_EQ(f.Hand(), c.Hand);
        EXPECT_EQ(f.E.OpponentTable.Count, 0);
    }
}

TEST(Advanced, ShouldTakePileWithEnoughCanastas)
{
    struct Case {
        const char* Name;
        const char* Hand;
        const char* Table;
        const char* Pile;
        double Low, High;
        bool Take;
    };
    // The table already holds a king canasta in every case, so only the pile size, the hand and
    // the random real decide the take.
    const Case cases[] = {
        // A pile of four: 16 / 16, only three of the rank in the hand will do.
        {"pair, small pile", "AS AH 4C 5D", Canasta, "4S 5S 6S AD", 0.99, 1.0, true},
        {"single, small pile", "AS 4C 5D 6H", Canasta, "4S 5S 6S AD", 0.99, 1.0, false},
        // A pile of ten and a meld of the rank: with x above 0.16 the meld will do.
        {"meld, large pile, high x", "AS 4C 5D 6H", "K: KS KH KD KC KS' KH' KD' | A: AS' AH' AC", "4S 5S 6S 7S 8S 10S JS QS KS AD", 0.5, 1.0, true},
        {"meld, large pile, low x", "AS 4C 5D 6H", "K: KS KH KD KC KS' KH' KD' | A: AS' AH' AC", "4S 5S 6S 7S 8S 10S JS QS KS AD", 0.0, 0.1, false},
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand, c.Table, c.Pile);
        // The fixed real splits the last two cases: at 0.5 and above the ace meld on the table is
        // enough, below 0.1 it is not.
        f.NextReal(c.Low, c.High);
        TTurnContext ctx;
        EXPECT_EQ(Advanced::ShouldTakePile(f.E, ctx), c.Take) << c.Name;
    }
}

// MeldPhase runs with a first-meld minimum of 50 and a king canasta on the table. Only the
// player's hand size and the fixed real change between cases.
TEST(Advanced, GoingOutChanceFollowsThePlayersHand)
{
    struct Case {
        const char* PlayerHand;
        const char* Hand;
        double Low, High;
        bool Out;
    };
    const Case cases[] = {
        {"4H 5H 6H", "9S 9H JK 5D", 0.99, 1.0, true},      // 16 / 10: always
        {"4H 5H 6H 7H", "9S 9H JK 5D", 0.95, 1.0, false},  // 16 / 17
        {"4H 5H 6H 7H", "9S 9H JK 5D", 0.0, 0.9, true},
        {"4H 5H 6H 7H 8H 9H 10H JH QH KH", "9S 9H JK 5D", 0.2, 1.0, false},  // 16 / 101
        {"4H 5H 6H 7H 8H 9H 10H JH QH KH", "JK 5D", 0.99, 1.0, true},        // two cards: always
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand, Canasta);
        SetPlayerHand(f.E, c.PlayerHand);
        f.NextReal(c.Low, c.High);
        TTurnContext ctx{50};
        Advanced::MeldPhase(f.E, ctx);
        // Going out shows as the hand shrinking to the single 5D, which is left for the discard.
        EXPECT_EQ(f.Hand() == "5D", c.Out) << c.PlayerHand << " / " << c.Hand << ": " << f.Hand();
    }
}

// Left is what GoOut leaves in the computer's hand, and an empty string means every card went
// down. The last two cases differ only in how much room the king column has for wild cards.
TEST(Advanced, GoOut)
{
    struct Case {
        const char* Name;
        const char* Hand;
        const char* Table;
        const char* Left;
    };
    // The Canasta constant puts a completed king canasta on the table, which these cases need
    // before going out.
    const Case cases[] = {
        {"black threes and wild cards", "3S 3C 3S' JK 2C", Canasta, ""},
        {"a pair and a leftover", "9S 9H JK 5D", Canasta, "5D"},
        {"two loose cards", "9S 5D JK", Canasta, "9S 5D JK"},
        {"wild cards within the naturals", "JK 2C", "K: KS KH KD KC KS' KH' KD' | 8: 8S 8H 8D JK", ""},
        {"a canasta of four naturals and three wild cards", "JK 2C 2D", "K: KS KH KD KC JK' 2S 2H'", "2C 2D"},
        // Only the wild-card canasta: the spare wild cards stay in the hand.
        {"no rank canasta", "JK 2C", "W: JK JK 2S 2S 2H 2D 2C", "JK 2C"},
        // The kings take one more wild card; with two left the hand does not
        // go out, so the black threes stay in it.
        {"black threes wait for wild cards without room", "3S 3C 3S' 2D 2C JK'", "K: KS KH KD KC 2S 2H JK",
         "3S 3C 3S' 2D 2C"},
        {"black threes go down with the last wild card placed", "3S 3C 3S' 2D JK'", "K: KS KH KD KC KS' 2S JK",
         ""},
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand, c.Table);
        Advanced::GoOut(f.E);
        EXPECT_EQ(f.Hand(), c.Left) << c.Name;
    }
}

TEST(Advanced, MeldRoutines)
{
    {
        TAdvancedFixture f;
        f.Lay("9S 4C 9H 2D");
        Advanced::MeldAllOfRank(f.E, 8);
        EXPECT_EQ(f.Column(8), "9H 9S 2D");  // scanned from the hand's last card
    }
    {
        TAdvancedFixture f;
        f.Lay("QS QH QD QC JK JK 2C 4D");
        // The four queens and three wild cards make a seven-card meld. It is recorded as one
        // canasta of kind ckMixed at column 11, and only 4D remains.
        Advanced::MeldCanastaNow(f.E, 11);
        EXPECT_EQ(f.Hand(), "4D");
        EXPECT_EQ(f.E.OpponentMelds.Count, 1);
        EXPECT_EQ(f.E.OpponentMelds.Kind[11], ckMixed);
    }
    {
        TAdvancedFixture f;
        f.Lay("9S 9H 9D KS KH KD 4C 5D 6H 7S");
        Advanced::MeldNaturals(f.E);  // too few canastas: six cards stay
        EXPECT_EQ(f.Hand(), "9S 9H 9D 4C 5D 6H 7S");
    }
    {
        TAdvancedFixture f;
        f.Lay("9S 4C 9H");
        // The card starts as AS so the test can show it is overwritten when the rank is found.
        TCard card = Card("AS");
        int index = 0;
        Advanced::FindCardOfRank(f.E, 8, card, index);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(CardCode(card), "9S");
        // With no king in hand, index becomes -1 and the card keeps the 9S from the previous call.
        Advanced::FindCardOfRank(f.E, 12, card, index);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(CardCode(card), "9S");
    }
}

TEST(Advanced, MeldAllOfRankKeepsTheLastCardWithoutTheCanastas)
{
    struct Case {
        const char* Name;
        const char* Hand;
        const char* Table;
        const char* Left;
    };
    const Case cases[] = {
        {"too few canastas", "9S 9H 9D 9C", "5: 5S 5H 5D", "9S"},  // scanned from the last card
        {"enough canastas", "9S 9H 9D 9C", Canasta, ""},
        {"a new pair and its wild card would be the whole hand", "9S 9H JK", "5: 5S 5H 5D", "9S 9H JK"},
    };
    // All three cases meld nines, rank column 8. The table's canasta, or the lack of one, decides
    // how many cards may leave the hand.
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand, c.Table);
        Advanced::MeldAllOfRank(f.E, 8);
        EXPECT_EQ(f.Hand(), c.Left) << c.Name;
    }
}

// With two canastas required, melding all seven cards would empty the hand. The routine keeps 2C
// back, so the queen column holds six cards and no canasta is recorded.
TEST(Advanced, MeldCanastaNowKeepsTheLastWildCardWhenTwoCanastasAreNeeded)
{
    TAdvancedFixture f;
    f.E.Rules.NumberOfCanastas = 2;
    f.Lay("QS QH QD QC JK JK 2C");
    Advanced::MeldCanastaNow(f.E, 11);
    EXPECT_EQ(f.Hand(), "2C");
    // The naturals appear in reverse hand order, matching the scan from the hand's last card seen
    // in MeldAllOfRank.
    EXPECT_EQ(f.Column(11), "QC QD QH QS JK JK");
    EXPECT_EQ(f.E.OpponentMelds.Count, 0);
    // No warning means the kept wild card was not treated as a refused move.
    EXPECT_TRUE(f.Window.Warnings.empty());
}

// Taking the single 9C and melding all four nines would empty the hand while a second canasta is
// still needed. So three nines go down, 9S stays in hand, and the turn ends in a pass that is
// reported once.
TEST(Advanced, PlayTurnTakesAOneCardPileWithoutEmptyingTheHand)
{
    TAdvancedFixture f;
    f.E.Rules.NumberOfCanastas = 2;
    f.Lay("9S 9H 9D", Canasta, "9C");
    // The stock is not drawn from: the hand ends with only the 9S.
    SetStock(f.E, "5H 6H");
    Advanced::PlayTurn(f.E);
    EXPECT_EQ(f.Hand(), "9S");
    EXPECT_EQ(f.Column(8), "9C 9D 9H");
    EXPECT_EQ(f.Window.Infos, std::vector<std::string>{"The computer passes the discard."});
}

TEST(Advanced, ChooseDiscard)
{
    struct Case {
        const char* Name;
        const char* Hand;
        const char* Table;
        const char* Pile;
        const char* PlayerTable;
        const char* Card;
    };
    // big is a six-card pile, which the case names treat as large. The one-card 8D pile is small.
    const char* big = "4S 5S 6S 7S 8S 10S";
    const Case cases[] = {
        {"the last card", "9S", "", "", "", "9S"},
        {"three wild cards in seven", "JK 2C 2D 5S 6H 7C 8D", "", "", "", "2C"},
        {"three jokers in seven", "JK JK JK 5S 6H 7C 8D", "", "", "", "JK"},
        {"large pile: a three", "5S 3S 6H", "", big, "", "3S"},
        {"large pile: a single the player lacks", "5S 5H 9C KD", "", big, "9: 9S 9H 9D", "KD"},
        {"large pile: fewest held at the lowest level", "5S 5H 9C 9D 9H", "", big, "5: 5C 5D 5H'", "9C"},
        {"large pile: a wild card instead", "5S 5H JK", "", big, "5: 5C 5D 5H'", "JK"},
        {"small pile: a column of six is passed over", "5S 9C 9D 9H", "", "8D", "5: 5C 5D 5H 5C' 5D' 5H'", "9C"},
        {"small pile: a three beside a pair", "5S 5H 3S", "", "8D", "", "3S"},
    };
    for (const Case& c : cases) {
        TAdvancedFixture f;
        f.Lay(c.Hand, c.Table, c.Pile, c.PlayerTable);
        // The player's hand is the same five cards in every case, so only the computer's side
        // varies.
        SetPlayerHand(f.E, "4H 5H 6H 7H 8H");
        const TDiscardChoice choice = Advanced::ChooseDiscard(f.E);
        EXPECT_EQ(CardCode(choice.Card), c.Card) << c.Name;
        // The returned index must point at the chosen card's place in the computer's hand.
        EXPECT_EQ(CardCode(f.E.OpponentHand.At(choice.Index)), c.Card) << c.Name;
    }
}

TEST(Advanced, ChooseDiscardScanDirectionIsRandom)
{
    // 5S and KS are both singles beside the nine pair, so only the scan direction picks between
    // them. With x below 0.8 the choice is 5S, and with x from 0.8 it is KS.
    for (bool up : {true, false}) {
        TAdvancedFixture f;
        f.Lay("5S KS 9C 9D", "", "8D");
        f.NextReal(up ? 0.0 : 0.8, up ? 0.8 : 1.0);
        EXPECT_EQ(CardCode(Advanced::ChooseDiscard(f.E).Card), up ? "5S" : "KS");
    }
}

TEST(Advanced, PlayTurnFromTheDealToTheDiscard)
{
    TAdvancedFixture f;
    // Both hands hold fifteen cards, and the pile's AH is the only card that can be taken.
    SetOpponentHand(f.E, "KS KH KD 9C 9D 5S 6H 7C 8D JK 4C 4D QS 3D 10H");
    SetPlayerHand(f.E, "4H 5H 6H 7H 8H 9H 10H JH QH KH 4S 5S 6S 7S 8S");
    SetStock(f.E, "5H 9H");
    SetDiscardPile(f.E, "AH");
    Advanced::PlayTurn(f.E);
    EXPECT_EQ(f.Column(2), "3D");
    EXPECT_EQ(f.Column(12), "KD KH KS");  // 30 + the nines' 30 open without a wild card
    // The 9H is not in the starting hand, so it reached this column from the stock.
    EXPECT_EQ(f.Column(8), "9H 9D 9C");
    // The pile grows from AH alone to two cards, and OpponentToMove is cleared: the turn ran
    // through to its discard.
    EXPECT_EQ(f.E.DiscardPile.Count, 2);
    EXPECT_EQ(f.E.OpponentHand.Count + f.E.OpponentTable.Count, 15);
    EXPECT_FALSE(f.E.OpponentToMove);
}

} // namespace
