/*
 * Builds the node by placement new in a record of the static-node pool; the last release runs the
 * destructor, then hands the record back to that pool.
 */
#include "world/physics/StaticPhysicsNode.h"

#include "world/physics/PhysicsModule.h"

namespace vesk::tyr3::world::physics
{
StaticPhysicsNode* StaticPhysicsNode::create()
{
    void* memory = allocatePhysicsRecord(PhysicsPool::StaticNodes, u32(sizeof(StaticPhysicsNode)));
    return memory ? new (memory) StaticPhysicsNode : nullptr;
}

u32 StaticPhysicsNode::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    this->~StaticPhysicsNode();
    freePhysicsRecord(PhysicsPool::StaticNodes, this);
    return 0;
}
} // namespace vesk::tyr3::world::physics
