// A client of the X server for the desktop checks: finds a program's window and
// looks at it as the window manager and the user would. Kept apart from the Qt code:
// Xlib's macros clash with Qt's names.
#pragma once

#include <QRect>
#include <QtGlobal>

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// A client window of the window manager's list.
struct TXWindow {
    unsigned long Id = 0;
    QString Title;
    QByteArray Type;  // its first _NET_WM_WINDOW_TYPE, as _NET_WM_WINDOW_TYPE_DIALOG
    QRect Area;       // its inside on the screen
    bool Viewable = false;
};

class TXDesktop {
public:
    TXDesktop();  // on $DISPLAY
    ~TXDesktop();
    TXDesktop(const TXDesktop&) = delete;
    TXDesktop& operator=(const TXDesktop&) = delete;

    bool Open() const;
    // The window manager's client windows of this process.
    std::vector<TXWindow> WindowsOf(qint64 pid) const;
    // The window manager's client window of this process named "Veltora 5.0", or 0.
    unsigned long ClientOf(qint64 pid) const;
    // Where the window's inside lies on the screen.
    QRect Area(unsigned long window) const;
    // The share of the screen rectangle's pixels that have this colour (0xRRGGBB).
    double ShareOf(const QRect& r, unsigned long rgb) const;
    // Sends the window manager's ping; true once the answer came within waitMs.
    bool Pings(unsigned long window, int waitMs) const;
    // Asks the window manager to close the window, as its close button does.
    void AskToClose(unsigned long window) const;
    // Destroys the window, as another program may (xdotool windowclose).
    void Destroy(unsigned long window) const;
    // Lays a black window of this client's over the rectangle for a moment.
    void CoverAndUncover(const QRect& r) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> I_;
};
