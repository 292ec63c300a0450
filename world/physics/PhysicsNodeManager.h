// The physics node manager (singleton "PhysicsNodeManager"): keeps the managed nodes in a
// list, most recently added first, and steps them once per physics step. It holds no
// references: each node remembers its own cell, so adding and removing never search.
//
//   m->addNode(node);
//   m->updateNodes(1.0f / 30.0f, 0, nullptr);   // every live, enabled node
#pragma once

#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::world
{
struct PhysicsNodeCell
{
    PhysicsNodeCell* previous = nullptr;
    PhysicsNodeCell* next = nullptr;
    IPhysicsNode* node = nullptr;
};
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
class PhysicsNodeManager final : public RefCounted<IPhysicsNodeManager>
{
public:
    PhysicsNodeManager();
    PhysicsNodeManager(const PhysicsNodeManager&) = delete;
    PhysicsNodeManager& operator=(const PhysicsNodeManager&) = delete;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IPhysicsNodeManager::IID ? this : nullptr;
    }
    void addNode(IPhysicsNode* node) override;
    void removeNode(IPhysicsNode* node) override;
    void updateNodes(float dt, u32 unused, IPhysicsNode* node) override;
    std::string& listProperties(std::string& out) override;

    u32 getNodeCount() const { return count; }

private:
    ~PhysicsNodeManager() override;

    PhysicsNodeCell sentinel;
    u32 count = 0;
};
} // namespace vesk::tyr3::world::physics
