// The soldier's go-to-waypoint builder ("BBPGotoWaypointInfantery"): the soldier stands up,
// then walks a path move to the next waypoint of a move or patrol order.
//
//   InfoWrapperPosition(w)
//     Serial
//       SoldierPose   standing, while True
//       MoveTo        path move to w at maxSpeed; goal distance: the order's radius
//
// The move's finish condition: for a move order none (False: the order's next change ends
// it); for a patrol the soldier's horizontal position within a radius of w: the order's
// radius up to 50 in the fresh tree, at least 50 in the tree that replaces a running plan.
// When the order moves on to a waypoint within 4 x maxSpeed of the one the running plan heads
// for, the running plan stays. Without the pose statement the wrapper holds the move alone.
#pragma once

#include "ai/planbuilders/BBPGotoWaypointBase.h"

namespace vesk::tyr3::ai
{
class BBPGotoWaypointInfantery final : public BBPGotoWaypointBase
{
public:
    explicit BBPGotoWaypointInfantery(i32 planId);

    BAPStatement* build(IBot* bot) override;

    // The patrol move's arrival radius for the order's radius (a NaN radius: itself fresh, 50
    // in the update tree).
    static f32 patrolRadius(f32 orderRadius, bool update);

protected:
    // Within 4 x speed (on squares, edge included).
    bool keepsRunningPlan(f32 distanceSquared, f32 speed) const override;
    BAPStatement* assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind, const Vec3& w,
                               bool update) override;
};
} // namespace vesk::tyr3::ai
