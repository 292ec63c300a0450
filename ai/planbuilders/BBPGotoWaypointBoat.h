// The boat's go-to-waypoint builder ("BBPGotoWaypointBoat"): the plan that sails a boat along
// the bot's move or patrol order, or to its landing zone. A running plan of the builder is kept
// while the order is unchanged; any change drops it and builds anew, even for the same point.
//
//   move       InfoWrapperPosition(w) (move part: MoveToFinding w, never arriving by itself)
//   patrol     InfoWrapperPosition(w)
//                Serial
//                  Parallel (MoveToFinding w within max(radius4, minDist) [, LookAhead])
//                  ResetControls (all groups)
//   landing    the order asked twice, the second point w used; off the beach as a move;
//   at beach   InfoWrapperPosition(w)
//                Serial
//                  While True
//                    Parallel (MoveToDirect w, never ending [, LookAhead],
//                              TriggerContinously PIPitch held, mask 2)
// The move part: the move alone, or the move and a LookAhead in a parallel node when the
// boat looks with another input than it steers with. Path distance: the order's radius.
#pragma once

#include "ai/planbuilders/BBPGotoWaypointBase.h"

namespace vesk::tyr3::ai
{
class BBPGotoWaypointBoat final : public BBPGotoWaypointBase
{
public:
    explicit BBPGotoWaypointBoat(i32 planId);

    BAPStatement* build(IBot* bot) override;

private:
    BAPStatement* assembleMove(IBot* bot, const WaypointVehicle& vehicle, const Vec3& w) const;
    BAPStatement* assemblePatrol(IBot* bot, const WaypointVehicle& vehicle, const Vec3& w) const;
    BAPStatement* assembleBeachLanding(IBot* bot, const WaypointVehicle& vehicle, const Vec3& w) const;
};
} // namespace vesk::tyr3::ai
