// What flies a bot's aircraft toward a point or along an aiming direction: the aircraft's
// motion, ground clearance and ControlInfo3d are read here, the flight controller of
// PlaneControl writes the inputs. Until the bot's airborne flag is set the aircraft takes off:
// wings level toward a climb (to height 200, or a direction rising by a third); once it is more
// than 50 above the ground and faster than half its maxSpeed the bot re-reads the flag.
//
//   ok = planeMoveTo(bot, aircraft, target, 1.0f, 100.0f, bot->getInputs()); // false: nothing flown
#pragma once

#include "AIPlanInterpreter/PlaneControl.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class IBot;

// The flight inputs and limits of the aircraft's ControlInfo3d (its control part's plug-in);
// false without a control part or with a plain ControlInfo.
bool planeControlOf(AiUnitEntry* plane, PlaneControlSettings* out);

// Flies toward target keeping desiredClearance above ground and water, with at least the given
// throttle. False, writing nothing, when the aircraft has no mobile part or no ControlInfo3d.
bool planeMoveTo(IBot* bot, AiUnitEntry* plane, Vec3 target, f32 throttle, f32 desiredClearance,
                 io::PlayerInputSnapshot& inputs);
// Flies along aimDirection (unit) in attack mode, steep dives allowed. Same failures.
bool planeAimAt(IBot* bot, AiUnitEntry* plane, const Vec3* aimDirection, f32 throttle, f32 desiredClearance,
                io::PlayerInputSnapshot& inputs);
// planeResetControls for the bot's aircraft: its airborne flag and its speed (0 without a
// mobile part) decide whether the axes are zeroed. Always true.
bool planeResetControls(IBot* bot, AiUnitEntry* plane, io::PlayerInputSnapshot& inputs, bool resetAxes,
                        bool resetMouseLook, bool resetButtons);
} // namespace vesk::tyr3::ai
