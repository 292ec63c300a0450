#include "ai/ControlInfoPlugIn.h"

namespace vesk::tyr3::ai
{
u32 controlBit(PlayerInputMap id)
{
    return 1u << (u32(id) % 32u);
}

f32 limitAngleFromDegrees(f32 degrees)
{
    // pi / 180 made once in single precision, as the limits are compared in it.
    static const f32 k = ControlInfoPlugIn::Pi * (1.0f / 180.0f);
    const f32 radians = degrees * k;
    if (radians < -ControlInfoPlugIn::Pi) return -ControlInfoPlugIn::Pi;
    if (radians > ControlInfoPlugIn::Pi) return ControlInfoPlugIn::Pi;
    return radians;
}

u32 ControlInfoPlugIn::getDriveControlMask() const
{
    return controlBit(driveThrottleControl) | controlBit(driveTurnControl);
}

u32 ControlInfoPlugIn::getAimControlMask() const
{
    return controlBit(aimVerticalControl) | controlBit(aimHorizontalControl);
}

u32 ControlInfoPlugIn::getLookControlMask() const
{
    return controlBit(lookVerticalControl) | controlBit(lookHorizontalControl);
}

void ControlInfoPlugIn::setCameraRelativeMinRotationDeg(const Vec3& degrees)
{
    minRotation = Vec3(limitAngleFromDegrees(degrees.x), limitAngleFromDegrees(degrees.y),
                       limitAngleFromDegrees(degrees.z));
}

void ControlInfoPlugIn::setCameraRelativeMaxRotationDeg(const Vec3& degrees)
{
    maxRotation = Vec3(limitAngleFromDegrees(degrees.x), limitAngleFromDegrees(degrees.y),
                       limitAngleFromDegrees(degrees.z));
}

u32 ControlInfo3dPlugIn::getDriveControlMask() const
{
    return ControlInfoPlugIn::getDriveControlMask() | controlBit(driveRollControl) |
           controlBit(drivePitchControl);
}

u32 ControlInfo3dPlugIn::getAimControlMask() const
{
    return ControlInfoPlugIn::getAimControlMask() | controlBit(aimThrottleControl) |
           controlBit(aimRollControl);
}
} // namespace vesk::tyr3::ai
