// A world object for the sound tests: a plain leaf whose physics node moves at a velocity
// the test sets. The memory pool classes are registered once when missing; the world object
// pool is made for it when there is none, and released again with it.
#pragma once

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/IBase.h"
#include "foundation/MemoryPool.h"
#include "world/InertPhysicsNode.h"
#include "world/Object.h"

#include <new>

namespace soundtest
{
class MovingObject
{
public:
    MovingObject()
    {
        using namespace vesk::tyr3;
        static const bool poolClasses = []
        {
            ClassRegistry& registry = classRegistry();
            std::string name;
            u32 id = 0;
            if (!registry.getClassName(NullMemoryPool::ClassId, name))
                registry.registerModule(memoryModule());
            if (!registry.getDefaultClass(MemoryPool::IID, id))
                registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
            return true;
        }();
        (void)poolClasses;
        ownPools = !vesk::tyr3::world::worldObjectPool() && vesk::tyr3::world::createWorldPools();
        object = new (std::nothrow) vesk::tyr3::world::ObjectStandard;
        node = new Node;
        if (object) object->setComponent(vesk::tyr3::world::ComponentId::PhysicsNode, node);
    }
    ~MovingObject()
    {
        if (object) object->release();
        node->release();
        if (ownPools) vesk::tyr3::world::releaseWorldPools();
    }
    MovingObject(const MovingObject&) = delete;
    MovingObject& operator=(const MovingObject&) = delete;

    void moveTo(const vesk::tyr3::Vec3& position, const vesk::tyr3::Vec3& velocity)
    {
        if (object) object->setAbsolutePosition(position);
        node->velocity = velocity;
    }
    // Null when the pool could not be made.
    vesk::tyr3::world::IObject* get() const { return object; }

private:
    class Node final : public vesk::tyr3::RefCounted<vesk::tyr3::world::InertPhysicsNode>
    {
    public:
        const vesk::tyr3::Vec3& getVelocity() override { return velocity; }
        vesk::tyr3::Vec3 velocity;
    };

    bool ownPools = false;
    vesk::tyr3::world::ObjectStandard* object = nullptr;
    Node* node = nullptr;
};
} // namespace soundtest
