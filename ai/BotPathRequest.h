// One path request of a bot: the target, the strategic waypoints still to reach (local
// queue) and the detailed route the bot steers along (route queue), both in travel order.
// The bot's path search fills it through the search-map manager, which hands the cells of a
// finished search to visit; the route follower consumes the route queue from its front.
//
// States: 0 strategic search wanted, 1 local legs wanted, 2 route complete, 3 idle or
// abandoned. Main thread only.
#pragma once

#include "AIInterfaces/MapPos.h"
#include "ai/pathfinding/AStarEngine.h"
#include "foundation/MathTypes.h"

#include <deque>

namespace vesk::tyr3::ai
{
struct BotPathRequest final : AStarPathVisitor
{
    static constexpr u32 StrategicSearch = 0;
    static constexpr u32 LocalLegs = 1;
    static constexpr u32 RouteComplete = 2;
    static constexpr u32 Idle = 3;

    // Bits of flags.
    static constexpr u32 StalledFlag = 1;
    static constexpr u32 FrontPointFlag = 2;
    static constexpr u32 ObstaclesChangedFlag = 4;

    // A cell of a finished search: to the local queue in state 0, to the route in state 1,
    // ignored otherwise.
    void visit(i32 x, i32 level, i32 z) override;
    // Empty queues, idle.
    void reset();

    // 0 nothing reached, 1 the first route waypoint within the vehicle radius, 2 passed.
    u32 reachState = 0;
    // Index in routeQueue of the waypoint being steered to.
    u32 lookahead = 0;
    u32 state = Idle;
    MapPos goalCell;
    // Start and goal of the strategic search: free cells near the route's first points and
    // near goalCell.
    MapPos startCell;
    MapPos goalFreeCell;
    MapPos lastWaypoint;
    // The target in world units (x, z).
    Vec2 target;
    // The budget of the current search step in seconds.
    f64 budget = 0.0;
    // The intermediate waypoint the last finished local leg reached.
    MapPos frontPoint;
    // How close the final leg must come to the goal.
    f32 minDistance = 0.0f;
    f32 legRadius = 0.0f;
    MapPos legTarget;
    // Cells, in travel order. The route queue may also hold the follower's detour points,
    // which are world units truncated (they agree with cells only for a cell size of 1.0).
    std::deque<MapPos> localQueue;
    std::deque<MapPos> routeQueue;
    u32 flags = 0;
};
} // namespace vesk::tyr3::ai
