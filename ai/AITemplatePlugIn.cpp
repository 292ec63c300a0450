/*
 * Fills the plug-ins with values measured on a real world object, so that scripts need not give
 * them. Each learning method works once per plug-in, guarded by its own flag, and later objects of
 * the same kind share the result. Unit strengths come from the weapons' templates, ballistics from
 * a short-lived probe projectile, and physical values from the armour, the physics node and the
 * bounds. The scripted setters check their index first and leave the arrays alone when it is
 * refused.
 */
#include "ai/AITemplatePlugIn.h"

#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/Log.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVFireArmsBundle.h"
#include "game/weapons/KVProjectileTemplate.h"
#include "world/GeometryContracts.h"
#include "world/IArmor.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::tyr3::ai
{
// The object and method names serve the log line only. With a count of 6, index 5 passes and 6 is
// refused as outside 0 to 5.
bool checkStrengthIndex(i32 index, i32 count, const char* object, const char* method)
{
    if (index >= 0 && index < count) return true;
    KV_LOG_ERROR << object << "." << method << ": strength index " << index << " is outside 0 to "
                 << count - 1 << "; refused";
    return false;
}

void UnitPlugIn::setBattleStrength(i32 type, i32 value)
{
    if (checkStrengthIndex(type, CSTNumberOfTypes, "AITemplatePlugIn", "setBattleStrength"))
        battleStrengths[type] = value;
}

// Starts from zero, so strengths set before the first learning are dropped. Each strength is the
// best of any one weapon, not a sum: weapons with 3, 8 and 5, 2 give 5, 8.
void UnitPlugIn::learnStrengths(std::span<const UnitWeapon> weapons)
{
    if (strengthsLearned) return;
    weaponCount = 0;
    battleStrengths.fill(0);
    strengthsLearned = true;
    for (const UnitWeapon& weapon : weapons)
    {
        // A weapon with 0 rounds counts for nothing. One with negative rounds still lends its
        // strengths but adds nothing to weaponCount: rounds of 30, -1 and 0 give 30.
        if (!weapon.weaponTemplate || weapon.rounds == 0) continue;
        if (weapon.rounds > 0) weaponCount += weapon.rounds;
        // A weapon template may have fewer or more strengths than the unit's array; the smaller
        // count keeps both indexes in range.
        const i32 types = std::min<i32>(CSTNumberOfTypes, weapon.weaponTemplate->getStrengthCount());
        for (i32 t = 0; t < types; ++t)
            battleStrengths[size_t(t)] =
                std::max(battleStrengths[size_t(t)], weapon.weaponTemplate->getStrength(t));
    }
}

void UnitPlugIn::setStrategicStrength(i32 index, i32 value)
{
    if (checkStrengthIndex(index, StrategicStrengthCount, "AITemplatePlugIn", "setStrategicStrength"))
        strategicStrengths[index] = value;
}

void UnitPlugIn::learnStrengths(world::IObject* object)
{
    if (strengthsLearned) return;
    weaponCount = 0;
    battleStrengths.fill(0);
    auto* vehicle = object ? queryInterfaceAs<world::IPlayerControlObject>(object) : nullptr;
    // The learned flag is still unset here, so an object that is no vehicle leaves zeros and a
    // later call can try again.
    if (!vehicle) return;
    std::vector<UnitWeapon> weapons;
    for (world::IObject* w : vehicle->getWeapons())
    {
        AiWeapon* weapon = AiWeapon::of(w);
        // A null weapon template may go into the list; the overload that takes the list skips it.
        if (weapon) weapons.push_back({weapon->getRounds(), weapon->getWeaponTemplate()});
    }
    learnStrengths(weapons);
}

namespace
{
// Width (x) and depth (z) of the box of the object's geometry; zero without geometry.
Vec2 footprintOf(world::IObject* object)
{
    geom::IGeometry* geometry = findAiObjectGeometry(object);
    if (!geometry) return Vec2(0.0f, 0.0f);
    const BoundingBox& box = geometry->getBoundingBox();
    return Vec2(box.max.x - box.min.x, box.max.z - box.min.z);
}

// The projectile template a weapon object fires; null for other objects.
kv::game::KVProjectileTemplate* projectileTemplateOf(world::IObject* weapon)
{
    world::IObjectTemplate* t = nullptr;
    if (kv::game::KVFireArms* gun = kv::game::KVFireArms::from(weapon))
        t = gun->getProjectileTemplate();
    else if (kv::game::KVFireArmsBundle* bundle = kv::game::KVFireArmsBundle::from(weapon))
        t = bundle->getProjectileTemplate();
    return dynamic_cast<kv::game::KVProjectileTemplate*>(t);
}

// The radius loses its fraction, so 2.9 becomes 2. It is set before the probe is made and
// therefore holds even when that fails, while drag then keeps its earlier value.
void learnFromProjectile(WeaponTemplate& t, kv::game::KVProjectileTemplate& projectile)
{
    t.projectileRadius = std::trunc(projectile.radius);
    world::IObject* probe = projectile.createObject();
    if (!probe)
    {
        KV_LOG_ERROR << "AI::Allocation failed";
        return;
    }
    // Far above anything, so that the probe touches nothing.
    probe->setAbsolutePosition(Vec3(0.0f, 20000000.0f, 0.0f));
    const Vec2 size = footprintOf(probe);
    auto* node = static_cast<world::IPhysicsNode*>(
        probe->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    // The node's drag is scaled by the box's width and depth: 0.5 with a box 0.2 by 2 gives 0.2. A
    // probe without geometry has a zero footprint and so zero drag.
    t.drag = node ? node->getDrag() * size.x * size.y : 0.0f;
    probe->destroy();
}
} // namespace

// Searches the whole object tree, since a child may be a vehicle with weapons of its own. The
// results go into the weapons' shared templates, not into this plug-in.
void ArmamentPlugIn::learnWeaponTemplates(world::IObject* object)
{
    if (weaponTemplatesLearned || !object) return;
    std::vector<world::IObject*> stack{object};
    while (!stack.empty())
    {
        world::IObject* o = stack.back();
        stack.pop_back();
        // Depth first: the first child comes off the stack next.
        std::vector<world::IObject*> children;
        for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            children.push_back(c);
        // Pushed in reverse: children A, B, C go on as C, B, A, so A and everything below it is
        // handled before B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
        auto* vehicle = queryInterfaceAs<world::IPlayerControlObject>(o);
        if (!vehicle) continue;
        for (world::IObject* w : vehicle->getWeapons())
        {
            AiWeapon* weapon = AiWeapon::of(w);
            WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
            if (!t || t->ballisticsKnown) continue;
            // A weapon without a projectile template keeps its template's values.
            if (kv::game::KVProjectileTemplate* projectile = projectileTemplateOf(w))
                learnFromProjectile(*t, *projectile);
        }
    }
    // Set even when no weapon was found, so the tree is searched once; a null object returns
    // earlier and leaves it unset.
    weaponTemplatesLearned = true;
}
} // namespace vesk::tyr3::ai

namespace vesk::tyr3::ai
{
void PhysicalPlugIn::learnPhysicalValues(world::IObject* object, const AiObjectBounds* bounds)
{
    if (physicalLearned || !object) return;
    auto* armour =
        static_cast<world::IArmor*>(object->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    // The full value: a first object met wounded must not make every later one's fraction
    // larger.
    armourValue = !armour ? NoArmourValue
                  : armour->getMaxHitPoints() > 0.0f ? armour->getMaxHitPoints()
                                                     : armour->getHitPoints();
    // Without a physics node the mass keeps its earlier value.
    if (auto* node = static_cast<world::IPhysicsNode*>(
            object->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)))
        mass = node->getMass();
    // The volume is that of the box: sides 2, 3 and 4 give 24. Without bounds, volume and radius
    // stay as they were and the learning still counts as done.
    if (bounds)
    {
        const Vec3 size = bounds->boxMax - bounds->boxMin;
        volume = size.x * size.y * size.z;
        boundingRadius = bounds->boundingRadius;
    }
    physicalLearned = true;
}
} // namespace vesk::tyr3::ai
