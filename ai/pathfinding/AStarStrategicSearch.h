// The search problem over a search type's strategic map: a node is the representative point
// of one component of a strategic cell (its y and its level hold the component), an edge is a
// stored link between components of neighbouring cells, and a step costs the Manhattan
// distance between the two points.
//
//   AStarStrategicSearch search;
//   start.y = strategic.getStrategicCellInfoNo(start);   // both resolved to 0..3 first
//   goal.y = strategic.getStrategicCellInfoNo(goal);
//   search.init(localMap, start, goal, 0.0f, {}, {});    // equal corners: unbounded
//   if (engine.runToEnd(search)) n = engine.getPath(points, maxPoints, nullptr);
#pragma once

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/SearchGrid.h"

namespace vesk::tyr3::ai
{
class AStarStrategicSearch : public AStarSearch
{
public:
    AStarStrategicSearch() = default;

    // start.y and goal.y hold their components. Successors must lie in [boundMin, boundMax)
    // on each axis whose two ends differ.
    void init(LocalMap* localMap, const MapPos& start, const MapPos& goal, f32 radius, const MapPos& boundMin,
              const MapPos& boundMax);

    // The successor toward direction (side = direction >> 2: +z, +x, -z, -x; target component
    // direction & 3) and its heuristic; noEdgeCost when there is no link.
    i32 newPositionAndCost(const AStarNode& node, i32 direction, AStarNode& successor, i32& h);

    // ---- AStarSearch
    AStarSearch* clone() const override;
    i32 heuristic(const AStarNode& node) override;
    i32 expand(const AStarNode& node, AStarNode** slots, f32* costs) override;
    bool isGoal(AStarNode& node) override;
    i32 kind() const override { return 2; }
    void getStart(AStarNode& node) override;
    void getGoal(AStarNode& node) override;

    const MapPos& getStartPosition() const { return start; }
    const MapPos& getGoalPosition() const { return goal; }

private:
    bool inBounds(const MapPos& p) const;

    LocalMap* localMap = nullptr;
    MapPos boundMin{};
    MapPos boundMax{};
    MapPos start{};
    MapPos goal{};
};
} // namespace vesk::tyr3::ai
