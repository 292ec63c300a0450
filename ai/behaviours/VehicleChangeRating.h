// How well a vehicle place suits a bot: the rating the vehicle-change behaviours ("BBChange",
// "BBChangeLandingCraft", "BBChangeTeleport") give every place they could send the bot to.
// It weighs the place's combat value against the enemy types present and the threats the bot
// senses, the vehicle's speed, the place's condition and temperature, and two 15-second
// windows that keep a bot from taking back at once a vehicle it just left or that its side
// just used.
//
//   f32 threat[6], presence[6];                         // per CombatStrengthType
//   f32 v = rateVehicleCandidate(bot, place, threat, presence, true, current, 0.5f, 0.5f, side);
//
// Free functions; they write nothing but the bot's left-vehicle record, which
// rateVehicleCandidate clears once it is 15 seconds old. Main thread only.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiMobileComponentBase;
class AiUnitEntry;
class IBot;

// The factor per second of the two 15-second windows (not exactly 1/15).
constexpr f32 VehicleChangeWindowRate = 0.06667f;
constexpr f32 VehicleChangeWindow = 15.0f;

// The place's rating, 0 or more apart from an engaged threat. With exclude set, excluded
// counts as left by the bot: its strengths and places are left out, and an occupied
// candidate rates 0.0 at once. A candidate without a Physical or Unit component rates 0.0.
f32 rateVehicleCandidate(IBot* bot, AiUnitEntry* candidate, const f32* threat, const f32* presence,
                         bool exclude, AiUnitEntry* excluded, f32 aggressiveness, f32 mobilityWeight, i32 team);

// The place's combat value: -danger while a sensed enemy engages it, 0.0 for a place that can
// neither move nor aim at the threats, 5.0 for a fixed gun covering a neighbouring area of
// the team with no enemy in reach, else from its strengths against the present types.
f32 rateVehicleCombat(IBot* bot, AiUnitEntry* candidate, i32 team, const f32* threat, const f32* presence,
                      bool exclude, AiUnitEntry* excluded);

// The place's speed value: 4 x the maxSpeed of the vehicle (2.5 x when a driver of another
// strategic area drives it); 0.0 for a place that cannot move.
f32 rateVehicleMobility(AiUnitEntry* candidate, i32 team, i32 botIndex, bool exclude, AiUnitEntry* excluded);

// What the change and medic behaviours read of a place.
namespace vehiclechange
{
// The least cosine between a vehicle's up vector and the ground normal (45 degrees).
constexpr f32 UprightCosine = 0.7071f;
// A player sits in the place's vehicle (its unit's root player-control flag).
bool isOccupied(AiUnitEntry* place);
AiMobileComponentBase* mobileOf(AiUnitEntry* place);
// The cosine between the entry's up vector and the ground normal below it (flat ground
// without an AI world).
f32 uprightness(AiUnitEntry* place);
} // namespace vehiclechange
} // namespace vesk::tyr3::ai
