/*
 * Takes a snapshot of world objects as records and finds those that may meet a frustum.
 * collectCasterObjects clears the scene, fills the records and calls build, which sorts pointers
 * to them into a quadtree; query then walks the tree, skips repeats and tests each record's own
 * sphere and box. Tree and marks refer to places in the record vector, so it must not grow or
 * shrink between build and the last query.
 */
#include "tools/raytracer/CasterScene.h"

#include "ENGINE/RendPCDX8/ViewFrustum.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodSwitches.h"
#include "world/physics/PhysicsMath.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
// Start value of an inverted box, min at plus and max at minus this, so that the first point added
// sets both ends.
constexpr f32 EmptyBoxExtent = 9999999.0f;
// Metres a view must keep clear of a box face to count as apart from the box.
constexpr f32 ViewSeparationMargin = 0.001f;

f32 halfDiagonal(const BoundingBox& box)
{
    return (box.max - box.min).length() * 0.5f;
}

void setNodeShape(CasterQuadNode& node)
{
    node.corners.setFromAABB(node.box);
    node.centre = (node.box.min + node.box.max) * 0.5f;
    node.radius = halfDiagonal(node.box);
}

bool isLodTemplate(world::IObjectTemplate* t)
{
    return t && t->getClassId() == world::TemplateClassId::LodObject;
}

geom::IGeometry* ownGeometry(world::IObject* object)
{
    return interfaceCast<geom::IGeometry>(
        object->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
}
} // namespace

bool sphereOverlapsBox(const Vec3& centre, f32 radius, const BoundingBox& box)
{
    for (int i = 0; i < 3; ++i)
        if (centre[i] - radius > box.max[i] || box.min[i] > centre[i] + radius) return false;
    return true;
}

bool sphereInFrustum(const Vec3& centre, f32 radius, const Frustum& frustum)
{
    // The planes face outwards: a positive distance is outside. A sphere near a frustum corner can
    // pass while lying outside, so true means "may meet".
    for (const Plane& plane : frustum.worldPlanes)
        if (plane.distance(centre) > radius) return false;
    return true;
}

bool recordInFrustum(const TraceRecord& record, const Frustum& frustum)
{
    return sphereInFrustum(record.centre, record.radius, frustum) &&
           rend::intersectsFrustum(record.worldBox, frustum);
}

bool recordMeetsView(const TraceRecord& record, const rend::ViewFrustum& view)
{
    if (!recordInFrustum(record, view)) return false;
    // The box's face normals as separating axes (the box may be any parallelepiped).
    const Vec3* box = record.worldBox.points;
    // The three edges that leave corner 0; together they span the whole box.
    const Vec3 edges[3] = {box[4] - box[0], box[2] - box[0], box[1] - box[0]};
    for (int i = 0; i < 3; ++i)
    {
        Vec3 axis;
        // The axis is normal to the face spanned by the other two edges, so the box projects onto
        // it as the interval from 0 to depth, measured from corner 0. With edges (2,0,0), (0,3,0)
        // and (0,0,4), i = 0 gives axis (12,0,0) and depth 24.
        axis.cross(edges[(i + 1) % 3], edges[(i + 2) % 3]);
        const f32 origin = axis.dot(box[0]);
        const f32 depth = axis.dot(edges[i]);
        // Depth is negative when the edges form a left-handed set, hence the ordering.
        const f32 low = std::min(0.0f, depth), high = std::max(0.0f, depth);
        // The axis is not normalised, so the margin is scaled by its length: 0.001 becomes 0.012
        // for a length of 12. A flat box can give a zero axis; all its projections are then 0 and
        // it rejects nothing.
        const f32 margin = ViewSeparationMargin * axis.length();
        f32 viewLow = axis.dot(view.worldCorners[0]) - origin, viewHigh = viewLow;
        for (const Vec3& corner : view.worldCorners)
        {
            const f32 d = axis.dot(corner) - origin;
            viewLow = std::min(viewLow, d);
            viewHigh = std::max(viewHigh, d);
        }
        if (viewLow > high + margin || viewHigh < low - margin) return false;
    }
    return true;
}

void CasterQuadNode::collectInFrustum(const Frustum& frustum, std::vector<const TraceRecord*>& out) const
{
    // Inner nodes hold no records, so this adds something at leaves alone. The node itself is not
    // tested here: the loop below tests a child before entering it, and query enters the root
    // untested.
    out.insert(out.end(), records.begin(), records.end());
    if (!children) return;
    for (const CasterQuadNode& child : *children)
        if (sphereInFrustum(child.centre, child.radius, frustum) &&
            rend::intersectsFrustum(child.corners, frustum))
            child.collectInFrustum(frustum, out);
}

void CasterScene::clear()
{
    tree.reset();
    recordPointers.clear();
    candidates.clear();
    listedInQuery.clear();
    records.clear();
}

void CasterScene::discardTree()
{
    tree.reset();
}

void CasterScene::build()
{
    recordPointers.clear();
    recordPointers.reserve(records.size());
    for (const TraceRecord& r : records)
        recordPointers.push_back(&r);
    // Mark 0 means "not listed yet"; the first query counts up to 1, so fresh marks cannot match
    // it.
    listedInQuery.assign(records.size(), 0);
    queryNumber = 0;

    tree = std::make_unique<CasterQuadNode>();
    // Without records the tree is an empty root leaf: hasTree is true and queries return nothing.
    if (records.empty()) return;
    tree->box.min = Vec3(EmptyBoxExtent, EmptyBoxExtent, EmptyBoxExtent);
    tree->box.max = Vec3(-EmptyBoxExtent, -EmptyBoxExtent, -EmptyBoxExtent);
    for (const TraceRecord& r : records)
    {
        // The root covers the same cube, centre plus and minus radius, that subdivide tests
        // against the quarters.
        const Vec3 extent(r.radius, r.radius, r.radius);
        tree->box.extend(r.centre - extent);
        tree->box.extend(r.centre + extent);
    }
    subdivide(*tree, recordPointers, 0);
}

void CasterScene::subdivide(CasterQuadNode& node, const std::vector<const TraceRecord*>& list, u32 depth)
{
    // Leaves need their shape too, as collectInFrustum tests it before going into them.
    setNodeShape(node);
    if (list.size() <= CasterLeafRecords || depth >= CasterTreeMaxDepth)
    {
        node.records = list;
        return;
    }
    // The split is in x and z, and each quarter keeps the full height. A node over x 0..100, z
    // 0..40 has half sizes 50 and 20, so q = 1 covers x 50..100, z 0..20.
    const Vec3 half((node.box.max.x - node.box.min.x) * 0.5f, 0.0f, (node.box.max.z - node.box.min.z) * 0.5f);
    static constexpr f32 offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    auto children = std::make_unique<std::array<CasterQuadNode, 4>>();
    std::array<std::vector<const TraceRecord*>, 4> lists;
    bool separates = false;
    for (int q = 0; q < 4; ++q)
    {
        CasterQuadNode& child = (*children)[q];
        child.box.min = Vec3(node.box.min.x + offsets[q][0] * half.x, node.box.min.y,
                             node.box.min.z + offsets[q][1] * half.z);
        child.box.max = Vec3(child.box.min.x + half.x, node.box.max.y, child.box.min.z + half.z);
        // A record goes into each quarter it touches, so it can sit in several leaves; query
        // removes the repeats.
        for (const TraceRecord* r : list)
            if (sphereOverlapsBox(r->centre, r->radius, child.box)) lists[q].push_back(r);
        separates = separates || lists[q].size() < list.size();
    }
    // Records that overlap all four quarters would be copied into 4^depth leaves: such a node
    // stays a leaf.
    if (!separates)
    {
        node.records = list;
        return;
    }
    node.children = std::move(children);
    for (int q = 0; q < 4; ++q)
        subdivide((*node.children)[q], lists[q], depth + 1);
}

void CasterScene::query(const Frustum& frustum, std::vector<const TraceRecord*>& out)
{
    out.clear();
    if (!tree) return;
    auto take = [&frustum, &out](const TraceRecord* r)
    {
        if (recordInFrustum(*r, frustum)) out.push_back(r);
    };
    // A root leaf lists each record once: nothing to collect or mark.
    if (!tree->children)
    {
        for (const TraceRecord* r : tree->records)
            take(r);
        return;
    }
    candidates.clear();
    tree->collectInFrustum(frustum, candidates);
    // A mark counts only when it equals the current number, so raising the number voids the older
    // marks without clearing the array.
    if (++queryNumber == 0)
    {
        // The counter wrapped: forget every mark.
        std::fill(listedInQuery.begin(), listedInQuery.end(), 0);
        queryNumber = 1;
    }
    for (const TraceRecord* r : candidates)
    {
        // The index comes from the pointer's offset in the record vector, which must still be the
        // storage that build saw.
        u32& mark = listedInQuery[std::size_t(r - records.data())];
        if (mark == queryNumber) continue;
        // Marked before the test, so a record that fails is not tested again from another leaf.
        mark = queryNumber;
        take(r);
    }
}

void keepNearestCasters(std::vector<const TraceRecord*>& list, const Vec3& point, u32 maxCount)
{
    // Distance 5 and radius 3 give 25 - 9 = 16; distance 2 gives 4 - 9, raised to 0, so all
    // records around the point tie. The distance runs to the object's position, not to its box
    // centre.
    auto key = [&point](const TraceRecord* r)
    { return std::max((r->position - point).lengthSquared() - r->radius * r->radius, 0.0f); };
    // The order needs comparable keys; buildTraceRecord refuses a position or radius that is not a
    // number.
    std::stable_sort(list.begin(), list.end(),
                     [&key](const TraceRecord* a, const TraceRecord* b) { return key(a) < key(b); });
    if (list.size() > maxCount) list.resize(maxCount);
}

// On false the record may be partly filled, so use it only after true.
bool buildTraceRecord(world::IObject* object, TraceRecord& record)
{
    using namespace world::ObjectFlags;
    if (!object || (object->flags & IsDynamic) || !(object->flags & DestroyWhenRemoved)) return false;
    record.object = object;
    record.objectId = object->getObjectId();
    record.position = *object->getAbsolutePosition();
    record.worldMatrix = *object->getAbsoluteMatrix();
    record.geometry = ownGeometry(object);
    if (!record.geometry) return false;
    // Also refuses a position that is not a number.
    if (!(record.position.length() <= CasterMaxDistance)) return false;

    const BoundingBox& box = record.geometry->getBoundingBox();
    record.worldBox.setFromAABB(box);
    record.worldBox.transform(record.worldMatrix);
    Vec3 centre;
    record.worldMatrix.rotateVector(box.getCenter(), centre);
    record.centre = centre + record.position;
    // std::min returns a first argument that is not a number unchanged, so the isfinite test below
    // still catches it.
    record.radius = std::min(halfDiagonal(box), CasterMaxRadius);
    // A box or matrix that is not a number would make every quadtree test pass.
    return world::physics::isFinite(record.centre) && std::isfinite(record.radius) &&
           world::physics::isFinite(record.worldBox.getMin()) && world::physics::isFinite(record.worldBox.getMax());
}

void addCasterObject(world::IObject* object, std::vector<TraceRecord>& records)
{
    using namespace world::ObjectFlags;
    if (!object || !(object->flags & DestroyWhenRemoved) || (object->flags & IsDynamic)) return;
    world::IObjectTemplate* t = object->getTemplate();
    if (t && t->getClassId() == NonCasterTemplateClassId) return;
    world::IObject* root = object->getRootParent();
    // The object's own flags do not show that it hangs under a dynamic root, so the root is
    // checked separately.
    if (root && (root->flags & IsDynamic)) return;
    TraceRecord record;
    if (buildTraceRecord(object, record)) records.push_back(record);
}

void collectCasterObjects(world::IObjectManager& manager, CasterScene& scene)
{
    scene.clear();
    std::vector<TraceRecord>& records = scene.getRecords();
    if (const auto* objects = manager.getObjects())
        for (const auto& [id, object] : *objects)
        {
            world::IObject* parent = object->getParent();
            if (parent && isLodTemplate(parent->getTemplate())) continue; // reached through the LOD object
            world::IObject* caster = object;
            if (isLodTemplate(object->getTemplate()))
            {
                // The guard lasts to the end of this block: the child is fetched under it, and the
                // record is made after it has ended.
                world::ScopedLodFirstLevel detailed;
                caster = object->getFirstChild();
                if (!caster) continue;
            }
            addCasterObject(caster, records);
        }
    // Must follow the last added record: growing the vector can move the records, and build stores
    // their addresses.
    scene.build();
}

bool isRecordLive(world::IObjectManager& manager, const TraceRecord& record)
{
    // The id is looked up first and the stored address is merely compared, so a deleted object is
    // not read through the record.
    world::IObject* object = manager.getObjectById(record.objectId);
    return object && object == record.object && ownGeometry(object) == record.geometry;
}
} // namespace vesk::tyr3::tool
