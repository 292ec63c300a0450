/*
 * Computes turn and throttle for land vehicles, with driveControl doing the work for both the tank
 * and the car entry point. A sharp turn, or a missing drive direction, leaves early at full lock.
 * Otherwise the speed is capped by groundBumpiness under both tracks and by the roll rate, and
 * speed and steering each go through a damped proportional law. Nothing is remembered between
 * calls: the damping uses the measured velocity and rotation.
 */
#include "ai/plan/VehicleDriveControl.h"

#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "input/PlayerInputSnapshot.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace vehicledrive
{
constexpr f32 VehiclePi = 3.14159265f;
constexpr f32 DegreesToRadians = VehiclePi / 180.0f;
// How far ahead the ground is sampled, and the speed the cap starts from.
constexpr f32 LookAheadDistance = 20.0f;
// A fraction of the look-ahead distance, so samples lie one unit apart.
constexpr f32 SampleStep = 1.0f / 20.0f;
// Serves twice: as the floor of the bumpiness cap and as the speed above which a full-lock turn
// releases the throttle.
constexpr f32 CrawlSpeed = 2.0f;
constexpr f32 ThrottleGain = 2.0f;
constexpr f32 DampingDivisor = 30.0f;
constexpr f32 DampingLimit = 10.0f;
// A roll rate of 0.1 halves the speed cap: 0.1 * 10 + 1 = 2.
constexpr f32 RollRateWeight = 10.0f;
constexpr f32 DebugLineLength = 3.0f;
constexpr f32 DebugLineTime = 0.025f;

Vec3 terrainNormal(const Vec2& at)
{
    // Starts straight up, so the answer is flat ground wherever getNormal leaves n unwritten.
    Vec3 n(0.0f, 1.0f, 0.0f);
    geom::currentTerrainInterface().getNormal(at.x, at.y, n);
    return n;
}

void drawAxis(AiDebugDrawInterface& draw, const Vec3& from, const Vec2& axis, u32 colour)
{
    draw.addLine(from, from + Vec3(axis.x, 0.0f, axis.y) * DebugLineLength, colour, DebugLineTime);
}

bool driveControl(AiUnitEntry* vehicle, AiControlInfoInstance* control, AiMovementPart* mobile, AiShapePart* cover,
                  io::PlayerInputSnapshot& inputs, const Vec2* desiredDirection, f32 maxSpeed, f32 driveDirection,
                  f32 steerAngle, f32 motionSign, f32 fullLockAngle, bool clampTurn)
{
    const Mat4 t = vehicle->getTransform();
    const Vec3 position = t[3].xyz();
    const Vec2 p = horizontalOf(position);
    // Not normalised: when the vehicle leans, r gets shorter, and box offsets scaled by it land
    // where the tracks lie seen from above.
    const Vec2 r = horizontalOf(t[0].xyz());
    const Vec2 f = horizontalOf(t[2].xyz());
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
    {
        drawAxis(*draw, position, *desiredDirection, 0xFFFF0000u);
        drawAxis(*draw, position, r, 0xFF00FF00u);
        drawAxis(*draw, position, f, 0xFF0000FFu);
    }
    const i32 turnInput = i32(control->getDriveTurnControl());
    const i32 throttleInput = i32(control->getDriveThrottleControl());

    const Vec2 v = horizontalOf(mobile->getVelocity());
    const f32 h = std::sqrt(v.lengthSquared());
    // A vehicle at rest has no direction of travel: its tracks are sampled straight ahead.
    const Vec2 travel = h > 0.0f ? v * (1.0f / h) : normalizeHorizontal(f);

    f32 a = steerAngle;
    // While the vehicle still moves against the wanted direction, steering acts mirrored: wanting
    // forward (1) but rolling back (-1) turns 0.4 into -0.4.
    if (driveDirection != 0.0f && motionSign != driveDirection) a = -a;
    // The steering angle is in radians, so the limit is converted: 60 degrees becomes about 1.05.
    const f32 lock = std::min(std::fabs(fullLockAngle), 90.0f) * DegreesToRadians;
    if (driveDirection == 0.0f || std::fabs(a) > lock)
    {
        writePlanInput(inputs, turnInput, planSign(a));
        // Above speed 2 the vehicle coasts; at or below it full throttle keeps it moving through
        // the turn, forwards when no drive direction is given. A car at angle 0.7 (lock 0.52) and
        // speed 5 gets throttle 0, at speed 1.5 throttle 1.
        writePlanInput(inputs, throttleInput, h > CrawlSpeed ? 0.0f : (driveDirection != 0.0f ? driveDirection : 1.0f));
        return true;
    }

    Vec3 boxMin, boxMax;
    // Only the box's x extents matter: they place the left and right track beside the centre.
    cover->getLocalBox(boxMin, boxMax);
    const f32 bumpLeft = groundBumpiness(p + r * boxMin.x, travel);
    const f32 bumpRight = groundBumpiness(p + r * boxMax.x, travel);
    const f32 fallOff = control->getMaxSpeedBumpinessFallOff();
    // Rougher ground lowers the cap from 20: a curve value of 0.75 leaves 5, while 0.95 leaves 1,
    // which the next step raises to 2.
    f32 cap = LookAheadDistance * (1.0f - sigmoidCurveLookup((bumpLeft + bumpRight) * fallOff));
    cap = std::max(cap, CrawlSpeed);
    const Vec3 w = mobile->getRotationVelocity();
    // Divides after the floor was applied, so a rolling vehicle may be held below crawl speed.
    cap /= std::fabs(w.dot(t[2].xyz())) * RollRateWeight + 1.0f;

    const f32 target = std::min(maxSpeed, cap) * driveDirection;
    const f32 err = target - h;
    // The damping grows as the error shrinks, so the throttle eases off before the target is
    // reached. With target 10 and speed 9.5 the error is 0.5, the damping 9.5 / 16 = 0.59 and the
    // throttle about -0.19.
    const f32 damp = std::clamp(h / (DampingDivisor * std::fabs(err) + 1.0f), -DampingLimit, DampingLimit);
    const f32 throttle = std::clamp((err - damp) * ThrottleGain, -1.0f, 1.0f);

    const f32 yawRate = w.dot(t[1].xyz());
    // Same scheme for steering: a yaw rate of 0.8 takes off 0.05 at angle 0.5, but the full 0.8
    // once the angle is 0.
    const f32 dampYaw = std::clamp(yawRate / (DampingDivisor * std::fabs(a) + 1.0f), -DampingLimit, DampingLimit);
    f32 turn = a - dampYaw;
    if (clampTurn) turn = std::clamp(turn, -1.0f, 1.0f);

    writePlanInput(inputs, turnInput, turn);
    writePlanInput(inputs, throttleInput, throttle);
    return true;
}
} // namespace vehicledrive
using namespace vehicledrive;

f32 groundBumpiness(const Vec2& start, const Vec2& direction)
{
    const Vec2 far = start + direction * LookAheadDistance;
    // The first sample is compared with itself and adds 0, so the 20 samples yield 19 real
    // changes.
    Vec3 lastNormal = terrainNormal(start);
    f32 bump = 0.0f;
    // t accumulates in single precision: 0, 0.05, ... 0.95 (the twenty-first step passes 1).
    for (f32 t = 0.0f; t <= 1.0f; t += SampleStep)
    {
        const Vec3 n = terrainNormal(start * (1.0f - t) + far * t);
        // The upper bound keeps rounding from pushing acos outside its domain; the lower one
        // limits a change to 90 degrees.
        const f32 angle = std::acos(std::clamp(n.dot(lastNormal), 0.0f, 1.0f)) * Math::RadToDeg;
        // The maximum, not a sum: changes of 5, 7 and 0 degrees give 7, so one sharp edge is
        // enough to slow the vehicle.
        bump = std::max(bump, angle);
        lastNormal = n;
    }
    return bump;
}

bool tankDriveControl(AiUnitEntry* vehicle, AiControlInfoInstance* control, AiMovementPart* mobile,
                      AiShapePart* cover, io::PlayerInputSnapshot& inputs, const Vec2* desiredDirection,
                      f32 maxSpeed, f32 driveDirection, f32 steerAngle, f32 motionSign, f32 fullLockAngle)
{
    return driveControl(vehicle, control, mobile, cover, inputs, desiredDirection, maxSpeed, driveDirection,
                        steerAngle, motionSign, fullLockAngle, true);
}

bool carDriveControl(AiUnitEntry* vehicle, AiControlInfoInstance* control, AiMovementPart* mobile,
                     AiShapePart* cover, io::PlayerInputSnapshot& inputs, const Vec2* desiredDirection,
                     f32 maxSpeed, f32 driveDirection, f32 steerAngle, f32 motionSign)
{
    return driveControl(vehicle, control, mobile, cover, inputs, desiredDirection, maxSpeed, driveDirection,
                        steerAngle, motionSign, CarFullLockAngle, false);
}
} // namespace vesk::tyr3::ai
