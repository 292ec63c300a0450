// The aircraft's move entries. "PlaneMoveTo" flies a BAPAMoveTo3d to its point and
// "PlaneMoveToObject" a BAPAMoveTo3dObject after its object through the plane control (a
// followed aircraft's speed matched by the throttle within twice the follow distance);
// "PlaneMoveToDirection" flies a BAPAMoveTo3dDirection onto its line itself, by a turning-circle
// approach of radius 80, and drives yaw, pitch and roll through the angle controllers.
// An entry whose finish condition holds reports finished and ok and still flies that update,
// so the aircraft is never left without control. No aircraft, no mobile part (or no
// ControlInfo3d for the first two) or a vanished followed object: ok false, finished true.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryPlaneMoveTo final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

class EntryPlaneMoveToObject final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
};

class EntryPlaneMoveToDirection final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToDirection; }
};
} // namespace vesk::tyr3::ai
