/*
 * Checks the card and pile primitives that the rest of the engine builds on. Card ids are mapped
 * to ranks and points, and a suit and rank are mapped to a resource name and an id. The tests also
 * check that the text notation round-trips and that pile edits keep the column origins in step
 * with the card positions. Out-of-range access must throw ERangeError. The undo stack and the rank
 * counts are checked against piles set up through the notation helpers.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "notation.h"

TEST(Cards, RankAndPointsById)
{
    // Each row pairs an id with the rank and points that RankOf and CardPoints must return. The
    // four aces (13, 26, 39, 52) share rank 13, while the black and red threes share rank 2 but
    // score 5 and 0.
    struct Case {
        int id;
        int rank;
        int points;
    } cases[] = {
        {1, 1, 20},    // two of spades
        {2, 2, 5},     // black three
        {15, 2, 5},    // black three (clubs)
        {28, 2, 0},    // red three (diamonds)
        {41, 2, 0},    // red three (hearts)
        {3, 3, 5},     // four
        {6, 6, 5},     // seven
        {7, 7, 10},    // eight
        {12, 12, 10},  // king of spades
        {13, 13, 20},  // ace of spades
        {26, 13, 20},  // ace of clubs
        {39, 13, 20},  // ace of diamonds
        {52, 13, 20},  // ace of hearts
        {53, 0, 50},   // joker
        {0, 13, 20},   // bare rank 0 reads as 20
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankOf(c.id), c.rank) << "id " << c.id;
        EXPECT_EQ(CardPoints(c.id), c.points) << "id " << c.id;
    }
    // A bare rank passed for an id gives the points of a natural card of that rank.
    EXPECT_EQ(CardPoints(2), 5);
    EXPECT_EQ(CardPoints(13), 20);
}

TEST(Cards, ResourceNames)
{
    // The optional third argument receives the id of the named card.
    std::uint8_t id = 0;
    EXPECT_EQ(CardResourceName(3, 10, &id), "heartv");
    EXPECT_EQ(id, 50);
    EXPECT_EQ(CardResourceName(0, 0, &id), "spade2");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(CardResourceName(2, 8), "diamond10");
    EXPECT_EQ(CardResourceName(1, 12), "cluba");
    // Suit 4 is outside the accepted range and throws.
    EXPECT_THROW(CardResourceName(4, 0), ERangeError);
}

TEST(Cards, NotationRoundTrip)
{
    EXPECT_EQ(Card("QH").Id, 50);
    // The rank ten can be written either as "10" or as "T".
    EXPECT_EQ(Card("10D").Id, Card("TD").Id);
    // A trailing apostrophe marks a card of the second deck.
    EXPECT_EQ(Card("JK'").Deck, 1);
    EXPECT_EQ(Describe([] {
                  TPile p;
                  for (const TCard& c : Cards("KS 2C JK' 3D"))
                      PilePush(p, c);
                  return p;
              }()),
              "KS 2C JK' 3D");
}

// Removing a card that is not in the pile leaves it unchanged. When a card is present twice, the
// first one in pile order goes, whichever deck was asked for.
TEST(Piles, RemoveCardMatchesIdOnlyAndTakesTheFirst)
{
    TPile p;
    for (const TCard& c : Cards("KS 7H' 7H 2C"))
        PilePush(p, c);
    PileRemoveCard(p, Card("9D"));
    EXPECT_EQ(Describe(p), "KS 7H' 7H 2C");
    PileRemoveCard(p, Card("7H"));  // deck 0 asked, the lower index (deck 1) goes
    EXPECT_EQ(Describe(p), "KS 7H 2C");
}

TEST(Piles, RemoveAtClosesTheColumnUnlessKept)
{
    TVelEngine e;
    ClearTable(e);
    SetPlayerHand(e, "7S 7H 7D 9C");
    const int y0 = e.Layout.PlayerHandY;
    // The three sevens (rank 6) lie at y0+12, +24, +36.
    TPile kept = e.PlayerHand;
    // With Keep the column origin stays at y0+36, and the remaining cards keep their positions:
    // 7H, now at index 0, is still at y0+24.
    const TCard a = PileRemoveAt(kept, TDirection::Down, 0, 6, TOriginUpdate::Keep);
    EXPECT_EQ(a.Id, Card("7S").Id);
    EXPECT_EQ(kept.Columns[6].Y, y0 + 36);
    EXPECT_EQ(kept.Cards[0].Y, y0 + 24);

    TPile closed = e.PlayerHand;
    // With Move the origin steps back one 12-pixel step to y0+24, and each remaining seven moves
    // up one step: 7H from +24 to +12 and 7D from +36 to +24. 9C lies in another column and keeps
    // +12.
    PileRemoveAt(closed, TDirection::Down, 0, 6, TOriginUpdate::Move);
    EXPECT_EQ(closed.Columns[6].Y, y0 + 24);
    EXPECT_EQ(Describe(closed), "7H 7D 9C");
    EXPECT_EQ(closed.Cards[0].Y, y0 + 12);
    EXPECT_EQ(closed.Cards[1].Y, y0 + 24);
    EXPECT_EQ(closed.Cards[2].Y, y0 + 12);  // another column is untouched

    // The opponent's table grows upwards: direction -1.
    SetOpponentTable(e, "8: 8S 8H 8D");
    const int cy = e.Layout.ComputerTableY;
    // Removing index 1 from the upward-growing eights moves the origin to cy-24. 8S stays at
    // cy-12, and the last eight moves from cy-36 to cy-24.
    PileRemoveAt(e.OpponentTable, TDirection::Up, 1, 7, TOriginUpdate::Move);
    EXPECT_EQ(e.OpponentTable.Columns[7].Y, cy - 24);
    EXPECT_EQ(e.OpponentTable.Cards[0].Y, cy - 12);
    EXPECT_EQ(e.OpponentTable.Cards[1].Y, cy - 24);
}

TEST(Piles, PlaceInColumnStartsOneStepIntoTheRow)
{
    TVelEngine e;
    ClearTable(e);
    TCard k = Card("KS");
    // With Move the column origin advances first, so the first card in an empty column lands one
    // 12-pixel step into the row, in column 12 for the king.
    PilePlaceInColumn(e.PlayerTable, TDirection::Down, TOriginUpdate::Move, k);
    EXPECT_EQ(k.X, e.ColumnX(12));
    EXPECT_EQ(k.Y, e.Layout.PlayerTableY + 12);
    TCard q = Card("QS");
    PilePlaceInColumn(e.OpponentTable, TDirection::Up, TOriginUpdate::Move, q);
    EXPECT_EQ(q.Y, e.Layout.ComputerTableY - 12);
    // Kept column: the card takes the origin without moving it.
    TCard q2 = Card("QH");
    // The queen placed with Move left the origin at cy-12, so with Keep the second queen takes
    // that same y.
    PilePlaceInColumn(e.OpponentTable, TDirection::Up, TOriginUpdate::Keep, q2);
    EXPECT_EQ(q2.Y, e.Layout.ComputerTableY - 12);
    // The explicit column takes the origin first, then moves it.
    TCard j = Card("JK");
    // The At variant works in the opposite order: the card takes the origin PlayerTableY, and only
    // then does the origin move to +12.
    PilePlaceInColumnAt(e.PlayerTable, TDirection::Down, TOriginUpdate::Move, j, 9);
    EXPECT_EQ(j.X, e.ColumnX(9));
    EXPECT_EQ(j.Y, e.Layout.PlayerTableY);
    EXPECT_EQ(e.PlayerTable.Columns[9].Y, e.Layout.PlayerTableY + 12);
}

// Each bound is checked: popping or reading an empty pile, pushing past MaxPileCards, card index
// 108, column 14 and card 56 all throw ERangeError.
TEST(Piles, BoundsAreConsistencyFailures)
{
    TPile p;
    EXPECT_THROW(PilePop(p), ERangeError);
    EXPECT_THROW(p.At(0), ERangeError);
    for (int i = 0; i < MaxPileCards; ++i)
        PilePush(p, Card("5S"));
    EXPECT_THROW(PilePush(p, Card("5S")), ERangeError);
    EXPECT_THROW(p.At(108), ERangeError);
    EXPECT_THROW(p.Column(14), ERangeError);
    EXPECT_THROW(MakeCard(56, 0), ERangeError);
}

TEST(UndoStack, PushPopAndCount)
{
    TVelEngine e;
    TCard out = Card("AS");
    std::int32_t stride = -1;
    e.PopUndo(out, stride);  // empty: outputs untouched
    EXPECT_EQ(out.Id, Card("AS").Id);
    EXPECT_EQ(stride, -1);
    // UndoStackHasOne is true only while exactly one entry is on the stack.
    EXPECT_FALSE(e.UndoStackHasOne());

    e.PushUndo(Card("KS"));
    EXPECT_TRUE(e.UndoStackHasOne());
    e.PushUndo(Card("QS"));
    EXPECT_FALSE(e.UndoStackHasOne());
    e.PopUndo(out, stride);
    EXPECT_EQ(CardCode(out), "QS");
    // Along with the card, PopUndo returns the layout's column stride.
    EXPECT_EQ(stride, e.Layout.ColumnStride);
    e.ClearUndoStack();
    EXPECT_TRUE(e.UndoStackEmpty());
}

TEST(Counting, VisibleCardsCountWhatTheOpponentSees)
{
    TVelEngine e;
    ClearTable(e);
    SetPlayerHand(e, "KS KH 5D");
    SetOpponentHand(e, "KD 7C JK");
    SetPlayerTable(e, "Q: QS QH QD 2C | 3: 3H");
    SetOpponentTable(e, "K: KC KS' KH' JK");
    SetDiscardPile(e, "4S KD' 4H");
    SetKnownPlayerCards(e, "KS");
    const TVisibleCounts v = e.VisibleCounts();
    const TRankCounts playerHand = RankCounts(e.PlayerHand);
    struct TCase {
        const char* What;
        const TRankCounts& Counts;
        int Rank;
        int Expected;
    };
    // Counts are indexed by rank. The rows use index 0 for jokers and index 1 for twos, and show
    // that the Seen totals leave both at zero.
    const TCase cases[] = {
        {"kings in the computer's hand", v.OpponentHand, 12, 1},
        {"jokers in the computer's hand", v.OpponentHand, 0, 1},
        {"the player's queen column, with its two", v.PlayerColumns, 11, 4},
        {"queens on the player's table", v.PlayerTableByRank, 11, 3},
        {"twos on the player's table", v.PlayerTableByRank, 1, 1},
        {"the computer's king column, with its joker", v.OpponentColumns, 12, 4},
        {"jokers on the computer's table", v.OpponentTableByRank, 0, 1},
        {"fours in the discard pile", v.Discard, 3, 2},
        {"known kings of the player", v.Known, 12, 1},
        // Computer's hand 1, its table 3, known 1, discard 1.
        {"kings seen", v.Seen, 12, 6},
        {"wild cards are not counted as seen", v.Seen, 0, 0},
        {"nor twos", v.Seen, 1, 0},
        {"kings in the player's hand", playerHand, 12, 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Counts[static_cast<std::size_t>(c.Rank)], c.Expected) << c.What;
}

// The counts come from the current piles and positions, not from a cached tally, so direct edits
// show up in the next query.
TEST(Counting, CountsFollowThePilesWithoutARecount)
{
    TVelEngine e;
    ClearTable(e);
    SetPlayerHand(e, "KS KH 5D");
    SetPlayerTable(e, "Q: QS QH QD 2C");
    EXPECT_EQ(e.ColumnCounts(e.PlayerTable)[11], 4);

    // A card's column is where it lies: the wild card moved to the kings counts there.
    e.PlayerTable.Cards[3].X = e.ColumnX(12);
    TRankCounts columns = e.ColumnCounts(e.PlayerTable);
    EXPECT_EQ(columns[11], 3);
    EXPECT_EQ(columns[12], 1);
    EXPECT_EQ(RankCounts(e.PlayerTable)[1], 1);

    // Moving a king from the hand to the table changes the hand count, the table column count and
    // the visible counts, with no recount call.
    TCard king = PileRemoveAt(e.PlayerHand, TDirection::Down, 0, 12, TOriginUpdate::Move);
    king.X = e.ColumnX(12);
    PilePush(e.PlayerTable, king);
    EXPECT_EQ(RankCounts(e.PlayerHand)[12], 1);
    EXPECT_EQ(e.ColumnCounts(e.PlayerTable)[12], 2);
    EXPECT_EQ(e.VisibleCounts().PlayerColumns[12], 2);
}
