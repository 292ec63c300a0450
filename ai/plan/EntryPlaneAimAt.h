// The aircraft's aim entry ("PlaneAimAt"): turns a 3-D aim action into a flight direction and
// flies it through the plane control in attack mode. Against a ground target the aim is
// solved from the muzzle with the aircraft's speed added to the projectile's (a weapon that
// fires indirectly aims level) at half throttle; against an airborne target, or without a
// target object, with the aircraft's velocity at full throttle. With no solution it flies at
// the target (level against a ground target), and along its own level heading once the target
// is within 1. A stop condition that holds finishes the action and the frame still flies.
// No aircraft, armament, current weapon or mobile part, or no direction at all: ok false,
// finished true.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryPlaneAimAt final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTAimAt; }
};
} // namespace vesk::tyr3::ai
