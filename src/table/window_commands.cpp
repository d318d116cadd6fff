// The menu bar and the commands of the menus, the End Hand button and the
// window messages from outside.
#include "table/main_window.h"

#include <QMenuBar>

#include "support/plain_text.h"

void TfmVelMain::BuildMenu()
{
    QMenuBar* bar = menuBar();
    // Adds an action with its status tip, sets a shortcut only when one is given, and connects the
    // action's trigger to the handler.
    auto item = [this](QMenu* menu, const char* text, const char* hint, QKeySequence key, auto handler) {
        QAction* a = menu->addAction(text);
        a->setStatusTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Builds a handler that passes the command's name to the shell, which carries the command out.
    auto later = [this](const char* name) { return [this, name] { Shell_->MenuCommand(name); }; };

    QMenu* game = bar->addMenu("&Game");
    // New runs its handler here directly, while items built with later forward only their name.
    item(game, "&New", "Start a new Canasta game", QKeySequence(Qt::Key_F2), [this] { miNewClick(); });
    item(game, "&Load...", "Load a saved Canasta game from disk", QKeySequence(Qt::Key_F3), later("miLoadClick"));
    item(game, "&Save...", "Save the current Canasta game to disk", QKeySequence(Qt::Key_F4), later("miSaveClick"));
    game->addSeparator();
    item(game, "&Hiscores...", "Show the Top Ten highscores", {}, later("miHiscoreClick"));
    item(game, "&Win Ratio...", "Show the player's win/loss ratio ", {}, later("miWinRatioClick"));
    item(game, "&Match History...", "Show the result of the last hundred matches", {}, [this] { miMatchHistoryClick(); });
    game->addSeparator();
    // Undo Meld and Undo All are kept as members and start disabled.
    miUndoMeld = item(game, "&Undo Meld", "Undo the last meld, if any", QKeySequence(Qt::Key_Delete),
                      [this] { E.miUndoMeldClick(); });
    miUndoAll = item(game, "Undo &All",
                     "Undo all melds since your last discard or taking of the discard pile, if any",
                     QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { E.miUndoAllClick(); });
    miUndoMeld->setEnabled(false);
    miUndoAll->setEnabled(false);
    game->addSeparator();
    item(game, "E&xit", "Exit Veltora", {}, [this] { miExitClick(); });

    QMenu* options = bar->addMenu("&Options");
    item(options, "&Customize...", "Create players, set the computer level and change the window size and color", {},
         later("miCustomizeClick"));
    item(options, "&Decks...", "Select a color or image for the backside of the cards", {}, [this] { miDeckClick(); });
    item(options, "&Sound...", "Enable or disable sound and music, and select sound effects and melodies", {},
         [this] { miSoundClick(); });
    options->addSeparator();
    miRules = item(options, "&Rules...",
                   "Adjust the rules of Canasta to your local variant (only possible when starting a new game)", {},
                   later("miRulesClick"));

    QMenu* network = bar->addMenu("&Network");
    miLobby = item(network, "Lobby...", "Open the gaming lobby to play network games", QKeySequence(Qt::Key_F5),
                   later("miLobbyClick"));
    network->addSeparator();
    miShowRuleDifferences =
        item(network, "&Rule Differences...",
             "Shows the differences in rule settings between you and your opponent, if there are any", {},
             later("miShowRuleDifferencesClick"));
    miStopWaiting = item(network, "&Disconnect", "Cancel network connection", {}, later("miStopWaitingClick"));
    network->addSeparator();
    miChatWindowontop = item(network, "&Chat window always on top",
                             "Check this to keep the chat window visible at all times", {},
                             later("miChatWindowontopClick"));
    // The chat-on-top item is a check item that starts checked.
    miChatWindowontop->setCheckable(true);
    miChatWindowontop->setChecked(true);
    item(network, "Proxy Settings...", "Configure the proxy settings for your internet connection", {},
         later("miProxySettingsClick"));

    QMenu* help = bar->addMenu("&Help");
    item(help, "&Help Topics", "Opens the index of the Help file", QKeySequence(Qt::Key_F1),
         [this] { miHelpTopicsClick(); });
    help->addSeparator();
    item(help, "&Veltora Home Page", "Opens the Veltora website in your browser", {},
         [this] { miVeltoraHomePageClick(); });
    item(help, "Check for &Upgrade...", "Checks online whether a newer version of Veltora is available", {},
         [this] { miCheckUpgradeClick(); });
    help->addSeparator();
    item(help, "&About...", "Shows the version information", {}, [this] { miAboutClick(); });
}

void TfmVelMain::bnEndHandClick()
{
    const TBusy busy(BusyDepth_);
    // While the player is forced to meld the pile's top card, the hand cannot end. Otherwise the
    // hand-over command is sent first, then the request flag is set, and then EndOfHand runs.
    if (E.IsForced(E.PlayerHand.Count, E.ColumnCounts(E.PlayerTable))) {
        InformBox(this, "You cannot end this hand now, because you must\n"
                        "meld the top card of the pile. (You are 'forced').");
        return;
    }
    E.SendGameCommand(ntHandOver);
    E.HandOverRequested = true;
    E.EndOfHand();
}

void TfmVelMain::miNewClick()
{
    // Only a network game in progress asks for confirmation; in any other case a new game starts
    // at once.
    if (E.NetworkGameActive() && E.GameInProgress &&
        !AskBox(this, "You have a network game running. Are you sure you want to start a new game?"))
        return;
    E.NewGame();
}

void TfmVelMain::miExitClick()
{
    // close() goes through the window's close event rather than ending the program directly.
    close();
}

void TfmVelMain::miDeckClick()
{
    // The dialog works on copies of both card backs and gets a callback that applies a setting at
    // once. When the dialog returns true, the edited copies are applied.
    TCardbackSetting backs[2] = {Cardbacks[0], Cardbacks[1]};
    if (Shell_->DeckDialog(backs, [this](const TCardbackSetting* b) { ApplyDeckBacks(b); }))
        ApplyDeckBacks(backs);
}

void TfmVelMain::miSoundClick()
{
    // The dialog stores everything on OK and puts the switches into the player;
    // the music then follows the new settings.
    if (Shell_->SoundDialog(*Sound_))
        Sound_->RestartMusic();
}

void TfmVelMain::miAboutClick()
{
    // The about sound plays only when SoundOn is set; the help sound is left to PlayHelpSound.
    if (Sound_->SoundOn)
        Sound_->PlayFile("about.wav");
    Shell_->AboutBox();
}

void TfmVelMain::miHelpTopicsClick()
{
    Sound_->PlayHelpSound();
    Shell_->HelpContents();
}

void TfmVelMain::miVeltoraHomePageClick()
{
    Shell_->OpenWebSite(QString());
}

// Match history and upgrade checks go through the shell by name, like the items built with later.
void TfmVelMain::miMatchHistoryClick()
{
    Shell_->MenuCommand("miMatchHistoryClick");
}

void TfmVelMain::miCheckUpgradeClick()
{
    Shell_->MenuCommand("miCheckUpgradeClick");
}

void TfmVelMain::WndProcCommand(int lParam)
{
    // The help window stays live during a move; its pages' commands open their
    // dialogs once the move is over.
    if (MoveRunning()) {
        // Commands arriving during a move are queued in arrival order, and a zero-interval timer
        // is started to deliver them later.
        OwedCommands_.push_back(lParam);
        AfterMove_.start(0);
        return;
    }
    // Command 0 opens Customize at page 1 and command 1 at page 3; commands 2, 3 and 4 open Rules
    // at pages 1, 2 and 0. The page is stored in CustomizePage or RulesPage before the dialog
    // opens. Any other value does nothing.
    switch (lParam) {
    case 0:
        CustomizePage = 1;
        Shell_->Customize(CustomizePage);
        break;
    case 1:
        CustomizePage = 3;
        Shell_->Customize(CustomizePage);
        break;
    case 2:
        RulesPage = 1;
        Shell_->Rules(RulesPage);
        break;
    case 3:
        RulesPage = 2;
        Shell_->Rules(RulesPage);
        break;
    case 4:
        RulesPage = 0;
        Shell_->Rules(RulesPage);
        break;
    default:
        break;
    }
}

void TfmVelMain::WndProcConnectionTerminated()
{
    ShowWarning("Connection terminated by " + E.OpponentName + ". The network game has ended.");
}
