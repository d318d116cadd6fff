// The receive buffer of game commands and its dispatcher: complete commands
// are taken one at a time in arrival order, parsed whole, checked, and only
// then applied. A refused command is dropped whole with one warning and the
// next complete command follows at once.
#pragma once

#include <cstddef>
#include <string>

#include "netplay/game_command.h"

// What the dispatcher hands its commands to.
struct IGameCommandHandler {
    virtual ~IGameCommandHandler() = default;
    // Whether the dispatch may run now (false holds the buffer, as while a
    // hand is being ended).
    virtual bool MayDispatch() { return true; }
    // Checks a parsed command against the game; false with a reason refuses it.
    virtual bool CheckCommand(const TGameCommand& command, std::string& reason) = 0;
    virtual void ApplyCommand(const TGameCommand& command) = 0;
    // One warning for a refused command or an unknown token.
    virtual void CommandRefused(const std::string& text) = 0;
    // Called after every command taken from the buffer, applied or not.
    virtual void AfterCommand(const std::string& /*frame*/) {}
};

class TGameDispatcher {
public:
    // Far above the longest legal command (a whole-game transfer, one
    // character per card of its nine piles plus column and summary words,
    // cannot reach 2 KB), with room for many commands queued behind a modal
    // dialog.
    static constexpr std::size_t ReceiveBufferCap = 64 * 1024;

    explicit TGameDispatcher(IGameCommandHandler& handler) : Handler_(handler) {}

    // Appends received bytes; false (and nothing kept) when the buffer would
    // grow past its cap.
    bool Append(const std::string& bytes);
    // Dispatches every complete command in the buffer, oldest first. A call
    // made while a command is being applied (a nested event loop) returns at
    // once: the running dispatch takes the next command when it is done.
    void Dispatch();
    void Clear() { Buffer_.clear(); }
    const std::string& Buffer() const { return Buffer_; }
    bool Running() const { return Running_; }

private:
    void DispatchOne(const std::string& frame);

    IGameCommandHandler& Handler_;
    std::string Buffer_;
    bool Running_ = false;
};
