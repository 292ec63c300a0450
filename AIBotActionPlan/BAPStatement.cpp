/*
 * Holds the defaults of the plan statements and the helpers through which owners run and delete
 * them.
 */
#include "AIBotActionPlan/BAPStatement.h"

#include "AIInterfaces/IBAPInterpreter.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
BAPStatement::BAPStatement(i32 id, u64 controlMask) : controlMask(controlMask), id(id)
{
    ++createdCount;
}

BAPStatement::~BAPStatement()
{
    ++destroyedCount;
}

u64 BAPStatement::getControlMask() const
{
    return controlMask;
}

void BAPStatement::getDebugText(i32, std::string* out) const
{
    if (out) *out = "Standard debug.";
}

bool failWithoutEntry(bool* ok, bool* finished)
{
    *ok = false;
    *finished = true;
    return false;
}

void BAPStatement::listMovementPoints(std::vector<Vec3>&) const {}

void deleteStatement(BAPStatement* statement)
{
    delete statement;
}

void clearOwnedList(PlanNodeList& list)
{
    for (PlanNode* node : list)
        delete node;
    // The deleted pointers must leave the list, or a second call would delete them again.
    list.clear();
}

bool executeThroughInterpreter(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    IBAPInterpreter* interpreter = bot ? bot->getInterpreter() : nullptr;
    if (!interpreter)
    {
        *ok = false;
        *finished = true;
        // Both results are written here because no interpreter will do it; finished left false
        // would tell the caller to run the statement again.
        return false;
    }
    return interpreter->execute(statement, bot, ok, finished);
}
} // namespace vesk::tyr3::ai
