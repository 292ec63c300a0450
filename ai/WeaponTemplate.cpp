/*
 * Fills and guards one weapon record: ballistics are taken once, the correction rate follows its
 * time, and the strength table is bounds-checked on both read and write.
 */
#include "ai/WeaponTemplate.h"

#include "ai/AITemplatePlugIn.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
// A negative count gives an empty table instead of a huge size from the cast.
WeaponTemplate::WeaponTemplate(i32 strengthCount) : strengths(size_t(std::max(strengthCount, 0)), 0) {}

bool WeaponTemplate::storeBallistics(f32 dragValue, f32 gravity, f32 velocity, i32 material, i32 rounds,
                                     i32 refill)
{
    if (ballisticsKnown) return false;
    drag = dragValue;
    gravityModifier = gravity;
    if (exitVelocity == 0.0f) exitVelocity = velocity;
    projectileMaterial = material;
    initialRounds = rounds;
    refillRate = refill;
    ballisticsKnown = true;
    return true;
}

void WeaponTemplate::setDeviationCorrectionTime(f32 time)
{
    deviationCorrectionTime = time;
    // A time of 0.5 gives a rate of 2; writing the time field directly would leave the old rate.
    deviationCorrectionRate = time == 0.0f ? 0.0f : 1.0f / time;
}

i32 WeaponTemplate::getStrength(i32 type) const
{
    if (!checkStrengthIndex(type, getStrengthCount(), "weaponTemplate", "getStrength")) return 0;
    return strengths[size_t(type)];
}

void WeaponTemplate::setStrength(i32 type, i32 value)
{
    if (checkStrengthIndex(type, getStrengthCount(), "weaponTemplate", "setStrength"))
        strengths[size_t(type)] = value;
}
} // namespace vesk::tyr3::ai
