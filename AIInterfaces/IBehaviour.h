// A behaviour as the bot and its selector see it: per bot (by the bot's index) a utility,
// the utility at the last selection and a dirty flag. The behaviour classes derive from
// BehaviourBase, which adds think, getPlan, excludesObject and acceptsObject and hands plans
// to a plan builder (build, isEnabled, disable, enable); the bot's BehaviourSelector is an
// IBehaviour over one child per behaviour id.
//
//   if (selector->needsReselection(bot, 0.87f, 1.15f)) selector->select(bot);
//   IBehaviour* winner = selector->getActiveBehaviour();
//
// Other names of these operations (one name per operation; the others are aliases):
//   getScore                                 = getUtility
//   getCommittedScore                        = getSelectedUtility
//   commitScore, evaluate                    = select
//   isReselectRequested                      = isDirty
//   hasScoreChanged, rankingChanged          = hasUtilityChanged
//   getWinner                                = getActiveBehaviour
//   resetForBot                              = reset
//   update, urgency                          = think (BehaviourBase)
//   buildPlan                                = getPlan (BehaviourBase)
//   appliesTo, extraQuery                    = acceptsObject (BehaviourBase)
//   activatePlan / deactivatePlan /
//   isPlanActive                             = enable / disable / isEnabled (plan builder)
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBot;
class BehaviourBase;
class PlanBuilderBase;

class IBehaviour
{
public:
    // 0
    virtual ~IBehaviour() = default;
    // 1: the bot's current utility.
    virtual f32 getUtility(IBot* bot) = 0;
    // 2: the bot's utility at the last selection.
    virtual f32 getSelectedUtility(IBot* bot) = 0;
    // 3: keeps the current utility as the selected one and answers it.
    virtual f32 select(IBot* bot) = 0;
    // 4: a new selection is due for the bot.
    virtual bool isDirty(IBot* bot) = 0;
    // 5: the utility left the band [low, high] times the selected one.
    virtual bool hasUtilityChanged(IBot* bot, f32 low, f32 high) = 0;
    // 6
    virtual bool needsReselection(IBot* bot, f32 low, f32 high) = 0;
    // 7: the behaviour that is chosen (a plain behaviour answers itself).
    virtual IBehaviour* getActiveBehaviour() = 0;
    // 8: the bot's entries back to their start values.
    virtual void reset(IBot* bot) = 0;
};
} // namespace vesk::tyr3::ai
