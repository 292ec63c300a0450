/*
 * Holds portal polygons and finds where a segment crosses them. Polygons arrive through
 * setPolygons or read; the box is always derived from them, while the face tree is either built
 * here from triangle fans or taken from the block. A query moves the segment into the mesh's
 * frame, tests the box, collects candidate faces from the tree and intersects each against the
 * polygon corners themselves. Polygons, box and tree must therefore change together.
 */
#include "geom/collision/PortalMesh.h"

#include "foundation/Log.h"
#include "geom/collision/CollisionStream.h"
#include "world/NullTerrain.h"

#include <cfloat>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
std::vector<const CollisionFace*>& portalCandidates()
{
    // One list serves all portal meshes and keeps its capacity between queries. Its pointers are
    // good for the running query alone, so two queries must not overlap.
    static std::vector<const CollisionFace*> list;
    return list;
}
} // namespace

IBase* PortalMesh::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IPortalMesh::IID:
        return static_cast<IPortalMesh*>(this);
    case IPortalMeshCollision::IID:
        return &collision;
    case 2:
    case ISerializable::IID:
        return &serializable;
    default:
        return nullptr;
    }
}

void PortalMesh::copyPolygon(u32 polygon, std::vector<Vec3>& out)
{
    // assign must not be given a range of the vector it fills, so copying a polygon onto itself
    // ends here.
    if (&out == &polygons[polygon]) return;
    out.assign(polygons[polygon].begin(), polygons[polygon].end());
}

void PortalMesh::computeBox()
{
    box = BoundingBox();
    if (polygons.empty())
    {
        // Without polygons the box is a single point at the origin, not the inverted box the loop
        // below starts from.
        box.min = box.max = Vec3();
        return;
    }
    box.min = Vec3(FLT_MAX, FLT_MAX, FLT_MAX);
    box.max = Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const auto& polygon : polygons)
        for (const Vec3& v : polygon)
            box.extend(v);
    box.dirty = true;
}

void PortalMesh::buildTree()
{
    tree.clear();
    if (polygons.empty()) return;
    std::vector<CollisionVertex> vertices;
    std::vector<CollisionFace> faces;
    for (u32 p = 0; p < polygons.size(); ++p)
    {
        // Vertex numbers run on through all polygons, so each fan starts at its own base. Five
        // corners at base 10 give the faces (10,11,12), (10,12,13) and (10,13,14); fewer than
        // three corners give none. Corner 0 comes first in each face, which intersectSegment
        // relies on to get back to polygon corners.
        const u32 base = u32(vertices.size());
        const auto& polygon = polygons[p];
        for (const Vec3& v : polygon)
            vertices.push_back({v.x, v.y, v.z, p & 0xffffu});
        for (u32 k = 2; k < polygon.size(); ++k)
        {
            CollisionFace f;
            f.vertices[0] = base;
            f.vertices[1] = base + k - 1;
            f.vertices[2] = base + k;
            f.material = p;
            faces.push_back(f);
        }
    }
    tree.build(vertices, faces);

    const Vec3 up(0, 1, 0), across(1, 0, 0), along(0, 0, 1);
    auto pass = [&](const Vec3& step) { tree.splitPass(vertices, box.min, box.max, step); };
    Vec3 extent = box.max - box.min;
    pass(up);
    pass(up);
    if (extent.y > 100.0f)
    {
        pass(up);
        pass(up);
    }
    for (const Vec3& step : {along, across, along, across, along, across, across})
        pass(step);
    // Each round adds two passes on an axis for every 100 units it is still over the limit. With x
    // 250 and z 120, round 0 splits both axes, round 1 (150 and 20) only x, and round 2 (50) ends
    // the loop. At the round limit the tree built so far is kept.
    for (u32 round = 0;; ++round)
    {
        const bool deep = extent.z > 100.0f, wide = extent.x > 100.0f;
        if (!deep && !wide) break;
        if (round == MaxExtentRounds)
        {
            KV_LOG_ERROR << "PortalMesh: tree building stopped after " << MaxExtentRounds << " extent rounds";
            break;
        }
        if (deep)
        {
            pass(along);
            pass(along);
        }
        if (wide)
        {
            pass(across);
            pass(across);
        }
        extent -= Vec3(100.0f, 100.0f, 100.0f);
    }
}

void PortalMesh::setPolygons(const std::vector<std::vector<Vec3>>& newPolygons)
{
    polygons = newPolygons;
    computeBox();
    buildTree();
}

bool PortalMesh::treeMatchesPolygons() const
{
    // Proves the lookups of intersectSegment for a tree that came from a stream: the polygon
    // exists, and both corner offsets from vertices[0] lie inside it. With five corners and base
    // 10, vertex 14 passes and 15 is refused. An empty polygon fails too, so corner 0 exists for
    // each accepted face.
    for (const CollisionFace& f : tree.getFaces())
    {
        if (f.material >= polygons.size()) return false;
        const u64 n = polygons[f.material].size();
        const u32 i0 = f.vertices[0];
        if (f.vertices[1] < i0 || f.vertices[2] < i0) return false;
        if (f.vertices[1] - i0 >= n || f.vertices[2] - i0 >= n) return false;
    }
    return true;
}

bool PortalMesh::read(io::Stream* stream)
{
    CollisionBlockReader in(stream);
    const u32 version = in.u32v();
    // A polygon takes at least the 4 bytes of its own corner count, and a corner takes 12, which
    // bounds both allocations by the data left.
    std::vector<std::vector<Vec3>> newPolygons(in.count(4));
    for (auto& polygon : newPolygons)
    {
        polygon.resize(in.count(12));
        for (Vec3& v : polygon)
        {
            v = in.vec3();
            for (int i = 0; i < 3; ++i)
                if (!(std::fabs(v[i]) <= MaxCoordinate))
                    in.fail("a vertex is not a finite coordinate of the level");
        }
    }
    CollisionFaceTree storedTree;
    if (version >= 2 && in.ok()) storedTree.read(in);
    if (!in.ok())
    {
        KV_LOG_ERROR << "PortalMesh.standard: " << in.reason();
        return false;
    }
    // Nothing was changed up to here. The old polygons are kept because treeMatchesPolygons looks
    // at the members, so the new data must be in place before it can be checked, and a refusal
    // puts both back.
    std::vector<std::vector<Vec3>> oldPolygons;
    oldPolygons.swap(polygons);
    polygons.swap(newPolygons);
    if (version > 3)
    {
        CollisionFaceTree oldTree = std::move(tree);
        tree = std::move(storedTree);
        if (!treeMatchesPolygons())
        {
            KV_LOG_ERROR << "PortalMesh.standard: a tree face names a corner outside its polygon";
            tree = std::move(oldTree);
            polygons.swap(oldPolygons);
            return false;
        }
        computeBox();
        return true;
    }
    computeBox();
    buildTree(); // a version 2 or 3 tree is thrown away
    return true;
}

bool PortalMesh::write(io::Stream* stream)
{
    CollisionBlockWriter out(stream);
    out.u32v(Version);
    out.u32v(u32(polygons.size()));
    for (const auto& polygon : polygons)
    {
        out.u32v(u32(polygon.size()));
        for (const Vec3& v : polygon)
            out.vec3(v);
    }
    tree.write(out);
    return out.ok();
}

bool PortalMesh::intersectSegment(u32& outPolygon, Vec3& outNormal, Vec3& outPoint, float& outDepth,
                                  const Mat4& transform, const Vec3& pointA, const Vec3& pointB, bool forward)
{
    // Forward runs from A to B and keeps the smallest depth; otherwise the segment runs from B to
    // A and the largest depth wins.
    const Vec3& from = forward ? pointA : pointB;
    const Vec3& to = forward ? pointB : pointA;
    Mat4 inverse;
    inverse.setInverseOrthonormal(transform);
    Vec3 localStart, localEnd;
    inverse.transformPoint(from, localStart);
    inverse.transformPoint(to, localEnd);
    BoundingBox segmentBox;
    segmentBox.min = Vec3(999999.0f, 999999.0f, 999999.0f);
    segmentBox.max = Vec3(-999999.0f, -999999.0f, -999999.0f);
    segmentBox.extend(localStart);
    segmentBox.extend(localEnd);
    if (!boxesOverlap(segmentBox.min, segmentBox.max, box.min, box.max)) return false;

    std::vector<const CollisionFace*>& candidates = portalCandidates();
    candidates.clear();
    tree.query(localStart, localEnd, candidates);
    // From here on outDepth is overwritten even when the answer is false; the other outputs are
    // set only on a hit.
    outDepth = forward ? FLT_MAX : -FLT_MAX;
    const CollisionFace* chosen = nullptr;
    Vec3 chosenPoint;
    for (const CollisionFace* f : candidates)
    {
        const auto& polygon = polygons[f->material];
        const u32 i0 = f->vertices[0];
        Vec3 point;
        float depth = 0.0f;
        // Face numbers count through all polygons, so subtracting the first one gives the corner:
        // (10,12,13) reads corners 0, 2 and 3.
        if (!intersectSegmentTriangle(polygon[0], polygon[f->vertices[1] - i0], polygon[f->vertices[2] - i0],
                                      f->normal, localStart, localEnd, false, point, depth))
            continue;
        if (forward ? depth < outDepth : depth > outDepth)
        {
            outDepth = depth;
            chosen = f;
            chosenPoint = point;
        }
    }
    if (!chosen) return false;
    // The normal is only rotated, while the point also takes the translation.
    transform.rotateVector(chosen->normal, outNormal);
    transform.transformPoint(chosenPoint, outPoint);
    outPolygon = chosen->material;
    return true;
}

void* getTerrainRecord()
{
    ITerrain* t = queryInterfaceAs<ITerrain>(getCurrentTerrain());
    return t ? t->getWater() : nullptr;
}
} // namespace vesk::tyr3::geom
