/*
 * Routes menu item names to the dialogs and builds the Customize, Rules, Win Ratio, Match History
 * and Select Player dialogs around the main window. Connect must come first: until it runs,
 * Window_ is null and MenuCommand claims nothing. Customize copies window and engine state into a
 * TCustomizeOptions, lets the dialog edit it, and writes it back on OK or whenever the dialog asks
 * for a re-layout. TDialogShellServices hands the shell's calls on to this object through its
 * Dialogs pointer.
 */
#include "app/dialog_commands.h"

#include "app/chat_commands.h"
#include "app/network_commands.h"
#include "app/web_commands.h"

#include "dialogs/customize.h"
#include "dialogs/dialog_title.h"
#include "dialogs/match_history.h"
#include "dialogs/rules.h"
#include "dialogs/select_player.h"
#include "dialogs/win_ratio.h"
#include "storage/statistics.h"
#include "storage/web_site.h"
#include "table/main_window.h"

namespace {
// Without a store, one static default reader serves every caller.
ISettingsReader& ReaderOf(TRegistryVeltora* store)
{
    static ISettingsReader defaults;
    return store ? static_cast<ISettingsReader&>(*store) : defaults;
}

// A snapshot, by value: the dialog edits this copy, not the live window or engine.
TCustomizeOptions CustomizeOptionsOf(TfmVelMain& w)
{
    const TVelEngine& e = w.Engine();
    TCustomizeOptions o;
    o.Color = w.TableColor;
    o.ScreenClass = w.ChosenClass();
    o.ComputerLevel = w.SavedComputerLevel;
    o.Aggression = e.Aggression;
    o.MouseOptions = e.MouseOptions;
    o.MoveDelay = e.MoveDelay;
    o.AutoSave = e.AutoSave;
    o.ShowStatusbar = w.ShowStatusbar;
    o.Players = e.Players;
    o.CurrentPlayer = e.CurrentPlayer;
    o.CardMovement = w.CardMovement;
    o.CardSpeed = w.CardSpeed;
    o.ShowHighscores = w.ShowHighscores;
    o.ShowTurns = e.ShowTurns;
    o.SelectPlayerOnStartup = w.SelectPlayerOnStartup;
    return o;
}

// The options the dialog stored go into the window; the level only outside network games.
void SetCustomizeOptions(TfmVelMain& w, const TCustomizeOptions& o)
{
    TVelEngine& e = w.Engine();
    w.SetTableColor(o.Color);
    w.ChooseClass(o.ScreenClass);
    if (!e.NetworkGameActive()) {
        e.ComputerLevel = o.ComputerLevel;
        w.SavedComputerLevel = o.ComputerLevel;
    }
    e.Aggression = o.Aggression;
    e.MouseOptions = o.MouseOptions;
    e.MoveDelay = o.MoveDelay;
    e.AutoSave = o.AutoSave;
    w.ShowStatusbar = o.ShowStatusbar;
    e.Players = o.Players;
    e.CurrentPlayer = o.CurrentPlayer;
    w.CardMovement = o.CardMovement;
    w.CardSpeed = o.CardSpeed;
    w.ShowHighscores = o.ShowHighscores;
    e.ShowTurns = o.ShowTurns;
    w.SelectPlayerOnStartup = o.SelectPlayerOnStartup;
}
} // namespace

// Dialogs is built from the store parameter, so it does not depend on Store_ being set yet.
TDialogCommands::TDialogCommands(TRegistryVeltora* store) : Dialogs(store, ReaderOf(store)), Store_(store) {}

void TDialogCommands::Connect(TfmVelMain& window, IShellServices& shell)
{
    Window_ = &window;
    Dialogs.Owner = &window;
    Dialogs.Engine = &window.Engine();
    // Each lambda reads the window or shell at call time, so later changes to ShowHighscores or
    // the data folder are seen; window and shell must outlive Dialogs.
    Dialogs.ShowHighscores = [&window] { return window.ShowHighscores; };
    Dialogs.AutosaveFile = [&shell] { return QString::fromStdString(shell.UserDataFolder() + "autosave.vel"); };
    Dialogs.WebSite = [&window] { return QString::fromStdString(WebSiteAddress(window.Engine().Settings())); };
    // The engine reaches the result dialogs through this pointer, so this object must outlive the
    // engine's use of it.
    window.Engine().SetDialogs(&Dialogs);
    SavedGames.Connect(window, shell);
}

// Load and Save come first, then the chat, web and network modules, then the items handled here;
// the first that claims the name wins. The lobby item counts only once its handler is set.
bool TDialogCommands::MenuCommand(const QString& name)
{
    if (!Window_)
        return false;
    if (name == "miLoadClick") {
        SavedGames.miLoadClick();
        return true;
    }
    if (name == "miSaveClick") {
        SavedGames.miSaveClick();
        return true;
    }
    if (Chat && Chat->MenuCommand(name))
        return true;
    if (Web && Web->MenuCommand(name))
        return true;
    if (Network && Network->MenuCommand(name))
        return true;
    if (name == "miHiscoreClick") {
        Dialogs.miHiscoreClick();
        return true;
    }
    if (name == "miCustomizeClick") {
        miCustomizeClick();
        return true;
    }
    if (name == "miRulesClick") {
        miRulesClick();
        return true;
    }
    if (name == "miWinRatioClick") {
        miWinRatioClick();
        return true;
    }
    if (name == "miMatchHistoryClick") {
        miMatchHistoryClick();
        return true;
    }
    if (name == "miLobbyClick" && miLobbyClick) {
        miLobbyClick();
        return true;
    }
    return false;
}

// Every dialog here passes through this one path, so the title fix and the BeforeShow hook apply
// to all of them; 1 is QDialog's Accepted result.
int TDialogCommands::Exec(QDialog& dialog)
{
    KeepTitleWhole(dialog);
    if (Dialogs.BeforeShow)
        Dialogs.BeforeShow(&dialog);
    return dialog.exec();
}

void TDialogCommands::LoadRuleSettings(TVelEngine& engine)
{
    engine.Rules = ::LoadRuleSettings(engine.Settings());
}

void TDialogCommands::miCustomizeClick()
{
    TfmVelMain& w = *Window_;
    TVelEngine& e = w.Engine();
    // The layout before the dialog, for the re-layout after it.
    e.OldLayout = OldLayoutOf(e.ScreenClass, e.Layout);
    TCustomizeOptions options = CustomizeOptionsOf(w);
    TCustomizeSituation situation;
    situation.MaxScreenClass = w.MaxScreenClass;
    situation.GameInProgress = e.GameInProgress;
    situation.NetworkGame = e.NetworkGameActive();
    situation.RunningLevel = e.ComputerLevel;
    situation.AutosaveFile = Dialogs.AutosaveFile ? Dialogs.AutosaveFile() : QString();
    TfmCustomize dialog(options, situation, w.CustomizePage, Store_, &w);
    // Applies whatever options holds when called, so the table can show changes while the dialog
    // is still open.
    dialog.Relayout = [&w, &options] {
        SetCustomizeOptions(w, options);
        w.RelayoutCards();
    };
    // A screen that changes size while the dialog is open changes what it offers.
    w.ScreenFitted = [&dialog, &w] { dialog.SetMaxScreenClass(w.MaxScreenClass); };
    const int result = Exec(dialog);
    // Cleared because the lambda holds the dialog, which ends with this function.
    w.ScreenFitted = nullptr;
    w.CustomizePage = dialog.LastPage;
    if (result == 1) {
        SetCustomizeOptions(w, options);
        w.RelayoutCards();
    } else {
        // A confirmed Reset Stats holds after Cancel too.
        e.Players = options.Players;
    }
}

void TDialogCommands::miRulesClick()
{
    TVelEngine& e = Window_->Engine();
    TfmRules dialog(e.Rules, e.GameInProgress, Window_->RulesPage, Store_, Window_);
    // Remembered so that only a change of the rule touches the dealt pile.
    const bool initialBlock = e.Rules.InitialBlock;
    const int result = Exec(dialog);
    Window_->RulesPage = dialog.LastPage;
    if (result != 1)
        return;
    e.Rules = dialog.ControlRules();
    if (e.Rules.InitialBlock != initialBlock) {
        // The dealt pile follows the new rule at once.
        e.PileFrozen = e.Rules.InitialBlock;
        // Repaints the strip under the discard pile: CardWidth wide and 20 high, starting at the
        // card's lower edge.
        Window_->InvalidateArea(LeftMargin, e.Layout.DiscardY + e.Layout.CardHeight, e.Layout.CardWidth, 20);
    }
    // Told only after the new rules are in the engine.
    if (Network)
        Network->RulesAccepted();
}

// The engine argument is unused; the network module ends the game, and nothing happens without it.
void TDialogShellServices::EndNetworkGame(TVelEngine&)
{
    if (Dialogs->Network)
        Dialogs->Network->EndNetworkGame();
}

void TDialogCommands::miWinRatioClick()
{
    TVelEngine& e = Window_->Engine();
    // -1 means no current player, so there are no statistics to show.
    if (e.CurrentPlayer == -1) {
        Window_->ShowInfo("There are no players defined to show statistics for. To create players, select "
                          "Options|Customize...|Player and press 'New...'");
        return;
    }
    TfmWinRatio dialog(e.Players, e.CurrentPlayer, Window_);
    dialog.SaveProfiles = [this, &e] {
        if (!Store_)
            return;
        TStoreBatch batch;
        // The names key is deleted before the stats are written, so players no longer in e.Players
        // leave no entries; the batch goes to the store in one Apply.
        batch.DeleteKey(PlayerNamesKey);
        ::SavePlayerStats(batch, e.Players, e.CurrentPlayer);
        batch.Apply(*Store_);
    };
    Exec(dialog);
}

void TDialogCommands::miMatchHistoryClick()
{
    // With a game's line that the store has not taken yet.
    TfmMatchHistory dialog(Dialogs.Statistics(), Window_);
    Exec(dialog);
}

void TDialogShellServices::ForwardKeyToChat(int key, const QString& text)
{
    if (Dialogs->Chat)
        Dialogs->Chat->ForwardKeyToChat(key, text);
}

void TDialogCommands::SelectPlayer()
{
    TVelEngine& e = Window_->Engine();
    TfmSelectPlayer dialog(e.Players, e.CurrentPlayer, Window_);
    // The current player changes only on OK, to the index the dialog's OK handler returns.
    if (Exec(dialog) == 1)
        e.CurrentPlayer = dialog.bnOKClick();
}
