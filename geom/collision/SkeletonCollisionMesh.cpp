/*
 * Answers segment queries against the bones of a skeleton, using one line segment per bone instead
 * of triangles. SkeletonCollisionMesh is the shared template with a fixed point set, its box and
 * its radius; createGeometry makes an instance with its own copy of the points and two interface
 * parts, one for queries and one for mesh data. setSkeleton must supply a skeleton before a query
 * can hit. A hit is remembered in the instance, where getLastHit picks up the bone and the
 * direction.
 */
#include "geom/collision/SkeletonCollisionMesh.h"

#include "geom/animation/Skeleton.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryPools.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace vesk::tyr3::geom
{
namespace
{
KV_REGISTER_CLASS(geometryClasses, SkeletonCollisionMesh, SkeletonCollisionMesh::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.SkeletonCollisionMesh");

const Vec3 skeletonHullPoints[SkeletonCollisionMesh::PointCount] = {
    {0, -1, 0},
    {-0.25f, -0.7f, -0.25f},
    {-0.25f, -0.7f, 0.25f},
    {0.25f, -0.7f, 0.25f},
    {0.25f, -0.7f, -0.25f},
    {-0.25f, 0, -0.5f},
    {-0.5f, 0, -0.25f},
    {-0.5f, 0, 0.25f},
    {-0.25f, 0, 0.5f},
    {0.25f, 0, 0.5f},
    {0.5f, 0, 0.25f},
    {0.5f, 0, -0.25f},
    {0.25f, 0, -0.5f},
    {0, 0.8f, -0.5f},
    {0, 0.8f, 0.5f},
    {0.5f, 0.8f, 0},
    {-0.5f, 0.8f, 0},
};

// Declared early because the geometry holds both parts by value, so they must be complete before
// it. Their methods that reach into the geometry are defined after it for the same reason.
class SkeletonCollisionGeometry;

class SkeletonCollisionQuery final : public InterfacePart<ICollisionMesh, SkeletonCollisionGeometry>
{
public:
    using InterfacePart::InterfacePart;
    bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                          Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                          u32* material) override;
};

class SkeletonCollisionData final : public InterfacePart<ICollisionMeshData, SkeletonCollisionGeometry>
{
public:
    using InterfacePart::InterfacePart;
    void setCollisionLod(i32) override {}
    i32 getCollisionLod() override { return 0; }
    i32 getCollisionLodCount() override { return 0; }
    u32 getVertexCount() override { return SkeletonCollisionMesh::PointCount; }
    const CollisionVertex* getVertices() override;
    // Points without faces: a caller that walks the faces finds none, and must not read the null
    // face pointer.
    u32 getFaceCount() override { return 0; }
    const CollisionFaceRecord* getFaces() override { return nullptr; }
};

class SkeletonCollisionGeometry final : public ISkeletonCollisionGeometry
{
public:
    explicit SkeletonCollisionGeometry(SkeletonCollisionMesh* owner) : owner(owner)
    {
        // A copy of its own, since setPosition moves the points of one instance while the
        // template's stay put.
        std::copy(owner->getPoints(), owner->getPoints() + SkeletonCollisionMesh::PointCount, points);
    }

    // Geometries come from the skeleton collision pool.
    KV_POOLED_GEOMETRY_RECORD(SkeletonCollisionGeometry, GeometryPool::SkeletonCollision)

    u32 addRef() override { return refCount.fetch_add(1) + 1; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override
    {
        switch (iid)
        {
        case IBase::IID:
        case IGeometry::IID:
        case IGeometry::IID_Alias:
        case ISkeletonCollisionGeometry::IID:
            return static_cast<ISkeletonCollisionGeometry*>(this);
        case ICollisionMesh::IID:
            return &query;
        case ICollisionMeshData::IID:
            return &data;
        default:
            return nullptr;
        }
    }

    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 1; }
    bool acceptsRenderer(IBase*) override { return true; }
    IGeometryTemplate* getTemplate() override { return owner; }
    // Box and radius are the template's and do not follow setPosition.
    const BoundingBox& getBoundingBox() override { return owner->getBoundingBox(); }
    float getRadius() override { return owner->getRadius(); }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    // The pointer is stored without a reference, so the skeleton must live as long as it is set
    // here. Null turns the queries off.
    void setSkeleton(Skeleton* s) override { skeleton = s; }
    void unusedOperation() override {}
    // The reference is to a member that the next hit overwrites. A miss leaves the previous hit in
    // place, so call this only after a query that returned true.
    const Vec3& getLastHit(u32& bone) override
    {
        bone = lastHitBone;
        return lastHitDirection;
    }
    void setPosition(const Vec3& p) override
    {
        // The limit is on the squared distance, so moves under about 0.32 units are skipped. It is
        // measured from the last applied position, so small steps add up: of two steps of 0.2, the
        // first (0.04) is skipped and the second (0.16) is applied.
        if ((p - position).lengthSquared() < 0.1f) return;
        position = p;
        for (u32 i = 0; i < SkeletonCollisionMesh::PointCount; ++i)
        {
            // Starting from the template's points each time keeps rounding errors from piling up
            // over many moves.
            const CollisionVertex& from = owner->getPoints()[i];
            points[i].x = from.x + p.x;
            points[i].y = from.y + p.y;
            points[i].z = from.z + p.z;
        }
    }

    bool intersect(const Mat4& transform, const Vec3& start, const Vec3& direction, Vec3& outNormal,
                   Vec3& outPoint, float& outDepth, u32* material);
    const CollisionVertex* getPoints() const { return points; }

private:
    ~SkeletonCollisionGeometry() = default;

    // Starts at 1: whoever creates the geometry owns that first reference.
    std::atomic<u32> refCount{1};
    // The template must outlive its geometries, because the box, the radius and setPosition read
    // through this pointer.
    SkeletonCollisionMesh* owner; // not referenced
    Skeleton* skeleton = nullptr;
    Vec3 position;
    Vec3 lastHitDirection;
    // This value means that no query has hit yet.
    u32 lastHitBone = 0xFFFFFFFFu;
    CollisionVertex points[SkeletonCollisionMesh::PointCount];
    SkeletonCollisionQuery query{*this};
    SkeletonCollisionData data{*this};
};

u32 SkeletonCollisionGeometry::release()
{
    // The count is kept in a local because the member is gone after the delete.
    const u32 count = refCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

bool SkeletonCollisionGeometry::intersect(const Mat4& transform, const Vec3& start, const Vec3& direction,
                                          Vec3& outNormal, Vec3& outPoint, float& outDepth, u32* material)
{
    if (!skeleton) return false;
    Mat4 inverse;
    inverse.setInverseOrthonormal(transform);
    Vec3 localStart, localDirection;
    inverse.transformPoint(start, localStart);
    inverse.rotateVector(direction, localDirection);
    const Vec3 localEnd = localStart + localDirection;
    const Bone* bones = skeleton->getBones();
    // The first bone within reach ends the search, not the nearest, so the order of the collision
    // bones decides between several. On a miss no output is written.
    for (u32 k : skeleton->getCollisionBones())
    {
        // The range test must come before bones[k] is read. A bone without a parent has no segment
        // to test.
        if (k >= skeleton->getBoneCount() || !bones[k].parent) continue;
        const Bone& bone = bones[k];
        const Vec3 a = bone.worldPosition();
        const Vec3 b = bone.parent->worldPosition();
        // Slides the bone segment along its own line without changing its length. With the parent
        // at y 1, the bone at y 2 and an extension of 0.25, the tested segment runs from y 1.25 to
        // 2.25.
        const Vec3 shift = (a - b) * bone.collisionExtension;
        // The threshold is compared with a squared distance: 0.04 reaches 0.2 units, and a
        // distance exactly at the limit misses.
        if (segmentSegmentDistanceSquared(localStart, localEnd, b + shift, a + shift) >=
            bone.collisionThreshold)
            continue;
        // The reported point is the bone's unshifted position, not the point where the segment
        // passes closest.
        transform.transformPoint(a, outPoint);
        outNormal = bone.collisionNormal;
        if (material) *material = u32(bone.collisionMaterial);
        outDepth = -0.1f;
        lastHitDirection = direction;
        lastHitBone = k;
        return true;
    }
    return false;
}

bool SkeletonCollisionQuery::intersectSegment(bool, const Mat4& transform, const Vec3& start,
                                              const Vec3& direction, Vec3& outNormal, Vec3& outPoint, float&,
                                              float& outDepth, u32* material)
{
    // The two-sided flag has no effect here and outExtra is left as the caller had it.
    return owner.intersect(transform, start, direction, outNormal, outPoint, outDepth, material);
}

const CollisionVertex* SkeletonCollisionData::getVertices()
{
    return owner.getPoints();
}
} // namespace

std::size_t skeletonCollisionGeometrySize()
{
    // The geometry class is local to this source, so code elsewhere needs this call to learn its
    // size.
    return sizeof(SkeletonCollisionGeometry);
}

SkeletonCollisionMesh::SkeletonCollisionMesh()
{
    // Starting from a real point needs no sentinel values. The points give a box from (-0.5, -1,
    // -0.5) to (0.5, 0.8, 0.5) and, from the lowest point, a radius of 1 around the origin.
    box.min = box.max = skeletonHullPoints[0];
    float farthest = 0.0f;
    for (u32 i = 0; i < PointCount; ++i)
    {
        const Vec3& p = skeletonHullPoints[i];
        points[i] = {p.x, p.y, p.z, HullBone};
        box.extend(p);
        farthest = std::max(farthest, p.lengthSquared());
    }
    box.dirty = true;
    radius = std::sqrt(farthest);
}

IBase* SkeletonCollisionMesh::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IID_TemplateKind || iid == IGeometryTemplate::IID)
        return static_cast<IGeometryTemplate*>(this);
    return nullptr;
}

IGeometry* SkeletonCollisionMesh::createGeometry()
{
    // Can be null when the allocation fails, so test the result. Otherwise the caller holds the
    // only reference.
    return new (std::nothrow) SkeletonCollisionGeometry(this);
}

// Finds the closest points p1 + d1 * s and p2 + d2 * t with s and t held to 0..1. For
// (0,0,0)-(4,0,0) and (6,1,0)-(6,3,0), s is 1.5 and clamps to 1, t is -0.5 and clamps to 0, and
// the gap (-2,-1,0) gives 5.
float segmentSegmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2)
{
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    float s = 0.0f, t = 0.0f;
    // Segments of almost no length are treated as points, which keeps a and e from being divisors
    // near zero.
    if (a <= 1e-12f && e <= 1e-12f) return r.dot(r);
    if (a <= 1e-12f)
        t = clamp01(f / e);
    else
    {
        const float c = d1.dot(r);
        if (e <= 1e-12f)
            s = clamp01(-c / a);
        else
        {
            const float b = d1.dot(d2);
            const float det = a * e - b * b;
            // For nearly parallel segments det goes to zero; s = 0 is then as good a start as
            // another, and t follows from it.
            s = det < 1e-5f ? 0.0f : clamp01((b * f - c * e) / det);
            t = (b * s + f) / e;
            // Once t is clamped, the s found for the old t no longer fits, so it is solved again
            // against that end of the second segment.
            if (t < 0.0f)
            {
                t = 0.0f;
                s = clamp01(-c / a);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    const Vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
    return gap.dot(gap);
}
} // namespace vesk::tyr3::geom
