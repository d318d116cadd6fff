// What the main window reaches in modules that are built elsewhere: the saved-game
// reader and writer, sounds and music, the dialogs and the lobby. Every default acts
// as if the user had closed the dialog at once or as if the file did not exist.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "engine/engine.h"
#include "table/card_images.h"

class TSoundPlayer;

struct IShellServices {
    virtual ~IShellServices() = default;

    // Saved games: whether the file exists and carries the saved-game tag; the load
    // of a given file (true when the game was replaced) and the save to one (true
    // when the file was written). With failure given, a write that fails shows no box
    // and says there why it failed.
    virtual bool CheckSavedGameTag(const std::string& /*file*/) { return false; }
    virtual bool LoadGame(TVelEngine& /*engine*/, const std::string& /*file*/) { return false; }
    virtual bool SaveGame(TVelEngine& /*engine*/, const std::string& /*file*/, std::string* /*failure*/ = nullptr)
    {
        return false;
    }

    // Settings migration and the ICQ entries, then the settings read by their own modules.
    virtual void MigrateSettings() {}
    virtual void RegisterIcqExternal() {}
    virtual void LoadRuleSettings(TVelEngine& /*engine*/) {}
    virtual void LoadHighscores() {}

    // The Sound dialog: true after OK, which has stored everything and put the
    // switches and the music choice into the player.
    virtual bool SoundDialog(TSoundPlayer& /*player*/) { return false; }
    // The Decks dialog opened on the table's backs: true after OK, with the chosen
    // backs in Backs; Apply puts backs on the table while it is open.
    virtual bool DeckDialog(TCardbackSetting* /*backs*/,
                            const std::function<void(const TCardbackSetting* backs)>& /*apply*/)
    {
        return false;
    }
    virtual void AboutBox() {}
    // The help window on its contents page.
    virtual void HelpContents() {}
    // A page of the product web site ("" the home page) in the browser.
    virtual void OpenWebSite(const QString& /*page*/) {}

    // Dialogs and the lobby.
    virtual void SelectPlayer() {}
    virtual void OpenLobby(bool /*autoLogin*/) {}
    virtual void EndNetworkGame(TVelEngine& /*engine*/) {}
    virtual void ShowLobbyPanel(bool /*shown*/) {}
    virtual void Customize(int /*page*/) {}
    virtual void Rules(int /*page*/) {}
    // The result dialogs that are open come to the front (when the whose-turn notice closes).
    virtual void RaiseResultDialogs() {}
    // The stand-in of every menu command whose handler is built elsewhere, by the
    // handler's name.
    virtual void MenuCommand(const QString& /*name*/) {}
    // A key typed on the table during a network game starts a chat line.
    virtual void ForwardKeyToChat(int /*key*/, const QString& /*text*/) {}

    // The folder where the program writes its files, with a trailing slash.
    virtual std::string UserDataFolder();
};

// What an exit could not save, and why (the system's words), for the one sentence
// that tells the player.
struct TExitLoss {
    enum TWhat { GameInProgress, Statistics, WindowPlace, Settings };
    TWhat What = Settings;
    std::string File;  // the file not written, as the system names it
    std::string Why;
};

// Writes of the settings store.
struct ISettingsWriter {
    virtual ~ISettingsWriter() = default;
    virtual void WriteString(const std::string& /*path*/, const std::string& /*value*/) {}
};

// The pauses of card slides and of the delays inside a move; tests replace it.
struct IPauser {
    virtual ~IPauser() = default;
    virtual void Pause(int milliseconds) = 0;
};

// A pause during which the window keeps painting and answering the window manager:
// window-system events and queued calls run, timers and sockets wait for the end of
// the move, so nothing else acts on a game that is half way through a move. Input
// comes through too; the window drops what is aimed at it. The pause ends early once
// Stop says so.
class TEventPauser : public IPauser {
public:
    std::function<bool()> Stop;
    void Pause(int milliseconds) override;

    // The longest the pause sleeps between two looks at the events.
    static constexpr int SliceMs = 10;
};
