// The bot's route requests, route following and path search.
//
// Units: the route queue holds search-map cells (world x cell factors), except after a detour,
// which stores the corridor's points as truncated world units; the follower compares both
// with world positions through mapPosToVec2. They agree only for a cell size of 1.0.
#include "ai/AiBot.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/pathfinding/AStarLocalSearch.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "foundation/Random.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace vesk::tyr3::ai
{
namespace
{
// The process-wide corridor buffer of planRoute.
std::vector<Vec3>& corridorBuffer()
{
    static std::vector<Vec3> buffer;
    return buffer;
}

Vec2 xz(const Vec3& v)
{
    return {v.x, v.z};
}

f32 length(const Vec2& v)
{
    return std::sqrt(v.lengthSquared());
}

// The view's rotation applied to a local offset (row vector times matrix).
Vec3 rotate(const Mat4& m, const Vec3& o)
{
    return m[0].xyz() * o.x + m[1].xyz() * o.y + m[2].xyz() * o.z;
}

// The vehicle as the route planning sees it: its view, shape and movement parts, the view's
// position p and the reference point P = R.o + p with the shape's radius r0.
struct VehicleFrame
{
    AiUnitEntry* view = nullptr;
    AiShapePart* shape = nullptr;
    AiMovementPart* movement = nullptr;
    Vec3 p;
    Vec3 P;
    Vec3 offset; // R.o
    f32 r0 = 0.0f;
};

// False without a view or a shape part; the movement part may be missing.
bool frameOf(AiHandle handle, VehicleFrame& f)
{
    f.view = lookupAiHandle(handle);
    if (!f.view) return false;
    f.shape = f.view->getShapePart();
    f.movement = f.view->getMovementPart();
    if (!f.shape) return false;
    f.p = f.view->getPosition();
    f.offset = rotate(f.view->getTransform(), f.shape->getLocalOffset());
    f.P = f.offset + f.p;
    f.r0 = f.shape->getRadius();
    return true;
}

// The search map of the vehicle type; false without a manager or movement part.
bool mapOf(const VehicleFrame& f, ISearchMapQueries*& maps, u32& m)
{
    maps = searchMapQueries();
    if (!maps || !f.movement) return false;
    m = u32(f.movement->getSearchMap());
    return true;
}

// The vehicle's view and movement part with its search map; false when one is missing.
bool vehicleMapOf(AiHandle handle, VehicleFrame& f, ISearchMapQueries*& maps, u32& m)
{
    f.view = lookupAiHandle(handle);
    f.movement = f.view ? f.view->getMovementPart() : nullptr;
    return mapOf(f, maps, m);
}

// How far a vehicle away from its target moves for a follow step to count as progress.
constexpr f32 StuckDistance = 1.0f;

bool lineFree(ISearchMapQueries& maps, u32 m, const Vec2& from, const Vec2& to)
{
    return maps.traceFreeLineAtLevel(m, from, to, maps.getClearance(m), nullptr);
}

// Squared distance from the segment a-b to the box [lo, hi] (0 when they meet).
f32 segmentBoxDistanceSquared(const Vec2& a, const Vec2& b, const Vec2& lo, const Vec2& hi)
{
    // Clip the segment to the box on both axes; anything left means they meet.
    f32 t0 = 0.0f, t1 = 1.0f;
    const f32 d[2] = {b.x - a.x, b.y - a.y};
    const f32 p[2] = {a.x, a.y};
    const f32 l[2] = {lo.x, lo.y};
    const f32 h[2] = {hi.x, hi.y};
    bool meets = true;
    for (int k = 0; k < 2 && meets; ++k)
    {
        if (d[k] == 0.0f)
        {
            meets = p[k] >= l[k] && p[k] <= h[k];
            continue;
        }
        f32 e0 = (l[k] - p[k]) / d[k], e1 = (h[k] - p[k]) / d[k];
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        meets = t0 <= t1;
    }
    if (meets) return 0.0f;
    const auto pointBox = [&](const Vec2& q)
    {
        const f32 dx = std::max({lo.x - q.x, 0.0f, q.x - hi.x});
        const f32 dz = std::max({lo.y - q.y, 0.0f, q.y - hi.y});
        return dx * dx + dz * dz;
    };
    const Vec2 ab = b - a;
    const f32 len2 = ab.lengthSquared();
    const auto pointSegment = [&](const Vec2& q)
    {
        const f32 t = len2 > 0.0f ? std::clamp((q - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
        return (a + ab * t - q).lengthSquared();
    };
    return std::min({pointBox(a), pointBox(b), pointSegment(lo), pointSegment(hi), pointSegment({lo.x, hi.y}),
                     pointSegment({hi.x, lo.y})});
}

// Whether the segment keeps half a cell of the level from every blocked cell of that level:
// the room a route through the centres of the level's free cells leaves its vehicle.
bool segmentKeepsClear(ISearchMapQueries& maps, u32 m, const Vec2& from, const Vec2& to, u32 level)
{
    const SearchMapDimensions& dims = searchMapDimensions();
    const Vec2 a(from.x * dims.invScaleX, from.y * dims.invScaleZ);
    const Vec2 b(to.x * dims.invScaleX, to.y * dims.invScaleZ);
    const f32 size = f32(1u << level);
    const f32 half = 0.5f * size;
    const Vec2 lo(std::min(a.x, b.x), std::min(a.y, b.y));
    const Vec2 hi(std::max(a.x, b.x), std::max(a.y, b.y));
    // Column by column, the cells within half a cell of the segment's part over the column.
    const i32 firstColumn = i32(std::floor((lo.x - half) / size));
    const i32 lastColumn = i32(std::floor((hi.x + half) / size));
    for (i32 cx = firstColumn; cx <= lastColumn; ++cx)
    {
        f32 zLo = lo.y, zHi = hi.y;
        if (b.x != a.x)
        {
            const f32 x0 = std::max(lo.x, f32(cx) * size - half);
            const f32 x1 = std::min(hi.x, f32(cx + 1) * size + half);
            const f32 za = a.y + (b.y - a.y) * (x0 - a.x) / (b.x - a.x);
            const f32 zb = a.y + (b.y - a.y) * (x1 - a.x) / (b.x - a.x);
            zLo = std::min(za, zb);
            zHi = std::max(za, zb);
        }
        const i32 firstRow = i32(std::floor((zLo - half) / size));
        const i32 lastRow = i32(std::floor((zHi + half) / size));
        for (i32 cz = firstRow; cz <= lastRow; ++cz)
        {
            const Vec2 cellLo(f32(cx) * size, f32(cz) * size);
            if (maps.isFreeAtLevel(m, {i32(cellLo.x), 0, i32(cellLo.y)}, level)) continue;
            if (segmentBoxDistanceSquared(a, b, cellLo, cellLo + Vec2(size, size)) < half * half) return false;
        }
    }
    return true;
}

// A leg starts at the route's last cell, so it repeats that cell, and out of a dead end round
// it (a leg that ended beside an obstacle) it goes back over the route's last cells. The
// route keeps neither: from the leg's last cell on the route so far it goes on with the rest of
// the leg, and the follower is not sent into the dead end and back.
void cutLoopAtJoin(std::deque<MapPos>& route, size_t legStart)
{
    const auto key = [](const MapPos& c) { return (u64(u32(c.x)) << 32) | u32(c.z); };
    std::unordered_map<u64, size_t> before;
    for (size_t i = 0; i < legStart && i < route.size(); ++i)
        before[key(route[i])] = i;
    for (size_t k = route.size(); k-- > legStart;)
    {
        const auto on = before.find(key(route[k]));
        if (on == before.end()) continue;
        route.erase(route.begin() + std::ptrdiff_t(on->second) + 1, route.begin() + std::ptrdiff_t(k) + 1);
        return;
    }
}

// Whether a circle lies across the segment from a to b (length len, unit direction u).
bool circleBlocks(const ObstacleCircle& c, const Vec2& a, const Vec2& u, f32 len)
{
    const Vec2 n(u.y, -u.x);
    const Vec2 centre(c.x, c.z);
    const f32 across = std::fabs(n.dot(centre) - n.dot(a));
    const f32 along = u.dot(centre) - u.dot(a);
    return across < c.radius && -c.radius < along && along < len + c.radius;
}
} // namespace

// ---- route modes and requests

void AiBot::releasePathSearch()
{
    if (pathSearch == -1) return;
    if (ISearchMapQueries* maps = searchMapQueries())
    {
        u32 resource = u32(pathSearch);
        maps->releaseAStarResource(resource);
    }
    pathSearch = -1;
}

void AiBot::setRouteMode(u32 mode)
{
    if (mode > 4) return;
    if (mode != routeMode) releasePathSearch();
    if (mode == 4)
    {
        if (routeMode != 4)
        {
            savedRouteMode = routeMode;
            savedPath = currentPath;
        }
        currentPath = pathRequests[3].get();
    }
    else
    {
        currentPath = pathRequests[std::min<u32>(mode, 2)].get();
    }
    routeMode = mode;
}

bool AiBot::requestRoute(const Vec3* target, u32 kind, f32 minDistance)
{
    if (kind > 3 || !target) return false;
    const u32 mode = std::min<u32>(kind, 2);
    return planRoute(pathRequests[mode].get(), target, mode, minDistance);
}

bool AiBot::planRoute(BotPathRequest* request, const Vec3* target, u32 mode, f32 minDistance)
{
    if (AiUnitEntry* view = lookupAiHandle(vehicleHandle); view && view->hasLinkedControlObject())
    {
        const AiHandle linked = view->getLinkedControlView(side);
        if (linked != NoAiHandle) addPotentialObstacle(linked);
    }
    std::vector<Vec3>& corridor = corridorBuffer();
    // A failed build still leaves the points built so far.
    buildAvoidancePoints(corridor);
    return setupPathRequest(request, corridor, target, mode, minDistance);
}

bool AiBot::buildAvoidancePoints(std::vector<Vec3>& out)
{
    out.clear();
    AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    if (!view) return false;
    const Vec3 p = view->getPosition();
    out.push_back(p);
    if (!(view->getViewFlags() & AiUnitEntry::FootSoldierFlag) || potentialObstacles.empty()) return true;

    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!frameOf(vehicleHandle, f) || !mapOf(f, maps, m)) return true;
    const bool onMap = maps->isFree2D(m, xz(p));

    // The nearest obstacle the reference point overlaps.
    const PotentialObstacle* chosen = nullptr;
    AiUnitEntry* chosenView = nullptr;
    f32 best = 0.0f;
    for (const auto& [handle, record] : potentialObstacles)
    {
        AiUnitEntry* o = lookupAiHandle(handle);
        if (!o || (o->getViewFlags() & AiUnitEntry::FootSoldierFlag)) continue;
        const f32 d2 = (f.P - record->centre).lengthSquared();
        const f32 reach = f.r0 + record->radius;
        if (d2 < reach * reach && (!chosen || d2 < best))
        {
            chosen = record;
            chosenView = o;
            best = d2;
        }
    }
    if (!chosen) return true;

    const Vec2 c = xz(chosen->centre);
    const f32 clearance = f.r0 + chosen->radius + 1.0f;
    Vec3 heading3;
    chosenView->getHeading(heading3);
    Vec2 h = xz(heading3);
    if (length(h) < 0.00001f) return false;
    h = h * (1.0f / length(h));

    const bool moving = (chosenView->getViewFlags() & AiUnitEntry::MovingUnitFlag) != 0;
    const Vec2 P = xz(f.P);
    Vec2 s = h;
    if (!moving)
    {
        s = xz(chosenView->getTransform()[0].xyz());
        if (length(s) < 0.00001f) return false;
        s = s * (1.0f / length(s));
        if (s.dot(P - c) < 0.0f) s = s * -1.0f;
    }
    // The side point S: P moved along the direction onto the line that passes the obstacle at
    // the clearance; Q: the vehicle position that puts the reference point on S.
    const auto sidePoint = [&](const Vec2& dir) { return P + dir * ((c + dir * clearance - P).dot(dir)); };
    Vec2 S = sidePoint(s);
    Vec2 Q = xz(p) + (S - P);

    bool passed = false;
    if (!onMap || moving)
    {
        passed = maps->isFree2D(m, Q);
    }
    else if (lineFree(*maps, m, xz(p), Q))
    {
        passed = true;
    }
    else
    {
        S = sidePoint(h);
        Q = xz(p) + (S - P);
        if (!lineFree(*maps, m, xz(p), Q)) return false;
        passed = true;
    }
    out.push_back({Q.x, 0.0f, Q.y});
    if (passed) return true;

    // The side point itself is off the map: head for the nearest free cell beside it.
    MapPos cell;
    if (!maps->nearestFreeCell(m, {i32(S.x), 0, i32(S.y)}, cell)) return false;
    const Vec2 N = mapPosToVec2(cell);
    if ((c - N).lengthSquared() < clearance) return false;
    const Vec2 w = c - S;
    const Vec2 v = N - S;
    if (w.dot(v) >= 0.0f && length(w) > 0.0f)
    {
        Vec2 n(w.y, -w.x);
        if (n.dot(v) < 0.0f) n = n * -1.0f;
        n = n * (1.0f / length(n));
        const Vec2 R1 = S + n * clearance;
        const Vec2 first = xz(p) + (R1 - P);
        out.push_back({first.x, 0.0f, first.y});
        if (maps->isFree2D(m, first)) return true;
        const Vec2 wu = w * (1.0f / length(w));
        if (length(v) > 0.0f && wu.dot(v * (1.0f / length(v))) > 0.86602f)
        {
            const Vec2 second = xz(p) + (R1 + wu * (2.0f * clearance) - P);
            out.push_back({second.x, 0.0f, second.y});
        }
    }
    const Vec2 last = xz(out.back());
    Vec2 found;
    if (!maps->findFreeOnLineAtLevel(m, last, N, found, maps->getClearance(m))) return false;
    out.push_back({found.x, 0.0f, found.y});
    return true;
}

bool AiBot::setupPathRequest(BotPathRequest* request, const std::vector<Vec3>& corridor, const Vec3* target,
                             u32 mode, f32 minDistance)
{
    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!request || !target || corridor.empty() || !vehicleMapOf(vehicleHandle, f, maps, m)) return false;
    if (!maps->isFree2D(m, xz(*target))) return false;
    const MapPos goal = worldToMapPos(*target);
    MapPos goalFree;
    if (!maps->snapToFreeCell(m, goal, goalFree)) return false;
    const Vec3& last = corridor.back();
    const MapPos lastCell = worldToMapPos(last);
    // A start on a blocked cell (a unit spawned in an obstacle's margin) searches from the
    // nearest free cell instead, or the unit could never leave it.
    MapPos startCell = lastCell;
    if (!maps->isFree(m, lastCell) && !f.movement->acceptsPosition(last) &&
        !maps->nearestFreeCell(m, lastCell, startCell))
        return false;
    MapPos startFree;
    if (!maps->snapToFreeCell(m, startCell, startFree)) return false;

    if (!(request->flags & BotPathRequest::ObstaclesChangedFlag) && canKeepRoute(request, &goalFree, target))
    {
        setRouteMode(mode);
        request->goalCell = goal;
        request->goalFreeCell = goalFree;
        request->target = xz(*target);
        request->minDistance = minDistance;
        return true;
    }

    routeArrived = true;
    releasePathSearch();
    stuckCounters.recent = 0;
    setRouteMode(mode);
    request->localQueue.clear();
    request->routeQueue.clear();
    request->state = BotPathRequest::StrategicSearch;
    request->lookahead = 0;
    request->reachState = 0;
    for (const Vec3& point : corridor)
        request->routeQueue.push_back(worldToMapPos(point));
    // From a blocked start the unit first walks out to the free cell the search starts from.
    if (startCell.x != lastCell.x || startCell.z != lastCell.z) request->routeQueue.push_back(startCell);
    request->goalCell = goal;
    request->startCell = startFree;
    request->goalFreeCell = goalFree;
    request->lastWaypoint = lastCell;
    request->target = xz(*target);
    request->flags = 0;
    request->minDistance = minDistance;
    return true;
}

bool AiBot::canKeepRoute(BotPathRequest* request, const MapPos* goalFreeCell, const Vec3*)
{
    if (request->state == BotPathRequest::Idle) return false;
    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!vehicleMapOf(vehicleHandle, f, maps, m)) return false;

    const bool sameGoal =
        request->goalFreeCell.x == goalFreeCell->x && request->goalFreeCell.z == goalFreeCell->z;
    if (!sameGoal && !maps->cellsConnected(m, request->goalFreeCell, *goalFreeCell)) return false;
    if (request->state == BotPathRequest::StrategicSearch) return true;
    if ((request->state == BotPathRequest::LocalLegs || request->state == BotPathRequest::RouteComplete) &&
        !sameGoal)
        return false;

    const Vec2 position = xz(f.view->getPosition());
    if (!maps->isFree2D(m, position) || request->routeQueue.empty()) return false;
    const Vec2 first = mapPosToVec2(request->routeQueue.front());
    if ((first - position).lengthSquared() > 64.0f) return false;
    request->lookahead = 0;
    return lineFree(*maps, m, position, first);
}

// ---- route following

bool AiBot::abandonRequest(BotPathRequest& request)
{
    request.state = BotPathRequest::Idle;
    releasePathSearch();
    return false;
}

bool AiBot::isOnLastLeg()
{
    return currentPath->state == BotPathRequest::RouteComplete && currentPath->routeQueue.size() == 1 &&
           !(currentPath->flags & BotPathRequest::StalledFlag);
}

bool AiBot::followRoute(bool* onLastLeg, MapPos* waypoint)
{
    *onLastLeg = false;
    BotPathRequest& r = *currentPath;
    if (r.state == BotPathRequest::Idle) return false;
    if (controlMode != BLLFull)
    {
        r.lookahead = 0;
        *onLastLeg = isOnLastLeg();
        // A route without a waypoint has nothing to hand out.
        if (r.routeQueue.empty()) return abandonRequest(r);
        *waypoint = r.routeQueue.front();
        return true;
    }

    if (r.state != BotPathRequest::StrategicSearch && !potentialObstacles.empty() &&
        (r.flags & BotPathRequest::ObstaclesChangedFlag))
    {
        std::vector<Vec3> corridor;
        if (!buildAvoidancePoints(corridor)) return abandonRequest(r);
        if (r.state == BotPathRequest::LocalLegs && (r.flags & BotPathRequest::FrontPointFlag))
        {
            if (r.localQueue.empty() || !(r.localQueue.front() == r.frontPoint))
                r.localQueue.push_front(r.frontPoint);
        }
        else if (r.state == BotPathRequest::RouteComplete)
        {
            r.state = BotPathRequest::LocalLegs;
        }
        // Truncated world units, not cells.
        r.routeQueue.clear();
        for (const Vec3& point : corridor)
            r.routeQueue.push_back({i32(point.x), 0, i32(point.z)});
        obstaclesChanged = false;
        r.flags &= ~BotPathRequest::ObstaclesChangedFlag;
        releasePathSearch();
    }

    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!frameOf(vehicleHandle, f) || !mapOf(f, maps, m)) return false;
    const Vec2 position = xz(f.view->getPosition());
    const Vec2 P = xz(f.P);
    routeArrived = false;
    r.lookahead = 0;

    bool stalled = false;
    if (maps->isFree(m, worldToMapPos(f.view->getPosition())))
    {
        const u32 n = std::min<u32>(u32(r.routeQueue.size()), maps->getLookaheadBound(m));
        const u32 clearance = maps->getClearance(m);
        bool accepted = false;
        for (u32 i = n; i-- > 0 && !accepted;)
        {
            const Vec2 w = mapPosToVec2(r.routeQueue[i]);
            if (!maps->traceFreeLineAtLevel(m, position, w, clearance, nullptr)) continue;
            // A shortcut past the first waypoint keeps the room the route's cells give: a line
            // along the edge of a blocked cell would take the vehicle's side into what blocks it.
            if (i > 0 && !segmentKeepsClear(*maps, m, position, w, clearance)) continue;
            bool clear = potentialObstacles.empty() || (w - P).lengthSquared() < 1.0f;
            if (!clear)
            {
                const f32 len = length(w - P);
                const Vec2 u = (w - P) * (1.0f / len);
                clear = std::none_of(obstacleCircles.begin(), obstacleCircles.end(),
                                     [&](const ObstacleCircle& c) { return circleBlocks(c, P, u, len); });
            }
            if (!clear) continue;
            r.lookahead = i;
            accepted = true;
        }
        if (!accepted && pathSearch == -1)
        {
            ++stuckCounters.recent;
            ++stuckCounters.total;
            stalled = true;
        }
    }

    const Vec3 viewPosition = f.view->getPosition();
    lastFollowX = i32(viewPosition.x);
    lastFollowZ = i32(viewPosition.z);
    if (r.lookahead >= r.routeQueue.size())
    {
        r.lookahead = 0;
        routeArrived = true;
    }
    if (r.routeQueue.empty()) return abandonRequest(r);
    *waypoint = r.routeQueue[r.lookahead];

    if (stalled)
    {
        r.flags |= BotPathRequest::StalledFlag;
    }
    else if (pathSearch != -1)
    {
        r.flags &= ~BotPathRequest::StalledFlag;
    }
    else
    {
        // Near the target a vehicle makes progress while it drives; away from it, once it has
        // moved a unit from where the count began: one that pushes against what stops it, far
        // from its target, gives up the request as one stopped short of its target does.
        if (stuckCounters.recent == 0) stuckSince = position;
        const f32 d = length(position - r.target);
        const bool progress =
            d >= getVehicleRadius()
                ? (position - stuckSince).lengthSquared() >= StuckDistance * StuckDistance
                : f.movement->getSpeed() >= 1.0f && f.movement->getCommandedSpeed() >= 0.1f;
        if (progress)
        {
            stuckCounters = {};
        }
        else
        {
            ++stuckCounters.recent;
            ++stuckCounters.total;
        }
        if (stuckCounters.recent > 150)
            r.flags |= BotPathRequest::StalledFlag;
        else
            r.flags &= ~BotPathRequest::StalledFlag;
    }
    if (stuckCounters.recent > 400) return abandonRequest(r);
    *onLastLeg = isOnLastLeg();
    return true;
}

f32 AiBot::getVehicleRadius()
{
    if (vehicleRadius > 0.0f) return vehicleRadius;
    VehicleFrame f;
    if (!frameOf(vehicleHandle, f)) return 0.0f;
    vehicleRadius = 0.99f * std::max(f.r0 - f.offset.length(), 0.5f);
    return vehicleRadius;
}

u32 AiBot::waypointReachState(const BotPathRequest& request, const Vec2& reference, f32 radius) const
{
    if (request.state == BotPathRequest::Idle || request.routeQueue.empty()) return 0;
    const Vec2 w0 = mapPosToVec2(request.routeQueue.front());
    if ((reference - w0).lengthSquared() < radius * radius) return 1;
    if (request.lookahead == 0 && request.routeQueue.size() <= 1) return 0;
    const size_t next = request.lookahead == 0 ? 1 : request.lookahead;
    if (next >= request.routeQueue.size()) return 0;
    const Vec2 w = mapPosToVec2(request.routeQueue[next]);
    return (w - w0).dot(reference - w0) >= 0.0f ? 2 : 0;
}

void AiBot::popReachedWaypoint(BotPathRequest& request)
{
    if (request.reachState == 0 || request.routeQueue.size() <= 1) return;
    const bool holdFirst = request.reachState == 2 && &request == currentPath && request.lookahead == 0;
    if (!holdFirst)
    {
        request.lastWaypoint = request.routeQueue.front();
        request.routeQueue.pop_front();
        if (request.lookahead != 0) --request.lookahead;
    }
    request.reachState = 0;
}

bool AiBot::advanceRoute()
{
    VehicleFrame f;
    if (!frameOf(vehicleHandle, f)) return false;
    vehicleRadius = 0.99f * std::max(f.r0 - f.offset.length(), 0.5f);
    for (auto& request : pathRequests)
        request->reachState = waypointReachState(*request, xz(f.P), f.r0);
    const BotPathRequest& own = *pathRequests[routeMode == 4 ? 3 : std::min<u32>(routeMode, 2)];
    const bool reached = own.reachState != 0;
    for (auto& request : pathRequests)
        popReachedWaypoint(*request);
    return reached;
}

MapPos* AiBot::getLocalWaypoint(i32 i)
{
    auto& q = currentPath->localQueue;
    return i >= 0 && size_t(i) < q.size() ? &q[size_t(i)] : nullptr;
}

i32 AiBot::getRouteWaypointStart()
{
    return currentPath->routeQueue.empty() ? -1 : i32(currentPath->lookahead);
}

MapPos* AiBot::getRouteWaypoint(i32 i)
{
    auto& q = currentPath->routeQueue;
    return i >= 0 && size_t(i) < q.size() ? &q[size_t(i)] : nullptr;
}

// ---- path search

bool AiBot::updatePathSearch(const f64* budget, bool* pending, bool* noSearchFree)
{
    bool ownPending = false;
    if (!pending) pending = &ownPending;
    *pending = false;
    if (noSearchFree) *noSearchFree = false;
    updatePotentialObstacles();
    BotPathRequest& r = *currentPath;
    r.budget = budget ? *budget : 0.0;
    switch (r.state)
    {
    case BotPathRequest::StrategicSearch:
        return strategicStep(r, pending, noSearchFree);
    case BotPathRequest::LocalLegs:
        return localStep(r, pending, noSearchFree);
    case BotPathRequest::RouteComplete:
        if (routeMode == 4 && r.routeQueue.size() == 1 && !(r.flags & BotPathRequest::StalledFlag))
            setRouteMode(savedRouteMode);
        return true;
    case BotPathRequest::Idle:
        if (routeMode == 4)
        {
            setRouteMode(savedRouteMode);
            currentPath->state = BotPathRequest::Idle;
        }
        return false;
    default:
        return false;
    }
}

bool AiBot::acquirePathSearch(ISearchMapQueries& maps, bool* noSearchFree)
{
    u32 resource = 0xFFFFFFFFu;
    if (!maps.acquireAStarResource(resource))
    {
        if (noSearchFree) *noSearchFree = true;
        return false;
    }
    pathSearch = i32(resource);
    return true;
}

bool AiBot::strategicStep(BotPathRequest& r, bool* pending, bool* noSearchFree)
{
    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!vehicleMapOf(vehicleHandle, f, maps, m)) return false;

    bool resume = true;
    if (pathSearch == -1)
    {
        if (maps->inSameBlock(m, r.startCell, r.goalFreeCell))
        {
            r.state = BotPathRequest::LocalLegs;
            return true;
        }
        if (!acquirePathSearch(*maps, noSearchFree)) return true;
        resume = false;
    }
    MapPos from, to;
    bool timedOut = false;
    const bool ok =
        maps->getStrategicPosition(m, r.startCell, from) &&
        maps->getStrategicPosition(m, r.goalFreeCell, to) &&
        maps->runStrategicSearch(u32(pathSearch), m, from, to, 0.01f, r.budget, r, timedOut, resume);
    if (!ok) return abandonRequest(r);
    if (timedOut)
    {
        *pending = true;
        return true;
    }
    releasePathSearch();
    // The first waypoint is the start's own block; a lone second one the goal's.
    if (!r.localQueue.empty()) r.localQueue.pop_front();
    if (r.localQueue.size() == 1) r.localQueue.pop_front();
    r.state = BotPathRequest::LocalLegs;
    return true;
}

bool AiBot::localStep(BotPathRequest& r, bool* pending, bool* noSearchFree)
{
    VehicleFrame f;
    ISearchMapQueries* maps = nullptr;
    u32 m = 0;
    if (!vehicleMapOf(vehicleHandle, f, maps, m)) return false;

    bool resume = true;
    if (pathSearch == -1)
    {
        if (r.routeQueue.size() >= maps->getLookaheadBound(m)) return true;
        if (!acquirePathSearch(*maps, noSearchFree)) return true;
        obstaclesChanged = false;
        r.flags &= ~BotPathRequest::ObstaclesChangedFlag;
        resume = false;
        if (r.localQueue.empty())
        {
            // The route ends within the minimum distance of the target itself (a follower
            // stops within its own radius of that end, where its order counts it as there).
            r.legRadius = AStarLocalSearch::radiusWithin(r.minDistance, r.target - mapPosToVec2(r.goalCell));
            r.legTarget = r.goalCell;
        }
        else
        {
            // A leg may end anywhere 10 to 24 units around its waypoint, with room for the
            // largest obstacle.
            const i32 s = globalRandomGenerator.next();
            const i32 k = ((s | 128) >> 7) + 1;
            r.legRadius = 10.0f + f32(k) * 8.34465e-7f;
            for (const ObstacleCircle& c : obstacleCircles)
                r.legRadius = std::max(r.legRadius, c.radius);
            r.legRadius += 1.0f;
            maps->blockTargetCell(m, r.localQueue.front(), r.legTarget);
        }
    }
    // The route always starts with the follower's first points; without them there is no
    // start.
    if (r.routeQueue.empty()) return abandonRequest(r);
    MapPos start = r.routeQueue.back();
    std::vector<f32> circles;
    circles.reserve(obstacleCircles.size() * 3);
    for (const ObstacleCircle& c : obstacleCircles)
        circles.insert(circles.end(), {c.x, c.z, c.radius});
    bool timedOut = false;
    const size_t legStart = r.routeQueue.size();
    const bool ok = maps->runLocalSearch(u32(pathSearch), m, start, r.legTarget, r.legRadius, r.budget, r,
                                         timedOut, resume, circles.empty() ? nullptr : &circles);
    if (!ok) return abandonRequest(r);
    if (timedOut)
    {
        *pending = true;
        return true;
    }
    releasePathSearch();
    cutLoopAtJoin(r.routeQueue, legStart);
    if (r.localQueue.empty())
    {
        r.state = BotPathRequest::RouteComplete;
    }
    else
    {
        r.frontPoint = r.localQueue.front();
        r.flags |= BotPathRequest::FrontPointFlag;
        r.localQueue.pop_front();
    }
    routeArrived = true;
    return true;
}
} // namespace vesk::tyr3::ai
