/*
 * Integrates the motion of a point and manages its pooled record. Forces added between two updates
 * collect in force, are spent by the next update, and are then replaced by gravity for the one
 * after.
 */
#include "world/physics/PointPhysicsNode.h"

#include "foundation/Log.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"

#include <algorithm>

namespace vesk::tyr3::world::physics
{
PointPhysicsNode* PointPhysicsNode::create()
{
    void* memory = allocatePhysicsRecord(PhysicsPool::PointNodes, u32(sizeof(PointPhysicsNode)));
    return memory ? new (memory) PointPhysicsNode : nullptr;
}

u32 PointPhysicsNode::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    // The record belongs to a pool, so the destructor is run by hand and the memory handed back
    // separately.
    this->~PointPhysicsNode();
    freePhysicsRecord(PhysicsPool::PointNodes, this);
    return 0;
}

void PointPhysicsNode::update(float dt)
{
    if (drag > 0.0f)
    {
        if (mass < 0.00001f) KV_LOG_ERROR << "Mass 0 when calculating drag.";
        const float r = getRadius();
        const float ratio = r != 0.0f ? std::min(submergedDepth / r, 1.0f) : 1.0f;
        // Submersion scales the velocity used for drag: ratio 0 gives 1, 0.5 gives 13, and 1 gives
        // 25.
        const float factor = ratio * 25.0f + (1.0f - ratio);
        const Vec3 u = velocity * factor - physicsWind();
        force -= u * (PhysicsPi * r * r * drag / mass);
    }
    const float h = dt * 0.25f;
    Vec3 p = getAbsolutePosition();
    for (int i = 0; i < 4; ++i)
    {
        // Velocity advances before position, so the sub-step count affects the path: from rest
        // with force 10 and dt 0.4, the point moves 1.0.
        velocity += force * h;
        p += velocity * h;
    }
    // A drag of a massless point gives no finite force: the point keeps its place then.
    if (isFinite(p) && isFinite(velocity))
        setAbsolutePosition(p);
    else
        velocity = Vec3();
    force = Vec3();
    force.y += physicsGravity() * gravityModifier;
}
} // namespace vesk::tyr3::world::physics
