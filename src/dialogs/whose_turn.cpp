/*
 * Builds the notice as a fixed-size frameless tool window filled by a bold sunken label, and
 * passes any activation straight on to the main window.
 */
#include "dialogs/whose_turn.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

#include "support/plain_text.h"

TfmWhoseTurn::TfmWhoseTurn(const QString& text, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      Main_(mainWindow)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(317, 28);
    Panel1 = NewPlainLabel(text, this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont f = Panel1->font();
    f.setBold(true);
    Panel1->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
}

void TfmWhoseTurn::CentreOn(const QRect& frame)
{
    // Example: a frame at left 100 that is 800 wide puts the 317-wide notice at x 100 + 400 − 158
    // = 342.
    move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
}

void TfmWhoseTurn::FormActivate()
{
    // Main_ is a QPointer, so once the main window is destroyed it reads null and nothing is
    // raised.
    if (Main_) {
        Main_->raise();
        Main_->activateWindow();
    }
}

bool TfmWhoseTurn::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}
