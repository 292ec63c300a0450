/*
 * Fails a statement that statementAs could not cast, and logs why.
 */
#include "AIPlanInterpreter/BAPInterpreterEntry.h"

#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
void BAPInterpreterEntry::refuseStatement(const BAPStatement* statement, bool* ok, bool* finished) const
{
    *ok = false;
    *finished = true;
    // Null is split off because the first message reads the statement's type; with a right type
    // but wrong class, both logged numbers are equal.
    if (statement)
        KV_LOG_ERROR << "BAPInterpreterEntry: a statement of type " << i32(statement->getType())
                     << " is not of the class the entry for type " << i32(getStatementType()) << " serves";
    else
        KV_LOG_ERROR << "BAPInterpreterEntry: no statement for the entry of type " << i32(getStatementType());
}
} // namespace vesk::tyr3::ai
