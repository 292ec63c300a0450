// Strengths and unit counts per combat-strength type: a running blend of samples (each
// strategic object keeps one per side for the enemy it sees) or a sum over many records.
//
//   record.blend(strengths, counts);   // with no samples yet the record takes them unchanged
//   total.add(record);
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/Types.h"

#include <array>

namespace vesk::tyr3::ai
{
class StrengthRecord
{
public:
    static constexpr i32 Types = CSTNumberOfTypes;

    // Weighs the new values by weight against the samples already held; the sample count
    // stays as it is.
    void blend(const f32 inStrengths[Types], const i32 inCounts[Types]);
    void add(const StrengthRecord& other);
    // Strengths, counts and samples to 0; the weight stays.
    void clear();

    // The census's gathering of blend inputs: sums[i] += source[i] for i < n, one more count
    // under index.
    static void accumulateStrengths(const f32* source, i32 index, f32* sums, i32* counts, i32 n);
    // The census's fresh start: sums[i] = 0 and counts[i] = 0 for i < n.
    static void clearStrengthArrays(f32* sums, i32* counts, i32 n);

    f32 getWeight() const { return weight; }
    void setWeight(f32 w) { weight = w; }
    i32 getSamples() const { return samples; }
    void setSamples(i32 n) { samples = n; }
    f32 getStrength(i32 type) const { return validType(type) ? strengths[size_t(type)] : 0.0f; }
    f32 getCount(i32 type) const { return validType(type) ? counts[size_t(type)] : 0.0f; }

private:
    static bool validType(i32 type) { return type >= 0 && type < Types; }

    f32 weight = 1.0f;
    std::array<f32, Types> strengths{};
    std::array<f32, Types> counts{};
    i32 samples = 0;
};
} // namespace vesk::tyr3::ai
