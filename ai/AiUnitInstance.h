// The combat value of one AI unit. The unit instance holds the unit's battle strengths per
// combat strength type (filled from its weapons by the armament instance) and its strategic
// strengths (from the Unit plug-in, or for a soldier from his kit), and answers which
// vehicle a soldier sits in and who occupies a vehicle. Every side entry gets a unit
// component, which scales those strengths by the unit's condition (health and ammunition)
// as that side sees it.
//
//   auto* c = static_cast<AiUnitComponent*>(entry->getComponent(componentSlot(AiPlugInType::Unit)));
//   f32 against = c->getScaledBattleStrengths()[CSTHeavyArmour];
#pragma once

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"

#include <array>
#include <limits>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class KitTemplate;
class UnitPlugIn;

class AiUnitInstance final : public AiUnitInstanceBase
{
    KV_AI_POOLED_CLASS(AiUnitInstance, 20)
public:
    static constexpr i32 StrategicCount = 2;

    AiUnitInstance(AiUnit* unit, UnitPlugIn* plugIn);

    // A unit component for every side.
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // The plug-in's strengths learned once; the strategic strengths from the soldier's kit
    // template, else from the plug-in.
    void initialize() override;
    void reset() override { initialize(); }

    // Whether a player sits in the first player control object at or above the unit's object.
    bool getRootPcoFlag() const override;
    // The unit of the player sitting in that player control object; null when it is free.
    AiUnit* getOccupantUnit() const;
    // For a soldier: the unit of the first player control object above him; else null.
    AiUnit* getVehicleUnit() const;

    // The AI's kit template of the soldier's kit (by the kit object's template name); null
    // for no soldier, no kit object or a kit the AI does not know. kitObjectFound tells
    // whether the soldier's kit object exists as a SimpleObject.
    static KitTemplate* kitTemplateOf(world::IObject* soldier, bool* kitObjectFound = nullptr);

    UnitPlugIn* getPlugIn() const { return plugIn; }
    const std::array<i32, CSTNumberOfTypes>& getBattleStrengths() const { return battleStrengths; }
    void setBattleStrengths(const std::array<i32, CSTNumberOfTypes>& values) { battleStrengths = values; }
    const std::array<i32, StrategicCount>& getStrategicStrengths() const { return strategicStrengths; }

private:
    UnitPlugIn* plugIn; // not owned
    std::array<i32, CSTNumberOfTypes> battleStrengths{};
    std::array<i32, StrategicCount> strategicStrengths{};
};

class AiUnitComponent final : public AiUnitComponentBase
{
    KV_AI_POOLED_CLASS(AiUnitComponent, 20)
public:
    // Takes its first reading at the AI clock's time.
    explicit AiUnitComponent(AiUnitEntry* entry);

    // The rating from health and ammunition, and the strengths scaled by it.
    void update(f32 time) override;

    // Share of the unit's initial rounds left, computed at most once per time; 1 without an
    // armament, with unlimited rounds or without a learned weapon count.
    f32 computeAmmoRating(f32 time);
    // The side's entry of the occupant's unit, of the soldier's vehicle; NoAiHandle for none.
    AiHandle getOccupantEntry(i32 side) const;
    AiHandle getVehicleEntry(i32 side) const override;
    f32 getBattleStrength(i32 type) const override
    {
        return type >= 0 && type < CSTNumberOfTypes ? scaledBattleStrengths[size_t(type)] : 0.0f;
    }
    bool getRootPcoFlag() const override;
    bool hasExposedSoldier() const override;

    f32 getRating() const { return rating; }
    f32 getAmmoRating() const { return ammoRating; }
    const std::array<f32, CSTNumberOfTypes>& getScaledBattleStrengths() const
    {
        return scaledBattleStrengths;
    }
    const std::array<f32, AiUnitInstance::StrategicCount>& getScaledStrategicStrengths() const
    {
        return scaledStrategicStrengths;
    }

private:
    AiUnitInstance* instance() const;

    std::array<f32, CSTNumberOfTypes> scaledBattleStrengths{};
    std::array<f32, AiUnitInstance::StrategicCount> scaledStrategicStrengths{};
    f32 rating = 1.0f;
    f32 ammoRating = 1.0f;
    f32 ammoRatingTime = std::numeric_limits<f32>::lowest();
};
} // namespace vesk::tyr3::ai
