// The controllers with which interpreter entries steer, and plane helpers on axis-aligned
// rectangles. A controller nudges one control value (throttle, steering or aim axis, kept in
// [-1, 1]) a little further at every AI step, by an amount that grows with the predicted
// error and is scheduled by its size and by whether it already shrinks. The caller keeps the
// control value and writes it to the bot's input afterwards.
//
//   f32 steer = inputs.values[id];
//   ControlFunctions::adjustControlToAngle(&steer, yawError, yawError - lastYawError, 1.0f, 1.0f, 0.8f);
//   writePlanInput(inputs, id, steer, PlanInputPrefix::Entry);
//
// Both controllers scale by the AI clock's frame time; with no AI clock or a frame time of 0
// they leave the control as it was.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai::ControlFunctions
{
// Drives a measured quantity (current; previous: its value one step ago) toward target.
// Gains are negative when the control must grow while the prediction lies below the target.
void adjustControlToValue(f32* control, f32 target, f32 current, f32 previous, f32 gain, f32 lookahead,
                          f32 tolerance);
// Drives an angle error (radians) toward 0; angleChange is its change during this step.
void adjustControlToAngle(f32* control, f32 angleError, f32 angleChange, f32 gain, f32 lookahead,
                          f32 toleranceDegrees);
// The same with the step length given (the AI clock's frame time in the two above).
void adjustControlToValue(f32 dt, f32* control, f32 target, f32 current, f32 previous, f32 gain,
                          f32 lookahead, f32 tolerance);
void adjustControlToAngle(f32 dt, f32* control, f32 angleError, f32 angleChange, f32 gain, f32 lookahead,
                          f32 toleranceDegrees);

// Where the ray from a point inside the rectangle (edges included) along direction leaves it;
// false for a point outside or a direction that meets no edge. A rectangle of zero width or
// height answers the point itself.
bool rayExitFromRect(const Vec2* min, const Vec2* max, const Vec2* direction, const Vec2* point, Vec2* out);
// Edges count as inside.
bool isPointInRect(const Vec2* point, const Vec2* min, const Vec2* max);
// out = a - b clamped to [-1, 1].
void clampedDifference(f32* out, f32 a, f32 b);
} // namespace vesk::tyr3::ai::ControlFunctions
