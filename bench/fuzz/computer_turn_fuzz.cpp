// libFuzzer target: the position fuzzer of the computer players. The input's
// bytes choose a position at the start of a computer turn (bench/selfplay/
// positions.h) and each level plays one turn from it, judged by the rule judge
// of the self-play harness and the game judge. A problem prints the position
// in the tests' card notation and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "positions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The turns draw from a generator seeded by the whole input.
    std::uint64_t seed = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 0x100000001b3ULL;
    SelfPlay::TByteChoices choices(data, size);
    const SelfPlay::TPositionTurns turns = SelfPlay::PlayPositionTurns(choices, seed);
    if (turns.Problems.empty())
        return 0;
    for (const std::string& problem : turns.Problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    std::fprintf(stderr, "%s\n", turns.Position.c_str());
    std::abort();
}
