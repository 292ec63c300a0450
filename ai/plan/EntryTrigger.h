// The interpreter entries of the button presses ("Trigger", "TriggerContinously"), shared by
// every vehicle kind. Before a fire or alt-fire button is written they let the current weapon
// of the bot's object update its aiming spread (factor 0 while the bot's object is airborne or
// its target is not, 1 or 3 against an airborne target); a current index without a weapon
// fails the action before any button is touched.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryTrigger final : public BAPInterpreterEntry
{
public:
    // Stop condition first, every update; a press lasts one update and the action finishes at
    // the update after it.
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTTrigger; }
};

class EntryTriggerContinously final : public BAPInterpreterEntry
{
public:
    // End condition: finished without writing the button. Otherwise pressed while the start
    // condition holds, and after a first press while the hold condition does not.
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTTriggerContinously; }
};

// The situation factor of the aiming spread for the bot's object and its target (skip is set
// when the target does not resolve and the weapon is to be left alone).
f32 aimSpreadFactor(IBot* bot, bool* skip);
} // namespace vesk::tyr3::ai
