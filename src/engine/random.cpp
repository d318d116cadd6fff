/*
 * Produces a seeded stream of 64-bit values and derives bounded integers and reals from it. Seed
 * expands one seed into the four state words by stepping SplitMix, Next scrambles and advances
 * that state, and Random and RandomReal each consume Next. ProgramRandom hands out one
 * function-local instance, so all its callers advance the same sequence.
 */
#include "random.h"

#include <chrono>

namespace {
std::uint64_t SplitMix(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must lie in 1..63, since a k of 0 would shift by 64; the callers pass 7 and 45.
std::uint64_t Rotl(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}
} // namespace

void TRandom::Seed(std::uint64_t seed)
{
    std::uint64_t x = seed;
    for (auto& s : S_)
        s = SplitMix(x);
}

void TRandom::Randomize()
{
    if (Locked_)
        return;
    Seed(static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

std::uint64_t TRandom::Next()
{
    const std::uint64_t result = Rotl(S_[1] * 5, 7) * 9;
    const std::uint64_t t = S_[1] << 17;
    S_[2] ^= S_[0];
    S_[3] ^= S_[1];
    S_[1] ^= S_[2];
    S_[0] ^= S_[3];
    S_[2] ^= t;
    S_[3] = Rotl(S_[3], 45);
    return result;
}

int TRandom::Random(int n)
{
    if (n <= 0)
        return 0;
    // Lemire's multiply-shift with rejection: no modulo bias.
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    std::uint64_t x = Next() >> 32;
    std::uint64_t m = x * range;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < range) {
        // Only the upper 32 bits of Next are used. Example: n = 6 gives a threshold of (2^32 - 6)
        // % 6 = 4, so draws whose low word is 0..3 are redrawn, each of 0..5 keeps an equal share,
        // and the result is m >> 32.
        const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ULL - range) % range);
        while (low < threshold) {
            x = Next() >> 32;
            m = x * range;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(m >> 32);
}

double TRandom::RandomReal()
{
    // The top 53 bits scaled by 2^-53 give multiples of 2^-53 from 0 up to, but never reaching, 1.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

TRandom& ProgramRandom()
{
    static TRandom instance;
    return instance;
}
