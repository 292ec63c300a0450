// The one generic best-first search. A search problem (AStarSearch) gives the start and goal,
// the heuristic, the successors with their step costs and the goal test; the engine owns the
// nodes, the open heap, the open and closed hash tables and a copy of the problem, runs for at
// most a budget of wall-clock seconds per call and resumes where it stopped:
//
//   AStarEngine engine;
//   bool timedOut = false;
//   bool ok = engine.run(problem, false, timedOut, 0.002);
//   while (ok && timedOut) ok = engine.run(problem, true, timedOut, 0.002); // next frames
//   if (ok) n = engine.getPath(points, maxPoints, levels);
//
// Ties of f in the heap are broken by draws of globalRandomGenerator, so a search changes the
// AI's later random draws. Nodes come from one fixed pool shared by every engine.
// Main thread only.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "ai/pathfinding/SearchGrid.h"
#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
struct AStarNode
{
    i32 x = 0, y = 0, z = 0;
    // The problem's extra key: a local level or a strategic component.
    i32 level = 0;
    i32 h = 0;
    // 1-based slot in the open heap; 0 when not in it.
    i32 heapIndex = 0;
    i32 g = 0;
    i32 f = 0;
    AStarNode* closedPrev = nullptr;
    AStarNode* closedNext = nullptr;
    AStarNode* hashNext = nullptr;
    AStarNode* parent = nullptr;
    AStarNode* lastChild = nullptr;
};

// The pool of search nodes: 4096 a block, at most 28 blocks.
AiFixedPool& aStarNodePool();

class AStarSearch
{
public:
    virtual ~AStarSearch() = default;
    // A copy of the whole problem, owned by the caller; null (logged) when it cannot be made.
    virtual AStarSearch* clone() const = 0;
    virtual i32 heuristic(const AStarNode& node) = 0;
    // Writes successors into the first slots (positions, level, h) and their step costs;
    // answers how many.
    virtual i32 expand(const AStarNode& node, AStarNode** slots, f32* costs) = 0;
    // May move the node (onto the exact goal).
    virtual bool isGoal(AStarNode& node) = 0;
    virtual i32 kind() const { return 0; }
    virtual void getStart(AStarNode& node) = 0;
    virtual void getGoal(AStarNode& node) = 0;

    i32 goalTolerance = 0;
    // The step cost a problem reports for a direction without a successor.
    i32 noEdgeCost = 1048576;
    i32 reserved = 1024;
    i32 successorSlots = 8;
    i32 iterationLimit = 1024;
};

// Receives the nodes of a found path, start first.
class AStarPathVisitor
{
public:
    virtual ~AStarPathVisitor() = default;
    virtual void visit(i32 x, i32 level, i32 z) = 0;
};

// A ring of map positions; the filled part runs from head up to, not including, tail.
struct PathRing
{
    explicit PathRing(i32 capacity_) : capacity(capacity_), positions(size_t(capacity_ > 0 ? capacity_ : 0)) {}
    i32 capacity = 0;
    i32 head = 0;
    i32 tail = 0;
    std::vector<MapPos> positions;
};

class AStarEngine
{
public:
    static constexpr i32 MaxNodes = 16384;
    static constexpr i32 BucketCount = 1009;
    static constexpr i32 SuccessorSlotCount = 256;
    static constexpr f64 RunToEndBudget = 10000000.0;

    // The clock in seconds; the default reads the AI main object's real time.
    using Clock = f64 (*)();

    AStarEngine();
    ~AStarEngine();
    AStarEngine(const AStarEngine&) = delete;
    AStarEngine& operator=(const AStarEngine&) = delete;

    // resume false starts a search of a copy of problem; resume true goes on with the search
    // in progress (problem is not read). True and timedOut: call again with resume true.
    // True: result is the goal node. False: no path; the engine is reset.
    bool run(const AStarSearch& problem, bool resume, bool& timedOut, f64 budget);
    bool runToEnd(const AStarSearch& problem);
    // Returns every node to the pool and empties the sets; the problem copy stays.
    void reset();

    // The path from result, start first: when longer than maxPoints, the maxPoints nodes
    // nearest the start. levels may be null. Answers the number written.
    i32 getPath(MapPos* positions, i32 maxPoints, i32* levels) const;
    // Hands every path node, start first, to the visitor, then resets. Answers the count.
    i32 visitPath(AStarPathVisitor& visitor);
    // Appends the path, start first, to the ring and answers the number of nodes on it; 0
    // without a result. A path that does not fit in the room left (the ring keeps one place
    // free) stores nothing and empties the ring; an answer above the capacity shows it.
    i32 getPathIntoRing(PathRing& ring) const;
    // The closed nodes, newest first, for debug drawing.
    i32 dumpSearchedNodes(MapPos* positions, i32 maxPoints, i32* levels) const;

    void setClock(Clock c) { clock = c; }
    const AStarNode* getResult() const { return result; }
    i32 getNodeCount() const { return i32(nodes.size()); }
    bool isSearching() const { return problem != nullptr; }

private:
    AStarNode* newNode();
    bool goesBefore(const AStarNode* a, const AStarNode* b) const;
    void siftUp(i32 slot);
    void pushOpen(AStarNode* node);
    AStarNode* popBest();
    static i32 bucketOf(i32 x, i32 z);
    static AStarNode* find(const std::vector<AStarNode*>& table, const AStarNode& key);
    static void hashInsert(std::vector<AStarNode*>& table, AStarNode* node);
    static void hashRemove(std::vector<AStarNode*>& table, AStarNode* node);
    void closeNode(AStarNode* node);
    void unclose(AStarNode* node);
    // The search loop; found tells whether it ended on a goal.
    bool searchLoop(f64 startTime, f64 budget, bool& found);
    void dropProblem();
    i32 chainLength() const;

    std::vector<AStarNode*> heap;
    std::vector<AStarNode*> nodes;
    AStarNode* closedHead = nullptr;
    std::vector<AStarNode*> openHash;
    std::vector<AStarNode*> closedHash;
    AStarNode* result = nullptr;
    AStarNode* start = nullptr;
    AStarNode* goal = nullptr;
    i32 iterationsLeft = 0;
    i32 successorCount = 0;
    std::array<AStarNode*, SuccessorSlotCount> successors{};
    std::array<f32, SuccessorSlotCount> costs{};
    AStarSearch* problem = nullptr;
    Clock clock;
};

// The AI main object's real time, or the program's time while none exists.
f64 aiRealTime();
} // namespace vesk::tyr3::ai
