// Walks over a built plan tree: every statement under a root (list children, both branches of
// an If, the body of a While, the wrapped statement of a wrapper), the statements of one kind,
// and the condition types under a condition.
#pragma once

#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPCondition.h"
#include "AIBotActionPlan/BAPConShared.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"

#include <vector>

namespace behaviourtest
{
using namespace vesk::tyr3::ai;

inline void collect(BAPStatement* s, std::vector<BAPStatement*>& out)
{
    if (!s) return;
    out.push_back(s);
    if (auto* list = dynamic_cast<BAPFlowCList*>(s))
        for (BAPStatement* c : list->getChildren())
            collect(c, out);
    else if (auto* branch = dynamic_cast<BAPFlowCIf*>(s))
    {
        collect(branch->getThenBranch(), out);
        collect(branch->getElseBranch(), out);
    }
    else if (auto* loop = dynamic_cast<BAPFlowCWhile*>(s))
        collect(loop->getBody(), out);
    else if (auto* info = dynamic_cast<BAPInfoWrapper*>(s))
        collect(info->getWrapped(), out);
    else if (auto* finished = dynamic_cast<BAPFinishedWrapper*>(s))
        collect(finished->getWrapped(), out);
}

// Every statement of the tree of the kind, depth first.
template <class T> std::vector<T*> statementsOf(BAPStatement* root)
{
    std::vector<BAPStatement*> all;
    collect(root, all);
    std::vector<T*> found;
    for (BAPStatement* s : all)
        if (auto* t = dynamic_cast<T*>(s)) found.push_back(t);
    return found;
}

// The condition type ids under c, depth first (a shared leader's child included).
inline void conditionTypes(BAPCondition* c, std::vector<i32>& out)
{
    if (!c) return;
    out.push_back(c->getType());
    if (auto* shared = dynamic_cast<BAPConShared*>(c)) conditionTypes(shared->getChild(), out);
    if (auto* compound = dynamic_cast<BAPCompoundCondition*>(c))
        for (BAPCondition* k : compound->getChildren())
            conditionTypes(k, out);
}

inline std::vector<i32> conditionTypes(BAPCondition* c)
{
    std::vector<i32> out;
    conditionTypes(c, out);
    return out;
}
} // namespace behaviourtest
