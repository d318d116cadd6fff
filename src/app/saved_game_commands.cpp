#include "app/saved_game_commands.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "support/plain_text.h"
#include "table/main_window.h"

namespace {
const char* const FileFilter = "Veltora Games (*.vel);;All Files (*)";
const char* const LoadErrorText = "An error occurred while loading the file; the game cannot be opened.";

// File names go to the system as its own 8-bit names.
std::string NativeName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString ShownName(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// Nothing lies at the path. A name that does not resolve for another reason (a loop
// of symbolic links, a folder that may not be searched) names something unreadable.
bool NothingThere(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void PrepareFileDialog(QFileDialog& d)
{
    d.setNameFilter(FileFilter);
    d.setDefaultSuffix("vel");
}
} // namespace

QString TQtSavedGameFileDialogs::OpenFileName(QWidget* owner, const QString& folder)
{
    QFileDialog d(owner, "Load Veltora Game", folder);
    PrepareFileDialog(d);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
}

QString TQtSavedGameFileDialogs::SaveFileName(QWidget* owner, const QString& proposal)
{
    QFileDialog d(owner, "Save Veltora Game", QFileInfo(proposal).absolutePath());
    PrepareFileDialog(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without asking.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    d.selectFile(QFileInfo(proposal).fileName());
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
}

TSavedGameCommands::TSavedGameCommands()
    : DesktopDialogs_(std::make_unique<TQtSavedGameFileDialogs>()), FileDialogs_(DesktopDialogs_.get())
{
}

void TSavedGameCommands::Connect(TfmVelMain& window, IShellServices& shell)
{
    Window_ = &window;
    Shell_ = &shell;
}

void TSavedGameCommands::SetFileDialogs(ISavedGameFileDialogs* dialogs)
{
    FileDialogs_ = dialogs ? dialogs : DesktopDialogs_.get();
}

QString TSavedGameCommands::DialogFolder() const
{
    if (!LastFolder_.isEmpty() && QFileInfo(LastFolder_).isDir())
        return LastFolder_;
    const QString data = ShownName(Shell_->UserDataFolder());
    QDir().mkpath(data);
    return QDir(data).absolutePath();
}

void TSavedGameCommands::RememberFolder(const std::string& file)
{
    LastFolder_ = QFileInfo(ShownName(file)).absolutePath();
}

bool TSavedGameCommands::CheckSavedGameTag(const std::string& file)
{
    // Only a regular file is ever opened: a FIFO, a folder or a device is unreadable.
    const TSavedFileKind kind = CheckSavedGameFile(file);
    if (kind == TSavedFileKind::Tagged)
        return true;
    if (kind == TSavedFileKind::Missing && NothingThere(file))
        return false;
    if (kind != TSavedFileKind::Untagged)
        ErrorBox(Window_, LoadErrorText);
    else
        InformBox(Window_, ShownName(file).toUpper() + " : this file is not a Veltora saved game");
    return false;
}

bool TSavedGameCommands::LoadGivenFile(const std::string& file)
{
    Window_->GameFileName = file;
    Window_->FileGiven = true;
    return Load();
}

void TSavedGameCommands::miLoadClick()
{
    Load();
}

bool TSavedGameCommands::Load()
{
    TfmVelMain& w = *Window_;
    TVelEngine& e = w.Engine();
    const bool loaded = [&] {
        if (e.NetworkGameActive() && e.GameInProgress &&
            !AskBox(&w, "You have a network game running. Are you sure you want to load a game?"))
            return false;
        if (!w.FileGiven) {
            const QString chosen = FileDialogs_->OpenFileName(&w, DialogFolder());
            if (chosen.isEmpty())
                return false;
            w.GameFileName = NativeName(chosen);
        }
        w.FileGiven = CheckSavedGameTag(w.GameFileName);
        if (!w.FileGiven)
            return false;
        RememberFolder(w.GameFileName);

        std::string bytes;
        TLoadedGame transfer;
        // The game is replaced only when the whole file was read and checked,
        // and, in a network game, the partner's copy takes it too.
        std::string why;
        const TSavedGameError error = ReadWholeFile(w.GameFileName, bytes) ? LoadSavedGame(e, bytes, &transfer, &why)
                                                                           : TSavedGameError::Unreadable;
        if (error == TSavedGameError::PartnerRefused) {
            InformBox(&w, "The game was not loaded: " + QString::fromStdString(e.OpponentName) +
                              "'s copy of the game would refuse it (" + QString::fromStdString(why) +
                              "). Your game goes on as it was.");
            return false;
        }
        if (error == TSavedGameError::Version) {
            WarnBox(&w, "Version error. The file " + ShownName(w.GameFileName) + " cannot be read by Veltora.");
            return false;
        }
        if (error != TSavedGameError::None) {
            ErrorBox(&w, LoadErrorText);
            return false;
        }
        e.SendGameCommand(ntLoadGame, transfer.TransferText);
        if (!w.PaintingOff)
            w.InvalidateAll();
        if (e.OpponentToMove && !e.NetworkGameActive())
            e.ComputerPlayTurn();
        return true;
    }();
    w.FileGiven = false;
    return loaded;
}

bool TSavedGameCommands::SaveGivenFile(const std::string& file, std::string* failure)
{
    Window_->GameFileName = file;
    Window_->FileGiven = true;
    Window_->KeepGivenName = true;
    const bool saved = Save(failure);
    Window_->KeepGivenName = false;
    return saved;
}

void TSavedGameCommands::miSaveClick()
{
    Save();
}

bool TSavedGameCommands::Save(std::string* failure)
{
    TfmVelMain& w = *Window_;
    TVelEngine& e = w.Engine();
    // The exit autosave and the save of an interrupted game keep an incorrect meld
    // as Undo All would leave it; every save keeps what can be resumed (the
    // partner's turn from its start, the next hand after one that ended). The
    // game on the table stays as it is.
    std::unique_ptr<TVelEngine> kept;
    const bool silent = w.FileGiven;
    const bool saved = [&] {
        if (e.TakingPile) {
            if (!w.FileGiven) {
                w.ShowInfo("A game cannot be saved while taking the discard pile");
                return false;
            }
            // A pending take is saved as it stands: after a load it is finished
            // or undone like any other.
        } else if (!e.OpponentToMove && e.GameState != gsHandEnded && !e.IsMeldValid() && !w.FileGiven) {
            w.ShowInfo("This game cannot be saved now because your meld is incorrect");
            return false;
        }
        kept = e.CopyToSave();
        if (!kept->TakingPile && !kept->OpponentToMove && !kept->IsMeldValid())
            return false;
        if (w.FileGiven && !w.KeepGivenName) {
            w.GameFileName = Shell_->UserDataFolder() + "autosave.vel";
            QDir().mkpath(ShownName(Shell_->UserDataFolder()));
        } else if (!w.FileGiven) {
            const std::string proposal =
                e.CurrentPlayer >= 0 && static_cast<std::size_t>(e.CurrentPlayer) < e.Players.size()
                    ? MakeSaveFileName(e.Players[static_cast<std::size_t>(e.CurrentPlayer)].Name)
                    : "player.vel";
            const QString chosen =
                FileDialogs_->SaveFileName(&w, DialogFolder() + "/" + QString::fromStdString(proposal));
            if (chosen.isEmpty())
                return false;
            w.GameFileName = NativeName(chosen);
            w.FileGiven = true;
            RememberFolder(w.GameFileName);
        }
        return WriteGame(w.GameFileName, *kept, silent, failure);
    }();
    w.FileGiven = false;
    return saved;
}

bool TSavedGameCommands::WriteGame(const std::string& file, const TVelEngine& game, bool silent,
                                   std::string* failure)
{
    std::string bytes;
    std::string why;
    // Never a file the reader would refuse: the player is told, a silent save writes nothing.
    if (!WriteLoadableGame(game, Window_->Engine().Rng(), bytes, &why)) {
        if (failure)
            *failure = "it would not load again: " + why;
        else if (!silent)
            ErrorBox(Window_, "The game could not be saved: it could not be loaded again (" +
                                  QString::fromStdString(why) + ").");
        return false;
    }
    // The old file stays whole until the new one is complete.
    if (WriteFileAtomically(file, bytes, &why))
        return true;
    if (failure)
        *failure = why.empty() ? std::string("it cannot be written") : why;
    else
        ErrorBox(Window_, "The game could not be saved as " + ShownName(file) + ": " + QString::fromLocal8Bit(why));
    return false;
}
