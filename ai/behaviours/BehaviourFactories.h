// The registry factory of a behaviour class constructed from (id, group, builder, curve,
// transition factors): the builder is made only for a variant the class's row lists.
//
//   const BehaviourFactory f = BehaviourRegistry::registerFactory(BBIdle::TypeName, &makeListedBehaviour<BBIdle>);
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "ai/BehaviourRegistry.h"

#include <new>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
template <class Behaviour>
IBehaviour* makeListedBehaviour(i32 id, const std::string& variant, i32 group, const std::vector<u8>&,
                                std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder(Behaviour::TypeName, variant, id);
    IBehaviour* made = new (std::nothrow) Behaviour(u8(id), u8(group), builder, std::move(curve), modifiers);
    checkAiAllocation(made);
    return made;
}
} // namespace vesk::tyr3::ai
