// Skeleton collision: a soldier's collision shape that follows its animated skeleton. The
// template "SkeletonCollisionMesh" holds a fixed 17-point body hull; each soldier gets a
// small pooled geometry that answers segment queries with capsules around the collision
// bones of its skeleton (Skeleton::setCollisionBone) and serves the hull points moved to
// the soldier's position as its collision data.
//
//   GeometryTemplate.create SkeletonCollisionMesh SoldierHull
//   auto* g = interfaceCast<ISkeletonCollisionGeometry>(t->createGeometry());
//   g->setSkeleton(&soldierSkeleton);
//   g->setPosition(soldierPosition);
//   queryInterfaceAs<ICollisionMesh>(g)->intersectSegment(...);
#pragma once

#include "geom/templates/GeometryInterfaces.h"

#include <cstddef>

namespace vesk::tyr3::geom
{
class Skeleton;

class ISkeletonCollisionGeometry : public IGeometry
{
public:
    static constexpr u32 IID = 0x281f41ff;

    // The skeleton whose collision bones the queries test (not referenced).
    virtual void setSkeleton(Skeleton* skeleton) = 0;
    virtual void unusedOperation() = 0;
    // The direction of the last hit segment; the hit bone's number through bone.
    virtual const Vec3& getLastHit(u32& bone) = 0;
    // Moves the hull points when the position moved by sqrt(0.1) or more.
    virtual void setPosition(const Vec3& position) = 0;
};

// The size of one geometry record (its pool's element size).
std::size_t skeletonCollisionGeometrySize();

class SkeletonCollisionMesh final : public RefCounted<IGeometryTemplate>
{
public:
    static constexpr u32 ClassId = 0x9ea71d5e;
    static constexpr u32 PointCount = 17;
    static constexpr u32 HullBone = 41;

    SkeletonCollisionMesh();

    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // A geometry of the skeleton collision pool for this template; null ("mem err") without
    // the pool or when memory runs out.
    IGeometry* createGeometry() override;

    const BoundingBox& getBoundingBox() const { return box; }
    float getRadius() const { return radius; }
    const CollisionVertex* getPoints() const { return points; }

private:
    std::string name;
    BoundingBox box;
    float radius = 1.0f;
    CollisionVertex points[PointCount];
};

// Squared shortest distance between segments p1..q1 and p2..q2 (nearly parallel
// segments, determinant below 1e-5, are handled as parallel).
float segmentSegmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2);
} // namespace vesk::tyr3::geom
