// Mouse and keys on the table, and the computer's turn, during which input
// aimed at this window is dropped.
#include "table/main_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
// The keyboard map's keys of a key event (what Qt's shortcuts match against).
#include <QtGui/private/qkeymapper_p.h>

namespace {
bool IsRankKey(int key)
{
    return key >= 0x20 && key < 0x7F && RankKeyColumn(static_cast<char>(key)) > 0;
}

// Qt lists the keys as combined numbers, later Qt versions as combinations.
[[maybe_unused]] int KeyPart(int combined)
{
    return combined & ~int(Qt::KeyboardModifierMask);
}
[[maybe_unused]] int KeyPart(QKeyCombination combination)
{
    return int(combination.key());
}

// The key pressed rather than the character it typed: with Shift, 9 types "(" on a
// US keymap, and the keypad's 9 with Shift and Num Lock gives Page Up; both are 9.
int TableKeyOf(QKeyEvent* e)
{
    if (IsRankKey(e->key()))
        return e->key();
    for (const auto& possible : QKeyMapper::possibleKeys(e))
        if (IsRankKey(KeyPart(possible)))
            return KeyPart(possible);
    return e->key();
}
} // namespace

int TfmVelMain::TableBottom() const
{
    return Table_->height();
}

QPoint TfmVelMain::PlacedPoint(int x, int y) const
{
    return {x, PlacedColumnY(HandColumnAt(E, x, TableBottom()), y)};
}

TfmVelMain::TClickTarget TfmVelMain::ClickTargetAt(QPoint placed) const
{
    TClickTarget t;
    E.HitAt(placed.x(), placed.y(), t.Kind, t.Which);
    if (t.Kind == hitTableCard || t.Kind == hitThreesColumn)
        t.Which = E.MeldColumn(E.PlayerTable.Cards[static_cast<std::size_t>(t.Which)]);
    return t;
}

void TfmVelMain::FormMouseDown(Qt::MouseButton button, int x, int y)
{
    PressButton_ = button;
    PressTarget_ = ClickTargetAt(PlacedPoint(x, y));
}

void TfmVelMain::TableMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    const QPoint placed = PlacedPoint(x, y);
    const bool pressedHere = PressButton_ == button && PressTarget_ == ClickTargetAt(placed);
    PressButton_ = Qt::NoButton;
    // A press on one thing released on another is a drag: nothing happens.
    if (pressedHere)
        FormMouseUp(button, modifiers, placed.x(), placed.y());
}

void TfmVelMain::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    const TBusy busy(BusyDepth_);
    TMouseButton b = TMouseButton::mbLeft;
    if (button == Qt::RightButton)
        b = TMouseButton::mbRight;
    else if (button == Qt::MiddleButton)
        b = TMouseButton::mbMiddle;
    else if (button != Qt::LeftButton)
        return;
    TShiftState shift;
    shift.Shift = modifiers.testFlag(Qt::ShiftModifier);
    shift.Alt = modifiers.testFlag(Qt::AltModifier);
    shift.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    E.FormMouseUp(b, shift, x, y);
}

bool TfmVelMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    TTableKey k = TTableKey::Other;
    char rank = 0;
    switch (key) {
    case Qt::Key_F6: k = TTableKey::F6; break;
    case Qt::Key_F7: k = TTableKey::F7; break;
    case Qt::Key_F8: k = TTableKey::F8; break;
    case Qt::Key_F9: k = TTableKey::F9; break;
    case Qt::Key_F10: k = TTableKey::F10; break;
    case Qt::Key_F11: k = TTableKey::F11; break;
    case Qt::Key_Escape: k = TTableKey::Escape; break;
    case Qt::Key_B: k = TTableKey::B; break;
    default:
        if (IsRankKey(key)) {
            k = TTableKey::Rank;
            rank = static_cast<char>(key);
        }
        break;
    }
    TKeyContext c;
    c.GameState = E.GameState;
    c.KeyboardAction = KeyboardAction;
    c.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    c.Alt = modifiers.testFlag(Qt::AltModifier);
    c.NetworkGameActive = E.NetworkGameActive();
    c.MustDraw = !E.HasDrawn && !E.OpponentToMove && E.GameState != gsHandEnded;
    const int code = text.isEmpty() ? 0 : text.at(0).unicode();
    const TKeyAction a = KeyTableAction(k, rank, code, c, E.Layout);

    switch (a.Kind) {
    case TKeyAction::None:
        return k == TTableKey::B;
    case TKeyAction::Click: {
        const TGamePhase before = E.GameState;
        FormMouseUp(a.Button == TKeyButton::Right ? Qt::RightButton : Qt::LeftButton, modifiers, a.X, a.Y);
        // A legal move keeps the selection mode for further keys, unless the
        // turn has ended: a discard hands it over, and the computer's reply may
        // already have given it back with the prompt to draw.
        if (a.RestoreSelection && E.ErrorCode == ecNone && E.HasDrawn && !E.OpponentToMove && E.GameState != gsHandEnded)
            E.SetGameState(before);
        return true;
    }
    case TKeyAction::SetState:
        E.SetGameState(static_cast<TGamePhase>(a.State));
        if (a.Action >= 0)
            KeyboardAction = static_cast<std::uint8_t>(a.Action);
        return true;
    case TKeyAction::ToggleOpponentHand:
        ToggleOpenComputerHand();
        return true;
    case TKeyAction::ForwardToChat:
        Shell_->ForwardKeyToChat(key, text);
        return true;
    }
    return false;
}

bool TfmVelMain::KeyPressed(QKeyEvent* e)
{
    return FormKeyDown(TableKeyOf(e), e->modifiers(), e->text());
}

void TfmVelMain::keyPressEvent(QKeyEvent* e)
{
    if (!KeyPressed(e))
        QMainWindow::keyPressEvent(e);
}

void TfmVelMain::ToggleOpenComputerHand()
{
    E.OpenComputerHand = !E.OpenComputerHand;
    for (int i = 0; i < E.OpponentHand.Count; ++i) {
        TCard& c = E.OpponentHand.Cards[static_cast<std::size_t>(i)];
        c.FaceUp = !c.FaceUp;
    }
    E.OpponentHandSpacing = static_cast<std::uint8_t>(22 - E.OpponentHandSpacing);
    InvalidateArea(LeftMargin, 5, (E.OpponentHand.Count - 1) * 12 + E.Layout.CardWidth, E.Layout.CardHeight);
}

void TfmVelMain::TComputerTurnGuard::PlayTurn(TVelEngine& engine, TComputerLevel level)
{
    ++Owner_.ComputerTurnDepth_;
    struct TLeave {
        int& Depth;
        ~TLeave() { --Depth; }
    } leave{Owner_.ComputerTurnDepth_};
    Inner->PlayTurn(engine, level);
    // What the user did meanwhile is still queued: deliver it now, into the filter.
    if (Owner_.ComputerTurnDepth_ == 1) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool TfmVelMain::IsOwnInputEvent(QObject* watched, QEvent* e) const
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    if (const auto* widget = qobject_cast<const QWidget*>(watched))
        return widget == this || isAncestorOf(widget);
    if (const auto* window = qobject_cast<const QWindow*>(watched))
        return window == windowHandle();
    return false;
}

bool TfmVelMain::eventFilter(QObject* watched, QEvent* e)
{
    if (MoveRunning() && IsOwnInputEvent(watched, e)) {
        // An accepted override keeps a menu shortcut from firing; the key
        // press that follows is dropped here too.
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}
