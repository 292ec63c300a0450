/*
 * Lets a bot take a place by pressing one input at once, a seat's select key or use, with no
 * movement in the tree.
 */
#include "ai/planbuilders/BBPChangeLandingCraft.h"

#include "ai/BehaviourRegistry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Initialising this constant registers the builder; the factory returns null when allocation
// fails.
const PlanBuilderFactory landingCraftBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPChangeLandingCraft",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPChangeLandingCraft(planId); });
} // namespace

BBPChangeLandingCraft::BBPChangeLandingCraft(i32 planId) : BBPChange(planId, "BBPChangeLandingCraft") {}

BAPStatement* BBPChangeLandingCraft::assembleInPlace(IBot*, AiHandle place, i32 key, bool sameVehicle)
{
    return sameVehicle ? makeSelectTree(place, key) : makeUseTree(place);
}
} // namespace vesk::tyr3::ai
