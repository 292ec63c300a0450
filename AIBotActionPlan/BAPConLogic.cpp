/*
 * Combines the answers of child conditions into one, asking children in list order and only as far
 * as the result needs. Null children never enter the list, so the loops call each child unchecked.
 */
#include "AIBotActionPlan/BAPConLogic.h"

#include "AIBotActionPlan/PlanTraceRing.h"

namespace vesk::tyr3::ai
{
BAPConNot::BAPConNot(BAPCondition* child)
{
    adopt(child);
}

i32 BAPConNot::addCondition(BAPCondition* child)
{
    if (children.empty()) adopt(child);
    return i32(children.size());
}

bool BAPConNot::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConNot", 70);
    // The empty test comes first because front() on an empty list is undefined.
    return !children.empty() && !children.front()->evaluate(bot);
}

bool BAPConAnd::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConAnd", 70);
    for (BAPCondition* child : children)
        if (!child->evaluate(bot)) return false;
    return true;
}

BAPConOr::BAPConOr(const std::list<BAPCondition*>& list)
{
    for (BAPCondition* child : list)
        adopt(child);
}

bool BAPConOr::evaluate(IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPConOr", 70);
    for (BAPCondition* child : children)
        if (child->evaluate(bot)) return true;
    return false;
}
} // namespace vesk::tyr3::ai
