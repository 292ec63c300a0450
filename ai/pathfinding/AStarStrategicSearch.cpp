/*
 * Supplies an A* engine with a coarse search whose nodes are components of strategic cells, placed
 * at their representative points. init must come first: it replaces both endpoints by such points
 * and sizes the successor slots. expand then asks newPositionAndCost about the 16 pairs of side
 * and component that the link bits cover, and adds the separate border links when the map has
 * crowded cells. Costs and heuristic are both plain Manhattan distances, so the estimate never
 * exceeds the cost still to go to the goal point.
 */
#include "ai/pathfinding/AStarStrategicSearch.h"

#include "AIInterfaces/AiFixedPool.h"
#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/StrategicMap.h"
#include "foundation/Log.h"

#include <cstdlib>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
i32 manhattan(i32 ax, i32 az, i32 bx, i32 bz)
{
    return std::abs(az - bz) + std::abs(ax - bx);
}
} // namespace

void AStarStrategicSearch::init(LocalMap* map, const MapPos& startPosition, const MapPos& goalPosition, f32 radius,
                                const MapPos& min, const MapPos& max)
{
    const StrategicMap& strategic = *map->getStrategicMap();
    // A region of a crowded cell may touch many regions across the cell borders.
    successorSlots = strategic.hasCrowdedCells() ? AStarEngine::SuccessorSlotCount : 32;
    iterationLimit = 16892;
    boundMin = min;
    boundMax = max;
    localMap = map;
    // The y passed in selects the component, so the caller has to resolve it before init.
    start = strategic.representativePoint(startPosition, startPosition.y);
    goal = strategic.representativePoint(goalPosition, goalPosition.y);
    // The product is truncated, so a radius of 1.5 gives a tolerance of 7. Radius 0 requires the
    // goal's exact point.
    goalTolerance = i32(radius * 5.0f);
}

AStarSearch* AStarStrategicSearch::clone() const
{
    // The copy shares the map, and with it the strategic map, with the original.
    AStarStrategicSearch* copy = new (std::nothrow) AStarStrategicSearch(*this);
    checkAiAllocation(copy);
    return copy;
}

void AStarStrategicSearch::getStart(AStarNode& node)
{
    node.x = start.x;
    node.y = start.y;
    node.z = start.z;
    node.level = 0;
}

void AStarStrategicSearch::getGoal(AStarNode& node)
{
    node.x = goal.x;
    node.y = goal.y;
    node.z = goal.z;
    node.level = 0;
}

i32 AStarStrategicSearch::heuristic(const AStarNode& node)
{
    return manhattan(node.x, node.z, goal.x, goal.z);
}

bool AStarStrategicSearch::isGoal(AStarNode& node)
{
    // Shifting both coordinates compares strategic cells, which is cheap and rejects most nodes
    // before the component is looked up.
    if ((node.x >> StrategicMap::CellShift) != (goal.x >> StrategicMap::CellShift) ||
        (node.z >> StrategicMap::CellShift) != (goal.z >> StrategicMap::CellShift))
        return false;
    const StrategicMap& strategic = *localMap->getStrategicMap();
    return strategic.hasComponent({node.x, 0, node.z}, node.y) && node.y == goal.y &&
           manhattan(node.x, node.z, goal.x, goal.z) <= goalTolerance;
}

bool AStarStrategicSearch::inBounds(const MapPos& p) const
{
    if (boundMin.x != boundMax.x && (p.x < boundMin.x || p.x >= boundMax.x)) return false;
    if (boundMin.z != boundMax.z && (p.z < boundMin.z || p.z >= boundMax.z)) return false;
    return true;
}

i32 AStarStrategicSearch::newPositionAndCost(const AStarNode& node, i32 direction, AStarNode& successor, i32& h)
{
    StrategicMap& strategic = *localMap->getStrategicMap();
    const i32 a = node.y;
    const i32 b = direction & 3;
    // The link bits know components 0 to 3 only. A node with a higher one gets its successors from
    // the border links in expand.
    if (a < 0 || a > 3) return noEdgeCost;
    const i32 cx = node.x >> StrategicMap::CellShift;
    const i32 cz = node.z >> StrategicMap::CellShift;
    const StrategicCell* here = strategic.cellAt(cx, cz);
    if (!here) return noEdgeCost;
    i32 nx = cx, nz = cz;
    bool linked = false;
    // The upper two bits give the side and the lower two the target component: direction 6 is side
    // 1, toward +x, and component 2.
    switch (direction >> 2)
    {
    case 0:
        nz = cz + 1;
        linked = here->linkedUp(a, b);
        break;
    case 1:
        nx = cx + 1;
        linked = here->linkedRight(a, b);
        break;
    case 2:
        nz = cz - 1;
        // Links are stored for the up and right sides only. Going down therefore reads the up link
        // of the cell below with the components swapped, and going left does the same with the
        // right link of the left cell.
        if (const StrategicCell* below = strategic.cellAt(nx, nz))
            linked = below->componentExists(b) && below->linkedUp(b, a);
        break;
    case 3:
        nx = cx - 1;
        if (const StrategicCell* left = strategic.cellAt(nx, nz))
            linked = left->componentExists(b) && left->linkedRight(b, a);
        break;
    default:
        KV_LOG_ERROR << "AStarStrategicSearch::newPositionAndCost switch default";
        return noEdgeCost;
    }
    // A link toward a cell outside the map (only a damaged map holds one) leads nowhere.
    if (!linked || !strategic.cellAt(nx, nz)) return noEdgeCost;
    const MapPos point =
        strategic.representativePoint({nx << StrategicMap::CellShift, 0, nz << StrategicMap::CellShift}, b);
    if (!inBounds(point)) return noEdgeCost;
    // The successor and h are written only after the checks have passed; the level is left to the
    // caller.
    successor.x = point.x;
    successor.y = b;
    successor.z = point.z;
    h = manhattan(point.x, point.z, goal.x, goal.z);
    return manhattan(point.x, point.z, node.x, node.z);
}

i32 AStarStrategicSearch::expand(const AStarNode& node, AStarNode** slots, f32* costs)
{
    i32 count = 0;
    for (i32 direction = 0; direction < 16 && count < successorSlots; ++direction)
    {
        // The slot is claimed only when count rises, so a direction without an edge leaves it to
        // be used by the next one.
        AStarNode& successor = *slots[count];
        i32 h = 0;
        const i32 cost = newPositionAndCost(node, direction, successor, h);
        if (cost == noEdgeCost) continue;
        successor.level = successor.y;
        successor.h = h;
        costs[count] = f32(cost);
        ++count;
    }
    // The links of crowded cells that the link bits do not hold.
    const StrategicMap& strategic = *localMap->getStrategicMap();
    if (!strategic.hasCrowdedCells()) return count;
    const i32 cx = node.x >> StrategicMap::CellShift;
    const i32 cz = node.z >> StrategicMap::CellShift;
    // The order matches the sides of newPositionAndCost: +z, +x, -z, -x. link.side indexes both
    // tables.
    static constexpr i32 stepX[4] = {0, 1, 0, -1};
    static constexpr i32 stepZ[4] = {1, 0, -1, 0};
    for (const StrategicMap::BorderLink& link : strategic.borderLinks(cx, cz))
    {
        if (link.from != node.y) continue;
        if (count >= successorSlots) break;
        const MapPos point = strategic.representativePoint(
            {(cx + stepX[link.side]) << StrategicMap::CellShift, 0, (cz + stepZ[link.side]) << StrategicMap::CellShift},
            link.to);
        // A link out of bounds is skipped before a slot is touched, and the links after it are
        // still tried.
        if (!inBounds(point)) continue;
        AStarNode& successor = *slots[count];
        successor.x = point.x;
        successor.y = link.to;
        successor.z = point.z;
        successor.level = link.to;
        successor.h = manhattan(point.x, point.z, goal.x, goal.z);
        costs[count] = f32(manhattan(point.x, point.z, node.x, node.z));
        ++count;
    }
    return count;
}
} // namespace vesk::tyr3::ai
