/*
 * Chooses one of two branches by a condition and keeps that choice between calls until the branch
 * reports finished. The current branch pointer holds this state: null means the next call tests
 * the condition. Masks and movement points cover both branches, since either may be chosen later.
 */
#include "AIBotActionPlan/BAPFlowCIf.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
BAPFlowCIf::BAPFlowCIf(BAPCondition* condition, BAPStatement* thenBranch, BAPStatement* elseBranch, i32 id,
                       bool reevaluateEveryCall)
    : BAPStatement(id), condition(condition), thenBranch(thenBranch), elseBranch(elseBranch),
      reevaluateEveryCall(reevaluateEveryCall)
{
    if (condition) condition->setParent(this);
    if (thenBranch) thenBranch->setParent(this);
    if (elseBranch) elseBranch->setParent(this);
}

BAPFlowCIf::~BAPFlowCIf()
{
    delete condition;
    delete thenBranch;
    delete elseBranch;
}

u64 BAPFlowCIf::getControlMask() const
{
    return (thenBranch ? thenBranch->getControlMask() : 0) | (elseBranch ? elseBranch->getControlMask() : 0);
}

void BAPFlowCIf::listMovementPoints(std::vector<Vec3>& out) const
{
    if (thenBranch) thenBranch->listMovementPoints(out);
    if (elseBranch) elseBranch->listMovementPoints(out);
}

bool BAPFlowCIf::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPFlowCIf", 85);
    if (reevaluateEveryCall || !currentBranch)
    {
        currentBranch = condition && condition->evaluate(bot) ? thenBranch : elseBranch;
        // Without a condition the line above has picked elseBranch, so the missing condition is
        // checked too; otherwise the else branch would run.
        if (!condition || !currentBranch)
        {
            currentBranch = nullptr;
            *ok = true;
            *finished = true;
            return true;
        }
    }
    bot->onIdle();
    executeThroughInterpreter(currentBranch, bot, ok, finished);
    // Makes the next call choose afresh: a branch needing three calls has the condition tested at
    // call 1 and again at call 4, unless every call re-evaluates.
    if (*finished) currentBranch = nullptr;
    return true;
}

void BAPFlowCIf::getDebugText(i32, std::string* out) const
{
    if (!out) return;
    if (currentBranch)
        *out = std::string("If, currently executing ") + (currentBranch == thenBranch ? "Then" : "Else") +
               " block...";
    else
        *out = "If, now about to test condition...";
}
} // namespace vesk::tyr3::ai
