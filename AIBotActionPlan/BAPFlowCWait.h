// Waits until its condition holds: finished is the condition's value at each call, ok is
// always true. Drives no controls, so it never collides inside a Parallel.
//
//   auto* wait = new BAPFlowCWait(new BAPConTime(...), planId);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BAPFlowCWait : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPFlowCWait, 10)

public:
    // Adopts the condition. Without one (a failed allocation) there is nothing to wait for:
    // the Wait finishes at once.
    BAPFlowCWait(BAPCondition* condition, i32 id);
    ~BAPFlowCWait() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    u64 getControlMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTWait; }
    bool executesItself() const override { return true; }

private:
    BAPCondition* condition;
};
} // namespace vesk::tyr3::ai
