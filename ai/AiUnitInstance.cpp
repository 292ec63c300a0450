/*
 * Weighs a unit's strengths by its condition and links soldiers with the vehicles they sit in. The
 * plug-in makes the instance, which holds unscaled whole-number strengths: initialize() fills the
 * strategic ones, setBattleStrengths() the battle ones. A component finds that instance again
 * through its entry and unit on each call and keeps its own scaled copies, so a change in the
 * instance reaches it only at its next update(). Occupant and vehicle are searched for along the
 * parent chain each time and not stored.
 */
#include "ai/AiUnitInstance.h"

#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/KitTemplate.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "game/soldier/KVSoldier.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// The first object from o up its parent chain that answers the player-control interface.
world::IObject* playerControlObjectAbove(world::IObject* o)
{
    // The walk tests o itself before its parents, so a caller that must skip the object passes its
    // parent, as getVehicleUnit() does.
    for (; o; o = o->getParent())
        if (queryInterfaceAs<world::IPlayerControlObject>(o)) return o;
    return nullptr;
}

} // namespace

AiPlugInInstance* UnitPlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiUnitInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

KitTemplate* AiUnitInstance::kitTemplateOf(world::IObject* soldierObject, bool* kitObjectFound)
{
    // Cleared first so that each early return below leaves it false. A null result with the flag
    // true then means that the kit object exists but no kit template was found, a case
    // initialize() treats differently from no kit at all.
    if (kitObjectFound) *kitObjectFound = false;
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(soldierObject);
    world::IObjectManager* objects = world::objectManager();
    const i32 kitId = soldier ? soldier->getKitId() : -1;
    // The -1 has to be caught before the cast, which would turn it into the id 4294967295.
    world::IObject* kit = objects && kitId != -1 ? objects->getObjectById(u32(kitId)) : nullptr;
    world::IObjectTemplate* t = kit ? kit->getTemplate() : nullptr;
    if (!t || !t->castTo(world::TemplateClassId::SimpleObject)) return nullptr;
    if (kitObjectFound) *kitObjectFound = true;
    KitTemplateManager* kits = getKitTemplateManager();
    return kits ? kits->find(t->getName()) : nullptr;
}

AiUnitInstance::AiUnitInstance(AiUnit* unit, UnitPlugIn* plugIn) : AiUnitInstanceBase(unit), plugIn(plugIn) {}

AiPlugInComponent* AiUnitInstance::createComponent(AiHandle entryHandle, bool)
{
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    auto* component = new AiUnitComponent(entry);
    return checkAiAllocation(component) ? component : nullptr;
}

void AiUnitInstance::initialize()
{
    world::IObject* object = unit ? unit->getWorldObject() : nullptr;
    // The flag sits in the plug-in, not here, so what was learned from one unit's object serves
    // other instances with the same plug-in. Learning comes before fromPlugIn() so that the copy
    // takes up its result.
    if (plugIn && !plugIn->strengthsLearned) plugIn->learnStrengths(object);
    const auto fromPlugIn = [this]
    {
        if (plugIn)
            std::copy(plugIn->strategicStrengths.begin(), plugIn->strategicStrengths.end(),
                      strategicStrengths.begin());
    };
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(object);
    if (!soldier)
    {
        fromPlugIn();
        return;
    }
    bool kitObjectFound = false;
    KitTemplate* kit = kitTemplateOf(soldier, &kitObjectFound);
    // For a soldier without a kit object neither branch runs: the strengths stay zero after
    // construction, or keep their earlier values on reset().
    if (kit)
        for (i32 j = 0; j < StrategicCount; ++j)
            strategicStrengths[size_t(j)] = i32(kit->getStrategicStrength(j));
    else if (kitObjectFound)
        fromPlugIn();
}

bool AiUnitInstance::getRootPcoFlag() const
{
    // Only the nearest control object counts; a free one is not passed over for an occupied one
    // further up.
    world::IObject* o = playerControlObjectAbove(unit ? unit->getWorldObject() : nullptr);
    return o && queryInterfaceAs<world::IPlayerControlObject>(o)->isOccupied();
}

AiUnit* AiUnitInstance::getOccupantUnit() const
{
    world::IObject* o = playerControlObjectAbove(unit ? unit->getWorldObject() : nullptr);
    auto* vehicle = o ? queryInterfaceAs<world::IPlayerControlObject>(o) : nullptr;
    if (!vehicle || !vehicle->isOccupied()) return nullptr;
    return AiUnit::of(vehicle->getDriver());
}

AiUnit* AiUnitInstance::getVehicleUnit() const
{
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(unit ? unit->getWorldObject() : nullptr);
    if (!soldier) return nullptr;
    // Starting at the parent keeps the search from ending at the soldier himself, should he answer
    // the interface.
    return AiUnit::of(playerControlObjectAbove(soldier->getParent()));
}

AiUnitComponent::AiUnitComponent(AiUnitEntry* entry) : AiUnitComponentBase(entry)
{
    // Fills the scaled arrays before anyone can read them; ammoRatingTime starts at the lowest
    // float, so this first ammunition reading is not skipped.
    update(aiClockTime());
}

AiUnitInstance* AiUnitComponent::instance() const
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
}

f32 AiUnitComponent::computeAmmoRating(f32 time)
{
    // A repeated or earlier time gets the stored rating. The time is noted before the exits below,
    // so they too are reached at most once per time.
    if (!(time > ammoRatingTime)) return ammoRating;
    ammoRatingTime = time;
    auto* armament = entryComponent<AiArmamentComponentBase>(entry, AiPlugInType::Armament);
    if (!armament) return 1.0f;
    i32 total = 0;
    for (AiWeapon* weapon : armament->getWeapons())
    {
        if (!weapon) continue;
        const i32 rounds = weapon->getRounds();
        if (rounds < 0) return 1.0f; // unlimited: the last rating stands
        total += rounds;
    }
    AiUnitInstance* unitInstance = instance();
    const UnitPlugIn* plugIn = unitInstance ? unitInstance->getPlugIn() : nullptr;
    // A weapon count not learned yet (-1) counts as none.
    const i32 n = plugIn ? plugIn->weaponCount : 0;
    // With 45 rounds left and a count of 60 this gives 0.75; without the casts integer division
    // would give 0. The ratio may exceed 1, and update() clamps only the final rating.
    ammoRating = n > 0 ? f32(total) / f32(n) : 1.0f;
    return ammoRating;
}

void AiUnitComponent::update(f32 time)
{
    // Has to come before the rating, whose formula reads the ammoRating member and not the value
    // returned here.
    computeAmmoRating(time);
    // Without a physical component the unit counts as intact.
    auto* physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    const f32 h = physical ? physical->getHitPointFraction() : 1.0f;
    // Ammunition weighs twice as much as health, and a fixed 0.25 is added. Curve values of 0.5
    // for health and 0.8 for ammunition give 0.125 + 0.4 + 0.25 = 0.775.
    rating =
        std::clamp(0.25f * sigmoidCurveLookup(h) + 0.5f * sigmoidCurveLookup(ammoRating) + 0.25f, 0.0f, 1.0f);
    AiUnitInstance* unitInstance = instance();
    if (!unitInstance)
    {
        scaledBattleStrengths.fill(0.0f);
        scaledStrategicStrengths.fill(0.0f);
        return;
    }
    // Scaling starts from the instance's untouched integers each time, so it does not build up
    // over updates: a strength of 8 at rating 0.775 becomes 6.2.
    for (size_t i = 0; i < scaledBattleStrengths.size(); ++i)
        scaledBattleStrengths[i] = f32(unitInstance->getBattleStrengths()[i]) * rating;
    for (size_t j = 0; j < scaledStrategicStrengths.size(); ++j)
        scaledStrategicStrengths[j] = f32(unitInstance->getStrategicStrengths()[j]) * rating;
}

AiHandle AiUnitComponent::getOccupantEntry(i32 side) const
{
    AiUnitInstance* unitInstance = instance();
    AiUnit* occupant = unitInstance ? unitInstance->getOccupantUnit() : nullptr;
    return occupant ? occupant->getEntry(side) : NoAiHandle;
}

bool AiUnitComponent::getRootPcoFlag() const
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    // Asks for the base type, unlike instance(), because the virtual getRootPcoFlag() is all that
    // is needed here.
    auto* unitInstance =
        unit ? instanceAs<AiUnitInstanceBase>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
    return unitInstance && unitInstance->getRootPcoFlag();
}

f32 AiUnitComponentBase::getLastUseTime() const
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    auto* unitInstance =
        unit ? instanceAs<AiUnitInstanceBase>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
    // A missing unit or instance reads the same as one never used.
    return unitInstance ? unitInstance->getLastUseTime() : AiUnitInstanceBase::NeverUsed;
}

bool AiUnitComponent::hasExposedSoldier() const
{
    AiUnitInstance* unitInstance = instance();
    return unitInstance && unitInstance->getPlugIn() && unitInstance->getPlugIn()->hasExposedSoldier;
}

AiHandle AiUnitComponent::getVehicleEntry(i32 side) const
{
    AiUnitInstance* unitInstance = instance();
    AiUnit* vehicle = unitInstance ? unitInstance->getVehicleUnit() : nullptr;
    return vehicle ? vehicle->getEntry(side) : NoAiHandle;
}
} // namespace vesk::tyr3::ai
