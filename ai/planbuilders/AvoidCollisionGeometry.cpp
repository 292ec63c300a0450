/*
 * Works out, in the horizontal plane, how a vehicle steps aside from an obstacle. Mover::read
 * turns a handle into pointers that position and velocity then follow, so it must succeed before
 * sideStep gets the Mover. The map queries take the vehicle number that an own read fills in, and
 * timeOrArrival joins a time limit with an arrival condition.
 */
#include "ai/planbuilders/AvoidCollisionGeometry.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai::avoid
{
namespace
{
constexpr f32 Epsilon = 1.1920929e-07f;
constexpr f32 HalfPi = 1.5707964f;
// 20 degrees in radians.
constexpr f32 SideTolerance = 0.34906585f;

Vec2 horizontal(const Vec3& v)
{
    return Vec2(v.x, v.z);
}
} // namespace

bool Mover::read(AiHandle handle, bool own)
{
    AiUnitEntry* e = lookupAiHandle(handle);
    AiMobileComponentBase* m = mobileOf(e);
    if (!m) return false;
    if (own)
    {
        auto* control = entryComponent<AiPlugInComponent>(e, AiPlugInType::ControlInfo);
        // All tests come before the first write, so a failed read leaves the Mover unchanged.
        if (!control) return false;
        driveMask = widenedControlMask(partDriveMask(control));
        maxSpeed = m->getMaxSpeed();
        vehicleNumber = m->getVehicleNumber();
    }
    entry = e;
    mobile = m;
    return true;
}

Vec2 Mover::position() const
{
    return horizontal(entry->getPosition());
}

Vec2 Mover::velocity() const
{
    return horizontal(mobile->getVelocity());
}

Vec2 rotated(const Vec2& v, f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return Vec2(v.x * c - v.y * s, v.y * c + v.x * s);
}

Vec2 normalised(const Vec2& v)
{
    const f32 q = v.lengthSquared();
    if (std::fabs(q - 1.0f) < Epsilon) return v;
    // Avoids dividing by zero. crossesSide relies on the zero result: its dot product is then 0,
    // the angle 90 degrees and the answer false.
    if (std::fabs(q) < Epsilon * Epsilon) return Vec2();
    return v * (1.0f / std::sqrt(q));
}

bool crossesSide(const Vec2& n, const Vec2& d)
{
    const f32 c = std::clamp(normalised(n).dot(d), -1.0f, 1.0f);
    // An angle of 60 degrees is 30 off and counts as crossing; 80 degrees is only 10 off and does
    // not.
    return std::fabs(std::acos(c) - HalfPi) > SideTolerance;
}

SideStep sideStep(const Mover& own, const Mover& obstacle)
{
    SideStep s;
    s.P = own.position();
    s.V = own.velocity();
    s.N = rightOf(s.V);
    const Vec2& V = s.V;
    // R1 and R2 are V turned by +45 and -45 degrees, about as long as V. V = (10, 0) gives (7.07,
    // 7.07) and (7.07, -7.07), with N = (0, -10).
    const Vec2 R1(Diagonal * V.x - Diagonal * V.y, Diagonal * (V.x + V.y));
    const Vec2 R2(Diagonal * (V.x + V.y), Diagonal * V.y - Diagonal * V.x);
    const Vec2 D = obstacle.position() - s.P;
    s.side = D.dot(s.N);
    // An obstacle that stands still, or moves parallel to the course in either direction, does not
    // count as crossing.
    if (crossesSide(s.N, normalised(obstacle.velocity())))
    {
        s.target = s.P + R1;
        s.slowed = true;
        return s;
    }
    s.slowed = !(D.dot(R1) <= 0.0f && D.dot(R2) <= 0.0f);
    // For that V, an obstacle at D = (20, -5) has side 50 and sends the step along R1, away from
    // it. One dead ahead has side 0 and takes R2.
    s.target = s.P + (s.side > 0.0f ? R1 : R2);
    return s;
}

bool passableRect(i32 vehicleNumber, const Vec2& p, Vec2& min, Vec2& max)
{
    ISearchMapQueries* maps = searchMapQueries();
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
    if (!maps || vehicleNumber < 0 || !maps->isVehicleUsed(u32(vehicleNumber)))
    {
        min = max = p;
        return false;
    }
    Vec2 centre;
    return maps->getFreeRectangleAround(u32(vehicleNumber), p, min, max, centre);
}

f32 cellSize(i32 vehicleNumber)
{
    ISearchMapQueries* maps = searchMapQueries();
    if (!maps || vehicleNumber < 0 || !maps->isVehicleUsed(u32(vehicleNumber))) return 1.0f;
    LocalMap* local = maps->getLocalMap(u32(vehicleNumber));
    SearchGrid* grid = local ? local->getGrid() : nullptr;
    // The grid stores the cell size as a power of two: a shift of 2 means cells of 4 units.
    return grid ? f32(1 << grid->getCellShift()) : 1.0f;
}

// Takes over arrival whatever the result, so the caller must not delete it afterwards.
BAPCondition* timeOrArrival(f32 duration, BAPCondition* arrival)
{
    checkAiAllocation(arrival);
    BAPCondition* time = new BAPConTime(duration, false, false);
    checkAiAllocation(time);
    std::list<BAPCondition*> children;
    for (BAPCondition* c : {time, arrival})
        if (c) children.push_back(c);
    auto* either = new BAPConOr(children);
    if (checkAiAllocation(either)) return either;
    for (BAPCondition* c : children)
        delete c;
    return nullptr;
}
} // namespace vesk::tyr3::ai::avoid
