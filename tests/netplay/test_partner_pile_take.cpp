// The partner's pile take: a pending take holds its turn until its rest or
// its undo, a forced take moves the top card only, and neither outlives the
// turn it was made in.
#include <gtest/gtest.h>

#include "engine/consistency.h"
#include "engine/random.h"
#include "engine/saved_game.h"
#include "net_fixture.h"
#include "notation.h"

namespace {

const std::string Sep(1, '\xFE');

char CardChar(int id, int deck)
{
    return static_cast<char>(32 + id + 64 * deck);
}

std::string IdText(const TPile& p, int i)
{
    return std::to_string(p.At(i).Id);
}

// The first natural card of rank 3 or more in the partner's hand.
std::string PartnerNatural(const TVelEngine& e)
{
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.At(i).Rank >= 3)
            return IdText(e.OpponentHand, i);
    return "0";
}

// A right click on the first natural card of rank 3 or more of this side's hand.
void DiscardANatural(TVelEngine& e)
{
    for (int i = 0; i < e.PlayerHand.Count; ++i) {
        const TCard c = e.PlayerHand.At(i);
        if (c.Rank < 3 || c.IsRedThree())
            continue;
        e.FormMouseUp(TMouseButton::mbRight, {}, c.X + 1, c.Y + 1);
        return;
    }
}

void LocalDrawAndDiscard(TVelEngine& e)
{
    e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, e.Layout.StockY + 1);
    DiscardANatural(e);
}

// The partner (the sender of the whole game) with three fives and a natural
// canasta of eights on its table and one five in its hand; the stock is
// exhausted and a five tops a pile of naturals. This side holds the wild
// cards and lays the red threes. The partner is to draw.
std::string ForcedTakePosition()
{
    std::string partnerTable;
    std::string partnerHand;
    std::string discard;
    std::string myHand;
    std::string myTable;
    for (int deck = 0; deck < 2; ++deck) {
        for (int id = 1; id <= 52; ++id) {
            const char c = CardChar(id, deck);
            const int rank = id % 13 == 0 ? 13 : id % 13;
            if (id == RedThreeDiamond || id == RedThreeHeart)
                myTable += c;
            else if (rank == 1)
                myHand += c;
            else if (rank == 8 && !(deck == 1 && id == 47))
                partnerTable += c;
            else if (rank == 5 && deck == 0 && id != 44)
                partnerTable += c;
            else if (id == 44 && deck == 0)
                partnerHand += c;
            else if (!(id == 5 && deck == 1))
                discard += c;
        }
        myHand += std::string(2, CardChar(JokerId, deck));
    }
    discard += CardChar(5, 1);  // the top: a five
    std::string melds = "1 ";
    for (int k = 1; k < RankColumns; ++k)
        melds += k == 8 ? "2 " : "0 ";
    for (int k = 1; k < RankColumns; ++k)
        melds += k == 8 ? "7 " : "0 ";
    std::string none = "0 ";
    for (int k = 1; k < 2 * RankColumns - 1; ++k)
        none += "0 ";
    // Fields: stock, this side's hand, the pile, its undo, this side's table,
    // the partner's hand and table, two undo copies, the partner's summary,
    // this side's, the undo summary, the state words (the partner to draw).
    return std::string() + Sep + myHand + Sep + discard + Sep + Sep + myTable + Sep + partnerHand + Sep +
           partnerTable + Sep + Sep + Sep + melds + Sep + none + Sep + none + Sep + "0 0 8 0 0 0 ";
}

} // namespace

// The hostile stream: a take that is not forced, then a discard while
// it is pending, then the undo. The discard is refused as this side's own
// would be; the undo goes back to the start of the partner's turn.
TEST(PartnerPileTake, APendingTakeHoldsTheTurnUntilItsRestOrItsUndo)
{
    TGuestFixture f('1');
    SetPartnerTurn(f, "9S 9H 4D 6D 7D KH", "5C 7H 9C");
    f.E.PileFrozen = true;
    ASSERT_TRUE(f.E.OpponentToMove);
    ASSERT_GE(f.E.DiscardPile.Top().Rank, 3);
    const std::string start = StateText(f.E);
    const TPile partnerHand = f.E.OpponentHand;
    const TPile myHand = f.E.PlayerHand;

    f.Feed(Frame("DRAWPILETOP"));
    ASSERT_TRUE(f.Host.Warnings.empty());
    ASSERT_TRUE(f.Game.Replay().OpponentTakingPile());
    const std::string pending = StateText(f.E);
    const std::pair<const char*, std::string> refused[] = {
        {"a discard", Frame("DISCARD", PartnerNatural(f.E))},
        {"a pass", Frame("PASSDISCARD")},
        {"a red three to the pile", Frame("DISCARDREDTHREE", "28")},
        {"a hand-over", Frame("HANDOVER")},
        {"a draw", Frame("DRAWNEW")},
        {"a second take", Frame("DRAWPILETOP")},
    };
    for (const auto& [name, frame] : refused) {
        SCOPED_TRACE(name);
        f.Host.Warnings.clear();
        f.Feed(frame);
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), pending);
    }

    // The turn is still the partner's: this side can neither draw nor discard.
    LocalDrawAndDiscard(f.E);
    EXPECT_EQ(StateText(f.E), pending);

    f.Host.Warnings.clear();
    f.Feed(Frame("UNDOPILE"));
    EXPECT_TRUE(f.Host.Warnings.empty());
    EXPECT_FALSE(f.Game.Replay().OpponentTakingPile());
    EXPECT_EQ(CheckConsistency(f.E), "");
    EXPECT_EQ(Describe(f.E.OpponentHand), Describe(partnerHand));
    EXPECT_EQ(Describe(f.E.PlayerHand), Describe(myHand));
    EXPECT_EQ(f.E.OpponentTotal, -50);
    f.E.OpponentTotal = 0;
    f.E.OpponentState = gsDraw;
    EXPECT_EQ(StateText(f.E), start);  // this side's own undo copies as well
}

// A completed take ends with the partner's turn: no undo in a later turn, and
// the partner's next take is no "second take".
TEST(PartnerPileTake, ATakeEndsWithItsTurn)
{
    TGuestFixture f('1');
    // The nines lie melded: the take is immediate, and so is the next of this side's nine.
    SetPartnerTurn(f, "4D 6D 7D KH KD", "5C 7S 9C", "8H 8D", "9: 9D 9S' 9H'", "9C' 4S 4C 6S 6C 7C 8S 8C QS QC KS");
    f.E.OpponentTotal = -50;  // the nines make a first meld
    f.Feed(Frame("DRAWPILETOP"));
    f.Feed(Frame("DRAWPILEREST"));
    f.Feed(Frame("DISCARD", PartnerNatural(f.E)));
    ASSERT_TRUE(f.Host.Warnings.empty());
    ASSERT_FALSE(f.E.OpponentToMove);

    LocalDrawAndDiscard(f.E);
    ASSERT_TRUE(f.E.OpponentToMove);
    ASSERT_GE(f.E.DiscardPile.Top().Rank, 3);
    const std::string turn = StateText(f.E);
    f.Feed(Frame("UNDOPILE"));
    EXPECT_EQ(f.Host.Warnings.size(), 1u);
    EXPECT_EQ(StateText(f.E), turn);

    f.Host.Warnings.clear();
    f.Feed(Frame("DRAWPILETOP"));
    EXPECT_TRUE(f.Host.Warnings.empty());
    EXPECT_TRUE(f.Game.Replay().OpponentTakingPile());
    EXPECT_EQ(CheckConsistency(f.E), "");
}

// With the stock exhausted a take that the rules allow only as a forced take
// moves the top card and nothing follows: the partner may go out by a meld
// or a discard at once. Where the rules allow the whole take, the same stream is a pending
// take and may not end the turn.
TEST(PartnerPileTake, AForcedTakeEndsWithoutItsRest)
{
    struct TCase {
        const char* Name;
        bool AddExistingMeld;  // forbids taking the pile onto an existing meld: the take is forced
        std::string Move;
        bool Accepted;
        bool HandEnds;
    };
    const TCase cases[] = {
        {"forced, then out by a meld", true, Frame("MELD", "44"), true, true},
        {"forced, then out by a discard", true, Frame("DISCARD", "44"), true, true},
        {"pending, a meld does not go out", false, Frame("MELD", "44"), true, false},
        {"pending, a discard is refused", false, Frame("DISCARD", "44"), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f('0');
        f.E.Rules.AddExistingMeld = c.AddExistingMeld;
        f.Feed(Frame("LOADGAME", ForcedTakePosition()));
        ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        ASSERT_TRUE(f.E.OpponentToMove);
        ASSERT_TRUE(f.E.StockExhausted);
        f.Feed(Frame("DRAWPILETOP"));
        ASSERT_TRUE(f.Host.Warnings.empty());
        EXPECT_EQ(f.Game.Replay().OpponentTakingPile(), !c.AddExistingMeld);
        if (c.AddExistingMeld) {
            // The rest of the pile can neither follow a forced take nor be undone.
            f.Feed(Frame("DRAWPILEREST"));
            f.Feed(Frame("UNDOPILE"));
            EXPECT_EQ(f.Host.Warnings.size(), 2u);
            f.Host.Warnings.clear();
        }
        f.Feed(c.Move);
        EXPECT_EQ(f.Host.Warnings.empty(), c.Accepted);
        EXPECT_EQ(f.E.GameState == gsHandEnded, c.HandEnds);
        EXPECT_EQ(CheckConsistency(f.E), "");
    }
}

// A partner who goes out after a forced take leaves nothing behind for the
// next hand, which this side deals.
TEST(PartnerPileTake, ATakeDoesNotOutliveItsHand)
{
    TGuestFixture f('0');
    f.E.Rules.AddExistingMeld = true;
    f.Feed(Frame("LOADGAME", ForcedTakePosition()));
    f.Feed(Frame("DRAWPILETOP"));
    f.Feed(Frame("MELD", "44"));
    ASSERT_EQ(f.E.GameState, gsHandEnded);
    f.E.NewHand(false);
    if (!f.E.OpponentToMove)
        f.E.NewHand(false);
    ASSERT_TRUE(f.E.OpponentToMove);
    f.Feed(Frame("DRAWNEW"));
    EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
}

// The partner's take leaves this side's own undo copies alone: a game saved
// at this side's next turn reads back.
TEST(PartnerPileTake, AGameSavedAfterThePartnersTakeReadsBack)
{
    TGuestFixture f('1');
    SetPartnerTurn(f, "9S 9H 4D 6D 7D KH", "5C 7H 9C");
    f.E.PileFrozen = true;
    for (const char* move : {"DRAWPILETOP", "UNDOPILE", "DRAWNEW"})
        f.Feed(Frame(move));
    f.Feed(Frame("DISCARD", PartnerNatural(f.E)));
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
    ASSERT_EQ(f.E.GameState, gsDraw);
    TRandom rng(1);
    TSavedGame g;
    std::string why;
    EXPECT_EQ(ReadSavedGame(WriteSavedGame(f.E, rng), f.E.ScreenClass, f.E.Layout.WindowWidth, g, &why),
              TSavedGameError::None)
        << why;
}
