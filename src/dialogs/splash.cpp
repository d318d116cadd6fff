/*
 * A frameless, always-on-top splash window centred over its parent or the primary screen. It draws
 * a panel image, read from a file when SplashPanelFile names one and otherwise drawn at paint
 * time, beneath a version label. An application-wide event filter hides it whenever a modal window
 * shows and brings it back once no modal window is left.
 */
#include "dialogs/splash.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "dialogs/splash_panel.h"
#include "support/general_helpers.h"

TfmSplash::TfmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(SplashWidth, SplashHeight);
    lbVersion = new QLabel(this);
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    lbVersion->setFont(f);
    lbVersion->setGeometry(12, 112, 120, 16);
    // With no screen available the window keeps its default position.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect g = parent ? parent->frameGeometry() : screen->geometry();
        move(g.center() - rect().center());
    }
    // The pixel ratio comes from the parent, else the primary screen, else 1.0.
    const qreal dpr = parent ? parent->devicePixelRatioF()
                             : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                                : 1.0;
    // The build's panel when it fits this screen and style; else it is drawn at the paint.
    if (const QString file = SplashPanelFile(dpr); !file.isEmpty())
        Panel_ = ReadSplashPanel(ProgramDataFolder() + file, size(), dpr, palette().color(QPalette::Window));
    // Installed on the application so the splash sees the Show and Hide events of every window.
    qApp->installEventFilter(this);
}

bool TfmSplash::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
        return false;
    const auto* w = qobject_cast<QWidget*>(watched);
    // Only other modal top-level windows matter, and the filter never consumes an event.
    if (!w || w == this || !w->isWindow() || !w->isModal())
        return false;
    if (e->type() == QEvent::Show && isVisible()) {
        SteppedAside_ = true;
        hide();
    } else if (e->type() == QEvent::Hide && SteppedAside_) {
        // Back once no modal window is left (the next may open as this one closes).
        QTimer::singleShot(0, this, [this] {
            if (SteppedAside_ && !QApplication::activeModalWidget()) {
                SteppedAside_ = false;
                show();
            }
        });
    }
    return false;
}

void TfmSplash::showEvent(QShowEvent* e)
{
    lbVersion->setText("Version 5.0");
    QWidget::showEvent(e);
}

void TfmSplash::paintEvent(QPaintEvent*)
{
    // Another screen may want other pixels.
    if (Panel_.isNull() || Panel_.devicePixelRatio() != devicePixelRatioF())
        Panel_ = DrawSplashPanel(size(), devicePixelRatioF(), palette().color(QPalette::Window));
    QPainter p(this);
    p.drawImage(0, 0, Panel_);
}
