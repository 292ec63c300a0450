#include "ai/planbuilders/PlanAssembly.h"

#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"

namespace vesk::tyr3::ai
{
BAPCondition* makeNot(BAPCondition* child)
{
    auto* no = makePlanObject<BAPConNot>();
    if (no) no->addCondition(child);
    else delete child;
    return no;
}

void addToList(BAPFlowCList* list, BAPStatement* child)
{
    if (list) list->addStatement(child);
    else deleteStatement(child);
}
} // namespace vesk::tyr3::ai
