/*
 * Types keys on the X server's keyboard through XTest. A private implementation holds one display
 * connection, opened on construction and closed on destruction, maps key symbol names to keycodes
 * with the server's own map, and sends fake presses and releases.
 */
#include "x_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

struct TXKeys::TImpl {
    Display* D = XOpenDisplay(nullptr);
    ~TImpl()
    {
        if (D)
            XCloseDisplay(D);
    }
    KeyCode CodeOf(const char* name) const
    {
        const KeySym sym = XStringToKeysym(name);
        // An unknown name gives keycode 0, which Type takes as no key carrying it.
        return sym == NoSymbol ? 0 : XKeysymToKeycode(D, sym);
    }
    void Key(KeyCode code, bool down) const { XTestFakeKeyEvent(D, code, down ? True : False, CurrentTime); }
};

TXKeys::TXKeys() : I_(new TImpl) {}
TXKeys::~TXKeys()
{
    delete I_;
}

bool TXKeys::Open() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return I_->D && XTestQueryExtension(I_->D, &event, &error, &major, &minor);
}

bool TXKeys::Type(unsigned long window, const char* keysym, bool shift, bool control)
{
    const KeyCode code = I_->CodeOf(keysym);
    const KeyCode shiftKey = I_->CodeOf("Shift_L");
    const KeyCode controlKey = I_->CodeOf("Control_L");
    // Fails if either modifier is missing from the map, even when it is not asked for.
    if (!code || !shiftKey || !controlKey)
        return false;
    // Focus comes first so the events reach this window.
    XSetInputFocus(I_->D, window, RevertToParent, CurrentTime);
    if (shift)
        I_->Key(shiftKey, true);
    if (control)
        I_->Key(controlKey, true);
    I_->Key(code, true);
    I_->Key(code, false);
    if (control)
        I_->Key(controlKey, false);
    if (shift)
        I_->Key(shiftKey, false);
    // Flushes the queued events to the server before returning.
    XSync(I_->D, False);
    return true;
}

void TXKeys::SetNumLock(bool on)
{
    const unsigned mask = XkbKeysymToModifiers(I_->D, XStringToKeysym("Num_Lock"));
    XkbStateRec state{};
    XkbGetState(I_->D, XkbUseCoreKbd, &state);
    // A press toggles the lock, so it is pressed only when the locked state differs from the
    // wanted one.
    if (((state.locked_mods & mask) != 0) == on)
        return;
    const KeyCode numLock = I_->CodeOf("Num_Lock");
    I_->Key(numLock, true);
    I_->Key(numLock, false);
    XSync(I_->D, False);
}
