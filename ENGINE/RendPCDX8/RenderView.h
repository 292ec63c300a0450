// IRenderView: the camera of one picture: projection settings (field of view, near and far
// planes, aspect, perspective or orthographic), the camera placement, and what follows from
// them on demand (view and projection matrices, the world-space frustum, a zoom factor).
//
// The renderer module keeps the main view as the "RenderView" singleton; other code makes
// more through the class registry ("vesk.tyr3.rend.RenderView.Standard") or by clone.
//
//   view->setFieldOfView(1.0f); view->setCameraMatrix(cameraToWorld);
//   rend::setViewMatrix(*view->getViewMatrix()); rend::setProjectionMatrix(*view->getProjectionMatrix());
//
// The far plane is measured from the near plane: the far clip lies at near + far.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/ViewFrustum.h"
#include "foundation/IBase.h"

namespace vesk::tyr3::rend
{
class IRenderView : public IBase
{
public:
    static constexpr u32 IID = IID_IRenderView;

    virtual void setViewport(u32 a, u32 b, u32 c, u32 d) = 0;
    virtual const u32* getViewport() = 0;
    virtual bool setFieldOfView(float radians) = 0;
    virtual float getFieldOfView() = 0;
    virtual float getReferenceFieldOfView() = 0;
    virtual float getZoom() = 0;
    virtual float getInverseZoom() = 0;
    virtual bool setNearPlane(float distance) = 0;
    virtual float getNearPlane() = 0;
    virtual bool setFarPlane(float distance) = 0;
    virtual float getFarPlane() = 0;
    virtual bool setAspect(float heightOverWidth) = 0;
    virtual float getAspect() = 0;
    // 1 orthographic, anything else perspective.
    virtual void setProjectionType(u32 type) = 0;
    virtual u32 getProjectionType() = 0;
    virtual void setOrthoWidth(float width) = 0;
    virtual float getOrthoWidth() = 0;
    virtual void setOrthoHeight(float height) = 0;
    virtual float getOrthoHeight() = 0;
    virtual void setCameraMatrix(const Mat4& cameraToWorld) = 0;
    virtual const Mat4* getCameraMatrix() = 0;
    virtual const Mat4* getViewMatrix() = 0;
    virtual const Mat4* getProjectionMatrix() = 0;
    virtual const Mat4* getProjectionMatrixTransposed() = 0;
    virtual const ViewFrustum* getFrustum() = 0;
    // A copy of the view with its own count of 1.
    virtual IRenderView* clone() = 0;
};

// Projects a world point to screen pixels of the current display mode: x, y and 1/depth.
// False (out untouched) for a point not in front of the camera or without a renderer.
bool worldToScreen(const Vec3& point, Vec3& out, IRenderView* view);

// Forgets the process-wide reference field of view, so that the next setFieldOfView takes it
// again (tests and a new session).
void resetReferenceFieldOfView();
} // namespace vesk::tyr3::rend
