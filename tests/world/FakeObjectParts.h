// A stand-in for the physics node of world objects, recording what the world code asks
// of it, for tests of the object classes.
#pragma once

#include "world/InertPhysicsNode.h"

namespace worldtest
{
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

class FakePhysicsNode final : public vesk::tyr3::RefCounted<vesk::tyr3::world::InertPhysicsNode>
{
public:
    const Vec3& getVelocity() override { return velocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void setAngularVelocity(const Vec3& v) override { angularVelocity = v; }
    bool isAtRest() override { return true; }

    Vec3 velocity;
    Vec3 angularVelocity{9.0f, 9.0f, 9.0f};
};

} // namespace worldtest
