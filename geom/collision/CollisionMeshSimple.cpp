/*
 * Holds a triangle mesh with a face tree, and finds where a segment hits it. Queries bring the
 * segment into mesh space with toLocal, which also rejects it early against the bounding box, and
 * then test the faces the tree offers. The vertices, face records, tree and box must describe the
 * same mesh, so read and setTriangles replace them together, after their checks on the input have
 * passed. The records are kept for the stream, while queries here use the tree's faces.
 */
#include "geom/collision/CollisionMeshSimple.h"

#include "foundation/Log.h"
#include "geom/collision/CollisionStream.h"

namespace vesk::tyr3::geom
{
namespace
{
// One list shared by all meshes, which saves an allocation per query. Its contents last only until
// the next intersectSegment call clears it, so such calls must not overlap.
std::vector<const CollisionFace*>& collisionCandidates()
{
    static std::vector<const CollisionFace*> list;
    return list;
}

Vec3 scaledBy(const Vec3& v, const Vec3& s)
{
    return {v.x * s.x, v.y * s.y, v.z * s.z};
}
} // namespace

// The data and serialization interfaces are member objects, so their pointers differ from the
// mesh's own. Id 2 is accepted as a second id for serialization.
IBase* CollisionMeshSimple::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case ICollisionMesh::IID:
        return static_cast<ICollisionMesh*>(this);
    case ICollisionMeshData::IID:
        return &data;
    case 2:
    case ISerializable::IID:
        return &serializable;
    default:
        return nullptr;
    }
}

bool CollisionMeshSimple::read(io::Stream* stream)
{
    CollisionBlockReader in(stream);
    const u32 version = in.u32v();
    if (in.ok() && version != Version)
    {
        KV_LOG_ERROR << "CollisionMesh.Simple: version " << version << " is not " << Version;
        return false;
    }
    // A vertex takes 16 bytes in the stream, three floats and a u32; a face record below takes 8,
    // four u16 values.
    std::vector<CollisionVertex> newVertices(in.count(16));
    for (CollisionVertex& v : newVertices)
    {
        v.x = in.f32();
        v.y = in.f32();
        v.z = in.f32();
        v.material = in.u32v();
    }
    std::vector<CollisionFaceRecord> newRecords(in.count(8));
    for (CollisionFaceRecord& r : newRecords)
    {
        for (u16& v : r.vertices)
        {
            v = in.u16v();
            if (v >= newVertices.size()) in.fail("a face record names a vertex outside the mesh");
        }
        r.extra = in.u16v();
    }
    CollisionFaceTree newTree;
    // Tree faces carry their own vertex numbers, apart from the records, and queries index the
    // vertices with them unchecked, so they need this test as well.
    if (in.ok() && newTree.read(in))
        for (const CollisionFace& f : newTree.getFaces())
            for (u32 v : f.vertices)
                if (v >= newVertices.size()) in.fail("a tree face names a vertex outside the mesh");
    if (!in.ok())
    {
        KV_LOG_ERROR << "CollisionMesh.Simple: " << in.reason();
        return false;
    }
    // Nothing stored changes before this point, so a failed read keeps the old mesh. The box is
    // not in the stream and has to be recomputed from the new vertices.
    vertices.swap(newVertices);
    records.swap(newRecords);
    tree = std::move(newTree);
    updateBox();
    return true;
}

// The box starts as a point at the origin and grows from there, so it also covers the origin:
// vertices with x from 5 to 8 give a box from 0 to 8. An empty mesh keeps the single point.
void CollisionMeshSimple::updateBox()
{
    box = BoundingBox();
    box.min = box.max = Vec3();
    for (const CollisionVertex& v : vertices)
        box.extend(v.position());
    box.dirty = true;
}

bool CollisionMeshSimple::setTriangles(const std::vector<CollisionVertex>& newVertices,
                                       const std::vector<std::array<u32, 4>>& triangles)
{
    // Face records store vertex numbers as u16, so 65536 vertices, numbered 0 to 65535, are the
    // most that fit.
    if (newVertices.size() > 0x10000) return false;
    std::vector<CollisionFaceRecord> newRecords;
    std::vector<CollisionFace> faces;
    for (const auto& t : triangles)
    {
        if (t[0] >= newVertices.size() || t[1] >= newVertices.size() || t[2] >= newVertices.size())
            return false;
        newRecords.push_back({{u16(t[0]), u16(t[1]), u16(t[2])}, 0});
        CollisionFace f;
        f.vertices[0] = t[0];
        f.vertices[1] = t[1];
        f.vertices[2] = t[2];
        f.material = t[3];
        faces.push_back(f);
    }
    vertices = newVertices;
    records.swap(newRecords);
    // A fresh tree drops the old faces, and the vertices must already be in place because the
    // build reads them.
    tree = CollisionFaceTree();
    tree.build(vertices, faces);
    updateBox();
    return true;
}

// Writes the fields in the order read takes them, with each count ahead of its elements.
bool CollisionMeshSimple::write(io::Stream* stream)
{
    CollisionBlockWriter out(stream);
    out.u32v(Version);
    out.u32v(u32(vertices.size()));
    for (const CollisionVertex& v : vertices)
    {
        out.f32(v.x);
        out.f32(v.y);
        out.f32(v.z);
        out.u32v(v.material);
    }
    out.u32v(u32(records.size()));
    for (const CollisionFaceRecord& r : records)
    {
        for (u16 v : r.vertices)
            out.u16v(v);
        out.u16v(r.extra);
    }
    tree.write(out);
    return out.ok();
}

// The transform must be a rotation and translation only, as the inverse relies on that. Both local
// points are filled in even when the box test returns false.
bool CollisionMeshSimple::toLocal(const Mat4& transform, const Vec3& start, const Vec3& direction,
                                  Vec3& localStart, Vec3& localEnd) const
{
    Mat4 inverse;
    inverse.setInverseOrthonormal(transform);
    Vec3 localDirection;
    inverse.transformPoint(start, localStart);
    inverse.rotateVector(direction, localDirection);
    const CollisionScale& scale = collisionScale();
    // Scale is kept apart from the transform and undone by division, so no component may be zero.
    // With a scale of 2, a start at 6 and a direction of 4 become 3 and 2, and the end is 5.
    if (scale.active)
    {
        localStart = {localStart.x / scale.scale.x, localStart.y / scale.scale.y,
                      localStart.z / scale.scale.z};
        localDirection = {localDirection.x / scale.scale.x, localDirection.y / scale.scale.y,
                          localDirection.z / scale.scale.z};
    }
    localEnd = localStart + localDirection;
    BoundingBox segmentBox;
    // Starts inside out so that the first extend sets both corners.
    segmentBox.min = Vec3(999999.0f, 999999.0f, 999999.0f);
    segmentBox.max = Vec3(-999999.0f, -999999.0f, -999999.0f);
    segmentBox.extend(localStart);
    segmentBox.extend(localEnd);
    return boxesOverlap(segmentBox.min, segmentBox.max, box.min, box.max);
}

// Any one-sided hit will do, so depths are not compared and the material is not consulted.
bool CollisionMeshSimple::meetsSegment(const Mat4& transform, const Vec3& start, const Vec3& direction)
{
    Vec3 localStart, localEnd;
    if (!toLocal(transform, start, direction, localStart, localEnd)) return false;
    return tree.visitFaces(localStart, localEnd, [&](const CollisionFace& f) {
        Vec3 point;
        float depth = 0.0f;
        return intersectSegmentTriangle(vertices[f.vertices[0]].position(), vertices[f.vertices[1]].position(),
                                        vertices[f.vertices[2]].position(), f.normal, localStart, localEnd, false,
                                        point, depth);
    });
}

// Picks the candidate with the smallest depth. The unnamed float is never written, so the caller's
// value stays.
bool CollisionMeshSimple::intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start,
                                           const Vec3& direction, Vec3& outNormal, Vec3& outPoint, float&,
                                           float& outDepth, u32* material)
{
    Vec3 localStart, localEnd;
    if (!toLocal(transform, start, direction, localStart, localEnd)) return false;
    const CollisionScale& scale = collisionScale();

    outDepth = 1.0e9f;
    std::vector<const CollisionFace*>& candidates = collisionCandidates();
    candidates.clear();
    tree.query(localStart, localEnd, candidates);

    // Must be read before the search ends, because the same slot receives the hit's material. A
    // null slot turns skipping off.
    const bool skipMaterial90 = material && *material == 0;
    const CollisionFace* chosen = nullptr;
    Vec3 chosenPoint;
    for (const CollisionFace* f : candidates)
    {
        Vec3 point;
        float depth = 0.0f;
        if (!intersectSegmentTriangle(
                vertices[f->vertices[0]].position(), vertices[f->vertices[1]].position(),
                vertices[f->vertices[2]].position(), f->normal, localStart, localEnd, twoSided, point, depth))
            continue;
        if (skipMaterial90 && f->material == SkippedCollisionMaterial) continue;
        // Ties keep the earlier face.
        if (depth < outDepth)
        {
            outDepth = depth;
            chosen = f;
            chosenPoint = point;
        }
    }
    if (!chosen) return false;
    Vec3 point = chosenPoint, normal = chosen->normal;
    // Undoes toLocal in reverse order, scale before transform: a local 3 with a scale of 2 becomes
    // 6, and is then rotated and moved.
    if (scale.active)
    {
        point = scaledBy(point, scale.scale);
        normal = scaledBy(normal, scale.scale);
    }
    transform.rotateVector(normal, outNormal);
    transform.transformPoint(point, outPoint);
    if (material) *material = chosen->material;
    return true;
}
} // namespace vesk::tyr3::geom
