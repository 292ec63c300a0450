/*
 * Measures a unit's world object and reports its damage, rest state and ground contact. The
 * instance reads the object's geometry, armour and physics node on each call and keeps no copies,
 * while values common to a template sit in the shared plug-in, filled by the first unit
 * initialized. Side components reach the instance through their entry and fall back to neutral
 * values when it is gone. The live component passes damage and ground questions on, and the other
 * answers them from what its last update stored.
 */
#include "ai/AiPhysicalInstance.h"

#include "ai/AITemplatePlugIn.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "world/GeometryContracts.h"
#include "world/IArmor.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObject.h"

namespace vesk::tyr3::ai
{
namespace
{
f32 conditionOf(f32 fraction)
{
    // Maps the curve's value into the upper half: a lookup of 0 gives 0.5 and a lookup of 1 gives
    // 1.0.
    return 0.5f + 0.5f * sigmoidCurveLookup(fraction);
}
} // namespace

f32 physicalCondition(AiPhysicalComponentBase* physical)
{
    // A side component answers with the condition of its last update, which can lag behind its
    // current hit points; other physical components are computed on the spot.
    if (auto* side = dynamic_cast<AiPhysicalSideComponent*>(physical)) return side->getCondition();
    return physical ? conditionOf(physical->getHitPointFraction()) : 0.0f;
}

world::IPhysicsNode* unitPhysicsNode(const AiUnit* unit)
{
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    return o ? interfaceCast<world::IPhysicsNode>(
                   o->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID))
             : nullptr;
}

AiPlugInInstance* PhysicalPlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiPhysicalInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

AiPhysicalInstance::~AiPhysicalInstance()
{
    // Covers the -1 that freezeForSide sets, so an object that outlives its AI unit does not stay
    // frozen.
    if (world::IPhysicsNode* node = unitPhysicsNode(unit))
        if (node->getRestCounter() <= 0) node->wakeUp();
}

AiPlugInComponent* AiPhysicalInstance::createComponent(AiHandle entryHandle, bool ownSide)
{
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    // The casts give both branches one type, as the two component classes do not convert to each
    // other.
    AiPlugInComponent* component = ownSide
                                       ? static_cast<AiPlugInComponent*>(new AiPhysicalLiveComponent(entry))
                                       : static_cast<AiPlugInComponent*>(new AiPhysicalComponent(entry));
    return checkAiAllocation(component) ? component : nullptr;
}

void AiPhysicalInstance::initialize()
{
    // The learned values belong to the plug-in, so later units sharing it leave here without
    // measuring anything.
    if (!plugIn || plugIn->physicalLearned || !unit) return;
    world::IObject* o = unit->getWorldObject();
    if (!findAiObjectGeometry(o))
    {
        // Without geometry there is no box to measure, so the plug-in is told so by a null instead
        // of being given an empty one.
        plugIn->learnPhysicalValues(o, nullptr);
        return;
    }
    const BoundingBox box = getBoundingBox();
    const AiObjectBounds bounds{box.min, box.max, box.centreRadius};
    plugIn->learnPhysicalValues(o, &bounds);
}

bool AiPhysicalInstance::freezeForSide(i32 side)
{
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    if (!node || side != unit->getSide()) return false;
    // A counter of -1 is the frozen state; wakeForSide or the destructor ends it.
    node->setRestCounter(-1);
    return true;
}

bool AiPhysicalInstance::wakeForSide(i32 side)
{
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    if (!node || side != unit->getSide()) return false;
    node->wakeUp();
    return true;
}

bool AiPhysicalInstance::isPhysicsAwake()
{
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    return node && !node->isAtRest();
}

world::IArmor* AiPhysicalInstance::armour() const
{
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    return o ? interfaceCast<world::IArmor>(o->getComponent(world::ComponentId::Armor, world::IArmor::IID))
             : nullptr;
}

f32 AiPhysicalInstance::getHitPoints()
{
    world::IArmor* a = armour();
    return a ? a->getHitPoints() : 0.0f;
}

f32 AiPhysicalInstance::getHitPointFraction()
{
    // An object without armour cannot be damaged: it stays whole, not destroyed.
    if (unit && unit->getWorldObject() && !armour()) return 1.0f;
    // With 50 hit points left and an armour value of 200 the result is 0.25. A unit without a
    // world object also gets here and yields 0, as it has no hit points.
    const f32 armourValue = plugIn ? plugIn->armourValue : 0.0f;
    return armourValue != 0.0f ? getHitPoints() / armourValue : 0.0f;
}

BoundingBox AiPhysicalInstance::getBoundingBox()
{
    BoundingBox box;
    box.min = box.max = Vec3();
    if (geom::IGeometry* g = findAiObjectGeometry(unit ? unit->getWorldObject() : nullptr))
        box = g->getBoundingBox();
    // Callers read centreRadius straight from the result, so the radii must be current before the
    // box is returned.
    if (box.dirty) box.updateRadii();
    return box;
}

Vec3 AiPhysicalInstance::getCenter()
{
    return getBoundingBox().getCenter();
}

f32 AiPhysicalInstance::getBoundingRadius()
{
    return getBoundingBox().centreRadius;
}

std::unique_ptr<BoxCorners> AiPhysicalInstance::createWorldCorners()
{
    auto corners = std::make_unique<BoxCorners>();
    // The corners are set in the object's own frame first and only then moved by the transform.
    corners->setFromAABB(getBoundingBox());
    corners->transform(unit ? unit->getTransform() : Mat4::identity());
    return corners;
}

// A box 2 wide in x and 7 long in z, centred on the origin, gives n = 3 and a step of 7 / 4 =
// 1.75: points at z -1.75, 0 and 1.75 with x 0, and 1.75 returned. A 3 by 5 box gives n = 1, so it
// gets its centre alone and its radius as the spacing. Points are appended; the caller clears the
// vector.
f32 AiPhysicalInstance::getSamplePoints(std::vector<Vec2>& points)
{
    const BoundingBox box = getBoundingBox();
    const Vec3 size = box.max - box.min;
    // n = trunc(long / short) points on the centre line along the long side, when n > 1.
    const bool alongZ = size.x < size.z;
    const f32 longSide = alongZ ? size.z : size.x;
    const f32 shortSide = alongZ ? size.x : size.z;
    // The test on the short side keeps a flat box from dividing by zero.
    if (size.x != size.z && shortSide != 0.0f)
    {
        const i32 n = i32(longSide / shortSide);
        if (n > 1)
        {
            // Dividing by n + 1 leaves a full step before the first point and after the last, so
            // none lies on the box's edge.
            const f32 step = longSide / f32(n + 1);
            const f32 across = alongZ ? box.min.x + size.x * 0.5f : box.min.z + size.z * 0.5f;
            f32 along = alongZ ? box.min.z : box.min.x;
            for (i32 i = 0; i < n; ++i)
            {
                along += step;
                points.push_back(alongZ ? Vec2(across, along) : Vec2(along, across));
            }
            return step;
        }
    }
    const Vec3 centre = box.getCenter();
    points.emplace_back(centre.x, centre.z);
    return box.centreRadius;
}

bool AiPhysicalInstance::isOnGround(Vec3& out)
{
    // Only the terrain contact query is given out; the answers for a unit at rest, or without a
    // node, leave it untouched.
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    if (node && !node->isAtRest())
    {
        // The object needs no null test here, because the node was found through it.
        auto* response = interfaceCast<world::IResponsePhysics>(
            o->getComponent(world::ComponentId::ResponsePhysics, world::IResponsePhysics::IID));
        return response && response->getTerrainContact(out);
    }
    // The unchecked cast relies on the unit filing its instances by kind.
    auto* mobile = unit ? static_cast<AiMobileInstance*>(unit->getInstance(AiPlugInType::Mobile)) : nullptr;
    if (!mobile) return true;
    return !mobile->isOnFreeCell(unit->getPosition());
}

i32 AiPhysicalInstance::getMaterial()
{
    auto* o = unit ? dynamic_cast<world::SimpleObject*>(unit->getWorldObject()) : nullptr;
    return o ? o->getMaterial() : 0;
}

// ---- the components

AiPhysicalInstance* AiPhysicalSideComponent::instance() const
{
    // Looked up again on each call; the component keeps no pointer to the instance, only to its
    // entry.
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical)) : nullptr;
}

PhysicalPlugIn* AiPhysicalSideComponent::plugIn() const
{
    AiPhysicalInstance* i = instance();
    return i ? i->getPlugIn() : nullptr;
}

f32 AiPhysicalSideComponent::getArmourValue() const
{
    PhysicalPlugIn* p = plugIn();
    return p ? p->armourValue : 0.0f;
}

std::unique_ptr<BoxCorners> AiPhysicalSideComponent::createWorldCorners()
{
    AiPhysicalInstance* i = instance();
    return i ? i->createWorldCorners() : nullptr;
}

BoundingBox AiPhysicalSideComponent::getBoundingBox()
{
    AiPhysicalInstance* i = instance();
    if (i) return i->getBoundingBox();
    BoundingBox box;
    box.updateRadii();
    return box;
}

f32 AiPhysicalSideComponent::getTemplateBoundingRadius() const
{
    PhysicalPlugIn* p = plugIn();
    return p ? p->boundingRadius : 0.0f;
}

Vec3 AiPhysicalSideComponent::getCenter()
{
    AiPhysicalInstance* i = instance();
    return i ? i->getCenter() : Vec3();
}

f32 AiPhysicalSideComponent::getBoundingRadius()
{
    AiPhysicalInstance* i = instance();
    return i ? i->getBoundingRadius() : 0.0f;
}

f32 AiPhysicalSideComponent::getSamplePoints(std::vector<Vec2>& points)
{
    AiPhysicalInstance* i = instance();
    if (i) return i->getSamplePoints(points);
    // Even without an instance the caller gets one point, with a spacing of 0.
    points.emplace_back(0.0f, 0.0f);
    return 0.0f;
}

CombatStrengthType AiPhysicalSideComponent::getStrType() const
{
    PhysicalPlugIn* p = plugIn();
    return p ? p->getStrType() : CSTInfantry;
}

f32 AiPhysicalSideComponent::getVolume() const
{
    PhysicalPlugIn* p = plugIn();
    return p ? p->volume : 0.0f;
}

f32 AiPhysicalSideComponent::getMass() const
{
    PhysicalPlugIn* p = plugIn();
    return p ? p->mass : 0.0f;
}

i32 AiPhysicalSideComponent::getMaterial()
{
    AiPhysicalInstance* i = instance();
    return i ? i->getMaterial() : 0;
}

AiPhysicalLiveComponent::AiPhysicalLiveComponent(AiUnitEntry* entry) : AiPhysicalSideComponent(entry)
{
    // Gives the condition a real value before first use. The class is final, so the virtual call
    // already reaches the right update; the time is ignored.
    update(0.0f);
}

void AiPhysicalLiveComponent::update(f32)
{
    // Only the condition is stored; the hit-point fraction itself is asked of the instance each
    // time.
    condition = conditionOf(getHitPointFraction());
}

f32 AiPhysicalLiveComponent::getHitPointFraction()
{
    AiPhysicalInstance* i = instance();
    return i ? i->getHitPointFraction() : 0.0f;
}

bool AiPhysicalLiveComponent::getGroundPoint(Vec3& out)
{
    AiPhysicalInstance* i = instance();
    return i && i->isOnGround(out);
}

AiPhysicalComponent::AiPhysicalComponent(AiUnitEntry* entry) : AiPhysicalSideComponent(entry)
{
    update(0.0f);
}

void AiPhysicalComponent::update(f32)
{
    AiPhysicalInstance* i = instance();
    // The fraction is copied first so that the condition is derived from the same reading.
    hitPointFraction = i ? i->getHitPointFraction() : 0.0f;
    condition = conditionOf(hitPointFraction);
    onGround = i && i->isOnGround(groundPoint);
}

bool AiPhysicalComponent::getGroundPoint(Vec3& out)
{
    // The stored point is handed out even when the answer is false, so check the result before
    // using it.
    out = groundPoint;
    return onGround;
}
} // namespace vesk::tyr3::ai
