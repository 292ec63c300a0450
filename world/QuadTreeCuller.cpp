/*
 * Stores objects in a fixed tree of overlapping circles on the x-z plane and answers sphere,
 * frustum and segment queries from it. init has to lay out the tree before addObject can succeed,
 * and may run again, which places the stored entries in the new tree. Nodes list their entries and
 * entries list their nodes, so placing and unlinking change both sides and the counts up to the
 * root together. A query keeps its parameters in a member and recurses from the root, passing over
 * entries that carry the current stamp. Parameters and stamp belong to the culler, so queries on
 * one culler must not overlap or nest.
 */
#include "world/QuadTreeCuller.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/IObject.h"
#include "world/Object.h"
#include "world/ObjectFlagFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::world
{
// A node's entries, newest first. They are kept newest last in one block, so that a query
// reads them in a run of memory; walking by position from the back, an entry stored during
// a walk is not reached, as with a list that takes new entries at its front.
class QuadTreeNodeEntries
{
public:
    // Holds the vector's address and the number of entries left, not a vector iterator, so a
    // push_back that moves the block does not invalidate a walk. With three entries it reads
    // indexes 2, 1 and 0 and stops when left is 0; it must not be dereferenced there.
    class Iterator
    {
    public:
        Iterator(const std::vector<QuadTreeEntry*>* stored, std::size_t left) : stored(stored), left(left) {}
        QuadTreeEntry* operator*() const { return (*stored)[left - 1]; }
        Iterator& operator++()
        {
            --left;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return left != other.left; }

    private:
        const std::vector<QuadTreeEntry*>* stored;
        std::size_t left;
    };
    Iterator begin() const { return {&stored, stored.size()}; }
    Iterator end() const { return {&stored, 0}; }
    void pushFront(QuadTreeEntry* e) { stored.push_back(e); }
    // An entry is stored once per node; the newest are the likeliest to go.
    void erase(const QuadTreeEntry* e)
    {
        auto it = std::find(stored.rbegin(), stored.rend(), e);
        // The base of a reverse iterator lies one place after the element it names, hence the
        // extra step. In {a, b, c}, finding b gives a base at c, and the base of the next one is b
        // itself.
        if (it != stored.rend()) stored.erase(std::next(it).base());
    }

private:
    std::vector<QuadTreeEntry*> stored;
};

struct QuadTreeNode
{
    u32 count = 0; // memberships stored here and below
    QuadTreeNode* parent = nullptr;
    QuadTreeNode* children[4] = {};
    Vec3 centre;
    float radius = 0.0f;
    QuadTreeNodeEntries entries;
};

struct QuadTreeEntry : CullerEntry
{
    // The link back from an entry to a node that lists it, so that removal goes straight to the
    // nodes without searching the tree.
    struct Membership
    {
        QuadTreeNode* node;
    };
    // Where the entry was last placed, which may lag behind the object. updateObject measures
    // movement from here, and init places the entry here again.
    Vec3 position;
    IObject* object = nullptr;
    // The object's absolute matrix (an object keeps it in one place) and its radius, taken
    // when the object is added, updated or placed again: the queries make no virtual call.
    const Mat4* matrix = nullptr;
    float radius = 0.0f;
    // The queryStamp under which a query last met this entry; an equal value means it has already
    // been dealt with.
    u32 stamp = 0;
    std::vector<Membership> memberships;
};

namespace
{
constexpr u32 QuadTreeRecordsPerBlock = 2048;

// The node and entry pools shared by every quad-tree culler, with the number of cullers
// that hold them.
struct QuadTreePools
{
    MemoryPool* nodes = nullptr;
    MemoryPool* entries = nullptr;
    u32 users = 0;
} quadTreePools;

bool acquireQuadTreePools()
{
    if (!quadTreePools.nodes)
        quadTreePools.nodes =
            createMemoryPool(sizeof(QuadTreeNode), sizeof(QuadTreeNode) * QuadTreeRecordsPerBlock, false,
                             worldRecordPoolClassId());
    if (!quadTreePools.entries)
        quadTreePools.entries =
            createMemoryPool(sizeof(QuadTreeEntry), sizeof(QuadTreeEntry) * QuadTreeRecordsPerBlock, false,
                             worldRecordPoolClassId());
    if (!quadTreePools.nodes || !quadTreePools.entries)
    {
        KV_LOG_ERROR << "mem err";
        return false;
    }
    // Counted once both pools exist, so a failed call leaves nothing for the caller to release.
    ++quadTreePools.users;
    return true;
}

void releaseQuadTreePools()
{
    // The test for zero comes first so that an unmatched call cannot wrap the unsigned count.
    if (quadTreePools.users == 0 || --quadTreePools.users > 0) return;
    quadTreePools.nodes->release();
    quadTreePools.entries->release();
    quadTreePools.nodes = nullptr;
    quadTreePools.entries = nullptr;
}

float horizontalDistanceSquared(const Vec3& a, float x, float z)
{
    const float dx = a.x - x;
    const float dz = a.z - z;
    return dx * dx + dz * dz;
}

Vec3 objectPosition(const QuadTreeEntry* e)
{
    // Read through the pointer on each call, so it follows the object's matrix without the entry
    // being updated.
    return e->matrix->rows[3].xyz();
}

// Takes the object's matrix and radius at hand.
void keepAtHand(QuadTreeEntry* e)
{
    e->matrix = e->object->getAbsoluteMatrix();
    e->radius = e->object->getRadius();
}
} // namespace

IBase* QuadTreeCuller::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ICuller::IID ? this : nullptr;
}

QuadTreeCuller::~QuadTreeCuller()
{
    // Nodes and entries go back to their pools before this culler's hold on the pools is dropped,
    // since the last release destroys them. Entries in unplaced hang on no node and need their own
    // loop.
    std::vector<QuadTreeEntry*> stored;
    freeTree(root, stored);
    root = nullptr;
    for (QuadTreeEntry* e : stored)
        freeEntry(e);
    for (QuadTreeEntry* e : unplaced)
        freeEntry(e);
    if (holdsPools) releaseQuadTreePools();
}

QuadTreeNode* QuadTreeCuller::makeNode(QuadTreeNode* parent, const Vec3& centre, float radius)
{
    void* block = quadTreePools.nodes->allocate(sizeof(QuadTreeNode));
    if (!block) return nullptr;
    // Constructed in raw pool memory, so freeTree has to run the destructor by hand to let the
    // entries vector release its own storage.
    auto* node = new (block) QuadTreeNode;
    node->parent = parent;
    node->centre = Vec3(centre.x, 0.0f, centre.z);
    node->radius = radius;
    return node;
}

void QuadTreeCuller::buildNode(QuadTreeNode* node, float offset, float minRadius, u32 level)
{
    // Both limits stop the split: the radius gives the wanted leaf size, and levels holds the
    // depth down when init has capped it.
    if (!(node->radius > minRadius) || level >= levels) return;
    static constexpr float signX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static constexpr float signZ[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        // The offset applies to x and z alike, so a child's centre lies offset * sqrt(2) from its
        // parent's. For a root of radius 1024 the offset is about 362, which puts the child 512
        // away, equal to its own radius: its circle passes through the parent's centre and touches
        // the parent's rim.
        const Vec3 c(node->centre.x + signX[i] * offset, 0.0f, node->centre.z + signZ[i] * offset);
        node->children[i] = makeNode(node, c, node->radius * 0.5f);
        if (!node->children[i]) KV_LOG_ERROR << "mem err";
    }
    for (QuadTreeNode* child : node->children)
        if (child) buildNode(child, offset * 0.5f, minRadius, level + 1);
}

void QuadTreeCuller::freeTree(QuadTreeNode* node, std::vector<QuadTreeEntry*>& stored)
{
    if (!node) return;
    // An entry in several nodes is handed over by the node of its first membership. The membership
    // lists must therefore stay intact until the whole tree has been walked; init clears them
    // afterwards.
    for (QuadTreeEntry* e : node->entries)
        if (e->memberships.front().node == node) stored.push_back(e); // once per entry
    for (QuadTreeNode* child : node->children)
        freeTree(child, stored);
    node->~QuadTreeNode();
    quadTreePools.nodes->free(node);
}

void QuadTreeCuller::init(const Vec3* centre, float, float minRadius, float worldRadius)
{
    // Refused values leave an existing tree untouched. An infinite radius or a negative minRadius
    // would keep the halving loop below from ending. The centre's height is not checked because
    // makeNode drops it.
    if (!centre || !std::isfinite(centre->x) || !std::isfinite(centre->z) || !std::isfinite(minRadius) ||
        !std::isfinite(worldRadius) || !(minRadius > 0.0f) || !(worldRadius + 2.0f > 0.0f))
    {
        KV_LOG_ERROR << "quad tree culler: refused layout (world radius " << worldRadius << ", smallest node "
                     << minRadius << ")";
        return;
    }
    // A repeated init keeps the hold it has, so a culler counts as one user however often it is
    // laid out.
    if (!holdsPools)
    {
        holdsPools = acquireQuadTreePools();
        if (!holdsPools) return;
    }
    // A tree laid out before goes; its objects are placed again in the new one.
    std::vector<QuadTreeEntry*> stored;
    freeTree(root, stored);
    root = nullptr;
    for (QuadTreeEntry* e : stored)
        e->memberships.clear();
    // Entries that the previous layout could not take get another chance in this one.
    stored.insert(stored.end(), unplaced.begin(), unplaced.end());
    unplaced.clear();

    const float r = worldRadius + 2.0f;
    u32 wanted = 1;
    // Counts the halvings down to minRadius. A world radius of 1022 gives r = 1024; with minRadius
    // 64 the loop runs for 1024, 512, 256 and 128, so wanted is 5 and the leaves have radius 64.
    for (float n = r; n > minRadius; n *= 0.5f)
        ++wanted;
    levels = wanted;
    if (levels > MaxLevels)
    {
        KV_LOG_ERROR << "quad tree culler: " << wanted << " levels for a world radius of " << worldRadius
                     << " and nodes down to " << minRadius << "; the tree stops at " << MaxLevels;
        levels = MaxLevels;
    }
    root = makeNode(nullptr, *centre, r);
    if (!root)
    {
        KV_LOG_ERROR << "mem err";
        // Without a root the entries have no memberships, so they wait in unplaced, where
        // removeObject and updateObject look for such entries.
        unplaced = std::move(stored);
        return;
    }
    buildNode(root, std::sqrt(r * r * 0.5f) * 0.5f, minRadius, 1);
    for (QuadTreeEntry* e : stored)
    {
        // Matrix and radius are fetched afresh, but placing uses the stored position. The radius
        // is now the object's own, not one passed earlier to addObject or updateObject.
        keepAtHand(e);
        if (!placeEntry(e, e->radius)) unplaced.push_back(e);
    }
}

float QuadTreeCuller::getRootRadius() const
{
    return root ? root->radius : 0.0f;
}

float QuadTreeCuller::getLeafRadius() const
{
    const QuadTreeNode* n = root;
    while (n && n->children[0])
        n = n->children[0];
    return n ? n->radius : 0.0f;
}

u32 QuadTreeCuller::getMembershipCount(const CullerEntry* entry)
{
    return entry ? u32(static_cast<const QuadTreeEntry*>(entry)->memberships.size()) : 0;
}

// Returns the number of nodes that took the entry, 0 if the circles do not meet. The entry sinks
// while it is smaller than the node: with leaves of radius 64, one of radius 200 passes 1024, 512
// and 256 and stays at 128, while one of radius 50 reaches the leaves.
u32 QuadTreeCuller::insert(QuadTreeNode* node, QuadTreeEntry* entry, float x, float z, float r)
{
    const float reach = node->radius + r;
    if (reach * reach < horizontalDistanceSquared(node->centre, x, z)) return 0; // touching overlaps
    if (node->children[0] && r < node->radius)
    {
        u32 made = 0;
        for (QuadTreeNode* child : node->children)
            if (child) made += insert(child, entry, x, z, r);
        // Counts memberships, not objects: an entry stored in three leaves below this node adds 3,
        // and unlinkEntry takes the same 3 away again.
        node->count += made;
        return made;
    }
    node->entries.pushFront(entry);
    entry->memberships.push_back({node});
    ++node->count;
    return 1;
}

bool QuadTreeCuller::placeEntry(QuadTreeEntry* entry, float radius)
{
    return root && insert(root, entry, entry->position.x, entry->position.z, radius) > 0;
}

void QuadTreeCuller::freeEntry(QuadTreeEntry* entry)
{
    entry->~QuadTreeEntry();
    quadTreePools.entries->free(entry);
}

CullerEntry* QuadTreeCuller::addObject(const Vec3* position, float radius, IObject* object)
{
    // Objects at height 0 are stored like any other.
    if (!root || !position || !object) return nullptr;
    void* block = quadTreePools.entries->allocate(sizeof(QuadTreeEntry));
    if (!block) return nullptr;
    auto* entry = new (block) QuadTreeEntry;
    entry->position = *position;
    entry->object = object;
    // Must follow the assignment of object, which it reads. The radius argument decides the nodes,
    // while the queries test with the radius fetched here.
    keepAtHand(entry);
    if (!placeEntry(entry, radius))
    {
        freeEntry(entry);
        return nullptr;
    }
    return entry;
}

void QuadTreeCuller::unlinkEntry(QuadTreeEntry* entry)
{
    for (const QuadTreeEntry::Membership& m : entry->memberships)
    {
        m.node->entries.erase(entry);
        // Walks up to the root once per membership, mirroring insert; a count left too high costs
        // needless visits, one too low hides entries from the queries.
        for (QuadTreeNode* n = m.node; n; n = n->parent)
            --n->count;
    }
    entry->memberships.clear();
}

void QuadTreeCuller::removeObject(CullerEntry* handle)
{
    // CullerEntryUnchanged is a marker returned by updateObject, not an entry, so it must be
    // turned away before the cast.
    if (!handle || handle == CullerEntryUnchanged) return;
    auto* entry = static_cast<QuadTreeEntry*>(handle);
    // An entry without memberships is listed in unplaced, and this must be checked before
    // unlinkEntry empties the list for the others too.
    if (entry->memberships.empty()) std::erase(unplaced, entry);
    unlinkEntry(entry);
    freeEntry(entry);
}

CullerEntry* QuadTreeCuller::updateObject(CullerEntry* handle, const Vec3* position, float radius)
{
    if (!handle || handle == CullerEntryUnchanged || !position) return handle;
    auto* entry = static_cast<QuadTreeEntry*>(handle);
    keepAtHand(entry);
    // Compares the object's matrix, not the position argument, with the last placement. A move of
    // 0.6 leaves the entry alone (0.36), but a second one in the same direction is measured from
    // the same place and gives 1.44, so small steps add up. The matrix and radius have been
    // refreshed even when nothing moves.
    if ((objectPosition(entry) - entry->position).lengthSquared() < 1.0f) return CullerEntryUnchanged;
    if (radius < 0.0f) radius = entry->radius;
    // The entry is placed again in place of a new one: the handle may stay the same.
    if (entry->memberships.empty()) std::erase(unplaced, entry);
    unlinkEntry(entry);
    entry->position = *position;
    if (placeEntry(entry, radius)) return entry;
    // No node took the entry, so it is destroyed: after a null result the old handle must not be
    // used again.
    freeEntry(entry);
    return nullptr;
}

// ---- sphere ----

void QuadTreeCuller::querySphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                 ObjectFlagFilter* filter)
{
    // A new stamp makes entries met by earlier queries eligible again. querySphereMore keeps the
    // current one, so beginQuery or another query has to come before it.
    ++queryStamp;
    querySphereMore(centre, radius, out, filter);
}

void QuadTreeCuller::querySphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                     ObjectFlagFilter* filter)
{
    if (!root || !centre || !out) return;
    sphere = {*centre, radius, out, filter};
    visitSphere(root);
}

void QuadTreeCuller::visitSphere(QuadTreeNode* node)
{
    const float reach = node->radius + sphere.radius;
    // Nodes have no height, so they are ruled out by horizontal distance; the entry test below
    // measures in three dimensions. Touching circles go on here, whereas an object that merely
    // touches the sphere is not reported.
    if (reach * reach < horizontalDistanceSquared(node->centre, sphere.centre.x, sphere.centre.z)) return;
    for (QuadTreeEntry* e : node->entries)
    {
        if (e->stamp == queryStamp) continue;
        e->stamp = queryStamp;
        if (sphere.filter && !sphere.filter->test(e->object)) continue;
        const Vec3 v = objectPosition(e) - sphere.centre;
        const float r = e->radius + sphere.radius;
        if (r * r > v.lengthSquared()) sphere.out->push_back(e->object);
    }
    // The count covers the whole subtree, so an empty branch is dropped without visiting its
    // nodes.
    for (QuadTreeNode* child : node->children)
        if (child && child->count) visitSphere(child);
}

// ---- frustum ----

u32 QuadTreeCuller::queryFrustum(const Frustum* view, std::vector<IObject*>* inside,
                                 std::vector<IObject*>* partial, ObjectFlagFilter* filter)
{
    // Results are appended and the lists are not cleared, so the returned size includes whatever
    // partial held before the call.
    if (!root || !view || !inside || !partial) return partial ? u32(partial->size()) : 0;
    ++queryStamp;
    frustum.inside = inside;
    frustum.partial = partial;
    frustum.filter = filter;
    frustum.byVisibleFlag = !filter || (filter->getMask() & ObjectFlags::IsVisible);

    // The view turned about the vertical only: nodes are tested as spheres at camera height.
    Mat4 yaw = view->matrix;
    Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 forward = yaw.rows[2].xyz();
    forward.normalize();
    Vec3 right;
    right.cross(up, forward);
    // Crossing back from right and up leaves forward without a vertical part, which takes the
    // camera's pitch and roll out of the planes.
    forward.cross(right, up);
    yaw.rows[0] = Vec4(right, 0.0f);
    yaw.rows[1] = Vec4(up, 0.0f);
    yaw.rows[2] = Vec4(forward, 0.0f);
    Frustum turned = *view;
    turned.transform(yaw);
    // The planes above and below are left out, as nodes have no vertical extent to test against
    // them.
    const int used[4] = {Frustum::Near, Frustum::Far, Frustum::Left, Frustum::Right};
    for (int i = 0; i < 4; ++i)
        frustum.planes[i] = Vec4(turned.worldPlanes[used[i]].normal, turned.worldPlanes[used[i]].d);
    frustum.cameraHeight = view->matrix.rows[3].y;
    visitFrustum(root);
    return u32(partial->size());
}

// Decides whether an entry is reported and stamps it, so it must be called once per encounter. In
// the first branch the visible flag alone decides and the filter's test is not called.
bool QuadTreeCuller::qualifies(QuadTreeEntry* e)
{
    if (frustum.byVisibleFlag)
    {
        if (!(e->object->flags & ObjectFlags::IsVisible) || e->stamp == queryStamp) return false;
        e->stamp = queryStamp;
        return true;
    }
    if (e->stamp == queryStamp) return false;
    e->stamp = queryStamp;
    // The filter cannot be null here, because byVisibleFlag is true when there is none.
    return frustum.filter->test(e->object);
}

void QuadTreeCuller::visitFrustum(QuadTreeNode* node)
{
    const Vec3 s(node->centre.x, frustum.cameraHeight, node->centre.z);
    const float r = node->radius;
    bool wholly = true;
    for (const Vec4& p : frustum.planes)
    {
        // Signed distance to the plane, positive on the outer side. For r = 100, a t of 150 drops
        // the subtree, -150 is wholly within this plane, and -50 straddles it, so wholly becomes
        // false.
        const float t = p.x * s.x + p.y * s.y + p.z * s.z + p.w;
        if (t > r) return;
        if (!(t + r < 0.0f)) wholly = false;
    }
    if (wholly)
    {
        // The first argument stays fixed during the descent, so deeper entries are compared with
        // the circle that passed the plane tests.
        collectInside(node, node);
        return;
    }
    // Entries of a straddling node go to partial without a plane test of their own. The stamp set
    // by qualifies means an object stored in several nodes lands in the list chosen by the first
    // one visited.
    for (QuadTreeEntry* e : node->entries)
        if (qualifies(e)) frustum.partial->push_back(e->object);
    for (QuadTreeNode* child : node->children)
        if (child && child->count) visitFrustum(child);
}

void QuadTreeCuller::collectInside(QuadTreeNode* subtreeRoot, QuadTreeNode* node)
{
    for (QuadTreeEntry* e : node->entries)
    {
        if (!qualifies(e)) continue;
        if (e->memberships.size() == 1)
        {
            frustum.inside->push_back(e->object);
            continue;
        }
        // An entry with several memberships may reach out of this subtree, so its current circle
        // is compared with the subtree's to choose the list.
        const Vec3 p = objectPosition(e);
        const float reach = e->radius + subtreeRoot->radius;
        const bool within = reach * reach > horizontalDistanceSquared(subtreeRoot->centre, p.x, p.z);
        (within ? frustum.inside : frustum.partial)->push_back(e->object);
    }
    for (QuadTreeNode* child : node->children)
        if (child && child->count) collectInside(subtreeRoot, child);
}

// ---- segment ----

void QuadTreeCuller::querySegment(const Vec3* start, const Vec3* delta, std::vector<SegmentHit>* out)
{
    if (!root || !start || !delta || !out) return;
    const float length = delta->length();
    // Too short to yield a usable direction; returning here also avoids dividing by zero below.
    if (length < 0.001f) return;
    SegmentQuery& q = segment;
    q.start = *start;
    q.end = *start + *delta;
    q.direction = *delta * (1.0f / length);
    q.halfLength = length * 0.5f;
    const float h = std::sqrt(delta->x * delta->x + delta->z * delta->z);
    // A vertical segment has no horizontal direction. The flag guards the divisions here and makes
    // visitSegment skip its node tests, so it visits all non-empty nodes.
    q.horizontal = h > 0.0f;
    if (q.horizontal)
    {
        q.horizontalX = delta->x / h;
        q.horizontalZ = delta->z / h;
        q.horizontalHalf = h * 0.5f;
        q.midX = start->x + q.horizontalX * q.horizontalHalf;
        q.midZ = start->z + q.horizontalZ * q.horizontalHalf;
    }
    q.out = out;
    ++queryStamp;
    visitSegment(root);
}

void QuadTreeCuller::visitSegment(QuadTreeNode* node)
{
    const SegmentQuery& q = segment;
    const float r = node->radius;
    if (q.horizontal)
    {
        const float reach = r + q.horizontalHalf;
        // A cheap first test with the circle around the segment's midpoint, before the projection
        // onto the line.
        if (reach * reach < horizontalDistanceSquared(node->centre, q.midX, q.midZ)) return;
        const float vx = node->centre.x - q.start.x;
        const float vz = node->centre.z - q.start.z;
        const float t = vx * q.horizontalX + vz * q.horizontalZ;
        const float cx = q.start.x + t * q.horizontalX;
        const float cz = q.start.z + t * q.horizontalZ;
        if (horizontalDistanceSquared(node->centre, cx, cz) > r * r) return;
        if (t < 0.0f && horizontalDistanceSquared(node->centre, q.start.x, q.start.z) > r * r) return;
        // The line may cross the circle beyond the segment's end. For a segment from x = 0 to 50
        // and a circle of radius 31 at x = 60, z = 30, the line passes 30 away, but the end is
        // sqrt(1000), about 31.6, away, so the node is skipped.
        if (t > 2.0f * q.horizontalHalf && horizontalDistanceSquared(node->centre, q.end.x, q.end.z) > r * r)
            return;
    }
    const float length = q.halfLength * 2.0f;
    for (QuadTreeEntry* e : node->entries)
    {
        if (e->stamp == queryStamp) continue;
        e->stamp = queryStamp;
        const float r2 = e->radius * e->radius;
        const Vec3 p = objectPosition(e);
        const Vec3 a = p - q.start;
        const Vec3 b = p - q.end;
        // Distance along the segment to the point nearest the object's centre, reported with the
        // hit. It can be negative or exceed length when an end lies inside the sphere: a centre 2
        // behind the start with radius 5 gives -2.
        const float t = a.dot(q.direction);
        bool hit = a.lengthSquared() < r2 || b.lengthSquared() < r2;
        // A sphere beside the line beyond the end is not on the segment.
        if (!hit && t >= 0.0f && t <= length) hit = (q.start + q.direction * t - p).lengthSquared() < r2;
        if (hit) q.out->push_back({t, e->object});
    }
    for (QuadTreeNode* child : node->children)
        if (child && child->count) visitSegment(child);
}
} // namespace vesk::tyr3::world
