/*
 * Turns a bundle about up to three axes from player input and rebuilds its local matrix from the
 * angles. handleInput stores the latest input, which update then applies axis by axis, with limits
 * and speeds taken from the template. The yaw is narrowed next, the matrix is rebuilt if an angle
 * changed, and the sound follows last because it depends on the idle flag set by the axis updates.
 */
#include "world/RotationalBundle.h"

#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"
#include "world/NetworkableInfoManager.h"
#include "world/RotationalBundleTemplate.h"
#include "world/SimpleObjectParts.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
// Moves value towards target by step without passing it.
float approach(float value, float target, float step)
{
    if (target > value) return std::min(value + step, target);
    if (target < value) return std::max(value - step, target);
    return value;
}
} // namespace

RotationalBundle::RotationalBundle(RotationalBundleTemplate* t) : Bundle(t), rotationalTemplate(t)
{
    setFlags(ObjectFlags::HasUpdate, 0);
    setFlags(ObjectFlags::IsDynamic, 0);
}

void RotationalBundle::handleInput(IPlayer*, const io::PlayerInputSnapshot* snapshot, float)
{
    if (!snapshot || !rotationalTemplate) return;
    const RotationalBundleSettings& r = rotationalTemplate->getRotationSettings();
    for (int axis = 0; axis < 3; ++axis)
    {
        // A negative or out-of-range index leaves the value at 0; the range is checked before the
        // snapshot is indexed. Storing 0 also clears the input of a released control.
        const i32 n = r.inputOfAxis(axis);
        float value = 0.0f;
        if (n >= 0 && n < i32(io::PlayerInputCount) && snapshot->isSet(u32(n))) value = snapshot->values[n];
        if (getIsDamaged()) value *= DamagedInputFactor;
        input[axis] = value;
    }
}

void RotationalBundle::createNetworkable()
{
    createObjectNetworkable(this, NetworkableClassId::RotationalBundle);
}

void RotationalBundle::handleMessage(u32 message, u32 argument)
{
    // update keeps applying the stored input until it is replaced, so it has to be cleared when
    // control is lost.
    if (message == ControlLostMessage) input = Vec3();
    Bundle::handleMessage(message, argument);
}

void RotationalBundle::updateAxisRotation(RotationalBundleTemplate* t, int i, float dt)
{
    if (!t || i < 0 || i > 2) return;
    const RotationalBundleSettings& r = t->getRotationSettings();
    if (r.acceleration[i] == 0.0f && r.continousRotationSpeed[i] == 0.0f) return;

    float v;
    // Input beyond 1 is saved for later updates while it does not oppose what is saved. If the cap
    // allows it, an input of 2.5 followed by zeros yields 1, 1 and 0.5; an opposite input discards
    // the remainder at once.
    if (r.rememberExcessInput && excessInput[i] * input[i] >= 0.0f)
    {
        excessInput[i] = std::clamp(excessInput[i] + input[i], -MaxExcessInput, MaxExcessInput);
        v = std::clamp(excessInput[i], -1.0f, 1.0f);
        excessInput[i] -= v;
    }
    else
    {
        v = input[i];
        excessInput[i] = 0.0f;
    }

    // With automaticReset the target is an angle, so zero input leads back to 0; otherwise it is a
    // speed. A negative acceleration reverses the direction, and its magnitude sets the step.
    float target = v * (r.automaticReset ? r.maxRotation[i] : r.maxSpeed[i]);
    if (r.acceleration[i] < 0.0f) target = -target;
    if (r.acceleration[i] == 0.0f) target = 0.0f;
    const float step = std::fabs(r.acceleration[i]) * dt;
    if (r.automaticReset)
        rotation[i] = approach(rotation[i], target, step);
    else
    {
        // With maxSpeed 60, acceleration 120 and dt 0.1, full input raises the speed from 0 to 12
        // in the first update and turns the axis by 1.2.
        rotationSpeed[i] = approach(rotationSpeed[i], target, step);
        rotation[i] += dt * rotationSpeed[i];
        rotation[i] += dt * r.continousRotationSpeed[i];
    }

    // Two zero limits mean a free axis, which wraps instead of stopping: 190 becomes -170. On a
    // limited axis, being pushed past a limit does not clear allAxesIdle, so pressing against the
    // stop alone makes no sound.
    if (r.minRotation[i] == 0.0f && r.maxRotation[i] == 0.0f)
    {
        if (rotation[i] > 180.0f) rotation[i] -= 360.0f;
        if (rotation[i] < -180.0f) rotation[i] += 360.0f;
        allAxesIdle = false;
    }
    else if (rotation[i] > r.maxRotation[i])
        rotation[i] = r.maxRotation[i];
    else if (rotation[i] < r.minRotation[i])
        rotation[i] = r.minRotation[i];
    else
        allAxesIdle = false;
}

void RotationalBundle::narrowYawAtSpeed()
{
    const RotationalBundleSettings& r = rotationalTemplate->getRotationSettings();
    if (!r.hasLesserYawAtSpeed) return;
    IObject* root = getRootParent();
    auto* node =
        root ? interfaceCast<IPhysicsNode>(root->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID))
             : nullptr;
    if (!node)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    const float speed = node->getVelocity().length();
    const float limit = r.lesserYawAtSpeed;
    if (!(speed > limit)) return;
    // A free yaw axis has no range to narrow.
    if (r.minRotation[0] == 0.0f && r.maxRotation[0] == 0.0f) return;
    // The range shrinks in proportion to the excess speed: at a limit of 50 and a speed of 100,
    // limits of -60 and 60 become -30 and 30. The check above ensures speed exceeds limit.
    const float share = limit / speed;
    rotation[0] = std::clamp(rotation[0], r.minRotation[0] * share, r.maxRotation[0] * share);
}

void RotationalBundle::update(float dt, u32 mode)
{
    SimpleObject::update(dt, mode);
    if (!getParent())
    {
        updateSound();
        return;
    }
    // Done before the template checks, so a pending transform is applied even if no axis can turn.
    if (transformPending)
    {
        transformPending = false;
        rebuildLocalMatrix();
    }
    if (!rotationalTemplate) return;
    const RotationalBundleSettings& r = rotationalTemplate->getRotationSettings();
    if (r.maxSpeed == Vec3()) return;
    // Assumed idle until updateAxisRotation finds an axis that is not; it must be set before the
    // loop.
    allAxesIdle = true;
    const Vec3 before = rotation;
    // A maxSpeed of 0 switches an axis off, including its continuous rotation.
    for (int axis = 0; axis < 3; ++axis)
        if (r.maxSpeed[axis] != 0.0f) updateAxisRotation(rotationalTemplate, axis, dt);
    narrowYawAtSpeed();
    // Compared after the yaw has been narrowed, so that this change reaches the matrix too.
    if (!(rotation == before)) rebuildLocalMatrix();
    updateSound();
}

void RotationalBundle::applyRotation()
{
    if (rotationalTemplate && rotationalTemplate->getRotationSettings().automaticReset)
    {
        const RotationalBundleSettings& r = rotationalTemplate->getRotationSettings();
        for (int i = 0; i < 3; ++i)
        {
            if (rotation[i] > r.maxRotation[i])
                rotation[i] = r.maxRotation[i];
            else if (rotation[i] < r.minRotation[i])
                rotation[i] = r.minRotation[i];
        }
    }
    // The rebuild below covers any pending one, so update need not repeat it.
    transformPending = false;
    rebuildLocalMatrix();
}

void RotationalBundle::rebuildLocalMatrix()
{
    const Vec3 pivot = rotationalTemplate ? rotationalTemplate->getRotationSettings().pivotPosition : Vec3();
    Mat4 turned = Mat4::identity();
    turned.setRotation(rotation);
    Vec3 pivotTurned;
    // The pivot is turned as well and becomes the translation: at zero rotation it is the pivot
    // itself, and otherwise it swings around the origin at the same distance.
    turned.rotateVector(pivot, pivotTurned);
    turned.rows[3] = Vec4(pivotTurned, 1.0f);
    Mat4 local;
    local.setMulAffine(turned, getChildTransform());
    setLocalMatrix(local);
}

void RotationalBundle::updateSound()
{
    soundLevel = 0.0f;
    if (rotationalTemplate && !allAxesIdle)
    {
        const RotationalBundleSettings& r = rotationalTemplate->getRotationSettings();
        for (int i = 0; i < 3; ++i)
            soundLevel =
                std::max(soundLevel, std::fabs(r.continousRotationSpeed[i]) + std::fabs(rotationSpeed[i]));
    }
    if (!sound) return;
    if (soundLevel <= 0.0f)
    {
        sound->stop();
        return;
    }
    sound->play();
    sound->setParameter(0, soundLevel);
    sound->attachToListener(shouldAttachSoundToListener());
}
} // namespace vesk::tyr3::world
