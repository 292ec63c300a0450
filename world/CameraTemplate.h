// The Camera template (type "Camera", class 38002, "vesk.tyr3.world.ObjectTemplate.Camera"):
// a RotationalBundle template with the camera settings: which view modes its cameras
// allow, the vehicle they belong to, their order among the vehicle's cameras, mouse look
// on a key and the inside view's HUD offset. Level scripts set them through the
// "ObjectTemplate" console:
//
//   ObjectTemplate.create Camera tank_camera
//   ObjectTemplate.cameraId 1
//   ObjectTemplate.CVMTrace 1
#pragma once

#include "world/RotationalBundleTemplate.h"

namespace vesk::tyr3::world
{
struct CameraSettings
{
    // The vehicle's id; -1: found from the object tree.
    i32 pcoId = -1;
    // Kept and written back; no camera reads it.
    bool hasTarget = false;
    i32 cameraId = 0;
    // The view modes allowed: 3, 12, 14, 16, 17 and 13.
    bool cvmInside = true;
    bool cvmChase = true;
    bool cvmFlyBy = true;
    bool cvmTrace = false;
    bool cvmExternTrace = false;
    bool cvmFrontChase = true;
    bool toggleMouseLook = false;
    // Added to the inside view's eye when the camera asks for it.
    Vec3 outsideHudOffset;

    // Whether the view mode is allowed; false for a number that is no mode.
    bool allows(i32 mode) const;
};

class CameraTemplate : public RotationalBundleTemplate
{
public:
    static constexpr u32 ClassId = 38002;

    CameraTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : RotationalBundleTemplate::castTo(classId);
    }
    // A Camera; null ("mem err") without the world object pool.
    IObject* createObject() override;
    // The RotationalBundle lines, then the camera settings that differ from their defaults.
    void appendScript(std::string& text) override;

    CameraSettings& getCameraSettings() { return camera; }

protected:
    ~CameraTemplate() override = default;

private:
    CameraSettings camera;
};
} // namespace vesk::tyr3::world
