// Control information of an AI template: which player inputs steer, aim and look with a
// vehicle, how strongly the plan interpreter's control functions react, the rotation limits
// of the controllable part, and where the vehicle's own camera sits (learned once from the
// first object). ControlInfo3d adds climb and roll limits and four controls for vehicles
// that move in three dimensions.
//
//   AITemplatePlugIn.create ControlInfo tank_controls
//   AITemplatePlugIn.driveThrottleControl PIThrottle
//   AITemplatePlugIn.setCameraRelativeMinRotationDeg -90/0/0
#pragma once

#include "ai/AITemplatePlugIn.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
// Bit id of a 32-bit control mask; ids outside 0..31 (PINone, unknown words) add no bit.
u32 controlBit(PlayerInputMap id);
// Degrees to radians in single precision, clamped to [-pi, pi].
f32 limitAngleFromDegrees(f32 degrees);

class ControlInfoPlugIn : public AITemplatePlugIn
{
public:
    AiPlugInType getType() const override { return AiPlugInType::ControlInfo; }
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate*) override;

    // Learns where the vehicle's own camera sits, once: of the cameras in the object's tree
    // (breadth first) that belong to its player control object, the one with the lowest
    // camera id (the first met among equals). False, changing nothing, when the object is no
    // player control object or has no such camera: a later object tries again.
    bool calibrate(world::IObject* object);

    virtual u32 getDriveControlMask() const;
    virtual u32 getAimControlMask() const;
    virtual u32 getLookControlMask() const;

    // Each component from degrees to radians, clamped to [-pi, pi].
    void setCameraRelativeMinRotationDeg(const Vec3& degrees);
    void setCameraRelativeMaxRotationDeg(const Vec3& degrees);

    f32 throttleSensitivity = 0.0f;
    f32 pitchSensitivity = 0.0f;
    f32 rollSensitivity = 0.0f;
    f32 yawSensitivity = 0.0f;
    f32 throttleLookAhead = 0.0f;
    f32 pitchLookAhead = 0.0f;
    f32 rollLookAhead = 0.0f;
    f32 yawLookAhead = 0.0f;
    f32 throttleScale = 0.0f;
    f32 pitchScale = 0.0f;
    f32 rollScale = 0.0f;
    f32 yawScale = 0.0f;
    f32 lookVerticalSensitivity = 0.0f;
    f32 lookHorizontalSensitivity = 0.0f;
    f32 lookVerticalLookAhead = 0.0f;
    f32 lookHorizontalLookAhead = 0.0f;
    f32 lookVerticalScale = 0.0f;
    f32 lookHorizontalScale = 0.0f;
    f32 maxSpeedBumpinessFallOff = 0.002f;
    PlayerInputMap driveThrottleControl = PINoInput;
    PlayerInputMap driveTurnControl = PINoInput;
    PlayerInputMap aimVerticalControl = PINoInput;
    PlayerInputMap aimHorizontalControl = PINoInput;
    PlayerInputMap lookVerticalControl = PINoInput;
    PlayerInputMap lookHorizontalControl = PINoInput;
    Vec3 minRotation{-Pi, -Pi, -Pi};
    Vec3 maxRotation{Pi, Pi, Pi};
    Mat4 controlBase = Mat4::identity();
    Mat4 controlOffset = Mat4::identity();
    bool calibrated = false;

    static constexpr f32 Pi = 3.14159265358979f;
};

class ControlInfo3dPlugIn final : public ControlInfoPlugIn
{
public:
    bool is3d() const override { return true; }

    u32 getDriveControlMask() const override;
    u32 getAimControlMask() const override;

    f32 maxClimbAngle = 0.0f;
    f32 maxRollAngle = 0.0f;
    PlayerInputMap driveRollControl = PINoInput;
    PlayerInputMap drivePitchControl = PINoInput;
    PlayerInputMap aimThrottleControl = PINoInput;
    PlayerInputMap aimRollControl = PINoInput;
};
} // namespace vesk::tyr3::ai
