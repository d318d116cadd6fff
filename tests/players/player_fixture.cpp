/*
 * Tries seeds from 1 upward until the first RandomReal() lands in [low, high), throwing
 * logic_error if none does.
 */
#include "player_fixture.h"

#include <stdexcept>

std::uint64_t SeedWithFirstReal(double low, double high)
{
    for (std::uint64_t seed = 1; seed < 100000; ++seed) {
        TRandom r(seed);
        const double x = r.RandomReal();
        if (x >= low && x < high)
            return seed;
    }
    throw std::logic_error("no seed found");
}
