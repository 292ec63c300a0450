// The physics as the rest of the world sees it: the physics system with the world-wide
// settings, the physics node that moves an object (component 50210), the response
// component that collides it (component 50220), the two managers that keep them, and the
// grip flags of the templates' grip setting. The physics library (world/physics)
// implements them and registers its classes; object templates build the components
// through the class registry, so the world needs nothing of the physics but this header.
//
//   auto* node = interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID));
//   node->addImpulse(hitPoint, Vec3(0, 2, 0));   // a push that the next physics step integrates
//
// Accumulators hold values per unit mass: a force is an acceleration.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/LodSwitches.h"

#include <string>

namespace vesk::tyr3::geom
{
class ICollisionMesh;
class ICollisionMeshData;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::world
{
class IObject;

// The values of a template's grip setting, kept by the response components.
namespace GripFlags
{
constexpr u8 NoGrip = 0;
constexpr u8 ContactGrip = 1;
constexpr u8 RollGrip = 2;
constexpr u8 EngineGrip = 4;
constexpr u8 RollGripWhenOccupied = 8;
constexpr u8 DummyGrip = 32;
constexpr u8 EngineDummyGrip = 36;
constexpr u8 StaticFriction = 128;
} // namespace GripFlags

// Grip values and their console names. The physics module publishes every one but 128
// as a console constant; the template writer writes the names back.
struct GripName
{
    u8 value;
    const char* name;
};
inline constexpr GripName GripNames[] = {
    {GripFlags::NoGrip, "c_PGFNoGrip"},
    {GripFlags::ContactGrip, "c_PGFContactGrip"},
    {GripFlags::RollGrip, "c_PGFRollGrip"},
    {GripFlags::EngineGrip, "c_PGFEngineGrip"},
    {GripFlags::RollGripWhenOccupied, "c_PGFRollGripWhenOccupied"},
    {GripFlags::DummyGrip, "c_PGFDummyGrip"},
    {GripFlags::EngineDummyGrip, "c_PGFEngineDummyGrip"},
    {GripFlags::StaticFriction, "c_PGFStaticFriction"},
};

// Physics raises the one level-of-detail switch while it asks LOD objects for geometry:
// they then answer with their most detailed level. Main thread only.
inline bool& lodPhysicsQuery = lodForceFirstLevel;
using LodPhysicsQueryScope = ScopedLodFirstLevel;

// Kinds of response component (getResponseType).
namespace ResponseType
{
constexpr u32 Basic = 50221;
constexpr u32 Point = 50222;
constexpr u32 Static = 50223;
} // namespace ResponseType

class IPhysicsSystem : public IBase
{
public:
    static constexpr u32 IID = 50130;

    // Called before the nodes are stepped; nothing to do.
    virtual void beginStep(float dt) = 0;
    // Signed acceleration along the world y axis.
    virtual void setGravity(float gravity) = 0;
    virtual float getGravity() = 0;
    virtual void setWind(Vec3 wind) = 0;
    // Copies the wind into out and returns out.
    virtual Vec3& getWind(Vec3& out) = 0;
    // Height at which the air density reaches zero.
    virtual void setAirDensityZeroAtHeight(float height) = 0;
    virtual float getAirDensityZeroAtHeight() = 0;
    // The node manager's property listing, into out.
    virtual std::string& listProperties(std::string& out) = 0;

protected:
    ~IPhysicsSystem() override = default;
};

struct PhysicsNodeCell;

class IPhysicsNode : public IBase
{
public:
    static constexpr u32 IID = 50210;

    // The node manager's list cell holding the node; set and cleared by the manager.
    PhysicsNodeCell* managerCell = nullptr;

    // ---- owner and tree
    virtual void setOwner(IObject* owner) = 0;
    virtual IObject* getOwner() = 0;
    // Called with 0 when the owner is put under a parent; no node class acts on it.
    virtual void attachedUnderParent(i32 value) = 0;
    // The node of the owner's parent object, or null.
    virtual IPhysicsNode* getParentNode() = 0;

    // ---- the owner's placement
    virtual float getRadius() = 0;
    virtual const Mat4& getAbsoluteTransformation() = 0;
    // Ignored unless all sixteen numbers are finite (basic node).
    virtual void setAbsoluteTransformation(const Mat4& m) = 0;
    virtual const Mat4& getLocalTransformation() = 0;
    virtual const Vec3& getAbsolutePosition() = 0;
    // Ignored unless finite (basic node).
    virtual void setAbsolutePosition(const Vec3& p) = 0;
    virtual const Vec3& getLocalPosition() = 0;

    // ---- motion state
    // Zero for a node whose owner has a parent.
    virtual const Vec3& getVelocity() = 0;
    virtual const Vec3& getAngularVelocity() = 0;
    virtual void setVelocity(const Vec3& v) = 0;
    virtual void setAngularVelocity(const Vec3& w) = 0;
    virtual void addVelocity(const Vec3& v) = 0;
    virtual void addAngularVelocity(const Vec3& w) = 0;
    virtual void setForce(const Vec3& f) = 0;
    virtual void setTorque(const Vec3& t) = 0;
    virtual void setFrictionForce(const Vec3& f) = 0;
    virtual void setFrictionTorque(const Vec3& t) = 0;
    // Impulses and forces go to the parent node while forwarding is on.
    virtual void addImpulse(const Vec3& worldPoint, const Vec3& impulse) = 0;
    virtual void addRelativeImpulse(const Vec3& relativePoint, const Vec3& impulse) = 0;
    virtual void addForce(const Vec3& worldPoint, const Vec3& force) = 0;
    virtual void addRelativeForce(const Vec3& relativePoint, const Vec3& force) = 0;
    // Friction of a root node: the mean of the step's contributions.
    virtual void addFriction(const Vec3& worldPoint, const Vec3& force) = 0;
    // Velocity of the owner's root body at a world point.
    virtual void getPointVelocity(Vec3& out, const Vec3& worldPoint) = 0;
    virtual const Vec3& getForce() = 0;
    virtual const Vec3& getTorque() = 0;
    virtual const Vec3& getFrictionForce() = 0;
    virtual const Vec3& getFrictionTorque() = 0;
    virtual void setDragOffset(const Vec3& offset) = 0;
    virtual const Vec3& getDragOffset() = 0;

    // ---- the physics step and settings
    virtual void update(float dt) = 0;
    virtual void setDrag(float drag) = 0;
    virtual float getDrag() = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() = 0;
    virtual void setCenterOfMassOffset(const Vec3& offset) = 0;
    virtual const Vec3& getCenterOfMassOffset() = 0;
    virtual void setInertiaModifier(const Vec3& modifier) = 0;
    virtual const Vec3& getInertiaModifier() = 0;
    virtual void setGravityModifier(float modifier) = 0;
    virtual void setDisabled(bool disabled) = 0;
    virtual bool isDisabled() = 0;
    virtual void setSubmergedDepth(float depth) = 0;
    virtual float getSubmergedDepth() = 0;
    // Clears motion and accumulators; settings, owner and rest state stay.
    virtual void resetState() = 0;

    // ---- rest state: > 0 awake, 0 at rest, < 0 held at rest
    virtual bool isAtRest() = 0;
    virtual void putToRest() = 0;
    virtual void wakeUp() = 0;
    virtual void setRestCounter(i32 counter) = 0;
    virtual i32 getRestCounter() = 0;
    // Whether the node manager keeps and steps the node.
    virtual bool isManaged() = 0;
    virtual bool isPointNode() = 0;
    // The grip flags of what the owner touched in the last physics step; 0 without contact.
    virtual u32 getContactFlags() = 0;

protected:
    ~IPhysicsNode() override = default;
};

class IPhysicsNodeManager : public IBase
{
public:
    static constexpr u32 IID = 50240;

    // Keeps a node whose isManaged is true (no reference taken).
    virtual void addNode(IPhysicsNode* node) = 0;
    virtual void removeNode(IPhysicsNode* node) = 0;
    // Steps every managed live node, or only node when it is given.
    virtual void updateNodes(float dt, u32 unused, IPhysicsNode* node) = 0;
    // One block per root node with a physics geometry: name, size, drag, inertia, mass.
    virtual std::string& listProperties(std::string& out) = 0;

protected:
    ~IPhysicsNodeManager() override = default;
};

class IResponsePhysics : public IBase
{
public:
    static constexpr u32 IID = 50220;

    virtual void setOwner(IObject* owner) = 0;
    virtual IObject* getOwner() = 0;

    // ---- contacts of the frame
    virtual void resetContacts() = 0;
    // point relative to the owner's position; depth negative inside; flag not used.
    virtual void addContact(const Vec3& point, const Vec3& velocity, const Vec3& normal, float depth,
                            u32 materialA, u32 materialB, i32 flag) = 0;
    virtual void applyResponse(IPhysicsNode* node) = 0;
    // The six values do not change the result.
    virtual void frictionUpdate(IPhysicsNode* node, float a, float b, float c, float d, float e, float f) = 0;
    virtual void collisionTestVsTerrain(float stepTime) = 0;
    virtual void setCheckedFrame(u32 frame) = 0;
    virtual u32 getCheckedFrame() = 0;

    // ---- collision groups: objects sharing a bit are not tested; bit 0 skips the terrain
    virtual void addCollisionGroups(u32 bits) = 0;
    virtual void removeCollisionGroups(u32 bits) = 0;
    virtual u32 getCollisionGroups() = 0;

    // ---- the chain of a root's collidable parts
    virtual void setDirtyNextToCheck() = 0;
    virtual IResponsePhysics* updateNextToCheck() = 0;
    virtual IResponsePhysics* getNextToCheck() = 0;
    virtual void setNextToCheck(IResponsePhysics* next) = 0;
    virtual void resetNextToCheck() = 0;
    virtual bool isCollidable() = 0;

    // ---- the owner's collision geometry (cached)
    virtual void invalidateGeometry() = 0;
    // The faces to hit (segment test), with the level selected.
    virtual geom::ICollisionMesh* getCollisionGeometry(i32 level) = 0;
    // The vertices to test, with the level selected.
    virtual geom::ICollisionMeshData* getCollisionMesh(i32 level) = 0;
    // The vertices of vertexObject against the faces of faceObject.
    virtual void collisionTest(IObject* vertexObject, IObject* faceObject, float stepTime, float weight) = 0;
    virtual u32 getResponseType() = 0;
    // The last terrain contact point; whether the last terrain test touched.
    virtual bool getTerrainContact(Vec3& point) = 0;
    virtual u8 getGripFlags() = 0;
    virtual void setGripFlags(u8 flags) = 0;
    // The velocity friction pulls the contacts towards (a walking soldier's).
    virtual void setDriveVelocity(const Vec3& velocity) = 0;
    virtual const Vec3& getDriveVelocity() = 0;
    virtual const Vec3& getPositionCorrection() = 0;
    // The response component of the owner's root object.
    virtual IResponsePhysics* getRootResponse() = 0;

protected:
    ~IResponsePhysics() override = default;
};

class IResponsePhysicsManager : public IBase
{
public:
    static constexpr u32 IID = 50270;

    // Lists the object's basic or point response component.
    virtual void addObject(IObject* o) = 0;
    virtual void removeObject(IObject* o) = 0;
    // The collision pass for every listed component (object null) or for one object.
    virtual void update(float dt, IObject* object) = 0;
    virtual void nextFrame() = 0;
    virtual void markCandidatesDirty() = 0;
    // The current terrain's segment test.
    virtual geom::ICollisionMesh* getTerrainIntersect() = 0;

protected:
    ~IResponsePhysicsManager() override = default;
};
} // namespace vesk::tyr3::world
