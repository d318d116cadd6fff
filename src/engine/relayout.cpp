/*
 * Moves the cards on screen after the screen class changes. RelayoutCards recomputes Layout for
 * the new class's window size. MoveCardsFrom shifts each pile by the difference between the
 * recorded old layout and the new one. OldLayout is then refreshed, so the next call compares
 * against the layout now in use.
 */
#include "engine/engine.h"

void TVelEngine::ComputeLayout(int clientWidth)
{
    ::ComputeLayout(Layout, ScreenClass, Layout.WindowHeight, clientWidth);
}

void TVelEngine::RelayoutPile(TPile& pile, int oldStride, int newStride, int dy, bool columns)
{
    for (int i = 0; i < pile.Count; ++i) {
        TCard& c = pile.Cards[i];
        // Integer division turns the position into its old column index before scaling: with an
        // old stride of 80 and a new one of 100, a card at LeftMargin + 170 is in column 2 and
        // lands at LeftMargin + 200.
        c.X = (c.X - LeftMargin) / oldStride * newStride + LeftMargin;
        c.Y += dy;
    }
    if (columns) {
        for (int k = 0; k < RankColumns; ++k) {
            pile.Columns[k].X = LeftMargin + k * newStride;
            pile.Columns[k].Y += dy;
        }
    }
}

void TVelEngine::MoveCardsFrom(const TOldLayout& old)
{
    // An old stride of 0 or less falls back to the current stride, which leaves X unchanged and
    // applies only the vertical shifts.
    const int oldStride = old.OldColumnStride > 0 ? old.OldColumnStride : Layout.ColumnStride;
    const int stride = Layout.ColumnStride;
    const int handDy = Layout.PlayerHandY - old.OldPlayerHandY;
    const int tableDy = Layout.PlayerTableY - old.OldPlayerTableY;
    const int computerDy = Layout.ComputerTableY - old.OldComputerTableY;
    RelayoutPile(PlayerHand, oldStride, stride, handDy, true);
    RelayoutPile(PlayerTable, oldStride, stride, tableDy, true);
    RelayoutPile(OpponentTable, oldStride, stride, computerDy, true);
    // The undo copies move too, so a later undo restores correct columns.
    RelayoutPile(HandUndo, oldStride, stride, handDy, true);
    RelayoutPile(TableUndo, oldStride, stride, tableDy, true);
    // Stock and discard cards keep their X; only their row is set from the new layout.
    for (int i = 0; i < Stock.Count; ++i)
        Stock.Cards[i].Y = Layout.StockY;
    for (int i = 0; i < DiscardPile.Count; ++i)
        DiscardPile.Cards[i].Y = Layout.DiscardY;
    for (int i = 0; i < DiscardUndo.Count; ++i)
        DiscardUndo.Cards[i].Y = Layout.DiscardY;
}

void TVelEngine::RelayoutCards()
{
    if (ScreenClass != OldLayout.OldScreenClass) {
        const int clientWidth = WindowSizes[ScreenClass].Width;
        Layout.WindowWidth = WindowSizes[ScreenClass].Width;
        Layout.WindowHeight = WindowSizes[ScreenClass].Height;
        ComputeLayout(clientWidth);
        MoveCardsFrom(OldLayout);
    }
    // Runs even when the class did not change, so OldLayout always describes the layout in use.
    OldLayout = OldLayoutOf(ScreenClass, Layout);
}
