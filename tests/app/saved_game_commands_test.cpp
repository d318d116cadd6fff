// Game › Load and Game › Save through the real main window, the saved game given at
// start-up and the exit autosave; file dialogs answered by a stand-in, boxes
// answered as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "app/saved_game_commands.h"
#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "fakes.h"
#include "move_helpers.h"
#include "notation.h"
#include "program_fixture.h"
#include "support/full_disk.h"

namespace {

struct TFakeFileDialogs : ISavedGameFileDialogs {
    QString Answer;        // the chosen file; empty is Cancel
    QStringList Asked;     // "open <folder>" or "save <proposal>"
    QString OpenFileName(QWidget*, const QString& folder) override
    {
        Asked << "open " + folder;
        return Answer;
    }
    QString SaveFileName(QWidget*, const QString& proposal) override
    {
        Asked << "save " + proposal;
        return Answer;
    }
};

// Answers every message box that opens and keeps its text.
struct TBoxes {
    QStringList Texts;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    QTimer Timer;
    TBoxes()
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            Texts << box->text();
            QAbstractButton* b = box->button(Answer);
            (b ? b : box->buttons().front())->click();
        });
        Timer.start();
    }
};

// The stored game, byte for byte (a fixed generator gives fixed record keys).
std::string Snapshot(const TVelEngine& e)
{
    TRandom rng(1);
    return WriteSavedGame(e, rng);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The player to draw on a table of the given cards; the rest lie in the stock.
void PlayerToDraw(TVelEngine& e, const std::string& hand, const std::string& pile)
{
    StartPlayerTurn(e);
    e.GameInProgress = true;
    SetPlayerHand(e, hand);
    SetOpponentHand(e, "4C 4D 8S 8H 10C JD QS");
    SetDiscardPile(e, pile);
    FillStockWithRest(e);
}

// A pile take waiting for the player's meld.
void PendingTake(TVelEngine& e)
{
    PlayerToDraw(e, "AS AH JK 5C 6C 7C", "9S 9H AD");
    ClickDiscardPile(e);
    ASSERT_TRUE(e.TakingPile);
}

// A drawn turn with a meld of one card on the table.
void InvalidMeld(TVelEngine& e)
{
    PlayerToDraw(e, "KS KH 5C 6C 7C 9D", "9S");
    ClickStock(e);
    ASSERT_TRUE(e.HasDrawn);
    ClickHand(e, "KS");
    ASSERT_FALSE(e.IsMeldValid());
}

struct TSavedGameWindow {
    TRecordingComputer Computer;
    TProgramFixture F;
    TFakeFileDialogs FileDialogs;
    std::string Folder;

    void Start()
    {
        F.Computer = &Computer;
        F.Start();
        F.Commands.SavedGames.SetFileDialogs(&FileDialogs);
        F.Window->ExitSoundLimitMs = 0;
        Folder = F.S.Folder / "games/";
        QDir().mkpath(QString::fromStdString(Folder));
    }
    TfmVelMain& W() { return *F.Window; }
    TVelEngine& E() { return F.Window->Engine(); }
    void Menu(const char* name) { F.Shell.MenuCommand(name); }
    // Saves the running game through the menu as `file`.
    void SaveAs(const std::string& file)
    {
        FileDialogs.Answer = QString::fromStdString(file);
        Menu("miSaveClick");
        ASSERT_TRUE(FileHasSavedGameTag(file));
    }
};

TEST(SavedGames, MenuSaveAndLoadGiveBackTheGame)
{
    TSavedGameWindow t;
    t.Start();
    TBoxes boxes;
    t.W().FormKeyDown(Qt::Key_F6, {});  // a card drawn
    InvalidMeld(t.E());
    t.E().miUndoAllClick();
    ASSERT_TRUE(t.E().IsMeldValid());
    const std::string saved = Snapshot(t.E());

    // Cancel writes nothing; with no profile the proposal is "player.vel" in the data folder.
    t.Menu("miSaveClick");
    EXPECT_EQ(t.FileDialogs.Asked.value(0), "save " + QString::fromStdString(t.F.Shell.DataFolder) + "player.vel");
    EXPECT_FALSE(t.W().FileGiven);

    t.SaveAs(t.Folder + "mine.vel");
    EXPECT_FALSE(t.W().FileGiven);

    // The next dialogs open where the last file went; a profile's name is proposed.
    t.E().Players.push_back(TPlayerProfile{});
    t.E().Players.back().Name = "Al:<ice>";
    t.E().CurrentPlayer = 0;
    t.FileDialogs.Answer.clear();
    t.Menu("miSaveClick");
    EXPECT_EQ(t.FileDialogs.Asked.value(2), "save " + QString::fromStdString(t.Folder) + "Alice.vel");

    t.E().NewHand(false);
    ASSERT_NE(Snapshot(t.E()), saved);
    t.Menu("miLoadClick");  // cancelled
    EXPECT_EQ(t.FileDialogs.Asked.value(3), "open " + QString::fromStdString(t.Folder).chopped(1));
    EXPECT_NE(Snapshot(t.E()), saved);

    t.FileDialogs.Answer = QString::fromStdString(t.Folder + "mine.vel");
    t.Menu("miLoadClick");
    EXPECT_EQ(Snapshot(t.E()), saved);
    EXPECT_TRUE(t.E().HandFromSavedGame);
    EXPECT_FALSE(t.W().miUndoAll->isEnabled());
    EXPECT_FALSE(t.W().FileGiven);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("\n").toStdString();
}

TEST(SavedGames, RefusedFilesKeepTheGame)
{
    TSavedGameWindow t;
    t.Start();
    std::string good = Snapshot(t.E());
    std::string version = good;
    version.replace(version.find("415"), 3, "414");
    std::string broken = good;
    broken.resize(broken.size() / 2);
    const QString loadError = "An error occurred while loading the file; the game cannot be opened.";
    struct Case {
        const char* name;
        std::string bytes;  // none: the file does not exist, or MakeOther makes it
        QString box;        // "" no box; "<file>" stands for the file's name
        std::function<void(const std::string&)> MakeOther = {};
    } cases[] = {
        {"missing.vel", {}, ""},
        // Never opened: a FIFO would block the program for good.
        {"fifo.vel", {}, loadError, [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"folder.vel", {}, loadError, [](const std::string& f) { QDir().mkpath(QString::fromStdString(f)); }},
        {"device.vel", {}, loadError, [](const std::string& f) { QFile::link("/dev/zero", QString::fromStdString(f)); }},
        {"other.vel", "a letter", "<FILE> : this file is not a Veltora saved game"},
        {"lower.vel", "veltorasavedgame" + good.substr(16), "<FILE> : this file is not a Veltora saved game"},
        {"old.vel", version, "Version error. The file <file> cannot be read by Veltora."},
        {"cut.vel", broken, "An error occurred while loading the file; the game cannot be opened."},
        {"words.vel", "VeltoraSavedGame 415 0 x", "An error occurred while loading the file; the game cannot be opened."},
    };
    t.W().FormKeyDown(Qt::Key_F6, {});
    const std::string before = Snapshot(t.E());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = t.Folder + c.name;
        if (!c.bytes.empty())
            WriteFile(file, c.bytes);
        if (c.MakeOther)
            c.MakeOther(file);
        TBoxes boxes;
        t.FileDialogs.Answer = QString::fromStdString(file);
        t.Menu("miLoadClick");
        QString expected = c.box;
        expected.replace("<FILE>", QString::fromStdString(file).toUpper()).replace("<file>", QString::fromStdString(file));
        EXPECT_EQ(boxes.Texts, expected.isEmpty() ? QStringList() : QStringList{expected});
        EXPECT_EQ(Snapshot(t.E()), before);
        EXPECT_FALSE(t.W().FileGiven);
    }
}

TEST(SavedGames, MenuSaveIsRefusedDuringATakeOrWithAnInvalidMeldButTheAutosave)
{
    struct Case {
        const char* name;
        std::function<void(TVelEngine&)> setUp;
        QString box;
        std::function<void(TVelEngine&)> resume;  // goes on with the game the next start loads
    } cases[] = {
        {"pending take", PendingTake, "A game cannot be saved while taking the discard pile",
         [](TVelEngine& e) {
             EXPECT_EQ(e.GameState, gsPileTakePending);
             ClickHand(e, "AS");
             ClickHand(e, "AH");
             EXPECT_FALSE(e.TakingPile);
             EXPECT_EQ(e.DiscardPile.Count, 0);
         }},
        // Saved as Undo All leaves it: the card melded alone is back in the hand.
        {"invalid meld", InvalidMeld, "This game cannot be saved now because your meld is incorrect",
         [](TVelEngine& e) {
             EXPECT_TRUE(e.IsMeldValid());
             EXPECT_EQ(e.PlayerTable.Count, 0);
             EXPECT_EQ(e.PlayerHand.Count, 7);
             EXPECT_NE(Describe(e.PlayerHand).find("KS"), std::string::npos) << Describe(e.PlayerHand);
             EXPECT_TRUE(e.HasDrawn);
             ClickHand(e, "KS");
             EXPECT_EQ(Describe(e.PlayerTable), "KS");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSavedGameWindow t;
        t.Start();
        const std::string autosave = t.F.Shell.DataFolder + "autosave.vel";
        WriteFile(autosave, "VeltoraSavedGame of an earlier exit");
        c.setUp(t.E());
        TBoxes boxes;
        t.FileDialogs.Answer = QString::fromStdString(t.Folder + "refused.vel");
        t.Menu("miSaveClick");
        EXPECT_EQ(boxes.Texts, QStringList{c.box});
        EXPECT_TRUE(t.FileDialogs.Asked.isEmpty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(t.Folder + "refused.vel")));
        EXPECT_FALSE(t.W().FileGiven);

        // The exit autosave keeps the game and leaves the table as it was.
        const std::string game = Snapshot(t.E());
        t.W().FormDestroy();
        EXPECT_TRUE(boxes.Texts.size() == 1) << boxes.Texts.join("\n").toStdString();
        EXPECT_EQ(Snapshot(t.E()), game);
        EXPECT_NE(ReadFile(autosave), "VeltoraSavedGame of an earlier exit");

        TSavedGameWindow next;
        next.Start();
        ASSERT_TRUE(next.F.Commands.SavedGames.LoadGivenFile(autosave));
        c.resume(next.E());
    }
}

TEST(SavedGames, NetworkGameAsksBeforeALoad)
{
    TSavedGameWindow t;
    t.Start();
    TRecordingLink link;
    link.Active = true;
    t.E().SetLink(&link);
    const std::string file = t.Folder + "net.vel";
    t.SaveAs(file);
    struct Case {
        bool inProgress;
        QMessageBox::StandardButton answer;
        bool asked;
        bool loaded;
    } cases[] = {
        {true, QMessageBox::No, true, false},
        {true, QMessageBox::Yes, true, true},
        {false, QMessageBox::No, false, true},
    };
    for (const Case& c : cases) {
        t.E().NewHand(false);
        t.E().GameInProgress = c.inProgress;
        link.Sent.clear();
        t.FileDialogs.Asked.clear();
        TBoxes boxes;
        boxes.Answer = c.answer;
        const int turns = t.Computer.Turns;
        t.Menu("miLoadClick");
        EXPECT_EQ(boxes.Texts.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(boxes.Texts.value(0), "You have a network game running. Are you sure you want to load a game?");
        }
        EXPECT_EQ(t.FileDialogs.Asked.size(), c.loaded ? 1 : 0);
        // The partner gets the loaded game; the computer never moves in a network game.
        EXPECT_EQ(link.Sent.size(), c.loaded ? 1u : 0u);
        if (c.loaded) {
            EXPECT_EQ(link.Sent.front().first, ntLoadGame);
        }
        EXPECT_EQ(t.Computer.Turns, turns);
        EXPECT_FALSE(t.W().FileGiven);
    }
    t.E().SetLink(nullptr);
}

TEST(SavedGames, FailedSaveNamesTheFileAndKeepsTheOldOne)
{
    TSavedGameWindow t;
    t.Start();
    {
        TBoxes boxes;
        const std::string file = t.Folder + "no such folder/game.vel";
        t.FileDialogs.Answer = QString::fromStdString(file);
        t.Menu("miSaveClick");
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].startsWith(QString::fromStdString("The game could not be saved as " + file + ": ")))
            << boxes.Texts[0].toStdString();
        EXPECT_FALSE(t.W().FileGiven);
    }
    {
        // A read-only file is left as it is.
        const std::string file = t.Folder + "kept.vel";
        WriteFile(file, "VeltoraSavedGame kept");
        QFile::setPermissions(QString::fromStdString(file), QFileDevice::ReadOwner);
        TBoxes boxes;
        t.FileDialogs.Answer = QString::fromStdString(file);
        t.Menu("miSaveClick");
        EXPECT_EQ(boxes.Texts, QStringList{QString::fromStdString("The game could not be saved as " + file +
                                                                  ": the file is read-only")});
        EXPECT_EQ(ReadFile(file), "VeltoraSavedGame kept");
    }
    TFullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs to fill here";
    const std::string file = disk.Folder() + "/game.vel";
    t.SaveAs(file);
    const std::string old = ReadFile(file);
    t.E().NewHand(false);
    disk.Fill();
    TBoxes boxes;
    t.Menu("miSaveClick");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QString::fromStdString(file))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("space")) << boxes.Texts[0].toStdString();
    EXPECT_EQ(ReadFile(file), old);
}

// A saved game named on the command line: loaded without a dialog, or refused with
// its box and a new hand dealt.
TEST(SavedGameStartUp, FileGivenOnTheCommandLine)
{
    const std::string kLinkLoop = "<a link to itself>";
    // The files come from a game of another window.
    TSavedGameWindow source;
    source.Start();
    source.W().FormKeyDown(Qt::Key_F6, {});
    const std::string good = Snapshot(source.E());
    source.E().SetGameState(gsOtherToMove);
    source.E().OpponentState = gsOtherToMove;
    const std::string computerToMove = Snapshot(source.E());
    struct Case {
        const char* name;
        std::string bytes;
        QString box;
        bool loaded;
        int computerTurns;
    } cases[] = {
        {"good.vel", good, "", true, 0},
        {"computer.vel", computerToMove, "", true, 1},
        {"cut.vel", good.substr(0, 300), "An error occurred while loading the file; the game cannot be opened.", false, 0},
        {"notes.vel", "notes", "<FILE> : this file is not a Veltora saved game", false, 0},
        {"fifo.vel", "", "An error occurred while loading the file; the game cannot be opened.", false, 0},
        // A name that is no valid UTF-8 is the file's name all the same.
        {"caf\xe9.vel", good, "", true, 0},
        // A link to itself: something lies there, and it cannot be read.
        {"loop.vel", kLinkLoop, "An error occurred while loading the file; the game cannot be opened.", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSavedGameWindow t;
        const std::string file = t.F.S.Folder / c.name;
        if (c.bytes.empty())
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else if (c.bytes == kLinkLoop)
            ASSERT_EQ(::symlink(c.name, file.c_str()), 0);
        else
            WriteFile(file, c.bytes);
        t.F.Args = {file};
        TBoxes boxes;
        t.Start();
        QString expected = c.box;
        expected.replace("<FILE>", QString::fromStdString(file).toUpper());
        EXPECT_EQ(boxes.Texts, expected.isEmpty() ? QStringList() : QStringList{expected});
        EXPECT_FALSE(t.W().FileGiven);
        EXPECT_EQ(t.E().HandFromSavedGame, c.loaded);
        EXPECT_EQ(t.Computer.Turns, c.computerTurns);
        if (c.loaded && c.computerTurns == 0) {
            EXPECT_EQ(Snapshot(t.E()), good);
        }
        if (!c.loaded) {
            // A new hand instead.
            EXPECT_EQ(t.E().PlayerHand.Count + t.E().OpponentHand.Count + t.E().DiscardPile.Count +
                          t.E().Stock.Count + t.E().PlayerTable.Count + t.E().OpponentTable.Count,
                      108);
            EXPECT_NE(Snapshot(t.E()), good);
        }
    }
}

} // namespace
