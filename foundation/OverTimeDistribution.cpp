/*
 * Keeps a curve as stored samples plus a bit per key point, so that reading needs no search for
 * keys; setKey stores through setSample and then rebuilds the lines between keys.
 */
#include "foundation/OverTimeDistribution.h"

namespace vesk::tyr3
{
OverTimeDistribution::OverTimeDistribution(f32 value) : base(value)
{
    samples.fill(value);
}

void OverTimeDistribution::setSample(u32 index, f32 value)
{
    if (index >= SampleCount) return;
    samples[index] = value;
    setPoints[index / 32] |= 1u << (index % 32);
}

void OverTimeDistribution::setKey(u32 index, f32 value)
{
    if (index >= SampleCount) return;
    setSample(index, value);
    recompute();
}

void OverTimeDistribution::recompute()
{
    // Sample 0 opens the first segment whether or not it is a key point.
    u32 from = 0;
    for (u32 i = 1; i < SampleCount; ++i)
    {
        if (!isKey(i)) continue;
        const f32 a = samples[from];
        const f32 b = samples[i];
        // With 0.7 at sample 0 and a key of 1.0 at 60, sample 30 becomes 0.7 + 0.3 * 30 / 60 =
        // 0.85.
        for (u32 j = from + 1; j < i; ++j)
            samples[j] = a + (b - a) * f32(j - from) / f32(i - from);
        from = i;
    }
    for (u32 j = from + 1; j < SampleCount; ++j)
        samples[j] = samples[from];
}
} // namespace vesk::tyr3
