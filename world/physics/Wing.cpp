/*
 * Turns a wing's control angle into an orientation and that into a force on the body. Wing::update
 * leaves the pitched orientation in the node; WingPhysicsNode::update takes the lift from it and
 * from the velocity at the wing's place. With the regulator on, the node sends an input back,
 * which Wing::update feeds to axis 1. Armor messages change the two lift values the node reads.
 */
#include "world/physics/Wing.h"

#include "foundation/Log.h"
#include "world/IArmor.h"
#include "world/NullTerrain.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
// rotX(degrees) x placement.
Mat4 pitchedPlacement(float degrees, const Mat4& placement)
{
    // Translations sit in row 3, so the left factor acts first: the part turns about its own x
    // axis before it is placed.
    Mat4 turn;
    turn.setRotationX(degrees);
    Mat4 m;
    m.setMulAffine(turn, placement);
    return m;
}

// The local matrix carried into the world by the parent.
Mat4 inWorld(const Mat4& local, IObject* parent)
{
    if (!parent) return local;
    Mat4 m;
    m.setMulAffine(local, *parent->getAbsoluteMatrix());
    return m;
}
} // namespace

Wing::Wing(WingTemplate* t)
    : RotationalBundle(t), wingTemplate(t), currentWingLift(t ? t->getWingSettings().wingLift : 1.0f),
      currentFlapLift(t ? t->getWingSettings().flapLift : 0.1f)
{
    // A wing node that is already there learns its wing; until then its update returns at once.
    if (auto* node = physics::WingPhysicsNode::of(physics::physicsNodeOf(this))) node->setWing(this);
}

void Wing::update(float dt, u32)
{
    auto* node = physics::WingPhysicsNode::of(physics::physicsNodeOf(this));
    if (!node || !wingTemplate)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    const WingSettings& s = wingTemplate->getWingSettings();
    // Must precede updateAxisRotation, which turns the input into the angle; it replaces any input
    // given to axis 1 before.
    if (s.regulatesLift) setAxisInput(1, regulatorInput);
    updateAxisRotation(wingTemplate, 1, dt);
    const float a = getRotation().y;
    // The flap carries only its share of the turn: with lifts 1.0 and 0.1 and an angle of 22
    // degrees, p is 22 * 0.1 / 1.1 = 2 before the offset.
    const float sum = currentWingLift + currentFlapLift;
    // Without any lift the flap has no share in the pitch.
    const float p = (sum != 0.0f ? a * currentFlapLift / sum : 0.0f) - s.pitchOffset;
    const Mat4& placement = getChildTransform();
    Mat4 pose = inWorld(pitchedPlacement(p, placement), getParent());
    // Leaves only the orientation; the node works out the place of the force itself.
    pose.rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    node->wingTransform = pose;
    setLocalMatrix(pitchedPlacement(a, placement));
}

float Wing::liftAtPitch(const Vec3& velocity, float pitch, float coefficient)
{
    // A trial pose: nothing is stored, so the regulator can ask about an angle the wing does not
    // have.
    const Mat4 m = inWorld(pitchedPlacement(pitch, getChildTransform()), getParent());
    return physics::WingPhysicsNode::computeLift(velocity, physics::rowOf(m, 1), coefficient);
}

void Wing::handleMessage(u32 message, u32)
{
    if (!physics::physicsNodeOf(this) || !wingTemplate)
    {
        KV_LOG_ERROR << "no physicsNodeComp!";
        return;
    }
    IArmor* armor = findArmor();
    if (!armor || !armor->isUpdatingHitPoints()) return;
    const WingSettings& s = wingTemplate->getWingSettings();
    switch (message)
    {
    case ArmorMessage::Repaired:
        isDamaged = false;
        currentWingLift = s.wingLift;
        currentFlapLift = s.flapLift;
        break;
    case ArmorMessage::Damaged:
    {
        isDamaged = true;
        IObject* root = getRootParent();
        const float r = root->getRadius();
        const float dx = getAbsolutePosition()->x - root->getAbsolutePosition()->x;
        // With a radius of 10 and dx of 5 the share is 15 / 20 = 0.75; a hit with negative x turns
        // it into 0.25.
        const float share = r > 0.0f ? std::clamp((r + dx) / (2.0f * r), 0.1f, 1.0f) : 1.0f;
        const Vec3* hit = armor->getStoredVector();
        const float f = hit && hit->x < 0.0f ? 1.0f - share : share;
        currentWingLift = f * s.wingLift;
        currentFlapLift = f * s.flapLift;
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
namespace
{
// The share of the full lift at an angle of attack in degrees: 1 at ±22.5, 0 from ±45 on.
float liftShare(float alpha)
{
    if (alpha >= 0.0f && alpha < 45.0f) return 4.0f * alpha * (45.0f - alpha) / 2025.0f;
    // Keeps the sign of alpha: -22.5 gives -1.
    if (alpha < 0.0f && alpha > -45.0f) return 4.0f * alpha * (45.0f + alpha) / 2025.0f;
    return 0.0f;
}
} // namespace

WingPhysicsNode* WingPhysicsNode::create(WingTemplate* t)
{
    void* memory = allocatePhysicsRecord(PhysicsPool::Nodes, u32(sizeof(WingPhysicsNode)));
    return memory ? new (memory) WingPhysicsNode(t) : nullptr;
}

WingPhysicsNode* WingPhysicsNode::of(IPhysicsNode* node)
{
    return node ? static_cast<WingPhysicsNode*>(node->queryInterface(NodeIID)) : nullptr;
}

IBase* WingPhysicsNode::queryInterface(u32 iid)
{
    if (iid == NodeIID) return this;
    return PhysicsNode::queryInterface(iid);
}

float WingPhysicsNode::computeLift(const Vec3& v, const Vec3& n, float k)
{
    const float s = v.length();
    if (s == 0.0f) return 0.0f;
    const float c = (v * (1.0f / s)).dot(n);
    if (c == 0.0f) return 0.0f;
    // Rounding can push c just past 1, where asin has no value. With a speed of 20 and c of 0.5,
    // alpha is 30, the share 0.889 and the result (0.667 + 0.125) * 400 * 0.0025 = 0.79 times k.
    const float alpha = std::asin(std::clamp(c, -1.0f, 1.0f)) * Math::RadToDeg;
    return (0.75f * liftShare(alpha) + 0.25f * c) * s * s * k * 0.0025f;
}

void WingPhysicsNode::update(float)
{
    if (!wing || !wingTemplate) return;
    const WingSettings& s = wingTemplate->getWingSettings();
    const float g = physicsGravity();
    // With a gravity of -9.82 the last factor is about 1, so k is then just the sum of the two
    // lifts.
    const float k = (wing->getCurrentWingLift() + wing->getCurrentFlapLift()) * (-0.101833f * g);

    IPhysicsNode* body = getForwardTarget();
    const Mat4& b = body->getAbsoluteTransformation();
    // A wing without a parent lifts at its own place.
    IPhysicsNode* parentNode = getParentNode();
    const Vec3 q = parentNode ? parentNode->getAbsolutePosition() : getAbsolutePosition();
    const Vec3 local = parentNode ? getLocalPosition() + s.positionOffset : s.positionOffset;
    Vec3 offset;
    b.rotateVector(local, offset);
    const Vec3 x = q + offset;

    const bool underWater = geom::currentTerrainInterface().getWaterLevel(x.x, x.z) > x.y;
    Vec3 v;
    getPointVelocity(v, x);
    if (!underWater) v -= physicsWind();
    const Vec3 n = rowOf(wingTransform, 1);
    float lift = computeLift(v, n, k);
    if (underWater)
        lift *= 10.0f;
    else
    {
        // Lift in air falls off linearly with height: at 250 with a zero height of 1000 it keeps
        // 0.75.
        const float zeroHeight = physicsSystem() ? physicsSystem()->getAirDensityZeroAtHeight() : 0.0f;
        // Without a density height the air ends at height 0.
        lift *=
            zeroHeight > 0.0f ? 1.0f - std::clamp(x.y / zeroHeight, 0.0f, 1.0f) : (x.y > 0.0f ? 0.0f : 1.0f);
    }
    lift = std::clamp(lift, -200.0f, 200.0f);
    // With a positive k, computeLift is positive for motion along n, so the minus sign makes the
    // force oppose that motion.
    body->addForce(x, n * -lift);

    if (!s.regulatesLift) return;
    // Supposes that all speed runs along the body's row 2, so sideways and vertical motion do not
    // disturb the regulator.
    const Vec3 straight = rowOf(b, 2) * v.length();
    const float l0 = computeLift(straight, n, k);
    const float l1 = wing->liftAtPitch(straight, -s.pitchOffset, k);
    const float r = l1 * s.wingToRegulatorRatio + l0;
    // The input is 0 when r equals -regulateToLift. At a gravity of -9.82, r of -4.41 and a target
    // of 4.91 it is about -0.5.
    wing->setRegulatorInput(std::clamp((r + s.regulateToLift) * g * 0.101833f, -1.0f, 1.0f));
}
} // namespace vesk::tyr3::world::physics
