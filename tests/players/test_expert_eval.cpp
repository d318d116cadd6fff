// The Expert's estimates: opening plans, going out, freezing the pile.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "player_fixture.h"
#include "players/expert.h"

namespace {

// A discard pile of n cards, the first `wilds` of them twos.
std::string PileOf(int wilds, int n)
{
    // For example, PileOf(2, 4) gives "2S 2S 5C 5C ", and an n of zero gives an empty pile.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i < wilds ? "2S " : "5C ";
    return s;
}

// One row for EvaluateOpening. The pile is built by PileOf from PileWilds and PileCount, and Noc
// and Req set the canasta count and minimum. TopRank, Taking and PileBrings are passed in the
// call. Ok, Method and Wilds are the expected answer, plan and wild count.
struct TOpeningCase {
    const char* Name;
    const char* Hand;
    int PileWilds;
    int PileCount;
    int Noc;
    int Req;
    int TopRank;
    bool Taking;
    bool PileBrings;
    bool Ok;
    Expert::TOpeningMethod Method;
    int Wilds;
};

using M = Expert::TOpeningMethod;

// In the 120 rows the spare count is the hand's 2C 2D minus the pile's twos: PileWilds 2 gives
// spare 0 and PileWilds 0 gives spare 2. In "budget too small", 4 in hand + 5 in the pile - 9 - 3
// for one canasta is -3, which cannot cover the cards used.
const TOpeningCase OpeningCases[] = {
    // One wild card beyond the pile's: the allowance below 90 is one from 15 cards on.
    {"spare wild, pile 14", "KS KH KD JK", 0, 14, 1, 50, 0, true, false, false, M::Naturals, 1},
    {"spare wild, pile 15", "KS KH KD JK", 0, 15, 1, 50, 0, true, false, true, M::Naturals, 1},
    {"two spare, pile 19", "4S 4H 4D 2C 2D", 0, 19, 1, 50, 0, true, false, false, M::Naturals, 2},
    {"two spare, pile 20", "4S 4H 4D 2C 2D", 0, 20, 1, 50, 0, true, false, true, M::Naturals, 2},
    // Minimum 120: allowance 0 up to 5 cards, 1 for 6 to 10, 2 from 11.
    {"120, pile 5, spare 0", "AS AH AD KS KH KD 2C 2D", 2, 5, 1, 120, 0, false, false, true, M::Naturals, 2},
    {"120, pile 5, spare 1", "AS AH AD KS KH KD 2C 2D", 1, 5, 1, 120, 0, false, false, false, M::Naturals, 2},
    {"120, pile 6, spare 1", "AS AH AD KS KH KD 2C 2D", 1, 6, 1, 120, 0, false, false, true, M::Naturals, 2},
    {"120, pile 6, spare 2", "AS AH AD KS KH KD 2C 2D", 0, 6, 1, 120, 0, false, false, false, M::Naturals, 2},
    {"120, pile 10, spare 1", "AS AH AD KS KH KD 2C 2D", 1, 10, 1, 120, 0, false, false, true, M::Naturals, 2},
    {"120, pile 10, spare 2", "AS AH AD KS KH KD 2C 2D", 0, 10, 1, 120, 0, false, false, false, M::Naturals, 2},
    {"120, pile 11, spare 2", "AS AH AD KS KH KD 2C 2D", 0, 11, 1, 120, 0, false, false, true, M::Naturals, 2},
    // Minimum 90: allowance 1 only above 6 cards.
    {"90, pile 6, spare 1", "AS AH AD 2C 2D", 1, 6, 1, 90, 0, false, false, false, M::Naturals, 2},
    {"90, pile 7, spare 1", "AS AH AD 2C 2D", 1, 7, 1, 90, 0, false, false, true, M::Naturals, 2},
    {"two canastas ignore spares", "AS AH AD 2C 2D", 0, 6, 2, 90, 0, false, false, true, M::Naturals, 2},
    // Plans.
    {"tie goes to plan 1", "KS KH KD QS QH JK", 0, 15, 1, 50, 0, false, false, true, M::Naturals, 1},
    {"only the pair plan", "QS QH KS KH JK", 0, 15, 1, 50, 0, false, false, true, M::Pairs, 1},
    // The wild card of the top card's pair is not counted again for another pair.
    {"top pair spends the only joker", "KS KH JK QS QH", 0, 20, 1, 90, 12, true, false, false, M::Short, 0},
    {"top pair and a second joker", "KS KH JK JK' QS QH", 0, 20, 1, 90, 12, true, false, true, M::Pairs, 2},
    {"five short, not taking", "KS KH KD 5S 5H 5D", 0, 3, 1, 50, 0, false, false, true, M::Short, 0},
    {"five short, taking", "KS KH KD 5S 5H 5D", 0, 20, 1, 50, 0, true, false, false, M::Short, 0},
    {"twenty short, not taking", "KS KH KD 4S 4H", 0, 3, 1, 50, 0, false, false, false, M::Short, 0},
    // Budget: hand + pile - 9 - 3 per canasta must cover the cards used, unless the pile brings a canasta.
    {"budget too small", "KS KH KD JK", 1, 5, 1, 50, 0, true, false, false, M::Naturals, 1},
    {"pile brings a canasta", "KS KH KD JK", 1, 5, 1, 50, 0, true, true, true, M::Naturals, 1},
};

// Each OpeningCases row becomes one instance of the Table test below.
class ExpertOpening : public ::testing::TestWithParam<TOpeningCase> {};

TEST_P(ExpertOpening, Table)
{
    const TOpeningCase& c = GetParam();
    TPlayerFixture f;
    SetOpponentHand(f.E, c.Hand);
    SetDiscardPile(f.E, PileOf(c.PileWilds, c.PileCount));
    f.E.Rules.NumberOfCanastas = c.Noc;
    f.ExpertPlayer.RequiredOpening = c.Req;
    // wilds starts at -1, so a call that never writes it fails the Wilds check instead of passing
    // by chance.
    std::int32_t wilds = -1;
    // The expected plan is read back from ExpertPlayer after the call. The wild count comes back
    // through wilds.
    const bool ok = f.ExpertPlayer.EvaluateOpening(
        f.E, wilds, {.TopRank = static_cast<std::uint8_t>(c.TopRank), .PileBringsCanasta = c.PileBrings, .TakingPile = c.Taking});
    EXPECT_EQ(ok, c.Ok);
    EXPECT_EQ(f.ExpertPlayer.OpeningMethod, c.Method);
    if (c.Method != M::Short) {
        EXPECT_EQ(wilds, c.Wilds);
    }
}

// Turns each row's Name into a gtest name by replacing every non-alphanumeric character with an
// underscore. For example, "spare wild, pile 14" becomes "spare_wild__pile_14". Rows must keep
// names that stay distinct after this change, because gtest rejects duplicate instance names.
INSTANTIATE_TEST_SUITE_P(Cases, ExpertOpening, ::testing::ValuesIn(OpeningCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.Name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(ExpertOpeningWithout, LeavesHandAndPlanAsTheyWere)
{
    TPlayerFixture f;
    f.ExpertPlayer.RequiredOpening = 50;
    SetOpponentHand(f.E, "KS KH KD JK 5C");
    SetDiscardPile(f.E, "2C 9C");
    f.ExpertPlayer.OpeningMethod = Expert::TOpeningMethod::Pairs;
    // The hand's text is taken before the calls, so the check after them shows that
    // StillCanOpenWithout leaves both the cards and their order unchanged.
    const std::string before = Describe(f.E.OpponentHand);

    EXPECT_TRUE(f.ExpertPlayer.StillCanOpenWithout(f.E, 4));    // the five is spare
    EXPECT_FALSE(f.ExpertPlayer.StillCanOpenWithout(f.E, 0));   // without the joker: 30 points
    EXPECT_FALSE(f.ExpertPlayer.StillCanOpenWithout(f.E, 10));  // no jack held
    EXPECT_EQ(Describe(f.E.OpponentHand), before);
    EXPECT_EQ(f.ExpertPlayer.OpeningMethod, Expert::TOpeningMethod::Pairs);

    f.E.OpponentMeldPoints = 10;  // after the initial meld any card may go
    EXPECT_TRUE(f.ExpertPlayer.StillCanOpenWithout(f.E, 10));
}

// Leftover is the number MayGoOut writes back, checked in every row alongside the boolean result.
struct TGoOutCase {
    const char* Hand;
    const char* Table;
    bool Result;
    int Leftover;
};

TEST(ExpertMayGoOut, Table)
{
    // Here AS AH JK melds and the 5C is kept, so the estimate is 1 and going out is allowed.
    const TGoOutCase cases[] = {
        {"AS AH JK 5C", "", true, 1},
        {"AS AH 5C", "", false, 3},  // the pair without a wild card leaves two more
        {"3S 3C 3S' KS KH KD", "", true, 0},
        {"3S 3C KS KH KD", "", false, 2},  // two black threes do not go
        {"KS", "K: KS KH KD", true, 0},
        {"KS 5C 6C", "K: KS KH KD", false, 2},
        {"KS JK", "K: KS", false, -1},  // a negative estimate is not possible
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        SetOpponentHand(f.E, c.Hand);
        f.OpponentTable(c.Table);
        // leftover starts at 99, so every row shows the value MayGoOut wrote, including 0 and -1.
        std::int32_t leftover = 99;
        EXPECT_EQ(f.ExpertPlayer.MayGoOut(f.E, leftover), c.Result) << c.Hand;
        EXPECT_EQ(leftover, c.Leftover) << c.Hand;
    }
}

// A melded computer with a building hand, a small player and a short pile:
// the Expert does not want to freeze.
struct TFreezeFixture : TPlayerFixture {
    TFreezeFixture()
    {
        OpponentTable("K: KS KH KD");
        SetOpponentHand(E, "QS QH QD JK JK 5C");
        SetDiscardPile(E, "9C 8D");
        SetPlayerHand(E, "4S 4H");
        ExpertPlayer.PlayerFarAhead = false;
        ExpertPlayer.RequiredOpening = 50;
    }
};

struct TFreezeCase {
    const char* Name;
    std::function<void(TFreezeFixture&)> Setup;
    bool Result;
};

TEST(ExpertShouldFreeze, Table)
{
    // Each row changes only a few things from the fixture. For example, a pile of 20 alone turns
    // freezing on, and setting the player far ahead turns it off again.
    const TFreezeCase cases[] = {
        {"default", [](TFreezeFixture&) {}, false},
        {"empty pile", [](TFreezeFixture& f) { SetDiscardPile(f.E, ""); }, false},
        {"pile of 20", [](TFreezeFixture& f) { SetDiscardPile(f.E, PileOf(0, 20)); }, true},
        {"pile of 20, player far ahead",
         [](TFreezeFixture& f) {
             SetDiscardPile(f.E, PileOf(0, 20));
             f.ExpertPlayer.PlayerFarAhead = true;
         },
         false},
        {"pile of 20, player's 22 + 3 table cards",
         [](TFreezeFixture& f) {
             SetDiscardPile(f.E, PileOf(0, 20));
             // 22 cards in hand plus 3 tens on the table is 25, and the row expects a freeze.
             SetPlayerHand(f.E, "4S 4H 4D 4C 5S 5H 5D 5C 6S 6H 6D 6C 7S 7H 7D 7C 8S 8H 8D 8C 9S 9H");
             SetPlayerTable(f.E, "10: 10S 10H 10D");
         },
         true},
        {"pile of 20, hidden wilds and threes count twice",
         [](TFreezeFixture& f) {
             SetDiscardPile(f.E, PileOf(0, 20));
             // 20 in hand plus 3 on the table is 23. With JK, 2S and 3S counted twice it becomes
             // 26, and the freeze is off, while the 25 above still froze.
             SetPlayerHand(f.E, "JK 2S 3S 4C 5S 5H 5D 5C 6S 6H 6D 6C 7S 7H 7D 7C 8S 8H 8D 8C");
             SetPlayerTable(f.E, "10: 10S 10H 10D");
         },
         false},
        {"two canastas and five pairs",
         [](TFreezeFixture& f) {
             f.E.Rules.NumberOfCanastas = 2;
             SetOpponentHand(f.E, "4S 4H 5S 5H 6S 6H 7S 7H 8S 8H JK JK");
         },
         true},
        {"nothing to build, no canasta", [](TFreezeFixture& f) { SetOpponentHand(f.E, "QS 5C 6C 7C"); }, true},
        {"nothing to build, one canasta",
         [](TFreezeFixture& f) {
             SetOpponentHand(f.E, "QS 5C 6C 7C");
             f.OpponentTable("K: KS KH KD KC KS' KH' KD'");
         },
         false},
        {"hand of 20 with enough canastas",
         [](TFreezeFixture& f) {
             f.OpponentTable("K: KS KH KD KC KS' KH' KD'");
             SetOpponentHand(f.E, "QS QH QD JK JK 5C 5S 5H 5D 6C 6S 6H 6D 7C 7S 7H 7D 8C 8S 8H");
         },
         true},
        {"the pile would give the player a canasta of the top rank",
         [](TFreezeFixture& f) {
             // Taking the two-card pile would bring the player's five eights to seven, a canasta
             // of the top card's rank.
             SetDiscardPile(f.E, "8C' 8D");
             SetPlayerTable(f.E, "8: 8S 8H 8C 8S' 8H'");
         },
         true},
        {"the player's top-rank column is a canasta already",
         [](TFreezeFixture& f) {
             SetDiscardPile(f.E, "8C' 8D");
             // The player's eights already number seven, and this row expects no freeze.
             SetPlayerTable(f.E, "8: 8S 8H 8C 8S' 8H' 8D' 8C'");
         },
         false},
        {"unmelded and no opening in sight",
         [](TFreezeFixture& f) {
             f.OpponentTable("");
             SetOpponentHand(f.E, "QS 5C 6C 7C");
         },
         false},
        {"unmelded, discarding a remembered rank",
         [](TFreezeFixture& f) {
             f.OpponentTable("");
             SetOpponentHand(f.E, "QS 5C 6C 7C");
             // This row differs from the one above only in the remembered rank, and that alone
             // turns freezing on.
             f.ExpertPlayer.RememberedDiscardRank = 5;
         },
         true},
    };
    for (const auto& c : cases) {
        TFreezeFixture f;
        c.Setup(f);
        EXPECT_EQ(f.ExpertPlayer.ShouldFreeze(f.E), c.Result) << c.Name;
    }
}

TEST(ExpertShouldFreeze, KeepsTheOpeningPlan)
{
    TFreezeFixture f;
    f.OpponentTable("");
    SetOpponentHand(f.E, "KS KH KD JK QS QH");
    f.ExpertPlayer.OpeningMethod = Expert::TOpeningMethod::Pairs;
    // The result is ignored. The test checks only that the call leaves the Pairs plan set above in
    // place.
    f.ExpertPlayer.ShouldFreeze(f.E);
    EXPECT_EQ(f.ExpertPlayer.OpeningMethod, Expert::TOpeningMethod::Pairs);
}

} // namespace
