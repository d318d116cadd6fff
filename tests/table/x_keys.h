// Keys typed on an X server's keyboard (the XTest extension), with the keyboard
// map the server has, as a desktop's keyboard sends them. Kept apart from the Qt
// code: Xlib's macros clash with Qt's names.
#pragma once

class TXKeys {
public:
    TXKeys();  // on $DISPLAY
    ~TXKeys();
    TXKeys(const TXKeys&) = delete;
    TXKeys& operator=(const TXKeys&) = delete;

    // The server is there and can type.
    bool Open() const;
    // Gives the window the keyboard, then presses and releases the key that
    // carries the key symbol (X's name: "9", "KP_9", "q"), with Shift or Control
    // held; false when no key carries it.
    bool Type(unsigned long window, const char* keysym, bool shift, bool control = false);
    // Num Lock on or off, by its key.
    void SetNumLock(bool on);

private:
    struct TImpl;
    TImpl* I_;
};
