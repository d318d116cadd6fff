/*
 * Uses Xlib to look at and act on another process's top-level windows on the X server named by
 * $DISPLAY, for the desktop tests. A hidden TImpl owns the single display connection: it is opened
 * when TXDesktop is built, after a do-nothing error handler is installed, and closed when
 * TXDesktop is destroyed. Every method goes through that connection, so nothing else is meaningful
 * unless Open returns true. WindowsOf walks the window manager's _NET_CLIENT_LIST, keeps the
 * windows whose _NET_WM_PID matches, and records each one's title, type, mapped state and screen
 * area; ClientOf picks one of those by title. The other methods read screen pixels, send EWMH
 * client messages, destroy windows, or lay a black window over an area for a moment.
 */
#include "x_desktop.h"

#include <QTest>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// A window that goes while it is looked at (the program ends) answers nothing.
int IgnoreErrors(Display*, XErrorEvent*)
{
    // Returning 0 makes Xlib drop the error. Xlib's default handler would print it and end this
    // test process whenever a queried window vanishes during a call.
    return 0;
}
} // namespace

struct TXDesktop::TImpl {
    // The comma operator installs the handler before the connection opens, so errors from the very
    // first requests are already swallowed. The handler is process-wide, not per connection. D
    // stays null when no server can be reached, and Open reports that.
    Display* D = (XSetErrorHandler(IgnoreErrors), XOpenDisplay(nullptr));
    ~TImpl()
    {
        // XOpenDisplay returns null when no server can be reached, and then there is nothing to
        // close.
        if (D)
            XCloseDisplay(D);
    }
    // only_if_exists is False, so an atom the server does not know yet is created rather than
    // returned as None.
    Atom Intern(const char* name) const { return XInternAtom(D, name, False); }
    Window Root() const { return DefaultRootWindow(D); }
};

TXDesktop::TXDesktop() : I_(std::make_unique<TImpl>()) {}
TXDesktop::~TXDesktop() = default;

bool TXDesktop::Open() const
{
    return I_->D != nullptr;
}

std::vector<TXWindow> TXDesktop::WindowsOf(qint64 pid) const
{
    Display* D = I_->D;
    std::vector<TXWindow> found;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so at most 1024 windows are read. A failed read or an
    // absent property gives an empty result.
    if (XGetWindowProperty(D, I_->Root(), I_->Intern("_NET_CLIENT_LIST"), 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success || !data)
        return found;
    // Xlib hands format-32 data back as an array of C longs, so it can be indexed as Window (an
    // unsigned long) even on 64-bit hosts.
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char* p = nullptr;
        unsigned long n = 0;
        // A window is kept only if it has exactly one CARDINAL _NET_WM_PID equal to pid. Windows
        // without the property, or belonging to other processes, are skipped.
        if (XGetWindowProperty(D, windows[i], I_->Intern("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &n,
                               &after, &p) == Success && p && n == 1 &&
            static_cast<qint64>(*reinterpret_cast<const unsigned long*>(p)) == pid) {
            TXWindow w;
            w.Id = windows[i];
            char* name = nullptr;
            // When no WM_NAME is set, Title stays empty. Otherwise the buffer is freed once its
            // text has been copied into the QString.
            if (XFetchName(D, windows[i], &name) && name)
                w.Title = QString::fromLocal8Bit(name);
            if (name)
                XFree(name);
            unsigned char* kinds = nullptr;
            unsigned long k = 0;
            // Only one item is requested, so k == 1 means the property exists. Windows without it
            // keep an empty Type. The name from XGetAtomName is copied into the QByteArray before
            // it is freed.
            if (XGetWindowProperty(D, windows[i], I_->Intern("_NET_WM_WINDOW_TYPE"), 0, 1, False, XA_ATOM, &type,
                                   &format, &k, &after, &kinds) == Success && kinds && k == 1) {
                char* kind = XGetAtomName(D, *reinterpret_cast<const Atom*>(kinds));
                w.Type = kind;
                XFree(kind);
            }
            if (kinds)
                XFree(kinds);
            XWindowAttributes a{};
            // A failed attribute read counts as not viewable. IsViewable requires the window and
            // all its ancestors to be mapped.
            w.Viewable = XGetWindowAttributes(D, windows[i], &a) && a.map_state == IsViewable;
            w.Area = Area(windows[i]);
            found.push_back(w);
        }
        // p is freed for every window examined, whether it matched or not.
        if (p)
            XFree(p);
    }
    XFree(data);
    return found;
}

unsigned long TXDesktop::ClientOf(qint64 pid) const
{
    // Returns the first match in client-list order. 0 is never a real window id, so it stands for
    // none.
    for (const TXWindow& w : WindowsOf(pid))
        if (w.Title == "Veltora 5.0")
            return w.Id;
    return 0;
}

QRect TXDesktop::Area(unsigned long window) const
{
    // If the window is gone, the error handler swallows the failure and the zeroed struct gives a
    // zero-sized rectangle.
    XWindowAttributes a{};
    XGetWindowAttributes(I_->D, window, &a);
    int x = 0, y = 0;
    Window child;
    // Translating the window's own origin into root coordinates gives the top-left of its inside,
    // without the window manager's frame. For example, a window at (10,20) inside a frame at
    // (100,50) gives (110,70).
    XTranslateCoordinates(I_->D, window, I_->Root(), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

double TXDesktop::ShareOf(const QRect& r, unsigned long rgb) const
{
    // Grabbing from the root captures what is actually visible, including windows of other clients
    // that overlap r. A failed grab yields 0.
    XImage* image = XGetImage(I_->D, I_->Root(), r.x(), r.y(), static_cast<unsigned>(r.width()),
                              static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    long same = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            same += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
    XDestroyImage(image);
    // The result is the fraction of matching pixels: 500 matches in a 100x10 rectangle give 0.5.
    return static_cast<double>(same) / (r.width() * r.height());
}

bool TXDesktop::Pings(unsigned long window, int waitMs) const
{
    Display* D = I_->D;
    const Atom ping = I_->Intern("_NET_WM_PING");
    // The answer goes to the root window for those that watch its structure.
    XSelectInput(D, I_->Root(), StructureNotifyMask);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = I_->Intern("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = static_cast<long>(window);
    // The ping is sent straight to the window with no event mask, which delivers it to the
    // window's own client. data.l[2] carries the window so that the reply can be recognised.
    XSendEvent(D, window, False, NoEventMask, &e);
    XFlush(D);
    // qWaitFor keeps the Qt event loop running and repeats the check until it returns true or
    // waitMs has passed. Each check drains every queued X event and discards the ones that are not
    // the reply.
    return QTest::qWaitFor(
        [&] {
            while (XPending(D)) {
                XEvent r{};
                XNextEvent(D, &r);
                // The reply is the same message sent back to the root. Matching both the ping atom
                // and the window in l[2] picks out this window's answer from any others.
                if (r.type == ClientMessage && static_cast<Atom>(r.xclient.data.l[0]) == ping &&
                    static_cast<Window>(r.xclient.data.l[2]) == window)
                    return true;
            }
            return false;
        },
        waitMs);
}

void TXDesktop::AskToClose(unsigned long window) const
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = I_->Intern("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // as a pager or a taskbar asks
    // The request is sent to the root with the substructure masks so that the window manager,
    // which selects SubstructureRedirect there, receives it.
    XSendEvent(I_->D, I_->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(I_->D);
}

void TXDesktop::Destroy(unsigned long window) const
{
    XDestroyWindow(I_->D, window);
    // XSync waits until the server has handled the request, so the window is gone when this
    // returns.
    XSync(I_->D, False);
}

void TXDesktop::CoverAndUncover(const QRect& r) const
{
    Display* D = I_->D;
    XSetWindowAttributes a{};
    // override_redirect stops the window manager from framing or moving the cover, so it lies
    // exactly over r.
    a.override_redirect = True;
    a.background_pixel = BlackPixel(D, DefaultScreen(D));
    const Window cover = XCreateWindow(D, I_->Root(), r.x(), r.y(), static_cast<unsigned>(r.width()),
                                       static_cast<unsigned>(r.height()), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(D, cover);
    // The cover is mapped before the 200 ms wait, during which this process keeps handling its Qt
    // events. Destroying it afterwards exposes the area again, so the program underneath has to
    // repaint it.
    XSync(D, False);
    QTest::qWait(200);
    XDestroyWindow(D, cover);
    XSync(D, False);
}
