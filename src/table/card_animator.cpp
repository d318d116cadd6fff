/*
 * Animates one card on an overlay drawn above the table and waits between frames without blocking
 * the event loop. Move writes position and visibility into Overlay_ and then calls the repaint
 * callback, which is expected to read Overlay() while painting. Every wait goes through the
 * IPauser given at construction.
 */
#include "table/card_animator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

#include "table/geometry/table_maths.h"

namespace {

constexpr int SlideStepMs = 6;  // pause between two positions of a sliding card
constexpr int HighlightMs = 400;

} // namespace

// Waits until the deadline in rounds. Each round handles pending events, then sleeps for the
// smaller of the time left and SliceMs. A Stop callback that returns true ends the wait early, and
// an empty Stop never does.
void TEventPauser::Pause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const QDeadlineTimer deadline(milliseconds);
    while (!(Stop && Stop())) {
        // Socket notifiers are excluded, so network activity waits until the pause ends instead of
        // being handled in the middle of an animation.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, SliceMs)));
    }
}

void TCardAnimator::Move(int image, QSize size, QPoint from, QPoint to, bool slide, int steps, bool highlight)
{
    const QCursor* cursor = QApplication::overrideCursor();
    // The wait cursor is pushed only when it is not already showing, and restored at the end only
    // in that case, so the override cursor stack stays balanced.
    const bool setCursor = !cursor || cursor->shape() != Qt::WaitCursor;
    if (setCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);

    if (slide) {
        Overlay_ = {true, false, image, from.x(), from.y()};
        Repaint_(QRect(from, size));
        for (const TPoint& pt : AnimationPath(from.x(), from.y(), to.x(), to.y(), steps)) {
            // Repainting the union of the old and new rectangles erases the card at its last place
            // and draws it at the next in one repaint.
            const QRect old(QPoint(Overlay_.X, Overlay_.Y), size);
            Overlay_.X = pt.X;
            Overlay_.Y = pt.Y;
            Repaint_(old.united(QRect(QPoint(pt.X, pt.Y), size)));
            Pauser_.Pause(SlideStepMs);
        }
        // After the last step, the overlay is hidden and its final rectangle repainted, so the
        // table underneath shows again.
        Overlay_.Visible = false;
        Repaint_(QRect(QPoint(Overlay_.X, Overlay_.Y), size));
    }
    if (highlight) {
        // The card is drawn at the destination with the second flag set, held for HighlightMs,
        // then repainted with that flag cleared. Visible is turned off last, so later paints no
        // longer draw the overlay.
        Overlay_ = {true, true, image, to.x(), to.y()};
        Repaint_(QRect(to, size));
        Delay(HighlightMs);
        Overlay_ = {true, false, image, to.x(), to.y()};
        Repaint_(QRect(to, size));
        Overlay_.Visible = false;
    }

    if (setCursor)
        QApplication::restoreOverrideCursor();
}

void TCardAnimator::Delay(int milliseconds)
{
    // The cursor is pushed and popped around every delay, including one inside Move's own wait
    // cursor, so each push has its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Pauser_.Pause(milliseconds);
    QApplication::restoreOverrideCursor();
}
