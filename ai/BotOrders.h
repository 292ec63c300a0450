// The kinds of bot order and move goal. A bot holds one (IBot::setOrder); its movement
// behaviours call update for the urgency and getTarget for the point to head for.
//
//   bot->setOrder(new WaypointOrder(r, 1, {target}, -1));            // console "botMoveTo"
//   bot->setOrder(new FlyToOrder(r, r, r, 1, {target}));             // the same for aircraft
//   if (PatrolOrder* patrol = PatrolOrder::create(r, n + 1, points))  // null: no points
//       bot->setOrder(patrol);
//   bot->setOrder(new HoldPositionGoal(position));                   // the idle order
//
// Distances to waypoints are horizontal (x, z) and squared, compared with squared radii; a
// waypoint's area index names a strategic area (IStrategicAreas.h), -1 none.
// Main thread only.
#pragma once

#include "AIInterfaces/BotOrder.h"

#include <list>

namespace vesk::tyr3::ai
{
class ILandingZone;

struct OrderWaypoint
{
    Vec3 position;
    i32 areaIndex = -1;
};

// A waypoint of a landing route; the same record as an order waypoint.
using RouteWaypoint = OrderWaypoint;

// Kind 1: waypoints on the ground, the last one held; radius at least 5.0.
class WaypointOrder final : public BotOrder
{
public:
    // One waypoint per position without an area; the last one gets lastAreaIndex.
    WaypointOrder(f32 radius, u32 issuer, const std::list<Vec3>& positions, i32 lastAreaIndex);
    WaypointOrder(f32 radius, u32 issuer, const std::list<OrderWaypoint>& waypoints);

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 1; }
    f32 getRadius() override { return radius; }
    void getWaypoints(std::list<Vec3>& out) const;

    // 1 a console command gave the order, 2 the strategic AI.
    u32 issuer;
    std::list<OrderWaypoint> waypoints;
};

// Kind 2: loops through its points; never arrives. Radius at least 5.0.
class PatrolOrder final : public BotOrder
{
public:
    // Null, with a log line, for an empty list: a patrol needs a point.
    static PatrolOrder* create(f32 radius, u32 pointCount, const std::list<Vec3>& positions);

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 2; }
    f32 getRadius() override { return radius; }
    void getWaypoints(std::list<Vec3>& out) const
    {
        out.insert(out.end(), waypoints.begin(), waypoints.end());
    }

    u32 pointCount;
    std::list<Vec3> waypoints;

private:
    PatrolOrder(f32 radius, u32 pointCount, const std::list<Vec3>& positions);
};

// Kind 6: waypoints in the air; a waypoint the aircraft moves away from is dropped.
class FlyToOrder final : public BotOrder
{
public:
    FlyToOrder(f32 radius, f32 verticalTolerance, f32 parameter, u32 issuer,
               const std::list<Vec3>& positions);

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 6; }
    f32 getRadius() override { return radius; }
    void getWaypoints(std::list<Vec3>& out) const
    {
        out.insert(out.end(), waypoints.begin(), waypoints.end());
    }

    f32 verticalTolerance;
    // Squared horizontal distance to the current waypoint at the previous update.
    f32 lastDistance = 1.0e9f;
    f32 parameter;
    u32 issuer;
    std::list<Vec3> waypoints;
};

// Kind 7: a patrol in the air, reached within the radius and the vertical tolerance.
class Patrol3dOrder final : public BotOrder
{
public:
    // Null, with a log line, for an empty list.
    static Patrol3dOrder* create(f32 radius, f32 verticalTolerance, f32 parameter, u32 parameterWord,
                                 const std::list<Vec3>& positions);

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 7; }
    f32 getRadius() override { return radius; }
    void getWaypoints(std::list<Vec3>& out) const
    {
        out.insert(out.end(), waypoints.begin(), waypoints.end());
    }

    f32 verticalTolerance;
    f32 parameter;
    u32 parameterWord;
    std::list<Vec3> waypoints;

private:
    Patrol3dOrder(f32 radius, f32 verticalTolerance, f32 parameter, u32 parameterWord,
                  const std::list<Vec3>& positions);
};

// Kind 8, the idle order: holds the bot where it was last rated; never draws it anywhere.
class HoldPositionGoal final : public BotOrder
{
public:
    explicit HoldPositionGoal(const Vec3& position) : position(position) {}

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 8; }

    Vec3 position;
};

// Kind 4: a route of waypoints tagged with areas, then a landing zone. Rates 1.0 while it
// has a route or a zone; without a zone it rates 0.0 and has no target once the route is
// done. The blocked flag is the reposition request.
class LandingZoneGoal final : public BotOrder
{
public:
    // zone is not owned (null: none); the distance is raised to at least 5.0. The zone is
    // stored into *creatorRecord when given.
    LandingZoneGoal(ILandingZone* zone, f32 distance, i32 searchMapIndex, i32 creatorKind,
                    const std::list<RouteWaypoint>& waypoints, ILandingZone** creatorRecord);

    f32 update(const Vec3& position, IBot* bot) override;
    bool getTarget(Vec3* out) override;
    u32 getKind() override { return 4; }
    f32 getRadius() override { return radius; }
    // The route done and the zone near: the target is the zone's beach.
    bool isBeachLanding() override { return waypoints.empty() && zone && nearZone; }
    // Appends the remaining waypoints' positions, first to last.
    void appendWaypointPositions(std::list<Vec3>& out) const;
    void getWaypoints(std::list<Vec3>& out) const { appendWaypointPositions(out); }

    // The zone's distance below which the bot counts as near it.
    static constexpr f32 NearZone = 10.0f;
    // How far inside the zone a landing position lies.
    static constexpr f32 LandingInset = 10.0f;

    i32 searchMapIndex;
    bool nearZone = false;
    f32 distanceLeft = 0.0f;
    i32 creatorKind;
    ILandingZone* zone;
    std::list<RouteWaypoint> waypoints;
};
} // namespace vesk::tyr3::ai
