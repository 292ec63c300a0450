/*
 * Implements a wheel suspension as two cooperating halves. The object collects what collisions
 * report about the ground and, in its next update, passes it to the skid marks and switches the
 * effect bundles among its children. The physics node measures how far the wheel was pushed from
 * its attach point, puts it back and applies a damped spring force to the root node. The object's
 * init must run first, since it gives the node that attach point, and the node asks the object
 * whether it is occupied when choosing the wheel's grip.
 */
#include "world/physics/Spring.h"

#include "foundation/Log.h"
#include "world/IArmor.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTreeSearch.h"
#include "world/SkidMarkSink.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
constexpr u32 EffectOn = 0;
constexpr u32 EffectOff = 1;
// What a destroyed vehicle keeps of its suspension.
constexpr float DestroyedSpringShare = 0.25f;

bool isEffectBundle(IObject* o)
{
    return objectClassId(o) == VehicleClassId::EffectBundle;
}

bool listsMaterial(IObject* o, i32 material)
{
    IObjectTemplate* t = o->getTemplate();
    auto* list = t ? queryInterfaceAs<IEffectMaterials>(t) : nullptr;
    return list && list->worksOnMaterial(material);
}
} // namespace

Spring::Spring(SpringTemplate* t) : Bundle(t)
{
    setFlags(ObjectFlags::HasUpdate, 0);
}

void Spring::init()
{
    SimpleObject::init();
    // The local position at this moment becomes the rest place for good, so the wheel must already
    // be placed under its parent when init runs.
    if (auto* node = physics::SpringPhysicsNode::of(physics::physicsNodeOf(this)))
        node->setAttachPoint(*getLocalPosition());
    // Starting with the effects off matches previousMaterial = -1, which stands for no active
    // material.
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        if (isEffectBundle(c)) c->handleMessage(EffectOff, 0);
}

Spring::~Spring()
{
    // The sink is handed this pointer as the wheel's key, so it must drop it before the object is
    // gone.
    if (ISkidMarkSink* sink = skidMarkSink()) sink->forgetWheel(this);
}

void Spring::reportToSkidMarks(float dt)
{
    ISkidMarkSink* sink = skidMarkSink();
    const Mat4* placement = sink ? getAbsoluteMatrix() : nullptr;
    if (!placement) return;
    sink->trackWheel(this, placement->rows[3].xyz(), placement->rows[0].xyz(), groundContact, currentMaterial, dt);
}

void Spring::update(float dt, u32)
{
    reportToSkidMarks(dt);
    // Cleared only after the report; a collision before the next update sets it again. Clearing it
    // first would report a wheel that is always in the air.
    groundContact = false;
    if (!getFirstChild()) return;
    // Set by each collision, even on the same material, so it really says that the wheel touched
    // something since the last update.
    if (materialChanged)
    {
        if (currentMaterial != -1 && currentMaterial != previousMaterial)
        {
            for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
            {
                if (!isEffectBundle(c)) continue;
                // Only bundles whose state differs get a message, so an effect listed for both
                // materials runs on without a restart. Going from 3 to 5, a bundle listing only 5
                // starts, one listing only 3 stops and one listing both is left alone.
                const bool current = listsMaterial(c, currentMaterial);
                const bool previous = listsMaterial(c, previousMaterial);
                if (current && !previous) c->handleMessage(EffectOn, 0);
                if (previous && !current) c->handleMessage(EffectOff, 0);
            }
            previousMaterial = currentMaterial;
        }
        materialChanged = false;
        return;
    }
    // Reached when no collision came since the last update. The effects are switched off once, and
    // the -1 set below keeps later updates in the air from repeating it.
    if (previousMaterial == -1) return;
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        if (isEffectBundle(c)) c->handleMessage(EffectOff, 0);
    previousMaterial = -1;
}

bool Spring::handleCollision(IObject* other, const Vec3* speed, const Vec3* normal,
                             const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial)
{
    // Only recorded here; update does the switching. With several collisions between updates the
    // last material wins.
    currentMaterial = otherMaterial;
    materialChanged = true;
    groundContact = true;
    return SimpleObject::handleCollision(other, speed, normal, relativePosition, ownMaterial, otherMaterial);
}

void Spring::handleMessage(u32 message, u32 argument)
{
    switch (message)
    {
    case 2:
        occupied = true;
        break;
    case 3:
        occupied = false;
        break;
    case ArmorMessage::Destroyed:
    {
        IArmor* armor = findArmor();
        // Both ways out of this case return, so Bundle does not receive the destruction message,
        // unlike the two occupancy messages above.
        if (!armor || !armor->isUpdatingHitPoints()) return;
        isDestroyed = true;
        if (auto* node = physics::SpringPhysicsNode::of(physics::physicsNodeOf(this)))
            node->weaken(DestroyedSpringShare);
        return;
    }
    default:
        break;
    }
    Bundle::handleMessage(message, argument);
}

void Spring::createNetworkable()
{
    createObjectNetworkable(this, NetworkableClassId::Spring);
}
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
SpringPhysicsNode::SpringPhysicsNode(SpringTemplate* t)
    : springTemplate(t), damping(t ? t->getSpringSettings().damping : 0.5f),
      strength(t ? t->getSpringSettings().strength : 1.0f)
{
    forwardToParent = false;
}

// Null when the pool hands out no memory, so callers must check the result.
SpringPhysicsNode* SpringPhysicsNode::create(SpringTemplate* t)
{
    void* memory = allocatePhysicsRecord(PhysicsPool::Nodes, u32(sizeof(SpringPhysicsNode)));
    return memory ? new (memory) SpringPhysicsNode(t) : nullptr;
}

SpringPhysicsNode* SpringPhysicsNode::of(IPhysicsNode* node)
{
    // The cast is valid because queryInterface answers NodeIID with the spring node itself.
    return node ? static_cast<SpringPhysicsNode*>(node->queryInterface(NodeIID)) : nullptr;
}

IBase* SpringPhysicsNode::queryInterface(u32 iid)
{
    if (iid == NodeIID) return this;
    return PhysicsNode::queryInterface(iid);
}

void SpringPhysicsNode::update(float dt)
{
    auto* spring = queryInterfaceAs<IObject>(owner);
    if (!spring) KV_LOG_ERROR << "Child in suspension not composite object.";
    if (IResponsePhysics* response = interfaceCast<IResponsePhysics>(
            owner ? owner->getComponent(ComponentId::ResponsePhysics, IResponsePhysics::IID) : nullptr))
    {
        if (response->getGripFlags() & GripFlags::RollGripWhenOccupied)
        {
            auto* s = dynamic_cast<Spring*>(owner);
            // The RollGripWhenOccupied bit is written back along with the grip chosen, since it is
            // what brings the next step into this branch again.
            const bool occupied = s && s->isOccupied();
            response->setGripFlags(GripFlags::RollGripWhenOccupied |
                                   (occupied ? GripFlags::RollGrip : GripFlags::ContactGrip));
        }
    }
    if (!owner)
    {
        KV_LOG_ERROR << "Child not composite object in spring.";
        return; // nothing to measure without the wheel
    }
    IPhysicsNode* root = getRootNode();
    if (!root) return;
    if (!root->isManaged())
        KV_LOG_ERROR << "Root parent not mobile in spring. This warning can be removed and a return instead.";

    IObject* parent = owner->getParent();
    IObject* rootObject = owner->getRootParent();
    if (!parent || !rootObject) return;
    const Mat4& pm = *parent->getAbsoluteMatrix();
    const Vec3 q = *rootObject->getAbsolutePosition();
    // w is the rest place relative to the root's position, x the same place in the world, and e
    // points from the wheel's actual place back to it.
    Vec3 w;
    pm.rotateVector(attachPoint, w);
    w += pm.rows[3].xyz() - q;
    const Vec3 x = w + q;
    const Vec3 e = x - *owner->getAbsolutePosition();
    const Vec3 previous = previousDisplacement;
    // Stored before the rest check below, so a body that wakes up computes its rate from the last
    // step and not from a stale value.
    previousDisplacement = e;

    // The wheel takes over the root's rest counter, so it rests by the root's count rather than
    // one of its own.
    setRestCounter(root->getRestCounter());
    if (isAtRest()) return;

    // The wheel returns to its attach point, with any local rotation reset, only after e was
    // measured; doing it earlier would make the displacement vanish.
    Mat4 rest = Mat4::identity();
    rest.rows[3] = Vec4(attachPoint, 1.0f);
    owner->setLocalMatrix(rest);

    const float g = physicsGravity();
    // A step of zero length gives no rate instead of a division by zero.
    const Vec3 rate = dt > 0.0f ? (e - previous) * (1.0f / dt) : Vec3();
    // Gravity is expected to be negative: at -9.82 the factor is about 1. With strength 1, damping
    // 0.5 and dt = 0.05, a wheel pushed from 0.05 to 0.1 above its rest place has e = -0.1 and a
    // rate of -1, so the body is pushed up with 0.1 + 0.5 = 0.6.
    const Vec3 force = -(e * (strength * (-0.101833f * g)) + rate * damping);
    // Applied at the offset w from the root, so a wheel away from the centre can tilt the body as
    // well as lift it.
    root->addRelativeForce(w, force);
}
} // namespace vesk::tyr3::world::physics
