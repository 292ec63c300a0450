// The landing-craft change builder ("BBPChangeLandingCraft"): the change plan for a bot that
// needs no approach. It never moves the bot and leaves its inputs as they are: within the own
// vehicle (sameVehicle) it presses the place's select key, otherwise use, at once.
//
//   InfoWrapperVehicle(place)
//     Parallel[ChangeVehicle(place), Trigger(selectKey or PIUse, True, False)]
//
// A running plan for the same place is handed back. A place that does not resolve (or, for a
// seat change, has no unit template) gets null with the bot's plan untouched; an own object
// that does not resolve gets null after the old plan and its plan objects are gone.
#pragma once

#include "ai/planbuilders/BBPChange.h"

namespace vesk::tyr3::ai
{
class BBPChangeLandingCraft final : public BBPChange
{
public:
    explicit BBPChangeLandingCraft(i32 planId);

    BAPStatement* build(IBot* bot) override { return buildInPlace(bot); }

protected:
    BAPStatement* assembleInPlace(IBot* bot, AiHandle place, i32 key, bool sameVehicle) override;
};
} // namespace vesk::tyr3::ai
