/*
 * Routes a statement to the code that runs its type at the bot's level of detail. Binding fills a
 * table slot and sets the type's bit in that level's mask, while allowing a type sets only the
 * bit. Execution tests the mask first, then prefers the bound entry over the statement's own
 * execute. Around that run it reports to the bot's plan state, if there is one.
 */
#include "AIPlanInterpreter/BAPInterpreter.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "AIInterfaces/IBot.h"
#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
namespace
{
// The allowed masks have a bit per type.
constexpr i32 MaxRows = 32;
} // namespace

BAPInterpreter::BAPInterpreter(i32 rows) : rowCount(rows)
{
    // The limit keeps every later shift by a type below 32: 40 rows become 32, -1 becomes 0.
    if (rowCount < 0 || rowCount > MaxRows)
    {
        KV_LOG_ERROR << "BAPInterpreter: " << rows << " statement types; taking "
                     << (rowCount < 0 ? 0 : MaxRows);
        rowCount = rowCount < 0 ? 0 : MaxRows;
    }
    entries.assign(std::size_t(rowCount), {});
}

u32 BAPInterpreter::getAllowedTypes(i32 level) const
{
    return isLevel(level) ? allowedTypes[level] : 0;
}

BAPInterpreterEntry* BAPInterpreter::getEntry(BAPStatementType type, i32 level) const
{
    return hasRow(type) && isLevel(level) ? entries[type][level] : nullptr;
}

bool BAPInterpreter::addEntry(i32 level, BAPInterpreterEntry* entry)
{
    if (!entry || !isLevel(level)) return false;
    i32 type = entry->getStatementType();
    if (!hasRow(type) || entries[type][level]) return false;
    // Stops at the first taken slot: with B already at level 1, adding A at level 0 fills level 0
    // only, and level 2 keeps what it had.
    for (i32 l = level; l < i32(BotLodLevelCount) && !entries[type][l]; ++l)
    {
        entries[type][l] = entry;
        allowedTypes[l] |= 1u << type;
    }
    return true;
}

bool BAPInterpreter::removeEntry(i32 level, BAPInterpreterEntry* entry)
{
    if (!entry || !isLevel(level)) return false;
    i32 type = entry->getStatementType();
    if (!hasRow(type)) return false;
    // Unlike addEntry, this passes over slots of other entries, so A at levels 0 and 2 goes from
    // both even with B at 1. The mask bit goes too, so the type no longer runs there until it is
    // allowed or bound again.
    for (i32 l = level; l < i32(BotLodLevelCount); ++l)
        if (entries[type][l] == entry)
        {
            entries[type][l] = nullptr;
            allowedTypes[l] &= ~(1u << type);
        }
    return true;
}

bool BAPInterpreter::allowType(BAPStatementType type, i32 level)
{
    if (!hasRow(type) || !isLevel(level) || entries[type][level]) return false;
    for (i32 l = level; l < i32(BotLodLevelCount) && !entries[type][l]; ++l)
        allowedTypes[l] |= 1u << type;
    return true;
}

bool BAPInterpreter::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\BAPInterpreter", 114);
    if (!statement || !bot)
    {
        *ok = false;
        *finished = true;
        return false;
    }
    // A dead or just spawned bot leaves the statement unfinished and untouched, and returning
    // before the push keeps it out of the running list.
    if (bot->isDeadOrJustSpawned())
    {
        *ok = true;
        *finished = false;
        return true;
    }
    i32 type = statement->getType();
    BAPPlanState* state = bot->getScriptDebugger();
    if (state)
    {
        state->push(statement);
        // Passing the state's own maximum leaves the watch's level to decide the detail.
        state->report(state->getMaxLevel(), statement, 0, i32(bot->getIndex()));
    }

    u32 level = bot->getControlMode();
    bool handled = false;
    if (level >= BotLodLevelCount)
    {
        // No plan runs at BLLNone: the allowed masks end at BLLLight.
        KV_LOG_ERROR << "BAPInterpreter: statement type " << type << " at level of detail " << level
                     << " does not run";
        *ok = false;
        *finished = true;
    }
    else if (!hasRow(type) || !(allowedTypes[level] & (1u << type)))
    {
        *ok = false;
        *finished = true;
    }
    else if (BAPInterpreterEntry* entry = entries[type][level])
        handled = entry->execute(statement, bot, ok, finished);
    else
        handled = statement->execute(bot, ok, finished);

    // Asked again: the statement may have switched tracing.
    if ((state = bot->getScriptDebugger()))
    {
        // Phase 1 is reported after every call, even for a statement that goes on; only one that
        // finished, failed or was not handled leaves the running list.
        state->report(state->getMaxLevel(), statement, 1, i32(bot->getIndex()));
        if (*finished || !*ok || !handled) state->pop(statement);
    }
    return handled;
}
} // namespace vesk::tyr3::ai
