// Small helpers of the plan builders' tree assembly: pooled plan objects made with their
// allocation checked, children added to a list node that may be missing, and compound
// conditions that take their children over.
//
//   auto* serial = makePlanObject<BAPFlowCSerial>(planId);          // null, logged, on failure
//   addToList(serial, makePlanObject<BAPAResetControls>(true, false, true, planId));
//   BAPCondition* low = conditionNot(makePlanObject<BAPConObjectExists>(target));
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace vesk::tyr3::ai
{
class BAPFlowCList;

// The plan objects among a failed constructor's arguments.
template <class A> void dropPlanObject(A& arg)
{
    using P = std::decay_t<A>;
    if constexpr (std::is_convertible_v<P, BAPStatement*>)
        deleteStatement(arg);
    else if constexpr (std::is_convertible_v<P, BAPCondition*>)
        delete arg;
}
// A pooled plan object: the allocation is checked and logged, and when it fails the
// statements and conditions handed to the constructor are deleted; null then.
template <class T, class... Args> T* makePlanObject(Args&&... args)
{
    T* made = new T(std::forward<Args>(args)...);
    if (checkAiAllocation(made)) return made;
    (dropPlanObject(args), ...);
    return nullptr;
}
// Appends child to list; deletes child when there is no list. A null child is skipped.
void addToList(BAPFlowCList* list, BAPStatement* child);
// The list with the children appended in order; without a list (its allocation failed) the
// children are deleted and null is answered.
template <class List> List* listOf(List* list, std::initializer_list<BAPStatement*> children)
{
    for (BAPStatement* child : children)
        addToList(list, child);
    return list;
}
// The compound condition with the children in order; null (children deleted) when it fails.
BAPCondition* conditionAnd(BAPCondition* a, BAPCondition* b);
BAPCondition* conditionOr(BAPCondition* a, BAPCondition* b);
BAPCondition* conditionNot(BAPCondition* child);
} // namespace vesk::tyr3::ai
