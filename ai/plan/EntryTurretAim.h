// The interpreter entries of turrets and views: "MouseTurretLookAt" turns a mouse-look view
// along a look action's direction, "MouseTurretAimAt" aims a mouse-look turret along an aim
// action's ballistic solution, and "KeyTurretAimAt" aims a turret turned by two axis inputs
// through the angle controller. When no solution is found they aim straight at the target.
// An object without a control part (or, for the aim entries, an armament with a current
// weapon) fails the action (ok false, finished true).
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryMouseTurretLookAt final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTLookAt; }
};

class EntryMouseTurretAimAt final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTAimAt; }
};

class EntryKeyTurretAimAt final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTAimAt; }
};
} // namespace vesk::tyr3::ai
