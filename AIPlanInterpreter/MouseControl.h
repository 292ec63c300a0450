// Mouse look for bots: turns a view that a human moves with the mouse (a soldier's head, a
// gunner's turret) toward a world direction by writing the two look inputs of its control.
// It respects the control's rotation limits (turning the long way round when the short way
// is blocked), stops when both remaining errors are within the tolerance, and on request
// tells whether the view can still move toward the target at all.
//
//   MouseLookSettings control = mouseLookSettingsOf(controlPart); // ai/plan/PlanObjects.h
//   f32 pitch, yaw;
//   mouseLook(&direction, &viewTransform, &pitch, &yaw, 0.0f, control, bot->getInputs(), nullptr);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
// What the mouse look reads of the controlled object's control and its settings.
struct MouseLookSettings
{
    static constexpr f32 Pi = 3.14159265f;

    // Only their signs count: which way each look input turns the view.
    f32 pitchSensitivity = 1.0f;
    f32 rollSensitivity = 1.0f;
    // Gains of the vertical and horizontal look inputs.
    f32 pitchScale = 1.0f;
    f32 rollScale = 1.0f;
    i32 lookVerticalControl = 52;
    i32 lookHorizontalControl = 52;
    // x yaw, y pitch, radians, relative to the rest orientation; -pi and pi: no limit.
    Vec3 minRotation{-Pi, -Pi, -Pi};
    Vec3 maxRotation{Pi, Pi, Pi};
    // The control's current yaw (x) and pitch (y) relative to its rest orientation.
    Vec3 relativeRotation;
    // The rest orientation and the control in world space.
    Mat4 restTransform = Mat4::identity();
    Mat4 controlTransform = Mat4::identity();

    bool isYawLimited() const { return minRotation.x > -Pi || maxRotation.x < Pi; }
    bool isPitchLimited() const { return minRotation.y != -Pi || maxRotation.y != Pi; }
};

// Unit length for a look direction: one within FLT_EPSILON of unit squared length stays as it
// is, one of squared length below FLT_EPSILON becomes (0, 0, 0).
void normalizeLookDirection(Vec3& v);

// sign(x) * log10(1 + 9 |x|): maps [-1, 1] onto itself and raises small values.
f32 shapeResponse(f32 x);

// pitchOut and yawOut receive the remaining errors (radians, after shaping and limits);
// onTarget may be null, else it tells whether the view is on target or can still move
// toward it. An unreachable target stops the view (both look inputs 0) and writes no output.
void mouseLook(const Vec3* dir, const Mat4* transform, f32* pitchOut, f32* yawOut, f32 tolerance,
               const MouseLookSettings& control, io::PlayerInputSnapshot& inputs, bool* onTarget);
} // namespace vesk::tyr3::ai
