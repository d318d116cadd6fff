#include <gtest/gtest.h>

#include "fakes.h"
#include "notation.h"

TEST(Layout, ValuesForEveryScreenClass)
{
    struct Case {
        int cls;
        int cardW, cardH, middle, stock, discard, playerTable, computerTable, playerHand, stride;
    } cases[] = {
        {0, 42, 65, 202, 135, 204, 196, 146, 323, 45},
        {1, 53, 81, 262, 179, 264, 256, 190, 399, 57},
        {2, 67, 104, 346, 240, 348, 340, 251, 506, 73},
        {3, 67, 104, 474, 368, 476, 468, 379, 634, 91},
    };
    for (const auto& c : cases) {
        const TLayout l = LayoutFor(c.cls);
        EXPECT_EQ(l.CardWidth, c.cardW) << c.cls;
        EXPECT_EQ(l.CardHeight, c.cardH) << c.cls;
        EXPECT_EQ(l.SmallCardWidth, 42);
        EXPECT_EQ(l.SmallCardHeight, 65);
        EXPECT_EQ(l.TableMiddleY, c.middle) << c.cls;
        EXPECT_EQ(l.StockY, c.stock) << c.cls;
        EXPECT_EQ(l.DiscardY, c.discard) << c.cls;
        EXPECT_EQ(l.PlayerTableY, c.playerTable) << c.cls;
        EXPECT_EQ(l.ComputerTableY, c.computerTable) << c.cls;
        EXPECT_EQ(l.PlayerHandY, c.playerHand) << c.cls;
        EXPECT_EQ(l.ColumnStride, c.stride) << c.cls;
    }
    // The stride follows the client width, which the window frame decides.
    TLayout l;
    ComputeLayout(l, 0, 480, 634);
    EXPECT_EQ(l.ColumnStride, (634 - 42 * 14) / 14 + 42);
}

TEST(Layout, RelayoutKeepsColumnsAndShiftsRows)
{
    TEngineFixture f;
    TVelEngine& e = f.E;
    ClearTable(e);
    SetPlayerHand(e, "9S 9H 9D KC");
    SetPlayerTable(e, "8: 8S 8H 8D JK");
    SetOpponentTable(e, "Q: QS QH QD");
    SetStock(e, "5S 6S");
    SetDiscardPile(e, "4C KD");
    e.SaveUndoSnapshot();
    const TCard middle = e.PlayerHand.Cards[1];  // the second nine
    const int tableY = e.PlayerTable.Cards[0].Y;
    e.OldLayout = OldLayoutOf(0, e.Layout);

    e.ScreenClass = 2;
    e.RelayoutCards();
    EXPECT_EQ(e.Layout.ColumnStride, 73);
    // The meld stays in column 7 (the eights) and moves down by 340 - 196.
    EXPECT_EQ(e.PlayerTable.Cards[0].X, e.ColumnX(7));
    EXPECT_EQ(e.PlayerTable.Cards[0].Y, tableY + 144);
    EXPECT_EQ(e.ColumnOfX(e.PlayerTable.Cards[3].X), 7);
    // A hand card in the middle of its column keeps its 12-pixel step.
    EXPECT_EQ(e.PlayerHand.Cards[1].X, e.ColumnX(8));
    EXPECT_EQ(e.PlayerHand.Cards[1].Y, middle.Y - 323 + 506);
    EXPECT_EQ(e.PlayerHand.Cards[2].Y - e.PlayerHand.Cards[1].Y, 12);
    EXPECT_EQ(e.PlayerHand.Columns[8].X, e.ColumnX(8));
    EXPECT_EQ(e.OpponentTable.Cards[0].Y, 146 - 12 + 5 + 251 - 146 - 5);
    EXPECT_EQ(e.Stock.Cards[0].Y, 240);
    EXPECT_EQ(e.DiscardPile.Cards[1].Y, 348);
    // The undo copies move with the table, so an undo restores correct columns.
    EXPECT_EQ(e.TableUndo.Cards[0].X, e.PlayerTable.Cards[0].X);
    EXPECT_EQ(e.TableUndo.Cards[0].Y, e.PlayerTable.Cards[0].Y);
    EXPECT_EQ(e.HandUndo.Cards[1].Y, e.PlayerHand.Cards[1].Y);
    EXPECT_EQ(e.DiscardUndo.Cards[0].Y, 348);
    EXPECT_EQ(e.OldLayout.OldScreenClass, 2);
    EXPECT_EQ(e.OldLayout.OldColumnStride, 73);

    // The same class again moves nothing.
    const TPile before = e.PlayerHand;
    e.RelayoutCards();
    EXPECT_EQ(Describe(e.PlayerHand), Describe(before));
    EXPECT_EQ(e.PlayerHand.Cards[1].Y, before.Cards[1].Y);
}

TEST(HitTest, BoxesAndStrips)
{
    TEngineFixture f;
    TVelEngine& e = f.E;
    ClearTable(e);
    SetPlayerHand(e, "9S 9H JK");
    SetPlayerTable(e, "K: KS KH KD | 3: 3H");
    SetStock(e, "5S");
    SetDiscardPile(e, "4C");
    e.GameState = gsDraw;
    const TLayout& l = e.Layout;
    const int nineX = e.ColumnX(8);
    const int y9 = e.PlayerHand.Cards[0].Y;  // the covered nine: a 12-pixel strip
    struct Case {
        int x, y;
        THitKind kind;
        int index;
    } cases[] = {
        {LeftMargin, l.StockY, hitStock, 0},
        {LeftMargin + l.CardWidth, l.StockY + l.CardHeight, hitStock, 0},  // edges included
        {LeftMargin + l.CardWidth + 1, l.StockY, hitNothing, 0},
        {LeftMargin, l.DiscardY + l.CardHeight, hitDiscardPile, 0},
        {nineX, y9, hitHandNatural, 0},
        {nineX, y9 + 11, hitHandNatural, 0},
        {nineX, y9 + 12, hitHandNatural, 0},         // the strip's lower edge: still the covered card
        {nineX, y9 + 13, hitHandNatural, 1},         // then the whole card below it
        {nineX, y9 + 12 + l.CardHeight, hitHandNatural, 1},
        {nineX, y9 + 13 + l.CardHeight, hitNothing, 0},
        {e.ColumnX(0), e.PlayerHand.Cards[2].Y + 5, hitHandWild, 2},
        {e.ColumnX(12) + 1, e.PlayerTable.Cards[0].Y + 1, hitTableCard, 0},
        {e.ColumnX(2) + 1, e.PlayerTable.Cards[3].Y + 1, hitThreesColumn, 3},
    };
    for (const auto& c : cases) {
        THitKind kind = hitNothing;
        int index = -5;
        e.HitTest(c.x, c.y, kind, index);
        EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
        if (c.kind >= hitHandNatural) {
            EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        }
    }

    // The exhausted stock is not hit; state 9 hits nothing.
    THitKind kind = hitNothing;
    int index = 0;
    e.StockExhausted = true;
    e.HitTest(LeftMargin, l.StockY, kind, index);
    EXPECT_EQ(kind, hitNothing);
    e.GameState = gsHandEnded;
    e.HitTest(LeftMargin, l.DiscardY, kind, index);
    EXPECT_EQ(kind, hitNothing);
    // A hit on the stock, the pile or a natural hand card starts the game.
    e.GameState = gsDraw;
    e.GameInProgress = false;
    e.HitTest(e.ColumnX(0), e.PlayerHand.Cards[2].Y + 5, kind, index);
    EXPECT_FALSE(e.GameInProgress);
    e.HitTest(LeftMargin, l.DiscardY, kind, index);
    EXPECT_TRUE(e.GameInProgress);
}
