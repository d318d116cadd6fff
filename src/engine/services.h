// What the engine asks of its surroundings: the window, sounds, the network
// link, the settings store and the computer player. The Qt side implements
// these; tests use recording fakes. Every method has a harmless default so a
// fake overrides only what it records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/net_tokens.h"

class TVelEngine;

// Sound events (index into the sound-event table).
enum TSoundEventId : int {
    seDeal = 0,
    seHighscore = 5,
    seLoseHand = 6,
    seLoseMatch = 7,
    seMixedCanasta = 8,
    seNaturalCanasta = 9,
    seStart = 10,
    seTakeHugePile = 11,
    seWinMatch = 12,
    seWinHand = 13,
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
    // Undo Meld and Undo All, enabled together.
    virtual void SetUndoMenus(bool /*enabled*/) {}
    virtual void SetRulesHint(const std::string& /*hint*/) {}
    // The whose-turn notice at the start of a hand (closes an open one first).
    virtual void ShowWhoseTurn(const std::string& /*text*/) {}
    // A modal warning after which the program ends.
    virtual void FatalMessage(const std::string& /*text*/) {}
    // Modal message boxes with an OK button.
    virtual void ShowInfo(const std::string& /*text*/) {}
    virtual void ShowWarning(const std::string& /*text*/) {}
    // Ctrl+F11: toggles OpenComputerHand, turns the opponent's hand cards over
    // and repaints that row.
    virtual void ToggleOpenComputerHand() {}
};

struct IGameLink {
    virtual ~IGameLink() = default;
    virtual bool NetworkGameActive() const { return false; }
    virtual void SendGameCommand(TNetToken /*token*/, const std::string& /*payload*/) {}
    // Called after every game-state change: a waiting connection puts its own
    // status text back.
    virtual void ReassertConnectionStatus() {}
    // The inviting side of a network game deals the hands.
    virtual bool IsNetworkHost() const { return true; }
    // Posts the dispatch of received game commands (WM_GAMEDATA).
    virtual void PostGameData() {}
    // The end of a hand has finished: its boxes closed and, where this side
    // deals, the next hand dealt.
    virtual void HandEnded() {}
    // Shows the rule-differences window while the rules are not agreed yet.
    virtual void ShowRuleDifferences() {}
    // A copy of the game that a save keeps, made while the partner's turn is
    // under way: that turn goes back to its start on the copy.
    virtual void RollBackPartnersTurn(TVelEngine& /*copy*/) const {}
    // Whether the partner's copy of the program takes this whole game
    // ("LOADGAME"); false with the reason it would give.
    virtual bool PartnerTakesWholeGame(const std::string& /*payload*/, std::string& /*reason*/) const { return true; }
};

// Reads of the settings store; every read passes its default.
struct ISettingsReader {
    virtual ~ISettingsReader() = default;
    virtual bool ReadBool(const std::string& /*path*/, bool def) { return def; }
    virtual std::int32_t ReadInteger(const std::string& /*path*/, std::int32_t def) { return def; }
    virtual std::string ReadString(const std::string& /*path*/, const std::string& def) { return def; }
    // A long run of reads between these two is cheaper; they may all see the store
    // as it was at the first of them.
    virtual void BeginReads() {}
    virtual void EndReads() {}
};

// BeginReads and EndReads for a scope.
class TSettingsReads {
public:
    explicit TSettingsReads(ISettingsReader& reader) : Reader_(reader) { Reader_.BeginReads(); }
    ~TSettingsReads() { Reader_.EndReads(); }
    TSettingsReads(const TSettingsReads&) = delete;
    TSettingsReads& operator=(const TSettingsReads&) = delete;

private:
    ISettingsReader& Reader_;
};

// One side's hand score: rows 0 cards on the table, 1 cards in hand,
// 2 canastas, 3 red threes, 4 finish bonus, 5 total.
struct TScoreRow {
    std::int32_t Number = 0;
    std::int32_t Value = 0;
    bool operator==(const TScoreRow&) const = default;
};
enum TScoreRowIndex : int { srTable = 0, srHand, srCanastas, srRedThrees, srFinishBonus, srTotal };
struct TScoreDetails {
    std::array<TScoreRow, 6> Rows{};
    bool operator==(const TScoreDetails&) const = default;
};

// Names shared by the end of a hand with the statistics routines; built anew
// at every end of hand.
struct TEndOfHandContext {
    std::string PlayerName;      // profile name or "Player"; the name prompt may replace it
    std::string OpponentLabel;   // partner's nickname or "Computer"
    std::string OpponentPhrase;  // partner's nickname or "the computer"
    bool NameAsked = false;      // set once a high-score entry was made
};

// What the game-over dialog shows.
struct TGameOverInfo {
    std::string Comment;        // the result text
    std::string OpponentCaption;  // OpponentLabel + "'s score:"
    std::int32_t PlayerTotal = 0;
    std::int32_t OpponentTotal = 0;
    std::int32_t Difference = 0;
    std::string OwnName;
    std::string OpponentLabel;
    bool NetworkMode = false;
};

// Result dialogs, statistics and the program's end, reached from the end of
// a hand. The defaults behave as if the user closed each dialog with OK and
// answered Yes to another game.
struct IGameDialogs {
    virtual ~IGameDialogs() = default;
    // The scoring dialog; true when it was closed with "&Details >>".
    virtual bool ShowScoring(const std::string& /*opponentCaption*/, std::int32_t /*playerScore*/,
                             std::int32_t /*opponentScore*/)
    {
        return false;
    }
    virtual void ShowDetails(const std::string& /*opponentLabel*/, const TScoreDetails& /*player*/,
                             const TScoreDetails& /*opponent*/)
    {
    }
    virtual void UpdateHighScores(THighscoreList /*list*/, std::int32_t /*score*/, TEndOfHandContext& /*context*/) {}
    virtual void AddMatchHistory(std::int32_t /*playerTotal*/, std::int32_t /*opponentTotal*/,
                                 const TEndOfHandContext& /*context*/)
    {
    }
    virtual void SavePlayerStats(const std::vector<TPlayerProfile>& /*players*/, std::int32_t /*currentPlayer*/) {}
    // The statistics of this end of hand are complete: they are stored together.
    virtual void CommitStatistics() {}
    // The game-over dialog; true for "&Yes" (or "&OK" in a network game).
    virtual bool ShowGameOver(const TGameOverInfo& /*info*/) { return true; }
    // The player declined another game: the autosave file goes and the
    // application ends once control returns to the message loop.
    virtual void DeleteAutoSave() {}
    virtual void TerminateApplication() {}
};

class TVelEngine;

// Plays one whole computer turn at the given level.
struct IComputerPlayer {
    virtual ~IComputerPlayer() = default;
    virtual void PlayTurn(TVelEngine& engine, TComputerLevel level) = 0;
    // A new hand is dealt: a player forgets what it remembered of the last one.
    virtual void NewHand() = 0;
    // The rest of a pile the computer took is about to join its hand; what it
    // melded with the top card lies on its table.
    virtual void PileRestJoins(const TVelEngine& /*engine*/) {}
};
