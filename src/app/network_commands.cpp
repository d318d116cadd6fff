/*
 * Builds the network session once the main window exists and connects its signals to the window:
 * status text, the menu items enabled during a network game, the hint flag and the
 * rule-differences window. The session calls back to hold game data while a move runs, to save the
 * interrupted game and to read the stored rules. Release frees the rule-differences window before
 * the session, since its button calls into the session; a second call finds both already null and
 * does nothing.
 */
#include "app/network_commands.h"

#include <QDir>

#include "dialogs/rule_differences.h"
#include "engine/consistency.h"
#include "table/main_window.h"

TNetworkCommands::TNetworkCommands() = default;

TNetworkCommands::~TNetworkCommands()
{
    Release();
}

void TNetworkCommands::Release()
{
    // The window's buttons call into the session: both go together.
    delete RuleDifferences_;
    Session_.reset();
}

void TNetworkCommands::Connect(TfmVelMain& window, IShellServices& shell)
{
    Window_ = &window;
    Shell_ = &shell;
    Session_ = std::make_unique<TNetworkSession>(window.Engine(), &window);
    TNetworkSession& s = *Session_;
    s.HoldGameData = [&window] { return window.MoveRunning(); };
    s.SaveGame = [this](const std::string& fileName) { return SaveInterruptedGame(fileName); };
    // Gives the stored rules but keeps the agreed ones: the shell loads into the engine, the
    // result is copied, and the agreed set is put back.
    s.LoadRuleSettings = [this] {
        TVelEngine& e = Window_->Engine();
        const TRuleSettings agreed = e.Rules;
        Shell_->LoadRuleSettings(e);
        const TRuleSettings stored = e.Rules;
        e.Rules = agreed;
        return stored;
    };
    QObject::connect(&s, &TNetworkSession::statusTextChanged, &window,
                     [&window](const QString& text) { window.ShowStatusText(text.toStdString(), false); });
    QObject::connect(&s, &TNetworkSession::networkMenusChanged, &window, [&window, &shell](bool active) {
        window.miStopWaiting->setEnabled(active);
        window.miChatWindowontop->setEnabled(active);
        window.miShowRuleDifferences->setEnabled(active);
        shell.ShowLobbyPanel(false);
    });
    QObject::connect(&s, &TNetworkSession::hintShowingChanged, &window,
                     [&window](bool showing) { window.HintShowing = showing; });
    QObject::connect(&s, &TNetworkSession::ruleDifferencesChanged, &window,
                     [this](const std::vector<TRuleDifference>& rows, bool known) { ShowRuleDifferences(rows, known); });
    QObject::connect(&s, &TNetworkSession::ruleDifferencesForward, &window, [this] {
        if (RuleDifferences_)
            RuleDifferences_->ShowCentred();
    });
}

TfmRuleDifferences* TNetworkCommands::RuleDifferencesWindow() const
{
    return RuleDifferences_;
}

void TNetworkCommands::ShowRuleDifferences(const std::vector<TRuleDifference>& rows, bool opponentRulesKnown)
{
    // An empty list only hides the window; it is kept for later.
    if (rows.empty()) {
        if (RuleDifferences_)
            RuleDifferences_->hide();
        return;
    }
    if (!RuleDifferences_) {
        // Made once, as a child of the main window, then reused with new rows.
        RuleDifferences_ = new TfmRuleDifferences(Window_);
        RuleDifferences_->OnUseOpponentsRules = [this] { Session_->Game().UseOpponentsRules(); };
    }
    RuleDifferences_->SetRows(rows);
    RuleDifferences_->SetOpponentRulesKnown(opponentRulesKnown);
    RuleDifferences_->ShowCentred();
}

bool TNetworkCommands::MenuCommand(const QString& name)
{
    if (!Session_)
        return false;
    if (name == "miStopWaitingClick") {
        Session_->miStopWaitingClick();
        return true;
    }
    if (name == "miShowRuleDifferencesClick") {
        Session_->miShowRuleDifferencesClick();
        return true;
    }
    return false;
}

void TNetworkCommands::RulesAccepted()
{
    if (Session_)
        Session_->RulesChanged();
}

void TNetworkCommands::EndNetworkGame()
{
    if (Session_)
        Session_->EndNetworkGame();
}

std::string TNetworkCommands::SaveInterruptedGame(const std::string& fileName)
{
    TVelEngine& e = Window_->Engine();
    // No game dealt yet: nothing that could be loaded again, and the player is told
    // the game ended unsaved. An incorrect meld is saved as Undo All would leave it.
    if (!CheckConsistency(e).empty())
        return {};
    const std::string folder = Shell_->UserDataFolder();
    // The folder is made when missing; the file name is joined to it with no separator added.
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + fileName;
    // An empty string means the game was not saved.
    return Shell_->SaveGame(e, path) ? path : std::string();
}
