/*
 * Supplies an A* engine with start and goal nodes, successors, costs and a goal test over free
 * cells of several sizes. An init sets the map, mode and tolerances and resets both levels to -1.
 * getStart and getGoal then fill in the levels, heights and goal cell that expand, heuristic and
 * isGoal read, so they must run first. expand steps toward the four sides, trying coarser cells,
 * then the node's own size, then smaller cells along the shared side. The free-rectangle mode
 * expands nothing and leaves the answer to isGoal.
 */
#include "ai/pathfinding/AStarLocalSearch.h"

#include "AIInterfaces/AiFixedPool.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 Sqrt2 = 1.41421f;

// Nearest integer, halves to the even neighbour.
i32 nearestInt(f32 v)
{
    return i32(std::nearbyint(v));
}

i32 floorInt(f32 v)
{
    return i32(std::floor(v));
}

// Centre of the level's cell at a corner; a level-0 cell is its corner.
i32 centreOf(i32 corner, i32 level)
{
    // The centre still lies inside its cell, so masking it with the negated size gives the corner
    // back: corner 8 at level 2 gives 10, and 10 & -4 is 8.
    return level > 0 ? corner + (1 << (level - 1)) : corner;
}

bool insideZone(const AStarLocalSearch::AvoidZone& zone, i32 x, i32 z)
{
    const i32 dx = std::abs(zone.centreX - x);
    const i32 dz = std::abs(zone.centreZ - z);
    // The two axis limits form a square and the sum cuts off its corners. All three are strict, so
    // the edge is outside: with half 4 and diagonal 5, an offset of (3, 1) is inside and (3, 2) is
    // not.
    return dx < zone.half && dz < zone.half && dx + dz < zone.diagonal;
}
} // namespace

f32 nodeHeight(const AStarNode& node)
{
    return std::bit_cast<f32>(node.y);
}

f32 terrainHeightAt(i32 x, i32 z)
{
    const SearchMapDimensions& d = searchMapDimensions();
    return geom::currentTerrainInterface().getHeight(f32(x) * d.scaleX, f32(z) * d.scaleZ);
}

// ---- init operations

void AStarLocalSearch::setSearchFields(LocalMap* map, const MapPos& startPosition, const MapPos& goalPosition,
                                       i32 newMode)
{
    localMap = map;
    start = startPosition;
    goal = {goalPosition.x, goalPosition.z, 0.0f};
    // Level -1 means not worked out yet. Both levels must be reset here, or a reused search would
    // keep the levels of its previous endpoints.
    startLevel = -1;
    goalLevel = -1;
    mode = newMode;
    noFreeRectangle = false;
    if (newMode != FreeRectangle)
    {
        requestedGoal = goalPosition;
        // A side crossed from the coarsest level can split down to the finest, doubling the cells
        // per level. With levels 0 to 3 that is 8 cells a side, so 4 << 3 = 32 slots for the four
        // sides.
        successorSlots = 4 << (map->getMaxLevel() - map->getMinLevel());
        iterationLimit = 16382;
    }
    else
    {
        successorSlots = 8;
        iterationLimit = 8192;
    }
}

void AStarLocalSearch::init(LocalMap* map, const MapPos& startPosition, const MapPos& goalPosition, f32 radius)
{
    setSearchFields(map, startPosition, goalPosition, Plain);
    goalTolerance = floorInt(radius);
    goalDistance = floorInt(radius * Sqrt2);
    useRectangle = false;
}

f32 AStarLocalSearch::radiusWithin(f32 distance, const Vec2& offset)
{
    // The zone's farthest cell from the point: one of its octagon's corners, (t, d - t) and
    // (d - t, t) in each quadrant.
    const auto farthest = [&](f32 radius)
    {
        const i32 t = floorInt(radius);
        // s is what the diagonal limit leaves for the second axis once the first has used t. A
        // radius of 3 gives t = 3 and floor(4.24) - 3 = 1, hence corners such as (3, 1) and (1,
        // 3), the same shape that isGoal accepts.
        const i32 s = std::clamp(floorInt(radius * Sqrt2) - t, 0, t);
        f32 most = 0.0f;
        for (const i32 a : {-t, t})
            for (const i32 b : {-s, s})
                for (const Vec2& corner : {Vec2(f32(a), f32(b)), Vec2(f32(b), f32(a))})
                    most = std::max(most, (corner - offset).lengthSquared());
        return std::sqrt(most);
    };
    // A radius that is no number or no end is left to the search as it is.
    if (!std::isfinite(distance)) return distance;
    // Down by most of the excess (the zone grows by about 1.05 of the radius), then by small
    // steps to the largest radius that fits.
    constexpr f32 Step = 1.0f / 64.0f;
    f32 radius = distance;
    // The step is at least 1/64, so the loop ends even when the excess is tiny. Since the zone
    // changes only when a floor drops to the next integer, several steps may pass with the same
    // excess.
    for (f32 excess = farthest(radius) - distance; radius > 0.0f && excess > 0.0f;
         excess = farthest(radius) - distance)
        radius -= std::max(Step, excess / 1.1f - Step);
    return std::max(radius, 0.0f);
}

bool AStarLocalSearch::initAvoiding(LocalMap* map, MapPos& startPosition, const MapPos& goalPosition,
                                    const std::vector<f32>& circles, f32 radius)
{
    setSearchFields(map, startPosition, goalPosition, Avoiding);
    goalTolerance = floorInt(radius);
    goalDistance = floorInt(radius * Sqrt2);
    useRectangle = false;
    avoidZones.clear();

    bool inDanger = false;
    for (size_t i = 0; i + 2 < circles.size(); i += 3)
    {
        const i32 cx = i32(circles[i] + 0.5f);
        // Adding a half before truncation rounds a non-negative centre to the nearest cell. The
        // loop condition ignores an incomplete triple at the end of the list.
        const i32 cz = i32(circles[i + 1] + 0.5f);
        const f32 r = circles[i + 2];
        const i32 shrunk = floorInt(r - radius);
        // The search may stop up to radius short of the goal, so a goal just inside a circle can
        // still be reached from outside. For a circle of 10 and a radius of 3, a goal 7 cells from
        // the centre along an axis passes and one 6 cells away fails. This return leaves the zone
        // list holding just the earlier circles.
        if (shrunk > 0 && insideZone({cx, cz, shrunk, floorInt((r - radius) * Sqrt2)}, goalPosition.x, goalPosition.z))
            return false;
        const AvoidZone zone{cx, cz, floorInt(r), floorInt(r * Sqrt2)};
        avoidZones.push_back(zone);
        if (insideZone(zone, start.x, start.z)) inDanger = true;
    }

    MapPos escape;
    // The zones must all be in the list by now, because the escape search tests its candidates
    // against them. If no escape is found, the start stays where it was and the init still
    // succeeds.
    if (inDanger && findEscapePosition(circles, escape))
    {
        start = escape;
        startPosition = escape;
    }
    return true;
}

void AStarLocalSearch::initBounded(LocalMap* map, const MapPos& startPosition, const MapPos& goalPosition,
                                   const MapPos& min, const MapPos& max)
{
    setSearchFields(map, startPosition, goalPosition, Bounded);
    // Equal limits make the goal zone a diamond: offsets (2, 0) and (1, 1) are accepted, (2, 1) is
    // not, as its sum is 3.
    goalTolerance = 2;
    goalDistance = 2;
    rectMin = min;
    rectMax = max;
    useRectangle = true;
}

void AStarLocalSearch::initFreeRectangle(LocalMap* map, const MapPos& startPosition, const MapPos& goalPosition)
{
    setSearchFields(map, startPosition, goalPosition, FreeRectangle);
    goalTolerance = 0;
    goalDistance = 0;
    useRectangle = false;
    // On failure the rectangle fields keep their former values, so the flag is what stops isGoal
    // from testing against an old rectangle.
    noFreeRectangle = !findFreeRectangle(*map, goalPosition, freeRectMin, freeRectMax);
    rectMin = freeRectMin;
    rectMax = freeRectMax;
    lastFreeRectPosition = startPosition;
}

void AStarLocalSearch::initFreeRectangle(LocalMap* map, const MapPos& position)
{
    if (mode == FreeRectangle && localMap == map && position == lastFreeRectPosition && start == position) return;
    initFreeRectangle(map, position, position);
}

bool AStarLocalSearch::findFreeRectangle(const LocalMap& map, MapPos position, MapPos& min, MapPos& max)
{
    const i32 level = largestFreeLevel(map, position);
    if (level < 0) return false;
    const i32 s = 1 << level;
    // Masking with -s rounds down to a multiple of the cell size: for s = 4, 13 becomes 12. All
    // later growth is in whole cells, so the edges stay aligned to this level.
    const i32 cx = position.x & -s;
    const i32 cz = position.z & -s;
    const SearchGrid* grid = map.getLevel(level);
    const auto freeCell = [grid](i32 x, i32 z) { return isInsideMap(x, z) && grid->get({x, 0, z}) == 0; };

    struct Rect
    {
        i32 minX, minZ, maxX, maxZ;
    };
    Rect best{cx, cz, cx + s, cz + s};
    i64 bestArea = -1;
    // Growth is greedy, so the side that moves first can affect the final shape. Each of the four
    // sides gets one turn at going first, and the largest area wins, the earliest on a tie.
    for (i32 first = 0; first < 4; ++first)
    {
        Rect r{cx, cz, cx + s, cz + s};
        bool blocked[4] = {false, false, false, false};
        i32 side = first;
        // Each attempt adds one strip of cells or closes one side. With nothing in the way, 32
        // attempts add 8 strips a side, giving a square 17 cells wide.
        for (i32 attempt = 0; attempt < 32; ++attempt)
        {
            if (blocked[0] && blocked[1] && blocked[2] && blocked[3]) break;
            // This loop ends because the check above has left at least one side open.
            while (blocked[side])
                side = (side + 1) % 4;
            bool open = true;
            if (side == 0 || side == 2)
            {
                const i32 z = side == 0 ? r.maxZ : r.minZ - s;
                for (i32 x = r.minX; open && x < r.maxX; x += s)
                    open = freeCell(x, z);
            }
            else
            {
                const i32 x = side == 1 ? r.maxX : r.minX - s;
                for (i32 z = r.minZ; open && z < r.maxZ; z += s)
                    open = freeCell(x, z);
            }
            if (!open)
                blocked[side] = true;
            else if (side == 0)
                r.maxZ += s;
            else if (side == 1)
                r.maxX += s;
            else if (side == 2)
                r.minZ -= s;
            else
                r.minX -= s;
            side = (side + 1) % 4;
        }
        const i64 area = i64(r.maxX - r.minX) * i64(r.maxZ - r.minZ);
        if (area > bestArea)
        {
            bestArea = area;
            best = r;
        }
    }
    min = {best.minX - s, 0, best.minZ - s};
    max = {best.maxX + s, 0, best.maxZ + s};
    return true;
}

bool AStarLocalSearch::findEscapePosition(const std::vector<f32>& circles, MapPos& escape) const
{
    const SearchMapDimensions& d = searchMapDimensions();
    const i32 s = 1 << localMap->getMinLevel();
    const SearchGrid* grid = localMap->getGrid();
    // The box begins as the start's own cell at the finest level, with left equal to right and
    // bottom equal to top. The first round therefore tests the ring around that cell, not the cell
    // itself.
    i32 left = start.x & -s;
    i32 bottom = start.z & -s;
    i32 right = left;
    i32 top = bottom;
    bool markLeft = false, markBottom = false, markRight = false, markTop = false;

    const auto survives = [&](i32 x, i32 z) {
        if (grid->get({x, 0, z}) != 0 || inAnyZone(x, z)) return false;
        const f32 dx = f32(x - start.x);
        const f32 dz = f32(z - start.z);
        const i32 length = i32(std::sqrt(dx * dx + dz * dz));
        // Without this return a zero length would divide by zero below.
        if (length == 0) return true;
        const f32 ux = dx / f32(length);
        const f32 uz = dz / f32(length);
        for (size_t i = 0; i + 2 < circles.size(); i += 3)
        {
            const f32 mx = f32(start.x) - circles[i];
            const f32 mz = f32(start.z) - circles[i + 1];
            const f32 r = circles[i + 2];
            // The line start + t * u meets the circle where t * t + b * t + c = 0. t1 is the
            // farther crossing and t2 the nearer; a negative t2 with a positive t1 means the start
            // is inside the circle.
            const f32 b = 2.0f * (ux * mx + uz * mz);
            const f32 c = mx * mx + mz * mz - r * r;
            const f32 disc = b * b - 4.0f * c;
            if (!(disc > 0.0f)) continue;
            const f32 root = std::sqrt(disc);
            const f32 t1 = (root - b) / 2.0f;
            const f32 t2 = (-root - b) / 2.0f;
            // The way out may not enter a circle ahead, nor leave the present one by its longer
            // side. With radius 10 and the start 3 right of the centre, going right gives t1 = 7
            // and t2 = -13, which is allowed; going left gives 13 and -7, which is refused once
            // the length reaches 13.
            if (t1 > 0.0f && ((t2 >= 0.0f && t2 <= f32(length)) || t1 <= f32(length)) && (t2 >= 0.0f || -t2 < t1))
                return false;
        }
        return true;
    };

    for (i32 step = 0; step < 100; ++step)
    {
        // A side that would leave the map stops and is no longer scanned. The cells that later
        // rounds add along it are still covered, as ends of the rows or columns of the moving
        // sides.
        if (!markLeft && left - s < 0) markLeft = true;
        if (!markLeft) left -= s;
        if (!markBottom && bottom - s < 0) markBottom = true;
        if (!markBottom) bottom -= s;
        if (!markRight && u64(i64(right) + s) >= d.sizeX) markRight = true;
        if (!markRight) right += s;
        if (!markTop && u64(i64(top) + s) >= d.sizeZ) markTop = true;
        if (!markTop) top += s;
        if (markLeft && markBottom && markRight && markTop) return false;

        bool found = false;
        i32 bestDistance = 0;
        const auto consider = [&](i32 x, i32 z) {
            if (!survives(x, z)) return;
            const i32 distance = std::abs(x - start.x) + std::abs(z - start.z);
            if (found && distance >= bestDistance) return;
            found = true;
            bestDistance = distance;
            escape = {x, 0, z};
        };
        if (!markLeft)
            for (i32 z = bottom; z <= top; z += s)
                consider(left, z);
        if (!markRight)
            for (i32 z = bottom; z <= top; z += s)
                consider(right, z);
        if (!markBottom)
            for (i32 x = left; x <= right; x += s)
                consider(x, bottom);
        if (!markTop)
            for (i32 x = left; x <= right; x += s)
                consider(x, top);
        // The first ring with a survivor decides, so the choice is the smallest Manhattan distance
        // within that ring, the first one scanned on a tie.
        if (found) return true;
    }
    return false;
}

// ---- problem operations

AStarSearch* AStarLocalSearch::clone() const
{
    // The copy has its own zone list but points to the same map, which must outlive both searches.
    AStarLocalSearch* copy = new (std::nothrow) AStarLocalSearch(*this);
    checkAiAllocation(copy);
    return copy;
}

void AStarLocalSearch::getStart(AStarNode& node)
{
    // The level is looked up once per init. If it stays negative, expand returns no successors.
    if (startLevel < 0) startLevel = largestFreeLevel(*localMap, start);
    node.x = start.x;
    node.z = start.z;
    node.y = std::bit_cast<i32>(terrainHeightAt(start.x, start.z));
    node.level = startLevel;
}

void AStarLocalSearch::getGoal(AStarNode& node)
{
    if (goalLevel < 0)
    {
        MapPos snapped{goal.x, 0, goal.z};
        goalLevel = largestFreeLevel(*localMap, snapped);
        if (goalLevel < 0)
        {
            // A goal blocked at every level still needs a valid shift for goalCell, so it takes
            // the finest level and keeps its coordinates.
            goalLevel = localMap->getMinLevel();
        }
        else
        {
            goal.x = snapped.x;
            goal.z = snapped.z;
        }
        goalCell = {goal.x & -(1 << goalLevel), 0, goal.z & -(1 << goalLevel)};
    }
    goal.y = terrainHeightAt(goal.x, goal.z);
    node.x = goal.x;
    node.z = goal.z;
    node.y = std::bit_cast<i32>(goal.y);
    node.level = goalLevel;
}

i32 AStarLocalSearch::heuristic(const AStarNode& node)
{
    return std::abs(goal.x - node.x) + std::abs(goal.z - node.z) + nearestInt(std::fabs(goal.y - nodeHeight(node)));
}

bool AStarLocalSearch::isGoal(AStarNode& node)
{
    if (mode == FreeRectangle)
    {
        // The rectangle was copied into rectMin and rectMax by the init, and inRectangle reads
        // those two.
        return !noFreeRectangle && inRectangle(node.x, node.z);
    }
    if (node.level > 0)
    {
        const i32 cell = -(1 << node.level);
        // Comparing corners lets a big cell count as reached even when its centre is outside the
        // tolerance: with goal level 2 and goal x 13, goalCell.x is 12, and a node at 14 matches
        // since 14 & -4 is 12. The node then takes the requested x and z, so the path ends there
        // and not at the centre.
        if ((node.x & cell) == goalCell.x && (node.z & cell) == goalCell.z)
        {
            node.x = requestedGoal.x;
            node.y = requestedGoal.y;
            node.z = requestedGoal.z;
            return true;
        }
    }
    const i32 dx = std::abs(node.x - requestedGoal.x);
    const i32 dz = std::abs(node.z - requestedGoal.z);
    if (dx > goalTolerance || dz > goalTolerance) return false;
    return dx + dz <= goalDistance;
}

bool AStarLocalSearch::inRectangle(i32 x, i32 z) const
{
    // Equal ends leave that axis unlimited; otherwise the minimum is inside and the maximum
    // outside.
    const bool inX = rectMin.x == rectMax.x || (x >= rectMin.x && x < rectMax.x);
    const bool inZ = rectMin.z == rectMax.z || (z >= rectMin.z && z < rectMax.z);
    return inX && inZ;
}

bool AStarLocalSearch::inAnyZone(i32 x, i32 z) const
{
    for (const AvoidZone& zone : avoidZones)
        if (insideZone(zone, x, z)) return true;
    return false;
}

bool AStarLocalSearch::accepts(i32 x, i32 z, i32 level) const
{
    // The map test comes first so that the grid is not read with coordinates outside it.
    if (!isInsideMap(x, z)) return false;
    if (localMap->getLevel(level)->get({x, 0, z}) != 0) return false;
    return !useRectangle || inRectangle(x, z);
}

void AStarLocalSearch::addSuccessor(Expansion& e, i32 x, i32 z, i32 level)
{
    // Once the slots are full, further successors are dropped silently.
    if (e.count >= successorSlots || e.count >= AStarEngine::SuccessorSlotCount) return;
    AStarNode& s = *e.slots[e.count];
    s.x = x;
    s.z = z;
    s.y = std::bit_cast<i32>(terrainHeightAt(x, z));
    s.level = level;
    // The height must already be in s, because the heuristic reads it. Both h and the cost are in
    // sixteenths, which keeps fractions of a climb: a level-2 cell with level cost 0 and a climb
    // of 0.5 costs 4 * 16 + 8 = 72.
    s.h = 16 * heuristic(s);
    const f32 climb = std::fabs(nodeHeight(*e.node) - nodeHeight(s)) * 16.0f;
    e.costs[e.count] = f32(i64(localMap->getLevelCost(level) + (1u << level)) * 16 + nearestInt(climb));
    ++e.count;
}

i32 AStarLocalSearch::expand(const AStarNode& node, AStarNode** slots, f32* costs)
{
    if (startLevel < 0 || node.level < 0 || mode == FreeRectangle) return 0;
    Expansion e{&node, slots, costs, 0};
    const bool zones = mode == Avoiding;
    neighbourStep(e, 0, 1, zones);
    neighbourStep(e, 1, 0, zones);
    neighbourStep(e, 0, -1, zones);
    neighbourStep(e, -1, 0, zones);
    return e.count;
}

void AStarLocalSearch::neighbourStep(Expansion& e, i32 dx, i32 dz, bool zones)
{
    const i32 l = e.node->level;
    const i32 x = e.node->x;
    const i32 z = e.node->z;
    const i32 sizeL = 1 << l;
    const i32 cornerX = x & -sizeL;
    const i32 cornerZ = z & -sizeL;

    // A coarser cell beyond the side of the node's coarse cell.
    for (i32 level = localMap->getMaxLevel(); level > l; --level)
    {
        const i32 size = 1 << level;
        const i32 coarseX = x & -size;
        const i32 coarseZ = z & -size;
        const auto touches = [sizeL, size](i32 d, i32 corner, i32 coarse) {
            // A coarse neighbour adjoins the node only if the node's cell lies on that edge of its
            // own coarse cell. For a size-2 cell in a size-4 cell at 4, a step toward +x needs
            // corner 6; from corner 4 the step would jump over the cell between.
            if (d > 0) return corner == coarse + size - sizeL;
            if (d < 0) return corner == coarse;
            return true;
        };
        if (!touches(dx, cornerX, coarseX) || !touches(dz, cornerZ, coarseZ)) continue;
        const i32 cx = coarseX + dx * size + size / 2;
        const i32 cz = coarseZ + dz * size + size / 2;
        if (!accepts(cx, cz, level)) continue;
        if (zones && inAnyZone(cx, cz)) break;
        addSuccessor(e, cx, cz, level);
        return;
    }

    // The neighbour of the same level.
    const i32 nx = cornerX + dx * sizeL;
    const i32 nz = cornerZ + dz * sizeL;
    const i32 cx = l == 0 ? x + dx : centreOf(nx, l);
    const i32 cz = l == 0 ? z + dz : centreOf(nz, l);
    if (accepts(cx, cz, l))
    {
        addSuccessor(e, cx, cz, l);
        return;
    }
    // The neighbour is blocked as a whole, but parts of it along the shared side may be free. At
    // the finest level there is nothing left to split.
    if (l > localMap->getMinLevel()) splitCell(e, nx, nz, l, dx, dz, zones);
}

void AStarLocalSearch::splitCell(Expansion& e, i32 cx, i32 cz, i32 level, i32 dx, i32 dz, bool zones)
{
    const i32 sub = level - 1;
    const i32 s = 1 << sub;
    // The near half of the cell, lower coordinate first.
    i32 corners[2][2];
    if (dx != 0)
    {
        // Stepping toward +x enters by the low edge, toward -x by the high one. For a level-2 cell
        // at 8 the near sub-cells are at x = 8 or x = 10 respectively.
        const i32 x = dx > 0 ? cx : cx + s;
        corners[0][0] = x, corners[0][1] = cz;
        corners[1][0] = x, corners[1][1] = cz + s;
    }
    else
    {
        const i32 z = dz > 0 ? cz : cz + s;
        corners[0][0] = cx, corners[0][1] = z;
        corners[1][0] = cx + s, corners[1][1] = z;
    }
    for (const auto& corner : corners)
    {
        const i32 x = centreOf(corner[0], sub);
        const i32 z = centreOf(corner[1], sub);
        if (accepts(x, z, sub) && !(zones && inAnyZone(x, z)))
            addSuccessor(e, x, z, sub);
        else if (sub > localMap->getMinLevel())
            splitCell(e, corner[0], corner[1], sub, dx, dz, zones);
    }
}
} // namespace vesk::tyr3::ai
