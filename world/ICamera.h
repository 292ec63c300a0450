// The camera interface (50023) of every object a player can look through: the cameras of
// vehicles and soldiers (world::Camera) and the free camera of a player without a body
// (world::FreeCamera). The frame render asks the local player's current camera for its
// view matrix with the frame time; every other reader passes 0, which reads the view
// without advancing it.
//
//   Mat4 view;
//   if (camera->computeViewMatrix(frameTime, view)) renderView->setCameraMatrix(view);
//   camera->setViewMode(CameraViewMode::Chase, 0, false);  // false: not allowed here
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
// View modes as callers of setViewMode pass them; 0 stands for Inside.
namespace CameraViewMode
{
constexpr i32 Inside = 3;
constexpr i32 Chase = 12;
constexpr i32 FrontChase = 13;
constexpr i32 FlyBy = 14;
constexpr i32 Trace = 16;
constexpr i32 ExternTrace = 17;
// The mode after which a search for the next mode starts again at 0.
constexpr i32 Last = 18;
} // namespace CameraViewMode

class ICamera : public IBase
{
public:
    static constexpr u32 IID = 50023;

    // The view (camera-to-world) matrix, advanced by dt; dt 0 only reads it.
    virtual bool computeViewMatrix(float dt, Mat4& out) = 0;
    // False, changing nothing, for a mode the camera does not allow; reserved is unused.
    virtual bool setViewMode(i32 mode, i32 reserved, bool useOutsideHudOffset) = 0;
    virtual i32 getViewMode() = 0;
    virtual bool getUseOutsideHudOffset() = 0;
    virtual void setUseOutsideHudOffset(bool on) = 0;
    // A flag kept for callers; the camera does not read it.
    virtual bool getAuxFlag() = 0;
    virtual void setAuxFlag(bool on) = 0;
    // Order of the camera among its vehicle's cameras.
    virtual i32 getCameraId() = 0;
    virtual void restorePreviousViewMode() = 0;
    // Id of the object the trace views look at.
    virtual void setTraceTargetId(i32 id) = 0;
    virtual i32 getTraceTargetId() = 0;
    // Placement of the extern-trace view, row by row.
    virtual void setExternMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                                 float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                                 float m32, float m33) = 0;
    // Null when the camera keeps none.
    virtual Mat4* getExternMatrix() = 0;
    // The camera turns only while the mouse-look input is held.
    virtual bool getToggleMouseLook() = 0;

    // setExternMatrix from a matrix.
    void setExternPlacement(const Mat4& m)
    {
        setExternMatrix(m[0].x, m[0].y, m[0].z, m[0].w, m[1].x, m[1].y, m[1].z, m[1].w, m[2].x, m[2].y,
                        m[2].z, m[2].w, m[3].x, m[3].y, m[3].z, m[3].w);
    }

protected:
    ~ICamera() override = default;
};

// The view matrix that looks from eye towards target with up as the rough up direction:
// rows right, up, forward, eye. The identity when target is within FLT_EPSILON of eye;
// with forward parallel to up, identity rows 0 and 1, row 2 forward and no translation.
Mat4 lookAtMatrix(const Vec3& eye, const Vec3& target, const Vec3& up);
} // namespace vesk::tyr3::world
