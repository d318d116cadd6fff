// The writes of a match end: high-score tables of every level, match history and
// player profiles, a few hundred values, each its own durable transaction or all of
// them in one group (one durable commit).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "storage/registry_veltora.h"
#include "storage/statistics.h"
#include "storage/store_transaction.h"

namespace {

const char* const kLevels[] = {"Beginner", "Advanced", "Expert", "NetworkGame"};

struct TBenchStore {
    std::string Folder;
    std::unique_ptr<TRegistryVeltora> Store;

    TBenchStore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltora-bench-XXXXXX").string();
        Folder = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        Store = std::make_unique<TRegistryVeltora>(TStoreFiles{Folder + "/user.db", Folder + "/machine.db"});
        Store->Key = kVeltoraKey;
    }
    ~TBenchStore()
    {
        Store.reset();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

// 4 levels x 60 high-score values + 40 match-history values + 10 profiles = 290 writes.
int WriteMatchEnd(TRegistryVeltora& s, int round, bool changeAll)
{
    int writes = 0;
    const int salt = changeAll ? round : 0;
    for (const char* level : kLevels) {
        for (const std::string& table : {std::string(level), std::string(level) + "Match"}) {
            for (int i = 1; i <= 10; ++i) {
                const std::string n = std::to_string(i);
                s.WriteValue(table + "\\Score" + n, std::int32_t{5000 - i * 100 + salt});
                s.WriteValue(table + "\\Name" + n, "Player " + n);
                s.WriteValue(table + "\\Date" + n, "2026-12-" + std::to_string(1 + (i + salt) % 28));
                writes += 3;
            }
        }
    }
    for (int i = 1; i <= 40; ++i, ++writes)
        s.WriteValue("MatchHistory\\Match" + std::to_string(i), "Player," + std::to_string(5000 + i + round) + ",Expert");
    for (int i = 1; i <= 10; ++i, ++writes)
        s.WriteValue("Player Names\\PlayerName" + std::to_string(i), "Player " + std::to_string(i) + ",3,4");
    return writes;
}

void BM_MatchEndWrites(benchmark::State& state)
{
    TBenchStore b;
    const bool changeAll = state.range(0) != 0;
    const bool grouped = state.range(1) != 0;
    int round = 0;
    WriteMatchEnd(*b.Store, round++, true);
    int writes = 0;
    for (auto _ : state) {
        std::optional<TStoreTransaction> group;
        if (grouped)
            group.emplace(*b.Store);
        writes = WriteMatchEnd(*b.Store, round++, changeAll);
        if (group)
            group->Commit();
    }
    state.counters["writes"] = writes;
}
// First argument 1: every value changes; 0: only the match history changes (the usual
// case). Second argument 1: all writes in one group (one commit); 0: a commit each.
BENCHMARK(BM_MatchEndWrites)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

// A match end as the game writes it: a new hand and match high score (both tables of
// one level rewritten), the hundred history values shifted down by one and the
// profiles, collected by the statistics routines and applied as one batch.
void BM_MatchEndThroughStatistics(benchmark::State& state)
{
    TBenchStore b;
    THighscoreLevel rows{};
    for (int i = 0; i < HighscoreRows; ++i)
        rows[static_cast<std::size_t>(i)] = {5000 - i * 100, "2026-12-16", "Player"};
    std::vector<TPlayerProfile> players;
    for (int i = 1; i <= 10; ++i)
        players.push_back({"Player " + std::to_string(i), {i, i + 1}});
    {
        TStoreBatch start;
        for (int i = 0; i < MatchHistorySize; ++i)
            start.Write(MatchHistoryPath(i), "16.12.26 18:00: Player - Computer: 5000 - 4000, winner: Player");
        start.Apply(*b.Store);
    }
    int round = 0;
    std::size_t values = 0;
    for (auto _ : state) {
        TStoreBatch batch;
        InsertHighscore(rows, 6000 + round, "2026-12-16", "Player");
        SaveHighscoreLevel(batch, hkHand, 2, rows);
        SaveHighscoreLevel(batch, hkMatch, 2, rows);
        AddMatchHistory(*b.Store, batch,
                        MatchHistoryEntry("16.12.26 18:00", "Player", "Computer", 5000 + round, 4000));
        ::SavePlayerStats(batch, players, 0);
        values = batch.Size();
        batch.Apply(*b.Store);
        ++round;
    }
    state.counters["writes"] = static_cast<double>(values);
}
BENCHMARK(BM_MatchEndThroughStatistics)->Unit(benchmark::kMillisecond);

void BM_StartupReads(benchmark::State& state)
{
    TBenchStore b;
    WriteMatchEnd(*b.Store, 0, true);
    // 1: the reads run as one batch (as the window's start-up runs them).
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        if (batch)
            b.Store->BeginReads();
        for (const char* level : kLevels)
            for (int i = 1; i <= 10; ++i)
                benchmark::DoNotOptimize(b.Store->ReadInteger(std::string(level) + "\\Score" + std::to_string(i), 0));
        // Missing values take the fallback to the older key.
        for (int i = 1; i <= 40; ++i)
            benchmark::DoNotOptimize(b.Store->ReadString("Sound\\Missing" + std::to_string(i), ""));
        if (batch)
            b.Store->EndReads();
    }
}
BENCHMARK(BM_StartupReads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
