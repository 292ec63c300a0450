// The weapons of one AI unit. The armament instance files the object's AI weapons by weapon
// slot (0 to 7, from each weapon template's activation and fire inputs), keeps the slot
// selected for the vehicle, derives the unit's battle strengths from its weapons and lets
// the unit's own side refill them all at once. The own side's component answers from the
// live weapons; every other side's component holds snapshot weapons copied from the live
// ones, so another side knows a vehicle's weapons as they were at its last update.
//
//   auto* a =
//   static_cast<AiArmamentComponentBase*>(entry->getComponent(componentSlot(AiPlugInType::Armament)));
//   AiWeapon* w = a->getWeapon(a->getSelectedWeaponSlot()); // null for an empty slot
#pragma once

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiFixedPool.h"

#include <set>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AiWeapon;
class ArmamentPlugIn;

class AiArmamentInstance final : public AiPlugInInstance
{
    KV_AI_POOLED_CLASS(AiArmamentInstance, 20)
public:
    static constexpr i32 SlotCount = 8;

    AiArmamentInstance(AiUnit* unit, ArmamentPlugIn* plugIn);
    ~AiArmamentInstance() override;
    AiArmamentInstance(const AiArmamentInstance&) = delete;
    AiArmamentInstance& operator=(const AiArmamentInstance&) = delete;

    AiPlugInType getType() const override { return AiPlugInType::Armament; }
    // Live for the own side, a snapshot for the others; the entry is remembered either way.
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // Collects the weapons, learns the plug-in's weapon templates once and sets the unit
    // instance's battle strengths from the weapons that have rounds left.
    void initialize() override;
    // initialize, then every other side's snapshot is rebuilt before its next answer.
    void reset() override;

    // Files the AI weapons of the object's weapon list by slot; a weapon whose inputs name
    // no slot is left out with a log line.
    void collectWeapons(world::IObject* object);
    // A vehicle: the selected slot when it holds a weapon, else the lowest filled slot, else
    // -1. A soldier: his held item's slot (-1 for none). Any other object: 0.
    i32 getSelectedWeaponSlot() const;
    // Only for the unit's side; a slot outside 0 to 7 selects 0.
    void setSelectedWeaponSlot(i32 slot, i32 side);
    // Only for the unit's side: every weapon refills for dt seconds.
    void refillForSide(f32 dt, i32 side);
    // The slot of a weapon by its template's activation and fire inputs; -1 for none.
    static i32 getWeaponSlot(i32 activationInput, i32 fireInput);
    // The live weapon of the slot; null for an empty slot or one outside 0 to 7.
    AiWeapon* getWeapon(i32 slot) const;
    const std::vector<AiWeapon*>& getWeapons() const { return weapons; }
    // The weapon that fired last (the first of equal times); null when none fired.
    AiWeapon* getLastFiredWeapon() const;
    ArmamentPlugIn* getPlugIn() const { return plugIn; }
    // Handles of the entries given a component (stale ones go at reset).
    const std::set<AiHandle>& getEntries() const { return entries; }

private:
    void releaseWeapons();

    // One reference each, so a weapon object removed before its vehicle leaves no dangling
    // entry until the next collection.
    std::vector<AiWeapon*> weapons = std::vector<AiWeapon*>(SlotCount, nullptr);
    ArmamentPlugIn* plugIn;                                                      // not owned
    i32 selectedSlot = 0;
    std::set<AiHandle> entries;
};

// What both armament components answer.
class AiArmamentComponentBase : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    AiArmamentComponentBase* asArmamentBase() final { return this; }
    i32 getType() const override { return componentSlot(AiPlugInType::Armament); }

    virtual i32 getSelectedWeaponSlot() = 0;
    void setSelectedWeaponSlot(i32 slot, i32 side);
    // Null for an empty slot or one outside 0 to 7.
    virtual AiWeapon* getWeapon(i32 slot) = 0;
    virtual const std::vector<AiWeapon*>& getWeapons() = 0;
    static i32 getWeaponSlot(i32 activationInput, i32 fireInput)
    {
        return AiArmamentInstance::getWeaponSlot(activationInput, fireInput);
    }
    // Read from the live weapons on every side.
    AiWeapon* getLastFiredWeapon() const;
    // The Armament plug-in's isAntiAircraft; false without it.
    virtual bool isAntiAircraft() const;
    virtual void markDirty() {}
    void refillForSide(f32 dt, i32 side);

protected:
    // The unit's armament instance; null once it is gone.
    AiArmamentInstance* instance() const;
};

// The own side's component: the live weapons.
class AiArmamentLiveComponent final : public AiArmamentComponentBase
{
    KV_AI_POOLED_CLASS(AiArmamentLiveComponent, 10)
public:
    using AiArmamentComponentBase::AiArmamentComponentBase;
    void update(f32) override { updateNow(); }
    void updateNow() override {}
    i32 getSelectedWeaponSlot() override;
    AiWeapon* getWeapon(i32 slot) override;
    const std::vector<AiWeapon*>& getWeapons() override;
};

// Another side's component: snapshot weapons, rebuilt after the instance's reset.
class AiArmamentComponent final : public AiArmamentComponentBase
{
    KV_AI_POOLED_CLASS(AiArmamentComponent, 10)
public:
    using AiArmamentComponentBase::AiArmamentComponentBase;
    ~AiArmamentComponent() override;

    // Rebuilds when dirty, then every snapshot weapon copies its live weapon again.
    void update(f32 time) override;
    i32 getSelectedWeaponSlot() override;
    AiWeapon* getWeapon(i32 slot) override;
    const std::vector<AiWeapon*>& getWeapons() override;
    void markDirty() override { dirty = true; }
    bool isDirty() const { return dirty; }

private:
    void rebuildWhenDirty();
    void clear();

    std::vector<AiWeapon*> snapshotWeapons; // owned (one reference each)
    bool dirty = true;
    i32 selectedSlot = 0;
};
} // namespace vesk::tyr3::ai
