// The registry factory of a behaviour class constructed from the registry's words (id, group,
// builder, bit list when the class takes one, curve, transition factors): the builder is made
// only for a variant the type's row lists, and a failed allocation is logged. The type name is
// the class's TypeName or, for classes without one, the second template argument.
//
//   const BehaviourFactory f = BehaviourRegistry::registerFactory(BBIdle::TypeName, &makeListedBehaviour<BBIdle>);
//   const BehaviourFactory g = BehaviourRegistry::registerFactory("BBRoam", &makeListedBehaviour<BBRoam, roamName>);
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "ai/BehaviourRegistry.h"

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace vesk::tyr3::ai
{
template <class Behaviour>
IBehaviour* makeNamedListedBehaviour(const char* typeName, i32 id, const std::string& variant, i32 group,
                                     const std::vector<u8>& bits, std::shared_ptr<UtilityCurve> curve,
                                     const f32* modifiers)
{
    PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder(typeName, variant, id);
    IBehaviour* made = nullptr;
    if constexpr (std::is_constructible_v<Behaviour, u8, u8, PlanBuilderBase*, const std::vector<u8>&,
                                          std::shared_ptr<UtilityCurve>, const f32*>)
        made = new (std::nothrow) Behaviour(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
    else
        made = new (std::nothrow) Behaviour(u8(id), u8(group), builder, std::move(curve), modifiers);
    checkAiAllocation(made);
    return made;
}

template <class Behaviour>
IBehaviour* makeListedBehaviour(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                                std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    return makeNamedListedBehaviour<Behaviour>(Behaviour::TypeName, id, variant, group, bits, std::move(curve),
                                               modifiers);
}

template <class Behaviour, const char* TypeName>
IBehaviour* makeListedBehaviour(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                                std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    return makeNamedListedBehaviour<Behaviour>(TypeName, id, variant, group, bits, std::move(curve), modifiers);
}
} // namespace vesk::tyr3::ai
