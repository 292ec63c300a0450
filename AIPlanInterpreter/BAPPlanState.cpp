/*
 * Tracks the statements a bot is running and reports the watched ones. Watches are keyed by
 * statement address, separately for start and end, and are independent of the running list.
 */
#include "AIPlanInterpreter/BAPPlanState.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "foundation/Log.h"

#include <algorithm>
#include <string>

namespace vesk::tyr3::ai
{
void BAPPlanState::report(i32 level, BAPStatement* statement, i32 phase, i32 botId)
{
    const WatchMap* watches = phase == 0 ? &startWatches : phase == 1 ? &endWatches : nullptr;
    if (!watches || !statement) return;
    auto watch = watches->find(statement);
    if (watch == watches->end()) return;
    if (watch->second.botFilter != -1 && watch->second.botFilter != botId) return;
    // The lowest limit wins: level 3 with a watch at 2 and maxLevel 3 gives 2 and is logged; a
    // watch at 1 fetches the text without logging it.
    i32 effective = std::min({level, watch->second.level, maxLevel});
    std::string text;
    statement->getDebugText(effective, &text);
    if (effective == 2) KV_LOG_ERROR << text;
}

void BAPPlanState::clear()
{
    // Both maps and the list hold bare addresses, so entries kept past a statement's deletion
    // could match a new one at the same address.
    startWatches.clear();
    endWatches.clear();
    running.clear();
}

void BAPPlanState::push(BAPStatement* statement)
{
    // A statement still running from an earlier update is held once, so the list does not
    // grow at every update.
    if (std::find(running.begin(), running.end(), statement) == running.end()) running.push_back(statement);
}

bool BAPPlanState::pop(BAPStatement* statement)
{
    if (running.empty()) return false;
    if (running.back() == statement)
    {
        running.pop_back();
        return true;
    }
    // Erasing from the middle keeps the others in order, oldest first.
    auto found = std::find(running.begin(), running.end(), statement);
    if (found == running.end()) return false;
    running.erase(found);
    return true;
}

void BAPPlanState::addStartWatch(const BAPStatement* statement, i32 level, i32 botFilter)
{
    // A second watch on the same statement replaces the level and bot filter of the first.
    startWatches[statement] = Watch{level, botFilter};
}

void BAPPlanState::addEndWatch(const BAPStatement* statement, i32 level, i32 botFilter)
{
    endWatches[statement] = Watch{level, botFilter};
}
} // namespace vesk::tyr3::ai
