// How the soldier entries drive a soldier bot: a wanted horizontal direction and speed become
// look and throttle inputs (walking, or turning in place when the direction lies too far to
// the side or behind), a wanted pose becomes presses of the crouch and lie toggles, and groups
// of inputs are zeroed. Nothing is remembered between calls; only mapped inputs are written.
//
//   bool turning = false;
//   infanteryMoveControl(dir, bot->getInputs(), objectTransform, viewTransform, look,
//                        throttleSensitivity, &turning, maxSpeed);
//   ok = infanteryPoseControl(bot->getInputs(), currentPose, wantedPose); // false: unknown code
#pragma once

#include "AIPlanInterpreter/MouseControl.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
// A soldier's pose code: 0 no soldier, 1 standing, 2 crouching, 3 lying.
enum AiSoldierPose : i32
{
    AiSoldierPoseNone = 0,
    AiSoldierPoseStanding = 1,
    AiSoldierPoseCrouching = 2,
    AiSoldierPoseLying = 3,
};

// The soldier's pose toggles (the plane's reset clears them too).
constexpr i32 LieInputId = 28;
constexpr i32 CrouchInputId = 29;

// +1, -1 or 0.
f32 planSign(f32 x);
// The horizontal vector (x, z) of a world vector, and a horizontal length.
inline Vec2 horizontalOf(const Vec3& v)
{
    return {v.x, v.z};
}
f32 horizontalLength(const Vec2& v);

// Horizontal safe normalisation: a vector within FLT_EPSILON of unit squared length stays, one
// of squared length below FLT_EPSILON squared becomes (0, 0), any other is scaled to unit length.
Vec2 normalizeHorizontal(const Vec2& v);

// Zeroes, in order: with axes yaw, roll, pitch, throttle and both mouse looks; with mouseLook
// both mouse looks; with buttons fire, alt-fire, the first three weapon selects, use and
// reload. The pose inputs are never touched. Always true.
bool infanteryResetControls(io::PlayerInputSnapshot& inputs, bool axes, bool mouseLook, bool buttons);

// Sets crouch, then lie (1 pressed, 0 released) so that the toggles bring the soldier from the
// current pose to the wanted one. A code outside 1 to 3 writes nothing, logs "Internal error,
// unknown pose." and answers false.
bool infanteryPoseControl(io::PlayerInputSnapshot& inputs, i32 current, i32 wanted);

// direction: horizontal (y 0), unit or zero; zero walks along the view's facing. Walks (throttle
// = speed) while the direction lies ahead within 31.5 degrees of the view's forward axis, else
// turns in place (throttle 0); the look inputs turn the view toward the direction. The
// throttle input is sign(throttle) from throttleSensitivity up, throttle / throttleSensitivity
// below it. Always true.
bool infanteryMoveControl(const Vec3& direction, io::PlayerInputSnapshot& inputs, const Mat4& objectTransform,
                          const Mat4& controlTransform, const MouseLookSettings& look,
                          f32 throttleSensitivity, bool* turningInPlace, f32 speed);
} // namespace vesk::tyr3::ai
