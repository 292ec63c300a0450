// A branch by a condition. The condition is tested when no branch is current (or at every
// call with reevaluateEveryCall), and the chosen branch runs until it finishes; the If is
// finished exactly when its branch is. A chosen branch that is absent finishes the If at
// once. A branch left behind by a re-evaluation keeps its state.
//
//   auto* ifClose = new BAPFlowCIf(new BAPConObjectDistance(...), attack, approach, planId, false);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BAPFlowCIf : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPFlowCIf, 10)

public:
    // Adopts the condition and the present branches. Without a condition (a failed
    // allocation) the If finishes at once and runs nothing.
    BAPFlowCIf(BAPCondition* condition, BAPStatement* thenBranch, BAPStatement* elseBranch, i32 id,
               bool reevaluateEveryCall);
    ~BAPFlowCIf() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    // The then-branch's mask or the else-branch's (an absent branch counts 0).
    u64 getControlMask() const override;
    BAPStatementType getType() const override { return BAPSTIf; }
    void listMovementPoints(std::vector<Vec3>& out) const override;
    bool executesItself() const override { return true; }
    // "If, currently executing Then block..." (or Else) while a branch is current, else
    // "If, now about to test condition...".
    void getDebugText(i32 level, std::string* out) const override;

    BAPCondition* getCondition() const { return condition; }
    BAPStatement* getThenBranch() const { return thenBranch; }
    BAPStatement* getElseBranch() const { return elseBranch; }
    BAPStatement* getCurrentBranch() const { return currentBranch; }

private:
    BAPCondition* condition;
    BAPStatement* thenBranch;
    BAPStatement* elseBranch;
    BAPStatement* currentBranch = nullptr;
    bool reevaluateEveryCall;
};
} // namespace vesk::tyr3::ai
