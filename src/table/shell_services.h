// What the main window reaches in modules that are built elsewhere: the saved-game
// reader and writer, sounds and music, the dialogs and the lobby. Every default acts
// as if the user had closed the dialog at once or as if the file did not exist.
#pragma once

#include <QString>

#include <string>

#include "engine/engine.h"

struct IShellServices {
    virtual ~IShellServices() = default;

    // Saved games: whether the file exists and carries the saved-game tag.
    virtual bool CheckSavedGameTag(const std::string& /*file*/) { return false; }
    virtual void LoadGame(TVelEngine& /*engine*/, const std::string& /*file*/) {}
    virtual void SaveGame(TVelEngine& /*engine*/, const std::string& /*file*/) {}

    // Settings migration and the ICQ entries, then the settings read by their own modules.
    virtual void MigrateSettings() {}
    virtual void RegisterIcqExternal() {}
    virtual void LoadRuleSettings(TVelEngine& /*engine*/) {}
    virtual void LoadSoundEvents() {}
    virtual void LoadHighscores() {}

    // Sounds and music.
    virtual void PlayEventSound(int /*event*/) {}
    virtual bool SoundPlaying() { return false; }
    virtual void MusicNotify(bool /*musicOn*/) {}
    virtual void StopSounds() {}

    // Dialogs and the lobby.
    virtual void SelectPlayer() {}
    virtual void OpenLobby(bool /*autoLogin*/) {}
    virtual void EndNetworkGame(TVelEngine& /*engine*/) {}
    virtual void ShowLobbyPanel(bool /*shown*/) {}
    virtual void Customize(int /*page*/) {}
    virtual void Rules(int /*page*/) {}
    virtual void MenuCommand(const QString& /*name*/) {}
    // A key typed on the table during a network game starts a chat line.
    virtual void ForwardKeyToChat(int /*key*/, const QString& /*text*/) {}

    // The folder where the program writes its files, with a trailing slash.
    virtual std::string UserDataFolder();
};

// Writes of the settings store.
struct ISettingsWriter {
    virtual ~ISettingsWriter() = default;
    virtual void WriteString(const std::string& /*path*/, const std::string& /*value*/) {}
};

// Blocks the GUI thread for card slides and pauses; tests replace it.
struct IPauser {
    virtual ~IPauser() = default;
    virtual void Pause(int milliseconds) = 0;
};

struct TSleepPauser : IPauser {
    void Pause(int milliseconds) override;
};
