// A strategic area pulling units of a side: the cheapest routes over the area graph per
// vehicle group, the candidate areas merged from them, recruiting offered units from the
// nearest candidates, giving up surplus units, and the orders that bring a unit here.
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiWorld.h"
#include "ai/BotOrders.h"
#include "ai/plan/LandingZoneOrder.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Factors on the distance into an area: 100 units cost 110 when it is neutral to the side, 500
// when hostile and 100 otherwise.
constexpr f32 NeutralCostFactor = 1.1f;
constexpr f32 HostileCostFactor = 5.0f;
constexpr i32 VehiclePositionTries = 20;

// The vehicle group of a unit kind; group 0 when the settings have no groups, -1 for a kind
// without a group.
i32 groupOfKind(i32 kind)
{
    IAISettings* settings = getAISettings();
    if (!settings || settings->getNumberOfVehicleGroups() <= 0) return 0;
    return kind < 0 ? -1 : settings->getVehicleGroup(kind);
}

i32 groupCount()
{
    // At least one group, matching groupOfKind(), which puts every kind into group 0 when the
    // settings have none.
    IAISettings* settings = getAISettings();
    const i32 n = settings ? settings->getNumberOfVehicleGroups() : 0;
    return n > 0 ? n : 1;
}

f32 groundHeight(f32 x, f32 z)
{
    IAiWorld* w = aiWorld();
    return w ? w->getGroundHeight(x, z) : 0.0f;
}

bool readUnit(SAI& sai, i32 id, StrategicMapObject& o)
{
    const SAIUnit* unit = sai.getUnit(id);
    return unit && unit->bot && sai.getWorld().read(unit->bot->getVehicleHandle(), o) && o.hasUnit;
}

const std::vector<StrategicArea::ReachableArea> noReachable;
const std::vector<StrategicArea::RecruitCandidate> noCandidates;
} // namespace

// ---- routes

void StrategicArea::rebuildRoutes(i32 side, i32 group)
{
    // Groups stop at 31 because candidates hold them as bits of a 32-bit mask. Flags for groups
    // not seen before start as 1, so the first call computes the tables; later calls return early
    // until the flag is set again.
    if (!isValidSide(side) || group < 0 || group >= 32) return;
    std::vector<u8>& stale = routeStale[size_t(side)];
    if (stale.size() <= size_t(group)) stale.resize(size_t(group) + 1, 1);
    std::vector<RouteTables>& tables = routeTables[size_t(side)];
    if (tables.size() <= size_t(group)) tables.resize(size_t(group) + 1);
    if (!stale[size_t(group)]) return;
    stale[size_t(group)] = 0;
    RouteTables& t = tables[size_t(group)];
    t = RouteTables{};
    computeRoutes(side, group, t);
}

// Searches outwards from this area, yet each stored route runs towards it. A step's cost takes the
// status of the area farther out, so this area's own status does not count. With B neutral and 100
// away, and C, neither neutral nor hostile, 100 beyond it, B costs 110 and C 210, and the route of
// C is {C, B, this}. A group this area does not allow leaves the tables empty.
void StrategicArea::computeRoutes(i32 side, i32 group, RouteTables& t)
{
    if (!isAllowedGroup(group)) return;
    struct Entry
    {
        StrategicArea* area;
        StrategicArea* previous;
        f32 cost;
    };
    // Label-correcting search over a first-in first-out queue.
    std::deque<Entry> queue{{this, this, 0.0f}};
    std::map<i32, StrategicArea*> named;
    t.routes[index] = {};
    while (!queue.empty())
    {
        const Entry e = queue.front();
        queue.pop_front();
        auto known = t.costs.find(e.area->getIndex());
        // Only a strictly lower cost reopens an area, which ends the search even in a graph with
        // loops. A hostile area 100 away may first get 500; an area at 90 on the same line, at
        // plain cost, then lowers it to 90 + 5 * 10 = 140, and its neighbours are queued again.
        if (known != t.costs.end() && known->second <= e.cost) continue;
        if (!e.area->isAllowedGroup(group)) continue;
        const Pos2& from = e.area->getPosition(side);
        for (StrategicArea* n : e.area->getNeighbours())
        {
            if (!n) continue;
            const Pos2& to = n->getPosition(side);
            const f32 dx = to.x - from.x, dz = to.y - from.y;
            f32 d = std::sqrt(dx * dx + dz * dz);
            if (n->getStatus(side) == StatusNeutral)
                d *= NeutralCostFactor;
            else if (n->getStatus(side) == StatusHostile)
                d *= HostileCostFactor;
            queue.push_back({n, e.area, e.cost + d});
        }
        t.costs[e.area->getIndex()] = e.cost;
        named[e.area->getIndex()] = e.area;
        Route route{e.area};
        if (e.previous != e.area)
        {
            const Route& rest = t.routes[e.previous->getIndex()];
            route.insert(route.end(), rest.begin(), rest.end());
        }
        t.routes[e.area->getIndex()] = std::move(route);
    }
    for (const auto& entry : t.costs)
        t.reachable.push_back({entry.second, named[entry.first]});
    // The map hands the areas over by index, so with a stable sort equal costs stay in index
    // order. mergeCandidates() needs the rising costs.
    std::stable_sort(t.reachable.begin(), t.reachable.end(),
                     [](const ReachableArea& a, const ReachableArea& b) { return a.cost < b.cost; });
}

const std::vector<StrategicArea::ReachableArea>& StrategicArea::getReachableAreas(i32 side, i32 group) const
{
    if (!isValidSide(side) || group < 0 || size_t(group) >= routeTables[size_t(side)].size()) return noReachable;
    return routeTables[size_t(side)][size_t(group)].reachable;
}

const StrategicArea::Route* StrategicArea::getRoute(i32 side, i32 group, const StrategicArea* from) const
{
    if (!from || !isValidSide(side) || group < 0 || size_t(group) >= routeTables[size_t(side)].size()) return nullptr;
    const auto& routes = routeTables[size_t(side)][size_t(group)].routes;
    auto it = routes.find(from->getIndex());
    return it == routes.end() ? nullptr : &it->second;
}

const std::vector<StrategicArea::RecruitCandidate>& StrategicArea::getCandidates(i32 side) const
{
    return isValidSide(side) ? candidates[size_t(side)] : noCandidates;
}

void StrategicArea::mergeCandidates(i32 side, i32 group)
{
    std::vector<RecruitCandidate>& list = candidates[size_t(side)];
    // List and reachable areas both rise in cost, so position only moves forward and the list
    // stays sorted after the insertions.
    size_t position = 0;
    for (const ReachableArea& r : getReachableAreas(side, group))
    {
        while (position < list.size() && list[position].cost < r.cost)
            ++position;
        if (position < list.size() && list[position].cost == r.cost)
            list[position].groups |= 1u << u32(group);
        else
            list.insert(list.begin() + std::ptrdiff_t(position), RecruitCandidate{1u << u32(group), r.area, r.cost});
    }
}

void StrategicArea::collectCandidates(i32 side)
{
    candidates[size_t(side)].clear();
    const i32 groups = std::min(groupCount(), 32);
    for (i32 g = 0; g < groups; ++g)
    {
        rebuildRoutes(side, g);
        mergeCandidates(side, g);
    }
}

// ---- recruiting

i32 StrategicArea::recruit(SAI& sai, i32 maximum, bool* enough)
{
    // Two modes: a maximum of 0 or more counts units, a negative one goes on until the assigned
    // strength reaches the required one. enough is written only on success, so the caller has to
    // set it to false first.
    const i32 side = sai.getSide();
    if (!isValidSide(side)) return 0;
    const size_t s = size_t(side);
    const bool upTo = maximum >= 0;
    collectCandidates(side);
    i32 taken = 0;
    StrategicMapObject o;
    // Cheapest first: this area is itself a candidate at cost 0 for the groups it allows, so units
    // offered here come before those farther away.
    for (const RecruitCandidate& c : candidates[s])
    {
        UnitSet& offered = attacking[s] ? c.area->getAvailableAttackers(side) : c.area->getAvailableDefenders(side);
        for (auto it = offered.begin(); it != offered.end();)
        {
            const i32 id = *it;
            const i32 group = readUnit(sai, id, o) ? groupOfKind(o.unitKind) : -1;
            if (group < 0 || group >= 32 || !(c.groups >> u32(group) & 1u))
            {
                ++it;
                continue;
            }
            // When filling up strength, a unit already ordered to this area keeps its order; when
            // counting, each taken unit is ordered anew.
            if (upTo || sai.getUnitOrderArea(id) != index)
            {
                const Route* route = getRoute(side, group, c.area);
                orderUnit(sai, route ? *route : Route{}, id);
            }
            // Index 0 is the strength used when attacking, 1 the one used otherwise. The sum is
            // cut to a whole number after each unit: 10 plus 2.7 gives 12.
            const f32 value = attacking[s] ? o.strategicStrengths[0] : o.strategicStrengths[1];
            assignedStrength[s] = i32(f32(assignedStrength[s]) + value);
            sai.assignUnit(it, index, id, attacking[s] != 0);
            // A unit standing elsewhere than its offer's area leaves the position on it.
            if (it != offered.end() && *it == id) ++it;
            ++taken;
            // Tested after the unit is taken, so the strength may overshoot: 8 assigned of 10
            // required plus a unit of 5 ends at 13.
            if (upTo ? taken >= maximum : requiredStrength[s] <= assignedStrength[s])
            {
                if (enough) *enough = true;
                return taken;
            }
        }
    }
    return taken;
}

bool StrategicArea::recruitUnits(SAI& sai)
{
    const i32 side = sai.getSide();
    if (!isValidSide(side)) return false;
    if (requiredStrength[size_t(side)] <= assignedStrength[size_t(side)]) return true;
    bool enough = false;
    recruit(sai, -1, &enough);
    return enough;
}

i32 StrategicArea::recruitUpTo(i32 maximum, SAI& sai)
{
    // Nothing is asked for: no unit is taken.
    if (maximum <= 0) return 0;
    return recruit(sai, maximum, nullptr);
}

// Gives up at most one unit per call, preferring units not present in the area and among those the
// weakest. False means an invalid side or too little strength; true does not tell whether a unit
// went.
bool StrategicArea::releaseSurplusUnit(SAI& sai)
{
    const i32 side = sai.getSide();
    if (!isValidSide(side)) return false;
    const size_t s = size_t(side);
    if (requiredStrength[s] > assignedStrength[s]) return false;
    UnitSet& assigned = assignedUnits[s];
    auto chosen = assigned.end();
    bool chosenOutside = false;
    i32 best = 1000000000;
    StrategicMapObject o;
    for (auto it = assigned.begin(); it != assigned.end();)
    {
        const i32 id = *it;
        if (!sai.getUnit(id))
        {
            it = assigned.erase(it);
            continue;
        }
        if (readUnit(sai, id, o))
        {
            const bool outside = !presentUnits[s].count(id);
            const f32 value = attacking[s] ? o.strategicStrengths[0] : o.strategicStrengths[1];
            // Outside beats present whatever the strength: after a present unit of 3, an outside
            // one of 8 is chosen, then an outside one of 5 replaces it.
            if ((outside && !chosenOutside) || (outside == chosenOutside && value < f32(best)))
            {
                chosen = it;
                chosenOutside = outside;
                best = i32(value);
            }
        }
        ++it;
    }
    // Before the first census nothing is required: nothing to compare with.
    if (chosen == assigned.end() || requiredStrength[s] <= 0) return true;
    // Whole-number division: the strength left must be at least twice the required. With 50
    // assigned and 20 required, a unit of 8 may go (42 / 20 = 2), one of 12 stays (38 / 20 = 1).
    const i32 rest = (assignedStrength[s] - best) / requiredStrength[s];
    if (rest <= 1) return true;
    assignedStrength[s] -= best;
    sai.releaseAssignedUnit(index, chosen, side);
    return true;
}

// ---- orders

bool StrategicArea::removePresentUnit(SAI& sai, i32 unitId)
{
    const i32 side = sai.getSide();
    if (!isValidSide(side)) return false;
    // Erased before the checks, so the id is gone from the set even when false is returned.
    presentUnits[size_t(side)].erase(unitId);
    StrategicMapObject o;
    if (!readUnit(sai, unitId, o) || !o.vehicle) return false;
    orderUnit(sai, {}, unitId);
    return true;
}

void StrategicArea::orderUnit(SAI& sai, const Route& route, i32 unitId)
{
    const i32 side = sai.getSide();
    const SAIUnit* unit = sai.getUnit(unitId);
    StrategicMapObject o;
    if (!unit || !unit->bot || !sai.getWorld().read(unit->bot->getVehicleHandle(), o)) return;
    IBot* bot = unit->bot;

    // The first entry of a longer route is the area the unit is offered from, so it is left out:
    // {C, B, this} visits B, then this. An empty route makes this area the goal.
    std::vector<StrategicArea*> visited;
    if (route.empty())
        visited.push_back(this);
    else if (route.size() == 1)
        visited.push_back(route.front());
    else
        visited.assign(route.begin() + 1, route.end());

    BotOrder* order = nullptr;
    if (!o.vehicle)
    {
        std::list<OrderWaypoint> waypoints;
        f32 radius = 0.0f;
        for (StrategicArea* a : visited)
        {
            Pos2 p;
            a->getRandomPosition(side, 0.8f, p);
            waypoints.push_back({Vec3(p.x, groundHeight(p.x, p.y) + 25.0f, p.y), a->getIndex()});
            // Overwritten at each stop, so the last area decides: a radius of 80 gives 20.
            radius = 0.25f * a->getRadius(side);
        }
        order = new (std::nothrow) WaypointOrder(radius, 2, waypoints);
    }
    else if (o.air)
    {
        std::list<Vec3> waypoints;
        f32 radius = 0.0f;
        for (StrategicArea* a : visited)
        {
            const Pos2& c = a->getPosition(side);
            waypoints.push_back(Vec3(c.x, groundHeight(c.x, c.y) + 75.0f, c.y));
            radius = std::min(a->getRadius(side), 40.0f);
        }
        order = new (std::nothrow) FlyToOrder(radius, 120.0f, 50.0f, 2, waypoints);
    }
    else
    {
        const i32 vehicle = o.unitKind;
        const f32 size = 2.0f * o.size;
        const Pos2 at(o.position.x, o.position.z);
        StrategicArea* landing = route.empty() ? this : route.size() == 1 ? route.front() : nullptr;
        if (landing && landing->isLandingZoneUnit(vehicle))
            order = new (std::nothrow)
                LandingZoneOrder(landing->findNearestLandingZone(at), u32(std::max(size, 0.0f)), u32(vehicle), bot);
        else
        {
            // Reset so the test after the loop sees only an area found in the loop; otherwise a
            // plain destination would get a landing goal.
            landing = nullptr;
            ISearchMapQueries* maps = searchMapQueries();
            std::list<OrderWaypoint> waypoints;
            f32 radius = 0.0f;
            for (StrategicArea* a : visited)
            {
                // The first such area ends the drive: the waypoints before it are kept and later
                // areas are not visited.
                if (route.size() > 1 && a->isLandingZoneUnit(vehicle))
                {
                    landing = a;
                    break;
                }
                Pos2 p;
                for (i32 tries = 0;; )
                {
                    // Up to 20 random points are tried; after the 20th blocked one the area's
                    // order position is taken without a test. Without search maps the first point
                    // stands.
                    a->getRandomPosition(side, 0.8f, p);
                    if (!maps || vehicle < 0 || maps->isFree2D(u32(vehicle), Vec2(p.x, p.y))) break;
                    if (++tries == VehiclePositionTries)
                    {
                        p = a->getOrderPosition(vehicle, side);
                        break;
                    }
                }
                waypoints.push_back({Vec3(p.x, groundHeight(p.x, p.y) + 25.0f, p.y), a->getIndex()});
                radius = 0.25f * a->getRadius(side) + size;
            }
            // When the first stop is already the landing area there are no waypoints and radius is
            // still 0, so 1 is used.
            if (landing)
                order = new (std::nothrow) LandingZoneGoal(landing->findNearestLandingZone(at),
                                                           waypoints.empty() ? 1.0f : radius, vehicle, 3, waypoints,
                                                           nullptr);
            else
                order = new (std::nothrow) WaypointOrder(radius, 2, waypoints);
        }
    }
    if (!order) KV_LOG_ERROR << "AI::Allocation failed";
    bot->setOrder(order);
}
} // namespace vesk::tyr3::ai
