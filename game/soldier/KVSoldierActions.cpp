// The medic's and the engineer's actions of a soldier: healing a comrade or itself,
// disarming packs and mines while crouching, repairing a vehicle of its team, and the
// second for which a repair's progress stays shown.
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/GameTemplates.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVProjectile.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/SimpleObject.h"

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
constexpr float NoBestDistance = 9999800320.0f;
constexpr float RepairHoldSeconds = 1.0f;
// The item slots whose weapon a disarmed pack or mine refills.
constexpr i32 ExpPackRefillSlot = 4;
constexpr i32 LandmineRefillSlot = 5;

// The root objects within radius of centre. A list of its own: the actions call what may
// query the object manager again while they still hold it.
std::vector<IObject*> rootsAround(const Vec3& centre, float radius)
{
    std::vector<IObject*> found;
    world::IObjectManager* manager = world::objectManager();
    if (!manager) return found;
    world::ObjectFlagFilter roots(world::ObjectFlags::IsRoot);
    manager->getObjectsInSphere(&centre, radius, &found, &roots);
    return found;
}

float distanceSquared(IObject* o, const Vec3& from)
{
    return (*o->getAbsolutePosition() - from).lengthSquared();
}

bool hasLostHitPoints(world::IArmor* armor)
{
    return armor && !armor->hasBeenDestroyed() && armor->getHitPoints() < armor->getMaxHitPoints();
}

float hitPointRatio(world::IArmor* armor)
{
    const float max = armor->getMaxHitPoints();
    return max > 0.0f ? armor->getHitPoints() / max : 0.0f;
}

// The repair share above the critical level. A critical level equal to the maximum leaves
// no share: full or nothing.
float repairRatio(world::IArmor* armor)
{
    const float hp = armor->getHitPoints(), max = armor->getMaxHitPoints(),
                critical = armor->getCriticalDamage();
    if (!(max - critical > 0.0f)) return hp >= max ? 1.0f : 0.0f;
    return (hp - critical) / (max - critical);
}

// The team of the first vehicle position from o up its parents; false when there is none.
bool vehicleTeam(IObject* o, i32& team)
{
    for (; o; o = o->getParent())
        if (o->queryInterface(world::IPlayerControlObject::IID))
        {
            auto* position = dynamic_cast<PlayerControlObject*>(o);
            team = position ? position->getTeam() : 0;
            return true;
        }
    return false;
}
} // namespace

bool KVSoldier::heal()
{
    if (!player) return false;
    const u32 ownTemplate = soldierTemplate->getId();
    const float reach = soldierTemplate->healDistance;
    const Vec3 own = *getAbsolutePosition();
    // Only soldiers of the same template, the first one listed, whatever its team.
    for (IObject* o : rootsAround(own, reach))
    {
        world::IObjectTemplate* t = o == this ? nullptr : o->getTemplate();
        if (!t || t->getId() != ownTemplate || distanceSquared(o, own) > reach * reach) continue;
        world::IArmor* armor = armorOf(o);
        auto* comrade = dynamic_cast<world::SimpleObject*>(o);
        if (!comrade || !hasLostHitPoints(armor)) continue;
        // The soldier's own heal: handleDamage with the negative amount.
        comrade->changeHitPoints(soldierTemplate->healFactor);
        healProgress = hitPointRatio(armor);
        return true;
    }
    world::IArmor* armor = armorOf(this);
    if (!hasLostHitPoints(armor)) return false;
    handleDamage(-soldierTemplate->selfHealFactor);
    healProgress = hitPointRatio(armor);
    return true;
}

bool KVSoldier::repairOrDisarm()
{
    if (!player) return false;
    const bool crouching = getPose() == SoldierPose::Crouching;
    const KVSoldierTemplate& T = *soldierTemplate;
    const Vec3 own = *getAbsolutePosition();
    const i32 packId = T.kitTemplateIds[SoldierKitItems::ExpPackProjectile];
    const i32 mineId = T.kitTemplateIds[SoldierKitItems::LandmineProjectile];
    IObject* best = nullptr;
    float bestDistance = NoBestDistance, bestRadius = 0.0f;
    for (IObject* o : rootsAround(own, std::max(T.repairDistance, T.disarmMinesDistance)))
    {
        if (o == this || templateClassIdOf(o) == ClassIds::KVSoldier) continue;
        const float d2 = distanceSquared(o, own);
        const float r = o->getRadius();
        if (crouching)
        {
            const i32 id = o->getTemplate() ? i32(o->getTemplate()->getId()) : -1;
            const bool pack = packId >= 0 && id == packId;
            if (!pack && !(mineId >= 0 && id == mineId)) continue;
            if (d2 > (r + T.disarmMinesDistance) * (r + T.disarmMinesDistance)) continue;
            auto* charge = dynamic_cast<KVProjectile*>(o);
            if (!charge) continue;
            IObject* item = inventory.getItem(pack ? ExpPackRefillSlot : LandmineRefillSlot);
            if (templateClassIdOf(item) == ClassIds::HandFireArms)
                if (KVFireArms* weapon = KVFireArms::from(item)) weapon->refillAmmo(1);
            charge->detonate();
            return true;
        }
        world::IArmor* armor = armorOf(o);
        i32 team = 0;
        if (!armor || !vehicleTeam(o, team) || (team != 0 && team != this->team)) continue;
        if (d2 > (r + T.repairDistance) * (r + T.repairDistance) || !hasLostHitPoints(armor)) continue;
        // The nearest wins, unless it is larger than the best so far.
        if (!best || (d2 < bestDistance && r <= bestRadius))
        {
            best = o;
            bestDistance = d2;
            bestRadius = r;
        }
    }
    if (!best) return false;
    world::IArmor* armor = armorOf(best);
    armor->repair(T.healFactor);
    repairProgress = repairRatio(armor);
    return true;
}

void KVSoldier::holdRepairProgress(float dt)
{
    if (repairProgress == -1.0f) return;
    if (repairProgress != repairProgressShown)
    {
        repairProgressTimer = RepairHoldSeconds;
        repairProgressShown = repairProgress;
        return;
    }
    repairProgressTimer -= dt;
    if (repairProgressTimer < 0.0f)
    {
        repairProgressTimer = 0.0f;
        repairProgress = repairProgressShown = -1.0f;
    }
}
} // namespace kv::game
