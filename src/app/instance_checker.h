// One running copy per user: a local socket in a folder that only the user can
// enter (the runtime folder, else one below the user's cache folder).
#pragma once

#include <QString>

#include <functional>

class TInstanceChecker {
public:
    // True when no other running copy of this user's answers on the socket of
    // this name; the first copy then listens there until it ends. A socket left
    // by a crashed copy is removed; another user's never counts. When the check
    // cannot be made the program runs all the same, and one line on stderr says why.
    static bool IsFirstInstance(const QString& name);
    // Asks the copy that answered the last check to restore its window and bring it to the front.
    static void ActivatePrevious(const QString& title);
    // What the first copy does when a second one asks it to come forward.
    static void SetActivationHandler(std::function<void()> handler);
    // The socket's full path for a name; empty when the user has no folder of
    // their own for it.
    static QString SocketPath(const QString& name);
    // Stops listening (the process's end does this too).
    static void Release();
};
