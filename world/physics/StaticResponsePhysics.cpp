/*
 * Builds the component in place in a record of the static response pool; the release that brings
 * the count to zero destroys it and returns the record there.
 */
#include "world/physics/StaticResponsePhysics.h"

#include "world/physics/PhysicsModule.h"

namespace vesk::tyr3::world::physics
{
StaticResponsePhysics* StaticResponsePhysics::create()
{
    void* memory = allocatePhysicsRecord(PhysicsPool::StaticResponses, u32(sizeof(StaticResponsePhysics)));
    return memory ? new (memory) StaticResponsePhysics : nullptr;
}

u32 StaticResponsePhysics::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    this->~StaticResponsePhysics();
    freePhysicsRecord(PhysicsPool::StaticResponses, this);
    return 0;
}
} // namespace vesk::tyr3::world::physics
