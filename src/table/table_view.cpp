/*
 * Hands the table widget's painting and its mouse and key events to the owning main window,
 * passing each click's button and position.
 */
#include "table/table_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "table/main_window.h"

TTableView::TTableView(TfmVelMain* owner) : QWidget(owner), Owner_(owner)
{
    // The palette background is filled before each paint, mouse moves arrive without a button
    // held, and the widget takes focus by click or tab.
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TTableView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Owner_->FormPaint(p);
}

void TTableView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Owner_->FormMouseDown(e->button(), pos.x(), pos.y());
}

void TTableView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    Owner_->TableMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TTableView::mouseMoveEvent(QMouseEvent*)
{
    Owner_->FormMouseMove();
}

void TTableView::keyPressEvent(QKeyEvent* e)
{
    Owner_->KeyPressed(e);
    // The event is accepted whatever KeyPressed returns, so the key never reaches the parent
    // widget.
    e->accept();
}
