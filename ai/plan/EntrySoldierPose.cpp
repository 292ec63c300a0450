/*
 * Runs the soldier pose and sense actions, which wait on conditions over several updates. The pose
 * entry picks a pose anew at each call, compares it with the one the soldier has, and requests a
 * change until they agree. The sense entry tests two conditions in a fixed order before it clears
 * the bot's sense value. Neither entry stores progress: each call judges the situation afresh.
 */
#include "ai/plan/EntrySoldierPose.h"

#include "ai/AiWorld.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"

namespace vesk::tyr3::ai
{
namespace
{
const InterpreterEntryLink soldierPoseLink("SoldierPose",
                                           [] { return (BAPInterpreterEntry*)new EntrySoldierPose; });
const InterpreterEntryLink senseLink("Sense", [] { return (BAPInterpreterEntry*)new EntrySense; });
} // namespace

bool EntrySoldierPose::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntrySoldierPose", 33);
    auto* action = statementAs<BAPASoldierPose>(statement, ok, finished);
    if (!action) return false;
    AiUnitEntry* soldier = controlledObject(bot);
    if (!soldier)
    {
        *ok = false;
        *finished = false;
        return false;
    }
    IAiWorld* world = aiWorld();
    // Without a world the area value counts as 0. As the choice is repeated at each update, the
    // wanted pose can change while the soldier is still taking up an earlier one.
    const i32 pose =
        chooseMovePose(*action, bot, world ? world->getBotAreaValue(1, bot) : 0.0f, soldier->getPosition());
    *ok = true;
    if (soldier->getPose() == pose)
    {
        // A missing finish condition counts as met, so the action ends as soon as the pose
        // matches.
        BAPCondition* finish = action->getFinishCondition();
        *finished = !finish || conditionHolds(finish, bot);
        return true;
    }
    // While the apply condition fails nothing is requested, yet the action stays ok and unfinished
    // and tries again at the next update.
    if (conditionHolds(action->getApplyCondition(), bot)) bot->requestPose(u32(pose));
    *finished = false;
    return true;
}

bool EntrySense::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntrySense", 61);
    auto* action = statementAs<BAPASense>(statement, ok, finished);
    if (!action) return false;
    *ok = true;
    // Tested before the sense condition: when both hold, the action ends and the sense value is
    // left alone.
    if (conditionHolds(action->getSkipCondition(), bot))
    {
        *finished = true;
        return true;
    }
    if (!conditionHolds(action->getSenseCondition(), bot))
    {
        *finished = false;
        return true;
    }
    bot->setSenseValue(0.0f);
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
