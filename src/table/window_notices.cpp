// The status bar, menu hints, the whose-turn notice, message boxes, the wait
// cursor and sounds.
#include "table/main_window.h"

#include <QApplication>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <cstdlib>

#include "support/plain_text.h"

void TfmVelMain::ShowStatusText(const std::string& text, bool error)
{
    StatusBar_->ShowText(QString::fromStdString(text), error);
}

// Ends the status bar's flash when the timer fires, then repaints the bar so the change shows.
void TfmVelMain::tmLEDTimer()
{
    StatusBar_->EndFlash();
    RefreshStatusBar();
}

void TfmVelMain::RefreshStatusBar()
{
    // Repaints at once rather than scheduling an update, and only while the bar is shown.
    if (statusBar()->isVisible())
        statusBar()->repaint();
}

bool TfmVelMain::event(QEvent* e)
{
    // Returning true keeps QMainWindow's own status-tip handling from also writing to the bar.
    if (e->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TfmVelMain::DisplayHint(const QString& hint)
{
    // A closing menu sends an empty hint: the prompt of the state comes back.
    if (hint.isEmpty()) {
        // Restores the state's prompt only if a hint replaced it, so repeated empty hints do
        // nothing.
        if (HintShowing)
            E.SetGameState(E.GameState);
        HintShowing = false;
        return;
    }
    StatusBar_->ShowHint(hint);
    HintShowing = true;
}

void TfmVelMain::FormMouseMove()
{
    if (HintShowing) {
        E.SetGameState(E.GameState);
        HintShowing = false;
    }
}

void TfmVelMain::ShowWhoseTurn(const std::string& text)
{
    // An earlier notice still up is closed through the timer handler first, so only one notice
    // exists at a time.
    if (fmWhoseTurn)
        tmWhoseTurnTimer();
    auto* notice = new TfmWhoseTurn(QString::fromStdString(text), this);
    notice->CentreOn(frameGeometry());
    fmWhoseTurn = notice;
    // The notice is made even while the window is hidden, and the timer still starts, so the timer
    // handler deletes it.
    if (isVisible())
        notice->show();
    tmWhoseTurn.start();
}

void TfmVelMain::tmWhoseTurnTimer()
{
    tmWhoseTurn.stop();
    delete fmWhoseTurn.data();
    fmWhoseTurn = nullptr;
    // A result dialog opened meanwhile is not left behind the main window.
    Shell_->RaiseResultDialogs();
}

void TfmVelMain::SetEndHandButton(bool visible, bool enabled)
{
    bnEndHand->setVisible(visible);
    bnEndHand->setEnabled(enabled);
}

void TfmVelMain::SetUndoMenus(bool enabled)
{
    miUndoMeld->setEnabled(enabled);
    miUndoAll->setEnabled(enabled);
}

void TfmVelMain::SetRulesHint(const std::string& hint)
{
    const QString text = QString::fromStdString(hint);
    // Only the text after the first '|' becomes the tip: "Rules|Show the rules" gives "Show the
    // rules", and text without '|' is used whole.
    const int bar = text.indexOf('|');
    miRules->setStatusTip(bar >= 0 ? text.mid(bar + 1) : text);
}

void TfmVelMain::BeginWait()
{
    // Override cursors stack, one per BeginWait. EndWait pops one only while the depth is
    // positive, so an unmatched EndWait does nothing.
    ++WaitDepth_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfmVelMain::EndWait()
{
    if (WaitDepth_ <= 0)
        return;
    --WaitDepth_;
    QApplication::restoreOverrideCursor();
}

void TfmVelMain::ProcessMessages()
{
    // User input is held back, so clicks and keys cannot act while an operation is under way.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmVelMain::ShowInfo(const std::string& text)
{
    InformBox(this, QString::fromStdString(text));
}

void TfmVelMain::ShowWarning(const std::string& text)
{
    WarnBox(this, QString::fromStdString(text));
}

void TfmVelMain::FatalMessage(const std::string& text)
{
    ErrorBox(this, QString::fromStdString(text));
    std::exit(EXIT_FAILURE);
}

void TfmVelMain::Beep()
{
    QApplication::beep();
}

void TfmVelMain::PlayEventSound(int event)
{
    Sound_->PlayEventSound(event);
}

void TfmVelMain::mpMidiNotify()
{
    Sound_->mpMidiNotify();
}
