// The one sentence that tells the player what the exit could not save and why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/exit_report.h"

namespace {

// Each case records losses on a fresh report and compares the exact sentence. The cases show that
// a repeated loss is named once. Losses that share a reason are listed in one fixed order,
// whatever the call order: the game, then statistics, then the window. Each distinct reason gets
// its own clause, in the order it was first recorded, with clauses joined by ", and".
TEST(ExitReport, OneSentenceNamesEachLossOnceWithItsReason)
{
    const std::string file = "/home/u/.config/veltora/user.db";
    struct TCase {
        const char* Name;
        std::function<void(TExitReport&)> Losses;
        std::string Sentence;
    } cases[] = {
        {"everything saved", [](TExitReport&) {}, ""},
        {"store locked",
         [](TExitReport& r) {
             r.StoreRefused(TExitLoss::WindowPlace, ERegistryException::Locked);
             r.StoreRefused(TExitLoss::Statistics, ERegistryException::Locked);
             // This duplicates the call above; the expected sentence still names the statistics
             // once.
             r.StoreRefused(TExitLoss::Statistics, ERegistryException::Locked);
         },
         "Veltora could not save the scores and statistics of the last games and the window's place on the "
         "screen because another program is using its settings file " +
             file + "."},
        {"full disk",
         [](TExitReport& r) {
             // The game's own reason text differs here, yet the expected sentence puts the game
             // under the shared "disk is full" clause.
             r.GameNotSaved("/home/u/.local/share/veltora/autosave.vel",
                            std::string("cannot write the file: ") + std::strerror(ENOSPC));
             r.StoreRefused(TExitLoss::Statistics, ERegistryException::DiskFull);
             r.StoreRefused(TExitLoss::WindowPlace, ERegistryException::DiskFull);
         },
         "Veltora could not save the game in progress, the scores and statistics of the last games and the "
         "window's place on the screen because the disk is full."},
        {"two reasons",
         [](TExitReport& r) {
             r.StoreRefused(TExitLoss::Statistics, ERegistryException::Locked);
             r.GameNotSaved("/data/autosave.vel", "Permission denied");
         },
         "Veltora could not save the scores and statistics of the last games because another program is using "
         "its settings file " +
             file + ", and the game in progress because /data/autosave.vel cannot be written (Permission denied)."},
        {"settings file gone bad",
         [](TExitReport& r) {
             // A dropped store quotes its text in parentheses; the Other refusal below gets the
             // same clause without one.
             r.StoreDropped("it is a folder");
             r.StoreRefused(TExitLoss::WindowPlace, ERegistryException::Other);
         },
         "Veltora could not save its settings because its settings file " + file +
             " cannot be written (it is a folder), and the window's place on the screen because its settings file " +
             file + " cannot be written."},
    };
    for (const TCase& c : cases) {
        // A new report for each case, so no loss carries over from an earlier case.
        TExitReport report(file);
        c.Losses(report);
        EXPECT_EQ(report.Sentence(), c.Sentence) << c.Name;
        // Empty must agree with the sentence; only the first case records nothing.
        EXPECT_EQ(report.Empty(), c.Sentence.empty()) << c.Name;
    }
}

} // namespace
