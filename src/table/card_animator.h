// Slides and highlights a card above the table; every pause goes through the
// pauser, so tests never wait.
#pragma once

#include <QRect>

#include <functional>

#include "table/shell_services.h"
#include "table/table_painter.h"

class TCardAnimator {
public:
    // repaint paints a part of the table at once, overlay included.
    TCardAnimator(IPauser& pauser, std::function<void(const QRect&)> repaint)
        : Pauser_(pauser), Repaint_(std::move(repaint))
    {
    }

    const TCardOverlay& Overlay() const { return Overlay_; }

    // Slides the card image from one place to the other in steps when slide is
    // set, then shows it selected for a moment when highlight is set.
    void Move(int image, QSize size, QPoint from, QPoint to, bool slide, int steps, bool highlight);
    // A pause with the wait cursor.
    void Delay(int milliseconds);

private:
    IPauser& Pauser_;
    std::function<void(const QRect&)> Repaint_;
    TCardOverlay Overlay_;
};
