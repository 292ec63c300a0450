/*
 * Turns a condition into a statement that holds a plan back, asking the condition anew at every
 * call and keeping no state of its own between calls.
 */
#include "AIBotActionPlan/BAPFlowCWait.h"

#include "AIBotActionPlan/BAPCondition.h"

namespace vesk::tyr3::ai
{
BAPFlowCWait::BAPFlowCWait(BAPCondition* condition, i32 id) : BAPStatement(id), condition(condition)
{
    if (condition) condition->setParent(this);
}

BAPFlowCWait::~BAPFlowCWait()
{
    delete condition;
}

bool BAPFlowCWait::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPFlowCWait", 55);
    *finished = !condition || condition->evaluate(bot);
    *ok = true;
    return true;
}
} // namespace vesk::tyr3::ai
