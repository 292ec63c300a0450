/*
 * Steps the rigid-body state of an object tree's root and lets the nodes below hand their impulses
 * and forces up to it. Between steps callers gather force, torque and friction; update then
 * decides whether the body is awake, adds drag, integrates position and rotation, and clears what
 * was gathered. Gravity goes in last, so it acts in the next step. Nodes below the root keep no
 * motion of their own and copy the root's rest counter. The placement itself lives in the owner
 * object and is read and written through it.
 */
#include "world/physics/PhysicsNode.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/ResponsePhysics.h"

#include <cstdio>

namespace vesk::tyr3::world::physics
{
namespace
{
// The getters return references, so the zero they answer with must outlive the call.
const Vec3& sharedZeroVector()
{
    static const Vec3 zero;
    return zero;
}

constexpr u32 NoStopClass = 0xffffffffu;

geom::IGeometry* geometryComponentOf(IObject* o)
{
    return o ? interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID))
             : nullptr;
}

// The geometry of the level a level-of-detail object shows first, asked with the most
// detailed level selected.
geom::IGeometry* lodLevelGeometry(IObject* lodObject)
{
    if (!lodObject) return nullptr;
    // A named local, so the level selection lasts until getFirstChild has answered and the
    // geometry is fetched.
    LodPhysicsQueryScope query;
    return geometryComponentOf(lodObject->getFirstChild());
}
} // namespace

PhysicsNodeStatistics& physicsNodeStatistics()
{
    static PhysicsNodeStatistics statistics;
    return statistics;
}

std::string takePhysicsNodeStatisticsText()
{
    PhysicsNodeStatistics& s = physicsNodeStatistics();
    const float n = s.rootsStepped;
    // Taken before the counters are cleared below. With 200 roots stepped and 50 at rest, the
    // sleeping share prints as 0.25; with none stepped, the shares are 0.
    auto share = [n](float v) { return n > 0.0f ? v / n : 0.0f; };
    char text[128];
    std::snprintf(text, sizeof text, "Sleeping:%f  pA:%f  pS:%f  rS:%f", double(share(s.rootsAtRest)),
                  double(share(s.wokenByForce)), double(share(s.wokenBySpeed)),
                  double(share(s.wokenByRotation)));
    s = PhysicsNodeStatistics();
    return text;
}

IPhysicsNode* physicsNodeOf(IObject* o)
{
    return o ? interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID))
             : nullptr;
}

ILodObject* findLodObjectBelow(IObject* o, u32 lodClass, u32 selectorType, u32 stopClass)
{
    IObject* c = o ? o->getFirstChild() : nullptr;
    if (!c) return nullptr;
    const u32 classId = objectClassId(c);
    if (classId == stopClass) return nullptr;
    // The class alone is not enough: an object whose selector reports another type is passed over
    // and the search goes on below and beside it.
    if (classId == lodClass)
        if (auto* lod = queryInterfaceAs<ILodObject>(c); lod && lodSelectorKey(lod) == selectorType)
            return lod;
    IObject* hit = findObjectInTree(c->getFirstChild(), lodClass, selectorType, stopClass);
    if (!hit) hit = findObjectInTree(c->getNextSibling(), lodClass, selectorType, stopClass);
    return queryInterfaceAs<ILodObject>(hit);
}

geom::IGeometry* physicsGeometryOf(IObject* owner)
{
    if (!owner) return nullptr;
    if (geom::IGeometry* g = geometryComponentOf(owner)) return g;
    if (!(owner->flags & LodGeometryFlag)) return nullptr;
    IObject* first = owner->getFirstChild();
    // A first child that is a level-of-detail object is tried whatever its selector type. The
    // search for a LodLevel selector runs only when this gives no geometry.
    if (first && queryInterfaceAs<ILodObject>(first))
        if (geom::IGeometry* g = lodLevelGeometry(first)) return g;
    ILodObject* lod =
        findLodObjectBelow(owner, PhysicsClassId::LodObject, PhysicsClassId::LodLevel, NoStopClass);
    return lod ? lodLevelGeometry(queryInterfaceAs<IObject>(lod)) : nullptr;
}

// Takes full extents, not half, and leaves mass out. Extents (2, 1, 4) give about (5.67, 6.67,
// 1.67), so the body turns most easily about its long z axis.
Vec3 getBoxInertia(const Vec3& e)
{
    return {(e.y * e.y + e.z * e.z) / 3.0f, (e.x * e.x + e.z * e.z) / 3.0f, (e.x * e.x + e.y * e.y) / 3.0f};
}

// ---- life ----

PhysicsNode* PhysicsNode::create()
{
    // The new record starts with one reference, which belongs to the caller.
    void* memory = allocatePhysicsRecord(PhysicsPool::Nodes, u32(sizeof(PhysicsNode)));
    return memory ? new (memory) PhysicsNode : nullptr;
}

u32 PhysicsNode::release()
{
    // The count is kept in a local because freeRecord ends this object and refCount with it.
    const u32 count = --refCount;
    if (count == 0) freeRecord();
    return count;
}

void PhysicsNode::freeRecord()
{
    // A node released while still listed leaves the list first, never a dangling cell.
    if (managerCell)
        if (IPhysicsNodeManager* m = physicsNodeManager()) m->removeNode(this);
    // The memory came from a pool, so the destructor is called by hand and the bare record
    // returned; delete would hand it to the wrong allocator.
    this->~PhysicsNode();
    freePhysicsRecord(PhysicsPool::Nodes, this);
}

// ---- the owner ----

IPhysicsNode* PhysicsNode::getParentNode()
{
    return owner ? physicsNodeOf(owner->getParent()) : nullptr;
}

float PhysicsNode::getRadius()
{
    return owner ? owner->getRadius() : 0.0f;
}

const Mat4& PhysicsNode::getAbsoluteTransformation()
{
    return owner ? *owner->getAbsoluteMatrix() : Mat4::identity();
}

void PhysicsNode::setAbsoluteTransformation(const Mat4& m)
{
    // A matrix with a NaN or infinity is dropped and the owner keeps its last placement, so one
    // bad step cannot spread through the object tree.
    if (owner && isFinite(m)) owner->setAbsoluteMatrix(m);
}

const Mat4& PhysicsNode::getLocalTransformation()
{
    return owner ? *owner->getLocalMatrix() : Mat4::identity();
}

const Vec3& PhysicsNode::getAbsolutePosition()
{
    return owner ? *owner->getAbsolutePosition() : sharedZeroVector();
}

void PhysicsNode::setAbsolutePosition(const Vec3& p)
{
    if (owner && isFinite(p)) owner->setAbsolutePosition(p);
}

const Vec3& PhysicsNode::getLocalPosition()
{
    return owner ? *owner->getLocalPosition() : sharedZeroVector();
}

const Vec3& PhysicsNode::getVelocity()
{
    // An owner with a parent reads as motionless even if setVelocity stored something, since its
    // motion is the root's. Use getPointVelocity for the real speed at a point.
    return owner && owner->getParent() ? sharedZeroVector() : velocity;
}

const Vec3& PhysicsNode::getAngularVelocity()
{
    return owner && owner->getParent() ? sharedZeroVector() : angularVelocity;
}

IPhysicsNode* PhysicsNode::getRootNode()
{
    return owner ? physicsNodeOf(owner->getRootParent()) : nullptr;
}

IPhysicsNode* PhysicsNode::getForwardTarget()
{
    if (!forwardToParent) return this;
    IPhysicsNode* target = this;
    // Climbs until an ancestor has no node, so a gap in the chain ends the climb below the root.
    while (IPhysicsNode* parent = target->getParentNode())
        target = parent;
    return target;
}

IPhysicsNode* PhysicsNode::forwardingParent()
{
    return forwardToParent ? getParentNode() : nullptr;
}

// ---- impulses, forces, friction ----

void PhysicsNode::addImpulse(const Vec3& worldPoint, const Vec3& impulse)
{
    if (IPhysicsNode* parent = forwardingParent()) return parent->addImpulse(worldPoint, impulse);
    velocity += impulse;
    // The impulse is per unit mass and is not divided by mass or inertia. Applied 2 m along +x
    // from the position, an impulse of (0, 3, 0) adds (0, 0, 6) to the angular velocity.
    angularVelocity += cross(worldPoint - getAbsolutePosition(), impulse);
}

void PhysicsNode::addRelativeImpulse(const Vec3& relativePoint, const Vec3& impulse)
{
    if (IPhysicsNode* parent = forwardingParent()) return parent->addRelativeImpulse(relativePoint, impulse);
    velocity += impulse;
    angularVelocity += cross(relativePoint, impulse);
}

void PhysicsNode::addForce(const Vec3& worldPoint, const Vec3& f)
{
    if (IPhysicsNode* parent = forwardingParent()) return parent->addForce(worldPoint, f);
    force += f;
    // Unlike the impulse methods, the lever arm of a force starts at the centre of mass, so moving
    // the offset changes how much a force turns the body.
    torque += cross(worldPoint - getAbsolutePosition() - centerOfMassOffset, f);
}

void PhysicsNode::addRelativeForce(const Vec3& relativePoint, const Vec3& f)
{
    if (IPhysicsNode* parent = forwardingParent()) return parent->addRelativeForce(relativePoint, f);
    force += f;
    torque += cross(relativePoint - centerOfMassOffset, f);
}

void PhysicsNode::addFriction(const Vec3& worldPoint, const Vec3& f)
{
    // Friction is not passed up as forces are: with a parent to forward to, the call is logged and
    // dropped, so contacts must address the root's node.
    if (forwardingParent())
    {
        KV_LOG_ERROR << "addFriction only works on rootParents.";
        return;
    }
    const float n = frictionCount;
    // A running mean, so many contacts do not multiply the friction. Forces of 3 and then 5 on one
    // axis give 3, then (3 * 1 + 5) / 2 = 4.
    frictionForce = (frictionForce * n + f) * (1.0f / (n + 1.0f));
    const Vec3 r = worldPoint - getAbsolutePosition();
    frictionTorque = (frictionTorque * n + cross(r, f)) * (1.0f / (n + 1.0f));
    frictionCount = n + 1.0f;
}

void PhysicsNode::getPointVelocity(Vec3& out, const Vec3& worldPoint)
{
    // Nodes below the root report zero velocity, so the root's motion is used, with the turning
    // part taken about the root's position.
    IPhysicsNode* root = getRootNode();
    if (!root) root = this;
    out = root->getVelocity() + cross(root->getAngularVelocity(), worldPoint - root->getAbsolutePosition());
}

void PhysicsNode::resetState()
{
    // Settings, submerged depth and the rest counter survive; only motion and gathered loads are
    // cleared.
    velocity = angularVelocity = force = torque = frictionForce = frictionTorque = Vec3();
    frictionCount = 0.0f;
}

// ---- the step ----

void PhysicsNode::update(float dt)
{
    IPhysicsNode* root = getRootNode();
    const bool isRoot = root == this;
    PhysicsNodeStatistics& stats = physicsNodeStatistics();
    // The limits are squared: a force of about 1.58 or a speed of 0.5 wakes the body. The gravity
    // added by the previous step is already in force, so unless contacts cancel it, it counts here
    // too. A negative counter is never woken by this test, and KVSoldier objects skip both waking
    // and countdown.
    if (isRoot && restCounter >= 0 && objectClassId(owner) != PhysicsClassId::KVSoldier)
    {
        if (force.lengthSquared() >= 2.5f)
        {
            wakeUp();
            stats.wokenByForce += 1.0f;
        }
        else if (velocity.lengthSquared() >= 0.25f)
        {
            wakeUp();
            stats.wokenBySpeed += 1.0f;
        }
        else if (angularVelocity.lengthSquared() >= 0.25f)
        {
            wakeUp();
            stats.wokenByRotation += 1.0f;
        }
        else if (restCounter > 0)
        {
            // From 100, it takes 100 quiet steps to reach 0 and rest, about 3.3 seconds at 30
            // steps per second.
            --restCounter;
        }
    }
    if (isRoot)
    {
        stats.rootsStepped += 1.0f;
        if (isAtRest()) stats.rootsAtRest += 1.0f;
    }
    // Leaving before gravity is added matters: a resting body keeps zero force and is not woken by
    // its own weight.
    if (isAtRest() || !isRoot)
    {
        if (root) restCounter = root->getRestCounter();
        resetState();
        return;
    }
    // Drag adds to force and torque, so it must come before the integration that uses and clears
    // them.
    if (drag > 0.0f) applyDrag(physicsGeometryOf(owner));
    integrateLinear(dt);
    integrateAngular(dt);
    force.y += physicsGravity() * gravityModifier;
}

void PhysicsNode::applyDrag(geom::IGeometry* geometry)
{
    if (mass < 0.00001f) KV_LOG_ERROR << "Mass 0 when calculating drag.";
    const Vec3 wind = physicsWind();
    if (owner && (owner->flags & SimpleDragFlag))
    {
        // Grows linearly with the speed relative to the wind, needs no geometry and adds no
        // torque.
        force -= (velocity - wind) * (3.14f * 0.1f * 0.1f * drag / mass);
        return;
    }
    if (!geometry) return;
    const BoundingBox& box = geometry->getBoundingBox();
    const Vec3 e = box.max - box.min;
    // The submerged share of the box height, capped at 1; a box without height counts as fully
    // under water. The factor runs from 1 in air to 25 under water: half submerged gives 12.5 +
    // 0.5 = 13.
    const float ratio = e.y != 0.0f ? std::min(submergedDepth / e.y, 1.0f) : 1.0f;
    const float factor = ratio * 25.0f + (1.0f - ratio);
    const float area[3] = {e.y * e.z * 0.785f, e.x * e.z * 0.785f, e.x * e.y * 0.785f};
    const Mat4& m = getAbsoluteTransformation();

    const Vec3 u = velocity * factor - wind;
    // k already holds the length of u, so drag grows with its square. Splitting u along the body's
    // axes lets a broad face resist more than a narrow one.
    const float k = -u.length() * drag / mass;
    for (int a = 0; a < 3; ++a)
        force += projectOn(u, rowOf(m, a)) * (k * area[a]);

    const float kw = -angularVelocity.length() * drag * factor / mass;
    // Turning about an axis is resisted by the faces of the other two.
    const float across[3] = {area[2] + area[1], area[2] + area[0], area[1] + area[0]};
    for (int a = 0; a < 3; ++a)
        torque += projectOn(angularVelocity, rowOf(m, a)) * (across[a] * kw);
}

void PhysicsNode::integrateLinear(float dt)
{
    zeroIfNotFinite(force);
    zeroIfNotFinite(frictionForce);
    // Too large a force is shortened to 1000 and keeps its direction, while friction above 250 is
    // discarded entirely.
    if (force.lengthSquared() > 1000000.0f) force = scaledTo(force, 1000.0f);
    if (frictionForce.lengthSquared() > 62500.0f) frictionForce = Vec3();
    zeroIfNotFinite(force);
    zeroIfNotFinite(frictionForce);
    velocity += force * dt;
    velocity += frictionForce * dt;
    // Uses the velocity just changed: a force of 30 over 1/30 s adds 1 to the speed and already
    // moves the body 1/30 further in this step.
    setAbsolutePosition(getAbsolutePosition() + velocity * dt);
    force = Vec3();
    frictionForce = Vec3();
}

void PhysicsNode::integrateAngular(float dt)
{
    zeroIfNotFinite(frictionTorque);
    zeroIfNotFinite(torque);
    if (torque.lengthSquared() > 1000000.0f) torque = scaledTo(torque, 1000.0f);
    geom::IGeometry* geometry = physicsGeometryOf(owner);
    zeroIfNotFinite(frictionTorque);
    zeroIfNotFinite(torque);
    Vec3 change;
    if (!geometry || (owner && (owner->flags & SimpleDragFlag)))
    {
        change = (torque + frictionTorque) * (dt * 31.847132f);
        if (change.lengthSquared() > 1000000.0f) change = Vec3();
    }
    else
    {
        const BoundingBox& box = geometry->getBoundingBox();
        const Vec3 inertia = getBoxInertia(box.max - box.min);
        if (frictionTorque.lengthSquared() > 40000.0f) frictionTorque = Vec3();
        const Vec3 tau = torque + frictionTorque;
        const Mat4& m = getAbsoluteTransformation();
        // Torque is split along the body's own axes because the inertia belongs to the box. A
        // larger inertia modifier makes that axis harder to turn.
        for (int a = 0; a < 3; ++a)
            change += projectOn(tau, rowOf(m, a)) * (dt / (inertia[a] * inertiaModifier[a]));
    }
    // A box with two zero extents has zero inertia about the third axis; the division then gives
    // no finite result, and the whole change is dropped.
    zeroIfNotFinite(change);
    angularVelocity += change;
    const float w2 = angularVelocity.lengthSquared();
    // Below about 0.001 rad/s the body is not turned, which also keeps the division by w away from
    // zero. At 2 rad/s a step of 1/30 s turns it about 3.8 degrees.
    if (w2 > 1.0000001e-6f && owner)
    {
        const float w = std::sqrt(w2);
        Mat4 m = getAbsoluteTransformation();
        m.rotateAroundAxis(angularVelocity * (1.0f / w), w * dt * Math::RadToDeg);
        setAbsoluteTransformation(m);
    }
    torque = Vec3();
    frictionTorque = Vec3();
    // The count spans friction force and torque, so it is cleared here, after both integrations,
    // and the next step starts a fresh mean.
    frictionCount = 0.0f;
}

u32 PhysicsNode::getContactFlags()
{
    IObject* o = getOwner();
    // The flags are read from the concrete class, so an owner with no response part, or one that
    // is not a ResponsePhysics, reports 0.
    auto* response = o ? dynamic_cast<ResponsePhysics*>(interfaceCast<IResponsePhysics>(
                             o->getComponent(ComponentId::ResponsePhysics, IResponsePhysics::IID)))
                       : nullptr;
    return response ? response->getContactFlags() : 0u;
}
} // namespace vesk::tyr3::world::physics
