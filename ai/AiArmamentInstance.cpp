/*
 * Sorts a unit's weapons into numbered slots and answers questions about them, one way for the
 * unit's own side and another for the rest. Initialising collects the weapons first, because the
 * plug-in's learning and the battle strengths both follow from them. A reset initialises again and
 * then marks the components dirty. A snapshot component does nothing at that moment: it rebuilds
 * its copies at its next update or question. Components find the instance through their entry at
 * each call and keep no pointer to it, so they cope with its absence.
 */
#include "ai/AiArmamentInstance.h"

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/KitTemplate.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "foundation/Log.h"
#include "game/soldier/KVSoldier.h"
#include "input/InputVocabulary.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// The slot table is indexed without a further size check, so slot numbers from callers or weapon
// templates pass through here first. The -1 used for "no slot" fails the test as well.
bool validSlot(i32 slot)
{
    return slot >= 0 && slot < AiArmamentInstance::SlotCount;
}

bool templateIs(world::IObject* object, u32 classId)
{
    world::IObjectTemplate* t = object ? object->getTemplate() : nullptr;
    return t && t->castTo(classId);
}

constexpr u32 SoldierTemplateClassId = 38035;
} // namespace

AiPlugInInstance* ArmamentPlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiArmamentInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

AiArmamentInstance::AiArmamentInstance(AiUnit* unit, ArmamentPlugIn* plugIn)
    : AiPlugInInstance(unit), plugIn(plugIn)
{
}

AiArmamentInstance::~AiArmamentInstance()
{
    releaseWeapons();
}

void AiArmamentInstance::releaseWeapons()
{
    // The loop variable is a reference to the table entry, so the null is written into the table
    // itself. The table keeps its length, which the indexing by slot elsewhere relies on.
    for (AiWeapon*& weapon : weapons)
    {
        if (weapon) weapon->release();
        weapon = nullptr;
    }
}

AiPlugInComponent* AiArmamentInstance::createComponent(AiHandle entryHandle, bool ownSide)
{
    // The handle is stored before it is looked up, so one that no longer resolves is remembered
    // too; reset drops it.
    entries.insert(entryHandle);
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    AiArmamentComponentBase* component = nullptr;
    if (ownSide)
        component = new AiArmamentLiveComponent(entry);
    else
        component = new AiArmamentComponent(entry);
    return checkAiAllocation(component) ? component : nullptr;
}

i32 AiArmamentInstance::getWeaponSlot(i32 activationInput, i32 fireInput)
{
    // The menu inputs are taken as consecutive numbers: the input two after c_PIMenuSelect1 gives
    // slot 2. A weapon without an activation input goes by its fire input, c_PIFire to slot 0 and
    // anything else to slot 1, and so can meet a menu-selected weapon in the same slot.
    const i32 first = i32(io::c_PIMenuSelect1);
    if (activationInput >= first && activationInput < first + SlotCount) return activationInput - first;
    if (activationInput == i32(io::c_PINone)) return fireInput == i32(io::c_PIFire) ? 0 : 1;
    return -1;
}

void AiArmamentInstance::collectWeapons(world::IObject* object)
{
    // Releasing comes before the early returns, so a null object, or one that is no player control
    // object, leaves all slots empty instead of keeping the former weapons.
    releaseWeapons();
    if (!object) return;
    auto* vehicle = queryInterfaceAs<world::IPlayerControlObject>(object);
    if (!vehicle) return;
    for (world::IObject* part : vehicle->getWeapons())
    {
        AiWeapon* weapon = AiWeapon::of(part);
        if (!weapon) continue;
        weapon->refresh();
        const WeaponTemplate* t = weapon->getWeaponTemplate();
        // A weapon without a template gets -1 here and takes the same logged way out as one with
        // unusable inputs.
        const i32 slot = t ? getWeaponSlot(t->weaponActivate, t->weaponFire) : -1;
        if (!validSlot(slot))
        {
            KV_LOG_ERROR << "AI armament of " << (unit ? unit->getAITemplateName() : std::string())
                         << ": weapon " << part->getName() << " has activation input "
                         << (t ? i32(t->weaponActivate) : -1) << ", which names no weapon slot; left out";
            continue;
        }
        AiWeapon*& filed = weapons[size_t(slot)];
        if (filed) filed->release(); // a later weapon of the slot wins
        weapon->addRef();
        filed = weapon;
    }
}

void AiArmamentInstance::initialize()
{
    world::IObject* object = unit ? unit->getWorldObject() : nullptr;
    collectWeapons(object);
    if (plugIn && !plugIn->weaponTemplatesLearned) plugIn->learnWeaponTemplates(object);
    // The plug-in mask is tested bit by bit. A unit without the Unit kind stops here, so its
    // weapons are collected but neither a unit instance nor a kit receives strengths.
    if (!unit || !((unit->getPlugInMask() >> u32(AiPlugInType::Unit)) & 1u)) return;
    auto* unitInstance = instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit));
    if (!unitInstance) return;
    // Each strength is the best single weapon's, not a sum: two weapons worth 3 and 8 against one
    // type give 8. The array starts at zero, so a unit with nothing usable has its former
    // strengths overwritten with zeros.
    std::array<i32, CSTNumberOfTypes> strengths{};
    for (AiWeapon* weapon : weapons)
    {
        const WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
        // Only a count of exactly zero rules a weapon out; a negative one passes. Healing weapons
        // add no battle strength.
        if (!t || t->healing || weapon->getRounds() == 0) continue;
        for (i32 i = 0; i < CSTNumberOfTypes; ++i)
            strengths[size_t(i)] = std::max(strengths[size_t(i)], t->getStrength(i));
    }
    unitInstance->setBattleStrengths(strengths);
    // The first soldier wearing a kit gives the kit its battle strengths.
    if (KitTemplate* kit = AiUnitInstance::kitTemplateOf(object))
        if (!kit->isBattleStrengthCaptured()) kit->captureBattleStrength(strengths);
}

void AiArmamentInstance::reset()
{
    initialize();
    // The step forward sits in the body because erase already returns the following element;
    // advancing again would skip an entry.
    for (auto it = entries.begin(); it != entries.end();)
    {
        AiUnitEntry* entry = lookupAiHandle(*it);
        if (!entry)
        {
            it = entries.erase(it);
            continue;
        }
        // Live components inherit an empty markDirty, so this call matters to snapshots alone.
        if (auto* component = entryComponent<AiArmamentComponentBase>(entry, AiPlugInType::Armament))
            component->markDirty();
        ++it;
    }
}

i32 AiArmamentInstance::getSelectedWeaponSlot() const
{
    world::IObject* object = unit ? unit->getWorldObject() : nullptr;
    if (templateIs(object, world::IPlayerControlObject::TemplateClassId))
    {
        // The fallback does not change selectedSlot. With slot 3 selected but empty and slots 1
        // and 4 filled the answer is 1, and it becomes 3 again once slot 3 is filled.
        if (validSlot(selectedSlot) && weapons[size_t(selectedSlot)]) return selectedSlot;
        for (i32 slot = 0; slot < SlotCount; ++slot)
            if (weapons[size_t(slot)]) return slot;
        return -1;
    }
    if (templateIs(object, SoldierTemplateClassId))
    {
        auto* soldier = dynamic_cast<kv::game::KVSoldier*>(object);
        // Item indices count from one here: item 1 is slot 0, and index 0 becomes -1. The slot is
        // not checked for a weapon, so getWeapon may still return null for it.
        const i32 slot = soldier ? soldier->getActiveItemIndex() - 1 : -1;
        return validSlot(slot) ? slot : -1;
    }
    return 0;
}

void AiArmamentInstance::setSelectedWeaponSlot(i32 slot, i32 side)
{
    if (!unit || side != unit->getSide()) return;
    selectedSlot = validSlot(slot) ? slot : 0;
}

void AiArmamentInstance::refillForSide(f32 dt, i32 side)
{
    if (!unit || side != unit->getSide()) return;
    for (AiWeapon* weapon : weapons)
        if (weapon) weapon->refill(dt);
}

AiWeapon* AiArmamentInstance::getWeapon(i32 slot) const
{
    return validSlot(slot) ? weapons[size_t(slot)] : nullptr;
}

AiWeapon* AiArmamentInstance::getLastFiredWeapon() const
{
    AiWeapon* last = nullptr;
    // Starting at -1 lets a weapon fired at time 0 count, while a time of -1 or less reads as
    // never fired.
    f32 best = -1.0f;
    for (AiWeapon* weapon : weapons)
        if (weapon && weapon->getLastFireTime() > best)
        {
            best = weapon->getLastFireTime();
            last = weapon;
        }
    return last;
}

// ---- components

AiArmamentInstance* AiArmamentComponentBase::instance() const
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? instanceAs<AiArmamentInstance>(unit->getInstance(AiPlugInType::Armament)) : nullptr;
}

void AiArmamentComponentBase::setSelectedWeaponSlot(i32 slot, i32 side)
{
    if (AiArmamentInstance* a = instance()) a->setSelectedWeaponSlot(slot, side);
}

AiWeapon* AiArmamentComponentBase::getLastFiredWeapon() const
{
    AiArmamentInstance* a = instance();
    return a ? a->getLastFiredWeapon() : nullptr;
}

bool AiArmamentComponentBase::isAntiAircraft() const
{
    AiArmamentInstance* a = instance();
    return a && a->getPlugIn() && a->getPlugIn()->isAntiAircraft;
}

void AiArmamentComponentBase::refillForSide(f32 dt, i32 side)
{
    if (AiArmamentInstance* a = instance()) a->refillForSide(dt, side);
}

i32 AiArmamentLiveComponent::getSelectedWeaponSlot()
{
    AiArmamentInstance* a = instance();
    return a ? a->getSelectedWeaponSlot() : -1;
}

AiWeapon* AiArmamentLiveComponent::getWeapon(i32 slot)
{
    AiArmamentInstance* a = instance();
    return a ? a->getWeapon(slot) : nullptr;
}

const std::vector<AiWeapon*>& AiArmamentLiveComponent::getWeapons()
{
    // The function returns a reference, so the empty list must outlive the call. It has no
    // elements at all, unlike the instance's table, so check the size before indexing by slot.
    static const std::vector<AiWeapon*> none;
    AiArmamentInstance* a = instance();
    return a ? a->getWeapons() : none;
}

AiArmamentComponent::~AiArmamentComponent()
{
    clear();
}

void AiArmamentComponent::clear()
{
    for (AiWeapon*& weapon : snapshotWeapons)
    {
        if (weapon) weapon->release();
        weapon = nullptr;
    }
}

void AiArmamentComponent::rebuildWhenDirty()
{
    if (!dirty) return;
    // The old copies must be released before assign overwrites their pointers, or their references
    // would be lost.
    clear();
    AiArmamentInstance* a = instance();
    const std::vector<AiWeapon*> live = a ? a->getWeapons() : std::vector<AiWeapon*>();
    // The copy has the same length as the live table, so a slot number means the same in both.
    // Slots that are empty or hold a weapon of another kind than 0 or 1 stay null.
    snapshotWeapons.assign(live.size(), nullptr);
    for (size_t slot = 0; slot < live.size(); ++slot)
    {
        AiWeapon* weapon = live[slot];
        if (!weapon) continue;
        AiWeapon* copy = nullptr;
        if (weapon->getWeaponKind() == 0)
            copy = new AiFireArmsWeaponSnapshot(weapon->getWeaponTemplate(), weapon->getObject());
        else if (weapon->getWeaponKind() == 1)
            copy = new AiBundleWeaponSnapshot(weapon->getWeaponTemplate(), weapon->getObject());
        else
            continue;
        if (checkAiAllocation(copy)) snapshotWeapons[slot] = copy;
    }
    // The selection is copied here and nowhere else, so a later change on the live side shows only
    // after the next markDirty.
    selectedSlot = a ? a->getSelectedWeaponSlot() : -1;
    dirty = false;
}

void AiArmamentComponent::update(f32)
{
    rebuildWhenDirty();
    AiArmamentInstance* a = instance();
    if (!a) return;
    // A snapshot whose live slot has become empty is not refreshed and keeps its last values until
    // a rebuild.
    for (size_t slot = 0; slot < snapshotWeapons.size(); ++slot)
        if (snapshotWeapons[slot] && a->getWeapon(i32(slot))) snapshotWeapons[slot]->refresh();
}

i32 AiArmamentComponent::getSelectedWeaponSlot()
{
    rebuildWhenDirty();
    return selectedSlot;
}

AiWeapon* AiArmamentComponent::getWeapon(i32 slot)
{
    rebuildWhenDirty();
    // The bound is the snapshot's own size, which is zero when it was built without an instance.
    return slot >= 0 && size_t(slot) < snapshotWeapons.size() ? snapshotWeapons[size_t(slot)] : nullptr;
}

const std::vector<AiWeapon*>& AiArmamentComponent::getWeapons()
{
    rebuildWhenDirty();
    return snapshotWeapons;
}
} // namespace vesk::tyr3::ai
