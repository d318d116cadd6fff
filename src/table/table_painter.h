// Paints the card table from the game state; painting changes nothing in it.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QVector>

#include "engine/engine.h"
#include "table/geometry/table_maths.h"

// A card drawn above the table while it slides or shows as selected.
struct TCardOverlay {
    bool Visible = false;
    bool Dark = false;
    int Image = 0;
    int X = 0;
    int Y = 0;
};

// The hand's column at x (a card's left edge to its right edge) on a table
// whose bottom edge lies at bottom; empty when no hand card lies there.
TCardColumn HandColumnAt(const TVelEngine& e, int x, int bottom);
// Where a hand card placed at (x, y) shows.
int ShownHandY(const TVelEngine& e, int x, int y, int bottom);

class TTablePainter {
public:
    TTablePainter(const TVelEngine& engine, const QVector<QPixmap>& images) : E(engine), Images_(images) {}

    // Piles, hands, the frame around stock and discard pile with their counts,
    // and the labels of the canastas.
    void Paint(QPainter& p, TColorRef tableColor) const;
    void PaintOverlay(QPainter& p, const TCardOverlay& overlay) const;
    // The table's bottom and right edges: long hand columns and a long
    // opponent's hand close up to end there.
    int TableBottom = 1 << 20;
    int TableRight = 1 << 20;

private:
    void DrawCard(QPainter& p, const TCard& card, bool faceUp) const;
    void PaintFrame(QPainter& p, TColorRef tableColor) const;
    void PaintCanastaLabels(QPainter& p) const;

    const TVelEngine& E;
    const QVector<QPixmap>& Images_;
};
