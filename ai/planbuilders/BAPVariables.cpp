/*
 * Carries out the integer addition and the less-than tests on plan variables; a test applies its
 * updates before comparing, so evaluating it can change the records.
 */
#include "ai/planbuilders/BAPVariables.h"

namespace vesk::tyr3::ai
{
BAPVariableInt* makeOwnedVariableInt(PlanNodeList& owner, const i32& value, void* extra)
{
    return makeOwnedVariable<BAPVariableInt>(owner, value, extra);
}

void BAPVariableAdd::apply()
{
    if (!target || !a || !b) return;
    // Added as unsigned because signed overflow is undefined: 2147483647 + 1 becomes -2147483648.
    target->value = i32(u32(b->value) + u32(a->value));
}

BAPConVariableLess::~BAPConVariableLess()
{
    delete firstUpdate;
    delete secondUpdate;
}

bool BAPConVariableLess::evaluate(IBot*)
{
    if (firstUpdate) firstUpdate->apply();
    if (secondUpdate) secondUpdate->apply();
    return a && b && a->value < b->value;
}

BAPConVariableLessFloat::~BAPConVariableLessFloat()
{
    delete updateA;
    delete updateB;
}

bool BAPConVariableLessFloat::evaluate(IBot*)
{
    if (updateA) updateA->apply();
    if (updateB) updateB->apply();
    return a && b && a->value < b->value;
}
} // namespace vesk::tyr3::ai
