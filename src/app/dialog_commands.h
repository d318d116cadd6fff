// The option, rule and statistics dialogs as the main window reaches them: its menu
// items, the start-up reads and the player choice, and the engine's result dialogs.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "app/saved_game_commands.h"
#include "dialogs/game_dialogs.h"
#include "storage/registry_veltora.h"

#include "table/shell_services.h"

class TChatCommands;
class TfmVelMain;
class TNetworkCommands;
class TWebCommands;

class TDialogCommands {
public:
    explicit TDialogCommands(TRegistryVeltora* store);

    TGameDialogs Dialogs;
    // Menu items handled by their own modules.
    TChatCommands* Chat = nullptr;
    TWebCommands* Web = nullptr;
    // Also told of OK in the Rules dialog and of the end of a network game.
    TNetworkCommands* Network = nullptr;
    // The online lobby's menu item.
    std::function<void()> miLobbyClick;
    TSavedGameCommands SavedGames;

    // Once the main window exists: the dialogs follow its options and reach its engine.
    void Connect(TfmVelMain& window, IShellServices& shell);
    // The menu items handled here; false for any other.
    bool MenuCommand(const QString& name);

    void LoadHighscores() { Dialogs.LoadHighscores(); }
    // The stored rules become the running ones.
    void LoadRuleSettings(TVelEngine& engine);

    void miCustomizeClick();
    void miRulesClick();
    void miWinRatioClick();
    void miMatchHistoryClick();
    // The player choice at start-up.
    void SelectPlayer();

private:
    int Exec(QDialog& dialog);

    TRegistryVeltora* Store_;
    TfmVelMain* Window_ = nullptr;
};

// The shell services these dialogs answer; the program's shell builds on it.
struct TDialogShellServices : IShellServices {
    TDialogCommands* Dialogs = nullptr;
    void LoadHighscores() override { Dialogs->LoadHighscores(); }
    void LoadRuleSettings(TVelEngine& engine) override { Dialogs->LoadRuleSettings(engine); }
    void MenuCommand(const QString& name) override { Dialogs->MenuCommand(name); }
    void Customize(int /*page*/) override { Dialogs->miCustomizeClick(); }
    bool CheckSavedGameTag(const std::string& file) override { return Dialogs->SavedGames.CheckSavedGameTag(file); }
    bool LoadGame(TVelEngine& /*engine*/, const std::string& file) override
    {
        return Dialogs->SavedGames.LoadGivenFile(file);
    }
    bool SaveGame(TVelEngine& /*engine*/, const std::string& file, std::string* failure = nullptr) override
    {
        return Dialogs->SavedGames.SaveGivenFile(file, failure);
    }
    void Rules(int /*page*/) override { Dialogs->miRulesClick(); }
    void RaiseResultDialogs() override { Dialogs->Dialogs.RaiseResultDialogs(); }
    void EndNetworkGame(TVelEngine& engine) override;
    void SelectPlayer() override { Dialogs->SelectPlayer(); }
    void ForwardKeyToChat(int key, const QString& text) override;
};
