// The course of a network game without Qt: start and end, the handshake with
// its version check, the rule exchange and comparison, the connection
// status, the link the engine sends its commands through and the dispatch of
// the partner's commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "netplay/dispatcher.h"
#include "netplay/load_game.h"
#include "netplay/replay.h"

enum TNetworkRole : std::uint8_t { nrGuest = 0, nrHost = 1, nrNone = 2 };
enum TConnectionStatus : std::uint8_t { csNotConnected = 0, csWaiting = 1, csEstablished = 2 };

extern const char* const ConnectionStatusText[3];
extern const char* const RuleNames[RuleFieldCount];

// One row of the rule-differences window.
struct TRuleDifference {
    std::string Rule;
    std::string Yours;
    std::string Opponents;
    bool operator==(const TRuleDifference&) const = default;
};

// What a network game needs from the program around it. The Qt side
// implements it; tests and the self-play harness fake it.
struct INetworkGameHost {
    virtual ~INetworkGameHost() = default;
    // One frame to the partner as a private command of the lobby.
    virtual void SendPrivateCommand(const std::string& to, const std::string& frame) = 0;
    // Runs TNetworkGame::Dispatch later from the event loop.
    virtual void PostDispatch() {}
    virtual void ShowWarning(const std::string& /*text*/) {}
    virtual void ShowInfo(const std::string& /*text*/) {}
    virtual void ConnectionStatusChanged(TConnectionStatus /*status*/, const std::string& /*text*/) {}
    // The chat window opens at the start and closes at the end.
    virtual void OpenChat() {}
    virtual void CloseChat() {}
    virtual void ChatLine(const std::string& /*line*/) {}
    // Rows to show in the rule-differences window; none: the window goes.
    virtual void RuleDifferences(const std::vector<TRuleDifference>& /*rows*/) {}
    virtual void HideRuleDifferences() {}
    virtual void BringRuleDifferencesForward() {}
    // Menus and the lobby panel while a network game runs.
    virtual void NetworkMenus(bool /*active*/) {}
    virtual void SetHintShowing(bool /*showing*/) {}
    // The lobby goes offline and disconnects.
    virtual void DisconnectLobby() {}
    // The rules kept in the settings, put back at the end.
    virtual TRuleSettings StoredRules() { return {}; }
    // Saves the interrupted game in the user's data folder under the given
    // file name (already made safe); returns its path, empty when nothing was saved.
    virtual std::string SaveGameAs(const std::string& /*fileName*/) { return {}; }
    // After every command taken from the receive buffer.
    virtual void AfterCommand(const std::string& /*frame*/) {}
};

class TNetworkGame : public IGameLink, private IGameCommandHandler {
public:
    TNetworkGame(TVelEngine& engine, INetworkGameHost& host);
    ~TNetworkGame() override;
    TNetworkGame(const TNetworkGame&) = delete;
    TNetworkGame& operator=(const TNetworkGame&) = delete;

    // IGameLink
    bool NetworkGameActive() const override { return Active_; }
    void SendGameCommand(TNetToken token, const std::string& payload) override;
    void ReassertConnectionStatus() override;
    bool IsNetworkHost() const override { return Role_ != nrGuest; }
    void PostGameData() override { Host_.PostDispatch(); }
    void HandEnded() override;
    void ShowRuleDifferences() override { Host_.BringRuleDifferencesForward(); }
    void RollBackPartnersTurn(TVelEngine& copy) const override { Replay_.RollBackTurn(copy); }
    bool PartnerTakesWholeGame(const std::string& payload, std::string& reason) const override;

    // Both sides, once the lobby has paired them; the host sends its
    // handshake at once. The opponent's nickname is the one the lobby
    // verified and stays so.
    void StartNetworkGame(TNetworkRole role, const std::string& ownNickname, const std::string& opponent);
    // Ends the game: status, menus, the lobby, the buffer, the rules and the
    // computer level are put back; the partner's unfinished turn goes back to
    // its start and the computer plays it, and a hand that ended waiting for
    // the partner's deal is followed by this side's.
    void EndNetworkGame();
    // The partner is gone (it left, the connection dropped, or it sent what
    // ends the game): the game is saved and ends, and tell gets the saved
    // file's path (empty when nothing was saved). The file holds the game that
    // goes on: after a hand that ended, the next hand; while a hand's end is
    // under way, the hand it deals once its boxes close, and nothing at the end
    // of a match (tell is called then).
    void EndWithoutPartner(std::function<void(const std::string& path)> tell);
    // Bytes of a private command from the opponent. Past the buffer's cap
    // the game is saved and ended.
    void Receive(const std::string& bytes);
    // Refused or unknown commands in one game (a match: counted anew at every
    // new game and every whole game loaded); the last of them saves and ends
    // the game as a flood does.
    static constexpr int RefusedCommandLimit = 20;
    int RefusedCommands() const { return Refused_; }
    // The dispatch of received commands (posted through the host).
    void Dispatch() { Dispatcher_.Dispatch(); }
    // Saves the interrupted game under MakeSaveFileName(own + "_" + opponent),
    // the partner's unfinished turn rolled back to its start first; returns
    // its path, empty when nothing was saved.
    std::string SaveNetworkGame();

    // Rules
    static std::string BuildRulesText(const TRuleSettings& rules);
    std::string BuildRulesText() const { return BuildRulesText(E.Rules); }
    // Compares our rules with theirs (thirteen fields) and shows the result.
    void CompareRules(const std::string& ours, const std::array<std::string, RuleFieldCount>& theirs);
    // "&Rule Differences...": compares against the last received rules.
    void ShowRuleDifferencesAgain();
    // "Use Opponent's Rules": false (nothing changes) until the partner's
    // rules have arrived.
    bool UseOpponentsRules();
    bool OpponentRulesReceived() const { return RulesReceived_; }
    // After a change of the rules during the game: send and compare at once.
    void RulesChanged();

    TNetworkRole Role() const { return Role_; }
    TConnectionStatus Status() const { return Status_; }
    const std::string& OpponentName() const { return E.OpponentName; }
    const TOpponentReplay& Replay() const { return Replay_; }
    const TGameDispatcher& Dispatcher() const { return Dispatcher_; }

private:
    // IGameCommandHandler
    bool MayDispatch() override { return Active_ && !E.DeferGameData; }
    bool CheckCommand(const TGameCommand& command, std::string& reason) override;
    void ApplyCommand(const TGameCommand& command) override;
    void CommandRefused(const std::string& text) override;
    void AfterCommand(const std::string& frame) override { Host_.AfterCommand(frame); }

    void SetConnectionStatus(TConnectionStatus status);
    // Whether a received NEWGAME or DEAL fits: see the definition.
    bool CheckNewDeal(const TGameCommand& command, std::string& reason);
    // Saves the game, ends it and tells the player: the partner's name, then why.
    void EndForPartnersFault(const std::string& why);
    void SendPlayerId();
    void ApplyPlayerId(const TGameCommand& command);
    void ApplyRules(const TGameCommand& command);

    TVelEngine& E;
    INetworkGameHost& Host_;
    TGameDispatcher Dispatcher_;
    TOpponentReplay Replay_;
    TNetworkRole Role_ = nrNone;
    TConnectionStatus Status_ = csNotConnected;
    bool Active_ = false;
    bool HandshakeDone_ = false;
    bool RulesReceived_ = false;
    int Refused_ = 0;
    bool HandDealt_ = false;      // a hand of this game was dealt or loaded
    bool NewGameSent_ = false;    // the last command sent was NEWGAME
    bool OwnNewDeal_ = false;     // this side's New dealt, and the partner has not moved in it yet
    bool QuietRefusal_ = false;   // the command refused was sent before this side's New arrived: no warning
    // Told once the hand's end under way has finished, when the partner left during it.
    std::function<void(const std::string&)> Departure_;
    bool SaveAtDeparture_ = false;
    std::array<std::string, RuleFieldCount> OpponentRules_{};
    TComputerLevel SavedComputerLevel_ = clBeginner;
    TSavedGame PendingLoad_;  // the whole game that passed its check, applied next
};
