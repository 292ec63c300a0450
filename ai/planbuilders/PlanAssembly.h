// Small helpers of the plan builders' tree assembly: pooled plan objects made with their
// allocation checked, and children added to a list node that may be missing.
//
//   auto* serial = makePlanObject<BAPFlowCSerial>(planId);          // null, logged, on failure
//   addToList(serial, makePlanObject<BAPAResetControls>(true, false, true, planId));
//   BAPCondition* low = makeNot(makePlanObject<BAPConObjectExists>(target));
#pragma once

#include "AIInterfaces/AiFixedPool.h"

#include <utility>

namespace vesk::tyr3::ai
{
class BAPCondition;
class BAPFlowCList;
class BAPStatement;

// A pooled plan object; null (logged "AI::Allocation failed") when it could not be allocated.
template <class T, class... Args> T* makePlanObject(Args&&... args)
{
    T* made = new T(std::forward<Args>(args)...);
    checkAiAllocation(made);
    return made;
}

// Not(child); the child is deleted when the Not cannot be made.
BAPCondition* makeNot(BAPCondition* child);
// Adds the child (null: nothing) to the list; without a list the child is deleted.
void addToList(BAPFlowCList* list, BAPStatement* child);
} // namespace vesk::tyr3::ai
