/*
 * Maps a window point to what lies under it: the stock, the discard pile, a hand card or one of
 * the player's table cards, with that card's index. HitTest wraps the const HitAt and marks the
 * game as in progress when the stock, the discard pile or a natural hand card is hit.
 * HandColumnHeight and CollapseDiscardPile serve the layout.
 */
#include "engine/engine.h"

void TVelEngine::HitTest(int x, int y, THitKind& kind, int& index)
{
    HitAt(x, y, kind, index);
    if (kind == hitStock || kind == hitDiscardPile || kind == hitHandNatural)
        GameInProgress = true;
}

void TVelEngine::HitAt(int x, int y, THitKind& kind, int& index) const
{
    kind = hitNothing;
    index = 0;
    // Nothing can be hit once the hand has ended.
    if (GameState == gsHandEnded)
        return;
    const int w = Layout.CardWidth;
    const int h = Layout.CardHeight;
    if (!StockExhausted && InsideBox(x, y, LeftMargin, Layout.StockY, w, h)) {
        kind = hitStock;
    } else if (InsideBox(x, y, LeftMargin, Layout.DiscardY, w, h)) {
        kind = hitDiscardPile;
    } else {
        // The loops stop at the first match, so hand cards win over table cards, and earlier cards
        // win over later ones.
        for (int i = 0; i < PlayerHand.Count && kind == hitNothing; ++i) {
            const TCard& c = PlayerHand.Cards[i];
            // A card whose Y equals its column's recorded Y is hit over its full height; the other
            // cards only over a ColumnStep strip.
            const bool whole = c.Y == PlayerHand.Column(c.Rank).Y;
            if (InsideBox(x, y, c.X, c.Y, w, whole ? h : ColumnStep)) {
                kind = c.IsWild() ? hitHandWild : hitHandNatural;
                index = i;
            }
        }
        for (int i = 0; i < PlayerTable.Count && kind == hitNothing; ++i) {
            const TCard& c = PlayerTable.Cards[i];
            const int column = MeldColumn(c);
            const bool whole = c.Y == PlayerTable.Column(column).Y;
            if (InsideBox(x, y, c.X, c.Y, w, whole ? h : ColumnStep)) {
                kind = column == 2 ? hitThreesColumn : hitTableCard;
                index = i;
            }
        }
    }
}

int TVelEngine::HandColumnHeight(int rank) const
{
    int largest = 0;
    for (int i = 0; i < PlayerHand.Count; ++i)
        if (PlayerHand.Cards[i].Rank == rank && PlayerHand.Cards[i].Y > largest)
            largest = PlayerHand.Cards[i].Y;
    // With no card of that rank, largest stays 0.
    return largest - Layout.PlayerHandY + Layout.CardHeight;
}

void TVelEngine::CollapseDiscardPile()
{
    if (!DiscardPileSpread)
        return;
    // Read before the flag is cleared, because DiscardSpreadHeight returns 0 for a pile that is
    // not spread.
    const int spread = DiscardSpreadHeight();
    DiscardPileSpread = false;
    Window().InvalidateArea(0, Layout.DiscardY, Layout.CardWidth + LeftMargin + 10, Layout.CardHeight + spread + 30);
}
