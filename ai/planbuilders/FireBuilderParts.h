// What the plan builders read of an AI object's parts, and their random range and 2-D
// vector operations. The parts: the template settings behind a
// part's unit (the Mobile template's search-map number and speed, the ControlInfo template's
// input masks, the Cover template's cover points and their values). Each goes part -> its
// object -> the object's unit -> the unit's AI template -> the plug-in of the kind.
//
//   const i32 map = partVehicleNumber(mobilePart);           // -1 when the template sets none
//   const bool moveAndAim = (partDriveMask(c) & partAimMask(c)) == 0;
//
// A missing link (no part, no unit, no plug-in of the kind) answers the plug-in's default:
// -1 for the vehicle number, 0 for speeds, masks, counts and values, the origin for points.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Random.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
// One step of the generator: a float in (min, max], k x (max - min) x 2^-24 + min with k the
// step's unit integer (2 to 2^24), so never min itself and max for k = 2^24.
inline f32 nextInRange(RandomGenerator& generator, f32 min, f32 max)
{
    return f32(RandomGenerator::unitInteger(generator.next())) * (max - min) * RandomGenerator::UnitScale + min;
}
// v scaled to unit length: left as it is within 1.1920929e-7 of unit length, zero when its
// squared length is below that.
inline Vec3 unitVectorOrZero(Vec3 v)
{
    v.normalize();
    return v;
}
// The vector from p0 to p.
inline Vec2 vectorTo(const Vec2& p0, const Vec2& p)
{
    return {p.x - p0.x, p.y - p0.y};
}
// t x b + (1 - t) x a; t is not clamped, so outside 0..1 it extrapolates.
inline Vec2 vec2Lerp(const Vec2& a, const Vec2& b, f32 t)
{
    const f32 s = 1.0f - t;
    return {t * b.x + s * a.x, t * b.y + s * a.y};
}

class AiPlugInComponent;
class AiUnitEntry;

// The Mobile template's vehicleNumber and maxSpeed.
i32 partVehicleNumber(const AiPlugInComponent* mobilePart);
f32 partMaxSpeed(const AiPlugInComponent* mobilePart);
// The ControlInfo template's drive, aim and look masks (one bit per input id below 32).
u32 partDriveMask(const AiPlugInComponent* controlPart);
u32 partAimMask(const AiPlugInComponent* controlPart);
u32 partLookMask(const AiPlugInComponent* controlPart);
// Whether the ControlInfo template looks sideways with another input than it steers with
// (lookHorizontalControl differs from driveTurnControl); false without one.
bool partLookSeparate(const AiPlugInComponent* controlPart);
// A 32-bit template mask as a statement's control mask: bit 31 fills the upper word.
inline u64 widenedControlMask(u32 mask)
{
    return u64(i64(i32(mask)));
}
// The cover points of the object's Cover template: their number, point k's position and
// direction in the object's frame, and the two values beside it (the extents to its right
// and to its left). Indexes outside 0 .. count - 1 answer zeros.
i32 coverPointCount(const AiUnitEntry* object);
Vec3 coverPointPosition(const AiUnitEntry* object, i32 k);
Vec3 coverPointDirection(const AiUnitEntry* object, i32 k);
f32 partCoverValueA(const AiPlugInComponent* coverPart, i32 k);
f32 partCoverValueB(const AiPlugInComponent* coverPart, i32 k);
// The Physical template's combat strength type; infantry without one.
i32 partCombatType(const AiPlugInComponent* physicalPart);
// Whether the object's Unit template has alwaysTargetSoldier set.
bool alwaysTargetsSoldier(const AiUnitEntry* object);
// The Cover template's coverValue; 0 without one.
f32 coverValueOf(const AiUnitEntry* object);
} // namespace vesk::tyr3::ai
