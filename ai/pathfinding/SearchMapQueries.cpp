// The positional questions and path searches of the search-map manager.
#include "ai/pathfinding/SearchMapManager.h"

#include "foundation/Random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vesk::tyr3::ai
{
namespace
{
// Truncated toward zero; values beyond the i32 range (and NaN) land outside every map.
i32 toMapUnit(f32 value)
{
    // The test is negated so that NaN fails it too. 2147483520 is the largest float below 2^31;
    // the next float up is 2^31 itself, which no longer fits an i32, and converting it would be
    // undefined.
    if (!(std::fabs(value) < 2147483520.0f)) return INT_MIN;
    return i32(value);
}

bool insideMap(const MapPos& p)
{
    return isInsideMap(p.x, p.z);
}

Vec2 cellPoint(i32 x, i32 z)
{
    return {f32(x), f32(z)};
}
} // namespace

MapPos worldToMapPos(const Vec3& world)
{
    const SearchMapDimensions& d = searchMapDimensions();
    // Truncation maps a product of -0.5 to 0, so a point just outside the low edge counts as lying
    // in cell 0. A y converted here is a height, not a strategic component.
    return {toMapUnit(world.x * d.invScaleX), toMapUnit(world.y * d.invScaleY), toMapUnit(world.z * d.invScaleZ)};
}

MapPos worldToMapPos(const Vec2& world)
{
    const SearchMapDimensions& d = searchMapDimensions();
    return {toMapUnit(world.x * d.invScaleX), 0, toMapUnit(world.y * d.invScaleZ)};
}

// An integer line walk that also reports the cells cut between two diagonal neighbours. From (0,0)
// to (3,1) it visits (0,0), (1,0), then the corner pair (2,0) and (1,1), then (2,1) and (3,1).
// Equal end points give one visit.
void walkLineCells(i32 x0, i32 y0, i32 x1, i32 y1, const std::function<bool(i32, i32)>& visit)
{
    // The differences are taken in 64 bits because two i32 ends can lie further apart than an i32
    // can hold.
    const i64 dx = i64(x1) - x0;
    const i64 dy = i64(y1) - y0;
    // The major axis is the longer one and moves one cell per step. On a perfect diagonal y is the
    // major axis, which decides which side cell of a corner comes first.
    const bool majorX = 2 * std::llabs(dx) > 2 * std::llabs(dy);
    const i64 bigM = majorX ? std::llabs(dx) : std::llabs(dy);
    const i64 smallM = majorX ? std::llabs(dy) : std::llabs(dx);
    const i32 majorStep = (majorX ? dx : dy) < 0 ? -1 : 1;
    const i32 minorStep = (majorX ? dy : dx) < 0 ? -1 : 1;
    i32 major = majorX ? x0 : y0;
    i32 minor = majorX ? y0 : x0;
    const auto at = [&](i32 maj, i32 min) { return majorX ? visit(maj, min) : visit(min, maj); };
    if (!at(major, minor)) return;
    // The error measures the position across the minor cell in units where a full cell is 2 *
    // bigM, so starting at bigM means starting in the cell's middle. This keeps the walk free of
    // fractions.
    i64 error = bigM;
    i64 previous = bigM;
    for (i64 i = 0; i < bigM; ++i)
    {
        const i32 oldMajor = major;
        major += majorStep;
        error += 2 * smallM;
        // A line exactly on the border stays in the old minor cell, because the comparison is
        // strict.
        if (error > 2 * bigM)
        {
            const i32 oldMinor = minor;
            minor += minorStep;
            error -= 2 * bigM;
            // A sum below one full cell means the line left through the major side first and cut
            // (major, oldMinor); above it, the minor side came first. Equality is an exact corner:
            // in the (0,0) to (3,1) walk, 1 + 5 equals 6, so both side cells are visited.
            if (error + previous < 2 * bigM)
            {
                if (!at(major, oldMinor)) return;
            }
            else if (error + previous > 2 * bigM)
            {
                if (!at(oldMajor, minor)) return;
            }
            else
            {
                if (!at(major, oldMinor)) return;
                if (!at(oldMajor, minor)) return;
            }
        }
        if (!at(major, minor)) return;
        // Stored after the wrap by 2 * bigM, since the corner test of the next step compares
        // errors relative to the current minor cell.
        previous = error;
    }
}

bool SearchMapManager::usable(const SearchType& type, const MapPos& p) const
{
    // The bounds test must stay first: it keeps positions outside the map from reaching the grid
    // lookup.
    return insideMap(p) && type.localMap->getGrid()->get(p) == 0;
}

// ---- free rectangles and levels

bool SearchMapManager::isInFreeRectangle(u32 v, const MapPos& from, const MapPos& to)
{
    SearchType* type = typeOf(v);
    if (!type || !usable(*type, from) || !usable(*type, to)) return false;
    AStarLocalSearch& search = type->entry->localSearch;
    // The rectangle is grown from the first position alone; the second is then tested against it,
    // borders included. The search object belongs to the map entry, so vehicles on the same map
    // share it and each call overwrites its rectangle.
    search.initFreeRectangle(type->localMap.get(), from);
    const MapPos& min = search.getFreeRectMin();
    const MapPos& max = search.getFreeRectMax();
    return to.x >= min.x && to.x <= max.x && to.z >= min.z && to.z <= max.z;
}

bool SearchMapManager::isInFreeRectangleWorld(u32 v, const Vec3& from, const Vec3& to)
{
    return isInFreeRectangle(v, worldToMapPos(from), worldToMapPos(to));
}

bool SearchMapManager::getFreeRectangle(u32 v, const Vec2& start, const Vec2& goal, Vec2& min, Vec2& max,
                                        Vec2& centre)
{
    SearchType* type = typeOf(v);
    const MapPos s = worldToMapPos(start);
    const MapPos g = worldToMapPos(goal);
    if (!type || !usable(*type, s) || !usable(*type, g))
    {
        // On failure all three outputs collapse to start, so a caller that ignores the result
        // still reads defined values.
        min = max = centre = start;
        return false;
    }
    AStarLocalSearch& search = type->entry->localSearch;
    // Both ends are handed over here, unlike in isInFreeRectangle, where the goal has no say in
    // the rectangle.
    search.initFreeRectangle(type->localMap.get(), s, g);
    min = mapPosToVec2(search.getFreeRectMin());
    max = mapPosToVec2(search.getFreeRectMax());
    centre = min + (max - min) * 0.5f;
    return true;
}

bool SearchMapManager::getFreeRectangleAround(u32 v, const Vec2& at, Vec2& min, Vec2& max, Vec2& centre)
{
    // With start and goal equal, the rectangle depends on one position, and a blocked position
    // gives the same collapsed outputs and false.
    return getFreeRectangle(v, at, at, min, max, centre);
}

u32 SearchMapManager::getMinLevel(u32 v)
{
    SearchType* type = typeOf(v);
    // An unused vehicle also answers 0, which can equally be a real level; isVehicleUsed tells the
    // two apart.
    return type ? u32(type->localMap->getMinLevel()) : 0;
}

u32 SearchMapManager::getMaxLevel(u32 v)
{
    SearchType* type = typeOf(v);
    return type ? u32(type->localMap->getMaxLevel()) : 0;
}

// The maximum comes before the minimum in the parameters, the reverse of getFreeRectangle; swapped
// arguments would still compile.
void SearchMapManager::getFreeRectangleAt(u32 v, const MapPos& p, MapPos& max, MapPos& min)
{
    SearchType* type = typeOf(v);
    // Here the outputs keep whatever the caller had in them, whereas a blocked cell inside the map
    // yields a rectangle of that one cell.
    if (!type || !insideMap(p)) return;
    if (!usable(*type, p))
    {
        max = min = p;
        return;
    }
    AStarLocalSearch& search = type->entry->localSearch;
    search.initFreeRectangle(type->localMap.get(), p);
    max = search.getFreeRectMax();
    min = search.getFreeRectMin();
}

LocalMap* SearchMapManager::getLocalMap(u32 v)
{
    SearchType* type = typeOf(v);
    return type ? type->localMap.get() : nullptr;
}

i32 SearchMapManager::getLargestFreeLevel(u32 v, MapPos& p)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return -1;
    return largestFreeLevel(*type->localMap, p);
}

i32 SearchMapManager::getLargestFreeLevelWorld(u32 v, const Vec3& p)
{
    // getLargestFreeLevel takes its position by non-const reference, so it works on a local copy
    // and the caller's point stays as it was.
    MapPos copy = worldToMapPos(p);
    return getLargestFreeLevel(v, copy);
}

// ---- cells and lines

bool SearchMapManager::isFreeAtLevel(u32 v, const MapPos& p, u32 level)
{
    SearchType* type = typeOf(v);
    // An unused vehicle, a position outside the map and a level above the type's highest all count
    // as not free, so callers need no checks of their own.
    if (!type || !insideMap(p) || level > u32(type->localMap->getMaxLevel())) return false;
    const SearchGrid* grid = type->localMap->getLevel(i32(level));
    return grid && grid->get(p) == 0;
}

bool SearchMapManager::isFree(u32 v, const MapPos& p)
{
    // For an unused vehicle getMinLevel gives 0, and isFreeAtLevel then refuses it.
    return isFreeAtLevel(v, p, getMinLevel(v));
}

bool SearchMapManager::isFree2DAtLevel(u32 v, const Vec2& p, u32 level)
{
    return isFreeAtLevel(v, worldToMapPos(p), level);
}

bool SearchMapManager::isFree2D(u32 v, const Vec2& p)
{
    return isFree2DAtLevel(v, p, getMinLevel(v));
}

bool SearchMapManager::traceFreeLineAtLevel(u32 v, const Vec2& from, const Vec2& to, u32 level, Vec2* last)
{
    if (!isFree2DAtLevel(v, from, level))
    {
        // A blocked start is reported as the last point although it is not free; the return value
        // is what tells the cases apart.
        if (last) *last = from;
        return false;
    }
    bool free = true;
    Vec2 lastFree = from;
    // The walk steps over whole units of the unscaled coordinates, and isFree2DAtLevel scales each
    // point to a map cell. Scaling from and to beforehand would apply the factor twice.
    walkLineCells(toMapUnit(from.x), toMapUnit(from.y), toMapUnit(to.x), toMapUnit(to.y), [&](i32 x, i32 z) {
        // The visitor's answer doubles as the result: the first blocked point stops the walk and
        // leaves free false, while lastFree still holds the point before it.
        free = isFree2DAtLevel(v, cellPoint(x, z), level);
        if (free) lastFree = cellPoint(x, z);
        return free;
    });
    if (last) *last = lastFree;
    return free;
}

bool SearchMapManager::traceFreeLine(u32 v, const Vec2& from, const Vec2& to, Vec2* last)
{
    return traceFreeLineAtLevel(v, from, to, getMinLevel(v), last);
}

bool SearchMapManager::findFreeOnLineAtLevel(u32 v, const Vec2& from, const Vec2& to, Vec2& found, u32 level)
{
    // A free start is returned exactly as given; a point found further along has whole
    // coordinates. When nothing is free, found is left untouched.
    if (isFree2DAtLevel(v, from, level))
    {
        found = from;
        return true;
    }
    bool reached = false;
    walkLineCells(toMapUnit(from.x), toMapUnit(from.y), toMapUnit(to.x), toMapUnit(to.y), [&](i32 x, i32 z) {
        // The visitor's answer is the reverse of the one in traceFreeLineAtLevel: true on a
        // blocked point keeps the walk going, and the first free point ends it.
        if (!isFree2DAtLevel(v, cellPoint(x, z), level)) return true;
        reached = true;
        found = cellPoint(x, z);
        return false;
    });
    return reached;
}

bool SearchMapManager::findFreeOnLine(u32 v, const Vec2& from, const Vec2& to, Vec2& found)
{
    return findFreeOnLineAtLevel(v, from, to, found, getMinLevel(v));
}

// ---- searches

bool SearchMapManager::copyPath(const AStarEngine& engine, u32 maxPoints, MapPos* out, u16& count)
{
    // count is 16 bits wide, so the limit is cut to 65535 first; 70000 points would otherwise wrap
    // to 4464. The search has already succeeded by now, so the result is true.
    count = u16(engine.getPath(out, i32(std::min(maxPoints, u32(UINT16_MAX))), nullptr));
    return true;
}

bool SearchMapManager::searchLocalPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                                       u32 maxPoints, MapPos* out, u16& count)
{
    // Cleared before the checks, so every failure leaves a count of 0.
    count = 0;
    SearchType* type = typeOf(v);
    AStarEngine* engine = engineOf(resource);
    // The ends need only lie inside the map here; runLocalSearch is stricter and also wants both
    // cells free.
    if (!type || !engine || !insideMap(from) || !insideMap(to)) return false;
    AStarLocalSearch& search = type->entry->localSearch;
    search.init(type->localMap.get(), from, to, radius);
    if (!engine->runToEnd(search)) return false;
    return copyPath(*engine, maxPoints, out, count);
}

bool SearchMapManager::searchLocalPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to, f32 radius,
                                            u32 maxPoints, MapPos* out, u16& count)
{
    return searchLocalPath(resource, v, worldToMapPos(from), worldToMapPos(to), radius, maxPoints, out, count);
}

bool SearchMapManager::searchLocalPathToBuffer(u32 resource, u32 v, const MapPos& from, const MapPos& to,
                                               f32 radius, u32, PathRing& ring, u16& count, bool& done)
{
    count = 0;
    // The search runs to its end within this call, so done is true even on failure; success is in
    // the return value.
    done = true;
    SearchType* type = typeOf(v);
    AStarEngine* engine = engineOf(resource);
    if (!type || !engine || !insideMap(from) || !insideMap(to)) return false;
    AStarLocalSearch& search = type->entry->localSearch;
    search.init(type->localMap.get(), from, to, radius);
    if (!engine->runToEnd(search)) return false;
    // The nodes on the path: above the room the ring had, the ring took none of them.
    count = u16(std::min(engine->getPathIntoRing(ring), i32(UINT16_MAX)));
    return true;
}

bool SearchMapManager::runLocalSearch(u32 resource, u32 v, MapPos& from, const MapPos& to, f32 radius, f64& budget,
                                      AStarPathVisitor& visitor, bool& timedOut, bool resume,
                                      const std::vector<f32>* circles)
{
    // There are three outcomes: false for a refused or failed search, true with timedOut set when
    // the budget ran out, and true without it once the visitor has received the path.
    timedOut = false;
    SearchType* type = typeOf(v);
    AStarEngine* engine = engineOf(resource);
    // These checks also run on a resumed call, so one whose start or target has become blocked is
    // refused.
    if (!type || !engine || !usable(*type, from) || !usable(*type, to)) return false;
    AStarLocalSearch& search = type->entry->localSearch;
    // Initialising again on resume would set up a new problem instead of going on with the paused
    // one.
    if (!resume)
    {
        // A list with fewer than three floats is treated like no list at all.
        if (circles && circles->size() >= 3)
        {
            if (!search.initAvoiding(type->localMap.get(), from, to, *circles, radius)) return false;
        }
        else
        {
            search.init(type->localMap.get(), from, to, radius);
        }
    }
    if (!engine->run(search, resume, timedOut, budget)) return false;
    // No path is handed out yet. The caller has to come back with resume set and the same
    // resource, whose engine carries the paused search.
    if (timedOut) return true;
    engine->visitPath(visitor);
    return true;
}

bool SearchMapManager::searchStrategicPath(u32 resource, u32 v, const MapPos& from, const MapPos& to, u32 maxPoints,
                                           MapPos* out, u16& count, f32 radius)
{
    count = 0;
    SearchType* type = typeOf(v);
    AStarEngine* engine = engineOf(resource);
    if (!type || !engine || !insideMap(from) || !insideMap(to)) return false;
    AStarStrategicSearch& search = type->entry->strategicSearch;
    // The y of both ends is a strategic component number here, not a height;
    // searchStrategicPathWorld fills it in before calling.
    search.init(type->localMap.get(), from, to, radius, {}, {});
    if (!engine->runToEnd(search)) return false;
    return copyPath(*engine, maxPoints, out, count);
}

bool SearchMapManager::searchStrategicPathWorld(u32 resource, u32 v, const Vec3& from, const Vec3& to,
                                                u32 maxPoints, MapPos* out, u16& count, f32 radius)
{
    count = 0;
    SearchType* type = typeOf(v);
    MapPos a = worldToMapPos(from);
    MapPos b = worldToMapPos(to);
    // This repeats checks of searchStrategicPath because the component lookups below already need
    // a valid type and cells inside the map.
    if (!type || !insideMap(a) || !insideMap(b)) return false;
    // worldToMapPos left a scaled height in y, which would be misread as a component number.
    a.y = type->strategicMap->componentOf(a);
    b.y = type->strategicMap->componentOf(b);
    return searchStrategicPath(resource, v, a, b, maxPoints, out, count, radius);
}

bool SearchMapManager::runStrategicSearch(u32 resource, u32 v, const MapPos& from, const MapPos& to, f32 radius,
                                          f64& budget, AStarPathVisitor& visitor, bool& timedOut, bool resume)
{
    timedOut = false;
    SearchType* type = typeOf(v);
    AStarEngine* engine = engineOf(resource);
    if (!type || !engine || !usable(*type, from) || !usable(*type, to)) return false;
    AStarStrategicSearch& search = type->entry->strategicSearch;
    // A resumed search goes on with the problem the engine copied at its start.
    if (!resume) search.init(type->localMap.get(), from, to, radius, {}, {});
    if (!engine->run(search, resume, timedOut, budget)) return false;
    // As in runLocalSearch, a timeout is reported as true with no call to the visitor.
    if (timedOut) return true;
    engine->visitPath(visitor);
    return true;
}

void SearchMapManager::dumpSearchedNodes(u32 resource, u32 maximum, MapPos* out, u32& count)
{
    count = 0;
    // The limit is cut to INT_MAX because a larger value would turn negative in the signed
    // argument. A slot without an engine leaves count at 0.
    if (AStarEngine* engine = engineOf(resource))
        count = u32(engine->dumpSearchedNodes(out, i32(std::min(maximum, u32(INT_MAX))), nullptr));
}

// ---- strategic components

bool SearchMapManager::isSameStrategicComponent(u32 v, const MapPos& a, const MapPos& b)
{
    SearchType* type = typeOf(v);
    // Both positions must carry their component in y, as cellsConnected prepares them;
    // getStrategicPosition produces such a position.
    return type && insideMap(a) && insideMap(b) && type->strategicMap->sameComponent(a, b);
}

u32 SearchMapManager::getStrategicComponentCount(u32 v, const MapPos& p, bool* many)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return 0;
    return u32(type->strategicMap->componentCount(p, many));
}

u32 SearchMapManager::getNextStrategicComponent(u32 v, u32 c, const MapPos& p)
{
    SearchType* type = typeOf(v);
    // Component numbers run from 0 to 3. A refused call hands c back unchanged, so getting c back
    // does not prove that the component exists.
    if (!type || c > 3 || !insideMap(p)) return c;
    return u32(StrategicMap::firstExistingComponent(type->strategicMap->cell(p), i32(c)));
}

bool SearchMapManager::getStrategicPoint(u32 v, const MapPos& p, MapPos& point)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return false;
    const i32 c = type->strategicMap->getStrategicCellInfoNo(p);
    // point is left untouched on failure; blockTargetCell relies on the false to supply its own
    // fallback.
    if (c < 0) return false;
    point = type->strategicMap->representativePoint(p, c);
    return true;
}

MapPos SearchMapManager::getRepresentativePoint(u32 v, const MapPos& p, u32 c)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return p;
    // Numbers above 3 are cut to 3. Refused calls return p itself, so the result alone does not
    // show whether a lookup took place.
    return type->strategicMap->representativePoint(p, i32(std::min(c, 3u)));
}

bool SearchMapManager::getStrategicPosition(u32 v, const MapPos& p, MapPos& result)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return false;
    const i32 c = type->strategicMap->componentOf(p);
    if (c < 0) return false;
    // The position keeps its own x and z and gains the component in y, whereas getStrategicPoint
    // moves to the component's representative point.
    result = {p.x, c, p.z};
    return true;
}

bool SearchMapManager::checkStrategicPositionForAll(const MapPos& p)
{
    // Outside the map nothing is free: only a manager without used vehicles says yes.
    if (!insideMap(p))
        return std::none_of(vehicles.begin(), vehicles.end(), [](const auto& e) { return e && e->type; });
    // One used vehicle without a component at p is enough for a no; empty entries and unused
    // vehicles have no vote.
    for (const auto& vehicle : vehicles)
        if (vehicle && vehicle->type && vehicle->type->strategicMap->getStrategicCellInfoNo(p) == -1) return false;
    return true;
}

void SearchMapManager::getRepresentativePointOf(u32 v, const MapPos& p, MapPos& point)
{
    point = getRepresentativePoint(v, p, u32(p.y));
}

MapPos SearchMapManager::nearestRepresentative(const StrategicMap& strategic, const MapPos& inCell,
                                               const MapPos& q) const
{
    const i32 k = strategic.componentCount(inCell, nullptr);
    // Starting from component 0 gives a result even if the count is 0.
    MapPos best = strategic.representativePoint(inCell, 0);
    i32 bestDistance = INT_MAX;
    for (i32 c = 0; c < k; ++c)
    {
        const MapPos point = strategic.representativePoint(inCell, c);
        const i32 distance = std::abs(point.x - q.x) + std::abs(point.z - q.z);
        // Distance is the sum of both axis offsets, and the strict comparison keeps the earlier
        // component: distances 5, 3, 3 pick component 1.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = point;
        }
    }
    return best;
}

// Tries p itself, then the strategic cell around it, then growing rings of cells. It fails for an
// unused vehicle or when no cell of the map qualifies.
bool SearchMapManager::getNearestStrategicPoint(u32 v, const MapPos& p, MapPos& point)
{
    SearchType* type = typeOf(v);
    if (!type) return false;
    // A usable position is returned as it is, not replaced by a representative point.
    if (usable(*type, p))
    {
        point = p;
        return true;
    }
    const SearchMapDimensions& d = searchMapDimensions();
    MapPos q = p;
    // Pulls an outside position to the nearest edge: with a size of 1024, x = 1500 becomes 1023,
    // and the INT_MIN of an unconvertible world value becomes 0. Later distances are measured from
    // this moved point.
    q.x = i32(std::clamp<i64>(q.x, 0, i64(d.sizeX) - 1));
    q.z = i32(std::clamp<i64>(q.z, 0, i64(d.sizeZ) - 1));
    StrategicMap& strategic = *type->strategicMap;
    if (strategic.componentCount(q, nullptr) > 0)
    {
        const i32 c = strategic.getStrategicCellInfoNo(q);
        // The cell can have components while q itself belongs to none (-1); the closest
        // representative point of the cell is taken then.
        point = c != -1 ? strategic.representativePoint(q, c) : nearestRepresentative(strategic, q, q);
        return true;
    }
    // Rings of cells around q's cell, one cell wider on every side per step.
    const i32 cellX = q.x >> StrategicMap::CellShift;
    const i32 cellZ = q.z >> StrategicMap::CellShift;
    i32 left = cellX, right = cellX, bottom = cellZ, top = cellZ;
    bool leftStopped = false, rightStopped = false, bottomStopped = false, topStopped = false;
    std::vector<std::pair<i32, i32>> found;
    const auto collect = [&](i32 cx, i32 cz) {
        if (StrategicCell* c = strategic.cellAt(cx, cz); c && (c->flags & 0xF0u) != 0) found.emplace_back(cx, cz);
    };
    while (found.empty())
    {
        // A side that reaches the map edge stays there while the others go on, so the ring becomes
        // a clipped rectangle. Rescanning edge cells adds no earlier finds, as the loop continues
        // only while nothing was found.
        if (left - 1 < 0) leftStopped = true; else --left;
        if (bottom - 1 < 0) bottomStopped = true; else --bottom;
        if (right + 1 >= strategic.getCellsX()) rightStopped = true; else ++right;
        if (top + 1 >= strategic.getCellsZ()) topStopped = true; else ++top;
        // No side could move, so the whole map has been covered; without this exit a map with no
        // matching cell would loop forever.
        if (leftStopped && rightStopped && bottomStopped && topStopped) break;
        for (i32 cz = bottom; cz <= top; ++cz)
        {
            collect(left, cz);
            collect(right, cz);
        }
        // Starts and ends one cell inside, because the columns above already took the corners.
        for (i32 cx = left + 1; cx < right; ++cx)
        {
            collect(cx, bottom);
            collect(cx, top);
        }
    }
    if (found.empty()) return false;
    // One cell of the first successful ring is drawn at random, so repeated calls with the same p
    // can differ, and each draw advances the shared generator.
    const i32 r = globalRandomGenerator.next();
    const f64 u = f64(((r | 128) >> 7) + 1) * (1.0 / 16777216.0);
    i32 index = i32(f64(found.size()) * u);
    // u can reach exactly 1: for r = 2147483647 it is 16777216 / 16777216, which makes the index
    // equal to the size, one past the end.
    if (index >= i32(found.size())) index = i32(found.size()) - 1;
    const auto [cx, cz] = found[size_t(index)];
    // Shifting the cell numbers back gives the cell's lowest map position, enough to name the
    // cell; the choice among its points is still made by distance to q.
    point = nearestRepresentative(strategic, {cx << StrategicMap::CellShift, 0, cz << StrategicMap::CellShift}, q);
    return true;
}

bool SearchMapManager::collectReachableStrategicPoints(u32 v, const MapPos& p, f32 radius, std::vector<MapPos>& out)
{
    SearchType* type = typeOf(v);
    if (!type || !insideMap(p)) return false;
    // A zero, negative or NaN radius collects nothing but still returns true, which here means
    // that the vehicle and position were valid.
    if (radius > 0.0f) type->strategicMap->collectReachablePoints(p, out, radius);
    return true;
}

// ---- operations of the bots' path requests

bool SearchMapManager::nearestFreeCell(u32 v, const MapPos& p, MapPos& out)
{
    SearchType* type = typeOf(v);
    if (!type) return false;
    if (usable(*type, p))
    {
        out = p;
        return true;
    }
    // Square rings around p; the nearest free cell of the first ring that has one.
    for (i32 ring = 1; ring <= NearestFreeCellReach; ++ring)
    {
        bool any = false;
        i64 bestDistance = 0;
        MapPos best{};
        for (i32 dz = -ring; dz <= ring; ++dz)
            for (i32 dx = -ring; dx <= ring; ++dx)
            {
                // Skips the inside of the square, which earlier rings have already tested.
                if (std::abs(dx) != ring && std::abs(dz) != ring) continue;
                const MapPos cell{i32(i64(p.x) + dx), p.y, i32(i64(p.z) + dz)};
                // The 64-bit sums are compared with the narrowed cell to drop coordinates that
                // wrapped around, such as INT_MAX + 1.
                if (i64(p.x) + dx != cell.x || i64(p.z) + dz != cell.z || !usable(*type, cell)) continue;
                const i64 distance = i64(dx) * dx + i64(dz) * dz;
                // On equal distance the first cell in scan order stays: lowest z, then lowest x.
                if (!any || distance < bestDistance)
                {
                    any = true;
                    bestDistance = distance;
                    best = cell;
                }
            }
        if (any)
        {
            out = best;
            return true;
        }
    }
    return false;
}

void SearchMapManager::collectFreeCells(u32 v, const MapPos& centre, f32 radius, std::vector<MapPos>& out)
{
    SearchType* type = typeOf(v);
    // Written so that NaN is refused along with negative radii. A radius of 0 passes and tests the
    // centre cell alone.
    if (!type || !(radius >= 0.0f)) return;
    // Caps the scan at 64 cells each way, whatever the radius. With radius 100 the whole 129 by
    // 129 square qualifies, as its corners have squared distance 8192 against 10000, and nothing
    // beyond it is collected.
    const i32 reach = i32(std::min(radius, f32(NearestFreeCellReach)));
    const f32 r2 = radius * radius;
    for (i32 dz = -reach; dz <= reach; ++dz)
        for (i32 dx = -reach; dx <= reach; ++dx)
        {
            // Cells exactly on the radius are kept. For radius 2.5 the limit is 6.25, so offset
            // (2,1) with 5 is in and (2,2) with 8 is out.
            if (f32(dx * dx + dz * dz) > r2) continue;
            const i64 x = i64(centre.x) + dx, z = i64(centre.z) + dz;
            if (x < INT_MIN || x > INT_MAX || z < INT_MIN || z > INT_MAX) continue;
            const MapPos cell{i32(x), centre.y, i32(z)};
            // Cells are appended in rows of rising z; out is not cleared, so a reused vector keeps
            // its old content.
            if (usable(*type, cell)) out.push_back(cell);
        }
}

bool SearchMapManager::snapToFreeCell(u32 v, const MapPos& p, MapPos& out)
{
    // The result can be a representative point well away from p, and it can involve the random
    // draw; nearestFreeCell is the one that scans neighbouring cells in a fixed order.
    return getNearestStrategicPoint(v, p, out);
}

bool SearchMapManager::cellsConnected(u32 v, const MapPos& a, const MapPos& b)
{
    SearchType* type = typeOf(v);
    if (!type || !usable(*type, a) || !usable(*type, b)) return false;
    StrategicMap& strategic = *type->strategicMap;
    // Any y the caller passed is replaced by the component found at that cell.
    const MapPos from{a.x, strategic.componentOf(a), a.z};
    const MapPos to{b.x, strategic.componentOf(b), b.z};
    if (from.y < 0 || to.y < 0) return false;
    // The cheap test comes first and spares the search for cells of one component.
    if (strategic.sameComponent(from, to)) return true;
    // A search and an engine of its own keep this test from disturbing the map entry's shared
    // search or a paused search in an A* resource slot.
    AStarStrategicSearch search;
    search.init(type->localMap.get(), from, to, 0.0f, {}, {});
    if (!connectivityEngine) connectivityEngine = std::make_unique<AStarEngine>();
    const bool found = connectivityEngine->runToEnd(search);
    // The engine is a member and outlives the local search object, so it is reset before that
    // object goes away; the result was saved beforehand.
    connectivityEngine->reset();
    return found;
}

void SearchMapManager::blockTargetCell(u32 v, const MapPos& p, MapPos& out)
{
    // Without a strategic point the target stays at p, so out is set on every path, also for an
    // unused vehicle.
    if (!getStrategicPoint(v, p, out)) out = p;
}

bool SearchMapManager::inSameBlock(u32 v, const MapPos& a, const MapPos& b)
{
    SearchType* type = typeOf(v);
    if (!type || !usable(*type, a) || !usable(*type, b)) return false;
    const i32 c = type->strategicMap->componentOf(a);
    // Stricter than cellsConnected: both cells must share one component, and no search is tried
    // across components. A first cell without a component ends the test before the comparison.
    return c >= 0 && type->strategicMap->sameComponent({a.x, c, a.z}, {b.x, type->strategicMap->componentOf(b), b.z});
}
} // namespace vesk::tyr3::ai
