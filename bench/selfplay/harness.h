// Headless self-play: whole matches of the computer player against an
// automatic local player that moves only through the player's own entry
// points, with the table checked after every move.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/random.h"

namespace SelfPlay {

struct TOptions {
    int Level = 0;            // the computer player's level (0, 1, 2)
    int Matches = 1;          // complete matches to play
    int MaxHands = 0;         // stop after this many hands in all (0: no limit)
    std::uint64_t Seed = 1;   // match m plays with seed Seed + m
    TRuleSettings Rules;
    int MaxTurnsPerHand = 250;  // a hand longer than this is cut and counted as a stall
    int MaxReports = 20;        // violations printed in full
    bool Verbose = false;
    bool SaveRoundTrip = false;  // save, load and save again after every move
    std::string SaveFolder;      // where to write every SaveEvery-th saved position
    int SaveEvery = 0;
};

struct TResult {
    int Matches = 0;
    int Hands = 0;
    int PlayerWins = 0;
    int ComputerWins = 0;
    int Draws = 0;
    double MarginSum = 0;  // computer total - player total, summed over matches
    int Stalls = 0;
    int Violations = 0;
    int Crashes = 0;
    int PolicyStuck = 0;   // turns the automatic player could not finish legally
    double Seconds = 0;
    int SavedPositions = 0;  // positions saved and read back
    int SaveFiles = 0;       // files written to SaveFolder
    std::vector<std::string> Reports;
};

// Parses a rule set: a preset name ("default", "two", "strict", "loose"),
// optionally followed by ",Field=value" pairs naming any of the thirteen
// fields (booleans 0/1/true/false). Returns false with a message on error.
bool ParseRules(const std::string& text, TRuleSettings& rules, std::string& error);
std::vector<std::string> RulePresetNames();
bool ParseLevel(const std::string& text, int& level);
const char* LevelName(int level);

TResult Run(const TOptions& options);
std::string SummaryLine(const TOptions& options, const TResult& result);

} // namespace SelfPlay
