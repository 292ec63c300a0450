/*
 * Keeps a vehicle afloat, and lets it dive or sink, by an upward force on the parent's node.
 * FloatingBundle is the object side: its update hands the dive offset to the node, and armour
 * damage sets the node's sinking speed. FloatingPhysicsNode then measures its depth in each awake
 * physics step and turns it into lift. Sinking works by a growing sinkDepth that makes the hull
 * count as less deep, which takes lift away.
 */
#include "world/physics/FloatingBundle.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IArmor.h"
#include "world/NullTerrain.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::world
{
FloatingBundle::FloatingBundle(FloatingBundleTemplate* t) : RotationalBundle(t), floatTemplate(t) {}

void FloatingBundle::update(float dt, u32)
{
    auto* node = physics::FloatingPhysicsNode::of(physics::physicsNodeOf(this));
    if (!node)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    if (getParent() && floatTemplate && floatTemplate->getRotationSettings().maxRotation.y > 0.0f)
    {
        updateAxisRotation(floatTemplate, 1, dt);
        diveOffset = -getRotation().y;
    }
    node->diveOffset = diveOffset;
}

void FloatingBundle::handleMessage(u32 message, u32)
{
    auto* node = physics::FloatingPhysicsNode::of(physics::physicsNodeOf(this));
    if (!node)
    {
        KV_LOG_ERROR << "No pshyicsNodeComp!";
        return;
    }
    IArmor* armor = findArmor();
    // Only messages sent while the armour is changing its hit points count here.
    if (!armor || !armor->isUpdatingHitPoints()) return;
    switch (message)
    {
    case ArmorMessage::Repaired:
        isDamaged = false;
        break;
    case ArmorMessage::Damaged:
    {
        isDamaged = true;
        IObject* root = getRootParent();
        const float r = root->getRadius();
        const Vec3 d = *getAbsolutePosition() - *root->getAbsolutePosition();
        // Places the part by its world offset from the root: with radius 10, d.x + d.z of -20
        // gives 0, 0 gives 0.5 and 20 gives 1. The middle case with a mod of 1 sinks by (0.5 +
        // 0.1) * 0.05 = 0.03 per step.
        const float s = r > 0.0f ? std::clamp((2.0f * r + d.z + d.x) / (4.0f * r), 0.0f, 1.0f) : 1.0f;
        const float mod = floatTemplate ? floatTemplate->getFloatSettings().sinkingSpeedMod : 1.0f;
        node->sinkingSpeed = (s + 0.1f) * mod * 0.05f;
        break;
    }
    case ArmorMessage::Destroyed:
        isDestroyed = true;
        break;
    default:
        break;
    }
}
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
FloatingPhysicsNode* FloatingPhysicsNode::create(FloatingBundleTemplate* t)
{
    void* memory = allocatePhysicsRecord(PhysicsPool::Nodes, u32(sizeof(FloatingPhysicsNode)));
    return memory ? new (memory) FloatingPhysicsNode(t) : nullptr;
}

FloatingPhysicsNode* FloatingPhysicsNode::of(IPhysicsNode* node)
{
    return node ? static_cast<FloatingPhysicsNode*>(node->queryInterface(NodeIID)) : nullptr;
}

IBase* FloatingPhysicsNode::queryInterface(u32 iid)
{
    if (iid == NodeIID) return this;
    return PhysicsNode::queryInterface(iid);
}

void FloatingPhysicsNode::update(float)
{
    IPhysicsNode* parentNode = getParentNode();
    // Waking comes before the root's rest counter is copied, as the isAtRest test below works on
    // that copy.
    if (diveOffset != 0.0f && parentNode) parentNode->wakeUp();
    if (sinkingSpeed != 0.0f)
    {
        // Added once per physics step without using the step time, so the physics rate sets how
        // fast the hull goes down.
        sinkDepth += sinkingSpeed;
        if (parentNode) parentNode->wakeUp();
    }
    if (IPhysicsNode* root = getRootNode()) setRestCounter(root->getRestCounter());
    if (isAtRest() || !floatingTemplate) return;

    const Vec3 p = getAbsolutePosition();
    const float water = geom::currentTerrainInterface().getWaterLevel(p.x, p.z);
    const float hull = floatingTemplate->getFloatSettings().hullHeight;
    // A hull of no height floats at the surface: it has no depth to measure in.
    if (!(hull > 0.0f)) return;
    // Depth as a share of the hull, negative under water: hull 2, p.y 1 and water at 0 give -0.5.
    // A sinkDepth of 1 brings that to 0, where lift ends.
    float d = ((p.y - hull) - water + sinkDepth) / hull;
    // Worked out before d is limited to -1, so depth beyond the hull height still counts: dive
    // offset -1.5 at depth 2 gives 0.5.
    const float w = std::clamp(diveOffset - d * hull, 0.0f, 1.0f);
    if (d >= 0.0f) return;
    d = std::max(d, -1.0f);
    const float g = physicsGravity();
    // Since d is negative here, lift acts against gravity and grows with depth until the hull is
    // fully under.
    const float lift = g * ((1.0f - w) * floatMinLift + w * floatMaxLift) * d * 0.101833f;

    if (!parentNode) return;
    IObject* parent = owner ? owner->getParent() : nullptr;
    geom::IGeometry* geometry = physicsGeometryOf(parent);
    if (!geometry)
    {
        KV_LOG_ERROR << "No geometry for parent in floatingBundle.";
        return;
    }
    const BoundingBox& box = geometry->getBoundingBox();
    const float area = (box.max.x - box.min.x) * (box.max.z - box.min.z);
    Vec3 v;
    parentNode->getPointVelocity(v, p);
    const float mass = parentNode->getMass();
    // Adds a term from vertical speed, scaled by the parent's box area seen from above. At d =
    // -0.5 the last factor is -11, so a rising hull is pushed down.
    const float k = 100.0f * parentNode->getDrag() * area * (1.0f + 24.0f * d);
    const float fy = lift + (mass != 0.0f ? k * v.y / mass : 0.0f);
    parentNode->addForce(p, Vec3(0.0f, fy, 0.0f));
}
} // namespace vesk::tyr3::world::physics
