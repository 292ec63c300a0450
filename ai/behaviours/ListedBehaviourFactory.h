// The factory of a behaviour class whose constructor takes the registry's words (id, group,
// builder, bit list, curve, modifiers): the builder is made only for a variant the type's row
// lists, and a failed allocation is logged.
//
//   const BehaviourFactory f = BehaviourRegistry::registerFactory("BBRoam", &makeListedBehaviour<BBRoam, roamName>);
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "ai/BehaviourRegistry.h"

#include <new>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
template <class Behaviour, const char* TypeName>
IBehaviour* makeListedBehaviour(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                                std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder(TypeName, variant, id);
    auto* behaviour = new (std::nothrow) Behaviour(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
    checkAiAllocation(behaviour);
    return behaviour;
}
} // namespace vesk::tyr3::ai
