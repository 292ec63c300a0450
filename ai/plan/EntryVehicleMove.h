// The tank's and the car's move entries ("TankMoveTo", "TankMoveToObject",
// "TankMoveToDirection", "CarMoveTo", "CarMoveToObject", "CarMoveToDirection"). A move wakes
// the vehicle's physics, steps the route and drives toward the current waypoint through the
// land-vehicle drive and the vehicle's drive control; within the arrival radius it releases
// the axes, finishing at the last waypoint. The object moves never finish by arrival: near
// the object they hold still until the finish condition holds. A finish condition that holds
// ends the action (ok) before any input is written; a missing vehicle, part, target object or
// waypoint fails it. The tank's move remembers the vehicle's heading and speed in the action.
//
// No plan builds a ground direction action: the direction entries end the action (ok) when
// its finish condition holds and otherwise fail it, so it never runs for ever.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryTankMoveTo final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

class EntryTankMoveToObject final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
};

class EntryTankMoveToDirection final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToDirection; }
};

class EntryCarMoveTo final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

class EntryCarMoveToObject final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
};

class EntryCarMoveToDirection final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToDirection; }
};
} // namespace vesk::tyr3::ai
