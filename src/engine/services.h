// What the engine asks of its surroundings: the window, sounds, the network
// link, the settings store and the computer player. The Qt side implements
// these; tests use recording fakes. Every method has a harmless default so a
// fake overrides only what it records.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cards.h"
#include "engine/net_tokens.h"

// Sound events (index into the sound-event table).
enum TSoundEventId : int {
    seDeal = 0,
    seMixedCanasta = 8,
    seNaturalCanasta = 9,
    seStart = 10,
};

struct IGameWindow {
    virtual ~IGameWindow() = default;
    // Repaint a rectangle of the table at once.
    virtual void InvalidateArea(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // Repaint the whole window at once.
    virtual void InvalidateAll() {}
    // Slide a card image across the table; blocks until it has arrived.
    virtual void AnimateCardMove(const TCard& /*card*/, int /*fromX*/, int /*fromY*/, int /*toX*/, int /*toY*/,
                                 bool /*highlight*/)
    {
    }
    // Pause inside a move; repaints happen at once, so this only waits.
    virtual void Delay(int /*milliseconds*/) {}
    virtual void PlayEventSound(int /*event*/) {}
    // Status panel 0: the text and its look (error: red bold, the 600 ms flash
    // timer runs; otherwise the normal colour and the timer stops).
    virtual void ShowStatusText(const std::string& /*text*/, bool /*error*/) {}
    virtual void Beep() {}
    virtual void SetEndHandButton(bool /*visible*/, bool /*enabled*/) {}
    virtual void RefreshStatusBar() {}
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // One pass of the message loop that runs no user input.
    virtual void ProcessMessages() {}
    virtual void SetUndoMenus(bool /*undoMeld*/, bool /*undoAll*/) {}
    virtual void SetRulesHint(const std::string& /*hint*/) {}
    // The whose-turn notice at the start of a hand (closes an open one first).
    virtual void ShowWhoseTurn(const std::string& /*text*/) {}
    // A modal warning after which the program ends.
    virtual void FatalMessage(const std::string& /*text*/) {}
};

struct IGameLink {
    virtual ~IGameLink() = default;
    virtual bool NetworkGameActive() const { return false; }
    virtual void SendGameCommand(TNetToken /*token*/, const std::string& /*payload*/) {}
    // Called after every game-state change: a waiting connection puts its own
    // status text back.
    virtual void ReassertConnectionStatus() {}
};

// Reads of the settings store; every read passes its default.
struct ISettingsReader {
    virtual ~ISettingsReader() = default;
    virtual bool ReadBool(const std::string& /*path*/, bool def) { return def; }
    virtual std::int32_t ReadInteger(const std::string& /*path*/, std::int32_t def) { return def; }
    virtual std::string ReadString(const std::string& /*path*/, const std::string& def) { return def; }
};

class TVelEngine;

// Plays one whole computer turn at the given level (0 Beginner, 1 Advanced, 2 Expert).
struct IComputerPlayer {
    virtual ~IComputerPlayer() = default;
    virtual void PlayTurn(TVelEngine& engine, int level) = 0;
};
