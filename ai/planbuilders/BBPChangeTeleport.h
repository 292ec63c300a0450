// The teleport change builder ("BBPChangeTeleport"): moves a bot into its place without
// travelling. Each build asks the bot for the change at once; a change within the own vehicle
// (sameVehicle) presses the place's select key, any other tells the strategic AI of the bot's
// side that the bot is teleporting and waits 2 seconds of AI time.
//
//   InfoWrapperVehicle(place)
//     Parallel[ChangeVehicle(place), Trigger(selectKey, True, False)]      seat change
//     Parallel[ChangeVehicle(place), Wait(Time 2.0)]                       teleport
//
// A running plan for the same place is handed back, so the request and the notice go out once
// per new place (and again when the plan is rebuilt). A place that does not resolve (or, for a
// seat change, has no unit template) gets null with the bot's plan untouched; an own object
// that does not resolve gets null, no request and no notice, after the old plan is gone.
#pragma once

#include "ai/planbuilders/BBPChange.h"

namespace vesk::tyr3::ai
{
class BBPChangeTeleport final : public BBPChange
{
public:
    explicit BBPChangeTeleport(i32 planId);

    BAPStatement* build(IBot* bot) override { return buildInPlace(bot); }

    // The teleport's wait, in seconds of AI time.
    static constexpr f32 WaitSeconds = 2.0f;

protected:
    // Asks the bot for the change; a teleport also tells the strategic AI.
    BAPStatement* assembleInPlace(IBot* bot, AiHandle place, i32 key, bool sameVehicle) override;
};
} // namespace vesk::tyr3::ai
