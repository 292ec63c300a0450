// Small pieces the fire builders assemble their plans from: a checked allocation, a negation,
// a list append that never leaks, the reload press and the empty-magazine test.
//
//   auto* loop = fpMake<BAPFlowCSerial>(id);                 // null (logged) after a failure
//   fpAdd(loop, fpMake<BAPFlowCIf>(fpMagazineEmpty(nodes, weapon), fpReloadPress(id), nullptr, id, false));
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/PlanNode.h"
#include "foundation/Types.h"

#include <utility>

namespace vesk::tyr3::ai
{
class BAPCondition;
class BAPFlowCList;
class BAPStatement;
template <class T> class BAPVariableValue;
class AiWeapon;
class AiMobileComponentBase;

// The reload input and its mask.
constexpr i32 FpReloadInput = 24;
constexpr u64 FpReloadMask = u64(1) << FpReloadInput;

// A pooled object, its allocation checked and logged; null when it failed.
template <class T, class... Args> T* fpMake(Args&&... args)
{
    T* made = new T(std::forward<Args>(args)...);
    checkAiAllocation(made);
    return made;
}

// The negation of child (deleted when the negation could not be made).
BAPCondition* fpNot(BAPCondition* child);
// Appends child to list; deletes child when there is no list.
void fpAdd(BAPFlowCList* list, BAPStatement* child);
// Presses and releases the reload input once.
BAPStatement* fpReloadPress(i32 id);
// True while the weapon's magazine is empty (its zero record goes into nodes).
BAPCondition* fpMagazineEmpty(PlanNodeList& nodes, BAPVariableValue<AiWeapon*>* weapon);
// The mobile part's top speed and search-map number; 0 and -1 without a part.
f32 mobileMaxSpeed(const AiMobileComponentBase* mobile);
i32 mobileVehicleNumber(const AiMobileComponentBase* mobile);
} // namespace vesk::tyr3::ai
