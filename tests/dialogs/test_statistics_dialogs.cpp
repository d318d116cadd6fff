// The win ratio, the player choice and the match history.
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "dialogs/match_history.h"
#include "dialogs/select_player.h"
#include "dialogs/win_ratio.h"
#include "storage/statistics.h"

namespace {

// Profiles are given as {wins, losses}. The shown ratios agree with halves going to the even
// neighbour: 1 win in 8 games is 12.5, shown as 12, and 3 in 8 is 37.5, shown as 38.
TEST(WinRatioDialog, RatiosAndReset)
{
    std::vector<TPlayerProfile> players{{"Zed", {1, 7}}, {"Ann", {3, 5}}, {"Bob", {0, 0}}};
    // The combo box lists names sorted, but index 0 of the vector (Zed) is still the current
    // player.
    TfmWinRatio d(players, 0, nullptr);
    EXPECT_EQ(d.cbPlayers->itemText(0), "Ann");  // sorted
    EXPECT_EQ(d.cbPlayers->currentText(), "Zed");
    EXPECT_EQ(d.lbRatio->text(), "12");
    d.cbPlayers->setCurrentIndex(0);
    EXPECT_EQ(d.lbWins->text(), "3");
    EXPECT_EQ(d.lbRatio->text(), "38");
    // Sorted index 1 is Bob, who has no games, so the ratio shows "?".
    d.cbPlayers->setCurrentIndex(1);
    EXPECT_EQ(d.lbRatio->text(), "?");

    int saves = 0;
    d.SaveProfiles = [&saves] { ++saves; };
    d.cbPlayers->setCurrentIndex(0);
    QString asked;
    d.Confirm = [&asked](const QString& q) {
        asked = q;
        return true;
    };
    // Reset is applied to Ann through her place in the caller's vector (index 1), not her sorted
    // index. Zed is untouched, SaveProfiles runs once and the ratio label shows "?" again.
    d.bnReset->click();
    EXPECT_EQ(asked, "Do you want to reset the win ratio statistics for player Ann?");
    EXPECT_EQ(players[1].Ratio.Wins, 0);
    EXPECT_EQ(players[1].Ratio.Losses, 0);
    EXPECT_EQ(players[0].Ratio.Wins, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d.lbRatio->text(), "?");
}

TEST(SelectPlayerDialog, TheChosenLineBecomesCurrent)
{
    const std::vector<TPlayerProfile> players{{"Ann", {}}, {"Bob", {}}};
    TfmSelectPlayer d(players, 0, nullptr);
    EXPECT_EQ(d.windowTitle(), "Select Player");
    // bnOKClick returns the selected row: 0 as set up, 1 after reselecting, and -1 with nothing
    // selected.
    EXPECT_EQ(d.bnOKClick(), 0);
    d.lbPlayers->setCurrentRow(1);
    EXPECT_EQ(d.bnOKClick(), 1);
    d.lbPlayers->clearSelection();
    EXPECT_EQ(d.bnOKClick(), -1);
}

// AddMatchHistory only queues writes in the batch, and Apply puts them in the store. The dialog
// always lists 100 lines, newest first, and fills the unused lines with empty text.
TEST(MatchHistoryDialog, HundredLinesNewestFirst)
{
    TTestStore s;
    TStoreBatch b;
    AddMatchHistory(s.Store, b, "first");
    b.Apply(s.Store);
    AddMatchHistory(s.Store, b, "second");
    b.Apply(s.Store);
    TfmMatchHistory d(s.Store);
    ASSERT_EQ(d.lbHistory->count(), 100);
    EXPECT_EQ(d.lbHistory->item(0)->text(), "second");
    EXPECT_EQ(d.lbHistory->item(1)->text(), "first");
    EXPECT_EQ(d.lbHistory->item(2)->text(), "");
}

} // namespace
