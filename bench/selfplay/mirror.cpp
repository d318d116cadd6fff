/*
 * Swaps the player's and the opponent's side of one engine in place, and compares two game states
 * field by field. MirrorSides swaps each pair of side fields, then redoes what depends on the
 * seat: hands are laid out for their new seat, table cards are reflected between the two table
 * rows, and the opponent's meld points and the first-meld minimum are recomputed. SameGame checks
 * the fields MirrorSides changes.
 */
#include "mirror.h"

#include <utility>

namespace SelfPlay {

namespace {

// Reflects every card and column origin about the midpoint of the two table rows: with rows at 100
// and 300 the sum is 400, so a card at 320 goes to 80, and a second reflection brings it back to
// 320.
void ReflectTable(TVelEngine& e, TPile& table)
{
    const int sum = e.Layout.PlayerTableY + e.Layout.ComputerTableY;
    for (int i = 0; i < table.Count; ++i)
        table.Cards[i].Y = sum - table.Cards[i].Y;
    for (int k = 0; k < RankColumns; ++k)
        table.Columns[k].Y = sum - table.Columns[k].Y;
}

void LayOutPlayerHand(TVelEngine& e, TPile& hand)
{
    for (int k = 0; k < RankColumns; ++k)
        hand.Columns[k] = {e.ColumnX(k), e.Layout.PlayerHandY};
    for (int i = 0; i < hand.Count; ++i) {
        TCard& c = hand.Cards[i];
        c.FaceUp = true;
        PilePlaceInColumn(hand, TDirection::Down, TOriginUpdate::Move, c);
    }
}

void LayOutOpponentHand(TVelEngine& e, TPile& hand)
{
    for (int i = 0; i < hand.Count; ++i) {
        TCard& c = hand.Cards[i];
        // One row at y 5 from the left margin, each card one spacing step right of the last; faces
        // show only when the computer hand is open.
        c.X = LeftMargin + e.OpponentHandSpacing * i;
        c.Y = 5;
        c.FaceUp = e.OpenComputerHand;
    }
}

bool SamePile(const TPile& a, const TPile& b)
{
    if (a.Count != b.Count || a.Columns != b.Columns)
        return false;
    for (int i = 0; i < a.Count; ++i)
        if (!(a.Cards[i] == b.Cards[i]))
            return false;
    return true;
}

} // namespace

void MirrorSides(TVelEngine& e)
{
    std::swap(e.PlayerHand, e.OpponentHand);
    LayOutPlayerHand(e, e.PlayerHand);
    LayOutOpponentHand(e, e.OpponentHand);

    std::swap(e.PlayerTable, e.OpponentTable);
    ReflectTable(e, e.PlayerTable);
    ReflectTable(e, e.OpponentTable);
    std::swap(e.PlayerMelds, e.OpponentMelds);

    std::swap(e.PlayerTotal, e.OpponentTotal);
    std::swap(e.PlayerMeldPointsAtTurn, e.OpponentMeldPointsAtTurn);
    // Recomputed, not swapped: the points of the new opponent table, red threes left out.
    e.OpponentMeldPoints = 0;
    for (int i = 0; i < e.OpponentTable.Count; ++i)
        if (!e.OpponentTable.Cards[i].IsRedThree())
            e.OpponentMeldPoints += e.OpponentTable.Cards[i].Points;
    // The first-meld minimum follows the total now in the player's seat.
    e.FirstMeldRequired = TVelEngine::FirstMeldMinimum(e.PlayerTotal);
    e.PlayerDrawsFirst = !e.PlayerDrawsFirst;
    e.WhoWentOut = OtherSeat(e.WhoWentOut);
}

bool SameGame(const TGameState& a, const TGameState& b)
{
    return SamePile(a.Stock, b.Stock) && SamePile(a.DiscardPile, b.DiscardPile) &&
           SamePile(a.PlayerHand, b.PlayerHand) && SamePile(a.OpponentTable, b.OpponentTable) &&
           SamePile(a.PlayerTable, b.PlayerTable) && a.OpponentHand.Count == b.OpponentHand.Count &&
           [&] {
               // The opponent hand is compared by cards only, without its column origins, which
               // LayOutOpponentHand never sets.
               for (int i = 0; i < a.OpponentHand.Count; ++i)
                   if (!(a.OpponentHand.Cards[i] == b.OpponentHand.Cards[i]))
                       return false;
               return true;
           }() &&
           a.PlayerMelds == b.PlayerMelds && a.OpponentMelds == b.OpponentMelds && a.PlayerTotal == b.PlayerTotal &&
           a.OpponentTotal == b.OpponentTotal && a.OpponentMeldPoints == b.OpponentMeldPoints &&
           a.PlayerMeldPointsAtTurn == b.PlayerMeldPointsAtTurn &&
           a.OpponentMeldPointsAtTurn == b.OpponentMeldPointsAtTurn && a.PlayerDrawsFirst == b.PlayerDrawsFirst &&
           a.WhoWentOut == b.WhoWentOut && a.PileFrozen == b.PileFrozen;
}

} // namespace SelfPlay
