// What the vehicle-change, medic and scout behaviours tell their plan builders. A builder
// that makes such plans is a PlanBuilderBase that also implements the interface; the
// behaviour finds it with a cast of its builder:
//
//   if (auto* change = dynamic_cast<IChangePlanBuilder*>(planBuilder))
//       change->setTarget(bot, place, sameVehicle);          // enables the builder for the bot
//
// Each setter records the value for the bot and enables the builder for it.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBot;

// "BBPChange", "BBPChangeLandingCraft", "BBPChangeTeleport": the place to go to, and whether
// it belongs to the vehicle the bot is in (false also sends the bot out of the vehicle).
class IChangePlanBuilder
{
public:
    virtual ~IChangePlanBuilder() = default;
    virtual void setTarget(IBot* bot, AiHandle place, bool sameVehicle) = 0;
};

// "BBPMedicAssist": the unit to treat (0: none) and the index of the healing weapon in the
// armament's list (-1: none).
class IMedicPlanBuilder
{
public:
    virtual ~IMedicPlanBuilder() = default;
    virtual void setPatient(IBot* bot, AiHandle patient, i32 weaponIndex) = 0;
};

// "BBPScout", "BBPScoutInfantery": the direction to look along (normalised by the builder; a
// zero vector stays zero).
class IScoutPlanBuilder
{
public:
    virtual ~IScoutPlanBuilder() = default;
    virtual void setScoutDirection(IBot* bot, const Vec3& direction) = 0;
};
} // namespace vesk::tyr3::ai
