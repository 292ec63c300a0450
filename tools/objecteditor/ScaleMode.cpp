/*
 * Scales the selected objects by dragging a handle or pressing a key. The gizmo on the first
 * selected object has a cube at the end of each axis and one in the centre for all three axes. A
 * pick or a handle key stores the axes to scale, and drags and step keys pass them on to
 * applyScale with an amount. That amount is added to the first object's scale, and the resulting
 * ratios are applied to the rest, so the objects keep their proportions to each other.
 */
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/Log.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
// Where the handle cubes sit in gizmo units, and the axes each one scales.
const Vec3 HandleCentres[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
// Runs parallel to HandleCentres: a handle's number indexes both tables and its cube block, so an
// entry moved in one must move in the others.
const Vec3 HandleAxes[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};

geom::IScalable* scalableOf(world::IObject* o)
{
    return queryInterfaceAs<geom::IScalable>(
        o->getComponent(world::ComponentId::Geometry, geom::IScalable::IID));
}
} // namespace

void ScaleMode::init()
{
    handleSize = 0.1f;
    screenFactor = 0.3f;
    mouseX = mouseY = previousMouseX = 0.0f;
    sensitivity = 1.0f;
    groupMode = true;
    // Blocks 0 to 3 are the cubes and 4 to 6 the axis lines; draw relies on this split when it
    // adds 4 to an axis number.
    blocks.build(7,
                 [this](std::size_t i, u32 colour)
                 {
                     if (i < 4) return cubeVertices(HandleCentres[i], handleSize, colour);
                     return axisLineVertices(i32(i - 4), colour);
                 });
    activate();
}

// groupMode is left alone here, so a choice made with G outlasts a change of mode; only init turns
// it back on.
void ScaleMode::activate()
{
    activeHandle = NoHandle;
    handleGrabbed = false;
    rightButtonDown = false;
    unusableScaleTold = false;
}

void ScaleMode::draw(ObjectSelection* selection, kv::IFont*, rend::IRenderView* camera)
{
    if (!selection || selection->empty() || !camera) return;
    const Mat4& placed = *selection->front()->getAbsoluteMatrix();
    const f32 s = gizmoScale(camera, placed.rows[3].xyz(), screenFactor);
    std::vector<GizmoPart> parts;
    for (i32 i = 0; i < 4; ++i)
        parts.push_back({blocks.part(std::size_t(i), i == activeHandle), rend::PK_TriangleFan});
    for (i32 i = 0; i < 3; ++i)
        parts.push_back({blocks.part(std::size_t(i + 4), i == activeHandle), rend::PK_LineList});
    drawGizmoParts(gizmoPlacement(placed, s), parts);
}

void ScaleMode::drag(f32 x, const ObjectSelection& selection, rend::IRenderView*)
{
    if (handleGrabbed) applyScale(scaleAxis, (previousMouseX - x) * sensitivity * DragFactor, selection);
}

void ScaleMode::pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera)
{
    pickHandle(ray.origin, ray.point, first, camera);
}

void ScaleMode::pickHandle(const Vec3& origin, const Vec3& point, world::IObject* object,
                           rend::IRenderView* camera)
{
    const Mat4& placed = *object->getAbsoluteMatrix();
    const f32 s = gizmoScale(camera, placed.rows[3].xyz(), screenFactor);
    // An object in the camera's own plane has no gizmo to hit.
    if (s == 0.0f || !std::isfinite(s)) return;
    Mat4 inverse;
    inverse.setInverseOrthonormal(placed);
    Vec3 o, q;
    inverse.transformPoint(origin, o);
    inverse.transformPoint(point, q);
    // Dividing by s brings the ray into gizmo units, where the cubes have fixed places and sizes.
    // With s = 2 the X cube sits 2 world units from the object and reaches 0.2 either way.
    const Vec3 start = o * (1.0f / s), direction = (q - o) * (1.0f / s);
    // A later cube wins: the centre over Z, Z over Y, Y over X.
    for (i32 i = 0; i < 4; ++i)
    {
        f32 t = 0.0f;
        if (!intersectRayCube(start - HandleCentres[i], direction, handleSize, &t)) continue;
        handleGrabbed = true;
        activeHandle = i;
        scaleAxis = HandleAxes[i];
    }
}

void ScaleMode::onKey(u32 key, ObjectSelection* selection, rend::IRenderView*)
{
    Vec3 axis;
    f32 sign = 0.0f;
    // Step keys come first and act at once, leaving the grabbed handle as it is. The handle keys
    // below only choose what later drags scale.
    if (stepKeyDirection(key, axis, sign))
    {
        if (selection) applyScale(axis, sign * sensitivity, *selection);
        return;
    }
    if (key == 'g' || key == 'G')
    {
        groupMode = !groupMode;
        return;
    }
    const i32 handle = key == 'c' || key == 'C' ? Centre : axisOfKey(key);
    if (handle == NoHandle) return;
    scaleAxis = HandleAxes[handle];
    activeHandle = handle;
    handleGrabbed = true;
}

void ScaleMode::applyScale(const Vec3& axis, f32 amount, const ObjectSelection& selection)
{
    if (selection.empty()) return;
    world::IObject* first = selection.front();
    geom::IScalable* firstScale = scalableOf(first);
    // The ratios come from the first object, so without a scalable geometry there nothing is
    // scaled, even if other selected objects could be.
    if (!firstScale) return;
    const Vec3 pivot = first->getAbsoluteMatrix()->rows[3].xyz();
    const Vec3 before = firstScale->getScale();
    Vec3 ratio;
    for (i32 k = 0; k < 3; ++k)
    {
        // A zero component has no ratio: that axis stays as it is.
        if (before[k] == 0.0f || !std::isfinite(before[k]))
        {
            ratio[k] = 1.0f;
            // Told only when the unusable axis is really asked for, and once per activation; a
            // drag would otherwise log it at every mouse move.
            if (axis[k] != 0.0f && !unusableScaleTold)
            {
                KV_LOG_AT(LogWarning) << "ObjectEditor Scale: the first selected object's scale is " << before
                                      << "; its " << char('x' + k) << " axis is not scaled";
                unusableScaleTold = true;
            }
            continue;
        }
        // The first object's scale 2 with amount 0.5 gives 2.5 / 2 = 1.25, so another object of
        // scale 4 becomes 5.
        const f32 r = (before[k] + amount * axis[k]) / before[k];
        // The finite test has to come first, since std::max would hand a NaN in r straight
        // through. The lower limit stops a large negative amount from flattening or mirroring the
        // geometry: scale 2 with amount -3 would give -0.5.
        ratio[k] = !std::isfinite(r) ? 1.0f : std::max(r, SmallestRatio);
    }
    const std::vector<world::IObject*> movers = independentObjects(selection);
    std::vector<world::IObject*> scaled;
    for (world::IObject* o : selection)
    {
        // The selection may list an object twice; without this check a ratio of 1.25 would reach
        // it as 1.5625.
        if (std::find(scaled.begin(), scaled.end(), o) != scaled.end()) continue;
        scaled.push_back(o);
        geom::IScalable* scale = scalableOf(o);
        // An object without a scalable geometry is passed over entirely, so group mode does not
        // move it either.
        if (!scale) continue;
        const Vec3 s = scale->getScale();
        scale->setScale(Vec3(ratio.x * s.x, ratio.y * s.y, ratio.z * s.z));
        // An object whose ancestor is selected goes along with that one.
        if (!groupMode || std::find(movers.begin(), movers.end(), o) == movers.end()) continue;
        const Vec3 p = o->getAbsoluteMatrix()->rows[3].xyz() - pivot;
        // Distances from the pivot grow by the same ratios as the sizes: at 1.25 along X, an
        // object 4 units away ends up 5 away. The first object's own offset is zero, so it stays
        // in place.
        o->setAbsolutePosition(pivot + Vec3(ratio.x * p.x, ratio.y * p.y, ratio.z * p.z));
    }
}
} // namespace vesk::tyr3::tool
