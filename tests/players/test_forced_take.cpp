#include <gtest/gtest.h>

#include "player_fixture.h"
#include "players/computer_players.h"

// With the stock exhausted and the rules allowing only the forced take, every
// level takes the top card alone; the rest of the pile stays.
TEST(ForcedTake, EveryLevelTakesOnlyTheTopCardWhenOnlyTheForcedTakeIsAllowed)
{
    for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
        TPlayerFixture f;
        f.E.Rules.AddExistingMeld = true;
        f.OpponentTable("K: KS KH KD");
        f.E.OpponentMeldPoints = 30;
        SetStock(f.E, "");
        SetOpponentHand(f.E, "QS QH QD 9C 9D");
        SetDiscardPile(f.E, "5C 6D 7H 8S KC");
        TComputerPlayers().PlayTurn(f.E, level);
        ASSERT_GE(f.E.DiscardPile.Count, 4) << level;
        TPile bottom = f.E.DiscardPile;
        bottom.Count = 4;
        EXPECT_EQ(Describe(bottom), "5C 6D 7H 8S") << level;
        EXPECT_EQ(f.Column(12), "KS KH KD KC") << level;
    }
}
