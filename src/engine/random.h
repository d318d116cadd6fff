// The program-wide random generator: xoshiro256** seeded through splitmix64.
#pragma once

#include <cstdint>

class TRandom {
public:
    explicit TRandom(std::uint64_t seed = 0x5eed5eedULL) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Reseeds from a high-resolution clock, unless a fixed seed was locked in.
    void Randomize();
    // Tests and the self-play harness fix the seed: Randomize() then keeps the sequence.
    void LockSeed(std::uint64_t seed)
    {
        Seed(seed);
        Locked_ = true;
    }
    void Unlock() { Locked_ = false; }
    bool Locked() const { return Locked_; }

    std::uint64_t Next();
    // 0 .. n-1; 0 when n <= 0.
    int Random(int n);
    // [0, 1)
    double RandomReal();

private:
    std::uint64_t S_[4]{};
    bool Locked_ = false;
};

// The one generator the program draws from.
TRandom& ProgramRandom();
