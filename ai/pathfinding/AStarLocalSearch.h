// The search problem over a search type's level pyramid. A node is a free cell of some level;
// from it the search steps into the largest free neighbouring cell, so open ground is crossed
// in big steps and narrow passages cell by cell at the vehicle's finest level. The last init
// chooses the mode: plain search (0), around avoid zones (1), inside a rectangle (2), or the
// test whether the start lies in the free rectangle around the goal (3).
//
//   AStarLocalSearch search;
//   search.init(localMap, start, goal, 2.0f);
//   if (engine.runToEnd(search)) n = engine.getPath(points, maxPoints, levels);
//
// Node y holds the terrain height at the node as the bits of a float (nodeHeight).
#pragma once

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/SearchGrid.h"

#include <vector>

namespace vesk::tyr3::ai
{
f32 nodeHeight(const AStarNode& node);
// The terrain height at a map position.
f32 terrainHeightAt(i32 x, i32 z);

class AStarLocalSearch : public AStarSearch
{
public:
    enum Mode : i32
    {
        Plain = 0,
        Avoiding = 1,
        Bounded = 2,
        FreeRectangle = 3,
    };

    // An avoid zone: an octagon around the centre.
    struct AvoidZone
    {
        i32 centreX = 0;
        i32 centreZ = 0;
        i32 half = 0;
        i32 diagonal = 0;
    };

    AStarLocalSearch() = default;

    void init(LocalMap* localMap, const MapPos& start, const MapPos& goal, f32 radius);
    // circles: centre x, centre z and radius of each circle. False when the goal lies in a
    // circle shrunk by the radius. A start inside a zone moves to the nearest escape cell,
    // written back to start.
    bool initAvoiding(LocalMap* localMap, MapPos& start, const MapPos& goal, const std::vector<f32>& circles,
                      f32 radius);
    void initBounded(LocalMap* localMap, const MapPos& start, const MapPos& goal, const MapPos& rectMin,
                     const MapPos& rectMax);
    // The goal test becomes "inside the free rectangle around goal"; a goal blocked at every
    // level has none, and no start passes.
    void initFreeRectangle(LocalMap* localMap, const MapPos& start, const MapPos& goal);
    // start = goal = position; nothing changes when the last init was this one for the same
    // position.
    void initFreeRectangle(LocalMap* localMap, const MapPos& position);

    // The largest search radius, up to `distance`, whose goal zone (the cells within the
    // radius along each axis and within the radius times root 2 in steps) lies within
    // `distance` of a point `offset` from the goal cell: the zone's corners reach past the
    // radius, and the point need not be the cell's corner. 0: the goal cell alone.
    static f32 radiusWithin(f32 distance, const Vec2& offset);

    // The free rectangle around a position, widened by one cell of its level on every side;
    // false when the position is blocked at every level.
    static bool findFreeRectangle(const LocalMap& localMap, MapPos position, MapPos& min, MapPos& max);

    // ---- AStarSearch
    AStarSearch* clone() const override;
    i32 heuristic(const AStarNode& node) override;
    i32 expand(const AStarNode& node, AStarNode** slots, f32* costs) override;
    bool isGoal(AStarNode& node) override;
    i32 kind() const override { return 1; }
    void getStart(AStarNode& node) override;
    void getGoal(AStarNode& node) override;

    i32 getMode() const { return mode; }
    const MapPos& getStartPosition() const { return start; }
    const MapPos& getFreeRectMin() const { return freeRectMin; }
    const MapPos& getFreeRectMax() const { return freeRectMax; }
    const std::vector<AvoidZone>& getAvoidZones() const { return avoidZones; }

private:
    struct Goal
    {
        i32 x = 0;
        i32 z = 0;
        f32 y = 0.0f;
    };
    // The expansion in progress.
    struct Expansion
    {
        const AStarNode* node = nullptr;
        AStarNode** slots = nullptr;
        f32* costs = nullptr;
        i32 count = 0;
    };

    void setSearchFields(LocalMap* localMap, const MapPos& start, const MapPos& goal, i32 mode);
    bool inRectangle(i32 x, i32 z) const;
    bool inAnyZone(i32 x, i32 z) const;
    // Inside the map, free on the level's grid and, with a rectangle, inside it.
    bool accepts(i32 x, i32 z, i32 level) const;
    void addSuccessor(Expansion& e, i32 x, i32 z, i32 level);
    void neighbourStep(Expansion& e, i32 dx, i32 dz, bool zones);
    // The sub-cells of the neighbour cell at corner (cx, cz) of the level that touch the
    // expanded node's side.
    void splitCell(Expansion& e, i32 cx, i32 cz, i32 level, i32 dx, i32 dz, bool zones);
    bool findEscapePosition(const std::vector<f32>& circles, MapPos& escape) const;

    LocalMap* localMap = nullptr;
    MapPos start{};
    Goal goal{};
    MapPos requestedGoal{};
    MapPos goalCell{};
    i32 startLevel = -1;
    i32 goalLevel = -1;
    i32 goalDistance = 0;
    MapPos rectMin{};
    MapPos rectMax{};
    MapPos freeRectMin{};
    MapPos freeRectMax{};
    MapPos lastFreeRectPosition{-1, -1, -1};
    i32 mode = Plain;
    bool useRectangle = false;
    // Mode 3 without a free rectangle: nothing is a goal.
    bool noFreeRectangle = false;
    std::vector<AvoidZone> avoidZones;
};
} // namespace vesk::tyr3::ai
