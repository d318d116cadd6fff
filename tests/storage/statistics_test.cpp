/*
 * Tests the high-score tables, match history, player statistics, win ratio and rule settings kept
 * in the store. Saves go into a TStoreBatch, which Apply writes to the TRegistryVeltora and then
 * empties. A refused write leaves the store untouched and the batch whole for the next try.
 * TBatchReader reads through a batch before the store, so callers see what an unapplied batch will
 * leave, and the loaders must give back what was saved.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/registry_veltora.h"
#include "storage/statistics.h"
#include "temp_folder.h"

namespace {

// A store on two files in a fresh temporary folder, keyed to kVeltoraKey so that relative paths
// like "Expert\Score2" resolve under it.
struct TStoreFixture {
    TTempFolder Folder;
    TRegistryVeltora Store{TStoreFiles{Folder / "user.db", Folder / "machine.db"}};
    TStoreFixture() { Store.Key = kVeltoraKey; }
};

// Fills the leading rows in the order given, each with date "d" and name "n" plus the score; the
// other rows stay value-initialized.
THighscoreLevel Rows(std::initializer_list<std::int32_t> scores)
{
    THighscoreLevel rows{};
    int i = 0;
    for (std::int32_t s : scores)
        rows[static_cast<std::size_t>(i++)] = THighscoreEntry{s, "d", "n" + std::to_string(s)};
    return rows;
}

TEST(Highscores, RankBelowEqualScoresAndTheRowTenBoundary)
{
    // Ten full rows, from 1000 down to 100 in steps of 100.
    const THighscoreLevel full = Rows({1000, 900, 800, 700, 600, 500, 400, 300, 200, 100});
    struct TCase {
        std::int32_t Score;
        int Rank;
    } cases[] = {
        {100, 0},  // equal to row 10: not entered
        {101, 10}, // one more: rank 10
        {900, 3},  // below the equal score
        {1001, 1}, {99, 0}, {0, 0},
    };
    // A rank is 1-based and 0 means not entered. 100 only ties row 10 and stays out, 101 beats it
    // for rank 10, and 900 ties row 2, so it goes in below it at 3.
    for (const TCase& c : cases)
        EXPECT_EQ(HighscoreRank(full, c.Score), c.Rank) << c.Score;

    const THighscoreLevel empty{};
    // An empty table still needs a score above what its blank rows hold: 0 stays out and 1 takes
    // rank 1.
    EXPECT_EQ(HighscoreRank(empty, 0), 0);
    EXPECT_EQ(HighscoreRank(empty, 1), 1);

    THighscoreLevel rows = full;
    // Inserting 900 returns its rank, 3. The old 900 keeps row 2, 800 moves from row 3 to row 4,
    // and the last row's 100 falls off.
    EXPECT_EQ(InsertHighscore(rows, 900, "today", "Ann"), 3);
    EXPECT_EQ(rows[1].Name, "n900");
    EXPECT_EQ(rows[2], (THighscoreEntry{900, "today", "Ann"}));
    EXPECT_EQ(rows[3].Score, 800);
    EXPECT_EQ(rows[9].Score, 200);  // 100 dropped out
}

TEST(Highscores, StoredPerLevelAndKind)
{
    TStoreFixture f;
    THighscoreTable hand{}, match{};
    hand[2] = Rows({500, 300});
    match[3] = Rows({4000});
    TStoreBatch batch;
    // Hand level 2 is stored under "Expert" and match level 3 under "NetworkGameMatch". Row
    // numbers in the value names start at 1, so Score2 is the second row's 300.
    SaveHighscoreLevel(batch, hkHand, 2, hand[2]);
    SaveHighscoreLevel(batch, hkMatch, 3, match[3]);
    batch.Apply(f.Store);
    EXPECT_TRUE(batch.Empty());
    EXPECT_EQ(f.Store.ReadInteger("Expert\\Score2", 0), 300);
    EXPECT_EQ(f.Store.ReadString("NetworkGameMatch\\Name1", ""), "n4000");

    THighscoreTable h2{}, m2{};
    // Both tables must equal what was saved, including the levels left empty.
    LoadHighscores(f.Store, h2, m2);
    EXPECT_EQ(h2, hand);
    EXPECT_EQ(m2, match);

    // Clearing the Expert match table leaves the hand table alone.
    f.Store.WriteValue("ExpertMatch\\Score1", std::int32_t{7});
    TStoreBatch clear;
    // HighscoreKey(hkMatch, 2) names "ExpertMatch", a key of its own beside the hand table's
    // "Expert".
    clear.DeleteKey(HighscoreKey(hkMatch, 2));
    clear.Apply(f.Store);
    EXPECT_FALSE(f.Store.KeyExists("ExpertMatch"));
    EXPECT_TRUE(f.Store.KeyExists("Expert"));
}

TEST(MatchHistory, KeepsTheNewestHundred)
{
    TStoreFixture f;
    // AddMatchHistory reads the history from the store and queues the shifted list in the batch,
    // so the test applies each batch before the next add.
    for (int m = 1; m <= 101; ++m) {
        TStoreBatch batch;
        AddMatchHistory(f.Store, batch, "match " + std::to_string(m));
        batch.Apply(f.Store);
        if (m == 1) {
            const auto lines = ReadMatchHistory(f.Store);
            EXPECT_EQ(lines[0], "match 1");
            EXPECT_TRUE(f.Store.ValueExists(MatchHistoryPath(99)));  // every value exists
            EXPECT_EQ(lines[99], "");
        }
    }
    const auto lines = ReadMatchHistory(f.Store);
    ASSERT_EQ(lines.size(), 100u);
    // After 101 adds the newest entry is first, and the oldest, match 1, has dropped out of the
    // hundred.
    EXPECT_EQ(lines[0], "match 101");
    EXPECT_EQ(lines[99], "match 2");

    // The winner is the player with the higher score, and equal scores give Draw.
    EXPECT_EQ(MatchHistoryEntry("1/2/27 10:00", "Ann", "Computer", 5100, 3000),
              "1/2/27 10:00: Ann - Computer: 5100 - 3000, winner: Ann");
    EXPECT_EQ(MatchHistoryEntry("t", "Ann", "Bob", 10, 5010), "t: Ann - Bob: 10 - 5010, winner: Bob");
    EXPECT_EQ(MatchHistoryEntry("t", "Ann", "Bob", 5000, 5000), "t: Ann - Bob: 5000 - 5000, winner: Draw");
}

TEST(MatchHistory, ARefusedWriteLeavesTheWholeHistoryAsItWasAndIsKeptForTheNextTry)
{
    TStoreFixture f;
    TStoreBatch first;
    AddMatchHistory(f.Store, first, "match 1");
    first.Apply(f.Store);
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((f.Folder / "user.db").c_str(), &other), SQLITE_OK);
        // A trigger on another connection aborts the insert of the value named Match1, so the next
        // Apply fails partway.
        ASSERT_EQ(sqlite3_exec(other,
                               "CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = 'Match1' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    TStoreBatch second;
    AddMatchHistory(f.Store, second, "match 2");
    // Player names are queued after the history, so the failed apply must undo them as well.
    SavePlayerStats(second, {{"Ann", {1, 0}}}, 0);
    const std::size_t writes = second.Size();
    EXPECT_THROW(second.Apply(f.Store), ERegistryException);
    // A failed Apply keeps every write in the batch for the next try.
    EXPECT_EQ(second.Size(), writes);
    auto lines = ReadMatchHistory(f.Store);
    EXPECT_EQ(lines[0], "match 1");
    EXPECT_EQ(lines[1], "");
    // Neither the history nor the player name reached the store, because the apply is all or
    // nothing.
    EXPECT_FALSE(f.Store.ValueExists("Player Names\\PlayerName1"));

    // Reads through the kept batch see what it will write.
    TBatchReader through(second, f.Store);
    EXPECT_EQ(ReadMatchHistory(through)[0], "match 2");
    EXPECT_EQ(ReadMatchHistory(through)[1], "match 1");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((f.Folder / "user.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // With the trigger gone, the same batch applies in full and empties.
    second.Apply(f.Store);
    EXPECT_TRUE(second.Empty());
    lines = ReadMatchHistory(f.Store);
    EXPECT_EQ(lines[0], "match 2");
    EXPECT_EQ(lines[1], "match 1");
    EXPECT_EQ(f.Store.ReadString("Player Names\\PlayerName1", ""), "Ann,1,0");
}

// What a batch not applied yet will leave, read before the store: its last write to a
// value, a deleted key's values gone, any case of the names.
TEST(StoreBatch, ReadsThroughTheBatchBeforeTheStore)
{
    TStoreFixture f;
    f.Store.WriteValue("Player Names\\PlayerName2", "Bob,0,0");
    f.Store.WriteValue("Settings\\Sound", std::int32_t{1});
    f.Store.WriteValue("Settings\\Name", "old");
    TStoreBatch batch;
    batch.Write("Settings\\Name", "first");
    batch.DeleteKey("Player Names");
    // Deleting the key hides the stored PlayerName2, but a later write into the same key is still
    // read.
    batch.Write("Player Names\\PlayerName1", "Ann,1,0");
    // This names the same value as the first write in another case, so the later "last" is what is
    // read.
    batch.Write("SETTINGS\\name", "last");
    batch.Write("Settings\\Delay", std::int32_t{42});
    batch.Write("Settings\\Music", false);
    TBatchReader r(batch, f.Store);
    struct Case {
        const char* path;
        std::string text;
        std::int32_t number;
        bool flag;
    } cases[] = {
        {"Settings\\Name", "last", -1, true},            // a text that is no number reads the default
        {"Player Names\\PlayerName1", "Ann,1,0", -1, true},
        {"Player Names\\PlayerName2", "-", -1, true},    // its key is deleted
        {"Settings\\Delay", "42", 42, true},
        {"Settings\\Music", "0", 0, false},
        {"Settings\\Sound", "1", 1, true},               // untouched: from the store
        {"Settings\\Missing", "-", -1, true},
    };
    // Each value is read as text, integer and bool. An integer reads as its decimal text and false
    // reads as 0, while text that is no number gives the integer and bool defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(r.ReadString(c.path, "-"), c.text);
        EXPECT_EQ(r.ReadInteger(c.path, -1), c.number);
        EXPECT_EQ(r.ReadBool(c.path, true), c.flag);
    }
}

TEST(PlayerStats, CurrentFirstThenListOrder)
{
    // Stored text is the name, wins and losses joined by commas.
    const std::vector<TPlayerProfile> players{{"Ann", {1, 2}}, {"Bob", {3, 4}}, {"Cy", {0, 0}}};
    struct TCase {
        std::int32_t Current;
        std::vector<std::string> Stored;
    } cases[] = {
        {1, {"Bob,3,4", "Ann,1,2", "Cy,0,0"}},
        {-1, {"Ann,1,2", "Bob,3,4", "Cy,0,0"}},
        {0, {"Ann,1,2", "Bob,3,4", "Cy,0,0"}},
    };
    for (const TCase& c : cases) {
        TStoreFixture f;
        TStoreBatch batch;
        // Current 1 puts Bob first and the others keep list order. -1 leaves plain list order, and
        // so does 0, since Ann already leads.
        SavePlayerStats(batch, players, c.Current);
        batch.Apply(f.Store);
        for (std::size_t n = 0; n < c.Stored.size(); ++n)
            EXPECT_EQ(f.Store.ReadString("Player Names\\PlayerName" + std::to_string(n + 1), ""), c.Stored[n]);
        const auto loaded = LoadPlayerProfiles(f.Store);
        ASSERT_EQ(loaded.size(), 3u);
        // Loading gives back the stored order, so the first profile is the one saved first.
        EXPECT_EQ(PlayerProfileText(loaded[0]), c.Stored[0]);
    }
}

TEST(WinRatio, HalvesRoundToEven)
{
    struct TCase {
        std::int32_t Wins, Losses;
        int Percent;
    } cases[] = {{1, 7, 12}, {3, 5, 38}, {0, 0, -1}, {1, 1, 50}, {2, 1, 67}, {1, 2, 33}, {1, 199, 0}, {5, 0, 100}};
    // The result is the percent of wins among all games, with halves rounded to even. 1/8 is 12.5
    // and gives 12, 3/8 is 37.5 and gives 38, 1/200 is 0.5 and gives 0, and 2/3 gives 67; with no
    // games at all the result is -1.
    for (const TCase& c : cases)
        EXPECT_EQ(WinRatioPercent(c.Wins, c.Losses), c.Percent) << c.Wins << "/" << c.Losses;
}

TEST(RuleSettings, DefaultsStoredValuesAndRoundTrip)
{
    TStoreFixture f;
    // An empty store loads the defaults of TRuleSettings.
    EXPECT_EQ(LoadRuleSettings(f.Store), TRuleSettings{});

    // Any number other than 0 reads as true; the name matches without regard to case.
    f.Store.WriteValue("Settings\\Canasta required", std::int32_t{5});
    f.Store.WriteValue("Settings\\Number of Cards", std::int32_t{2});
    const TRuleSettings read = LoadRuleSettings(f.Store);
    EXPECT_TRUE(read.CanastaRequired);
    EXPECT_EQ(read.NumberOfCards, 2);

    TStoreBatch batch;
    SaveRuleSettings(batch, HoyleRules());
    // SaveRuleSettings queues 13 writes, none of which reach the store until Apply.
    EXPECT_EQ(batch.Size(), 13u);
    batch.Apply(f.Store);
    // HoyleRules must come back unchanged after the round trip through the store.
    EXPECT_EQ(LoadRuleSettings(f.Store), HoyleRules());
}

} // namespace

TEST(PlayerProfile, CountsThatAreNoNumbers)
{
    struct Case {
        const char* text;
        const char* name;
        int wins, losses;
    } cases[] = {
        {"Ann,3,4", "Ann", 3, 4},
        {"Ann,3,x", "Ann", 3, 0},
        {"Ann,x,4", "Ann", 0, 0},
        {"Ann,3", "Ann", 3, 0},
        {"no comma", "", 0, 0},
    };
    for (const Case& c : cases) {
        // A bad losses count gives 0 losses, and a bad wins count gives 0 for both counts. A
        // missing count reads as 0, and text with no comma gives an empty name.
        const TPlayerProfile p = ParsePlayerProfileText(c.text);
        EXPECT_EQ(p.Name, c.name) << c.text;
        EXPECT_EQ(p.Ratio.Wins, c.wins) << c.text;
        EXPECT_EQ(p.Ratio.Losses, c.losses) << c.text;
    }
}
