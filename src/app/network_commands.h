// The network game as the program reaches it: the session over the lobby
// client, wired to the main window's status panel, menus and hint, with the
// interrupted game saved in the user's data folder.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "net/game/network_session.h"

class TfmRuleDifferences;
class TfmVelMain;
struct IShellServices;

class TNetworkCommands {
public:
    TNetworkCommands();
    ~TNetworkCommands();

    // Once the main window exists. The lobby then gives the session its client
    // (Session().SetLobbyClient) and starts a game with Session().StartNetworkGame.
    void Connect(TfmVelMain& window, IShellServices& shell);
    // Before the main window goes: the session and its windows are freed.
    void Release();
    // Valid from Connect to Release.
    TNetworkSession& Session() { return *Session_; }
    // The rule-differences window, once the session has shown it.
    TfmRuleDifferences* RuleDifferencesWindow() const;

    // "&Disconnect" (miStopWaitingClick) and "&Rule Differences..."
    // (miShowRuleDifferencesClick); false for any other name.
    bool MenuCommand(const QString& name);
    // OK in the Rules dialog: during a network game the rules go to the partner
    // and are compared with the partner's at once.
    void RulesAccepted();
    void EndNetworkGame();

private:
    std::string SaveInterruptedGame(const std::string& fileName);
    void ShowRuleDifferences(const std::vector<TRuleDifference>& rows, bool opponentRulesKnown);

    std::unique_ptr<TNetworkSession> Session_;
    QPointer<TfmRuleDifferences> RuleDifferences_;  // a child of the window, made when first shown
    TfmVelMain* Window_ = nullptr;
    IShellServices* Shell_ = nullptr;
};
