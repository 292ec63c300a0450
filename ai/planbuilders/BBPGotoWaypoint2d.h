// The ground-vehicle go-to-waypoint builder ("BBPGotoWaypoint2d"): the plan that drives a tank
// or a car along the bot's move or patrol order to its next waypoint w.
//
//   InfoWrapperPosition (w)
//     MoveToFinding w at the vehicle's speed, drive mask       (alone, or with a separate look:)
//     LookAhead 5 degrees, look mask, never ends               Parallel (move, look-ahead)
//
// The move's finish condition and path distance, by order kind (minDist: the order's radius;
// a maximum keeps its first operand on a tie or NaN):
//   patrol  fresh: Position(w, max(radius4, minDist)); update: Position(w, max(50, minDist));
//           path distance minDist
//   move    fresh: Position(w, 1.0); update: False (the order's change ends it);
//           path distance 0.5 x minDist
// When the order moves on while the plan runs, a new waypoint farther than 4 x speed from the
// one the plan heads for keeps the running plan; a nearer one replaces it by the update tree.
#pragma once

#include "ai/planbuilders/BBPGotoWaypointBase.h"

namespace vesk::tyr3::ai
{
class BBPGotoWaypoint2d final : public BBPGotoWaypointBase
{
public:
    explicit BBPGotoWaypoint2d(i32 planId);

    BAPStatement* build(IBot* bot) override;

protected:
    bool keepsRunningPlan(f32 distanceSquared, f32 speed) const override;
    BAPStatement* assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind, const Vec3& w,
                               bool update) override;
};
} // namespace vesk::tyr3::ai
