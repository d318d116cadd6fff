/*
 * Tests the computer's hand bookkeeping and its turn driver against a recording fixture. The
 * OpponentHand tests call AddToOpponentHand, RemoveFromOpponentHand and MeldOpponentCard directly,
 * then check card positions, facing, repaint areas, animations, delays and meld points. The
 * ComputerTurn tests run PlayComputerTurn with TStubPlayer, whose overrides return preset choices
 * and record the hand and pile as they are called. That makes the driver's order visible without
 * any strategy: draw or take, the top-card meld before the rest of the pile arrives, the meld
 * phase, the discard, then handing the turn back. Other tests run TComputerPlayers::PlayTurn over
 * the real levels to check rules they all keep, and every case builds a fresh TPlayerFixture so
 * nothing carries between cases.
 */
#include <gtest/gtest.h>

#include <functional>

#include "player_fixture.h"
#include "players/computer_players.h"
#include "players/expert.h"
#include "players/player_common.h"

namespace {

// Gathers each hand card's X in pile order, so a test can check the layout apart from which cards
// are held.
std::vector<int> HandXs(const TVelEngine& e)
{
    std::vector<int> xs;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        xs.push_back(e.OpponentHand.Cards[i].X);
    return xs;
}

TEST(OpponentHand, AddPlacesAtTheRightEndFacingAsTheOption)
{
    TPlayerFixture f;
    TCard first = Card("KS'");
    first.X = 77;
    first.Y = 88;
    // The true argument brings the single animation. The later false call leaves the count at 1
    // and the invalidation count unchanged.
    AddToOpponentHand(f.E, first, true);
    EXPECT_EQ(first.X, LeftMargin);
    EXPECT_EQ(first.Y, 5);
    EXPECT_FALSE(first.FaceUp);
    // After the add, the computer's state is gsMeldOrDiscard.
    EXPECT_EQ(f.E.OpponentState, gsMeldOrDiscard);
    EXPECT_EQ(f.Window.Animations, 1);

    // Facing follows OpenComputerHand, not the call's argument: the second card is face up while
    // the first was laid face down.
    f.E.OpenComputerHand = true;
    f.E.OpponentHand.Cards[0].X = 40;  // a slot further right than the usual spacing
    const int invalidations = f.Window.Invalidations;
    TCard second = Card("4C");
    AddToOpponentHand(f.E, second, false);
    // A new card goes one spacing right of the current last card, not into a slot worked out from
    // its index. With the last card at 40 it lands at 40 plus OpponentHandSpacing.
    EXPECT_EQ(second.X, 40 + f.E.OpponentHandSpacing);
    EXPECT_TRUE(f.E.OpponentHand.Cards[1].FaceUp);
    EXPECT_EQ(f.Window.Animations, 1);
    EXPECT_EQ(f.Window.Invalidations, invalidations);
}

TEST(OpponentHand, RemoveClosesTheGapAndShiftsOnlyCardsToTheRight)
{
    TPlayerFixture f;
    SetOpponentHand(f.E, "4C 5D 6H 7S");
    // Slots out of pile order: the third card lies leftmost.
    f.E.OpponentHand.Cards[2].X = 0;
    // Cards start at 3, 13, 0 and 33 (spacing 10). Removing 5D at 13 moves only 7S, which lies
    // right of it, back to 23. 6H at 0 keeps its slot although it comes later in pile order.
    RemoveFromOpponentHand(f.E, 1);
    EXPECT_EQ(f.Hand(), "4C 6H 7S");
    EXPECT_EQ(HandXs(f.E), (std::vector<int>{3, 0, 23}));

    // Removing the rightmost card leaves every other X as it was.
    RemoveFromOpponentHand(f.E, 2);
    EXPECT_EQ(f.Hand(), "4C 6H");
    EXPECT_EQ(HandXs(f.E), (std::vector<int>{3, 0}));
}

TEST(OpponentHand, RemoveWithABadIndexIsFatalAndStopsTheTurn)
{
    // Covers a negative index, one equal to the count and one far past it. Each must throw
    // ERangeError, post exactly one fatal message and leave the hand untouched.
    for (int index : {-1, 2, 14}) {
        TPlayerFixture f;
        SetOpponentHand(f.E, "4C 5D");
        EXPECT_THROW(RemoveFromOpponentHand(f.E, index), ERangeError) << index;
        ASSERT_EQ(f.Window.Fatal.size(), 1u);
        EXPECT_EQ(f.Window.Fatal[0], "Internal Failure removing card from computer's hand");
        EXPECT_EQ(f.Hand(), "4C 5D");
    }
}

TEST(OpponentHand, MeldPlacesUpwardsAndCountsPointsButNotRedThrees)
{
    TPlayerFixture f;
    SetOpponentHand(f.E, "KS 3D KH");
    TCard card;
    // The column follows the card's rank (KS goes to column 12, 3D to column 2), and each card in
    // a column stacks 12 above the last.
    MeldOpponentCard(f.E, 0, card);
    const int top = f.E.Layout.ComputerTableY;
    EXPECT_EQ(card.X, f.E.ColumnX(12));
    EXPECT_EQ(card.Y, top - 12);
    EXPECT_TRUE(card.FaceUp);
    MeldOpponentCard(f.E, 1, card);
    EXPECT_EQ(card.Y, top - 24);
    // The column's Y tracks its top card, so later cards know where to stack.
    EXPECT_EQ(f.E.OpponentTable.Columns[12].Y, top - 24);
    MeldOpponentCard(f.E, 0, card);
    EXPECT_EQ(card.X, f.E.ColumnX(2));
    // Only the two kings score: the red three adds nothing. Each of the three melds asks for one
    // delay.
    EXPECT_EQ(f.E.OpponentMeldPoints, 20);
    EXPECT_EQ(f.Hand(), "");
    EXPECT_EQ(f.Window.Delays.size(), 3u);
}

TEST(OpponentHand, SeventhCardMakesACanastaAndLaterCardsLieOnIt)
{
    TPlayerFixture f;
    f.OpponentTable("9: 9S 9H 9D 9C 9S' 9H'");
    SetOpponentHand(f.E, "9D' JK");
    TCard card;
    // The seventh natural records one canasta of kind ckNatural and squares the column to a single
    // row, 12 above ComputerTableY.
    MeldOpponentCard(f.E, 0, card);
    EXPECT_EQ(f.E.OpponentMelds.Count, 1);
    EXPECT_EQ(f.E.OpponentMelds.Kind[8], ckNatural);
    const int squared = f.E.Layout.ComputerTableY - 12;
    EXPECT_EQ(f.E.OpponentTable.Columns[8].Y, squared);

    // A wild card laid on the finished canasta lies at the squared Y and does not change the
    // recorded count or kind.
    PlayerCommon::MeldWildcard(f.E, 8);
    EXPECT_EQ(f.E.OpponentTable.Top().Y, squared);
    EXPECT_EQ(f.E.OpponentTable.Columns[8].Y, squared);
    EXPECT_EQ(f.E.OpponentMelds.Count, 1);
    EXPECT_EQ(f.E.OpponentMelds.Kind[8], ckNatural);  // the kind stays that of its first recording
}

// Every way a computer card reaches its table: the hand row it left is
// repainted from the card's place up to the window's right edge, whatever the
// window's size.
TEST(OpponentHand, TableMovesRepaintTheHandRowToTheWindowEdge)
{
    struct Move {
        const char* Name;
        std::function<void(TVelEngine&)> Play;
        int From;          // the hand position of the card that leaves
        const char* Left;  // the hand afterwards
    };
    const Move moves[] = {
        {"natural", [](TVelEngine& e) { TCard c; MeldOpponentCard(e, 1, c); }, 1, "4C JK 5D"},
        {"wild card", [](TVelEngine& e) { PlayerCommon::MeldWildcard(e, 8); }, 2, "4C 9C 5D"},
        {"Expert's wild card", [](TVelEngine& e) { Expert::TPlayer().MeldWildcard(e, 8); }, 2, "4C 9C 5D"},
    };
    for (const Move& m : moves) {
        // Runs every move under every screen class, so the repaint width is checked against each
        // window size.
        for (TScreenClass screen = 0; screen < ScreenClassCount; ++screen) {
            TPlayerFixture f;
            f.E.ScreenClass = screen;
            // The layout must match the screen class, or positions would come from another window
            // size.
            f.E.Layout = LayoutFor(screen);
            ClearTable(f.E);
            f.OpponentTable("9: 9S 9H 9D");
            SetOpponentHand(f.E, "4C 9C JK 5D");
            const int fromX = f.E.OpponentHand.Cards[m.From].X;
            m.Play(f.E);
            EXPECT_EQ(f.Hand(), m.Left) << m.Name;
            // Compares only lengths: a joker or 9C on top of the three nines gives a column string
            // of the same length, so one check fits all three moves.
            EXPECT_EQ(f.Column(8).size(), std::string("9S 9H 9D 9C").size()) << m.Name;
            ASSERT_FALSE(f.Window.Areas.empty()) << m.Name;
            // The first recorded area is the hand row. Its X starts at the card's old slot and its
            // right edge meets the window width.
            const TRecordingWindow::Area& row = f.Window.Areas.front();
            EXPECT_EQ(row.X, fromX) << m.Name << " " << screen;
            EXPECT_EQ(row.Y, 5) << m.Name << " " << screen;
            EXPECT_EQ(row.X + row.Width, WindowSizes[screen].Width) << m.Name << " " << screen;
        }
    }
}

// A player whose choices the test sets.
struct TStubPlayer : TTurnPlayer {
    // Whether ShouldTakePile answers yes.
    bool Take = false;
    // Optional melds to run in the meld phase; when empty the phase only records the hand.
    std::function<void(TVelEngine&)> Meld;
    // Hand position that ChooseDiscard returns; 0 by default.
    int DiscardIndex = 0;
    // Counts forced-take melds, so a test can check the driver asked for exactly one.
    int ForcedMelds = 0;
    bool MeldPhaseRan = false;
    // The hand as it stood when the meld phase began, after the draw or the whole take.
    std::string HandAtMeld;

    bool ShouldTakePile(TVelEngine&, TTurnContext&) override { return Take; }
    // Left empty, so an ordinary take melds nothing with the top card unless a test overrides it.
    void MeldTopCard(TVelEngine&, TTurnContext&, const TCard&) override {}
    void MeldForcedTopCard(TVelEngine& e, TTurnContext&, const TCard& top) override
    {
        ++ForcedMelds;
        // Melds every card of the top card's rank from the hand, as a forced take requires.
        PlayerCommon::MeldEveryCardOfRank(e, top.Rank, false);
    }
    void MeldPhase(TVelEngine& e, TTurnContext&) override
    {
        MeldPhaseRan = true;
        HandAtMeld = Describe(e.OpponentHand);
        if (Meld)
            Meld(e);
    }
    TDiscardChoice ChooseDiscard(TVelEngine& e, TTurnContext&) override
    {
        TDiscardChoice c;
        c.Index = DiscardIndex;
        // Returns the card still held at that position; the driver is expected to remove it from
        // the hand.
        c.Card = e.OpponentHand.At(DiscardIndex);
        return c;
    }
};

TEST(ComputerTurn, DrawsFromTheStockDiscardsAndHandsTheTurnBack)
{
    struct Case {
        // Draws take cards from the end of this list, one at a time.
        const char* Stock;  // last card is the top
        int Cards;
        bool Extra;
        const char* Drawn;
    };
    const Case cases[] = {
        {"5S 6S", 1, true, "4C 6S"},
        {"5S 6S", 2, true, "4C 6S 5S"},
        {"6S", 2, true, "4C 6S"},           // one card left: the draw ends with the stock
        {"5S 3D", 1, true, "4C 3D 5S"},     // a red three brings one more card
        {"3D", 1, true, "4C 3D"},           // a red three as the last card brings none
        {"5S 3H 3D", 1, true, "4C 3D 3H 5S"},
        {"5S 3D", 1, false, "4C 3D"},
        {"6S 5S 3D", 2, false, "4C 3D 5S"},  // a red three is one of two
        {"7S 5S 3D", 2, true, "4C 3D 5S 7S"},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        f.E.Rules.NumberOfCards = c.Cards;
        f.E.Rules.DrawExtra = c.Extra;
        SetOpponentHand(f.E, "4C");
        SetStock(f.E, c.Stock);
        SetDiscardPile(f.E, "9H");
        TStubPlayer p;
        PlayComputerTurn(f.E, p);
        EXPECT_EQ(p.HandAtMeld, c.Drawn) << c.Stock << " / " << c.Cards;
        // The stub always discards position 0, so 4C lands on 9H in every case.
        EXPECT_EQ(Describe(f.E.DiscardPile), "9H 4C") << c.Stock;
        // StockExhausted must mirror whether the stock ran empty during the draw.
        EXPECT_EQ(f.E.StockExhausted, f.E.Stock.Count == 0);
        EXPECT_FALSE(f.E.OpponentToMove);
        EXPECT_EQ(f.E.GameState, gsDraw);
        EXPECT_EQ(f.E.OpponentState, gsOtherToMove);
    }
}

TEST(ComputerTurn, TakingThePileMeldsWithTheTopCardBeforeTheRestArrives)
{
    TPlayerFixture f;
    f.E.PileFrozen = true;
    SetOpponentHand(f.E, "KS KH 4C");
    SetStock(f.E, "5S");
    SetDiscardPile(f.E, "9C 3S KD");
    struct : TStubPlayer {
        std::string PileAtTopMeld;
        void MeldTopCard(TVelEngine& e, TTurnContext&, const TCard& top) override
        {
            PileAtTopMeld = Describe(e.DiscardPile);
            PlayerCommon::MeldEveryCardOfRank(e, top.Rank, false);
        }
    } p;
    p.Take = true;
    PlayComputerTurn(f.E, p);
    // The top card is off the pile before MeldTopCard runs, and the rest has not yet joined the
    // hand.
    EXPECT_EQ(p.PileAtTopMeld, "9C 3S");
    // The rest joins the hand after the top-card meld, from the top down: 3S, then 9C.
    EXPECT_EQ(p.HandAtMeld, "4C 3S 9C");
    EXPECT_EQ(f.Column(12), "KS KH KD");
    // A take draws nothing from the stock.
    EXPECT_EQ(f.E.Stock.Count, 1);
    EXPECT_EQ(Describe(f.E.DiscardPile), "4C");
    // The take clears the freeze, and the discarded 4C does not set it again.
    EXPECT_FALSE(f.E.PileFrozen);
}

// A meld with the top card may empty the hand only when the rest of the pile
// brings a card other than a red three (red threes go to the table).
TEST(ComputerTurn, TheRestToComeCountsOnlyCardsThatJoinTheHand)
{
    struct Case {
        const char* Pile;
        bool RestToCome;
    };
    // Only a non-red-three card below the top counts as a rest to come. A rest of red threes, or
    // no rest at all, gives false.
    const Case cases[] = {{"3H KD", false}, {"9C 3H KD", true}, {"3D 3H KD", false}, {"KD", false}};
    for (const Case& c : cases) {
        TPlayerFixture f;
        f.E.Rules.ThreeBlock = true;
        SetOpponentHand(f.E, "KS KH 4C");
        SetStock(f.E, "5S");
        SetDiscardPile(f.E, c.Pile);
        struct : TStubPlayer {
            bool RestToCome = false;
            void MeldTopCard(TVelEngine&, TTurnContext&, const TCard&) override { RestToCome = PileRestToCome(); }
        } p;
        p.Take = true;
        PlayComputerTurn(f.E, p);
        EXPECT_EQ(p.RestToCome, c.RestToCome) << c.Pile;
        // The flag holds only while the take is in progress and reads false once the turn is over.
        EXPECT_FALSE(PileRestToCome());
    }
}

// The computer's pile take as the player's: with only red threes below the
// top and too few canastas, the meld of the top card's rank keeps a card in
// hand (the red threes go to the table).
TEST(ComputerTurn, ARestOfRedThreesKeepsACardInTheHand)
{
    struct Case {
        const char* Name;
        int Canastas;
        const char* Table;
        const char* Hand;
        const char* Pile;
        const char* Top;
    };
    const Case cases[] = {
        {"a meld of aces, a queen pair", 1, "A: AS AH AD", "QS QH", "3H QD", "QD"},
        {"a canasta of two, a six pair", 2, "10: 10S 10H 10D 10C 10S' 10H' 10D' | 4: 4S 4H 4D", "6S' 6H",
         "3H' 3D' 6H'", "6H'"},
    };
    for (const Case& c : cases) {
        // Runs each real level, since all of them must keep the rule in these cases.
        for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
            TPlayerFixture f;
            f.E.Rules.ThreeBlock = true;
            f.E.Rules.NumberOfCanastas = c.Canastas;
            f.E.PileFrozen = true;
            f.OpponentTable(c.Table);
            SetOpponentHand(f.E, c.Hand);
            SetPlayerHand(f.E, "4H 5H 6H 7H 8H");
            SetStock(f.E, "5S 6S 7S 8S");
            SetDiscardPile(f.E, c.Pile);
            TComputerPlayers players;
            players.PlayTurn(f.E, level);
            EXPECT_GT(f.E.OpponentHand.Count, 0) << c.Name << " " << level;
            // The top card must be on the table, not back in the hand.
            EXPECT_EQ(f.Hand().find(c.Top), std::string::npos) << c.Name << " " << level;  // a taken top card is melded
            // No "passes the discard" message: a card stays in hand to discard.
            EXPECT_TRUE(f.Window.Infos.empty()) << c.Name << " " << level;
            EXPECT_FALSE(f.E.OpponentToMove) << c.Name << " " << level;
        }
    }
}

// A take that the player makes only with a natural pair from the hand: the
// computer takes it only with a card to spare, and then lays the pair with
// the top card.
TEST(ComputerTurn, ATakeThatNeedsTheNaturalPairLeavesACard)
{
    struct Case {
        const char* Name;
        bool Frozen;
        bool ThreeBlock;
        bool AddExistingMeld;
        const char* Pile;
    };
    const Case cases[] = {
        {"frozen", true, false, false, "QD"},
        {"frozen by a red three below", true, true, false, "3H QD"},
        {"a natural pair and no adding to a meld", false, false, true, "QD"},
    };
    for (const Case& c : cases) {
        for (const char* hand : {"QD' QH'", "QD' QH' 5C"}) {
            for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
                TPlayerFixture f;
                f.E.Rules.ThreeBlock = c.ThreeBlock;
                f.E.Rules.AddExistingMeld = c.AddExistingMeld;
                f.E.PileFrozen = c.Frozen;
                f.OpponentTable("Q: QS QH QC");
                SetOpponentHand(f.E, hand);
                SetPlayerHand(f.E, "4H 5H 6H 7H 8H");
                SetStock(f.E, "5S 6S 7S 8S");
                SetDiscardPile(f.E, c.Pile);
                TComputerPlayers players;
                players.PlayTurn(f.E, level);
                const std::string what = std::string(c.Name) + " / " + hand + " / level " + std::to_string(level);
                // The stock starts with 4 cards, so a count still at 4 means no draw happened and
                // the pile was taken.
                const bool took = f.E.Stock.Count == 4;
                EXPECT_GT(f.E.OpponentHand.Count, 0) << what;
                if (took) {  // the top card and the pair
                    // Three queens on the table, the top QD and the pair from the hand make six
                    // naturals.
                    EXPECT_EQ(f.E.TallyColumn(f.E.OpponentTable, 11).Naturals, 6) << what;
                }
                if (std::string(hand) == "QD' QH'") {
                    // With only the pair in hand, laying it would empty the hand, so no level may
                    // take.
                    EXPECT_FALSE(took) << what;
                } else if (level == clAdvanced) {
                    // With a spare card only Advanced is required to take; the other levels may
                    // decline.
                    EXPECT_TRUE(took) << what;
                }
            }
        }
    }
}

TEST(ComputerTurn, ExhaustedStockWithoutAForcedTakeEndsTheHand)
{
    TPlayerFixture f;
    SetOpponentHand(f.E, "4C 5D");
    SetPlayerHand(f.E, "4H 5H");
    // An empty stock with a top 9H that matches nothing on the computer's table leaves no forced
    // take.
    SetStock(f.E, "");
    SetDiscardPile(f.E, "9H");
    TStubPlayer p;
    PlayComputerTurn(f.E, p);
    // The hand ends before any meld phase: one scoring dialog, and nobody went out.
    EXPECT_FALSE(p.MeldPhaseRan);
    EXPECT_EQ(f.Dialogs.Scorings.size(), 1u);
    EXPECT_EQ(f.E.WhoWentOut, woNobody);
    // The next hand is dealt inside the turn.
    EXPECT_EQ(f.E.OpponentHand.Count + f.E.PlayerHand.Count + f.E.Stock.Count + f.E.DiscardPile.Count +
                  f.E.OpponentTable.Count + f.E.PlayerTable.Count,
              108);
}

TEST(ComputerTurn, ForcedTakeMovesOnlyTheTopCard)
{
    TPlayerFixture f;
    f.OpponentTable("K: KH KC KD'");
    SetOpponentHand(f.E, "4C 5D KS'");
    SetStock(f.E, "");
    SetDiscardPile(f.E, "9C 5H KS");
    TStubPlayer p;
    PlayComputerTurn(f.E, p);
    EXPECT_EQ(p.ForcedMelds, 1);
    // The hand's KS' is laid before the taken KS, and no other pile card moves.
    EXPECT_EQ(f.Column(12), "KH KC KD' KS' KS");
    // 9C and 5H stay in the pile under the discarded 4C. The hand does not end, so no scoring
    // dialog is shown.
    EXPECT_EQ(Describe(f.E.DiscardPile), "9C 5H 4C");
    EXPECT_EQ(f.Dialogs.Scorings.size(), 0u);
}

TEST(ComputerTurn, OneCardLeftWithTooFewCanastasPassesTheDiscard)
{
    TPlayerFixture f;
    f.OpponentTable("8: 8S 8H 8C");
    SetOpponentHand(f.E, "7C");
    SetStock(f.E, "5S 8D");
    SetDiscardPile(f.E, "9H");
    TStubPlayer p;
    // Rank 7 is the eights' column. The drawn 8D goes onto the table, leaving only 7C in hand.
    p.Meld = [](TVelEngine& e) { PlayerCommon::MeldEveryCardOfRank(e, 7, false); };
    PlayComputerTurn(f.E, p);
    // With one card left and no canasta, the computer keeps 7C instead of discarding, announces
    // the pass and still hands the turn back.
    EXPECT_EQ(f.Hand(), "7C");
    EXPECT_EQ(Describe(f.E.DiscardPile), "9H");
    ASSERT_EQ(f.Window.Infos.size(), 1u);
    EXPECT_EQ(f.Window.Infos[0], "The computer passes the discard.");
    EXPECT_FALSE(f.E.OpponentToMove);
}

TEST(ComputerTurn, MeldingTheWholeHandWithACanastaGoesOutWithoutDiscard)
{
    TPlayerFixture f;
    f.OpponentTable("K: KS KH KD KC KS' KH' KD'");
    SetOpponentHand(f.E, "QS QH");
    SetPlayerHand(f.E, "4H 5H");
    // QD is drawn, so the stub's meld of rank 11 lays all three queens and empties the hand.
    SetStock(f.E, "5S QD");
    SetDiscardPile(f.E, "9H");
    TStubPlayer p;
    p.Meld = [](TVelEngine& e) { PlayerCommon::MeldEveryCardOfRank(e, 11, false); };
    PlayComputerTurn(f.E, p);
    // The existing canasta allows going out, so the hand is scored with the opponent as the one
    // who went out, and no pass message appears.
    EXPECT_TRUE(f.Window.Infos.empty());
    EXPECT_EQ(f.Dialogs.Scorings.size(), 1u);
    EXPECT_EQ(f.E.WhoWentOut, woOpponent);
}

TEST(ComputerTurn, DiscardedWildCardsAndRedThreesFreezeThePile)
{
    struct Case {
        const char* Card;
        TDiscardSource Source;
        bool Frozen;
    };
    // A joker or a two from the hand freezes the pile, while a black three or a natural does not.
    // A red three discarded from the table also freezes it.
    const Case cases[] = {
        {"JK", TDiscardSource::Hand, true},   {"2C", TDiscardSource::Hand, true},
        {"3S", TDiscardSource::Hand, false},  {"9H", TDiscardSource::Hand, false},
        {"3D", TDiscardSource::Table, true},
    };
    for (const Case& c : cases) {
        TPlayerFixture f;
        SetOpponentHand(f.E, std::string("4C ") + c.Card);
        SetDiscardPile(f.E, "8H");
        TDiscardChoice choice;
        choice.Source = c.Source;
        choice.Card = Card(c.Card);
        choice.Index = c.Source == TDiscardSource::Hand ? 1 : 5;
        if (c.Source == TDiscardSource::Table)
            SetOpponentHand(f.E, "4C");
        DiscardForComputer(f.E, choice);
        EXPECT_EQ(f.E.PileFrozen, c.Frozen) << c.Card;
        EXPECT_EQ(CardCode(f.E.DiscardPile.Top()), c.Card);
        EXPECT_TRUE(f.E.DiscardPile.Top().FaceUp);
        // The discard lies face up at the layout's DiscardY.
        EXPECT_EQ(f.E.DiscardPile.Top().Y, f.E.Layout.DiscardY);
        EXPECT_EQ(f.Hand(), "4C") << c.Card;
    }
}

} // namespace

namespace {

TEST(ComputerPlayers, DispatchesByLevel)
{
    // The network level must leave the turn alone: the stock and pile keep their counts and
    // OpponentToMove stays set.
    for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert, clNetwork}) {
        TPlayerFixture f;
        SetOpponentHand(f.E, "4C 5D 6H 8S 9S 10C JD");
        SetPlayerHand(f.E, "4H 5H");
        SetStock(f.E, "5S 6S");
        SetDiscardPile(f.E, "9H");
        TComputerPlayers players;
        players.PlayTurn(f.E, level);
        // Every level but the network game's draws, discards and hands the turn back.
        EXPECT_EQ(f.E.Stock.Count, level == clNetwork ? 2 : 1) << level;
        EXPECT_EQ(f.E.DiscardPile.Count, level == clNetwork ? 1 : 2) << level;
        EXPECT_EQ(f.E.OpponentToMove, level == clNetwork) << level;
    }
}

} // namespace
