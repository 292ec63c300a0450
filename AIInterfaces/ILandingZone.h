// A landing zone as the bots' orders and plans reach it: a shore rectangle that answers
// random landing and beach points and its distance to a position. The strategic AI's zones
// implement it; while none exist, callers have no zone.
//
//   Pos2 p;                                   // (x, z)
//   if (zone->findLandingPosition(vehicle, p, 10.0f)) ...
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class ILandingZone
{
public:
    virtual ~ILandingZone() = default;

    // Points along the side opposite the beach until the vehicle's search map shows one free,
    // at most 20 tests; false leaves the last point drawn, untested, in out.
    virtual bool findLandingPosition(i32 vehicle, Pos2& out, f32 inset) const = 0;
    // A random point on the beach side.
    virtual bool getBeachPosition(i32 vehicle, Pos2& out) const = 0;
    // The squared distance from the position (y ignored) to the zone; 0 inside.
    virtual f32 getDistance(const Vec3& p) const = 0;
};
} // namespace vesk::tyr3::ai
