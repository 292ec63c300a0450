/*
 * Answers the strategic map's questions about the AI world. collect gathers handles from a side's
 * object grids, and read turns one handle into a flat record by asking the entry for its parts and
 * components. Handles are looked up again on each call, so an object that has gone since collect
 * is noticed by read. Nothing is cached between calls.
 */
#include "ai/strategic/StrategicMapObjects.h"

#include "AIInterfaces/AiMovementParts.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitEntries.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWorld.h"
#include "ai/CoverPlugIn.h"

namespace vesk::tyr3::ai
{
namespace
{
// Takes out the entries of destroyed and nearly destroyed objects.
struct WeakObjects final : AiObjectFilter
{
    // An entry without a physical component counts as 1.0 and so is never taken out.
    bool accept(AiUnitEntry* entry) override { return AiWorldMapObjects::healthOf(entry) < 0.1f; }
};
} // namespace

f32 AiWorldMapObjects::healthOf(AiUnitEntry* entry)
{
    auto* physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    return physical ? physical->getHitPointFraction() : 1.0f;
}

// Goes through the side's unit grid first and then its other grid; a missing grid is skipped. The
// filter is handed over only when purging is asked for, since it is what removes entries from the
// grids.
void AiWorldMapObjects::collect(i32 sideIndex, bool purgeWeak, std::vector<AiHandle>& out)
{
    IAiWorld* w = aiWorld();
    if (!w) return;
    WeakObjects weak;
    for (bool unitGrid : {true, false})
        if (AiObjectGrid* grid = w->getGrid(sideIndex, unitGrid)) grid->listAll(out, nullptr, purgeWeak ? &weak : nullptr);
}

bool AiWorldMapObjects::read(AiHandle handle, StrategicMapObject& out)
{
    AiUnitEntry* entry = lookupAiHandle(handle);
    if (!entry) return false;
    // Clears what a reused record still holds from the previous object, because many fields below
    // are set only when the matching part exists. A handle that finds no entry returns earlier and
    // leaves the record untouched.
    out = StrategicMapObject{};
    out.position = entry->getPosition();
    out.health = healthOf(entry);
    out.side = entry->getSide();
    out.typeMask = entry->getInformationTypes();
    // Everything without the soldier bit counts as a vehicle here, whatever else its mask says.
    out.vehicle = (out.typeMask >> ITSoldier & 1u) == 0;
    if (AiMovementPart* movement = entry->getMovementPart()) out.unitKind = movement->getSearchMap();
    if (AiShapePart* shape = entry->getShapePart()) out.size = shape->getRadius();
    if (auto* base = dynamic_cast<AiUnitEntryBase*>(entry)) out.basicTemperature = base->getBasicTemperature();
    out.baseValue = out.basicTemperature;
    // What the side's knowledge of it is worth: whole for its own units, fading for the others.
    out.valueFactor = entry->getFreshness();
    // The flag is what tells a strength type that was read from one left at its default.
    if (auto* physical = entryComponent<AiPhysicalSideComponent>(entry, AiPlugInType::Physical))
    {
        out.hasStrengthType = true;
        out.strengthType = physical->getStrType();
        out.air = out.strengthType == CSTAir;
    }
    // The component on the entry decides whether there is cover at all; the amount comes from the
    // unit's plug-in. When the unit, its instance or the plug-in is missing, hasCover stays true
    // with a value of 0.0.
    if (entryComponent<AiCoverComponent>(entry, AiPlugInType::Cover))
    {
        out.hasCover = true;
        AiUnit* unit = entry->getUnit();
        auto* cover = unit ? dynamic_cast<AiCoverInstance*>(unit->getInstance(AiPlugInType::Cover)) : nullptr;
        out.cover = cover && cover->getPlugIn() ? cover->getPlugIn()->coverValue : 0.0f;
    }
    // Follows the same pattern as cover: mobile can be true with a top speed of 0.0 when the
    // plug-in cannot be reached.
    if (entryComponent<AiMobileComponentBase>(entry, AiPlugInType::Mobile))
    {
        out.mobile = true;
        AiUnit* unit = entry->getUnit();
        auto* mobile = unit ? instanceAs<AiMobileInstance>(unit->getInstance(AiPlugInType::Mobile)) : nullptr;
        out.maxSpeed = mobile && mobile->getPlugIn() ? mobile->getPlugIn()->maxSpeed : 0.0f;
    }
    // Strengths come from the component and are filled in even without a unit; only the player
    // control flag needs the unit's instance and is false without one.
    if (auto* component = entryComponent<AiUnitComponent>(entry, AiPlugInType::Unit))
    {
        out.hasUnit = true;
        const auto& strengths = component->getScaledBattleStrengths();
        std::copy(strengths.begin(), strengths.end(), out.strengths.begin());
        const auto& strategic = component->getScaledStrategicStrengths();
        std::copy(strategic.begin(), strategic.end(), out.strategicStrengths.begin());
        AiUnit* unit = entry->getUnit();
        auto* instance = unit ? instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
        out.rootPlayerControl = instance && instance->getRootPcoFlag();
    }
    return true;
}

void AiWorldMapObjects::setTemperature(AiHandle handle, f32 temperature)
{
    // The cast of a null entry gives null, so a handle that no longer finds anything is ignored.
    if (auto* base = dynamic_cast<AiUnitEntryBase*>(lookupAiHandle(handle))) base->setTemperature(temperature);
}

// Since nextOccupant always answers NoAiHandle, a walk over the occupants ends after this one.
AiHandle AiWorldMapObjects::firstOccupant(AiHandle handle, i32 side)
{
    auto* component = entryComponent<AiUnitComponent>(lookupAiHandle(handle), AiPlugInType::Unit);
    return component ? component->getOccupantEntry(side) : NoAiHandle;
}

// A negative index or a missing world gives 0, the same answer as a team value of 0.
i32 AiWorldMapObjects::getControlPointOwner(i32 index)
{
    IAiWorld* w = aiWorld();
    return w && index >= 0 ? w->getControlPointTeam(index) : 0;
}

// One shared object is enough: the class has no data of its own and asks aiWorld() anew where it
// needs the world.
AiWorldMapObjects& aiWorldMapObjects()
{
    static AiWorldMapObjects objects;
    return objects;
}
} // namespace vesk::tyr3::ai
