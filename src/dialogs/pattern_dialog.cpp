/*
 * Lays out ten card-back pictures in a fixed grid computed from constants, paints them with the
 * Selected one tinted, and moves Selected on a left-button release over a picture. The static
 * PictureRect and PictureAt share the same geometry, and the constructor sizes the window and
 * places the buttons under the last picture.
 */
#include "dialogs/pattern_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int PictureWidth = 53;
constexpr int PictureHeight = 81;
constexpr int Gap = 5;
constexpr int Columns = 5;
constexpr int Pictures = 10;
} // namespace

QRect TfmPattern::PictureRect(int i)
{
    // Example: picture 7 is in column 2 of row 1, at x = 2 × 58 + 5 = 121 and y = 1 × 86 + 5 = 91.
    return QRect((i % Columns) * (PictureWidth + Gap) + Gap, (i / Columns) * (PictureHeight + Gap) + Gap,
                 PictureWidth, PictureHeight);
}

int TfmPattern::PictureAt(int x, int y)
{
    // Left and top edges belong to a picture, right and bottom edges do not.
    for (int i = 0; i < Pictures; ++i) {
        const QRect r = PictureRect(i);
        // Example: x = 58 lies in the gap after the first picture, which covers x = 5 to 57, so it
        // returns -1.
        if (x >= r.left() && x < r.left() + r.width() && y >= r.top() && y < r.top() + r.height())
            return i;
    }
    return -1;
}

TfmPattern::TfmPattern(const QVector<QPixmap>& pictures, QWidget* parent) : QDialog(parent), Pictures_(pictures)
{
    setWindowTitle("Select Card Back Pattern");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QRect last = PictureRect(Pictures - 1);
    // Picture 9 covers x = 237 to 289, which makes the window 295 wide.
    const int width = last.right() + 1 + Gap;
    // Picture 9 ends at y = 171, so the buttons start at 182 and the window is 182 + 25 + 10 = 217
    // high.
    const int buttonsTop = last.bottom() + 1 + 2 * Gap;
    bnOK = new QPushButton("OK", this);
    bnCancel = new QPushButton("Cancel", this);
    bnOK->setDefault(true);
    // The buttons are right-aligned, with Cancel last and a gap after each.
    bnOK->setGeometry(width - 2 * (75 + Gap), buttonsTop, 75, 25);
    bnCancel->setGeometry(width - (75 + Gap), buttonsTop, 75, 25);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(width, buttonsTop + 25 + 2 * Gap);
}

void TfmPattern::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At most ten pictures are painted, and no more than were supplied.
    for (int i = 0; i < Pictures && i < Pictures_.size(); ++i) {
        const QRect r = PictureRect(i);
        p.drawPixmap(r, Pictures_[i]);
        if (i == Selected) {
            // The selected look: blended with the highlight colour.
            QColor blend = palette().color(QPalette::Highlight);
            blend.setAlpha(128);
            p.fillRect(r, blend);
        }
    }
}

void TfmPattern::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    const int i = PictureAt(pos.x(), pos.y());
    if (i >= 0 && i != Selected) {
        Selected = i;
        // The window repaints only when the selection changes; a click in a gap or on the picture
        // already chosen does nothing.
        repaint();
    }
}
