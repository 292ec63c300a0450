/*
 * Manages the children of a compound condition, dropping nulls on entry so that the destructor and
 * the evaluators can use every entry unchecked.
 */
#include "AIBotActionPlan/BAPCondition.h"

namespace vesk::tyr3::ai
{
BAPCompoundCondition::~BAPCompoundCondition()
{
    for (BAPCondition* child : children)
        delete child;
}

void BAPCompoundCondition::adopt(BAPCondition* child)
{
    if (!child) return;
    child->setParent(this);
    children.push_back(child);
}

i32 BAPCompoundCondition::addCondition(BAPCondition* child)
{
    adopt(child);
    return i32(children.size());
}
} // namespace vesk::tyr3::ai
