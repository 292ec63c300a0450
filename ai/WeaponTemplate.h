// The AI's record of one weapon kind (console object "weaponTemplate"): how it fires, at
// which ranges, which player inputs activate and fire it, how strong it is against each kind
// of target, and the ballistics the first weapon of the kind reports.
//
//   weaponTemplate.create kv_rifle
//   weaponTemplate.maxRange 300
//   weaponTemplate.setStrength Infantry 40
#pragma once

#include "AIInterfaces/AiEnumerations.h"

#include <vector>

namespace vesk::tyr3::ai
{
class WeaponTemplate
{
public:
    // strengthCount: entries of the strength table (the manager's count, 6).
    explicit WeaponTemplate(i32 strengthCount);

    // Stores the values once: false, changing nothing, when the ballistics are known. A
    // non-zero exit velocity set by script stays.
    bool storeBallistics(f32 dragValue, f32 gravity, f32 velocity, i32 material, i32 rounds, i32 refill);

    f32 getDeviationCorrectionTime() const { return deviationCorrectionTime; }
    // Also sets the rate: 1 / time, 0 for a time of 0.
    void setDeviationCorrectionTime(f32 time);

    bool getIsThrown() const { return isThrown; }
    void setIsThrown(bool on) { isThrown = on; }

    // Entries outside the table are refused with a log line (the getter answers 0).
    i32 getStrength(i32 type) const;
    void setStrength(i32 type, i32 value);
    i32 getStrengthCount() const { return i32(strengths.size()); }

    bool burst = false;
    // Rounds of a burst; outside 1 to 9 a burst is up to 10 rounds.
    i32 burstLength = 0;
    bool indirect = false;
    bool ballisticsKnown = false;
    bool isThrown = false;
    bool healing = false;
    bool useAimerOnly = false;
    i32 projectileMaterial = -1;
    i32 refillRate = 0;
    i32 initialRounds = 0;
    f32 drag = 0.0f;
    f32 minRange = 0.0f;
    f32 maxRange = 0.0f;
    f32 projectileRadius = 0.0f; // a whole number
    f32 soundSphereRadius = 0.0f;
    f32 exitVelocity = 0.0f;
    f32 gravityModifier = 0.0f;
    f32 deviation = 5.0f;
    f32 deviationCorrectionTime = 10.0f;
    f32 deviationCorrectionRate = 0.1f;
    // No input until a script names one.
    PlayerInputMap weaponActivate = PINoInput;
    PlayerInputMap weaponFire = PINoInput;

private:
    std::vector<i32> strengths;
};
} // namespace vesk::tyr3::ai
