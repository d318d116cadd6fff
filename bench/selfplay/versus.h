// Two computer players against each other: the seats take turns through a
// mirror of the table, each seat keeping its own memory. Every seed is played
// twice with the levels swapped between the seats (duplicate deals).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace SelfPlay {

struct TVersusOptions {
    TComputerLevel LevelA = clExpert;
    TComputerLevel LevelB = clAdvanced;
    int Matches = 2;           // games in all; two per seed (levels swapped) unless A and B are one level
    std::uint64_t Seed = 1;    // pair p plays with seed Seed + p
    TRuleSettings Rules;
    int MaxTurnsPerHand = 250;
    int MaxReports = 20;
};

struct TVersusResult {
    int Matches = 0;
    int Hands = 0;
    int WinsA = 0;
    int WinsB = 0;
    int Draws = 0;
    double MarginSum = 0;      // level A's total minus level B's, summed over matches
    int OutA = 0;              // hands that level A ended by going out
    int OutB = 0;
    int Stalls = 0;
    int Violations = 0;
    int Crashes = 0;
    double Seconds = 0;
    std::vector<double> PairScores;       // level A's mean score (win 1, draw 1/2) per seed
    std::vector<double> FirstSeatScores;  // per game: the seat on the computer's side at the first deal
    std::vector<std::string> Reports;
};

TVersusResult RunVersus(const TVersusOptions& options);
std::string VersusSummary(const TVersusOptions& options, const TVersusResult& result);

} // namespace SelfPlay
