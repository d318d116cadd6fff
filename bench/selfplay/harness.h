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
#include "judge.h"
#include "rule_sets.h"

namespace SelfPlay {

// How the automatic player moves: with a plan, or by clicking at random
// (with the plan finishing a turn that the clicks did not end).
enum class TPolicy { Planned, RandomClicks };

struct TOptions {
    TComputerLevel Level = clBeginner;  // the computer player's level
    TPolicy Policy = TPolicy::Planned;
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
    // Set up on the first deal's table before the first check (the checks' own test).
    std::function<void(TVelEngine&)> StartPosition;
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

bool ParsePolicy(const std::string& text, TPolicy& policy);

TResult Run(const TOptions& options);
std::string SummaryLine(const TOptions& options, const TResult& result);

// Why the player, to move in a running hand, cannot go on; empty when a draw,
// the End Hand button, taking back the pile or the melds, a discard or going
// out is open. With nothing to undo in the meld phase the turn must be able to
// end as it stands: every position Undo All returns to was judged when reached.
std::string StrandedReason(TVelEngine& e);
// The player's side after a pending take emptied the hand with black threes on
// the table and the rest of the pile joined it: nothing to undo, no discard.
void SetUpStrandedPosition(TVelEngine& e);

} // namespace SelfPlay
