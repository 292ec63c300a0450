// Stand-ins for the physics node and the armour of world objects, recording what the
// world code asks of them, for tests of the object classes.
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

    Vec3 velocity;
    Vec3 angularVelocity{9.0f, 9.0f, 9.0f};
};

class FakeArmor final : public vesk::tyr3::RefCounted<vesk::tyr3::world::IArmor>
{
public:
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    void setEffects(const vesk::tyr3::world::ArmorEffectMap*) override {}
    void attach(vesk::tyr3::world::IObject*) override {}
    void applySettings(const vesk::tyr3::world::ArmorSettings&) override {}
    bool update(float) override { return true; }
    bool isUpdatingHitPoints() override { return applyingDamage; }
    float getMaxHitPoints() override { return 10.0f; }
    void setHitPoints(float) override {}
    void repair(float) override {}
    void damage(float) override {}
    bool hasBeenDestroyed() override { return false; }
    void setHitMaterial(vesk::tyr3::i32) override {}
    void markHit() override {}
    void setLastHeight(float) override {}
    void rememberCollider(vesk::tyr3::world::IObject*) override {}
    bool isRecentCollider(vesk::tyr3::world::IObject*) override { return false; }

    // What the armour reports while it applies damage and sends its messages.
    bool applyingDamage = false;
};
} // namespace worldtest
