// The soldier's pose and sense actions. BAPASoldierPose makes a soldier take a pose, a fixed
// one or one its chooser picks from the bot's threat level (re-picked at most every 5 s, water
// overriding lying), and claims the crouch and lie inputs meanwhile; its entry asks the bot's
// pose handling for the pose while the apply condition holds and finishes once the soldier has
// it and the finish condition holds. BAPASense waits for its sense condition and then clears
// the bot's sense value, unless its skip condition ends it first. Without a bound entry both
// fail at once.
//
//   auto* lie = new BAPASoldierPose(BotPoseLying, new BAPConTrue, id);
//   auto* chosen = new BAPASoldierPose(1, 3, 5, 2, 0.0f, applyCondition, nullptr, id);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "foundation/BAPRandomizedParam.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BAPASoldierPose final : public BAPStatement, public BAPRandomizedParam
{
    KV_AI_POOLED_CLASS(BAPASoldierPose, 10)

public:
    // The crouch and lie inputs.
    static constexpr u64 PoseInputsMask = 0x30000000;

    // A fixed pose; the conditions are adopted.
    BAPASoldierPose(i32 pose, BAPCondition* applyCondition, i32 id);
    BAPASoldierPose(i32 pose, BAPCondition* applyCondition, BAPCondition* finishCondition, i32 id);
    // A chosen pose: low at or below the threshold where the area value reaches alignLimit,
    // lowAligned where it does not, high above the threshold. Either condition may be null.
    BAPASoldierPose(i32 low, i32 high, i32 thresholdScale, i32 lowAligned, f32 alignLimit,
                    BAPCondition* applyCondition, BAPCondition* finishCondition, i32 id);
    ~BAPASoldierPose() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTSoldierPose; }
    bool executesItself() const override { return false; }

    BAPCondition* getApplyCondition() const { return applyCondition; }
    BAPCondition* getFinishCondition() const { return finishCondition; }

private:
    BAPCondition* applyCondition;
    BAPCondition* finishCondition;
};

class BAPASense final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPASense, 5)

public:
    // Adopts both conditions.
    BAPASense(BAPCondition* senseCondition, BAPCondition* skipCondition, i32 id);
    ~BAPASense() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    u64 getControlMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTSense; }
    bool executesItself() const override { return false; }

    BAPCondition* getSenseCondition() const { return senseCondition; }
    BAPCondition* getSkipCondition() const { return skipCondition; }

private:
    BAPCondition* senseCondition;
    BAPCondition* skipCondition;
};
} // namespace vesk::tyr3::ai
