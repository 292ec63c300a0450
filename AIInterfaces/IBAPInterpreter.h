// The plan interpreter as the statements see it: flow nodes and wrappers hand their children
// to the bot's interpreter, which runs each by its type and the bot's level of detail
// (BAPInterpreter, AIPlanInterpreter/).
#pragma once

namespace vesk::tyr3::ai
{
class BAPStatement;
class IBot;

class IBAPInterpreter
{
public:
    virtual ~IBAPInterpreter() = default;
    // Runs the statement for the bot by the execute protocol of the statements: the caller
    // sets *ok true and *finished false; the answer tells whether it was handled.
    virtual bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) = 0;
};
} // namespace vesk::tyr3::ai
