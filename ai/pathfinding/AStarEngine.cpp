/*
 * Runs a best-first search over nodes told apart by x, z and level. A binary heap orders the open
 * nodes by f, while two hash tables answer whether a key is open or closed. A fresh run copies the
 * problem and seeds the heap with the start; searchLoop then pops, expands and closes nodes until
 * a goal, a limit or the time budget stops it. A timeout leaves all state in place for a resume.
 * After success the nodes stay until reset, visitPath or the next fresh run, so paths must be read
 * before then.
 */
#include "ai/pathfinding/AStarEngine.h"

#include "AIInterfaces/IAIMain.h"
#include "foundation/Random.h"
#include "foundation/Timer.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
AiFixedPool& aStarNodePool()
{
    // 28 blocks of 4096 give 114688 nodes, as many as seven engines hold at MaxNodes.
    static AiFixedPool pool(u32(sizeof(AStarNode)), 4096, 28);
    return pool;
}

f64 aiRealTime()
{
    // run compares readings only within one call, so the source may change between a timeout and
    // its resume.
    if (IAIMainCore* core = aiMainCore()) return core->getRealTime();
    return getTime();
}

AStarEngine::AStarEngine() : openHash(BucketCount, nullptr), closedHash(BucketCount, nullptr), clock(&aiRealTime)
{
    heap.reserve(4001);
    // Slot 0 is a placeholder: with the root at 1, the parent of slot i is i / 2 and its children
    // are 2i and 2i + 1. A heap of size 1 is therefore empty.
    heap.push_back(nullptr);
    nodes.reserve(MaxNodes);
}

AStarEngine::~AStarEngine()
{
    reset();
    dropProblem();
}

void AStarEngine::dropProblem()
{
    delete problem;
    problem = nullptr;
}

AStarNode* AStarEngine::newNode()
{
    // The goal, the start and the spare successor nodes count towards MaxNodes too.
    if (i32(nodes.size()) >= MaxNodes) return nullptr;
    void* memory = aStarNodePool().classAlloc(sizeof(AStarNode));
    if (!memory) return nullptr;
    AStarNode* node = new (memory) AStarNode();
    nodes.push_back(node);
    return node;
}

void AStarEngine::reset()
{
    for (AStarNode* node : nodes)
        aStarNodePool().classFree(node, sizeof(AStarNode));
    nodes.clear();
    std::fill(openHash.begin(), openHash.end(), nullptr);
    std::fill(closedHash.begin(), closedHash.end(), nullptr);
    closedHead = nullptr;
    heap.resize(1);
    result = start = goal = nullptr;
    successors.fill(nullptr);
    successorCount = 0;
    iterationsLeft = 0;
}

// ---- heap

bool AStarEngine::goesBefore(const AStarNode* a, const AStarNode* b) const
{
    if (a->f != b->f) return a->f < b->f;
    // Even odds: the unit draw k * 2^-24 below 0.5.
    return RandomGenerator::unitInteger(globalRandomGenerator.next()) < (1 << 23);
}

void AStarEngine::siftUp(i32 slot)
{
    // Parents slide down and the node is written once at the end. With f values 3, 5, 4 in slots 1
    // to 3, a new 2 in slot 4 moves 5 to slot 4 and 3 to slot 2, then lands in slot 1.
    AStarNode* node = heap[size_t(slot)];
    while (slot > 1 && goesBefore(node, heap[size_t(slot / 2)]))
    {
        heap[size_t(slot)] = heap[size_t(slot / 2)];
        heap[size_t(slot)]->heapIndex = slot;
        slot /= 2;
    }
    heap[size_t(slot)] = node;
    node->heapIndex = slot;
}

void AStarEngine::pushOpen(AStarNode* node)
{
    heap.push_back(node);
    siftUp(i32(heap.size()) - 1);
    hashInsert(openHash, node);
}

AStarNode* AStarEngine::popBest()
{
    // Needs at least one open node; searchLoop checks the heap size first.
    AStarNode* best = heap[1];
    best->heapIndex = 0;
    AStarNode* m = heap.back();
    heap.pop_back();
    const i32 filled = i32(heap.size()); // slots 1 .. filled - 1
    if (m != best)
    {
        i32 i = 1;
        while (2 * i < filled)
        {
            i32 c = 2 * i;
            if (c + 1 < filled && goesBefore(heap[size_t(c + 1)], heap[size_t(c)])) ++c;
            if (goesBefore(heap[size_t(c)], m))
            {
                heap[size_t(i)] = heap[size_t(c)];
                heap[size_t(i)]->heapIndex = i;
            }
            else
            {
                // The last entry settles here and the displaced child is carried on, so the walk
                // runs down to a leaf. Further ties on the way still draw random numbers, so
                // stopping early would change later draws.
                heap[size_t(i)] = m;
                m->heapIndex = i;
                m = heap[size_t(c)];
            }
            i = c;
        }
        heap[size_t(i)] = m;
        m->heapIndex = i;
    }
    hashRemove(openHash, best);
    return best;
}

// ---- hash tables

i32 AStarEngine::bucketOf(i32 x, i32 z)
{
    // 32-bit signed arithmetic that wraps.
    const i32 sum = i32(u32(x) * 17u + u32(z) * 31u);
    // The remainder keeps the sign of the sum, so negatives are mirrored into 0 to 1008: x = 100,
    // z = 0 gives 1700 and bucket 691, and x = -100 shares it.
    const i32 r = sum % BucketCount;
    return r < 0 ? -r : r;
}

AStarNode* AStarEngine::find(const std::vector<AStarNode*>& table, const AStarNode& key)
{
    // Nodes that differ only in level share a bucket. The height y is not compared, so two heights
    // at one x, z and level are one node.
    for (AStarNode* n = table[size_t(bucketOf(key.x, key.z))]; n; n = n->hashNext)
        if (n->x == key.x && n->z == key.z && n->level == key.level) return n;
    return nullptr;
}

void AStarEngine::hashInsert(std::vector<AStarNode*>& table, AStarNode* node)
{
    AStarNode*& head = table[size_t(bucketOf(node->x, node->z))];
    node->hashNext = head;
    head = node;
}

void AStarEngine::hashRemove(std::vector<AStarNode*>& table, AStarNode* node)
{
    for (AStarNode** link = &table[size_t(bucketOf(node->x, node->z))]; *link; link = &(*link)->hashNext)
    {
        if (*link != node) continue;
        *link = node->hashNext;
        node->hashNext = nullptr;
        return;
    }
}

void AStarEngine::closeNode(AStarNode* node)
{
    node->closedPrev = nullptr;
    node->closedNext = closedHead;
    if (closedHead) closedHead->closedPrev = node;
    closedHead = node;
    hashInsert(closedHash, node);
}

void AStarEngine::unclose(AStarNode* node)
{
    // A node without a predecessor is the list head, so the head itself must move on.
    if (node->closedPrev)
        node->closedPrev->closedNext = node->closedNext;
    else
        closedHead = node->closedNext;
    if (node->closedNext) node->closedNext->closedPrev = node->closedPrev;
    node->closedPrev = node->closedNext = nullptr;
    hashRemove(closedHash, node);
}

// ---- search

bool AStarEngine::run(const AStarSearch& argument, bool resume, bool& timedOut, f64 budget)
{
    timedOut = false;
    const f64 startTime = clock();
    if (!resume)
    {
        // Cloned before the old search is dropped, but a failed clone still discards that search.
        AStarSearch* copy = argument.clone();
        reset();
        dropProblem();
        if (!copy) return false;
        problem = copy;

        goal = newNode();
        start = goal ? newNode() : nullptr;
        if (!start)
        {
            reset();
            dropProblem();
            return false;
        }
        problem->getGoal(*goal);
        goal->g = goal->h = goal->f = 0;
        goal->parent = nullptr;
        problem->getStart(*start);
        start->g = 0;
        // The heuristic runs after getGoal and getStart, so the problem has handed out both ends
        // and the start's position is filled in.
        start->h = problem->heuristic(*start);
        start->f = start->h;
        start->parent = nullptr;

        iterationsLeft = std::min(problem->iterationLimit, MaxNodes);
        successorCount = std::clamp(problem->successorSlots, 0, SuccessorSlotCount);
        successors.fill(nullptr);
        pushOpen(start);
    }
    else if (!problem)
    {
        // Nothing to resume.
        return false;
    }

    bool found = false;
    timedOut = searchLoop(startTime, budget, found);
    if (timedOut) return true;
    // The nodes outlive the problem here, because the path is read from their parent links.
    dropProblem();
    if (found) return true;
    reset();
    return false;
}

bool AStarEngine::searchLoop(f64 startTime, f64 budget, bool& found)
{
    const i32 slotLimit = std::clamp(problem->successorSlots, 0, SuccessorSlotCount);
    for (;;)
    {
        // Tested only between expansions, so a resume never meets a half-expanded node. A budget
        // of 0 times out before anything is popped.
        if (clock() >= startTime + budget) return true;
        if (heap.size() <= 1) return false;
        // The count drops before the test, so a limit of 1024 allows 1023 pops.
        if (--iterationsLeft < 1) return false;

        AStarNode* n = popBest();
        result = n;
        // The node has already left the open table, so isGoal may change its position without
        // stranding it in the wrong bucket.
        if (problem->isGoal(*n))
        {
            found = true;
            return false;
        }

        // Only slots below the last count can have been emptied; the higher ones still hold their
        // spare nodes.
        for (i32 i = 0; i < successorCount; ++i)
        {
            if (successors[size_t(i)]) continue;
            successors[size_t(i)] = newNode();
            if (!successors[size_t(i)]) return false;
        }

        // A problem never gets more slots than it asked for.
        const i32 count = std::clamp(problem->expand(*n, successors.data(), costs.data()), 0, slotLimit);
        successorCount = count;
        for (i32 i = 0; i < count; ++i)
        {
            AStarNode* s = successors[size_t(i)];
            // The step cost loses its fraction: g 10 plus a cost of 2.75 gives 12.
            const i32 g = n->g + i32(costs[size_t(i)]);
            AStarNode* e = find(openHash, *s);
            const bool open = e != nullptr;
            if (!e) e = find(closedHash, *s);
            if (!e)
            {
                s->parent = n;
                n->lastChild = s;
                s->g = g;
                s->f = s->h + g;
                s->heapIndex = 0;
                s->closedPrev = s->closedNext = nullptr;
                // The node now belongs to the search. Left in its slot, it would be overwritten by
                // the next expand.
                successors[size_t(i)] = nullptr;
                pushOpen(s);
                continue;
            }
            // At an equal cost the node takes the newer parent, and a closed one is opened again.
            if (g > e->g) continue;
            e->parent = n;
            n->lastChild = e;
            e->g = g;
            e->h = s->h;
            e->f = e->h + g;
            e->level = s->level;
            if (open)
            {
                siftUp(e->heapIndex);
            }
            else
            {
                // Both tables chain through the one hashNext, so the node must leave its closed
                // bucket before pushOpen links it into an open one.
                unclose(e);
                pushOpen(e);
            }
        }
        closeNode(n);
    }
}

bool AStarEngine::runToEnd(const AStarSearch& argument)
{
    // The flag is dropped: the budget is about 115 days, so the search ends by goal, limit or lack
    // of nodes.
    bool timedOut = false;
    return run(argument, false, timedOut, RunToEndBudget);
}

// ---- results

i32 AStarEngine::chainLength() const
{
    i32 n = 0;
    for (const AStarNode* node = result; node; node = node->parent)
        ++n;
    return n;
}

i32 AStarEngine::getPath(MapPos* positions, i32 maxPoints, i32* levels) const
{
    std::vector<const AStarNode*> chain;
    for (const AStarNode* node = result; node; node = node->parent)
        chain.push_back(node);
    const i32 count = std::min(i32(chain.size()), std::max(maxPoints, 0));
    for (i32 i = 0; i < count; ++i)
    {
        // The chain runs from goal to start, so it is read from its back.
        const AStarNode* node = chain[chain.size() - 1 - size_t(i)];
        positions[i] = {node->x, node->y, node->z};
        if (levels) levels[i] = node->level;
    }
    return count;
}

i32 AStarEngine::visitPath(AStarPathVisitor& visitor)
{
    std::vector<const AStarNode*> chain;
    for (const AStarNode* node = result; node; node = node->parent)
        chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        visitor.visit((*it)->x, (*it)->level, (*it)->z);
    // Frees the nodes the chain points to; only its size is used afterwards.
    reset();
    return i32(chain.size());
}

i32 AStarEngine::getPathIntoRing(PathRing& ring) const
{
    if (!result) return 0;
    const i32 n = chainLength();
    const i32 cap = ring.capacity;
    if (cap <= 0) return n;
    const auto wrap = [cap](i32 v) { return ((v % cap) + cap) % cap; };
    const i32 used = wrap(ring.tail - ring.head);
    // A path that does not fit behind what the ring holds empties it: the tail lands on the head.
    const i32 shortfall = std::min(cap - used - n, 0);
    // With capacity 8, head 2 and tail 5, four nodes move the tail to 1 and fill slots 5, 6, 7 and
    // 0. Five nodes bring the tail to 2, the head, which reads as empty.
    ring.tail = wrap(ring.tail + n + shortfall);
    const i32 filled = wrap(ring.tail - ring.head);
    // The goal just before the tail, the start n places earlier.
    i32 k = 1;
    for (const AStarNode* node = result; node; node = node->parent, ++k)
    {
        const i32 slot = wrap(filled - k + ring.head);
        // After an overflow filled is 0, so this test rejects every node and the old entries are
        // not overwritten.
        if (wrap(slot - ring.head) < filled) ring.positions[size_t(slot)] = {node->x, node->y, node->z};
    }
    return n;
}

i32 AStarEngine::dumpSearchedNodes(MapPos* positions, i32 maxPoints, i32* levels) const
{
    i32 count = 0;
    // A found goal is missing here, since the search ends before closing it.
    for (const AStarNode* node = closedHead; node && count < maxPoints; node = node->closedNext, ++count)
    {
        positions[count] = {node->x, node->y, node->z};
        if (levels) levels[count] = node->level;
    }
    return count;
}
} // namespace vesk::tyr3::ai
