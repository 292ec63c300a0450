// The components a SimpleObject template builds for its objects, as the world sees them:
// the physics node (component 50210), the response physics (50220) and the armour
// (50340), with the two managers nodes and response physics register with. The physics
// code implements them and registers its classes under the names below; while a class
// is missing, objects are simply built without that component. The armour is
// world/Armor.h's, declared in world/IArmor.h.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/IArmor.h"

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;

// Registry names of the component classes.
namespace PartClassName
{
inline constexpr const char* StaticPhysicsNode = "vesk.tyr3.world.PhysicsNode.Static";
inline constexpr const char* PointPhysicsNode = "vesk.tyr3.world.PhysicsNode.Point";
inline constexpr const char* BasicPhysicsNode = "vesk.tyr3.world.PhysicsNode.Basic";
inline constexpr const char* PointResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Point";
inline constexpr const char* MobileResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Mobile";
inline constexpr const char* StaticResponsePhysics = "vesk.tyr3.world.ResponsePhysics.Static";
inline constexpr const char* Armor = "vesk.tyr3.world.Armor";
} // namespace PartClassName

class IPhysicsNode : public IBase
{
public:
    static constexpr u32 IID = 50210;
    virtual void attach(IObject* o) = 0;
    virtual void setDrag(float drag) = 0;
    virtual void setDragOffset(const Vec3& offset) = 0;
    virtual void setMass(float mass) = 0;
    // Basic nodes only.
    virtual void setCenterOfMassOffset(const Vec3& offset) = 0;
    virtual void setInertiaModifier(const Vec3& modifier) = 0;
    virtual Vec3 getVelocity() = 0;
    virtual void setVelocity(const Vec3& velocity) = 0;
    virtual void setAngularVelocity(const Vec3& velocity) = 0;
    // The rest count-down has run out.
    virtual bool isAtRest() = 0;

protected:
    ~IPhysicsNode() override = default;
};

class IPhysicsNodeManager : public IBase
{
public:
    static constexpr u32 IID = 50240;
    virtual void registerNode(IPhysicsNode* node) = 0;
    virtual void unregisterNode(IPhysicsNode* node) = 0;

protected:
    ~IPhysicsNodeManager() override = default;
};

class IResponsePhysics : public IBase
{
public:
    static constexpr u32 IID = 50220;
    virtual void attach(IObject* o) = 0;
    virtual void setGrip(u8 grip) = 0;
    virtual void setCollisionGroups(u32 groups) = 0;

protected:
    ~IResponsePhysics() override = default;
};

class IResponsePhysicsManager : public IBase
{
public:
    static constexpr u32 IID = 50270;
    virtual void addObject(IObject* o) = 0;
    virtual void removeObject(IObject* o) = 0;

protected:
    ~IResponsePhysicsManager() override = default;
};
} // namespace vesk::tyr3::world
