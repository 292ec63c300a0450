// A curve over 0 .. 100 percent, kept as 101 samples: particle values over a particle's
// life, engine torque over the engine level, gear ratios over the gear position. Key
// points set with setKey are joined by straight lines; setSample stores one sample alone.
//
//   OverTimeDistribution torque(1.0f);
//   torque.setKey(0, 0.7f);
//   torque.setKey(60, 1.0f);   // samples 1 .. 59 now rise from 0.7 to 1.0, 61 .. 100 stay 1.0
//   float share = torque.at(42.5f);
#pragma once

#include "foundation/Types.h"

#include <array>

namespace vesk::tyr3
{
struct OverTimeDistribution
{
    static constexpr u32 SampleCount = 101;
    f32 base = 0.0f;
    std::array<f32, SampleCount> samples{};
    // Bit i: sample i is a key point.
    std::array<u32, 4> setPoints{};

    explicit OverTimeDistribution(f32 base = 0.0f);
    // Stores the sample and marks it a key point; the other samples stay.
    void setSample(u32 index, f32 value);
    // setSample, then recompute.
    void setKey(u32 index, f32 value);
    // Fills the samples between key points by straight lines from sample 0 on; after the
    // last key point its value holds to sample 100.
    void recompute();
    bool isKey(u32 index) const
    {
        return index < SampleCount && (setPoints[index / 32] >> (index % 32)) & 1u;
    }
    // Where a percent falls among the samples: the sample before it and the share of the way
    // to the next (-1 at and beyond the ends, which hold the end sample). Taken once for the
    // several curves read at one percent.
    struct Place
    {
        u32 index;
        f32 fraction;
    };
    static Place placeOf(f32 percent)
    {
        if (!(percent > 0.0f)) return {0, -1.0f};
        if (percent >= 100.0f) return {100, -1.0f};
        const u32 i = u32(percent);
        return {i, percent - f32(i)};
    }
    f32 at(Place place) const
    {
        if (place.fraction < 0.0f) return samples[place.index];
        const f32 f = place.fraction;
        return (1.0f - f) * samples[place.index] + f * samples[place.index + 1];
    }
    // The value at percent x (0 <= x <= 100), interpolated between neighbouring samples;
    // outside that range the nearest end holds. Inline: particles read several a frame.
    f32 at(f32 percent) const
    {
        if (!(percent > 0.0f)) return samples[0];
        if (percent >= 100.0f) return samples[100];
        const u32 i = u32(percent);
        const f32 f = percent - f32(i);
        return (1.0f - f) * samples[i] + f * samples[i + 1];
    }
};
} // namespace vesk::tyr3
