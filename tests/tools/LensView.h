// A camera for the object tools' tests: a field of view, near plane and aspect of its own,
// an identity camera (at the origin looking along +z) and its frustum; everything else
// answers nothing.
#pragma once

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/IBase.h"

namespace editortest
{
namespace tyr = vesk::tyr3;

class LensView final : public tyr::RefCounted<tyr::rend::IRenderView>
{
public:
    LensView(float fov, float nearPlane, float aspect) : fov(fov), nearPlane(nearPlane), aspect(aspect) {}
    tyr::IBase* queryInterface(tyr::u32 iid) override { return iid == tyr::IBase::IID ? this : nullptr; }
    void setViewport(tyr::u32, tyr::u32, tyr::u32, tyr::u32) override {}
    const tyr::u32* getViewport() override { return viewport; }
    bool setFieldOfView(float radians) override { return (fov = radians), true; }
    float getFieldOfView() override { return fov; }
    float getReferenceFieldOfView() override { return fov; }
    float getZoom() override { return 1.0f; }
    float getInverseZoom() override { return 1.0f; }
    bool setNearPlane(float d) override { return (nearPlane = d), true; }
    float getNearPlane() override { return nearPlane; }
    bool setFarPlane(float) override { return true; }
    float getFarPlane() override { return 1000.0f; }
    bool setAspect(float a) override { return (aspect = a), true; }
    float getAspect() override { return aspect; }
    void setProjectionType(tyr::u32) override {}
    tyr::u32 getProjectionType() override { return 0; }
    void setOrthoWidth(float) override {}
    float getOrthoWidth() override { return 0.0f; }
    void setOrthoHeight(float) override {}
    float getOrthoHeight() override { return 0.0f; }
    void setCameraMatrix(const tyr::Mat4&) override {}
    const tyr::Mat4* getCameraMatrix() override { return &tyr::Mat4::identity(); }
    const tyr::Mat4* getViewMatrix() override { return &tyr::Mat4::identity(); }
    const tyr::Mat4* getProjectionMatrix() override { return &tyr::Mat4::identity(); }
    const tyr::Mat4* getProjectionMatrixTransposed() override { return &tyr::Mat4::identity(); }
    const tyr::rend::ViewFrustum* getFrustum() override
    {
        frustum.setPerspective(fov, aspect, nearPlane, 1000.0f);
        frustum.transform(tyr::Mat4::identity());
        return &frustum;
    }
    tyr::rend::IRenderView* clone() override { return nullptr; }

private:
    float fov, nearPlane, aspect;
    tyr::u32 viewport[4] = {0, 0, 800, 600};
    tyr::rend::ViewFrustum frustum;
};
} // namespace editortest
