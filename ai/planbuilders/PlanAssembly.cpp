/*
 * Hands plan nodes over to a parent, or deletes them when that parent is missing, so a caller
 * gives up its children whichever way the call ends.
 */
#include "ai/planbuilders/PlanAssembly.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"

namespace vesk::tyr3::ai
{
void addToList(BAPFlowCList* list, BAPStatement* child)
{
    if (!child) return;
    if (list)
        list->addStatement(child);
    else
        deleteStatement(child);
}

namespace
{
BAPCondition* adoptChildren(BAPCompoundCondition* made, BAPCondition* a, BAPCondition* b)
{
    if (!checkAiAllocation(made))
    {
        // No compound exists to take the children, so they are freed here; a negation passes null
        // for b, and deleting null does nothing.
        delete a;
        delete b;
        return nullptr;
    }
    made->addCondition(a);
    if (b) made->addCondition(b);
    return made;
}
} // namespace

BAPCondition* conditionAnd(BAPCondition* a, BAPCondition* b)
{
    return adoptChildren(new BAPConAnd, a, b);
}

BAPCondition* conditionOr(BAPCondition* a, BAPCondition* b)
{
    return adoptChildren(new BAPConOr, a, b);
}

BAPCondition* conditionNot(BAPCondition* child)
{
    return adoptChildren(new BAPConNot, child, nullptr);
}
} // namespace vesk::tyr3::ai
