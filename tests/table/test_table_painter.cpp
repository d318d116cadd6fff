// Painting the table, and the card slide above it.
#include <gtest/gtest.h>

#include <QStatusTipEvent>
#include <QTest>

#include "notation.h"
#include "table/main_window.h"
#include "window_fakes.h"

TEST(WindowPaint, PileCountsLabelsAndTextColour)
{
    TWindowFixture f;
    TfmVelMain w(f.Services({}, 1600, 1200));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    const TLayout& l = e.Layout;
    ClearTable(e);
    SetPlayerTable(e, "K: KS KH KD KC KS' KH' KD' | 5: 5S 5H 5D 5C 2S 2H 2D");
    e.PlayerMelds.Kind[13] = ckNatural;
    e.PlayerMelds.Naturals[13] = 7;
    e.PlayerMelds.Kind[5] = ckMixed;
    e.PlayerMelds.Naturals[5] = 4;
    SetDiscardPile(e, "4C 5D 6H 7S 8C 9D 10H");
    SetStock(e, "4S");
    e.DiscardPileSpread = false;
    e.PileFrozen = true;
    w.InvalidateAll();
    EXPECT_EQ(e.DiscardSpreadHeight(), 0);

    // The label box under each canasta, light yellow.
    for (int c : {5, 13}) {
        const QColor label = TablePixel(w, LeftMargin + c * l.ColumnStride + 3, l.PlayerTableY + l.CardHeight + 17);
        EXPECT_EQ(label, QColor(0xFF, 0xFF, 0x80)) << c;
    }
    // No label under a column without a canasta.
    EXPECT_EQ(TablePixel(w, LeftMargin + 7 * l.ColumnStride + 3, l.PlayerTableY + l.CardHeight + 17),
              QColor(0, 0x80, 0));

    // A spread pile grows the frame by 12 pixels a card.
    e.DiscardPileSpread = true;
    w.InvalidateAll();
    EXPECT_EQ(e.DiscardSpreadHeight(), 6 * 12);

    // Panel 2 shows the meld points, with the minimum while it is not reached.
    e.FirstMeldRequired = 500;
    w.InvalidateAll();
    EXPECT_TRUE(w.StatusPanel(2)->text().endsWith(" (500)")) << w.StatusPanel(2)->text().toStdString();

    // A paint of its own (an expose) changes nothing, not even the panels; the
    // engine's next repaint request brings them up to date.
    e.PlayerTotal = 1234;
    const QString before = w.StatusPanel(4)->text();
    w.Table()->repaint();
    EXPECT_EQ(w.StatusPanel(4)->text(), before);
    w.InvalidateArea(0, 0, 1, 1);
    EXPECT_EQ(w.StatusPanel(4)->text(), "1234");
    w.hide();
}

TEST(WindowPaint, NothingBeforeTheSplashEnds)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TVelEngine& e = w.Engine();
    SetStock(e, "4S");
    w.InvalidateAll();
    const TLayout& l = e.Layout;
    EXPECT_EQ(TablePixel(w, LeftMargin + l.CardWidth / 2, l.StockY + l.CardHeight / 2), QColor(0, 0x80, 0));
    w.hide();
}

TEST(WindowAnimation, StepsHighlightAndReentry)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    const TCard card = Card("KS");

    w.CardSpeed = 10;
    w.AnimateCardMove(card, 3, 100, 300, 400, false);
    EXPECT_EQ(f.Pauser.Pauses.size(), 9u);
    EXPECT_FALSE(w.Overlay().Visible);
    EXPECT_FALSE(e.Animating);

    f.Pauser.Pauses.clear();
    w.CardSpeed = 0;
    w.AnimateCardMove(card, 3, 100, 300, 400, true);
    ASSERT_EQ(f.Pauser.Pauses.size(), 101u);  // 100 steps, then the highlight's pause
    EXPECT_EQ(f.Pauser.Pauses.back(), 400);

    f.Pauser.Pauses.clear();
    w.CardMovement = false;
    w.AnimateCardMove(card, 3, 100, 300, 400, false);
    EXPECT_TRUE(f.Pauser.Pauses.empty());
    w.AnimateCardMove(card, 3, 100, 300, 400, true);
    EXPECT_EQ(f.Pauser.Pauses, std::vector<int>{400});

    f.Pauser.Pauses.clear();
    w.CardMovement = true;
    e.Animating = true;  // a slide is running
    w.AnimateCardMove(card, 3, 100, 300, 400, true);
    EXPECT_TRUE(f.Pauser.Pauses.empty());
    EXPECT_TRUE(e.Animating);
}
