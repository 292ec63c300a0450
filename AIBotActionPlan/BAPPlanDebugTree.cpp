/*
 * Turns a plan into a tree of text nodes by walking the statements once, inside the constructor.
 * build fills a node and calls addChild for the nested statements, and addChild calls build again,
 * so the recursion follows the plan down to its leaves. The active mark travels down with it: a
 * node can be active only when its parent is. The collect methods walk the finished nodes in one
 * shared order, so entry i of the texts, depths and flags describes the same node.
 */
#include "AIBotActionPlan/BAPPlanDebugTree.h"

#include "AIBotActionPlan/BAPATrigger.h"

#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiWords.h"

#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
std::string typeText(BAPStatementType type)
{
    std::ostringstream out;
    out << type;
    return out.str();
}

// " Trig " or " NoTr " by the pressed flag, then "StrtT " or "StrtF " by the start condition now.
std::string triggerText(bool pressed, BAPCondition* start, IBot* bot)
{
    return std::string(" ") + (pressed ? "Trig " : "NoTr ") + (conditionHolds(start, bot) ? "StrtT " : "StrtF ");
}

template <class Read> void collect(const BAPPlanDebugNode& node, Read read)
{
    read(node);
    for (const auto& child : node.children)
        collect(*child, read);
}
} // namespace

BAPPlanDebugTree::BAPPlanDebugTree(BAPStatement* root, IBot* bot)
    : bot(bot), root(std::make_unique<BAPPlanDebugNode>())
{
    // Set before build, which hands the flag down: with 0 here no line of the tree would be
    // active.
    this->root->active = 1;
    build(*this->root, root);
}

BAPPlanDebugTree::~BAPPlanDebugTree() = default;

BAPPlanDebugNode& BAPPlanDebugTree::addChild(BAPPlanDebugNode& parent, BAPStatement* statement, bool active)
{
    auto child = std::make_unique<BAPPlanDebugNode>();
    // Depth and flag go in before build runs, because build derives those of the next level from
    // them: 0 at the root gives 1, then 2.
    child->depth = parent.depth + 1;
    child->active = active ? 1 : 0;
    // Stays valid after the move, since the vector holds pointers and the node itself does not
    // move.
    BAPPlanDebugNode& added = *child;
    parent.children.push_back(std::move(child));
    build(added, statement);
    return added;
}

void BAPPlanDebugTree::build(BAPPlanDebugNode& node, BAPStatement* statement)
{
    // A wrapper gives its place to the statement it wraps.
    while (auto* wrapper = dynamic_cast<BAPInfoWrapper*>(statement))
        statement = wrapper->getWrapped();
    node.statement = statement;
    // A null statement keeps its node, with empty text and no children, so it still takes one
    // entry in each list.
    if (!statement) return;
    const std::string base = typeText(statement->getType());
    node.text = base;
    const bool active = node.active != 0;
    switch (statement->getType())
    {
    case BAPSTParallel:
        if (auto* parallel = dynamic_cast<BAPFlowCParallel*>(statement))
        {
            auto finished = parallel->getChildFinished().begin();
            for (BAPStatement* child : parallel->getChildren())
            {
                // A child beyond the end of the flags counts as not finished: with three children
                // and the flags true, false, the first is inactive and the other two take the
                // parent's flag.
                const bool done = finished != parallel->getChildFinished().end() && *finished;
                addChild(node, child, active && !done);
                if (finished != parallel->getChildFinished().end()) ++finished;
            }
        }
        break;
    case BAPSTSerial:
        if (auto* serial = dynamic_cast<BAPFlowCSerial*>(statement))
            for (BAPStatement* child : serial->getChildren())
                addChild(node, child, active && child == serial->getCurrent());
        break;
    case BAPSTIf:
        if (auto* branch = dynamic_cast<BAPFlowCIf*>(statement))
        {
            node.text = base + "(If)";
            BAPStatement* current = branch->getCurrentBranch();
            BAPStatement* thenBranch = branch->getThenBranch();
            BAPStatement* elseBranch = branch->getElseBranch();
            // The null test on current matters when a branch is missing: a null current would
            // otherwise equal a null elseBranch and mark the empty line active.
            addChild(node, thenBranch, active && current && current == thenBranch);
            // The marker has no statement and stays inactive even while the else branch runs. It
            // is stored as a child of the If but has the If's depth, so nesting alone does not
            // give the depth.
            auto marker = std::make_unique<BAPPlanDebugNode>();
            marker->text = base + "(Else)";
            marker->depth = node.depth;
            node.children.push_back(std::move(marker));
            addChild(node, elseBranch, active && current && current == elseBranch);
        }
        break;
    case BAPSTWhile:
        if (auto* loop = dynamic_cast<BAPFlowCWhile*>(statement)) addChild(node, loop->getBody(), active);
        break;
    case BAPSTTrigger:
        if (auto* trigger = dynamic_cast<BAPATrigger*>(statement))
            node.text = base + triggerText(trigger->isPressed(), trigger->getStartCondition(), bot);
        break;
    case BAPSTTriggerContinously:
        if (auto* trigger = dynamic_cast<BAPATriggerContinously*>(statement))
            node.text = base + triggerText(trigger->isPressed(), trigger->getStartCondition(), bot);
        break;
    default:
        break;
    }
}

void BAPPlanDebugTree::collectTexts(std::vector<std::string>& out) const
{
    collect(*root, [&](const BAPPlanDebugNode& n) { out.push_back(n.text); });
}

void BAPPlanDebugTree::collectDepths(std::vector<int>& out) const
{
    collect(*root, [&](const BAPPlanDebugNode& n) { out.push_back(n.depth); });
}

void BAPPlanDebugTree::collectActiveFlags(std::vector<int>& out) const
{
    collect(*root, [&](const BAPPlanDebugNode& n) { out.push_back(n.active); });
}
} // namespace vesk::tyr3::ai
