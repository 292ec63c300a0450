// world::RotationalBundle: the object a RotationalBundle template makes, a bundle that
// turns about its pivot on up to three axes (0 yaw, 1 pitch, 2 roll). The player input
// its template names drives each axis towards a target speed (or, with automaticReset,
// a target angle) at the axis's acceleration, within the axis's limits; each change
// rebuilds the part's local matrix from pivot, angles and its placement in the parent.
//
// The object manager updates it every step (it sets hasUpdate); the player control
// object hands it the player's input through handleInput.
#pragma once

#include "world/Bundle.h"

namespace vesk::tyr3::world
{
class RotationalBundleTemplate;

// Remembered input stays within this many full inputs.
constexpr float MaxExcessInput = 40.0f;
// A damaged part turns with this share of the input.
constexpr float DamagedInputFactor = 0.2f;

class RotationalBundle : public Bundle
{
public:
    // The message a player sends to the part it stops controlling: the input drops to 0.
    static constexpr u32 ControlLostMessage = 3;

    explicit RotationalBundle(RotationalBundleTemplate* objectTemplate);

    void update(float dt, u32 mode) override;
    // Takes each axis's input from the snapshot (0 when the input is not in it).
    void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) override;
    void handleMessage(u32 message, u32 argument) override;
    // The sound plays while an axis turns, its parameter 0 the fastest axis's speed.
    void updateSound() override;
    void createNetworkable() override;

    // One axis step with the settings of t (this object's template, or a vehicle part's).
    void updateAxisRotation(RotationalBundleTemplate* t, int axis, float dt);
    // Rebuilds the local matrix from rotation as written by its owner (clamped to the
    // limits with automaticReset).
    void applyRotation();
    // Drops the turning speed and the input of every axis.
    void stopTurning()
    {
        rotationSpeed = Vec3();
        input = Vec3();
    }

    Vec3& getRotation() { return rotation; }
    const Vec3& getRotationSpeed() const { return rotationSpeed; }
    // A client's copy takes the speeds and remembered input its server sent.
    void setRotationSpeed(const Vec3& speed) { rotationSpeed = speed; }
    const Vec3& getInput() const { return input; }
    // Parts that take their input from elsewhere (a regulator, the landing height).
    void setAxisInput(int axis, float value) { input[axis] = value; }
    RotationalBundleTemplate* getRotationalTemplate() const { return rotationalTemplate; }
    const Vec3& getExcessInput() const { return excessInput; }
    void setExcessInput(const Vec3& value) { excessInput = value; }
    bool areAllAxesIdle() const { return allAxesIdle; }
    // What the rotation sound was last given: the fastest axis's speed, 0 when stopped.
    float getSoundLevel() const { return soundLevel; }

protected:
    ~RotationalBundle() override = default;

private:
    // Pivot x rotation x placement in the parent, handed to setLocalMatrix.
    void rebuildLocalMatrix();
    // Narrows the yaw range while the vehicle goes faster than lesserYawAtSpeed.
    void narrowYawAtSpeed();

    RotationalBundleTemplate* rotationalTemplate;
    Vec3 rotation;
    Vec3 rotationSpeed;
    Vec3 input;
    Vec3 excessInput;
    bool transformPending = true;
    bool allAxesIdle = false;
    float soundLevel = 0.0f;
};

static_assert(sizeof(RotationalBundle) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
