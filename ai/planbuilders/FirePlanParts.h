// Small pieces the fire builders assemble their plans from: a checked allocation, the reload
// press and the empty-magazine test (negations and list appends: PlanAssembly.h).
//
//   auto* loop = fpMake<BAPFlowCSerial>(id);                 // null (logged) after a failure
//   addToList(loop, fpMake<BAPFlowCIf>(fpMagazineEmpty(nodes, weapon), fpReloadPress(id), nullptr, id, false));
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/PlanNode.h"
#include "ai/planbuilders/PlanAssembly.h"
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

// Presses and releases the reload input once.
BAPStatement* fpReloadPress(i32 id);
// True while the weapon's magazine is empty (its zero record goes into nodes).
BAPCondition* fpMagazineEmpty(PlanNodeList& nodes, BAPVariableValue<AiWeapon*>* weapon);
// The mobile part's top speed and search-map number; 0 and -1 without a part.
f32 mobileMaxSpeed(const AiMobileComponentBase* mobile);
i32 mobileVehicleNumber(const AiMobileComponentBase* mobile);
} // namespace vesk::tyr3::ai
