// The RotationalBundle template (type "RotationalBundle", class 38013,
// "vesk.tyr3.world.ObjectTemplate.RotationalBundle"): a Bundle template for parts that
// turn about a pivot on up to three axes (yaw, pitch, roll) under player input: turrets,
// guns, control surfaces, steering, cameras. It holds each axis's limits, speed,
// acceleration and input; its objects (RotationalBundle) integrate them every update.
//
//   ObjectTemplate.create RotationalBundle tank_turret
//   ObjectTemplate.setInputToYaw c_PIYaw
//   ObjectTemplate.setMaxSpeed 90/0/0
//   ObjectTemplate.setAcceleration 45/0.1/0.1
#pragma once

#include "world/BundleTemplate.h"

namespace vesk::tyr3::world
{
// "No input" for the inputTo settings (c_PINone); any value outside 0..51 reads none.
constexpr i32 NoPlayerInput = 52;

// The axis settings, index 0 yaw, 1 pitch, 2 roll; angles in degrees, speeds per second.
struct RotationalBundleSettings
{
    // Both 0 on an axis: no limits, the angle wraps at 180.
    Vec3 minRotation;
    Vec3 maxRotation;
    // Added to the part's points before they are turned.
    Vec3 pivotPosition;
    // Full-input speed; 0 switches the axis off.
    Vec3 maxSpeed{1.0f, 1.0f, 1.0f};
    // How fast the speed (or the angle, with automaticReset) approaches its target; the
    // sign gives the input's direction.
    Vec3 acceleration{0.1f, 0.1f, 0.1f};
    // Turned every update whatever the input.
    Vec3 continousRotationSpeed;
    i32 inputToYaw = NoPlayerInput;
    i32 inputToPitch = NoPlayerInput;
    i32 inputToRoll = NoPlayerInput;
    // The input sets a target angle instead of a target speed.
    bool automaticReset = false;
    bool automaticYawStabilization = false;
    bool automaticPitchStabilization = false;
    // Input beyond what one update uses is kept for later updates.
    bool rememberExcessInput = false;
    bool hasLesserYawAtSpeed = false;
    // Vehicle speed above which the yaw range narrows.
    float lesserYawAtSpeed = 0.0f;

    i32 inputOfAxis(int axis) const
    {
        return axis == 0 ? inputToYaw : axis == 1 ? inputToPitch : inputToRoll;
    }
};

class RotationalBundleTemplate : public BundleTemplate
{
public:
    static constexpr u32 ClassId = 38013;

    RotationalBundleTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A RotationalBundle; null ("mem err") without the world object pool.
    IObject* createObject() override;
    // The Bundle lines, then the axis settings that differ from their defaults.
    void appendScript(std::string& text) override;

    RotationalBundleSettings& getRotationSettings() { return rotation; }
    // A value above 0 is stored and switches the narrowing on; others change nothing.
    void setLesserYawAtSpeed(float speed);

protected:
    ~RotationalBundleTemplate() override = default;

private:
    RotationalBundleSettings rotation;
};
} // namespace vesk::tyr3::world
