/*
 * Rates how urgently a bot should move and names the point it should head for, with one pair of
 * update and getTarget per kind of order. The list kinds keep the current point at the front of
 * their waypoints: update drops, rotates or moves that point, and getTarget reads whatever is at
 * the front afterwards. The two also share the inherited flags: blocked is read as input, while
 * changed and arrived report what the update did. Ground routes answer a block by moving or
 * dropping the point where they can; patrols and flights rate 0.0 and leave the flag set.
 */
#include "ai/BotOrders.h"

#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// NaN and anything up to 5.0 give 5.0.
f32 atLeastFive(f32 r)
{
    return r > 5.0f ? r : 5.0f;
}

f32 horizontalDistance2(const Vec3& a, const Vec3& b)
{
    const f32 dx = a.x - b.x;
    const f32 dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The reach radius: the order's radius rounded up plus the bot's vehicle radius.
f32 reachRadius(f32 radius, IBot* bot)
{
    // A radius of 5.2 and a vehicle radius of 2.0 give 6 + 2 = 8. Without a bot only the rounded
    // radius counts.
    return std::ceil(radius) + (bot ? bot->getVehicleRadius() : 0.0f);
}

u32 orderSideOf(IBot* bot)
{
    // Without a bot the area is asked about side 0.
    return bot ? bot->getSide() : 0;
}

// Moves the waypoint to a random point of the area for the bot's side; y stays.
void reposition(Vec3& position, IStrategicArea& area, IBot* bot)
{
    // The area answers in the ground plane, so the y of the Vec2 is the world z.
    Vec2 p;
    area.getRandomPosition(orderSideOf(bot), 0.9f, p);
    position.x = p.x;
    position.z = p.y;
}

template <class Points> bool refuseEmpty(const Points& positions, const char* kind)
{
    // True means refused, and create then returns null before anything is built.
    if (!positions.empty()) return false;
    KV_LOG_ERROR << kind << ": a patrol needs at least one position";
    return true;
}
} // namespace

// ---- WaypointOrder

WaypointOrder::WaypointOrder(f32 r, u32 issuer, const std::list<Vec3>& positions, i32 lastAreaIndex)
    : issuer(issuer)
{
    radius = atLeastFive(r);
    for (const Vec3& p : positions)
        waypoints.push_back({p, -1});
    // back() on an empty list is undefined, hence the test.
    if (!waypoints.empty()) waypoints.back().areaIndex = lastAreaIndex;
}

WaypointOrder::WaypointOrder(f32 r, u32 issuer, const std::list<OrderWaypoint>& waypoints)
    : issuer(issuer), waypoints(waypoints)
{
    radius = atLeastFive(r);
}

f32 WaypointOrder::update(const Vec3& position, IBot* bot)
{
    // An order without waypoints counts as done at once; the test also protects front() below.
    if (waypoints.empty())
    {
        arrived = true;
        return 0.0f;
    }
    const f32 reach = reachRadius(radius, bot);
    const f32 reach2 = reach * reach;
    OrderWaypoint& w = waypoints.front();
    f32 d2 = horizontalDistance2(position, w.position);
    IStrategicArea* area = findStrategicArea(w.areaIndex);

    if (waypoints.size() > 1)
    {
        // Removing the front leaves w dangling, so nothing may touch w afterwards in this call.
        // blocked is cleared because it concerned the dropped point, not the next one.
        const auto removeCurrent = [&]
        {
            waypoints.pop_front();
            changed = true;
            blocked = false;
        };
        if (d2 < reach2)
            removeCurrent();
        else if (area && area->isInside(position))
            removeCurrent();
        else if (area && blocked)
        {
            // A blocked point with an area gets another spot in that area and stays in the route;
            // one without an area is skipped, so it can't hold up the rest.
            reposition(w.position, *area, bot);
            blocked = false;
        }
        else if (!area && blocked)
            removeCurrent();
        // At most one waypoint goes per update, and the last one is never removed here, only rated
        // below.
        return 1.0f;
    }

    if (d2 < reach2)
    {
        arrived = true;
        blocked = false;
        return 0.0f;
    }
    f32 v = 1.0f;
    if (area)
    {
        const u32 side = orderSideOf(bot);
        // Tested before isInside, so being inside an area with a nonzero status does not bring the
        // rating to 0.0.
        if (area->getStatus(side) != 0)
            v = 2.0f;
        else if (area->isInside(position))
        {
            v = 0.0f;
            d2 = 0.0f;
        }
        else
        {
            const f32 k = area->getRadius(side);
            // Takes the area's squared radius off the squared distance. The result may be
            // negative, which counts as arrived and rates at the 0.1 floor.
            d2 -= k * k;
        }
        if (blocked)
        {
            reposition(w.position, *area, bot);
            blocked = false;
        }
    }
    else
    {
        // Without an area there is no other spot to try, so a blocked last point rates 0.0 and
        // blocked stays set.
        v = blocked ? 0.0f : 1.0f;
    }
    // The rating fades near the goal. With a reach of 7, reach2 is 49: at distance 9, d2 is 81,
    // below 98, so the order has arrived, and the ratio 81 / 196 gives about 0.41 of v. From
    // distance 14 on v counts in full.
    arrived = d2 < 2.0f * reach2;
    const f32 ratio = d2 / (4.0f * reach2);
    return ratio > 1.0f ? v : v * std::max(ratio, 0.1f);
}

bool WaypointOrder::getTarget(Vec3* out)
{
    if (waypoints.empty()) return false;
    *out = waypoints.front().position;
    return true;
}

void WaypointOrder::getWaypoints(std::list<Vec3>& out) const
{
    for (const OrderWaypoint& w : waypoints)
        out.push_back(w.position);
}

// ---- PatrolOrder

PatrolOrder::PatrolOrder(f32 r, u32 pointCount, const std::list<Vec3>& positions)
    : pointCount(pointCount), waypoints(positions)
{
    radius = atLeastFive(r);
}

PatrolOrder* PatrolOrder::create(f32 radius, u32 pointCount, const std::list<Vec3>& positions)
{
    if (refuseEmpty(positions, "PatrolOrder")) return nullptr;
    // Null can also mean that the memory for the order could not be had.
    return new (std::nothrow) PatrolOrder(radius, pointCount, positions);
}

f32 PatrolOrder::update(const Vec3& position, IBot* bot)
{
    if (blocked || waypoints.empty()) return 0.0f;
    // Measured on the ground within the reach the ground plans stop at (the radius rounded up
    // plus the bot's own), as the waypoint order measures: a point given above or below the
    // ground, or a walk ending at the edge of its reach, would otherwise leave the bot standing
    // short of the point for good.
    const f32 reach = reachRadius(radius, bot);
    if (horizontalDistance2(position, waypoints.front()) < reach * reach)
    {
        // Moves the front node to the end without copying: A, B, C becomes B, C, A. A single point
        // stays where it is, but changed is still set.
        waypoints.splice(waypoints.end(), waypoints, waypoints.begin());
        changed = true;
    }
    return 1.0f;
}

bool PatrolOrder::getTarget(Vec3* out)
{
    if (waypoints.empty()) return false;
    *out = waypoints.front();
    return true;
}

// ---- FlyToOrder

FlyToOrder::FlyToOrder(f32 r, f32 verticalTolerance, f32 parameter, u32 issuer,
                       const std::list<Vec3>& positions)
    : verticalTolerance(verticalTolerance), parameter(parameter), issuer(issuer), waypoints(positions)
{
    radius = r;
}

f32 FlyToOrder::update(const Vec3& position, IBot*)
{
    if (blocked) return 0.0f;
    if (waypoints.empty())
    {
        arrived = true;
        return 0.0f;
    }
    const Vec3& w = waypoints.front();
    const f32 d = horizontalDistance2(position, w);
    const f32 dy = position.y - w.y;
    const f32 y = dy * dy;
    const f32 r2 = radius * radius;
    const f32 h2 = verticalTolerance * verticalTolerance;
    // The last waypoint is never dropped. Inside both limits the rating falls with the distance:
    // radius 10, tolerance 10, 6 away on the ground and 8 in height give (64 + 36) / 200 = 0.5.
    if (waypoints.size() == 1) return d < r2 && y < h2 ? (y + d) / (h2 + r2) : 1.0f;

    if ((d < r2 && y < h2) || lastDistance < d)
    {
        waypoints.pop_front();
        changed = true;
    }
    lastDistance = d;
    return d < r2 && h2 < y ? (y + d) / (h2 + r2) : 1.0f;
}

bool FlyToOrder::getTarget(Vec3* out)
{
    if (waypoints.empty()) return false;
    *out = waypoints.front();
    return true;
}

// ---- Patrol3dOrder

Patrol3dOrder::Patrol3dOrder(f32 r, f32 verticalTolerance, f32 parameter, u32 parameterWord,
                             const std::list<Vec3>& positions)
    : verticalTolerance(verticalTolerance), parameter(parameter), parameterWord(parameterWord),
      waypoints(positions)
{
    radius = r;
}

Patrol3dOrder* Patrol3dOrder::create(f32 radius, f32 verticalTolerance, f32 parameter, u32 parameterWord,
                                     const std::list<Vec3>& positions)
{
    if (refuseEmpty(positions, "Patrol3dOrder")) return nullptr;
    return new (std::nothrow) Patrol3dOrder(radius, verticalTolerance, parameter, parameterWord, positions);
}

f32 Patrol3dOrder::update(const Vec3& position, IBot*)
{
    if (blocked || waypoints.empty()) return 0.0f;
    const Vec3& w = waypoints.front();
    // Plain radius here, neither rounded up nor widened by the vehicle's, and the height must fit
    // as well.
    if (horizontalDistance2(position, w) < radius * radius && std::fabs(position.y - w.y) < verticalTolerance)
    {
        waypoints.splice(waypoints.end(), waypoints, waypoints.begin());
        changed = true;
    }
    return 1.0f;
}

bool Patrol3dOrder::getTarget(Vec3* out)
{
    if (waypoints.empty()) return false;
    *out = waypoints.front();
    return true;
}

// ---- HoldPositionGoal

f32 HoldPositionGoal::update(const Vec3& p, IBot*)
{
    // The target follows the bot, so getTarget answers the place of the latest update and the 0.0
    // rating asks for no movement.
    position = p;
    changed = true;
    return 0.0f;
}

bool HoldPositionGoal::getTarget(Vec3* out)
{
    *out = position;
    return true;
}

// ---- LandingZoneGoal

LandingZoneGoal::LandingZoneGoal(ILandingZone* zone, f32 distance, i32 searchMapIndex, i32 creatorKind,
                                 const std::list<RouteWaypoint>& waypoints, ILandingZone** creatorRecord)
    : searchMapIndex(searchMapIndex), creatorKind(creatorKind), zone(zone), waypoints(waypoints)
{
    radius = atLeastFive(distance);
    // Written even when zone is null, which clears the caller's record.
    if (creatorRecord) *creatorRecord = zone;
}

f32 LandingZoneGoal::update(const Vec3& position, IBot* bot)
{
    if (!waypoints.empty())
    {
        RouteWaypoint& w = waypoints.front();
        const f32 reach = reachRadius(radius, bot);
        const auto removeCurrent = [&]
        {
            waypoints.pop_front();
            changed = true;
            blocked = false;
        };
        if (horizontalDistance2(position, w.position) < reach * reach)
            removeCurrent();
        else if (IStrategicArea* area = findStrategicArea(w.areaIndex))
        {
            if (area->isInside(position))
                removeCurrent();
            else if (blocked)
            {
                reposition(w.position, *area, bot);
                blocked = false;
            }
        }
        else if (blocked)
            removeCurrent();
        // When the last waypoint has just gone, the same update goes on to rate the zone.
        if (!waypoints.empty()) return 1.0f;
    }
    if (!zone) return 0.0f;
    const f32 d = zone->getDistance({position.x, position.z});
    const bool near = d < NearZone;
    changed = near != nearZone;
    // Selects the point getTarget asks for: at 12 from the zone distanceLeft is 12 and a landing
    // position is sought, at 9 it is 0 and the beach is.
    nearZone = near;
    distanceLeft = near ? 0.0f : d;
    return 1.0f;
}

bool LandingZoneGoal::getTarget(Vec3* out)
{
    if (!waypoints.empty())
    {
        *out = waypoints.front().position;
        return true;
    }
    if (!zone) return false;
    Vec2 p;
    // nearZone comes from the latest update and starts false, so before any update a landing
    // position is asked for. *out is overwritten even when nothing is found; only the return value
    // tells whether it can be used.
    const bool found = nearZone ? zone->getBeachPosition(searchMapIndex, p)
                                : zone->findLandingPosition(searchMapIndex, p, LandingInset);
    *out = Vec3(p.x, 0.0f, p.y);
    return found;
}

void LandingZoneGoal::appendWaypointPositions(std::list<Vec3>& out) const
{
    for (const RouteWaypoint& w : waypoints)
        out.push_back(w.position);
}
} // namespace vesk::tyr3::ai
