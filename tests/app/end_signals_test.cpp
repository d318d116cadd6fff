// The real program ended by a signal during a hand, as a desktop session or a
// terminal ends it: the exit is Exit's, with the autosave and the settings
// written and exit code 0. The program runs in its own process on the offscreen
// platform, with SDL's audio started, driven through its test hook.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>

#include "engine/engine.h"
#include "engine/saved_game.h"
#include "program_process.h"
#include "storage/registry_veltora.h"

namespace {

constexpr int kPatienceMs = 30000;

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
        TRegistryVeltora store(TStoreFiles{(folder.path() + "/config/user.db").toStdString(),
                                           (folder.path() + "/config/machine.db").toStdString()});
        store.Key = kVeltoraKey;
        EXPECT_NE(store.ReadString("Settings\\Resolution", ""), "");
    }
}

} // namespace
