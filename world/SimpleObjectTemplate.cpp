/*
 * Turns the settings stored in a template into the parts of one object, and takes the physics
 * parts off again. Each create operation asks the class registry for a part by name, fills it from
 * the settings, puts it in the object's component slot and then drops its own reference, so the
 * object is left as the holder. Physics parts of moving objects and all response parts are also
 * announced to a manager singleton, and removal tells the manager before it empties the slot. The
 * create operations do not test hasArmor or HasResponsePhysics; that choice belongs to the caller.
 */
#include "world/SimpleObjectTemplate.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "world/Armor.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObject.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
// A component of a registered class; null (and "mem err" when the kind must exist)
// while no class of that name is registered.
template <class I> I* makeSimplePart(const char* className, bool required)
{
    // The caller gets one reference with the part and must release it once the object holds the
    // part.
    I* part = interfaceCast<I>(classRegistry().createInstanceByName(className, I::IID));
    if (!part && required) KV_LOG_ERROR << "mem err";
    return part;
}

IPhysicsNodeManager* physicsNodeManager()
{
    // Looked up on each call and not cached; callers must cope with null.
    return queryInterfaceAs<IPhysicsNodeManager>(singletons::physicsNodeManager);
}

IResponsePhysicsManager* responsePhysicsManager()
{
    return queryInterfaceAs<IResponsePhysicsManager>(singletons::responsePhysicsManager);
}
} // namespace

SimpleObjectTemplate::~SimpleObjectTemplate()
{
    // The map owns its lists, though not the effect templates named in them. Keys set to "none"
    // hold null, which delete accepts.
    for (auto& [key, list] : armorEffects)
        delete list;
}

IObject* SimpleObjectTemplate::createObject()
{
    // With the nothrow form a failed allocation gives null and the constructor does not run.
    return new (std::nothrow) SimpleObject(this);
}

void SimpleObjectTemplate::createPhysicsComponent(IObject*)
{
    KV_LOG_ERROR << "Should not set PhysicsComponent but PhysicsNodeComponent!";
}

void SimpleObjectTemplate::removePhysicsComponent(IObject*)
{
    KV_LOG_ERROR << "Removing physicsComponent, not physicsNodeComponent!";
}

void SimpleObjectTemplate::createPhysicsNode(IObject* o)
{
    if (!o) return;
    const SimpleObjectSettings& s = settings;
    // Mobility is decided before the point bit: flags 0x08 alone still give a static node, 0x09 a
    // point node and 0x01 a basic one. The static node gets only its owner; drag, mass and manager
    // registration are for moving nodes.
    if (!s.hasPhysicsFlag(PhysicsFlags::HasMobilePhysics))
    {
        if (IPhysicsNode* node = makeSimplePart<IPhysicsNode>(PartClassName::StaticPhysicsNode, false))
        {
            node->setOwner(o);
            o->setComponent(ComponentId::PhysicsNode, node);
            node->release(); // the object holds its own reference
        }
        return;
    }
    const bool point = s.hasPhysicsFlag(PhysicsFlags::HasPointPhysics);
    // A missing point class is logged as an error, while a missing basic class quietly leaves the
    // object without a node.
    IPhysicsNode* node = makeSimplePart<IPhysicsNode>(
        point ? PartClassName::PointPhysicsNode : PartClassName::BasicPhysicsNode, point);
    if (!node) return;
    node->setOwner(o);
    o->setComponent(ComponentId::PhysicsNode, node);
    o->setFlags(ObjectFlags::IsDynamic, 0);
    node->setDrag(s.drag);
    node->setDragOffset(s.dragOffset);
    node->setMass(s.mass);
    // Point nodes are not given a centre of mass offset, so that setting has no effect on them
    // here.
    if (!point) node->setCenterOfMassOffset(s.centerOfMassOffset);
    node->setInertiaModifier(s.inertiaModifier);
    if (IPhysicsNodeManager* m = physicsNodeManager())
        m->addNode(node);
    else
        KV_LOG_ERROR << "No physicsNodeManager allocated.";
    // Must stay last: until here this reference keeps the node valid whatever the object does with
    // its own.
    node->release();
}

void SimpleObjectTemplate::removePhysicsNode(IObject* o)
{
    auto* node = o ? interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID))
                   : nullptr;
    if (!node) return;
    // The manager has to forget the node first, because emptying the slot may drop the last
    // reference to it.
    if (IPhysicsNodeManager* m = physicsNodeManager()) m->removeNode(node);
    o->setComponent(ComponentId::PhysicsNode, nullptr);
}

void SimpleObjectTemplate::createResponsePhysics(IObject* o)
{
    if (!o) return;
    const SimpleObjectSettings& s = settings;
    const bool point = s.hasPhysicsFlag(PhysicsFlags::HasPointPhysics);
    // Here the point bit wins without regard to mobility: 0x08 and 0x09 both give the point class,
    // 0x01 the mobile one and the default flags 0x10 the static one.
    const char* kind = point ? PartClassName::PointResponsePhysics
                       : s.hasPhysicsFlag(PhysicsFlags::HasMobilePhysics)
                           ? PartClassName::MobileResponsePhysics
                           : PartClassName::StaticResponsePhysics;
    IResponsePhysics* response = makeSimplePart<IResponsePhysics>(kind, point);
    if (!response) return;
    o->setComponent(ComponentId::ResponsePhysics, response);
    response->setOwner(o);
    response->setGripFlags(s.grip);
    response->addCollisionGroups(s.collisionGroups);
    if (IResponsePhysicsManager* m = responsePhysicsManager())
        m->addObject(o);
    else
        KV_LOG_ERROR << "No responsePhysicsManager allocated.";
    response->release();
}

void SimpleObjectTemplate::removeResponsePhysics(IObject* o)
{
    if (!o || !o->getComponent(ComponentId::ResponsePhysics, IResponsePhysics::IID)) return;
    // This manager is keyed by the object, not by the component, and is told while the component
    // is still in place.
    if (IResponsePhysicsManager* m = responsePhysicsManager()) m->removeObject(o);
    o->setComponent(ComponentId::ResponsePhysics, nullptr);
}

void SimpleObjectTemplate::buildArmorEffects()
{
    ObjectTemplateManager* templates = objectTemplateManager();
    const SimpleObjectSettings& s = settings;
    // Names, keys and offsets are parallel lists, so all three must have the same length. For
    // example (1, A), (1, B), (2, "none") gives key 1 a list of two effects and key 2 a null
    // entry.
    for (std::size_t i = 0; i < s.armorEffectNames.size(); ++i)
    {
        const i32 key = s.armorEffectKeys[i];
        if (equalsNoCase(s.armorEffectNames[i], "none"))
        {
            // emplace does not overwrite, so a "none" after a real effect of the same key leaves
            // its list alone; a null stored earlier is replaced by a list below.
            armorEffects.emplace(key, nullptr);
            continue;
        }
        IObjectTemplate* effect = templates ? templates->findTemplate(s.armorEffectNames[i]) : nullptr;
        // An unknown effect name is skipped without a log line and creates no entry for its key.
        if (!effect) continue;
        ArmorEffectList*& list = armorEffects[key];
        if (!list) list = new (std::nothrow) ArmorEffectList;
        if (!list)
        {
            KV_LOG_ERROR << "Unable to allocate memory!";
            continue;
        }
        list->templates.push_back(effect);
        list->offsets.push_back(s.armorEffectOffsets[i]);
    }
    // The map is built once; effects added to the settings after this point do not reach it.
    armorEffectsPending = false;
}

void SimpleObjectTemplate::createArmor(IObject* o)
{
    if (!o) return;
    if (armorEffectsPending) buildArmorEffects();
    IArmor* armor = Armor::create(&armorEffects);
    if (!armor) return;
    const SimpleObjectSettings& s = settings;
    armor->attach(o);
    // The values are matched by position, so their order must follow the settings type of the
    // armour. Hit points become floats, which are exact for whole numbers up to 16777216.
    armor->applySettings({float(s.maxHitPoints),
                          float(s.hitPoints),
                          s.damageMod,
                          s.damageFromWater,
                          s.speedMod,
                          s.criticalDamage,
                          s.angleMod,
                          s.explosionRadius,
                          s.explosionMaterial,
                          s.explosionDamage,
                          s.explosionForce,
                          s.explosionForceMod,
                          s.explosionForceMax,
                          s.hpLostWhileCriticalDamage,
                          s.hpLostWhileUpSideDown,
                          s.hpLostWhileDamageFromWater,
                          s.canBeRepairedAndDestroyed,
                          s.waterDamageDelay,
                          s.hpLostWhileDamageFromDeepWater,
                          s.damageFromDeepWater,
                          s.deepWaterLevel,
                          s.deepWaterDamageDelay});
    o->setComponent(ComponentId::Armor, armor);
    armor->release(); // the object holds its own reference
}

void SimpleObjectTemplate::removeArmor(IObject*)
{
    // createArmor kept no reference of its own: the object's reference is the armour's
    // only one and goes with the object.
}

void SimpleObjectTemplate::addArmorEffect(i32 key, const std::string& name, const Vec3& offset)
{
    settings.armorEffectKeys.push_back(key);
    settings.armorEffectNames.push_back(name);
    settings.armorEffectOffsets.push_back(offset);
}

void SimpleObjectTemplate::setSinkInToLandAfterDeathSpeed(float speed)
{
    // These overwrite whatever a script set before: a timeToLiveAfterDeath of 30 is back at 10
    // after this call, so custom timings have to be set afterwards.
    settings.timeToLiveAfterDeath = 10.0f;
    settings.timeToStartFadeAfterDeath = 8.0f;
    settings.fadeAtTimeToLiveAfterDeath = true;
    settings.sinkInToLandAfterDeathSpeed = speed;
}
} // namespace vesk::tyr3::world
