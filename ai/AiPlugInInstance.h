// The runtime parts of an AI unit. Every plug-in of a unit's AI template makes one instance
// for the unit (its live state: the world object, its transform, armour, weapons); every
// instance makes one component for each side entry of the unit: live for the unit's own
// side (it asks the instance each time), a snapshot for the other sides (copied at update).
//
//   unit->setInstance(plugIn->createInstance(unit, aiTemplate)); // filed by its kind
//   AiPlugInComponent* c = instance->createComponent(entryHandle, ownSide);
//   entry->addComponent(c);                                     // filed by componentSlot
//
// A unit files its instances by plug-in kind (AiPlugInType); an entry files its components
// at componentSlot(kind), where Physical and Cover trade places.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiPlugInType.h"
#include "AIInterfaces/AiUnitEntry.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <type_traits>
#include <typeinfo>

namespace vesk::tyr3::ai
{
class AiUnit;
class AiUnitEntry;
class AiPhysicalComponentBase;
class AiMobileComponentBase;
class AiArmamentComponentBase;
class AiUnitComponentBase;
class AiUnitInstanceBase;

// Place of a kind's components in an entry's component table.
constexpr i32 componentSlot(AiPlugInType kind)
{
    switch (kind)
    {
    case AiPlugInType::Physical:
        return 0;
    case AiPlugInType::Cover:
        return 1;
    default:
        return i32(kind);
    }
}
// Kind of the components filed at an entry's place.
constexpr AiPlugInType componentKind(i32 slot)
{
    return slot == 0 ? AiPlugInType::Physical : slot == 1 ? AiPlugInType::Cover : AiPlugInType(slot);
}

class AiPlugInComponent
{
public:
    explicit AiPlugInComponent(AiUnitEntry* entry) : entry(entry) {}
    // Each kind gives its object back to its own pool.
    virtual ~AiPlugInComponent() = default;
    AiPlugInComponent(const AiPlugInComponent&) = delete;
    AiPlugInComponent& operator=(const AiPlugInComponent&) = delete;

    // The component's place in its entry (componentSlot of its kind).
    virtual i32 getType() const = 0;
    // Refreshes the component; snapshots copy their values here.
    virtual void update(f32 time) = 0;
    // update at the AI clock's time.
    virtual void updateNow();
    // The component as the common base of its kind's components, null when it is none: what
    // dynamic_cast answers, by one call (entryComponent reads these).
    virtual AiPhysicalComponentBase* asPhysicalBase() { return nullptr; }
    virtual AiMobileComponentBase* asMobileBase() { return nullptr; }
    virtual AiArmamentComponentBase* asArmamentBase() { return nullptr; }
    virtual AiUnitComponentBase* asUnitBase() { return nullptr; }

    AiUnitEntry* getEntry() const { return entry; }

protected:
    AiUnitEntry* entry; // not owned
};

// The physical components' radius, which the object grid files entries by.
class AiPhysicalComponentBase : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    AiPhysicalComponentBase* asPhysicalBase() final { return this; }
    i32 getType() const override { return componentSlot(AiPlugInType::Physical); }
    virtual f32 getBoundingRadius() = 0;
    // Hit points over the template's armour value (AiPhysicalInstance.h); whole by default.
    virtual f32 getHitPointFraction() { return 1.0f; }
    // The kind of target the object is.
    virtual CombatStrengthType getStrType() const { return CSTInfantry; }
    // The centre of the object's box in its own frame, the box, and the learned mass; none
    // by default.
    virtual Vec3 getCenter() { return {}; }
    virtual BoundingBox getBoundingBox() { return {}; }
    virtual f32 getMass() const { return 0.0f; }
    // Whether the object touches the ground (AiPhysicalInstance.h); false by default.
    virtual bool hasGroundContact() { return false; }
};

class AiPlugInInstance
{
public:
    explicit AiPlugInInstance(AiUnit* unit) : unit(unit) {}
    // Each kind gives its object back to its own pool.
    virtual ~AiPlugInInstance() = default;
    AiPlugInInstance(const AiPlugInInstance&) = delete;
    AiPlugInInstance& operator=(const AiPlugInInstance&) = delete;

    // The kind of the plug-in that made the instance: the unit files it there.
    virtual AiPlugInType getType() const = 0;
    // The component for the entry the handle names (ownSide: the unit's own side); null for
    // no component on that side, a stale handle or a failed allocation.
    virtual AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) = 0;
    // Once, after all of the unit's instances exist, in kind order.
    virtual void initialize() = 0;
    virtual void reset() {}
    virtual void update() {}
    // The instance as the unit kind's base, null when it is none (dynamic_cast's answer).
    virtual AiUnitInstanceBase* asUnitInstanceBase() { return nullptr; }

    AiUnit* getUnit() const { return unit; }

protected:
    AiUnit* unit; // not owned
};
// What the rest of the core reads of the unit instance: whether the unit's root object is a
// player-control object that takes part in the fight.
class AiUnitInstanceBase : public AiPlugInInstance
{
public:
    using AiPlugInInstance::AiPlugInInstance;
    AiPlugInType getType() const override { return AiPlugInType::Unit; }
    AiUnitInstanceBase* asUnitInstanceBase() final { return this; }
    virtual bool getRootPcoFlag() const = 0;

    // When the unit was last used by a bot (AI time); far in the past after a side change.
    f32 getLastUseTime() const { return lastUseTime; }
    void setLastUseTime(f32 time) { lastUseTime = time; }

    static constexpr f32 NeverUsed = -1000.0f;

private:
    f32 lastUseTime = NeverUsed;
};
// What the behaviours read of a unit component: the unit's battle strengths as the side
// sees them, the soldier's vehicle, and the unit instance's flags.
class AiUnitComponentBase : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    AiUnitComponentBase* asUnitBase() final { return this; }
    i32 getType() const override { return componentSlot(AiPlugInType::Unit); }
    // The strength against a combat strength type; 0 for a type outside the six.
    virtual f32 getBattleStrength(i32 type) const = 0;
    // The side's entry of the soldier's vehicle; NoAiHandle for none.
    virtual AiHandle getVehicleEntry(i32 side) const = 0;
    // The unit instance's root player-control flag; false without the instance.
    virtual bool getRootPcoFlag() const = 0;
    // The Unit plug-in's hasExposedSoldier; false without it.
    virtual bool hasExposedSoldier() const = 0;
    // The unit instance's last use by a bot (AI time); NeverUsed without the instance.
    virtual f32 getLastUseTime() const;
};

// A component as the given class, null when it is another: dynamic_cast's answer, for the
// kinds' common bases by one call.
template <typename Component> Component* componentAs(AiPlugInComponent* c)
{
    if (!c) return nullptr;
    if constexpr (std::is_same_v<Component, AiPlugInComponent>)
        return c;
    else if constexpr (std::is_same_v<Component, AiPhysicalComponentBase>)
        return c->asPhysicalBase();
    else if constexpr (std::is_same_v<Component, AiMobileComponentBase>)
        return c->asMobileBase();
    else if constexpr (std::is_same_v<Component, AiArmamentComponentBase>)
        return c->asArmamentBase();
    else if constexpr (std::is_same_v<Component, AiUnitComponentBase>)
        return c->asUnitBase();
    else
        return dynamic_cast<Component*>(c);
}

// The entry's component of the kind as the given class; null when it has none or another.
template <typename Component>
Component* entryComponent(AiUnitEntry* entry, AiPlugInType kind)
{
    return entry ? componentAs<Component>(entry->getComponent(componentSlot(kind))) : nullptr;
}

// An instance as T, the unit kind's base or a final class (compared by its dynamic type):
// dynamic_cast's answer without the search through the hierarchy.
template <typename T> T* instanceAs(AiPlugInInstance* instance)
{
    if (!instance) return nullptr;
    if constexpr (std::is_same_v<T, AiUnitInstanceBase>)
        return instance->asUnitInstanceBase();
    else
    {
        static_assert(std::is_final_v<T>);
        return typeid(*instance) == typeid(T) ? static_cast<T*>(instance) : nullptr;
    }
}
} // namespace vesk::tyr3::ai
