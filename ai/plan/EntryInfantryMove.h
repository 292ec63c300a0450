// The soldiers' move entries. "InfanteryMoveTo" walks a soldier along a move action's route:
// it wakes the soldier's physics, steps the route, walks toward the current waypoint with the
// infantry move control, stops at each waypoint it reaches (finishing at the last) and hands
// the pose the action's chooser picks to the bot's pose handling; a turn in place toward a
// waypoint behind the soldier keeps the side it began on. "InfanteryMoveToObject" does
// the same toward an object's goal but never finishes by arrival: near the object it stands and
// waits for the finish condition. "InfanteryMoveToDirection" serves a soldier direction action
// (walk along the route while its hold condition is false, turn on the spot toward its
// direction while it holds); no plan builds one, so the entry stays unreached.
// A finish condition that holds ends the action (ok) before any input is written; a missing
// soldier, movement part or target object, or no waypoint, fails it.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/plan/BAPMoveActions.h"

namespace vesk::tyr3::ai
{
// The soldier direction action the direction entry carries out.
class BAPAMoveToDirection2d : public BAPAMoveToBase
{
public:
    using BAPAMoveToBase::BAPAMoveToBase;

    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    // While it holds the soldier turns toward getDirection on the spot.
    virtual BAPCondition* getHoldCondition() = 0;
    // A world direction; x and z are used.
    virtual Vec3 getDirection() = 0;
    // The goal point (x, z).
    virtual Vec2 getGoal() = 0;
    // Moves on to the next waypoint of the route.
    virtual bool advanceRoute(IBot* bot, bool* out) = 0;
};

class EntryInfanteryMoveTo final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

class EntryInfanteryMoveToObject final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
};

class EntryInfanteryMoveToDirection final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToDirection; }
};
} // namespace vesk::tyr3::ai
