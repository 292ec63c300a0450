// The response component of objects that are collided with but never move: it tests
// nothing and keeps the chain of its root's collidable parts and its geometry caches.
#pragma once

#include "world/physics/ResponseComponent.h"

namespace vesk::tyr3::world::physics
{
class StaticResponsePhysics final : public ResponseComponent
{
public:
    // A record from the static response pool; null ("mem err") without one.
    static StaticResponsePhysics* create();
    u32 release() override;
    u32 getResponseType() override { return ResponseType::Static; }

private:
    StaticResponsePhysics() = default;
};
} // namespace vesk::tyr3::world::physics
