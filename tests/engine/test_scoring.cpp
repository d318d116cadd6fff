/*
 * Checks the engine's hand scoring: the six score rows CountHandScores fills for one side from its
 * table, hand, who went out and the canasta rules, then ScoreHand's totals, sound and Scoring
 * dialog, and the optional details view of the computer's hand. SetUp runs only once per test, so
 * each case starts again with StartPlayerTurn to reuse the one engine. Every row case runs once
 * for each seat, with who went out mirrored, so the same expected rows must come from either side.
 */
#include <gtest/gtest.h>

#include "move_helpers.h"

namespace {
struct Scoring : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;
    void SetUp() override { StartPlayerTurn(f); }
};

// A seven-card king meld; in most cases it is expected to give 7 cards worth 70 and one canasta
// worth 500.
constexpr const char* SevenKings = "K: KS KH KD KC KS' KH' KD'";
} // namespace

TEST_F(Scoring, RowsOfOneSide)
{
    struct Case {
        const char* name;
        std::string table;
        const char* hand;
        TWentOut wentOut;  // as seen from this side: woPlayer is this side
        // The cases expect 0 to give 200 in the going-out row, against 100 when this is 100 or 50.
        int meldPointsAtTurn;
        bool canastaRequired;
        int canastasNeeded;
        // Expected Number and Value for each row; in every case row 5's value is the sum of rows 0
        // to 4, e.g. 70 + 500 + 200 = 770 for the concealed going out.
        TScoreRow rows[6];
    } cases[] = {
        {"concealed going out", SevenKings, "", woPlayer, 0, false, 1,
         {{7, 70}, {0, 0}, {1, 500}, {0, 0}, {0, 200}, {0, 770}}},
        {"going out", SevenKings, "", woPlayer, 100, false, 1,
         {{7, 70}, {0, 0}, {1, 500}, {0, 0}, {0, 100}, {0, 670}}},
        {"four red threes on the table", std::string(SevenKings) + " | 3: 3D 3H 3D' 3H'", "5C", woOpponent, 0, false, 1,
         {{7, 70}, {1, -5}, {1, 500}, {4, 800}, {0, 0}, {0, 1365}}},
        {"three red threes on the table, one in the hand", std::string(SevenKings) + " | 3: 3D 3H 3D'", "3H' 5C", woOpponent, 0,
         false, 1, {{7, 70}, {1, -5}, {1, 500}, {4, -200}, {0, 0}, {0, 365}}},
        {"only red threes on the table", "3: 3D 3H 3D'", "3H' 5C JK", woOpponent, 0, false, 1,
         {{0, 0}, {2, -55}, {0, 0}, {4, -1200}, {0, 0}, {0, -1255}}},
        {"nothing on the table", "", "5C AS", woNobody, 0, false, 1,
         {{0, 0}, {2, -25}, {0, 0}, {0, 0}, {0, 0}, {0, -25}}},
        {"too few canastas when they are required", std::string(SevenKings) + " | A: AS AH AD", "5C", woOpponent, 0, true, 2,
         {{10, -130}, {1, -5}, {0, 0}, {0, 0}, {0, 0}, {0, -135}}},
        {"wild and mixed canastas", "W: JK JK 2C 2D 2H 2S 2C' | Q: QS QH QD QC JK' 2D' 2H'", "", woPlayer, 50, false, 1,
         {{14, 330}, {0, 0}, {2, 1300}, {0, 0}, {0, 100}, {0, 1730}}},
        {"stock exhausted", SevenKings, "5C", woNobody, 0, false, 1,
         {{7, 70}, {1, -5}, {1, 500}, {0, 0}, {0, 0}, {0, 565}}},
    };
    for (const auto& c : cases) {
        for (bool player : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (player ? " (player)" : " (opponent)"));
            StartPlayerTurn(f);
            e.Rules.CanastaRequired = c.canastaRequired;
            e.Rules.NumberOfCanastas = c.canastasNeeded;
            if (player) {
                SetPlayerTable(e, c.table);
                SetPlayerHand(e, c.hand);
                // The other seat gets one card, which this test never checks.
                SetOpponentHand(e, "9S");
                // Runs after the table is set, so it works on this case's melds.
                RecordPlayerCanastas(e);
                e.WhoWentOut = c.wentOut;
                e.PlayerMeldPointsAtTurn = c.meldPointsAtTurn;
            } else {
                SetOpponentTable(e, c.table);
                SetOpponentHand(e, c.hand);
                SetPlayerHand(e, "9S");
                RecordOpponentCanastas(e);
                // wentOut is written from the scored side's view, so it is flipped when the scored
                // side is the opponent.
                e.WhoWentOut = OtherSeat(c.wentOut);
                e.OpponentMeldPointsAtTurn = c.meldPointsAtTurn;
            }
            TScoreDetails mine;
            TScoreDetails theirs;
            e.CountHandScores(mine, theirs);
            // Only the scored side's details are compared; the other side's are filled but not
            // checked.
            const TScoreDetails& side = player ? mine : theirs;
            for (int row = 0; row < 6; ++row) {
                EXPECT_EQ(side.Rows[row].Number, c.rows[row].Number) << "row " << row;
                EXPECT_EQ(side.Rows[row].Value, c.rows[row].Value) << "row " << row;
            }
        }
    }
}

TEST_F(Scoring, TotalsSoundsAndDialogs)
{
    struct Case {
        const char* playerHand;
        const char* opponentHand;
        int sound;
    } cases[] = {
        {"5C", "6C", seWinHand},  // equal hands
        {"AC", "6C", seLoseHand},
        {"6C", "AC", seWinHand},
    };
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        f.Dialogs.Scorings.clear();
        SetPlayerTable(e, "A: AS AH AD");
        SetOpponentTable(e, "A: AS AH AD");
        SetPlayerHand(e, c.playerHand);
        SetOpponentHand(e, c.opponentHand);
        e.WhoWentOut = woNobody;
        e.PlayerTotal = 1000;
        e.OpponentTotal = 2000;
        std::int32_t mine = 0;
        std::int32_t theirs = 0;
        e.ScoreHand(mine, theirs);
        // Both tables hold the same meld, so the two results differ only by the points of each
        // side's single card.
        EXPECT_EQ(mine, 60 - Card(c.playerHand).Points);
        EXPECT_EQ(theirs, 60 - Card(c.opponentHand).Points);
        EXPECT_EQ(e.PlayerTotal, 1000 + mine);
        EXPECT_EQ(e.OpponentTotal, 2000 + theirs);
        // Exactly one sound per scoring; the first case, whose hands its comment calls equal,
        // expects the win sound, so a tie does not play the losing sound.
        EXPECT_EQ(f.Window.Sounds, std::vector<int>{c.sound});
        ASSERT_EQ(f.Dialogs.Scorings.size(), 1u);
        // No network link is active, so the caption uses the fixed name rather than OpponentName.
        EXPECT_EQ(f.Dialogs.Scorings[0].Caption, "Computer's Score:");
        EXPECT_EQ(f.Dialogs.Scorings[0].Player, mine);
        EXPECT_EQ(f.Dialogs.Scorings[0].Opponent, theirs);
        // ScoringShown is false again by the time ScoreHand returns.
        EXPECT_FALSE(e.ScoringShown);
    }
    EXPECT_TRUE(f.Dialogs.DetailsLabels.empty());
}

TEST_F(Scoring, DetailsShowTheComputersHand)
{
    struct Case {
        bool network;
        bool alreadyOpen;
        const char* label;
        // Open-hand toggles expected: 2 means the hand was opened for the details and closed
        // again; 0 when it was already open or the game is networked.
        int toggles;
        bool openDuringDetails;
    } cases[] = {
        {false, false, "Computer", 2, true},
        {false, true, "Computer", 0, true},
        {true, false, "Bob", 0, false},
    };
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        f.Dialogs.DetailsLabels.clear();
        f.Dialogs.Scorings.clear();
        f.Window.OpenHandToggles = 0;
        f.Link.Active = c.network;
        e.OpponentName = "Bob";
        e.OpenComputerHand = c.alreadyOpen;
        f.Dialogs.AskDetails = true;
        SetPlayerHand(e, "5C");
        SetOpponentHand(e, "6C");
        std::int32_t mine = 0;
        std::int32_t theirs = 0;
        e.ScoreHand(mine, theirs);
        EXPECT_EQ(f.Dialogs.Scorings[0].Caption, c.network ? "Bob's Score:" : "Computer's Score:");
        ASSERT_EQ(f.Dialogs.DetailsLabels.size(), 1u);
        EXPECT_EQ(f.Dialogs.DetailsLabels[0], c.label);
        EXPECT_EQ(f.Window.OpenHandToggles, c.toggles);
        EXPECT_EQ(f.Dialogs.OpenHandDuringDetails, c.openDuringDetails);
        // In every case the open-hand setting ends as it began.
        EXPECT_EQ(e.OpenComputerHand, c.alreadyOpen);
    }
}
