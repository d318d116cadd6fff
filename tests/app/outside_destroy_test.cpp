// The program's windows destroyed by another program on the X server, as the X
// connection tells it: only a window of the program's that is shown is handed on.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <xcb/xcb.h>

#include "app/outside_destroy.h"

namespace {

void Tell(std::uint8_t type, WId window)
{
    xcb_destroy_notify_event_t event{};
    event.response_type = type;
    event.event = static_cast<xcb_window_t>(window);
    event.window = static_cast<xcb_window_t>(window);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

TEST(OutsideDestroy, OnlyAShownWindowOfTheProgramsIsHandedOn)
{
    QDialog shown;
    shown.show();
    QWidget hidden;
    hidden.winId();
    const struct {
        const char* Name;
        std::uint8_t Type;
        WId Window;
        bool Told;
    } cases[] = {
        {"a shown dialog", XCB_DESTROY_NOTIFY, shown.winId(), true},
        {"the same, sent by another client", XCB_DESTROY_NOTIFY | 0x80, shown.winId(), true},
        {"a hidden window", XCB_DESTROY_NOTIFY, hidden.winId(), false},
        {"a window of another program", XCB_DESTROY_NOTIFY, shown.winId() + 0x100000, false},
        {"a shown dialog unmapped", XCB_UNMAP_NOTIFY, shown.winId(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget* told = nullptr;
        const TOutsideDestroy watch([&told](QWidget* w) { told = w; });
        Tell(c.Type, c.Window);
        // Handed on from the event loop, never from inside the X event's dispatch:
        // by the time a call queued after it has run.
        EXPECT_EQ(told, nullptr);
        bool after = false;
        QMetaObject::invokeMethod(qApp, [&after] { after = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&after] { return after; }, 5000));
        EXPECT_EQ(told, c.Told ? &shown : nullptr);
    }
}

} // namespace
