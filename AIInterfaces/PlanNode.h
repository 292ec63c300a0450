// A record a plan builder makes for one plan next to its statements (a plan value, an
// expression): owned by the bot's list of plan nodes, not by the statements that point to
// it, and deleted when a builder empties that list (clearOwnedList) before it builds anew.
#pragma once

#include <list>

namespace vesk::tyr3::ai
{
class PlanNode
{
public:
    virtual ~PlanNode() = default;
};

// The bot's owned list; null elements (failed allocations) are allowed.
using PlanNodeList = std::list<PlanNode*>;
} // namespace vesk::tyr3::ai
