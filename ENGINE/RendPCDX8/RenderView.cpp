/*
 * Holds one camera's settings and works out its matrices and frustum when they are asked for.
 * Setters store a value and raise dirty flags; the getters rebuild what is marked and return
 * pointers into the view itself, so the data behind such a pointer changes at a later rebuild and
 * ends with the view. All views share one reference field of view, which the first setFieldOfView
 * takes and the zoom factors are measured against. worldToScreen joins a view's matrices with the
 * size of the current display mode.
 */
#include "ENGINE/RendPCDX8/RenderView.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"

#include <cmath>

namespace vesk::tyr3::rend
{
namespace
{
// The field of view the zoom factor is measured against, taken by the first setFieldOfView.
float referenceFieldOfView = 0.0f;
bool referenceNotTaken = true;

float cotangent(float angle)
{
    float s, c;
    Math::sinCosClamped(angle, s, c);
    return c / s;
}

class RenderView final : public RefCounted<IRenderView>
{
public:
    IBase* queryInterface(u32 id) override
    {
        // Both ids yield the same pointer and any other id yields null. The reference count is not
        // raised here.
        return id == IBase::IID || id == IRenderView::IID ? static_cast<IRenderView*>(this) : nullptr;
    }

    void setViewport(u32 a, u32 b, u32 c, u32 d) override
    {
        viewport[0] = a;
        viewport[1] = b;
        viewport[2] = c;
        viewport[3] = d;
    }
    const u32* getViewport() override { return viewport; }

    bool setFieldOfView(float f) override
    {
        if (referenceNotTaken)
        {
            referenceNotTaken = false;
            referenceFieldOfView = f;
        }
        if (f != fieldOfView)
        {
            float t = std::tan(f * 0.5f);
            // The zoom is a ratio of half-angle tangents. With a reference of 60 degrees, a field
            // of view of 30 gives 0.577 / 0.268, about 2.15, and the inverse is about 0.46. A zero
            // tangent gives 0 instead of a division by zero.
            zoom = t != 0.0f ? std::tan(referenceFieldOfView * 0.5f) / t : 0.0f;
            inverseZoom = zoom != 0.0f ? 1.0f / zoom : 0.0f;
        }
        fieldOfView = f;
        markProjection();
        return true;
    }
    float getFieldOfView() override { return fieldOfView; }
    float getReferenceFieldOfView() override { return referenceFieldOfView; }
    float getZoom() override { return zoom; }
    float getInverseZoom() override { return inverseZoom; }

    bool setNearPlane(float d) override
    {
        nearPlane = d;
        markProjection();
        return true;
    }
    float getNearPlane() override { return nearPlane; }
    bool setFarPlane(float d) override
    {
        farPlane = d;
        markProjection();
        return true;
    }
    float getFarPlane() override { return farPlane; }
    bool setAspect(float a) override
    {
        aspect = a;
        markProjection();
        return true;
    }
    float getAspect() override { return aspect; }

    void setProjectionType(u32 type) override
    {
        // An unchanged value returns early and so keeps the cached projection and frustum.
        if (type == projectionType) return;
        projectionType = type;
        markProjection();
    }
    u32 getProjectionType() override { return projectionType; }
    void setOrthoWidth(float w) override
    {
        if (w == orthoWidth) return;
        orthoWidth = w;
        markProjection();
    }
    float getOrthoWidth() override { return orthoWidth; }
    void setOrthoHeight(float h) override
    {
        if (h == orthoHeight) return;
        orthoHeight = h;
        markProjection();
    }
    float getOrthoHeight() override { return orthoHeight; }

    void setCameraMatrix(const Mat4& m) override
    {
        camera = m;
        // The projection does not depend on where the camera stands, so its flag is left alone.
        viewDirty = frustumDirty = true;
    }
    const Mat4* getCameraMatrix() override { return &camera; }

    const Mat4* getViewMatrix() override
    {
        if (viewDirty)
        {
            view.setInverseOrthonormal(camera);
            viewDirty = false;
        }
        return &view;
    }
    const Mat4* getProjectionMatrix() override
    {
        buildProjection();
        return &projection;
    }
    const Mat4* getProjectionMatrixTransposed() override
    {
        buildProjection();
        return &projectionTransposed;
    }
    const ViewFrustum* getFrustum() override
    {
        if (frustumDirty)
        {
            // With the default planes the far clip lies at 0.1 + 1000 = 1000.1.
            float n = nearPlane, f = nearPlane + farPlane;
            if (projectionType == 1)
                frustum.setOrthographic(orthoWidth, orthoHeight, n, f);
            else
                frustum.setPerspective(fieldOfView, aspect, n, f);
            // The frustum is first built in camera space and then moved into the world in place.
            // That is why a camera move alone also makes it stale, and why it is rebuilt from the
            // settings each time.
            frustum.transform(camera);
            frustumDirty = false;
        }
        return &frustum;
    }

    IRenderView* clone() override
    {
        RenderView* copy = new RenderView;
        copy->copyFrom(*this);
        return copy;
    }

private:
    // Goes with every change to a projection setting; the view matrix does not depend on them.
    void markProjection() { projectionDirty = frustumDirty = true; }

    void buildProjection()
    {
        if (!projectionDirty) return;
        float n = nearPlane, f = nearPlane + farPlane;
        if (projectionType == 1)
        {
            // The orthographic sizes and the far distance are divisors here and must not be zero.
            // With near 1 and far distance 10, depth 1 maps to 0.1 - 0.1 = 0 and depth 11 to 1.1 -
            // 0.1 = 1.
            float depth = f - n;
            projection =
                Mat4(Vec4(2.0f / orthoWidth, 0.0f, 0.0f, 0.0f), Vec4(0.0f, 2.0f / orthoHeight, 0.0f, 0.0f),
                     Vec4(0.0f, 0.0f, 1.0f / depth, 0.0f), Vec4(0.0f, 0.0f, -n / depth, 1.0f));
        }
        else
        {
            float c = cotangent(fieldOfView * 0.5f);
            // farPlane already equals f - n, so this is the q of setPerspective, and the matrix
            // has the same layout.
            float q = f / farPlane;
            projection = Mat4(Vec4(aspect * c, 0.0f, 0.0f, 0.0f), Vec4(0.0f, c, 0.0f, 0.0f),
                              Vec4(0.0f, 0.0f, q, 1.0f), Vec4(0.0f, 0.0f, -q * n, 0.0f));
        }
        // Both forms are rebuilt together because they share one dirty flag.
        projectionTransposed.transpose(projection);
        projectionDirty = false;
    }

    // Copies the cached results along with their flags, so a clone reuses what is current and
    // rebuilds what was stale. A new member has to be added here, or clones will keep its default.
    void copyFrom(const RenderView& o)
    {
        for (int i = 0; i < 4; ++i)
            viewport[i] = o.viewport[i];
        projectionType = o.projectionType;
        fieldOfView = o.fieldOfView;
        nearPlane = o.nearPlane;
        farPlane = o.farPlane;
        aspect = o.aspect;
        orthoWidth = o.orthoWidth;
        orthoHeight = o.orthoHeight;
        zoom = o.zoom;
        inverseZoom = o.inverseZoom;
        camera = o.camera;
        view = o.view;
        projection = o.projection;
        projectionTransposed = o.projectionTransposed;
        frustum = o.frustum;
        viewDirty = o.viewDirty;
        projectionDirty = o.projectionDirty;
        frustumDirty = o.frustumDirty;
    }

    u32 viewport[4] = {};
    u32 projectionType = 0;
    float zoom = 1.0f;
    float inverseZoom = 1.0f;
    float fieldOfView = 60.0f * Math::DegToRad;
    float nearPlane = 0.1f;
    float farPlane = 1000.0f;
    float aspect = 0.75f;
    float orthoWidth = 1.0f;
    float orthoHeight = 1.0f;
    Mat4 camera = Mat4::identity();
    // The matrices and the frustum hold nothing useful until their first getter runs, which is why
    // the flags below start as true.
    Mat4 view;
    Mat4 projection;
    Mat4 projectionTransposed;
    ViewFrustum frustum;
    bool viewDirty = true;
    bool projectionDirty = true;
    bool frustumDirty = true;
};

KV_REGISTER_CLASS(rendererClasses, RenderView, CLSID_RenderView, "vesk.tyr3.rend.RenderView.Standard");
} // namespace

void resetReferenceFieldOfView()
{
    // Views that already exist keep the zoom they have worked out.
    referenceNotTaken = true;
    referenceFieldOfView = 0.0f;
}

bool worldToScreen(const Vec3& point, Vec3& out, IRenderView* view)
{
    IRenderer* renderer = getRenderer();
    const DisplayModeRecord* mode = renderer ? renderer->getCurrentDisplayMode() : nullptr;
    if (!view || !mode) return false;
    // Row 3 of the camera matrix is its position. It is subtracted here, so the view matrix is
    // used for its rotation only; applying its translation as well would count the position twice.
    Vec3 d = point - view->getCameraMatrix()->rows[3].xyz();
    float hw = float(mode->width) * 0.5f, hh = float(mode->height) * 0.5f;
    Vec3 v, q;
    view->getViewMatrix()->rotateVector(d, v);
    view->getProjectionMatrix()->transformPoint(v, q);
    // Tested before the division below, so a zero never becomes a divisor and out stays untouched
    // on failure.
    if (q.z <= 0.0f) return false;
    float s = 1.0f / q.z;
    // Maps -1 to 1 onto the picture, with y turned over because screen rows count downwards. At
    // 640 by 480, ratios of 0.5 and 0.5 land on pixel 480, 120.
    out = Vec3(hw + hw * q.x * s, hh - hh * q.y * s, s);
    return true;
}
} // namespace vesk::tyr3::rend
