/*
 * Keeps objects in a binary tree of bounding spheres and answers sphere, frustum and segment
 * queries by skipping subtrees whose sphere misses the query. Objects sit in the leaves; an inner
 * node has two children and a sphere around both, which refit renews along the parent links after
 * an insert or removal. The leaf's address is the entry the caller gets, and updateObject relinks
 * that same leaf, so an entry stays good until removeObject or clear. Leaf counts may go stale
 * until optimize recounts them and moves lighter subtrees below heavier ones. The queries, clear
 * and optimize share one member stack, so they must not be nested or run in parallel on one
 * culler.
 */
#include "world/BinTreeCuller.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/IObject.h"
#include "world/Object.h"
#include "world/ObjectFlagFilter.h"
#include "world/WorldConsoleModule.h"

#include <new>
#include <utility>

namespace vesk::tyr3::world
{
struct BinTreeNode : CullerEntry
{
    // Both children are set or neither is: a node is born a leaf, and pairBelow fills the two
    // links together.
    BinTreeNode* first = nullptr;
    BinTreeNode* second = nullptr;
    BinTreeNode* parent = nullptr;
    Vec3 centre;
    float radius = 0.0f;
    IObject* object = nullptr; // leaves only
    u32 leafCount = 1;         // inner nodes: filled by optimize

    bool isLeaf() const { return first == nullptr; }
};

namespace
{
KV_REGISTER_CLASS(worldClasses, BinTreeCuller, BinTreeCuller::ClassId,
                  "vesk.tyr3.world.Culler.BinTreeCuller");

constexpr u32 BinTreeRecordsPerBlock = 2048;
constexpr float BinTreeEpsilon = 1.1920929e-7f;

// A leaf counts as one whatever its field holds, so leaves need no recount.
u32 binLeafCount(const BinTreeNode* n)
{
    return n->isLeaf() ? 1u : n->leafCount;
}

void binReplaceChild(BinTreeNode* parent, BinTreeNode* from, BinTreeNode* to)
{
    if (parent->first == from)
        parent->first = to;
    else
        parent->second = to;
}

// Objects the frustum query reports: with no filter, or one asking for isVisible, the
// visible ones (as the quad tree does); otherwise those the filter accepts.
bool binQualifies(IObject* o, ObjectFlagFilter* filter)
{
    if (!filter || (filter->getMask() & ObjectFlags::IsVisible))
        return (o->flags & ObjectFlags::IsVisible) != 0;
    return filter->test(o);
}
} // namespace

BinTreeCuller::BinTreeCuller()
{
    pool = createMemoryPool(sizeof(BinTreeNode), sizeof(BinTreeNode) * BinTreeRecordsPerBlock, false,
                            worldRecordPoolClassId());
    if (!pool) KV_LOG_ERROR << "mem err";
}

BinTreeCuller::~BinTreeCuller()
{
    // The nodes live in the pool, so they must go back before it is released.
    clear();
    if (pool) pool->release();
}

IBase* BinTreeCuller::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ICuller::IID ? this : nullptr;
}

BinTreeNode* BinTreeCuller::makeNode()
{
    void* block = pool ? pool->allocate(sizeof(BinTreeNode)) : nullptr;
    if (!block)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    // The pool hands out raw memory; placement new sets the links to null, which makes the fresh
    // node a leaf. freeNode is the counterpart and runs the destructor by hand.
    return new (block) BinTreeNode;
}

void BinTreeCuller::freeNode(BinTreeNode* node)
{
    node->~BinTreeNode();
    pool->free(node);
}

// Finds the smallest sphere around two others. Radii 1 and 2 with centres at x = 0 and x = 4 give
// delta 1 and distance 4, so the centre is (0 + 4 + 4 * 1/4) / 2 = 2.5 and the radius (1 + 2 + 4)
// / 2 = 3.5, spanning -1 to 6.
void BinTreeCuller::mergeSpheres(const Vec3& ca, float ra, const Vec3& cb, float rb, Vec3& centre,
                                 float& radius)
{
    const Vec3 d = cb - ca;
    const float d2 = d.lengthSquared();
    const float delta = rb - ra;
    // When the radii differ by more than the centre distance, the larger sphere already holds the
    // smaller one and is returned unchanged below.
    if (delta * delta <= d2)
    {
        // Nearly equal centres would make the division by dist meaningless. The radii are then
        // nearly equal too, so the larger one will do.
        if (d2 >= BinTreeEpsilon * BinTreeEpsilon)
        {
            const float dist = std::sqrt(d2);
            centre = (ca + cb + d * (delta / dist)) * 0.5f;
            radius = (ra + rb + dist) * 0.5f;
        }
        else
        {
            centre = ca;
            radius = ra > rb ? ra : rb;
        }
        return;
    }
    if (delta >= 0.0f)
    {
        centre = cb;
        radius = rb;
        return;
    }
    centre = ca;
    radius = ra;
}

// Expects an inner node, since it reads both children at every step up.
void BinTreeCuller::refit(BinTreeNode* node)
{
    for (BinTreeNode* n = node; n; n = n->parent)
    {
        Vec3 c;
        float r = 0.0f;
        mergeSpheres(n->first->centre, n->first->radius, n->second->centre, n->second->radius, c, r);
        // An ancestor's sphere depends on this one alone from this side, so an unchanged sphere
        // ends the climb early.
        if (r == n->radius && c == n->centre) return;
        n->centre = c;
        n->radius = r;
    }
}

// Walks down from start to a leaf, taking the child with the nearer centre, and puts a new inner
// node in that leaf's place with the leaf and the given node below it. The given node may be a
// whole subtree, as in rebalance. It must be unlinked first, or the walk could end inside it.
void BinTreeCuller::pairBelow(BinTreeNode* start, BinTreeNode* node)
{
    BinTreeNode* m = start;
    while (!m->isLeaf())
    {
        const float d1 = (m->first->centre - node->centre).lengthSquared();
        const float d2 = (m->second->centre - node->centre).lengthSquared();
        m = d1 < d2 ? m->first : m->second; // a tie goes to the second child
    }
    BinTreeNode* pair = makeNode();
    if (!pair) return;
    // Read before the links change, because m's parent becomes the new pair further down.
    BinTreeNode* parent = m->parent;
    if (parent)
        binReplaceChild(parent, m, pair);
    else
        root = pair;
    pair->parent = parent;
    pair->first = m;
    pair->second = node;
    pair->radius = -1.0f; // the first refit always changes it
    // Covers the new pair but not its ancestors; rebalance follows up with recountUp, while plain
    // inserts leave that to optimize.
    pair->leafCount = binLeafCount(m) + binLeafCount(node);
    m->parent = pair;
    node->parent = pair;
    refit(pair);
}

void BinTreeCuller::insertLeaf(BinTreeNode* leaf)
{
    leaf->parent = nullptr;
    if (!root)
    {
        root = leaf;
        return;
    }
    pairBelow(root, leaf);
}

// Takes a node or whole subtree out of the tree. An inner node with one child may not remain, so
// the sibling moves up into the parent's place and the parent is freed. Pointers to that parent
// are dead afterwards; the node itself stays allocated for its caller to reuse or free.
void BinTreeCuller::unlink(BinTreeNode* node)
{
    if (node == root)
    {
        root = nullptr;
        node->parent = nullptr;
        return;
    }
    BinTreeNode* parent = node->parent;
    BinTreeNode* sibling = parent->first == node ? parent->second : parent->first;
    BinTreeNode* grand = parent->parent;
    if (grand)
    {
        binReplaceChild(grand, parent, sibling);
        sibling->parent = grand;
        // The sibling's sphere is unchanged, so refitting starts at the grandparent, which lost
        // part of its content.
        refit(grand);
    }
    else
    {
        root = sibling;
        sibling->parent = nullptr;
    }
    freeNode(parent);
    node->parent = nullptr;
}

CullerEntry* BinTreeCuller::addObject(const Vec3* position, float radius, IObject* object)
{
    if (!position || !object) return nullptr;
    BinTreeNode* leaf = makeNode();
    if (!leaf) return nullptr;
    leaf->centre = *position;
    leaf->radius = radius;
    leaf->object = object;
    insertLeaf(leaf);
    return leaf;
}

void BinTreeCuller::removeObject(CullerEntry* entry)
{
    // CullerEntryUnchanged is a marker and not a node, so it must be caught before the cast.
    if (!entry || entry == CullerEntryUnchanged) return;
    auto* leaf = static_cast<BinTreeNode*>(entry);
    unlink(leaf);
    freeNode(leaf);
}

CullerEntry* BinTreeCuller::updateObject(CullerEntry* entry, const Vec3* position, float radius)
{
    if (!entry || entry == CullerEntryUnchanged || !position) return entry;
    auto* leaf = static_cast<BinTreeNode*>(entry);
    // Taken out before the insert, so the walk down cannot meet the leaf itself. A lone leaf
    // empties the tree here and becomes the root again below.
    unlink(leaf);
    leaf->centre = *position;
    leaf->radius = radius;
    insertLeaf(leaf);
    return leaf;
}

// Expects an inner node and climbs to the root without stopping early.
void BinTreeCuller::recountUp(BinTreeNode* node)
{
    for (BinTreeNode* n = node; n; n = n->parent)
        n->leafCount = binLeafCount(n->first) + binLeafCount(n->second);
}

void BinTreeCuller::optimize()
{
    if (!root) return;
    // Recount bottom-up: children are pushed after their parent, so the reversed order
    // sees every child before its parent.
    std::vector<BinTreeNode*> order;
    stack.assign(1, root);
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf()) continue;
        order.push_back(n);
        stack.push_back(n->first);
        stack.push_back(n->second);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        (*it)->leafCount = binLeafCount((*it)->first) + binLeafCount((*it)->second);
    rebalance(root);
}

void BinTreeCuller::rebalance(BinTreeNode* start)
{
    std::vector<BinTreeNode*> work{start};
    while (!work.empty())
    {
        BinTreeNode* n = work.back();
        work.pop_back();
        if (n->isLeaf()) continue;
        // The cap is what ends the loop. Three leaves split 1 and 2: moving the single leaf under
        // the pair gives another 1 and 2 split, so the test would succeed forever. Here the cap
        // stops it after 4 passes.
        const u32 passes = n->leafCount + 1;
        for (u32 pass = 0; pass < passes && !n->isLeaf(); ++pass)
        {
            BinTreeNode* a = n->first;
            BinTreeNode* b = n->second;
            // The bit test below always fires at double the count, but sometimes earlier: 3
            // against 4 gives 4 & ~3 = 4, which exceeds 3, while 4 against 7 gives 7 & ~4 = 3 and
            // stays. The heavier side therefore has at least two leaves, so it is an inner node.
            const u32 ca = binLeafCount(a);
            const u32 cb = binLeafCount(b);
            // Roughly: one side holds twice the leaves of the other or more.
            if ((cb & ~ca) > ca)
            {
                unlink(a); // n goes; b takes its place
                // As b is an inner node, the new pair lands somewhere below it and b remains the
                // top of this subtree, ready to be the next n.
                pairBelow(b, a);
                recountUp(a->parent);
                n = b;
            }
            else if ((ca & ~cb) > cb)
            {
                unlink(b);
                pairBelow(a, b);
                recountUp(b->parent);
                n = a;
            }
            else
                break;
        }
        if (n->isLeaf()) continue;
        // The first child's subtree is finished before the second's.
        work.push_back(n->second);
        work.push_back(n->first);
    }
}

void BinTreeCuller::clear()
{
    if (!root) return;
    stack.assign(1, root);
    root = nullptr;
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        // The children must be stacked before the node is freed, as its links die with it.
        if (!n->isLeaf())
        {
            stack.push_back(n->first);
            stack.push_back(n->second);
        }
        freeNode(n);
    }
}

void BinTreeCuller::getAllObjects(std::vector<IObject*>* out)
{
    if (!root || !out) return;
    stack.assign(1, root);
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf())
        {
            out->push_back(n->object);
            continue;
        }
        // The second child is pushed first, so the first is popped first and leaves come out from
        // first to second. The queries keep the same order.
        stack.push_back(n->second);
        stack.push_back(n->first);
    }
}

void BinTreeCuller::querySphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                ObjectFlagFilter* filter)
{
    if (!root || !centre || !out) return;
    stack.assign(1, root);
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        const float reach = n->radius + radius;
        if ((n->centre - *centre).lengthSquared() > reach * reach) continue; // touching overlaps
        if (n->isLeaf())
        {
            // Without a filter every touching object is reported, visible or not, unlike the
            // frustum query.
            if (!filter || filter->test(n->object)) out->push_back(n->object);
            continue;
        }
        stack.push_back(n->second);
        stack.push_back(n->first);
    }
}

// Appends to both lists without clearing them, so the returned count includes whatever partial
// held before the call.
u32 BinTreeCuller::queryFrustum(const Frustum* frustum, std::vector<IObject*>* inside,
                                std::vector<IObject*>* partial, ObjectFlagFilter* filter)
{
    if (!root || !frustum || !inside || !partial) return partial ? u32(partial->size()) : 0;
    static constexpr int planeOrder[Frustum::PlaneCount] = {Frustum::Near,  Frustum::Far, Frustum::Left,
                                                            Frustum::Right, Frustum::Top, Frustum::Bottom};
    stack.assign(1, root);
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        bool outside = false;
        bool wholly = true;
        for (int p : planeOrder)
        {
            // Positive distances lie outside a plane. A sphere wholly beyond one plane is dropped;
            // it is wholly inside when it lies strictly behind all six, so one that just touches a
            // plane counts as partial.
            const float t = frustum->worldPlanes[p].distance(n->centre);
            if (t > n->radius)
            {
                outside = true;
                break;
            }
            if (!(t + n->radius < 0.0f)) wholly = false;
        }
        if (outside) continue;
        if (n->isLeaf())
        {
            if (binQualifies(n->object, filter)) (wholly ? inside : partial)->push_back(n->object);
            continue;
        }
        if (!wholly)
        {
            stack.push_back(n->second);
            stack.push_back(n->first);
            continue;
        }
        // A wholly inside subtree: its leaves in order, without further plane tests.
        const std::size_t base = stack.size();
        // The inner walk uses the same stack above base, leaving the pending nodes of the outer
        // walk untouched beneath it.
        stack.push_back(n);
        while (stack.size() > base)
        {
            BinTreeNode* m = stack.back();
            stack.pop_back();
            if (m->isLeaf())
            {
                if (binQualifies(m->object, filter)) inside->push_back(m->object);
                continue;
            }
            stack.push_back(m->second);
            stack.push_back(m->first);
        }
    }
    return u32(partial->size());
}

void BinTreeCuller::querySegment(const Vec3* start, const Vec3* delta, std::vector<SegmentHit>* out)
{
    if (!root || !start || !delta || !out) return;
    const Vec3 half = *delta * 0.5f;
    const float segmentRadius = half.length();
    // Also keeps the divisions by length and its square below away from zero.
    if (segmentRadius < 0.001f) return;
    const Vec3 middle = *start + half;
    const Vec3 end = *start + *delta;
    const float length2 = delta->lengthSquared();
    const float length = std::sqrt(length2);
    const Vec3 scaled = *delta * (1.0f / length2);
    stack.assign(1, root);
    while (!stack.empty())
    {
        BinTreeNode* n = stack.back();
        stack.pop_back();
        const float reach = n->radius + segmentRadius;
        // A cheap first test against the sphere around the whole segment, before the exact one.
        if ((n->centre - middle).lengthSquared() > reach * reach) continue;
        const float r2 = n->radius * n->radius;
        const Vec3 a = n->centre - *start;
        // The projection is scaled by the segment's length, so 0 is the start and length2 the end.
        // With delta (10, 0, 0) and a centre at (3, 1, 0) from the start, t is 30 of 100; the
        // nearest point is (3, 0, 0), at squared distance 1, so a radius of 2 passes and the hit
        // is reported at 30 / 10 = 3.
        const float t = a.dot(*delta);
        bool passes = a.lengthSquared() < r2 || (n->centre - end).lengthSquared() < r2;
        // Beside the line before the start or beyond the end is off the segment.
        if (!passes && t >= 0.0f && t <= length2)
            passes = (*start + scaled * t - n->centre).lengthSquared() <= r2;
        if (!passes) continue;
        if (n->isLeaf())
        {
            // This is where the sphere's centre projects, not where the segment enters it. It can
            // be negative or exceed the length when an end point lies inside the sphere. Hits come
            // in tree order, not sorted by distance.
            out->push_back({t / length, n->object}); // distance along the segment
            continue;
        }
        stack.push_back(n->second);
        stack.push_back(n->first);
    }
}

bool BinTreeCuller::getRootSphere(Vec3& centre, float& radius) const
{
    if (!root) return false;
    centre = root->centre;
    radius = root->radius;
    return true;
}

u32 BinTreeCuller::getRootLeafCount() const
{
    return root ? binLeafCount(root) : 0;
}

// Counts levels in nodes: a lone leaf gives 1, an empty tree 0.
u32 BinTreeCuller::getDepth() const
{
    if (!root) return 0;
    u32 deepest = 0;
    std::vector<std::pair<const BinTreeNode*, u32>> walk{{root, 1}};
    while (!walk.empty())
    {
        auto [n, depth] = walk.back();
        walk.pop_back();
        deepest = depth > deepest ? depth : deepest;
        if (n->isLeaf()) continue;
        walk.push_back({n->first, depth + 1});
        walk.push_back({n->second, depth + 1});
    }
    return deepest;
}

// Checks the tree without changing it: each child must point back to its parent and lie inside the
// parent's sphere.
bool BinTreeCuller::spheresEnclose() const
{
    if (!root) return true;
    std::vector<const BinTreeNode*> walk{root};
    while (!walk.empty())
    {
        const BinTreeNode* n = walk.back();
        walk.pop_back();
        if (n->isLeaf()) continue;
        for (const BinTreeNode* c : {n->first, n->second})
        {
            if (c->parent != n) return false;
            const float gap = (c->centre - n->centre).length() + c->radius - n->radius;
            // Repeated merging rounds, so a small overhang is allowed that grows with the sphere:
            // 0.01 for a radius of 9.
            if (gap > 1e-3f * (1.0f + n->radius)) return false;
            walk.push_back(c);
        }
    }
    return true;
}
} // namespace vesk::tyr3::world
