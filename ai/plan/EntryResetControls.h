// The soldiers' reset-controls entry ("InfanteryResetControls"): an action with a single input
// releases that input (0.0 when mapped; an id outside 0 to 51 is logged and skipped); a group
// action zeroes the soldier's axis, mouse-look and button groups it names. Finishes at once.
// The tank's and the car's ("TankResetControls", "CarResetControls") release the vehicle's
// groups the same way; the aircraft's ("PlaneResetControls", also bound as "PlaneRoll") keeps
// the axes of an aircraft that flies or moves. The boat's ("BoatResetControls") brakes the boat
// when it releases the axes and finishes only once the boat is at rest.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryInfanteryResetControls final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTResetControls; }
};

class EntryTankResetControls final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTResetControls; }
};

class EntryCarResetControls final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTResetControls; }
};

class EntryPlaneResetControls final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTResetControls; }
};

class EntryBoatResetControls final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTResetControls; }
};
} // namespace vesk::tyr3::ai
