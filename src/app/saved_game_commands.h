// Game › Load and Game › Save with their file dialogs and boxes, the loads and
// saves given without a dialog (the command line, the autosave, the save of a
// broken network game), and the tag test that comes before every load.
#pragma once

#include <QString>

#include <memory>
#include <string>

class QWidget;
class TfmVelMain;
class TVelEngine;
struct IShellServices;

// The two file dialogs; tests answer them without showing anything.
struct ISavedGameFileDialogs {
    virtual ~ISavedGameFileDialogs() = default;
    // The saved game to open, in `folder` at first; empty after Cancel.
    virtual QString OpenFileName(QWidget* owner, const QString& folder) = 0;
    // The file to save to, proposing `proposal` (a full path); empty after Cancel.
    virtual QString SaveFileName(QWidget* owner, const QString& proposal) = 0;
};

// The dialogs of the desktop.
struct TQtSavedGameFileDialogs : ISavedGameFileDialogs {
    QString OpenFileName(QWidget* owner, const QString& folder) override;
    QString SaveFileName(QWidget* owner, const QString& proposal) override;
};

class TSavedGameCommands {
public:
    TSavedGameCommands();

    // The window whose FileGiven, GameFileName and KeepGivenName these commands
    // follow; the shell gives the user's data folder.
    void Connect(TfmVelMain& window, IShellServices& shell);
    // Replaces the file dialogs (null: the desktop's).
    void SetFileDialogs(ISavedGameFileDialogs* dialogs);

    // Whether the file exists and carries the saved-game tag; a file without it is
    // told in a box.
    bool CheckSavedGameTag(const std::string& file);
    // Both end with the window's FileGiven cleared.
    void miLoadClick();
    void miSaveClick();

    // A load given without a dialog; true when the game was replaced.
    bool LoadGivenFile(const std::string& file);
    // A save given without a dialog or refusal box, written to `file` as it stands;
    // true when the file was written. With failure given, a write that fails shows no
    // box and puts its reason there.
    bool SaveGivenFile(const std::string& file, std::string* failure = nullptr);

    // The folder the file dialogs open in: the last one used, at first the data folder.
    QString DialogFolder() const;

private:
    bool Load();
    bool Save(std::string* failure = nullptr);
    // silent: a save given without a dialog tells nothing when the game cannot be kept;
    // failure: where the reason goes instead of a box.
    bool WriteGame(const std::string& file, const TVelEngine& game, bool silent, std::string* failure);
    void RememberFolder(const std::string& file);

    TfmVelMain* Window_ = nullptr;
    IShellServices* Shell_ = nullptr;
    std::unique_ptr<ISavedGameFileDialogs> DesktopDialogs_;
    ISavedGameFileDialogs* FileDialogs_ = nullptr;
    QString LastFolder_;
};
