// A network game on the Qt side: the lobby client carries the commands, the
// lobby's events drive the dispatch, and the rule-differences window, the
// status text and the menus follow the course of the game.
//
// How the lobby uses it (the program's one session is TNetworkCommands::Session()):
// - SetLobbyClient(client) once the lobby client exists. From then on the
//   session listens to the client's events itself: private commands of the
//   paired opponent feed the game (anyone else's are dropped), and 1991 or the
//   opponent's 2072/2400 during a game count as a dropped connection.
// - StartNetworkGame(role, own, opponent) on both sides once a match is
//   agreed: the inviting side is nrHost; the opponent's nickname is the one
//   the lobby verified and stays the game's partner.
// - Game().NetworkGameActive() tells whether a game runs; EndNetworkGame()
//   ends it (it also disconnects the lobby client); ConnectionDropped() saves
//   the game in the data folder, tells the player and ends it (while a hand's
//   end is under way: once its boxes have closed and the next hand is dealt).
// - The window around it follows the signals: the status text, the menus, the
//   hint, the chat and the rule differences.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "netplay/network_game.h"

class QMessageBox;
class QWidget;

namespace lobby {
class ILobbyClient;
}

class TNetworkSession : public QObject, private INetworkGameHost {
    Q_OBJECT
public:
    TNetworkSession(TVelEngine& engine, QWidget* window, QObject* parent = nullptr);
    ~TNetworkSession() override;

    // The lobby client whose events and private commands this game uses.
    // ownEvents false: the program's lobby routes the events instead
    // (Receive, ConnectionDropped).
    void SetLobbyClient(lobby::ILobbyClient* client, bool ownEvents = true);

    void StartNetworkGame(TNetworkRole role, const QByteArray& ownNickname, const QByteArray& opponent);
    void EndNetworkGame() { Game_.EndNetworkGame(); }
    // The connection to the partner is gone: the game ends, is saved, and the
    // player is told where (and why, when the lobby said); see
    // TNetworkGame::EndWithoutPartner.
    void ConnectionDropped(const QString& why = {});

    // Menu commands
    void miStopWaitingClick();
    void miShowRuleDifferencesClick() { Game_.ShowRuleDifferencesAgain(); }
    // After the rules were changed in the Rules dialog during a game.
    void RulesChanged() { Game_.RulesChanged(); }

    TNetworkGame& Game() { return Game_; }
    // The warning about refused commands while it is open, else null.
    QMessageBox* RefusalWarning() const;

    // Hooks the program sets: the saved-game writer (a safe file name in, the
    // path out, empty when nothing was saved) and the rules kept in the settings.
    std::function<std::string(const std::string&)> SaveGame;
    std::function<TRuleSettings()> LoadRuleSettings;
    // Message boxes; tests replace them. Warn tells of a refused command: one
    // warning at a time, later refusals counted into the one open.
    std::function<void(const QString&)> Inform;
    std::function<void(const QString&)> Warn;
    std::function<bool(const QString&)> Confirm;
    // True while a move of the table is under way: the partner's commands
    // wait for its end.
    std::function<bool()> HoldGameData;

signals:
    void statusTextChanged(const QString& text);
    void networkMenusChanged(bool active);
    void hintShowingChanged(bool showing);
    void chatOpened();
    void chatClosed();
    void chatLine(const QByteArray& line);
    // The rows of the rule-differences window and whether the partner's rules
    // have arrived (so that they can be taken); no rows: the window goes.
    void ruleDifferencesChanged(const std::vector<TRuleDifference>& rows, bool opponentRulesKnown);
    void ruleDifferencesForward();

private:
    void OnLobbyEvent(int code, const QByteArray& text);
    bool IsOpponent(const QByteArray& nickname) const;
    void WarnOfRefusal(const QString& text);

    // INetworkGameHost
    void SendPrivateCommand(const std::string& to, const std::string& frame) override;
    void PostDispatch() override;
    void ShowWarning(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    void ConnectionStatusChanged(TConnectionStatus status, const std::string& text) override;
    void OpenChat() override { emit chatOpened(); }
    void CloseChat() override { emit chatClosed(); }
    void ChatLine(const std::string& line) override { emit chatLine(QByteArray::fromStdString(line)); }
    void RuleDifferences(const std::vector<TRuleDifference>& rows) override;
    void HideRuleDifferences() override;
    void BringRuleDifferencesForward() override;
    void NetworkMenus(bool active) override { emit networkMenusChanged(active); }
    void SetHintShowing(bool showing) override { emit hintShowingChanged(showing); }
    void DisconnectLobby() override;
    TRuleSettings StoredRules() override;
    std::string SaveGameAs(const std::string& fileName) override;

    TVelEngine& E;
    QWidget* Window_;
    QPointer<lobby::ILobbyClient> Client_;
    QPointer<QMessageBox> RefusalBox_;  // made once, shown again for the next refusal
    int RefusalsSince_ = 0;             // refusals counted into the open warning
    bool DispatchPosted_ = false;
    void RunPostedDispatch();
    // The next look once a held dispatch may run: a timer, which the pauses of a move hold.
    QTimer DispatchLater_;
    TNetworkGame Game_;
};
