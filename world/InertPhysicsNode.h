// A physics node that never moves: no velocity, nothing accumulated, a mass of 10^12. It
// is the node of objects that others collide with but that physics never moves (the
// static node of the physics library adds its pool), and the base of stand-in nodes
// that override only what they need. Reference counting is left to the derived class.
//
//   class Node final : public RefCounted<InertPhysicsNode> { ... };
#pragma once

#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::world
{
// Answers questions about place, radius and parent from the owning object, and the rest of the
// physics interface with constants. The motion, force, mass and rest setters drop their argument,
// so the matching getters still give the fixed value afterwards. The owner is a plain pointer on
// which no reference is taken, so it must be cleared or replaced through setOwner before that
// object dies. Without an owner the getters fall back to zero, identity or null, and the placing
// calls do nothing.
class InertPhysicsNode : public IPhysicsNode
{
public:
    // The float nearest to 10^12: a static body takes no share of a correction.
    static constexpr float StaticMass = 999999995904.0f;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IPhysicsNode::IID ? this : nullptr;
    }

    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }
    void attachedUnderParent(i32) override {}
    // Looks the parent up on each call instead of storing it, so attachedUnderParent has nothing
    // to record and a change of parent shows at once. The interface id doubles as the component
    // id.
    IPhysicsNode* getParentNode() override
    {
        IObject* parent = owner ? owner->getParent() : nullptr;
        return parent
                   ? interfaceCast<IPhysicsNode>(parent->getComponent(IPhysicsNode::IID, IPhysicsNode::IID))
                   : nullptr;
    }

    float getRadius() override { return owner ? owner->getRadius() : 0.0f; }
    const Mat4& getAbsoluteTransformation() override
    {
        return owner ? *owner->getAbsoluteMatrix() : Mat4::identity();
    }
    // The node keeps no transform of its own: placing it places the owner, and the getters read
    // the result back from there.
    void setAbsoluteTransformation(const Mat4& m) override
    {
        if (owner) owner->setAbsoluteMatrix(m);
    }
    const Mat4& getLocalTransformation() override
    {
        return owner ? *owner->getLocalMatrix() : Mat4::identity();
    }
    // Both arms are lvalues, so the reference returned is to the owner's vector or the shared
    // zero; a fallback made by value would dangle.
    const Vec3& getAbsolutePosition() override { return owner ? *owner->getAbsolutePosition() : zero(); }
    void setAbsolutePosition(const Vec3& p) override
    {
        if (owner) owner->setAbsolutePosition(p);
    }
    const Vec3& getLocalPosition() override { return owner ? *owner->getLocalPosition() : zero(); }

    const Vec3& getVelocity() override { return zero(); }
    const Vec3& getAngularVelocity() override { return zero(); }
    void setVelocity(const Vec3&) override {}
    void setAngularVelocity(const Vec3&) override {}
    void addVelocity(const Vec3&) override {}
    void addAngularVelocity(const Vec3&) override {}
    void setForce(const Vec3&) override {}
    void setTorque(const Vec3&) override {}
    void setFrictionForce(const Vec3&) override {}
    void setFrictionTorque(const Vec3&) override {}
    void addImpulse(const Vec3&, const Vec3&) override {}
    void addRelativeImpulse(const Vec3&, const Vec3&) override {}
    void addForce(const Vec3&, const Vec3&) override {}
    void addRelativeForce(const Vec3&, const Vec3&) override {}
    void addFriction(const Vec3&, const Vec3&) override {}
    // Overwrites out, so nothing the caller had in it survives.
    void getPointVelocity(Vec3& out, const Vec3&) override { out = Vec3(); }
    const Vec3& getForce() override { return zero(); }
    const Vec3& getTorque() override { return zero(); }
    const Vec3& getFrictionForce() override { return zero(); }
    const Vec3& getFrictionTorque() override { return zero(); }
    void setDragOffset(const Vec3&) override {}
    const Vec3& getDragOffset() override { return zero(); }

    void update(float) override {}
    void setDrag(float) override {}
    float getDrag() override { return 0.0f; }
    void setMass(float) override {}
    // Large but finite, so mass ratios stay ordinary numbers: against a body of mass 1000 the
    // share is 1000 / 10^12, about 10^-9.
    float getMass() override { return StaticMass; }
    void setCenterOfMassOffset(const Vec3&) override {}
    const Vec3& getCenterOfMassOffset() override { return zero(); }
    void setInertiaModifier(const Vec3&) override {}
    const Vec3& getInertiaModifier() override
    {
        static const Vec3 unit(1.0f, 1.0f, 1.0f);
        return unit;
    }
    void setGravityModifier(float) override {}
    void setDisabled(bool) override {}
    bool isDisabled() override { return false; }
    void setSubmergedDepth(float) override {}
    float getSubmergedDepth() override { return 0.0f; }
    void resetState() override {}

    // Reports false although the node never moves, and putToRest does not change that, so code
    // must not wait for this node to come to rest.
    bool isAtRest() override { return false; }
    void putToRest() override {}
    void wakeUp() override {}
    void setRestCounter(i32) override {}
    i32 getRestCounter() override { return -1; }
    bool isManaged() override { return false; }
    bool isPointNode() override { return false; }
    u32 getContactFlags() override { return 0; }

protected:
    // One vector for all nodes, built on the first call and alive until the program ends, which is
    // what lets the getters return it by reference.
    static const Vec3& zero()
    {
        static const Vec3 z;
        return z;
    }

    IObject* owner = nullptr;
};
} // namespace vesk::tyr3::world
