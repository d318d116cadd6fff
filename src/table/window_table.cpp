// The table's repaints and card slides, asked for by the engine.
#include "table/main_window.h"

void TfmVelMain::FormPaint(QPainter& painter)
{
    Painter_.TableBottom = TableBottom();
    Painter_.TableRight = Table_->width();
    if (!PaintingOff && Images_.size() >= CardImageCount)
        Painter_.Paint(painter, TableColor);
    Painter_.PaintOverlay(painter, Animator_.Overlay());
}

void TfmVelMain::RepaintRect(const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // A window that is to close paints the rest of the move once, at its end.
    if (EndRequested())
        Table_->update(r);
    else
        Table_->repaint(r);
}

void TfmVelMain::InvalidateArea(int x, int y, int width, int height)
{
    ShowScores();
    // A hand column shown closed up lies above its placed cards: the hand's
    // rows repaint from the area down to the table's bottom.
    if (y + height > E.Layout.PlayerHandY)
        for (int i = 0; i < E.PlayerHand.Count; ++i)
            if (HandColumnAt(E, E.PlayerHand.Cards[static_cast<std::size_t>(i)].X, TableBottom()).ClosedUp()) {
                RepaintRect(QRect(0, std::min(y, E.Layout.PlayerHandY), Table_->width(), Table_->height()));
                return;
            }
    RepaintRect(QRect(x, y, width, height));
}

void TfmVelMain::InvalidateAll()
{
    ShowScores();
    if (EndRequested())
        Table_->update();
    else
        Table_->repaint();
}

void TfmVelMain::ShowScores()
{
    if (!PaintingOff && Images_.size() >= CardImageCount)
        StatusBar_->ShowScores(E);
}

void TfmVelMain::AnimateCardMove(const TCard& card, int fromX, int fromY, int toX, int toY, bool highlight)
{
    // A window that is to close plays the rest of the move without slides.
    if (E.Animating || EndRequested())
        return;
    const TBusy busy(BusyDepth_);
    E.Animating = true;
    // A card joining or leaving a closed-up hand column slides to or from where it shows.
    const int bottom = TableBottom();
    Animator_.Move(qBound(0, card.Id - 1, CardImageCount - 1), QSize(E.Layout.CardWidth, E.Layout.CardHeight),
                   QPoint(fromX, ShownHandY(E, fromX, fromY, bottom)), QPoint(toX, ShownHandY(E, toX, toY, bottom)),
                   CardMovement, AnimationSteps(CardSpeed), highlight);
    E.Animating = false;
}

void TfmVelMain::Delay(int milliseconds)
{
    if (EndRequested())
        return;
    const TBusy busy(BusyDepth_);
    Animator_.Delay(milliseconds);
}
