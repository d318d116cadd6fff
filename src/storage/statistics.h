// The statistics kept in the settings store: two top-ten tables per level (hand and
// match results), the history of the last hundred matches and the player profiles
// with their wins and losses; also the thirteen stored rule values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/game_state.h"
#include "engine/services.h"
#include "storage/registry_enhanced.h"

inline constexpr int HighscoreRows = 10;
inline constexpr int HighscoreLevels = 4;  // Beginner, Advanced, Expert, network game
inline constexpr int MatchHistorySize = 100;
extern const char* const LevelNames[HighscoreLevels];

struct THighscoreEntry {
    std::int32_t Score = 0;
    std::string Date;
    std::string Name;
    bool operator==(const THighscoreEntry&) const = default;
};
using THighscoreLevel = std::array<THighscoreEntry, HighscoreRows>;  // rank 1 first
using THighscoreTable = std::array<THighscoreLevel, HighscoreLevels>;

enum THighscoreKind : int { hkHand = 0, hkMatch = 1 };

// The key of one level's table: "Expert" (hands) or "ExpertMatch" (matches).
std::string HighscoreKey(THighscoreKind kind, int level);
// The rank 1..10 a score enters at (below equal scores), or 0 when it is not above row 10.
int HighscoreRank(const THighscoreLevel& rows, std::int32_t score);
// Enters a score at its rank, rows below move down and row 10 drops out; the rank or 0.
int InsertHighscore(THighscoreLevel& rows, std::int32_t score, const std::string& date, const std::string& name);

// Writes and key deletions collected first and applied in order at the end, so that
// the writes of one end of a match go to the store together.
class TStoreBatch {
public:
    void Write(const std::string& path, const TSettingValue& value) { Ops_.push_back(TWrite{path, value}); }
    void DeleteKey(const std::string& key) { Ops_.push_back(TDelete{key}); }
    // Moves every operation of `later` to the end of this batch.
    void Append(TStoreBatch&& later);
    bool Empty() const { return Ops_.empty(); }
    std::size_t Size() const { return Ops_.size(); }
    // Applies every operation in order as one durable commit, all or nothing, and
    // empties the batch; throws ERegistryException when the commit fails, and then
    // keeps every operation to be applied again.
    void Apply(TRegistryEnhanced& store);

    // What the batch will leave at a value path: nothing when it does not touch it,
    // the value written last, or nullptr inside a value when a deleted key holds it.
    struct TFound {
        bool Touched = false;
        const TSettingValue* Value = nullptr;
    };
    TFound Find(const std::string& path) const;

private:
    struct TWrite {
        std::string Path;
        TSettingValue Value;
    };
    struct TDelete {
        std::string Key;
    };
    std::vector<std::variant<TWrite, TDelete>> Ops_;
};

// Reads through a batch not applied yet: its writes and deletions first, then the store.
class TBatchReader : public ISettingsReader {
public:
    TBatchReader(const TStoreBatch& batch, ISettingsReader& store) : Batch_(batch), Store_(store) {}
    bool ReadBool(const std::string& path, bool def) override;
    std::int32_t ReadInteger(const std::string& path, std::int32_t def) override;
    std::string ReadString(const std::string& path, const std::string& def) override;
    void BeginReads() override { Store_.BeginReads(); }
    void EndReads() override { Store_.EndReads(); }

private:
    const TStoreBatch& Batch_;
    ISettingsReader& Store_;
};

void LoadHighscores(ISettingsReader& r, THighscoreTable& hand, THighscoreTable& match);
// The ten rows of one level: Score, Name and Date of rows 1 to 10.
void SaveHighscoreLevel(TStoreBatch& out, THighscoreKind kind, int level, const THighscoreLevel& rows);

// "%s: %s - %s: %d - %d, winner: %s"; the winner is the player, the opponent or "Draw".
std::string MatchHistoryEntry(const std::string& dateTime, const std::string& player, const std::string& opponent,
                              std::int32_t playerTotal, std::int32_t opponentTotal);
std::string MatchHistoryPath(int index);
// The history moved down by one (the oldest drops out) with the entry as the newest.
void AddMatchHistory(ISettingsReader& r, TStoreBatch& out, const std::string& entry);
std::vector<std::string> ReadMatchHistory(ISettingsReader& r);

// "name,wins,losses".
std::string PlayerProfileText(const TPlayerProfile& p);
// "name,wins,losses"; a count that is not a whole number leaves it and the counts after it at 0.
TPlayerProfile ParsePlayerProfileText(const std::string& text);
std::vector<TPlayerProfile> LoadPlayerProfiles(ISettingsReader& r);
// The current profile as number 1, then the others in list order. Values with higher
// numbers stay; callers that may store fewer profiles delete the key first.
void SavePlayerStats(TStoreBatch& out, const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer);
inline constexpr const char* PlayerNamesKey = "Player Names";

// Wins out of all matches in per cent, halves rounded to the even number; -1 when
// no match was played.
int WinRatioPercent(std::int32_t wins, std::int32_t losses);

// The thirteen rule values: read with their defaults, written as the Rules dialog does.
TRuleSettings LoadRuleSettings(ISettingsReader& r);
void SaveRuleSettings(TStoreBatch& out, const TRuleSettings& rules);
// The rules the Hoyle Rules button sets.
TRuleSettings HoyleRules();
