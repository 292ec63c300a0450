// A running plan as display lines for the AI debug display: one line per statement, indented
// by depth, with the statements on the path that is executing now marked active. The tree is
// built once from the plan root and offers its lines as three parallel lists in pre-order.
// Info wrappers never show: their wrapped statement stands in their place. An If shows its
// then node, an "(Else)" marker line at the If's own depth and its else node (an empty line
// when it has none). A trigger shows whether its button is pressed ("Trig " / "NoTr ") and
// what its start condition answers now ("StrtT " / "StrtF "); that is the only condition the
// tree evaluates.
//
//   BAPPlanDebugTree tree(bot->getCurrentPlan(), bot);
//   std::vector<std::string> texts; std::vector<int> depths, active;
//   tree.collectTexts(texts); tree.collectDepths(depths); tree.collectActiveFlags(active);
#pragma once

#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class BAPStatement;
class IBot;

struct BAPPlanDebugNode
{
    const BAPStatement* statement = nullptr;
    std::string text;
    int depth = 0;
    int active = 0;
    std::vector<std::unique_ptr<BAPPlanDebugNode>> children;
};

class BAPPlanDebugTree
{
public:
    // Builds the whole tree; the root node has depth 0 and is active.
    BAPPlanDebugTree(BAPStatement* root, IBot* bot);
    ~BAPPlanDebugTree();
    BAPPlanDebugTree(const BAPPlanDebugTree&) = delete;
    BAPPlanDebugTree& operator=(const BAPPlanDebugTree&) = delete;

    // Each appends one element per node, in pre-order.
    void collectTexts(std::vector<std::string>& out) const;
    void collectDepths(std::vector<int>& out) const;
    void collectActiveFlags(std::vector<int>& out) const;

    const BAPPlanDebugNode& getRoot() const { return *root; }

private:
    void build(BAPPlanDebugNode& node, BAPStatement* statement);
    BAPPlanDebugNode& addChild(BAPPlanDebugNode& parent, BAPStatement* statement, bool active);

    IBot* bot;
    std::unique_ptr<BAPPlanDebugNode> root;
};
} // namespace vesk::tyr3::ai
