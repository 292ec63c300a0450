// The contact response of ResponsePhysics: merging the frame's contacts, the push out of
// what was hit, friction, rolling resistance, wheel grip and engine drive.
#include "world/physics/ResponsePhysics.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IMaterialManager.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/EngineDrive.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/Spring.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::world::physics
{
namespace
{
// Folds v into a mean of count values: a mean of 2 over 3 values and a new 6 give (2 * 3 + 6) / 4
// = 3. At count 0 the old mean has no weight.
Vec3 runningAverage(const Vec3& mean, const Vec3& v, float count)
{
    const float k = std::trunc(count);
    return (mean * k + v) * (1.0f / (k + 1.0f));
}

float materialValue(float (IMaterialManager::*get)(u32), u32 a, u32 b)
{
    IMaterialManager* m = materialManager();
    if (!m) return 1.0f; // every material is unknown without a manager
    return ((m->*get)(a) + (m->*get)(b)) * 0.5f;
}

// The first ancestor node (from the node's parent up) whose owner is an Engine.
IPhysicsNode* engineAncestor(IPhysicsNode* node)
{
    for (IPhysicsNode* n = node->getParentNode(); n; n = n->getParentNode())
        if (objectClassId(n->getOwner()) == PhysicsClassId::Engine) return n;
    return nullptr;
}

// The node position moved by delta (dropped when not finite, by the node).
void moveNode(IPhysicsNode* node, const Vec3& delta)
{
    const Vec3 p = node->getAbsolutePosition();
    node->setAbsolutePosition(p + delta);
}

// The projectile turned towards the surface it touched: about its side axis by the
// normal's share along its forward axis, then about its forward axis.
void turnProjectile(IObject* o, const Vec3& normal)
{
    const bool child = o->getParent() != nullptr;
    auto read = [&] { return child ? *o->getLocalMatrix() : *o->getAbsoluteMatrix(); };
    auto write = [&](const Mat4& m) { child ? o->setLocalMatrix(m) : o->setAbsoluteMatrix(m); };
    Mat4 t = read();
    t.rotateAroundAxis(rowOf(t, 0), 10.0f * std::clamp(rowOf(t, 2).dot(normal), -1.0f, 1.0f));
    write(t);
    // Read again because the first turn moved the forward axis, which the second one turns about.
    t = read();
    t.rotateAroundAxis(rowOf(t, 2), -10.0f * std::clamp(rowOf(t, 0).dot(normal), -1.0f, 1.0f));
    write(t);
}
} // namespace

ResponsePhysics* ResponsePhysics::create()
{
    void* memory = allocatePhysicsRecord(PhysicsPool::Responses, u32(sizeof(ResponsePhysics)));
    return memory ? new (memory) ResponsePhysics : nullptr;
}

u32 ResponsePhysics::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    // The record belongs to the pool, so the destructor is called by hand before the memory goes
    // back.
    this->~ResponsePhysics();
    freePhysicsRecord(PhysicsPool::Responses, this);
    return 0;
}

// Merges one component so that contacts pushing the same way don't add up: 0.2 and 0.5 give 0.5,
// while the opposing 0.5 and -0.2 give 0.3. The result can depend on the order of the contacts.
float ResponsePhysics::mergeCorrection(float x, float v)
{
    if (x == 0.0f) return v;
    if ((x > 0.0f && v > 0.0f) || (x < 0.0f && v < 0.0f)) return std::fabs(v) > std::fabs(x) ? v : x;
    return x + v;
}

// contactFlags is left alone, so the sticking state outlives the reset and addContact can carry it
// on.
void ResponsePhysics::resetContacts()
{
    positionCorrection = rootCorrection = velocityCorrection = driveVelocity = Vec3();
    meanNormal = meanVelocity = meanPoint = Vec3();
    contactCount = 0.0f;
}

void ResponsePhysics::addContact(const Vec3& p, const Vec3& v, const Vec3& n, float d, u32 a, u32 b, i32)
{
    const Vec3 c = n * -d;
    const float n2 = n.lengthSquared();
    // The part of -v along the normal: v (0, -3, 0) on normal (0, 1, 0) gives (0, 3, 0). Dividing
    // by n2 allows for a normal that is not of unit length, and a zero normal gives no correction.
    const Vec3 u = n2 != 0.0f ? n * ((-v).dot(n) / n2) : Vec3();
    for (int i = 0; i < 3; ++i)
    {
        positionCorrection[i] = mergeCorrection(positionCorrection[i], c[i]);
        velocityCorrection[i] = mergeCorrection(velocityCorrection[i], u[i]);
    }
    meanNormal = runningAverage(meanNormal, n, contactCount);
    meanPoint = runningAverage(meanPoint, p, contactCount);
    meanVelocity = runningAverage(meanVelocity, v, contactCount);
    contactCount += 1.0f;
    // The kind of grip comes from gripFlags, but the sticking bit is kept as frictionUpdate left
    // it.
    contactFlags = u8((gripFlags & ~StickingBit) | (contactFlags & StickingBit));
    // Each contact overwrites these three values, so the last one added sets the materials for the
    // whole step.
    friction = materialValue(&IMaterialManager::getFriction, a, b);
    elasticity = materialValue(&IMaterialManager::getElasticity, a, b);
    resistance = materialValue(&IMaterialManager::getResistance, a, b);
    IResponsePhysics* root = getRootResponse();
    if (root && root != this) rootCorrection = root->getPositionCorrection();
}

// Moves and pushes the body out of what it touched. It reads meanNormal and meanPoint, which
// frictionUpdate clears, so it has to run first.
void ResponsePhysics::applyResponse(IPhysicsNode* node)
{
    const Vec3 zero;
    if (node && owner)
    {
        const u32 classId = objectClassId(owner);
        IObject* root = owner->getRootParent();
        const Vec3 push = velocityCorrection * (PhysicsRate * (1.0f + elasticity) * 0.5f);
        if (classId == PhysicsClassId::Spring)
        {
            // A wheel gives way along the normal by what its body was not already moved.
            const float s =
                std::clamp(positionCorrection.dot(meanNormal) - rootCorrection.dot(meanNormal), 0.0f, 1.0f);
            // With 0.3 wanted along a unit normal and 0.1 already given to the root, s is 0.2. The
            // clamp keeps the wheel from moving against the normal.
            if (!(meanNormal * s == zero)) moveNode(node, meanNormal * s);
        }
        else if (root != owner)
        {
            if (IPhysicsNode* rootNode = physicsNodeOf(root); rootNode && !(positionCorrection == zero))
            {
                // A part other than a wheel hands its contact to the root. The shift comes before
                // the push because the force point is taken from the new position.
                moveNode(rootNode, positionCorrection);
                rootNode->addForce(rootNode->getAbsolutePosition() + meanPoint, push);
            }
        }
        else if (!(positionCorrection == zero))
        {
            moveNode(node, positionCorrection);
            Vec3 point = meanPoint;
            if (classId == PhysicsClassId::KVSoldier) point = Vec3();
            if (classId == PhysicsClassId::Projectile) turnProjectile(owner, meanNormal);
            node->addForce(node->getAbsolutePosition() + point, push);
        }
    }
    // Cleared even without a node or owner, so a correction is not applied twice. The means and
    // the count stay for frictionUpdate.
    positionCorrection = rootCorrection = velocityCorrection = Vec3();
}

// Turns the contacts into one friction impulse, measured as a velocity change per step. It finds
// the slip along the surface, picks the impulse that removes it or brings it to the drive speed,
// cuts that to what the surface can hold and applies it to the top node.
void ResponsePhysics::frictionUpdate(IPhysicsNode* node, float, float, float, float, float, float)
{
    if (!node || !owner) return;
    const u32 classId = objectClassId(owner);
    const bool soldier = classId == PhysicsClassId::KVSoldier;
    const bool spring = classId == PhysicsClassId::Spring;
    const float side = node->getLocalPosition().x;

    if ((gripFlags & GripFlags::DummyGrip) && (gripFlags & GripFlags::EngineGrip))
    {
        if (node->isAtRest()) return;
        auto* engine = queryInterfaceAs<IEngineDrive>(engineAncestor(node));
        if (!engine || engine->isReversing()) return;
        return rollWheel(engine->getEffectiveInput(side) * engine->getGearFactor());
    }
    if (contactCount == 0.0f || gripFlags == GripFlags::NoGrip)
    {
        // Dropping the sticking bit makes the next contact start out as sliding.
        contactFlags = 0;
        return;
    }

    // The fifth power takes a soldier's grip away quickly on slopes: a normal y of 0.8 leaves
    // 0.33.
    const float ny = soldier ? std::pow(meanNormal.y, 5.0f) : meanNormal.y;
    // The static limit is 1.5 times the slide limit for soldiers and others alike. Both turn
    // negative when the mean normal points down, hence the squares and fabs below.
    const float staticLimit = friction * ny * (soldier ? 70.704f : 22.095f) / PhysicsRate;
    const float slideLimit = friction * ny * (soldier ? 47.136f : 14.73f) / PhysicsRate;

    IPhysicsNode* top = node;
    while (IPhysicsNode* parent = top->getParentNode())
        top = parent;
    if (!getRootResponse())
    {
        IObjectTemplate* t = owner->getTemplate();
        KV_LOG_ERROR << "Not physics and response for root in frictionUpdate for " << (t ? t->getName() : "");
    }

    Vec3 w = meanVelocity - driveVelocity;
    // One step of gravity is added so that friction also counters the slide it is about to cause
    // on a slope.
    w.y += physicsGravity() / PhysicsRate;
    const Vec3 wt = w - projectOn(w, meanNormal);

    IPhysicsNode* parentNode = node->getParentNode();
    // The parent's forward axis is used because rollWheel turns the wheel's own one about its
    // axle.
    const Vec3 forward = rowOf((parentNode ? parentNode : node)->getAbsoluteTransformation(), 2);

    if (resistance > 0.0f) top->addRelativeForce(Vec3(), wt * -resistance);

    Vec3 impulse;
    Vec3 drive;
    IEngineDrive* engine = nullptr;
    if (contactFlags & GripFlags::EngineGrip)
    {
        engine = queryInterfaceAs<IEngineDrive>(engineAncestor(node));
        if (engine)
        {
            if (SpringPhysicsNode* wheel = spring ? SpringPhysicsNode::of(node) : nullptr)
                wheel->engineLoadSample = 0.0f;
            if (!engine->isReversing())
            {
                const float e = engine->getEffectiveInput(side) * engine->getGearFactor();
                const float t = engine->getGearChangeTimer();
                // A gear change blends the demand with the present forward speed: a demand of 4 at
                // speed 10 gives 2 + 5 = 7 at timer 1 and the full 4 at timer 0. While the engine
                // is reversing drive stays zero, so the wheel brakes.
                drive = forward * (e * (1.0f - t * 0.5f)) + projectOn(wt, forward) * (t * 0.5f);
                drive -= projectOn(drive, meanNormal);
            }
            impulse = drive - wt;
        }
    }
    else if (contactFlags & GripFlags::RollGrip)
    {
        const Vec3 axle = rowOf(node->getAbsoluteTransformation(), 0);
        const Vec3 a = axle - projectOn(axle, meanNormal);
        // A freely rolling wheel resists slip along its axle only; the rest becomes drive and just
        // turns it.
        const Vec3 slip = projectOn(wt, a);
        impulse = -slip;
        drive = wt - slip;
    }
    else
    {
        impulse = -wt;
    }
    if (spring) rollWheel(forward.dot(drive));

    const float i2 = impulse.lengthSquared();
    // Sticking holds more than sliding: with friction 1 on level ground, a part that is no soldier
    // gets a demand of 18 / PhysicsRate in full while sticking, but 14.73 / PhysicsRate while
    // sliding. Sliding ends once the demand fits the slide limit.
    if (contactFlags & StickingBit)
    {
        if (i2 > staticLimit * staticLimit && i2 > 1e-6f)
        {
            impulse = scaledTo(impulse, std::fabs(staticLimit));
            contactFlags &= u8(~StickingBit);
            if (impulse.lengthSquared() > slideLimit * slideLimit)
                impulse = scaledTo(impulse, std::fabs(slideLimit));
        }
    }
    else if (i2 > slideLimit * slideLimit && i2 > 1e-6f)
    {
        impulse = scaledTo(impulse, std::fabs(slideLimit));
    }
    else
    {
        contactFlags |= StickingBit;
    }

    if (engine)
    {
        // Sampled after the cut, so the engine feels no more force than the ground could take.
        const float sample = engine->addLoadSample(impulse, forward);
        if (SpringPhysicsNode* wheel = spring ? SpringPhysicsNode::of(node) : nullptr)
            wheel->engineLoadSample = sample;
    }

    const Vec3 point = node->getAbsolutePosition() + (soldier ? Vec3() : meanPoint);
    top->addFriction(point, impulse * PhysicsRate);
    if (meanVelocity.lengthSquared() > 0.1f && top->getRestCounter() >= 0) top->wakeUp();

    driveVelocity = meanNormal = meanVelocity = meanPoint = Vec3();
    contactCount = 0.0f;
}

void ResponsePhysics::rollWheel(float speed)
{
    if (!(gripFlags & (GripFlags::EngineGrip | GripFlags::RollGrip)) || !owner) return;
    auto* g =
        interfaceCast<geom::IGeometry>(owner->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
    if (!g) return;
    if (speed < -10000.0f || speed > 10000.0f) speed = 0.0f;
    const BoundingBox& box = g->getBoundingBox();
    // Half the box height serves as the radius, and the floor of 0.05 keeps a flat box from
    // dividing by zero. Speed 2 on a box 1 high adds 2 / 0.5 = 4 to the angle.
    const float radius = std::max((box.max.y - box.min.y) * 0.5f, 0.05f);
    wheelAngle += speed / radius;
    if (wheelAngle > 360.0f) wheelAngle -= 360.0f;
    if (wheelAngle < -360.0f) wheelAngle += 360.0f;
    const bool child = owner->getParent() != nullptr;
    Mat4 m = child ? *owner->getLocalMatrix() : *owner->getAbsoluteMatrix();
    m.rotateAroundAxis(rowOf(m, 0), wheelAngle);
    if (child)
        owner->setLocalMatrix(m);
    else
        owner->setAbsoluteMatrix(m);
}
} // namespace vesk::tyr3::world::physics
