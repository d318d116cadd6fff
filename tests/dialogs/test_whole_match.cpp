// A whole match against the computer through the real main window, every dialog
// answered as a user would; the store is checked afterwards.
#include <gtest/gtest.h>

#include <QTest>

#include "dialogs/details.h"
#include "dialogs/game_over.h"
#include "dialogs/highscores.h"
#include "dialogs/scoring.h"
#include "player_turn.h"
#include "program_fixture.h"
#include "storage/statistics.h"
#ifdef VELTORA_HAVE_PLAYERS
#include "players/computer_players.h"
#endif

namespace {

TEST(WholeMatch, AgainstTheComputerThroughTheWindow)
{
#ifndef VELTORA_HAVE_PLAYERS
    GTEST_SKIP() << "no computer players";
#else
    TComputerPlayers players;
    struct TBeginner : IComputerPlayer {
        TComputerPlayers* P;
        void PlayTurn(TVelEngine& e, TComputerLevel) override { P->PlayTurn(e, clBeginner); }
        void NewHand() override { P->NewHand(); }
    } beginner;
    beginner.P = &players;
    TProgramFixture f;
    f.Computer = &beginner;
    f.S.Store.WriteValue("Player Names\\PlayerName1", "Ann,2,3");
    f.S.Store.WriteValue("Settings\\Show Turns", false);
    f.S.Store.WriteValue("Settings\\Card Movement", false);
    f.S.Store.WriteValue("Settings\\Delay", std::int32_t{0});

    int scorings = 0, details = 0, highscoreDialogs = 0, gameOvers = 0, prompts = 0;
    TGameDialogs& d = f.Commands.Dialogs;
    d.AskName = [&prompts](const QString&, QString& name) {
        ++prompts;
        EXPECT_EQ(name, "Ann");
        return true;
    };
    d.BeforeShow = [&](QWidget* dialog) {
        if (auto* s = qobject_cast<TfmScoring*>(dialog)) {
            // Now and then the details are read.
            AnswerWith(++scorings % 3 == 0 ? s->bnDetails : s->bnOk);
        } else if (auto* det = qobject_cast<TfmDetails*>(dialog)) {
            ++details;
            AnswerWith(det->bnOK);
        } else if (auto* h = qobject_cast<TfmHighscores*>(dialog)) {
            ++highscoreDialogs;
            AnswerWith(h->bnOK);
        } else if (auto* g = qobject_cast<TfmGameOver*>(dialog)) {
            ++gameOvers;
            EXPECT_FALSE(g->bnYes->isHidden());
            AnswerWith(g->bnYes);
        } else {
            ADD_FAILURE() << dialog->metaObject()->className();
        }
    };

    TfmVelMain& w = f.Start(false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    int hands = 0;
    for (int turn = 0; turn < 6000 && gameOvers == 0; ++turn) {
        const int before = scorings;
        PlayerTurnByKeys(w, turn);
        hands += scorings - before;
    }
    ASSERT_EQ(gameOvers, 1);
    EXPECT_EQ(hands, scorings);
    EXPECT_GT(scorings, 1);
    EXPECT_EQ(details, scorings / 3);
    // A name prompt at most once per end of hand, and only with an entry shown.
    EXPECT_LE(prompts, highscoreDialogs);
    EXPECT_EQ(e.PlayerTotal, 0);  // "Yes": a new match

    // The store: the match in the history, the profile's win or loss, and the
    // high-score tables as the dialogs showed them.
    TRegistryVeltora& s = f.S.Store;
    const std::string newest = s.ReadString("MatchHistory\\Match0", "");
    EXPECT_NE(newest.find(": Ann - Computer: "), std::string::npos) << newest;
    EXPECT_TRUE(s.ValueExists("MatchHistory\\Match99"));
    const auto profiles = LoadPlayerProfiles(s);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].Ratio.Wins + profiles[0].Ratio.Losses, 6);
    const bool won = newest.find("winner: Ann") != std::string::npos;
    EXPECT_EQ(profiles[0].Ratio.Wins, won ? 3 : 2);
    THighscoreTable hand{}, match{};
    LoadHighscores(s, hand, match);
    EXPECT_EQ(hand, d.HandHighscores);
    EXPECT_EQ(match, d.MatchHighscores);
    EXPECT_EQ(match[0][0].Score > 0, won);
    if (hand[0][0].Score > 0) {
        EXPECT_EQ(hand[0][0].Name, "Ann");
        EXPECT_GT(highscoreDialogs, 0);
    }
    const QString artifacts = qEnvironmentVariable("VELTORA_ARTIFACT_DIR", QDir::tempPath());
    QDir().mkpath(artifacts);
    EXPECT_TRUE(w.grab().save(artifacts + "/table-after-match.png"));
    w.hide();
#endif
}

} // namespace
