// Button presses of a bot: BAPATrigger presses a button for one update once its start
// condition holds and finishes at the next; BAPATriggerContinously holds a button while its
// start condition holds (and, once pressed, while its hold condition does not) until its end
// condition holds. The "Trigger" and "TriggerContinously" interpreter entries do the work;
// their own execute fails.
//
//   auto* fire = new BAPATrigger(io::c_PIFire, aimed, targetGone, planInputMask(io::c_PIFire), id);
//   auto* hold = new BAPATriggerContinously(io::c_PIFire, aimed, nullptr, targetGone, mask, id);
//
// A condition left null (a failed allocation) never holds.
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

// True when the condition is there and holds for the bot.
bool conditionHolds(BAPCondition* condition, IBot* bot);

class BAPATrigger final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPATrigger, 10)

public:
    // Adopts both conditions.
    BAPATrigger(i32 buttonId, BAPCondition* startCondition, BAPCondition* stopCondition, u64 controlMask,
                i32 id);
    ~BAPATrigger() override;

    // Without an entry: ok false, finished true, not handled.
    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTrigger; }
    bool executesItself() const override { return false; }
    // "Pushed button with id '<id>'" at levels other than 0; level 0 leaves out as it was.
    void getDebugText(i32 level, std::string* out) const override;

    i32 getButtonId() const { return buttonId; }
    BAPCondition* getStartCondition() const { return startCondition; }
    BAPCondition* getStopCondition() const { return stopCondition; }
    // Set by the entry when it pressed the button, cleared when it released it after the press.
    bool isPressed() const { return pressed; }
    void setPressed(bool on) { pressed = on; }

private:
    i32 buttonId;
    BAPCondition* startCondition;
    BAPCondition* stopCondition;
    bool pressed = false;
};

class BAPATriggerContinously final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPATriggerContinously, 10)

public:
    // Adopts the conditions; holdCondition may be null.
    BAPATriggerContinously(i32 buttonId, BAPCondition* startCondition, BAPCondition* holdCondition,
                           BAPCondition* endCondition, u64 controlMask, i32 id);
    ~BAPATriggerContinously() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTriggerContinously; }
    bool executesItself() const override { return false; }

    i32 getButtonId() const { return buttonId; }
    BAPCondition* getStartCondition() const { return startCondition; }
    BAPCondition* getHoldCondition() const { return holdCondition; }
    BAPCondition* getEndCondition() const { return endCondition; }
    // Set at the first press and never cleared.
    bool isPressed() const { return pressed; }
    void setPressed() { pressed = true; }

private:
    i32 buttonId;
    BAPCondition* startCondition;
    BAPCondition* holdCondition;
    BAPCondition* endCondition;
    bool pressed = false;
};
} // namespace vesk::tyr3::ai
