// How a bot flies an aircraft: a wanted flight direction becomes the throttle, pitch, roll and
// turn inputs its ControlInfo3d names. The flight controller keeps the aircraft clear of the
// ground (a clearance deficit pulls it into a full climb at full throttle), bounds the climb by
// speed and by maxClimbAngle, banks into turns up to maxRollAngle and, while the aircraft is
// still taking off (grounded), keeps the wings level. Nothing is remembered between calls; only
// mapped inputs are written.
//
//   PlaneControlSettings c = ...;                      // from the aircraft's ControlInfo3d
//   planeFly(&direction, bot->getInputs(), &transform, deficit, clearance, grounded,
//            angularVelocity, c, 1.0f, speed, false);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
// The flight inputs and limits of an aircraft's ControlInfo3d. maxClimbAngle bounds the
// vertical component of the nose direction, maxRollAngle the bank demand (both as given, no
// degrees).
struct PlaneControlSettings
{
    i32 throttleInput = 52;
    i32 pitchInput = 52;
    i32 rollInput = 52;
    i32 turnInput = 52;
    f32 maxClimbAngle = 0.0f;
    f32 maxRollAngle = 0.0f;
};

// What the flight controller decided, before the response shaping of the written inputs.
struct PlaneFlightDemands
{
    f32 climbCap = 0.0f;
    f32 vertical = 0.0f;
    f32 side = 0.0f;
    f32 throttle = 0.0f;
    f32 pitch = 0.0f;
    f32 roll = 0.0f;
    f32 turn = 0.0f;
};

// The flight controller. direction: where to fly (normalised here; a zero one flies no
// direction); transform rows: lateral axis, up axis, nose, position; clearanceDeficit: how much
// ground clearance is missing of desiredClearance; grounded: still taking off (no turning);
// throttle: the least throttle; attack: steep dives allowed. demands may be null. Always true.
bool planeFly(const Vec3* direction, io::PlayerInputSnapshot& inputs, const Mat4* transform, f32 clearanceDeficit,
              f32 desiredClearance, bool grounded, const Vec3& angularVelocity,
              const PlaneControlSettings& control, f32 throttle, f32 speed, bool attack,
              PlaneFlightDemands* demands = nullptr);

// Zeroes, when mapped: with axes yaw, roll, pitch and throttle; with mouseLook both mouse
// looks; with buttons fire, alt-fire, the first three weapon selects, crouch, lie, use and
// reload. Always true.
bool resetVehicleInputs(io::PlayerInputSnapshot& inputs, bool axes, bool mouseLook, bool buttons);

// A plane at rest on the ground (not airborne, slower than 0.1) with resetAxes gets yaw,
// roll, pitch and throttle zeroed; a flying or moving one keeps them. resetMouseLook zeroes
// both mouse looks, resetButtons fire, alt-fire, the first three weapon selects, crouch, lie,
// use and reload. Always true.
bool planeResetControls(io::PlayerInputSnapshot& inputs, bool airborne, f32 speed, bool resetAxes,
                        bool resetMouseLook, bool resetButtons);
} // namespace vesk::tyr3::ai
