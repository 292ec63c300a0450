// The basic physics node (component 50210 of a mobile object): the rigid-body state of
// its owner (velocity, angular velocity, per-unit-mass force and torque, the mean
// friction of the step), its settings (drag, mass, centre-of-mass offset, inertia
// modifier) and its rest state. Nodes of one object tree follow the tree; only the root
// object's node integrates, the others pass impulses, forces and friction up to it.
//
//   node->addImpulse(worldPoint, impulse);   // between steps
//   node->update(1.0f / 30.0f);              // the node manager, once per physics step
//
// The vehicle nodes derive from this class and replace update.
#pragma once

#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::geom
{
class IGeometry;
}

namespace vesk::tyr3::world
{
class ILodObject;
}

namespace vesk::tyr3::world::physics
{
// Process-wide counters of the node step, shown and cleared by the statistics overlay.
struct PhysicsNodeStatistics
{
    float rootsStepped = 0.0f;
    float rootsAtRest = 0.0f;
    float wokenByForce = 0.0f;
    float wokenBySpeed = 0.0f;
    float wokenByRotation = 0.0f;
};
PhysicsNodeStatistics& physicsNodeStatistics();
// "Sleeping:%f  pA:%f  pS:%f  rS:%f", each counter divided by the roots stepped; clears them.
std::string takePhysicsNodeStatisticsText();

// The geometry the physics measures an object by: its own, else (flag bit 24) that of its
// level-of-detail object's most detailed level. Null when there is none.
geom::IGeometry* physicsGeometryOf(IObject* owner);
// The level-of-detail interface of the first object below o whose template is of lodClass
// and whose selector reports selectorType; an object of stopClass ends its branch.
ILodObject* findLodObjectBelow(IObject* o, u32 lodClass, u32 selectorType, u32 stopClass);
// The box inertia factors from the box extents: ((dy²+dz²)/3, (dx²+dz²)/3, (dx²+dy²)/3).
Vec3 getBoxInertia(const Vec3& extents);
// The node of o (component 50210), or null.
IPhysicsNode* physicsNodeOf(IObject* o);

class PhysicsNode : public IPhysicsNode
{
public:
    static constexpr i32 AwakeCounter = 100;

    // A record from the physics node pool; null ("mem err") without one.
    static PhysicsNode* create();

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IPhysicsNode::IID ? this : nullptr;
    }

    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }
    void attachedUnderParent(i32) override {}
    IPhysicsNode* getParentNode() override;
    float getRadius() override;
    const Mat4& getAbsoluteTransformation() override;
    void setAbsoluteTransformation(const Mat4& m) override;
    const Mat4& getLocalTransformation() override;
    const Vec3& getAbsolutePosition() override;
    void setAbsolutePosition(const Vec3& p) override;
    const Vec3& getLocalPosition() override;

    const Vec3& getVelocity() override;
    const Vec3& getAngularVelocity() override;
    void setVelocity(const Vec3& v) override { velocity = v; }
    void setAngularVelocity(const Vec3& w) override { angularVelocity = w; }
    void addVelocity(const Vec3& v) override { velocity += v; }
    void addAngularVelocity(const Vec3& w) override { angularVelocity += w; }
    void setForce(const Vec3& f) override { force = f; }
    void setTorque(const Vec3& t) override { torque = t; }
    void setFrictionForce(const Vec3& f) override { frictionForce = f; }
    void setFrictionTorque(const Vec3& t) override { frictionTorque = t; }
    void addImpulse(const Vec3& worldPoint, const Vec3& impulse) override;
    void addRelativeImpulse(const Vec3& relativePoint, const Vec3& impulse) override;
    void addForce(const Vec3& worldPoint, const Vec3& f) override;
    void addRelativeForce(const Vec3& relativePoint, const Vec3& f) override;
    void addFriction(const Vec3& worldPoint, const Vec3& f) override;
    void getPointVelocity(Vec3& out, const Vec3& worldPoint) override;
    const Vec3& getForce() override { return force; }
    const Vec3& getTorque() override { return torque; }
    const Vec3& getFrictionForce() override { return frictionForce; }
    const Vec3& getFrictionTorque() override { return frictionTorque; }
    void setDragOffset(const Vec3& o) override { dragOffset = o; }
    const Vec3& getDragOffset() override { return dragOffset; }

    void update(float dt) override;
    void setDrag(float d) override { drag = d; }
    float getDrag() override { return drag; }
    void setMass(float m) override { mass = m; }
    float getMass() override { return mass; }
    void setCenterOfMassOffset(const Vec3& o) override { centerOfMassOffset = o; }
    const Vec3& getCenterOfMassOffset() override { return centerOfMassOffset; }
    void setInertiaModifier(const Vec3& m) override { inertiaModifier = m; }
    const Vec3& getInertiaModifier() override { return inertiaModifier; }
    void setGravityModifier(float m) override { gravityModifier = m; }
    void setDisabled(bool d) override { disabled = d; }
    bool isDisabled() override { return disabled; }
    void setSubmergedDepth(float d) override { submergedDepth = d; }
    float getSubmergedDepth() override { return submergedDepth; }
    void resetState() override;

    bool isAtRest() override { return restCounter < 1; }
    void putToRest() override { restCounter = 0; }
    void wakeUp() override { restCounter = AwakeCounter; }
    void setRestCounter(i32 c) override { restCounter = c; }
    i32 getRestCounter() override { return restCounter; }
    bool isManaged() override { return true; }
    bool isPointNode() override { return false; }
    // The contacts of the owner's response part.
    u32 getContactFlags() override;

    // The node of the owner's root object (null when the root has none).
    IPhysicsNode* getRootNode();
    // This node, or the last parent node reached while forwarding is on.
    IPhysicsNode* getForwardTarget();
    void setForwardToParent(bool on) { forwardToParent = on; }
    float getFrictionCount() const { return frictionCount; }

protected:
    PhysicsNode() = default;
    virtual ~PhysicsNode() = default;
    // The pool a derived class's record goes back to.
    virtual void freeRecord();

    // The parent node when impulses and forces go there, else null.
    IPhysicsNode* forwardingParent();
    void applyDrag(geom::IGeometry* geometry);
    void integrateLinear(float dt);
    void integrateAngular(float dt);

    u32 refCount = 1;
    IObject* owner = nullptr;
    Vec3 velocity;
    Vec3 angularVelocity;
    Vec3 force;
    Vec3 torque;
    Vec3 frictionForce;
    Vec3 frictionTorque;
    Vec3 dragOffset;
    float frictionCount = 0.0f;
    float drag = 0.1f;
    float mass = 1.0f;
    Vec3 centerOfMassOffset;
    Vec3 inertiaModifier{1.0f, 1.0f, 1.0f};
    float gravityModifier = 1.0f;
    float submergedDepth = 0.0f;
    bool disabled = false;
    bool forwardToParent = true;
    i32 restCounter = AwakeCounter;
};
} // namespace vesk::tyr3::world::physics
