// A bot's record of its running statements, kept while plan tracing is on for the bot: the
// interpreter pushes each statement before it runs and pops it when it comes back finished,
// failed or not handled, reporting both moments. A watched statement's report fetches its
// debug text; at level 2 the text goes to the log.
//
//   bot->enableScriptDebugger(true);
//   bot->getScriptDebugger()->addStartWatch(statement, 2, -1); // any bot
#pragma once

#include "foundation/Types.h"

#include <map>
#include <vector>

namespace vesk::tyr3::ai
{
class BAPStatement;

class BAPPlanState
{
public:
    static constexpr i32 MaxLevel = 3;

    virtual ~BAPPlanState() = default;
    // phase 0 reports a start (start watches), 1 an end (end watches), others nothing.
    virtual void report(i32 level, BAPStatement* statement, i32 phase, i32 botId);
    // Empties both watch maps and the running list.
    virtual void clear();
    // A working plan state (true here).
    virtual bool isTracing() const { return true; }

    // Appends the statement unless the list already holds it.
    void push(BAPStatement* statement);
    // Removes the statement (the last element, else the first equal one); false when the
    // list does not hold it.
    bool pop(BAPStatement* statement);

    // Watches: the statement's start or end is shown at up to level for botFilter (-1: any bot).
    void addStartWatch(const BAPStatement* statement, i32 level, i32 botFilter);
    void addEndWatch(const BAPStatement* statement, i32 level, i32 botFilter);

    // The statements entered and not yet left, oldest first.
    const std::vector<BAPStatement*>& getRunning() const { return running; }
    i32 getMaxLevel() const { return maxLevel; }

private:
    struct Watch
    {
        i32 level;
        i32 botFilter;
    };
    using WatchMap = std::map<const BAPStatement*, Watch>;

    WatchMap startWatches;
    WatchMap endWatches;
    std::vector<BAPStatement*> running;
    i32 maxLevel = MaxLevel;
};
} // namespace vesk::tyr3::ai
