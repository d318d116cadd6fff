// Network self-play: two engines, each the other's partner, linked through
// the real command framing, dispatcher and replay. Each seat is played by
// the automatic player; after every move both tables are compared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/net_tokens.h"
#include "harness.h"

namespace SelfPlay {

struct TNetworkOptions {
    int Matches = 1;
    int MaxHands = 0;          // stop after this many hands in all (0: no limit)
    std::uint64_t Seed = 1;
    TRuleSettings Rules;
    TPolicy Policy = TPolicy::Planned;  // how the automatic player of both seats moves
    int MaxTurnsPerHand = 250;
    int MaxReports = 20;
};

struct TNetworkResult {
    int Matches = 0;
    int Hands = 0;
    int HostWins = 0;
    int GuestWins = 0;
    int Draws = 0;
    long Commands = 0;         // commands that crossed the link
    long Compares = 0;         // comparisons of the two tables
    int Desyncs = 0;           // comparisons that found the tables apart
    int Refused = 0;           // commands of the honest partner that were refused
    int Violations = 0;        // consistency checks that failed after a command or move
    int Crashes = 0;
    int PolicyStuck = 0;
    int Stalls = 0;
    double Seconds = 0;
    std::array<long, NetTokenCount> TokenCounts{};  // commands sent, by token
    std::vector<std::string> Reports;
};

TNetworkResult RunNetwork(const TNetworkOptions& options);
std::string NetworkSummary(const TNetworkOptions& options, const TNetworkResult& result);

} // namespace SelfPlay
