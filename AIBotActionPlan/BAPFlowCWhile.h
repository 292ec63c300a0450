// A loop: runs its body while its condition holds and ends (ok, finished) at the first test
// that finds the condition false; it never finishes while the condition holds. With
// testBetweenIterations the condition is tested only before the body starts an iteration,
// without it before every call of the body. ok is what the body left.
//
//   auto* loop = new BAPFlowCWhile(new BAPConObjectExists(target), fireBurst, planId);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BAPFlowCWhile : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPFlowCWhile, 10)

public:
    // Adopts condition and body. Without either (a failed allocation) the loop ends at once.
    BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, i32 id);
    BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, bool testBetweenIterations, i32 id);
    ~BAPFlowCWhile() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    // The body's mask.
    u64 getControlMask() const override;
    BAPStatementType getType() const override { return BAPSTWhile; }
    void listMovementPoints(std::vector<Vec3>& out) const override;
    bool executesItself() const override { return true; }

    BAPStatement* getBody() const { return body; }
    BAPCondition* getCondition() const { return condition; }

private:
    BAPCondition* condition;
    BAPStatement* body;
    bool testNext = true;
    bool testBetweenIterations;
};
} // namespace vesk::tyr3::ai
