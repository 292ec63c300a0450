/*
 * Turns the two trigger actions into button values in the bot's inputs. Both entries first refresh
 * the current weapon's spread if the button fires, then test the condition that ends the action,
 * and then decide between pressing and releasing. The memory of an earlier press lies in the
 * action, not in the entry, so it carries over from one update to the next.
 */
#include "ai/plan/EntryTrigger.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiWeapon.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "input/PlayerInputSnapshot.h"

namespace vesk::tyr3::ai
{
namespace
{
const InterpreterEntryLink triggerLink("Trigger", [] { return (BAPInterpreterEntry*)new EntryTrigger; });
const InterpreterEntryLink continuousLink("TriggerContinously",
                                          [] { return (BAPInterpreterEntry*)new EntryTriggerContinously; });

bool isFireButton(i32 id)
{
    return id == i32(io::c_PIFire) || id == i32(io::c_PIAltFire);
}

// The weapon's spread before a fire button is written; false when the current index holds
// no weapon (the action fails).
bool updateSpreadBeforeFiring(i32 buttonId, IBot* bot)
{
    // Other buttons have no spread to update, and neither has an object without an armament or
    // with index -1; in these cases the press goes ahead. Only a selected slot that yields no
    // weapon returns false.
    if (!isFireButton(buttonId)) return true;
    AiArmamentComponentBase* armament = armamentOf(controlledObject(bot));
    if (!armament) return true;
    const i32 index = armament->getSelectedWeaponSlot();
    if (index == -1) return true;
    AiWeapon* weapon = armament->getWeapon(index);
    if (!weapon) return false;
    bool skip = false;
    const f32 factor = aimSpreadFactor(bot, &skip);
    // No target: the deviation stays as it was, but the button may still be written.
    if (skip) return true;
    IAISettings* settings = getAISettings();
    weapon->updateDeviation(settings ? settings->getBotSkill() : 0.0f, bot->getAimTime(), factor);
    return true;
}

// Sets both results and returns true, so that an entry can leave with a single return statement
// even when the action failed.
bool done(bool* ok, bool* finished, bool isOk, bool isFinished)
{
    *ok = isOk;
    *finished = isFinished;
    return true;
}
} // namespace

f32 aimSpreadFactor(IBot* bot, bool* skip)
{
    *skip = false;
    AiUnitEntry* own = controlledObject(bot);
    // Comes before the target lookup, so an aircraft without a target gets factor 0 and not a
    // skip.
    if (own && (own->getViewFlags() & AiUnitEntry::AircraftFlag)) return 0.0f;
    AiUnitEntry* target = lookupAiHandle(bot->getTargetHandle());
    if (!target)
    {
        *skip = true;
        return 0.0f;
    }
    if (!(target->getViewFlags() & AiUnitEntry::AircraftFlag)) return 0.0f;
    const bool steady = isResolvedObject(own) || (own && (own->getViewFlags() & AiUnitEntry::MovingUnitFlag));
    return steady ? 1.0f : 3.0f;
}

bool EntryTrigger::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTrigger", 61);
    auto* trigger = statementAs<BAPATrigger>(statement, ok, finished);
    if (!trigger) return false;
    const i32 button = trigger->getButtonId();
    // Runs ahead of the stop condition: an empty weapon slot fails the action even when it was
    // about to stop.
    if (!updateSpreadBeforeFiring(button, bot)) return done(ok, finished, false, true);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    if (conditionHolds(trigger->getStopCondition(), bot))
    {
        writePlanInput(inputs, button, 0.0f, PlanInputPrefix::Trigger);
        return done(ok, finished, true, true);
    }
    // The second half of a press. Update 1 finds the start condition true, writes 1 and sets the
    // flag; update 2 arrives here, writes 0, clears the flag and finishes. Testing the start
    // condition first would keep the button down for as long as it holds.
    if (trigger->isPressed())
    {
        writePlanInput(inputs, button, 0.0f, PlanInputPrefix::Trigger);
        trigger->setPressed(false);
        return done(ok, finished, true, true);
    }
    if (conditionHolds(trigger->getStartCondition(), bot))
    {
        writePlanInput(inputs, button, 1.0f, PlanInputPrefix::Trigger);
        trigger->setPressed(true);
        return done(ok, finished, true, false);
    }
    // Still waiting for the start condition; the button is written as released at each such
    // update.
    writePlanInput(inputs, button, 0.0f, PlanInputPrefix::Trigger);
    return done(ok, finished, true, false);
}

bool EntryTriggerContinously::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTriggerContinously", 60);
    auto* trigger = statementAs<BAPATriggerContinously>(statement, ok, finished);
    if (!trigger) return false;
    const i32 button = trigger->getButtonId();
    if (!updateSpreadBeforeFiring(button, bot)) return done(ok, finished, false, true);
    if (conditionHolds(trigger->getEndCondition(), bot)) return done(ok, finished, true, true);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    if (conditionHolds(trigger->getStartCondition(), bot))
    {
        writePlanInput(inputs, button, 1.0f, PlanInputPrefix::TriggerContinously);
        trigger->setPressed();
        return done(ok, finished, true, false);
    }
    BAPCondition* hold = trigger->getHoldCondition();
    // The hold condition works in reverse: the button stays down until it becomes true. With start
    // true once, then hold false, then hold true, the button gets 1, 1, 0. Without a hold
    // condition the button is down only while start holds.
    const bool keepDown = hold && trigger->isPressed() && !hold->evaluate(bot);
    writePlanInput(inputs, button, keepDown ? 1.0f : 0.0f, PlanInputPrefix::TriggerContinously);
    return done(ok, finished, true, false);
}
} // namespace vesk::tyr3::ai
