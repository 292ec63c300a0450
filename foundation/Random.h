// The program's random numbers.
//
// RandomGenerator is the small multiplicative congruential generator (state x 630360016
// mod 2^31 - 1) behind weapon deviation, emitters, spawn choices and bot decisions; the
// process-wide globalRandomGenerator starts from a fixed seed, so every run draws the same
// sequence. sample() draws from the "RandomDistribution" kinds of the scripts.
//
// crtRand/crtSrand are the program's rand/srand, so that every platform draws the same
// sequence from a seed: one program-wide linear congruential generator (x 214013 + 2531011, bits 16..30,
// RAND_MAX 32767). Never call the host C library's rand.
//
//   float spread = globalRandomGenerator.sample(CRD_UNIFORM, -1.0f, 1.0f);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3
{
enum RandomDistributionType : u32
{
    CRD_NONE = 0,
    CRD_UNIFORM = 1,
    CRD_EXPONENTIAL = 2,
    CRD_NORMAL = 3,
};

class RandomGenerator
{
public:
    static constexpr i32 Modulus = 0x7FFFFFFF; // 2^31 - 1
    static constexpr i32 StartSeed = 1973272912;
    static constexpr float UnitScale = 5.96046448e-8f; // 2^-24

    constexpr explicit RandomGenerator(i32 seed = StartSeed) : state(seed) {}

    // One step; answers and keeps the new state.
    i32 next()
    {
        state = step(state);
        return state;
    }
    // A draw of the given kind; kinds 0 and above 3 do not step.
    float sample(u32 kind, float p1, float p2);
    // As sample, but a normal draw neither takes nor leaves the shared second value: the
    // result depends on this generator's state alone.
    float sampleOwn(u32 kind, float p1, float p2);

    i32 getState() const { return state; }
    void setState(i32 s) { state = s; }

    // state x 630360016 mod (2^31 - 1), as two 16-bit split multiplications (24112, 26143).
    static i32 step(i32 state);
    // The integer k = ((state >> 7) | 1) + 1 of a unit draw, in [2, 2^24].
    static i32 unitInteger(i32 state) { return ((state >> 7) | 1) + 1; }
    // k x 2^-24: in [2^-23, 1], never 0.
    static float unitDraw(i32 state) { return float(unitInteger(state)) * UnitScale; }

    // The normal distribution's cached second value is shared process-wide.
    static void clearNormalSpare();

private:
    // One polar draw: a point (a, b) of the unit disc and the factor that makes a and b
    // normal values.
    void polarDraw(float& a, float& b, float& f);

    i32 state;
};

// Seeded with RandomGenerator::StartSeed before any code runs; never reseeded.
extern constinit RandomGenerator globalRandomGenerator;

// The C library's rand/srand, one generator for the program (thread-safe).
constexpr int CrtRandMax = 32767;
int crtRand();
void crtSrand(u32 seed);
} // namespace vesk::tyr3
