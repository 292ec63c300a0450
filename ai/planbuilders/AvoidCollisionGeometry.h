// What the avoid-collision builders share: the bot's vehicle and the obstacle as a build reads
// them, the horizontal vector steps (2-D vectors (x, y) stand for the world's (x, z)) and the
// side step of the aircraft and soldier builders.
//
//   avoid::Mover own, other;
//   if (!own.read(bot->getVehicleHandle(), true) || !other.read(obstacle, false)) return nullptr;
//   const avoid::SideStep step = avoid::sideStep(own, other);   // target, speed, side
//
// Main thread only; nothing here keeps state.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiMobileComponentBase;
class AiUnitEntry;
class BAPCondition;

namespace avoid
{
// 30 degrees in radians.
constexpr f32 TurnAngle = 0.5235988f;
// The cosine below which an obstacle counts as coming head-on.
constexpr f32 HeadOnCosine = -0.2588f;
// The sine and cosine of the 45-degree side steps.
constexpr f32 Diagonal = 0.7071f;
// The part of the speed a slowed step keeps.
constexpr f32 SlowFactor = 0.3f;

// An object that moves: its entry and mobile part; for the bot's own vehicle also its speed,
// search type and drive mask (bit 31 fills the upper word).
struct Mover
{
    AiUnitEntry* entry = nullptr;
    AiMobileComponentBase* mobile = nullptr;
    f32 maxSpeed = 0.0f;
    i32 vehicleNumber = -1;
    u64 driveMask = 0;

    // False when the handle names no entry or the entry has no mobile part; the bot's own
    // vehicle (own) needs its control part too.
    bool read(AiHandle handle, bool own);
    // Position and velocity in the horizontal plane.
    Vec2 position() const;
    Vec2 velocity() const;
};

// -1, 0 or 1.
inline f32 sign(f32 x)
{
    return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f;
}
// (x cos a - y sin a, y cos a + x sin a).
Vec2 rotated(const Vec2& v, f32 a);
// v unchanged when its squared length lies within 2^-23 of 1; zero when the squared length is
// below 2^-46; else v / |v|.
Vec2 normalised(const Vec2& v);
// (v.y, -v.x): v turned by -90 degrees.
inline Vec2 rightOf(const Vec2& v)
{
    return Vec2(v.y, -v.x);
}

// Whether a unit direction d crosses the side vector n: the angle between n (normalised) and d
// differs from 90 degrees by more than 20 degrees. A zero vector makes the angle 90 degrees.
bool crossesSide(const Vec2& n, const Vec2& d);

// The side step away from an obstacle of the aircraft and soldier builders: from P along the
// velocity V turned by 45 degrees towards the side away from the obstacle, slowed unless the
// obstacle lies in the quarter behind. An obstacle crossing the course turns to the +45-degree
// side, slowed.
struct SideStep
{
    Vec2 P, V, N;
    Vec2 target;
    bool slowed = true;
    // Where the obstacle lies across the course: D . N.
    f32 side = 0.0f;
};
SideStep sideStep(const Mover& own, const Mover& obstacle);

// The free rectangle of the search type's map around p; false, both corners p, without search
// maps, for an unused search type or outside the map.
bool passableRect(i32 vehicleNumber, const Vec2& p, Vec2& min, Vec2& max);
// The side of a search-map cell of the search type; 1 without search maps or for an unused type.
f32 cellSize(i32 vehicleNumber);

// Or(time, arrival): true once duration has passed or arrival holds. Each allocation is
// checked; a missing condition is left out; without the Or node the conditions are deleted
// and null is answered.
BAPCondition* timeOrArrival(f32 duration, BAPCondition* arrival);
} // namespace avoid
} // namespace vesk::tyr3::ai
