// Waiting for the window manager's frame around a window, and changing the
// screen's size, for the checks under a real window manager.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

#include <signal.h>

// Generous: a loaded machine leaves the window manager slow, never wrong.
constexpr int WindowManagerWaitMs = 60000;

// The frame around a top-level window as the window manager has it now. A
// widget keeps the frame it read at its last move or resize, which may be from
// before the window manager framed it.
inline QRect FrameOf(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameGeometry() : w->frameGeometry();
}

// Waits until the window is shown on the screen inside a frame; says which did
// not come.
inline testing::AssertionResult WaitForFrame(QWidget* w)
{
    if (!QTest::qWaitForWindowExposed(w, WindowManagerWaitMs))
        return testing::AssertionFailure() << "the window was not shown in " << WindowManagerWaitMs << " ms";
    if (!QTest::qWaitFor([w] { return FrameOf(w) != w->geometry(); }, WindowManagerWaitMs)) {
        const QRect g = w->geometry();
        return testing::AssertionFailure() << "the window was shown at " << g.x() << "," << g.y() << " "
                                           << g.width() << "x" << g.height() << " but had no frame after "
                                           << WindowManagerWaitMs << " ms";
    }
    return testing::AssertionSuccess();
}

// Waits until the window's frame has stayed put for a while: the window
// manager and the program have both done what they do to it.
inline bool WaitUntilSettled(QWidget* w, int quietMs = 1000)
{
    QRect last = FrameOf(w);
    QElapsedTimer quiet;
    quiet.start();
    return QTest::qWaitFor(
        [&] {
            const QRect now = FrameOf(w);
            if (now != last) {
                last = now;
                quiet.restart();
            }
            return quiet.elapsed() >= quietMs;
        },
        WindowManagerWaitMs);
}

// Whether the screen's size can be changed (an X server with RandR and xrandr).
inline bool CanResizeScreen()
{
    return QGuiApplication::platformName() == "xcb" && !QStandardPaths::findExecutable("xrandr").isEmpty();
}

// Sets the size of the X screen (smaller than the one it started with, or back
// to that) and of its one monitor, and waits until the program's screen and
// its available area have followed.
inline bool ResizeScreen(const QSize& size)
{
    auto xrandr = [](const QStringList& args) {
        QProcess p;
        p.start("xrandr", args);
        // Xvfb switches off its one output on the first change of the screen's
        // size and says so; the screen takes the new size all the same.
        return p.waitForFinished(WindowManagerWaitMs);
    };
    const QString fb = QString("%1x%2").arg(size.width()).arg(size.height());
    const QString monitor =
        QString("%1/%2x%3/%4+0+0").arg(size.width()).arg(size.width() / 4).arg(size.height()).arg(size.height() / 4);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool grows = screen && (size.width() > screen->geometry().width() || size.height() > screen->geometry().height());
    // Xvfb's one output goes off at the first change and does not change its
    // monitor again: back at its own size, the output comes on again instead.
    const bool done = grows ? xrandr({"--fb", fb}) && xrandr({"--delmonitor", "veltora"}) &&
                                  xrandr({"--output", "screen", "--auto"})
                            : xrandr({"--setmonitor", "veltora", monitor, "screen"}) && xrandr({"--fb", fb});
    return done && QTest::qWaitFor(
                       [&] {
                           const QScreen* s = QGuiApplication::primaryScreen();
                           return s && s->geometry().size() == size && s->availableGeometry().size() == size;
                       },
                       WindowManagerWaitMs);
}

// Runs Show while the window manager (its process named by VELTORA_WM_PID) is
// held, and goes on holding it for a while: the windows shown meanwhile are
// framed late, as on a machine busy with other work.
inline void ShowWhileWindowManagerHeld(const std::function<void()>& show, int holdMs = 500)
{
    const int pid = qEnvironmentVariableIntValue("VELTORA_WM_PID");
    if (pid > 0)
        kill(pid, SIGSTOP);
    show();
    QTest::qWait(holdMs);
    if (pid > 0)
        kill(pid, SIGCONT);
}
