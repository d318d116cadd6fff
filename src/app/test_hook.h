// A remote control for end-to-end tests, built only with VELTORA_TEST_HOOKS.
// When VELTORA_TEST_HOOK names a local socket, the program connects to it at
// start and answers line commands of the test driver, one line each:
//
//   state                   "ok" and the state as name=value pairs (values percent-encoded);
//                           busy=1 while a move or the computer's turn is under way
//   lobby                   Network › Lobby...
//   disconnect              Network › Disconnect
//   login NICK PASSWORD     types both into the lobby window and presses Login
//   invite NICK             selects NICK in the lobby's list and presses Invite
//   close                   presses the lobby window's Close ("Hide, stay available")
//   answer BUTTON           presses BUTTON ("Yes", "OK"...) of the open message box
//   key KEY                 a key on the table: F6..F11, Escape or one character
//   lobbychat TEXT          types TEXT into the lobby window's chat entry and sends it
//   chat TEXT               types TEXT into the chat window and presses Enter
//   shot lobby|table|chat PATH   saves a picture of that window as PATH (PNG)
//   minimize                minimizes the main window
//   quit                    closes the main window
//
// Commands are answered also during the pauses of a move. Actions run from the
// event loop after the answer, as clicks and key presses would; those aimed at the
// main window (keys, its menu) wait for the end of a move. The driver watches
// "state" for their effect.
#pragma once

#include <QObject>

#include <memory>

class TfmVelMain;
class TLobbyCommands;
class TChatCommands;
class TNetworkSession;

struct TTestHookTargets {
    TfmVelMain* Window = nullptr;
    TLobbyCommands* Lobby = nullptr;
    TNetworkSession* Session = nullptr;
    TChatCommands* Chat = nullptr;
};

// The hook when VELTORA_TEST_HOOK is set and its socket answers, else null.
std::unique_ptr<QObject> StartTestHook(const TTestHookTargets& targets);
