// Interpreter entries: the code that carries out one statement type for one kind of vehicle
// at one level of detail, turning the statement's target into the bot's player inputs. An
// entry keeps no state: all progress lives in the statement. The AI registry makes one
// object of each entry class; the AI scripts bind them to the interpreters.
//
//   bool EntryTankMoveTo::execute(BAPStatement* s, IBot* bot, bool* ok, bool* finished)
//   {
//       auto* move = statementAs<BAPAMoveTo>(s, ok, finished);
//       if (!move) return false; // a statement of another class: failed and logged
//       ...
//   }
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiEnumerations.h"

namespace vesk::tyr3::ai
{
class IBot;

class BAPInterpreterEntry
{
public:
    virtual ~BAPInterpreterEntry() = default;
    // Runs the statement for the bot by the statements' execute protocol.
    virtual bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) = 0;
    // The one statement type the entry serves.
    virtual BAPStatementType getStatementType() const = 0;

protected:
    // The statement as the class the entry serves. A statement of another type or class (a
    // script can bind any entry of a type) is never read: null, with ok false, finished true
    // and one log line naming the statement type.
    template <class Statement> Statement* statementAs(BAPStatement* statement, bool* ok, bool* finished) const
    {
        auto* served = statement && statement->getType() == getStatementType()
                           ? dynamic_cast<Statement*>(statement)
                           : nullptr;
        if (!served) refuseStatement(statement, ok, finished);
        return served;
    }

private:
    void refuseStatement(const BAPStatement* statement, bool* ok, bool* finished) const;
};
} // namespace vesk::tyr3::ai
