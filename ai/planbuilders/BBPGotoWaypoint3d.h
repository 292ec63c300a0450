// The aircraft's go-to-waypoint plan builder ("BBPGotoWaypoint3d", a variant of BBMoveTo): for
// a fly-to or 3-D patrol order, a single 3-D move to the order's next waypoint at the order's
// flight height, finished once the aircraft is within four times its bounding radius of it.
//
//   MoveTo3d(w, speed, speed, Position3d(w, radius4), drive mask, flight height)
//
// A running plan of the builder is handed back while the order is unchanged; a change of the
// order (its changed flag, cleared here) drops any running plan for a move to the new
// waypoint. A running plan of another builder is left installed (the bot replaces it with the
// new root). An order of another kind drops the plan and gets none; no next waypoint gets none.
#pragma once

#include "ai/planbuilders/BBPGotoWaypointBase.h"

namespace vesk::tyr3::ai
{
class BotOrder;

class BBPGotoWaypoint3d final : public BBPGotoWaypointBase
{
public:
    explicit BBPGotoWaypoint3d(i32 planId);

    BAPStatement* build(IBot* bot) override;

    // The height above ground and water the flights of the order keep; 0 for an order that is
    // no flight.
    static f32 flightHeightOf(BotOrder* order);
};
} // namespace vesk::tyr3::ai
