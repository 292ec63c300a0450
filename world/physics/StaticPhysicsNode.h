// The static physics node: the node of objects that others collide with but that
// physics never moves. Everything is the inert node's; the record comes from its pool.
#pragma once

#include "world/InertPhysicsNode.h"

namespace vesk::tyr3::world::physics
{
class StaticPhysicsNode final : public InertPhysicsNode
{
public:
    // A record from the static-node pool; null ("mem err") without one.
    static StaticPhysicsNode* create();

    u32 addRef() override { return ++refCount; }
    u32 release() override;

private:
    StaticPhysicsNode() = default;

    u32 refCount = 1;
};
} // namespace vesk::tyr3::world::physics
