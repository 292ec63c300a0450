// Where the controllable part of an AI unit (turret, gun, head) is, how it is turned, and
// whether a direction or a point lies within the rotation limits of the unit's ControlInfo
// plug-in. The frame of the control is the plug-in's calibrated control base times the
// unit's world transform (row vectors: right, up, forward, origin); yaw and pitch are
// measured in it. An axis whose limits are exactly -pi and pi has no limit.
//
//   auto* c = static_cast<AiControlInfoInstance*>(unit->getInstance(AiPlugInType::ControlInfo));
//   if (c && c->isPointWithinLimits(target)) ...
#pragma once

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class ControlInfoPlugIn;

class AiControlInfoInstance final : public AiPlugInInstance
{
    KV_AI_POOLED_CLASS(AiControlInfoInstance, 20)
public:
    AiControlInfoInstance(AiUnit* unit, ControlInfoPlugIn* plugIn);

    AiPlugInType getType() const override { return AiPlugInType::ControlInfo; }
    // A component for the own side only (it marks the unit as controllable); null otherwise.
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // The plug-in calibrates its control base once, from the first object that can.
    void initialize() override;

    // The world transform of the controlled object: the current camera of the object's player
    // control object; the unit's own transform without one.
    Mat4 getControlTransform() const;
    // control base x the unit's transform.
    void getControlBaseTransform(Mat4& out) const;
    // Whether the direction from the control's origin to the point is within the limits; a
    // point at the origin is not.
    bool isPointWithinLimits(const Vec3& point) const;
    // Whether the world direction (not normalised here) is within the limits.
    bool isDirectionWithinLimits(const Vec3& direction) const;
    // (yaw, pitch, 0) of the controlled object's forward axis in the control's frame.
    void getControlAngles(Vec3& out) const;

    ControlInfoPlugIn* getPlugIn() const { return plugIn; }

    // The drive settings of the unit's ControlInfo plug-in. A plain ControlInfo has no roll
    // or pitch control (PINoInput) and a maximum roll angle of 0.
    PlayerInputMap getDriveThrottleControl() const;
    PlayerInputMap getDriveTurnControl() const;
    PlayerInputMap getDriveRollControl() const;
    PlayerInputMap getDrivePitchControl() const;
    f32 getMaxRollAngle() const;
    f32 getMaxSpeedBumpinessFallOff() const;

private:
    bool withinLimits(const Mat4& frame, const Vec3& d) const;

    ControlInfoPlugIn* plugIn; // not owned
};

class AiControlInfoComponent : public AiPlugInComponent
{
    KV_AI_POOLED_CLASS(AiControlInfoComponent, 10)
public:
    using AiPlugInComponent::AiPlugInComponent;
    i32 getType() const override { return componentSlot(AiPlugInType::ControlInfo); }
    void update(f32) override {}
    void updateNow() override {}
    // The unit's instance's aim limits; false without the instance.
    virtual bool isPointWithinLimits(const Vec3& point) const;
    // The instance's limits for a world direction; false without the instance.
    virtual bool isDirectionWithinLimits(const Vec3& direction) const;
    // The instance's control transform; the identity without the instance.
    virtual Mat4 getControlTransform() const;

private:
    AiControlInfoInstance* instance() const;
};

// Yaw of direction d in a frame (rows right, up, forward): asin of its right part, moved into
// the back half-circle when d points backwards. A direction straight back keeps yaw 0.
f32 yawInFrame(const Mat4& frame, const Vec3& d);
// Pitch of d in the frame: -asin of its up part (straight up is -pi/2).
f32 pitchInFrame(const Mat4& frame, const Vec3& d);
} // namespace vesk::tyr3::ai
