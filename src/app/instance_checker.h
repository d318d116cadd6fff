// One running copy per user: a local socket in the per-user runtime folder.
#pragma once

#include <QString>

#include <functional>

class TInstanceChecker {
public:
    // True when no other running copy answers on the socket of this name; the
    // first copy then listens there until it ends. A socket left by a crashed
    // copy is removed.
    static bool IsFirstInstance(const QString& name);
    // Asks the copy that answered the last check to restore its window and bring it to the front.
    static void ActivatePrevious(const QString& title);
    // What the first copy does when a second one asks it to come forward.
    static void SetActivationHandler(std::function<void()> handler);
    // The socket's full path for a name.
    static QString SocketPath(const QString& name);
    // Stops listening (the process's end does this too).
    static void Release();
};
