/*
 * Watches XCB DestroyNotify events from construction to destruction as a native event filter. When
 * the destroyed X window is a visible top-level widget, the receiver gets it later from the event
 * loop, through a QPointer, so a widget gone by then is skipped. No event is ever consumed.
 */
#include "app/outside_destroy.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

TOutsideDestroy::TOutsideDestroy(std::function<void(QWidget* window)> destroyed) : Destroyed_(std::move(destroyed))
{
    qApp->installNativeEventFilter(this);
}

TOutsideDestroy::~TOutsideDestroy()
{
    qApp->removeNativeEventFilter(this);
}

bool TOutsideDestroy::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; masking it lets those count as well.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
    // The program's own windows are gone from Qt before their destruction is told.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == destroy->window && w->isVisible()) {
            QTimer::singleShot(0, w, [this, window = QPointer<QWidget>(w)] {
                if (window)
                    Destroyed_(window);
            });
            break;
        }
    return false;
}
