// The table's repaints and card slides, asked for by the engine.
#include "table/main_window.h"

void TfmVelMain::FormPaint(QPainter& painter)
{
    if (!PaintingOff && Images_.size() >= CardImageCount)
        Painter_.Paint(painter, TableColor);
    Painter_.PaintOverlay(painter, Animator_.Overlay());
}

void TfmVelMain::RepaintRect(const QRect& r)
{
    if (r.width() > 0 && r.height() > 0)
        Table_->repaint(r);
}

void TfmVelMain::InvalidateArea(int x, int y, int width, int height)
{
    ShowScores();
    RepaintRect(QRect(x, y, width, height));
}

void TfmVelMain::InvalidateAll()
{
    ShowScores();
    Table_->repaint();
}

void TfmVelMain::ShowScores()
{
    if (!PaintingOff && Images_.size() >= CardImageCount)
        StatusBar_->ShowScores(E);
}

void TfmVelMain::AnimateCardMove(const TCard& card, int fromX, int fromY, int toX, int toY, bool highlight)
{
    if (E.Animating)
        return;
    E.Animating = true;
    Animator_.Move(qBound(0, card.Id - 1, CardImageCount - 1), QSize(E.Layout.CardWidth, E.Layout.CardHeight),
                   QPoint(fromX, fromY), QPoint(toX, toY), CardMovement, AnimationSteps(CardSpeed), highlight);
    E.Animating = false;
}

void TfmVelMain::Delay(int milliseconds)
{
    Animator_.Delay(milliseconds);
}
