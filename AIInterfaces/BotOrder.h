// The base of a bot's orders and move goals (where to go and how much it wants to): the bot
// owns its order and deletes it through this base when it gets another. The movement
// behaviours ask the order every evaluation for an urgency (update) and for the point to head
// for (getTarget); the order consumes or rotates its waypoints as the bot reaches them.
//
//   bot->setOrder(new WaypointOrder(5.0f, 1, {target}, -1));
//   f32 urgency = bot->getOrder()->update(position, bot);
//   Vec3 next;
//   if (bot->getOrder()->getTarget(&next)) ...
//
// Kinds: 1 waypoints, 2 patrol, 3 landing zone without a route, 4 landing zone with a route,
// 6 fly-to, 7 3-D patrol, 8 hold position. Other names of the operations:
//   rate = update, getTargetPosition / getNextWaypoint = getTarget, getType = getKind,
//   setRepositionRequested / setSuspended = setBlocked, isRepositionRequested = isBlocked,
//   getMinDistance / getMinDist = getRadius, isDone = arrived, setMoveGoal = IBot::setOrder.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBot;

// The kinds getKind answers.
enum MoveOrderKind : u32
{
    MOMove = 1,
    MOPatrol = 2,
    MOLandingZone = 3,
    MOLandingZoneRoute = 4,
    MOFlyTo = 6,
    MOPatrol3d = 7,
    MOPosition = 8,
};

class BotOrder
{
public:
    // 0: frees the waypoints.
    virtual ~BotOrder() = default;
    // 1: advances the order for a bot standing at position; the urgency, 0.0 for nothing to do.
    virtual f32 update(const Vec3& position, IBot* bot) = 0;
    // 2: the current waypoint; false when there is none.
    virtual bool getTarget(Vec3* out) = 0;
    // 3
    virtual u32 getKind() = 0;
    // 4, 5: the current waypoint is blocked (set by the bot's obstacle update, cleared by the
    // order when it handles it).
    virtual bool setBlocked(bool on) { return blocked = on; }
    virtual bool isBlocked() { return blocked; }
    // 6: the reach radius.
    virtual f32 getRadius() { return 0.0f; }
    // A landing order whose target is its zone's beach (no longer a random point of the zone).
    virtual bool isBeachLanding() { return false; }

    // Set whenever the current waypoint changes; the behaviours clear it once they took it.
    bool changed = true;
    // Nothing left to approach.
    bool arrived = false;
    bool blocked = false;
    f32 radius = 0.0f;
};
} // namespace vesk::tyr3::ai
