/*
 * Folds per-type strengths and counts into a record, either as a weighted mean or as a plain sum,
 * with static helpers that zero and fill raw arrays.
 */
#include "ai/strategic/StrengthRecord.h"

namespace vesk::tyr3::ai
{
void StrengthRecord::blend(const f32 inStrengths[Types], const i32 inCounts[Types])
{
    const f32 n = f32(samples);
    const f32 k = 1.0f / (n + weight);
    for (size_t i = 0; i < size_t(Types); ++i)
    {
        // The factors n * k and k * weight sum to 1: with 3 samples and weight 1, k is 0.25, so
        // old 8 and new 4 give 6 + 1 = 7.
        strengths[i] = n * k * strengths[i] + k * weight * inStrengths[i];
        counts[i] = n * k * counts[i] + k * weight * f32(inCounts[i]);
    }
}

void StrengthRecord::add(const StrengthRecord& other)
{
    for (size_t i = 0; i < size_t(Types); ++i)
    {
        strengths[i] += other.strengths[i];
        counts[i] += other.counts[i];
    }
    samples += other.samples;
}

void StrengthRecord::clear()
{
    strengths.fill(0.0f);
    counts.fill(0.0f);
    samples = 0;
}

void StrengthRecord::accumulateStrengths(const f32* source, i32 index, f32* sums, i32* counts, i32 n)
{
    for (i32 i = 0; i < n; ++i)
        sums[i] += source[i];
    counts[index] += 1;
}

void StrengthRecord::clearStrengthArrays(f32* sums, i32* counts, i32 n)
{
    for (i32 i = 0; i < n; ++i)
    {
        sums[i] = 0.0f;
        counts[i] = 0;
    }
}
} // namespace vesk::tyr3::ai
