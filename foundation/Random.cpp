/*
 * Draws random numbers from two unrelated sources: generator objects that advance a state modulo
 * 2^31 - 1, and one process-wide C-style sequence kept in an atomic. Normal values arise in pairs;
 * sample() parks the second in an unlocked spare shared by every generator, while sampleOwn()
 * bypasses it.
 */
#include "foundation/Random.h"

#include <atomic>
#include <cmath>

namespace vesk::tyr3
{
constinit RandomGenerator globalRandomGenerator{RandomGenerator::StartSeed};

namespace
{
// Main-thread state, as the program has it: no lock.
float normalSpare = 0.0f;
bool normalSpareSet = false;

std::atomic<u32> crtState{1}; // the C library's start seed

// One multiplication by a (a < 2^15) modulo 2^31 - 1 by the 16-bit split method. The
// final sum can pass 2^31, so it is taken in 64 bits.
i32 multiplySplit(i32 state, i32 a)
{
    i32 lo = state & 0xFFFF;
    i32 hi = state >> 16;
    lo = lo * a;
    hi = hi * a + (lo >> 16);
    lo = lo & 0xFFFF;
    // Modulo 2^31 - 1, 2^31 counts as 1, so the bits of hi from 15 up are added at the bottom; one
    // subtraction then suffices.
    i64 r = (i64(hi & 0x7FFF) << 16) + (hi >> 15) + lo - RandomGenerator::Modulus;
    if (r < 0) r += RandomGenerator::Modulus;
    return i32(r);
}
} // namespace

i32 RandomGenerator::step(i32 s)
{
    // Together the factors multiply by 630360016; each alone fits the 2^15 limit.
    return multiplySplit(multiplySplit(s, 24112), 26143);
}

// Without this, a normal sample after reseeding could still return a value from the earlier
// sequence.
void RandomGenerator::clearNormalSpare()
{
    normalSpare = 0.0f;
    normalSpareSet = false;
}

float RandomGenerator::sample(u32 kind, float p1, float p2)
{
    switch (kind)
    {
    case CRD_NONE:
        return p1;
    case CRD_UNIFORM:
        next();
        return float(unitInteger(state)) * (p2 - p1) * UnitScale + p1;
    case CRD_EXPONENTIAL:
        next();
        return -p1 * std::log(unitDraw(state));
    case CRD_NORMAL:
    {
        if (normalSpareSet)
        {
            normalSpareSet = false;
            return p1 + p2 * normalSpare;
        }
        float a, b, f;
        polarDraw(a, b, f);
        // Stored unscaled, so the call that uses it applies its own p1 and p2.
        normalSpare = b * f;
        normalSpareSet = true;
        return p1 + p2 * a * f;
    }
    default:
        return 0.0f;
    }
}

void RandomGenerator::polarDraw(float& a, float& b, float& f)
{
    float s;
    // Rejects points outside the unit circle, and the origin, where log(s) / s breaks down; each
    // try advances the state twice.
    do
    {
        next();
        a = 2.0f * unitDraw(state) - 1.0f;
        next();
        b = 2.0f * unitDraw(state) - 1.0f;
        s = a * a + b * b;
    } while (!(s > 0.0f && s <= 1.0f));
    f = std::sqrt(-2.0f * std::log(s) / s);
}

float RandomGenerator::sampleOwn(u32 kind, float p1, float p2)
{
    if (kind != CRD_NORMAL) return sample(kind, p1, p2);
    float a, b, f;
    polarDraw(a, b, f);
    return p1 + p2 * a * f;
}

int crtRand()
{
    // A failed exchange reloads old, so concurrent calls each take their own step. From state 1,
    // next is 2745024 and the result 41.
    u32 old = crtState.load(std::memory_order_relaxed), next;
    do
        next = old * 214013u + 2531011u;
    while (!crtState.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return int((next >> 16) & 0x7FFF);
}

void crtSrand(u32 seed)
{
    crtState.store(seed, std::memory_order_relaxed);
}
} // namespace vesk::tyr3
