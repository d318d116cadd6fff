// The real program ended by a signal during a hand, as a desktop session or a
// terminal ends it: the exit is Exit's, with the autosave and the settings
// written and exit code 0. The program runs in its own process on the offscreen
// platform, with SDL's audio started, driven through its test hook.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sqlite3.h>

#include "engine/engine.h"
#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "program_games.h"
#include "program_process.h"
#include "storage/registry_veltora.h"
#include "support/full_disk.h"

namespace {

constexpr int kPatienceMs = 30000;

void WriteFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The cards of every pile and the totals: the game, whatever layout it was saved in.
std::string GameOf(const std::string& bytes)
{
    TVelEngine e;
    if (LoadSavedGame(e, bytes) != TSavedGameError::None)
        return "unreadable";
    std::string text;
    for (const TPile* p : {&e.Stock, &e.DiscardPile, &e.PlayerHand, &e.OpponentHand, &e.PlayerTable, &e.OpponentTable})
        text += Describe(*p) + " | ";
    return text + std::to_string(e.PlayerTotal) + ":" + std::to_string(e.OpponentTotal) +
           (e.OpponentToMove ? " computer to move" : " player to move");
}


TEST(EndSignals, EndTheProgramAsExitDoesWithTheAutosaveAndExitCodeZero)
{
    const std::pair<const char*, int> cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [name, signal] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        TOffscreenProgram program(folder.path(), kPatienceMs);
        ASSERT_TRUE(program.Start());
        // The first hand on the table and the player to move: a card drawn.
        ASSERT_TRUE(program.WaitFor(TOffscreenProgram::Ready)) << program.Last.constData();
        ASSERT_EQ(program.Ask("key F6"), "ok");
        ASSERT_TRUE(program.WaitFor([](const QByteArray& s) { return StateValue(s, "drawn") == "1"; }))
            << program.Last.constData();
        const QByteArray hand = StateValue(program.Last, "hand");

        ASSERT_EQ(::kill(static_cast<pid_t>(program.Process.processId()), signal), 0);
        ASSERT_TRUE(program.Process.waitForFinished(kPatienceMs));
        EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process.exitCode(), 0);

        // The autosave holds the hand with its card drawn.
        const std::string autosave = (folder.path() + "/data/autosave.vel").toStdString();
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(autosave, bytes)) << autosave;
        TVelEngine loaded;
        ASSERT_EQ(LoadSavedGame(loaded, bytes), TSavedGameError::None);
        EXPECT_TRUE(loaded.HasDrawn);
        EXPECT_EQ(loaded.PlayerHand.Count, hand.split(',').size());
        // The exit's settings are written after it.
        EXPECT_NE(ProgramStore(folder.path())->ReadString("Settings\\Resolution", ""), "");
    }
}

// An exit while the splash is still up, before the start-up has resumed the game of
// the autosave: the autosave stays for the next start. A signal a second after the
// start, and Game, Exit (the hook closes the window as Exit does).
TEST(EndSignals, AnExitBeforeTheGameIsResumedLeavesItsAutosave)
{
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Game, Exit");
        QTemporaryDir folder;
        const QString autosave = folder.path() + "/data/autosave.vel";
        const std::string game = PlayerToMoveGame();
        ASSERT_NE(GameOf(game), "unreadable");
        WriteFile(autosave, game);
        TOffscreenProgram program(folder.path(), kPatienceMs);
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(program.Start());
        QTest::qWait(std::max(0, 1000 - static_cast<int>(since.elapsed())));
        // The splash stays two seconds after the window is up, and the hook answers
        // from then on; no card is on the table before it ends. A machine too busy to
        // act within them tests nothing here.
        if (StateValue(program.Ask("state"), "stock") != "0")
            GTEST_SKIP() << "the start-up was over before the test could act";
        if (bySignal)
            ASSERT_EQ(::kill(static_cast<pid_t>(program.Process.processId()), SIGTERM), 0);
        else
            ASSERT_EQ(program.Ask("quit"), "ok");
        ASSERT_TRUE(program.Process.waitForFinished(kPatienceMs));
        EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process.exitCode(), 0);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(autosave.toStdString(), bytes)) << "the autosave is gone";
        EXPECT_EQ(GameOf(bytes), GameOf(game));
    }
}

// The session ends while another program holds the settings file's write lock (a
// backup, an SQLite browser), or with the disk full: the program ends within a
// bounded time without a box that nobody would answer, says on the terminal in one
// sentence what it could not save and why, and returns 0.
TEST(EndSignals, ASignalWithTheSettingsHeldOrTheDiskFullEndsWithoutABox)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "disk full" : "settings held");
        QTemporaryDir temporary;
        std::unique_ptr<TFullDisk> disk;
        if (full) {
            disk = std::make_unique<TFullDisk>();
            // Another process's writes fail only on a real small disk.
            if (!disk->Mounted())
                continue;
        }
        const QString folder = full ? QString::fromStdString(disk->Folder()) : temporary.path();
        TOffscreenProgram program(folder, kPatienceMs);
        program.KeepErrors = true;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitFor(TOffscreenProgram::Ready)) << program.Last.constData();
        // A card drawn: a game in progress, for the autosave.
        ASSERT_EQ(program.Ask("key F6"), "ok");
        ASSERT_TRUE(program.WaitFor([](const QByteArray& s) { return StateValue(s, "drawn") == "1"; }))
            << program.Last.constData();
        sqlite3* other = nullptr;
        if (full) {
            disk->Fill();
        } else {
            ASSERT_EQ(sqlite3_open((folder + "/config/user.db").toUtf8().constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        QElapsedTimer exit;
        exit.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.Process.processId()), SIGTERM), 0);
        const bool ended = program.Process.waitForFinished(kPatienceMs);
        const qint64 took = exit.elapsed();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_TRUE(ended) << "still running: a box waits for an answer";
        // The exit's waits for the store are 3 s all together; a box would wait for ever.
        EXPECT_LT(took, 15000);
        EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process.exitCode(), 0);
        const QString told = QString::fromLocal8Bit(program.Process.readAllStandardError());
        const QString sentence =
            full ? "Veltora could not save the game in progress and the window's place on the screen because the "
                   "disk is full."
                 : "Veltora could not save the window's place on the screen because another program is using its "
                   "settings file " +
                       folder + "/config/user.db.";
        EXPECT_TRUE(told.contains("Veltora: " + sentence + "\n")) << told.toStdString();
        EXPECT_EQ(told.count("Veltora could not save"), 1) << told.toStdString();
        // The game lies in a file of its own: saved unless the disk is full.
        std::string bytes;
        EXPECT_EQ(ReadWholeFile((folder + "/data/autosave.vel").toStdString(), bytes), !full);
    }
}

// A computer turn that takes a 75-card discard pile card by card at the slowest card
// speed (some 45 s): the window answers during it, and a signal or a close ends the
// program at once, the rest of the turn played without slides and pauses.
TEST(EndSignals, ASignalOrACloseDuringALongComputerTurnEndsItAtOnce)
{
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "close");
        QTemporaryDir folder;
        PrepareLongComputerTurn(folder.path());
        TOffscreenProgram program(folder.path(), kPatienceMs);
        ASSERT_TRUE(program.Start());
        // The turn runs, and the program answers while it does.
        QByteArray during;
        ASSERT_TRUE(WaitForTheLongTurn(program, during)) << during.constData();
        const QString shot = folder.path() + "/during.png";
        ASSERT_EQ(program.Ask("shot table " + QFile::encodeName(shot)), "ok");
        EXPECT_FALSE(QImage(shot).isNull());
        ASSERT_TRUE(program.WaitFor([&during](const QByteArray& s) {
            return StateValue(s, "busy") == "1" &&
                   StateCount(s, "opphand") > StateCount(during, "opphand");
        })) << program.Last.constData();
        EXPECT_GE(StateCount(program.Last, "discard"), 20) << "the take is nearly over already";

        QElapsedTimer exit;
        exit.start();
        if (bySignal)
            ASSERT_EQ(::kill(static_cast<pid_t>(program.Process.processId()), SIGTERM), 0);
        else
            ASSERT_EQ(program.Ask("quit"), "ok");
        // The event loop ends within two seconds: the exit's writes follow.
        ExpectTurnEndedAtOnce(program, exit);
    }
}

} // namespace
