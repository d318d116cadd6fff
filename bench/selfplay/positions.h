// The position fuzzer of the computer players: random positions at the start
// of a computer turn, such as a hand can reach (late hands, short and empty
// stocks, frozen piles, red threes in the pile, black threes and pairs in the
// hand, melds and canastas with wild cards up to the cap) under random
// combinations of the thirteen rule toggles. Every position is one the game
// judge (engine/game_judge.h) takes at a turn's start; each level plays one
// turn from it, judged by the rule judge of the self-play runs and the game
// judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/random.h"

namespace SelfPlay {

// Where a position's choices come from.
class TChoices {
public:
    virtual ~TChoices() = default;
    // 0 .. n - 1; 0 when n <= 1.
    virtual int Below(int n) = 0;
    // A seed for a generator of many small choices (the shuffle of the cards).
    virtual std::uint64_t Seed() = 0;
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int p) { return Below(100) < p; }
};

// Choices from a seeded generator.
class TSeededChoices : public TChoices {
public:
    explicit TSeededChoices(std::uint64_t seed) : Random_(seed) {}
    int Below(int n) override { return n > 1 ? Random_.Random(n) : 0; }
    std::uint64_t Seed() override { return Random_.Next(); }

private:
    TRandom Random_;
};

// Choices from a fuzzer's input: each choice takes the next byte (a seed the
// next eight); past the input's end a generator seeded by the input's length
// chooses.
class TByteChoices : public TChoices {
public:
    TByteChoices(const std::uint8_t* data, std::size_t size);
    int Below(int n) override;
    std::uint64_t Seed() override;

private:
    const std::uint8_t* Data_;
    std::size_t Size_;
    std::size_t At_ = 0;
    TRandom Random_;
};

// One position and the turns of the three levels from it.
struct TPositionTurns {
    std::string Position;               // the position in the tests' card notation
    std::vector<std::string> Problems;  // each with the level that met it
    int Turns = 0;
    bool TookPile = false;   // some level took the pile (or its top card)
    bool HandEnded = false;  // some level ended the hand
};

// Builds a position from the choices and plays one turn of each level from it.
TPositionTurns PlayPositionTurns(TChoices& choices, std::uint64_t turnSeed);

struct TPositionOptions {
    std::uint64_t Seed = 1;  // position p is built from seed Seed + p
    long Positions = 1000;
    int MaxReports = 10;     // violations printed in full, with their position
};

struct TPositionResult {
    long Positions = 0;
    long Turns = 0;
    long Violations = 0;
    long Crashes = 0;
    long Takes = 0;      // positions where some level took the pile
    long HandEnds = 0;   // positions where some level ended the hand
    double Seconds = 0;
    std::map<std::string, long> Kinds;  // violations by level and kind
    std::vector<std::string> Reports;
};

TPositionResult RunPositions(const TPositionOptions& options);
std::string PositionSummary(const TPositionOptions& options, const TPositionResult& result);

} // namespace SelfPlay
