/*
 * Maps the statistics and the stored rules to value paths of the settings store and back. Reads go
 * through an ISettingsReader. Writes are only queued in a TStoreBatch until Apply runs them in
 * order inside one TStoreTransaction, and a TBatchReader reads values as a pending batch will
 * leave them. High-score rows must be sorted from rank 1 down, and the match history is a window
 * of 100 values that shifts by one for each added match.
 */
#include "storage/statistics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "storage/store_transaction.h"
#include "storage/registry_veltora.h"

const char* const LevelNames[HighscoreLevels] = {"Beginner", "Advanced", "Expert", "NetworkGame"};

std::string HighscoreKey(THighscoreKind kind, int level)
{
    // A level outside 0..3 falls back to the Beginner table; e.g. hkMatch with level 2 gives
    // "ExpertMatch".
    std::string key = LevelNames[level < 0 || level >= HighscoreLevels ? 0 : level];
    if (kind == hkMatch)
        key += "Match";
    return key;
}

int HighscoreRank(const THighscoreLevel& rows, std::int32_t score)
{
    // Rows must be sorted from the highest score down; a score not above row 10 does not enter.
    if (score <= rows[HighscoreRows - 1].Score)
        return 0;
    int p = HighscoreRows;
    // Climbs while the row above is lower, so a score stops below equal ones: with 100, 90 … 10,
    // both 85 and 90 enter at rank 3.
    while (p > 1 && rows[static_cast<std::size_t>(p - 2)].Score < score)
        --p;
    return p;
}

int InsertHighscore(THighscoreLevel& rows, std::int32_t score, const std::string& date, const std::string& name)
{
    const int p = HighscoreRank(rows, score);
    if (p == 0)
        return 0;
    // Shifts rows from the bottom up so each is copied before it is overwritten; the old row 10 is
    // lost.
    for (int i = HighscoreRows - 1; i > p - 1; --i)
        rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i - 1)];
    rows[static_cast<std::size_t>(p - 1)] = THighscoreEntry{score, date, name};
    return p;
}

void TStoreBatch::Apply(TRegistryEnhanced& store)
{
    // Operations are cleared only after Commit returns, so a throwing write or commit leaves them
    // all for a later Apply.
    TStoreTransaction group(store);
    for (const auto& op : Ops_) {
        if (const auto* w = std::get_if<TWrite>(&op))
            store.WriteValue(w->Path, w->Value);
        else
            store.DeleteKey(std::get<TDelete>(op).Key);
    }
    group.Commit();
    Ops_.clear();
}

void TStoreBatch::Append(TStoreBatch&& later)
{
    Ops_.insert(Ops_.end(), std::make_move_iterator(later.Ops_.begin()), std::make_move_iterator(later.Ops_.end()));
    later.Ops_.clear();
}

namespace {
bool SameText(const std::string& a, const std::string& b)
{
    // Compares byte by byte, ignoring case; the cast to unsigned char keeps std::tolower defined
    // for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

TStoreBatch::TFound TStoreBatch::Find(const std::string& path) const
{
    // Walks from the newest operation back, so the last write or a later key deletion decides.
    for (auto op = Ops_.rbegin(); op != Ops_.rend(); ++op) {
        if (const auto* w = std::get_if<TWrite>(&*op)) {
            if (SameText(w->Path, path))
                return {true, &w->Value};
            continue;
        }
        const std::string& key = std::get<TDelete>(*op).Key;
        // A deletion hides a path only at a backslash: deleting "Player Names" hides "Player
        // Names\PlayerName1", but deleting "Player" does not.
        if (path.size() > key.size() && path[key.size()] == '\\' && SameText(path.substr(0, key.size()), key))
            return {true, nullptr};
    }
    return {};
}

bool TBatchReader::ReadBool(const std::string& path, bool def)
{
    const TStoreBatch::TFound found = Batch_.Find(path);
    // Untouched paths go to the store; a deleted value or a non-numeric text gives the default.
    if (!found.Touched)
        return Store_.ReadBool(path, def);
    std::int32_t n = 0;
    if (!found.Value || (found.Value->IsText() && !ParseDecimal(found.Value->Text(), n)))
        return def;
    return found.Value->IsText() ? n != 0 : found.Value->Boolean();
}

std::int32_t TBatchReader::ReadInteger(const std::string& path, std::int32_t def)
{
    const TStoreBatch::TFound found = Batch_.Find(path);
    if (!found.Touched)
        return Store_.ReadInteger(path, def);
    std::int32_t n = def;
    // As in ReadBool, a deleted value or a non-numeric text gives the default; otherwise the
    // result is the parsed text or the integer.
    if (!found.Value || (found.Value->IsText() && !ParseDecimal(found.Value->Text(), n)))
        return def;
    return found.Value->IsText() ? n : found.Value->Integer();
}

std::string TBatchReader::ReadString(const std::string& path, const std::string& def)
{
    const TStoreBatch::TFound found = Batch_.Find(path);
    if (!found.Touched)
        return Store_.ReadString(path, def);
    if (!found.Value)
        return def;
    // A pending Boolean reads as "0" or "1".
    return found.Value->IsText() ? found.Value->Text() : std::to_string(found.Value->Integer());
}

namespace {
std::string Truncated(std::string s)
{
    if (s.size() > 255)
        s.resize(255);
    return s;
}
} // namespace

void LoadHighscores(ISettingsReader& r, THighscoreTable& hand, THighscoreTable& match)
{
    const TSettingsReads reads(r);
    for (int level = 0; level < HighscoreLevels; ++level) {
        for (THighscoreKind kind : {hkHand, hkMatch}) {
            // Paths look like "ExpertMatch\Score3"; a missing row reads as score 0 with empty
            // texts.
            const std::string key = HighscoreKey(kind, level) + "\\";
            THighscoreLevel& rows = (kind == hkHand ? hand : match)[static_cast<std::size_t>(level)];
            for (int i = 1; i <= HighscoreRows; ++i) {
                const std::string n = std::to_string(i);
                THighscoreEntry& e = rows[static_cast<std::size_t>(i - 1)];
                e.Score = r.ReadInteger(key + "Score" + n, 0);
                e.Name = Truncated(r.ReadString(key + "Name" + n, ""));
                e.Date = Truncated(r.ReadString(key + "Date" + n, ""));
            }
        }
    }
}

void SaveHighscoreLevel(TStoreBatch& out, THighscoreKind kind, int level, const THighscoreLevel& rows)
{
    // Writes all 30 values at the paths LoadHighscores reads, empty rows included.
    const std::string key = HighscoreKey(kind, level) + "\\";
    for (int i = 1; i <= HighscoreRows; ++i) {
        const std::string n = std::to_string(i);
        const THighscoreEntry& e = rows[static_cast<std::size_t>(i - 1)];
        out.Write(key + "Score" + n, e.Score);
        out.Write(key + "Name" + n, e.Name);
        out.Write(key + "Date" + n, e.Date);
    }
}

std::string MatchHistoryEntry(const std::string& dateTime, const std::string& player, const std::string& opponent,
                              std::int32_t playerTotal, std::int32_t opponentTotal)
{
    const std::string winner = playerTotal > opponentTotal   ? player
                               : playerTotal < opponentTotal ? opponent
                                                             : std::string("Draw");
    return dateTime + ": " + player + " - " + opponent + ": " + std::to_string(playerTotal) + " - " +
           std::to_string(opponentTotal) + ", winner: " + winner;
}

std::string MatchHistoryPath(int index)
{
    return "MatchHistory\\Match" + std::to_string(index);
}

std::vector<std::string> ReadMatchHistory(ISettingsReader& r)
{
    std::vector<std::string> lines;
    lines.reserve(MatchHistorySize);
    for (int i = 0; i < MatchHistorySize; ++i)
        lines.push_back(r.ReadString(MatchHistoryPath(i), ""));
    return lines;
}

void AddMatchHistory(ISettingsReader& r, TStoreBatch& out, const std::string& entry)
{
    // All lines are read before any write is queued, so old Match0 becomes Match1 and old Match99
    // is dropped; if r reads through this batch, entries queued earlier shift too.
    std::vector<std::string> lines = ReadMatchHistory(r);
    for (int i = MatchHistorySize - 2; i >= 0; --i)
        out.Write(MatchHistoryPath(i + 1), lines[static_cast<std::size_t>(i)]);
    out.Write(MatchHistoryPath(0), entry);
}

std::string PlayerProfileText(const TPlayerProfile& p)
{
    return p.Name + "," + std::to_string(p.Ratio.Wins) + "," + std::to_string(p.Ratio.Losses);
}

TPlayerProfile ParsePlayerProfileText(const std::string& text)
{
    TPlayerProfile p;
    // Without a comma the text gives a fresh profile; the name is everything before the first
    // comma.
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return p;
    p.Name = text.substr(0, comma);
    const std::string rest = text.substr(comma + 1);
    // Wins are the text up to the second comma, or the whole rest when there is none, which leaves
    // losses untouched; "North,3,4" gives 3 and 4, and "North,x,4" gives neither.
    const auto second = rest.find(',');
    std::int32_t wins = 0, losses = 0;
    if (ParseDecimal(rest.substr(0, second), wins)) {
        p.Ratio.Wins = wins;
        if (second != std::string::npos && ParseDecimal(rest.substr(second + 1), losses))
            p.Ratio.Losses = losses;
    }
    return p;
}

std::vector<TPlayerProfile> LoadPlayerProfiles(ISettingsReader& r)
{
    std::vector<TPlayerProfile> players;
    // Reads PlayerName1, 2, … until the first empty or missing text, so a gap ends the list.
    for (int n = 1;; ++n) {
        const std::string text = r.ReadString(std::string(PlayerNamesKey) + "\\PlayerName" + std::to_string(n), "");
        if (text.empty())
            break;
        players.push_back(ParsePlayerProfileText(text));
    }
    return players;
}

void SavePlayerStats(TStoreBatch& out, const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer)
{
    // An empty list writes nothing, leaving any stored profiles as they are.
    if (players.empty())
        return;
    const std::string prefix = std::string(PlayerNamesKey) + "\\PlayerName";
    const bool hasCurrent = currentPlayer >= 0 && currentPlayer < static_cast<std::int32_t>(players.size());
    int n = 1;
    // With three players and currentPlayer 2, numbers 1 to 3 hold players[2], [0] and [1]; an
    // out-of-range current player keeps list order.
    if (hasCurrent)
        out.Write(prefix + std::to_string(n++), PlayerProfileText(players[static_cast<std::size_t>(currentPlayer)]));
    for (std::size_t i = 0; i < players.size(); ++i)
        if (!hasCurrent || static_cast<std::int32_t>(i) != currentPlayer)
            out.Write(prefix + std::to_string(n++), PlayerProfileText(players[i]));
}

int WinRatioPercent(std::int32_t wins, std::int32_t losses)
{
    // Summing in 64 bits keeps wins + losses and wins * 100 from overflowing 32 bits.
    const std::int64_t total = static_cast<std::int64_t>(wins) + losses;
    if (total == 0)
        return -1;
    const std::int64_t n = static_cast<std::int64_t>(wins) * 100;
    std::int64_t q = n / total;
    std::int64_t r = n % total;
    if (r < 0) {  // a negative stored count: floor division
        r += total > 0 ? total : -total;
        --q;
    }
    // Rounds half to even by comparing twice the remainder with the divisor: 3 wins and 5 losses
    // give 300 / 8 = 37 r 4, a half, so odd 37 becomes 38; 1 win and 7 losses give 12 r 4 and stay
    // 12.
    const std::int64_t twice = 2 * r;
    const std::int64_t whole = total > 0 ? total : -total;
    if (twice > whole || (twice == whole && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

namespace {
// Each entry sets exactly one of Flag and Count; Load and Save pick the member by which one is
// non-null.
struct TRuleValue {
    const char* Path;
    bool TRuleSettings::*Flag;
    std::int32_t TRuleSettings::*Count;
};
// In the order the rules are read and written.
const TRuleValue RuleValues[] = {
    {"Settings\\Canasta Required", &TRuleSettings::CanastaRequired, nullptr},
    {"Settings\\Number of Canastas", nullptr, &TRuleSettings::NumberOfCanastas},
    {"Settings\\Number of Cards", nullptr, &TRuleSettings::NumberOfCards},
    {"Settings\\Add to Canasta", &TRuleSettings::AddToCanasta, nullptr},
    {"Settings\\Top Card Counts", &TRuleSettings::TopCardCounts, nullptr},
    {"Settings\\Initial Block", &TRuleSettings::InitialBlock, nullptr},
    {"Settings\\Natural Pair", &TRuleSettings::NaturalPair, nullptr},
    {"Settings\\Add Existing Meld", &TRuleSettings::AddExistingMeld, nullptr},
    {"Settings\\Draw Extra", &TRuleSettings::DrawExtra, nullptr},
    {"Settings\\Three Block", &TRuleSettings::ThreeBlock, nullptr},
    {"Settings\\Bonus Counts", &TRuleSettings::BonusCounts, nullptr},
    {"Settings\\Initial Block for Both", &TRuleSettings::InitialBlockForBoth, nullptr},
    {"Settings\\Wildcard Canasta", &TRuleSettings::WildcardCanasta, nullptr},
};
} // namespace

TRuleSettings LoadRuleSettings(ISettingsReader& r)
{
    // A missing value takes the default of a fresh TRuleSettings.
    const TRuleSettings defaults;
    TRuleSettings rules;
    for (const TRuleValue& v : RuleValues) {
        if (v.Flag)
            rules.*v.Flag = r.ReadBool(v.Path, defaults.*v.Flag);
        else
            rules.*v.Count = r.ReadInteger(v.Path, defaults.*v.Count);
    }
    return rules;
}

void SaveRuleSettings(TStoreBatch& out, const TRuleSettings& rules)
{
    for (const TRuleValue& v : RuleValues) {
        if (v.Flag)
            out.Write(v.Path, rules.*v.Flag);
        else
            out.Write(v.Path, rules.*v.Count);
    }
}

TRuleSettings HoyleRules()
{
    // Sets each of the thirteen values in RuleValues, so the result does not depend on their
    // defaults.
    TRuleSettings r;
    r.AddToCanasta = false;
    r.TopCardCounts = true;
    r.InitialBlock = true;
    r.InitialBlockForBoth = true;
    r.NaturalPair = false;
    r.AddExistingMeld = false;
    r.DrawExtra = true;
    r.ThreeBlock = false;
    r.CanastaRequired = false;
    r.BonusCounts = false;
    r.WildcardCanasta = false;
    r.NumberOfCanastas = 2;
    r.NumberOfCards = 2;
    return r;
}
