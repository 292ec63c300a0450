/*
 * Assembles two small plan pieces, a reload press and an empty-magazine condition, and reads speed
 * and map number from a mobile part with a fallback for null.
 */
#include "ai/planbuilders/FirePlanParts.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "ai/AiMobileInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/BAPVariables.h"

namespace vesk::tyr3::ai
{
BAPStatement* fpReloadPress(i32 id)
{
    return fpMake<BAPATrigger>(FpReloadInput, fpMake<BAPConTrue>(), fpMake<BAPConFalse>(), FpReloadMask, id);
}

BAPCondition* fpMagazineEmpty(PlanNodeList& nodes, BAPVariableWeapon* weapon)
{
    // The 0 that the ammunition is compared with is a variable owned by nodes, so that list has to
    // outlive the condition's use.
    return fpMake<BAPConWeaponMagAmmo>(weapon, makeOwnedVariable<BAPVariableInt>(nodes, 0), false);
}

// Asks the part itself, where partMaxSpeed goes to the unit's template.
f32 mobileMaxSpeed(const AiMobileComponentBase* mobile)
{
    return mobile ? mobile->getMaxSpeed() : 0.0f;
}

i32 mobileVehicleNumber(const AiMobileComponentBase* mobile)
{
    return mobile ? mobile->getVehicleNumber() : -1;
}
} // namespace vesk::tyr3::ai
