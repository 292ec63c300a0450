/*
 * Describes how a vehicle is controlled: which input controls drive, aim and look, how far the
 * camera may turn, and how the camera sits relative to the vehicle. The masks are built from the
 * control ids on each call, so a changed id shows at once. The camera relation is instead measured
 * once by calibrate and then kept. The 3d variant widens the drive and aim masks with further
 * controls.
 */
#include "ai/ControlInfoPlugIn.h"

#include "world/Camera.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace vesk::tyr3::ai
{
// Id 3 gives 8. An id of 32 or more, or a negative one, adds nothing to a mask; shifting by that
// much would be undefined.
u32 controlBit(PlayerInputMap id)
{
    return u32(id) < 32u ? 1u << u32(id) : 0u;
}

// Angles beyond half a turn are cut off, not wrapped: 270 degrees becomes pi, not -90 degrees.
f32 limitAngleFromDegrees(f32 degrees)
{
    // pi / 180 made once in single precision, as the limits are compared in it.
    static const f32 k = ControlInfoPlugIn::Pi * (1.0f / 180.0f);
    const f32 radians = degrees * k;
    if (radians < -ControlInfoPlugIn::Pi) return -ControlInfoPlugIn::Pi;
    if (radians > ControlInfoPlugIn::Pi) return ControlInfoPlugIn::Pi;
    return radians;
}

namespace
{
// The vehicle id of the player control object that holds the camera: the camera's own cached
// answer, or the first one up the parent chain; -1 without one.
i32 cameraVehicleId(world::IObject* object)
{
    if (auto* camera = dynamic_cast<world::Camera*>(object)) return camera->getParentPcoValueCached();
    world::IPlayerControlObject* vehicle = world::findPlayerControlObject(object);
    return vehicle ? vehicle->getVehicleId() : -1;
}
} // namespace

// Succeeds at most once: afterwards the argument is ignored, even if it is another object. A
// failed try changes nothing, so it can be repeated, for instance once the object has a camera.
bool ControlInfoPlugIn::calibrate(world::IObject* object)
{
    if (calibrated) return true;
    if (!object) return false;
    auto* vehicle = queryInterfaceAs<world::IPlayerControlObject>(object);
    if (!vehicle) return false;
    const i32 vehicleId = vehicle->getVehicleId();

    struct Candidate
    {
        i32 order;
        world::IObject* object;
    };
    // Walks the object tree breadth first, starting with the object itself. Cameras that answer
    // with another vehicle id, such as those of a nested control object, are left out.
    std::vector<Candidate> candidates;
    std::deque<world::IObject*> queue{object};
    while (!queue.empty())
    {
        world::IObject* o = queue.front();
        queue.pop_front();
        for (world::IObject* child = o->getFirstChild(); child; child = child->getNextSibling())
            queue.push_back(child);
        auto* camera = queryInterfaceAs<world::ICamera>(o);
        if (camera && cameraVehicleId(o) == vehicleId) candidates.push_back({camera->getCameraId(), o});
    }
    if (candidates.empty()) return false;
    // Equal ids keep the order of the walk.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.order < b.order; });

    // The camera with the lowest id is the reference. Both matrices are read in their current
    // pose, so the pose at the first successful call fixes the result.
    const Mat4& vehicleMatrix = *object->getAbsoluteMatrix();
    const Mat4& cameraMatrix = *candidates.front().object->getAbsoluteMatrix();
    Mat4 inverse;
    inverse.setInverseOrthonormal(vehicleMatrix);
    // The same two factors in opposite order; matrix products do not commute, so the two results
    // are not interchangeable.
    controlOffset.setMulAffine(inverse, cameraMatrix);
    controlBase.setMulAffine(cameraMatrix, inverse);
    calibrated = true;
    return true;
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
    // The qualified call picks the base class's mask; without the qualifier the method would call
    // itself without end.
    return ControlInfoPlugIn::getDriveControlMask() | controlBit(driveRollControl) |
           controlBit(drivePitchControl);
}

u32 ControlInfo3dPlugIn::getAimControlMask() const
{
    return ControlInfoPlugIn::getAimControlMask() | controlBit(aimThrottleControl) |
           controlBit(aimRollControl);
}
} // namespace vesk::tyr3::ai
