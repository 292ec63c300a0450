// A stand-in for the physics node of world objects, recording what the world code asks
// of it, for tests of the object classes.
#pragma once

#include "world/SimpleObjectParts.h"

namespace worldtest
{
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

class FakePhysicsNode final : public vesk::tyr3::RefCounted<vesk::tyr3::world::IPhysicsNode>
{
public:
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    void attach(vesk::tyr3::world::IObject*) override {}
    void setDrag(float) override {}
    void setDragOffset(const Vec3&) override {}
    void setMass(float) override {}
    void setCenterOfMassOffset(const Vec3&) override {}
    void setInertiaModifier(const Vec3&) override {}
    Vec3 getVelocity() override { return velocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void setAngularVelocity(const Vec3& v) override { angularVelocity = v; }
    bool isAtRest() override { return true; }

    Vec3 velocity;
    Vec3 angularVelocity{9.0f, 9.0f, 9.0f};
};

} // namespace worldtest
