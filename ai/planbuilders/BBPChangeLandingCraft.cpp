#include "ai/planbuilders/BBPChangeLandingCraft.h"

#include "ai/BehaviourRegistry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory landingCraftBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPChangeLandingCraft",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPChangeLandingCraft(planId); });
} // namespace

BBPChangeLandingCraft::BBPChangeLandingCraft(i32 planId) : BBPChange(planId, "BBPChangeLandingCraft") {}

BAPStatement* BBPChangeLandingCraft::build(IBot* bot)
{
    BAPStatement* result = nullptr;
    i32 key = 0;
    if (!beginInPlace(bot, result, key)) return result;
    const i32 i = indexOf(bot);
    const AiHandle place = target[i];
    return finish(wrapPlace(place, sameVehicle[i] ? makeSelectTree(place, key) : makeUseTree(place)));
}
} // namespace vesk::tyr3::ai
