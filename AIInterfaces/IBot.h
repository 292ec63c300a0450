// The bot as the rest of the AI sees it: one bot drives one player through the same player
// inputs a human's controls set. The bot manager makes bots; everything else reaches a bot
// through this interface. Operations keep the bot's slot order; the numbers in the comments
// are the slots.
//
// Other names of these operations (used by the plan, behaviour and builder code):
//   getLodLevel, getState                    = getControlMode
//   onPlanStep                               = onIdle
//   getBotId                                 = getIndex
//   isPlanSuspended                          = isDeadOrJustSpawned
//   setPlanTracing, getPlanState,
//   getPlanDebugger                          = enableScriptDebugger, getScriptDebugger
//   getPlanValues, getOwnedPlanObjects       = getPlanNodes
// Operations no slot of the bot holds follow the slots, under the plan code's names.
#pragma once

#include "AIInterfaces/PlanNode.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class BAPPlanState;
class IBAPInterpreter;

class IBot
{
public:
    // 0
    virtual ~IBot() = default;

    // 2: the level of detail, a BotLodLevel.
    virtual u32 getControlMode() const = 0;
    // 5: called by flow nodes before they run a child; the bot does nothing in it.
    virtual void onIdle() = 0;
    // 55: the bot's index in the bot manager.
    virtual u32 getIndex() const = 0;
    // 77: true while the bot's player is dead, and once more at the first call after it is
    // alive again; plans keep their place meanwhile.
    virtual bool isDeadOrJustSpawned() = 0;
    // 78: creates (on) or deletes (off) the bot's plan state.
    virtual void enableScriptDebugger(bool on) = 0;
    // 79: the plan state, null while tracing is off.
    virtual BAPPlanState* getScriptDebugger() = 0;
    // 80: the plan nodes the builders made for the bot's plans.
    virtual PlanNodeList* getPlanNodes() = 0;

    // The interpreter of the bot's current vehicle type; null before the bot is set up.
    virtual IBAPInterpreter* getInterpreter() const = 0;
};
} // namespace vesk::tyr3::ai
