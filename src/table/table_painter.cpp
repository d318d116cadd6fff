/*
 * Paints the table from a read-only engine in a fixed order: the stock's top card as a back, the
 * discard pile spread out or as its top card, the opponent's hand sorted by rank, both table piles
 * and the player's hand. The etched frame with the pile counts and the canasta labels come last,
 * on top of the cards. Card images are taken from the shared list by index, and an index outside
 * it throws. HandColumnAt and ShownHandY map a hand card's placed y to the y where it is drawn.
 * PaintOverlay draws one card separately, darkened when selected.
 */
#include "table/table_painter.h"

#include <QFont>
#include <QFontMetrics>

#include "table/card_images.h"

namespace {

constexpr TColorRef CanastaLabelColor = 0x80FFFF;

// Converts points to pixels at 96 per inch, rounded to nearest: 8 points gives (768 + 36) / 72 =
// 11 pixels, and 10 points gives 13.
int PixelsOfPoints(int points)
{
    return (points * 96 + 36) / 72;
}

QFont TableFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(PixelsOfPoints(8));
    f.setBold(true);
    return f;
}

} // namespace

TCardColumn HandColumnAt(const TVelEngine& e, int x, int bottom)
{
    TCardColumn column{0, 0, ColumnStep, e.Layout.CardHeight, bottom};
    int columnX = 0;
    int last = 0;
    for (int i = 0; i < e.PlayerHand.Count; ++i) {
        const TCard& c = e.PlayerHand.Cards[static_cast<std::size_t>(i)];
        // A card counts only if its span from X to X + CardWidth contains x. Once one card is
        // found, only cards at that same X count, so an overlapping neighbour cannot join the
        // column.
        if (x < c.X || x > c.X + e.Layout.CardWidth || (column.Count > 0 && c.X != columnX))
            continue;
        if (column.Count == 0 || c.Y < column.Top)
            column.Top = c.Y;
        if (column.Count == 0 || c.Y > last)
            last = c.Y;
        columnX = c.X;
        // Inside the loop Count only marks that a card was found; the real count is worked out
        // afterwards from the span of Y values.
        column.Count = 1;
    }
    if (column.Count > 0)
        column.Count = (last - column.Top) / ColumnStep + 1;
    return column;
}

int ShownHandY(const TVelEngine& e, int x, int y, int bottom)
{
    const TCardColumn column = HandColumnAt(e, x, bottom);
    // In a closed-up column, the card's index is its distance below the column top in whole steps,
    // and ShownCardTop gives where that card is drawn. In every other case the placed y is also
    // the shown y.
    return column.ClosedUp() && y >= column.Top ? ShownCardTop(column, (y - column.Top) / ColumnStep) : y;
}

void TTablePainter::DrawCard(QPainter& p, const TCard& card, bool faceUp) const
{
    // A face-up card uses image Id - 1, so card Id 1 is image 0. A face-down card uses image 53,
    // or 54 when Deck is set.
    int index = faceUp ? card.Id - 1 : 53 + (card.Deck ? 1 : 0);
    if (index < 0 || index >= Images_.size())
        throw ERangeError("Card image out of range: " + std::to_string(index));
    p.drawPixmap(card.X, card.Y, Images_[index]);
}

void TTablePainter::Paint(QPainter& p, TColorRef tableColor) const
{
    if (E.Stock.Count > 0)
        DrawCard(p, E.Stock.Top(), false);
    if (E.DiscardPileSpread) {
        for (int i = 0; i < E.DiscardPile.Count; ++i) {
            TCard c = E.DiscardPile.Cards[static_cast<std::size_t>(i)];
            // In a spread pile each card is drawn ColumnStep lower than the card before it.
            c.Y += ColumnStep * i;
            DrawCard(p, c, true);
        }
    } else if (E.DiscardPile.Count > 0) {
        DrawCard(p, E.DiscardPile.Top(), true);
    }

    // The opponent's face-up cards show their faces only outside saved-game hands and network
    // play; otherwise they are drawn as backs.
    const bool mayShow = !E.HandFromSavedGame && !E.NetworkHand && !E.NetworkGameActive();
    // A long opponent's hand closes up like a long column, to end at the table's right edge.
    const TCardColumn row{LeftMargin, E.OpponentHand.Count, E.OpponentHandSpacing, E.Layout.CardWidth, TableRight};
    int k = 0;
    // Cards are drawn grouped by rank, lowest rank column first. k numbers them in that order, so
    // ShownCardTop on the row gives each card's x.
    for (int rank = 0; rank < RankColumns; ++rank)
        for (int i = 0; i < E.OpponentHand.Count; ++i) {
            TCard c = E.OpponentHand.Cards[static_cast<std::size_t>(i)];
            if (c.Rank != rank)
                continue;
            c.X = ShownCardTop(row, k++);
            DrawCard(p, c, c.FaceUp && mayShow);
        }
    for (const TPile* pile : {&E.OpponentTable, &E.PlayerTable})
        for (int i = 0; i < pile->Count; ++i) {
            const TCard& c = pile->Cards[static_cast<std::size_t>(i)];
            DrawCard(p, c, c.FaceUp);
        }
    for (int i = 0; i < E.PlayerHand.Count; ++i) {
        TCard c = E.PlayerHand.Cards[static_cast<std::size_t>(i)];
        // Hand cards are stored at their placed y; ShownHandY moves the cards of a closed-up
        // column to where they show above TableBottom.
        c.Y = ShownHandY(E, c.X, c.Y, TableBottom);
        DrawCard(p, c, c.FaceUp);
    }

    PaintFrame(p, tableColor);
    PaintCanastaLabels(p);
}

// The etched frame around stock and discard pile, the line across the table,
// and the pile counts.
void TTablePainter::PaintFrame(QPainter& p, TColorRef tableColor) const
{
    const TLayout& L = E.Layout;
    const QColor table = ColorFromRef(tableColor);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont font = TableFont();
    p.setFont(font);
    const QFontMetrics fm(font);
    const int M = L.TableMiddleY;
    // H is the frame's half-height: the distance from the stock's top to the middle line, plus the
    // font height and 3 pixels, which leaves room for the stock count.
    const int H = fm.height() + M - L.StockY + 3;
    const int XR = LeftMargin + L.CardWidth + 4;
    const int S = E.DiscardSpreadHeight();
    const int W = L.WindowWidth;
    auto poly = [&p](const QColor& c, std::initializer_list<QPoint> points) {
        p.setPen(QPen(c, 1));
        p.drawPolyline(QVector<QPoint>(points));
    };
    // Each black line has a white twin one pixel beside it, which gives the etched look. The lower
    // box reaches S pixels further down to hold a spread discard pile.
    poly(Qt::black, {{0, M - H}, {XR - 1, M - H}});
    poly(Qt::black, {{XR, M - H - 1}, {XR, M}});
    poly(Qt::black, {{W, M + 1}, {XR, M + 1}, {XR, M + H + 1 + S}, {0, M + H + 1 + S}});
    poly(Qt::white, {{0, M - H - 1}, {XR, M - H - 1}});
    poly(Qt::white, {{XR - 1, M - H}, {XR - 1, M + H + S}, {0, M + H + S}});
    poly(Qt::white, {{XR, M}, {W, M}});

    // Pile counts in black or white, whichever reads on the table colour.
    const QColor ink = ColorFromRef(TextColorFor(tableColor));
    auto centred = [&](const QString& text, int top) {
        const int w = fm.horizontalAdvance(text);
        const QRect r(LeftMargin + L.CardWidth / 2 - w / 2, top, w, fm.height());
        p.fillRect(r, table);
        p.setPen(ink);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    };
    QString discard = QString::number(E.DiscardPile.Count);
    // A frozen pile's count is shown in brackets, so 7 becomes [7].
    if (E.PileFrozen)
        discard = "[" + discard + "]";
    // The discard count sits a card height plus 3 pixels plus the spread below the middle line.
    // The stock count sits the same distance above it, less one font height.
    centred(discard, M + L.CardHeight + 3 + S);
    centred(QString::number(E.Stock.Count), M - L.CardHeight - 3 - fm.height());
}

void TTablePainter::PaintCanastaLabels(QPainter& p) const
{
    const TLayout& L = E.Layout;
    // The cards in each column, counted here: the engine's counts may be stale.
    auto columnCounts = [this](const TPile& pile) {
        TRankCounts counts{};
        for (int i = 0; i < pile.Count; ++i)
            ++counts[static_cast<std::size_t>(E.ColumnOfX(pile.Cards[static_cast<std::size_t>(i)].X))];
        return counts;
    };
    const TRankCounts playerCounts = columnCounts(E.PlayerTable);
    const TRankCounts opponentCounts = columnCounts(E.OpponentTable);

    QFont label("Arial");
    label.setBold(E.ScreenClass != 0);
    int points = 10;
    label.setPixelSize(PixelsOfPoints(points));
    // Starting at 10 points (13 pixels), the size drops one point at a time until the word Natural
    // fits the card width less 4 pixels, but never below 1 point.
    while (points > 1 && QFontMetrics(label).horizontalAdvance("Natural") > L.CardWidth - 4)
        label.setPixelSize(PixelsOfPoints(--points));
    p.setFont(label);
    const QFontMetrics lm(label);
    const int T = lm.height();
    auto text = [&](int tx, int ty, const QString& s) {
        p.drawText(QRect(tx, ty, lm.horizontalAdvance(s) + 2, T), Qt::AlignLeft | Qt::AlignTop, s);
    };
    auto box = [&](int left, int top, int right, int bottom) {
        p.fillRect(QRect(left, top, right - left, bottom - top), ColorFromRef(CanastaLabelColor));
        p.setPen(Qt::black);
        // The outline is one pixel smaller than the fill because a one-pixel pen draws a rectangle
        // one pixel wider and taller than the size given.
        p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    };
    // Column 0 never gets a label. Every other column with a canasta gets one box below the
    // player's melds and one above the opponent's.
    for (int c = 1; c < RankColumns; ++c) {
        const int colX = c * L.ColumnStride;
        for (int side = 0; side < 2; ++side) {
            const TMeldSummary& melds = side == 0 ? E.PlayerMelds : E.OpponentMelds;
            const TCanastaKind kind = melds.Kind[static_cast<std::size_t>(c)];
            // Unknown kinds are skipped, which also keeps the index into CanastaKindNames in
            // range.
            if (kind == ckNone || kind >= CanastaKindCount)
                continue;
            const QString K = CanastaKindNames[kind];
            const int xk = LeftMargin + (L.CardWidth - lm.horizontalAdvance(K)) / 2;
            int line1, line2Card, line2Count;
            if (side == 0) {
                box(LeftMargin + colX, L.PlayerTableY + L.CardHeight + 15, LeftMargin + colX + L.CardWidth,
                    L.PlayerTableY + L.CardHeight + 20 + 2 * T);
                line1 = L.PlayerTableY + L.CardHeight + 17;
                line2Card = line2Count = L.PlayerTableY + L.CardHeight + 19 + T;
            } else {
                box(LeftMargin + colX, L.ComputerTableY - 2 * T - 20, LeftMargin + colX + L.CardWidth,
                    L.ComputerTableY - 15);
                line1 = L.ComputerTableY - 2 * T - 18;
                line2Card = L.ComputerTableY - T - 16;
                line2Count = L.ComputerTableY - T - 18;
            }
            p.setPen(Qt::black);
            text(colX + xk, line1, kind == ckWild ? QString("Wild") : K);
            if (kind == ckWild) {
                text(colX + xk, line2Card, "card");
            } else {
                const int naturals = melds.Naturals[static_cast<std::size_t>(c)];
                const int count = (side == 0 ? playerCounts : opponentCounts)[static_cast<std::size_t>(c)];
                // A mixed canasta shows its naturals and the rest of the column's cards: 5
                // naturals in a column of 7 read 5/2. Other kinds show only the naturals.
                const QString s = kind == ckMixed ? QString("%1/%2").arg(naturals).arg(count - naturals)
                                            : QString::number(naturals);
                text(colX + LeftMargin + (L.CardWidth - lm.horizontalAdvance(s)) / 2 + 1, line2Count, s);
            }
        }
    }
}

void TTablePainter::PaintOverlay(QPainter& p, const TCardOverlay& overlay) const
{
    // A hidden overlay, or one whose image index is outside the list, draws nothing.
    if (!overlay.Visible || overlay.Image < 0 || overlay.Image >= Images_.size())
        return;
    const QPixmap& pm = Images_[overlay.Image];
    p.drawPixmap(overlay.X, overlay.Y, pm);
    if (overlay.Dark) {
        // The selected look: the card blended with black.
        QPixmap shade = pm;
        QPainter sp(&shade);
        // SourceAtop paints the translucent black only where the card copy is opaque, so the
        // transparent parts of the image stay clear.
        sp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        sp.fillRect(QRect(QPoint(0, 0), pm.deviceIndependentSize().toSize()), QColor(0, 0, 0, 110));
        sp.end();
        p.drawPixmap(overlay.X, overlay.Y, shade);
    }
}
