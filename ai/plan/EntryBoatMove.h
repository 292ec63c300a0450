// The boat's move entries ("BoatMoveTo", "BoatMoveToObject", "BoatMoveToDirection"). A move
// wakes the boat's physics, steps the route and sails toward the current waypoint through the
// boat control; within the arrival radius it brakes until the boat is at rest, finishing then
// at the last waypoint. The object move never finishes by arrival: near the object it brakes
// until its finish condition holds; an object that is gone ends it as a success. A finish
// condition that holds ends the action (ok) before any input is written; a missing boat, part
// or waypoint fails it.
//
// No plan builds a boat direction action: the direction entry ends the action (ok) when its
// finish condition holds and otherwise fails it, so it never runs for ever.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryBoatMoveTo final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

class EntryBoatMoveToObject final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
};

class EntryBoatMoveToDirection final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToDirection; }
};
} // namespace vesk::tyr3::ai
