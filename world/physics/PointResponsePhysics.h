// The response component of point objects (projectiles, grenades): each frame it sweeps
// the point over the distance it moved against the other objects, the terrain and the
// water surface, keeps the earliest hit, and reports that one hit to the object's
// handleCollision when the manager calls applyResponse. It pushes nothing.
//
//   r->collisionTestVsTerrain(dt);
//   r->applyResponse(node);            // one handleCollision at most
#pragma once

#include "world/physics/ResponseComponent.h"

namespace vesk::tyr3::world::physics
{
class PointResponsePhysics final : public ResponseComponent
{
public:
    // Water reports this material in collision callbacks.
    static constexpr u32 WaterMaterial = 1;

    // A record from the point response pool; null ("mem err") without one.
    static PointResponsePhysics* create();
    u32 release() override;

    void applyResponse(IPhysicsNode* node) override;
    void collisionTestVsTerrain(float stepTime) override;
    void setCheckedFrame(u32 frame) override { checkedFrame = frame; }
    u32 getCheckedFrame() override { return checkedFrame; }
    void setDirtyNextToCheck() override {}
    IResponsePhysics* updateNextToCheck() override { return nullptr; }
    IResponsePhysics* getNextToCheck() override { return nullptr; }
    void setNextToCheck(IResponsePhysics* next) override;
    void resetNextToCheck() override;
    bool isCollidable() override { return true; }
    geom::ICollisionMesh* getCollisionGeometry(i32 level) override;
    geom::ICollisionMeshData* getCollisionMesh(i32 level) override;
    void collisionTest(IObject* pointObject, IObject* other, float stepTime, float weight) override;
    u32 getResponseType() override { return ResponseType::Point; }

    // The pending hit: −1 when none, else the squared distance from the point to it.
    float getPendingMeasure() const { return pendingMeasure; }

private:
    PointResponsePhysics() = default;

    // Keeps the hit when it lies farther back along the path than the pending one.
    void recordHit(IObject* other, const Vec3& hit, const Vec3& position, const Vec3& relativeVelocity,
                   const Vec3& normal, u32 otherMaterial);

    u32 checkedFrame = 0;
    float pendingMeasure = -1.0f;
    IObject* otherObject = nullptr;
    Vec3 hitPoint;
    Vec3 testPosition;
    Vec3 relativeVelocity;
    Vec3 hitNormal;
    u32 ownMaterial = 0;
    u32 otherMaterial = 0;
};
} // namespace vesk::tyr3::world::physics
