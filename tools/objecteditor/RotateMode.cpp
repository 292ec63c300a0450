/*
 * Turns the selected objects about an axis chosen by clicking a ring or pressing a key. Four rings
 * are drawn round the first selected object: one for each of its own axes and one facing the
 * camera. A pick or a ring key stores a world axis and marks its ring as grabbed; drags then turn
 * by cursor movement, while step keys turn at once about an axis of their own. Both ways end in
 * rotateSelection, which uses the first object as the pivot.
 */
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectPick.h"
#include "world/IObject.h"

#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
// The camera's view direction in world space: column 2 of the view matrix.
Vec3 viewDirection(rend::IRenderView* camera)
{
    const Mat4& v = *camera->getViewMatrix();
    return Vec3(v[0].z, v[1].z, v[2].z);
}
} // namespace

void RotateMode::init()
{
    ringTolerance = 0.1f;
    mouseX = mouseY = previousMouseX = 0.0f;
    sensitivity = 1.0f;
    screenFactor = 0.3f;
    rings.build(4, [](std::size_t i, u32 colour) { return ringVertices(i32(i), colour); });
    activate();
}

// Releasing the ring makes drag do nothing until a pick or a ring key has set rotationAxis again.
void RotateMode::activate()
{
    activeRing = NoRing;
    ringGrabbed = false;
    rightButtonDown = false;
}

void RotateMode::draw(ObjectSelection* selection, kv::IFont*, rend::IRenderView* camera)
{
    if (!selection || selection->empty() || !camera) return;
    drawRings(selection->front(), camera);
}

void RotateMode::drawRings(world::IObject* object, rend::IRenderView* camera)
{
    const Mat4& placed = *object->getAbsoluteMatrix();
    const f32 s = gizmoScale(camera, placed.rows[3].xyz(), screenFactor);
    std::vector<GizmoPart> axisRings;
    for (i32 i = 0; i < 3; ++i)
        axisRings.push_back({rings.part(std::size_t(i), i == activeRing), rend::PK_LineStrip});
    drawGizmoParts(gizmoPlacement(placed, s), axisRings);

    // The camera's orientation at the object: the view ring faces the camera.
    Mat4 view = *camera->getViewMatrix();
    // With the translation cleared the view matrix is a pure rotation, so its transpose is its
    // inverse and turns the ring from camera space into world space.
    view.rows[3] = Vec4(0, 0, 0, 1);
    Mat4 facing;
    facing.transpose(view);
    facing.rows[3] = placed.rows[3];
    drawGizmoParts(gizmoPlacement(facing, s),
                   {{rings.part(ViewRing, activeRing == ViewRing), rend::PK_LineStrip}});
}

void RotateMode::drag(f32 x, const ObjectSelection& selection, rend::IRenderView*)
{
    // Moving the cursor left gives a positive angle: from 0.5 to 0.3 at sensitivity 1 it is 0.2 *
    // DragFactor degrees.
    if (ringGrabbed)
        rotateSelection(rotationAxis, (previousMouseX - x) * sensitivity * DragFactor, selection);
}

void RotateMode::pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera)
{
    pickRing(ray.origin, ray.point, first, camera);
}

void RotateMode::pickRing(const Vec3& origin, const Vec3& point, world::IObject* object,
                          rend::IRenderView* camera)
{
    if (!object || !camera) return;
    const Mat4& placed = *object->getAbsoluteMatrix();
    const Vec3 p = placed.rows[3].xyz();
    const f32 s = gizmoScale(camera, p, screenFactor);
    const Vec3 d = point - origin;
    // The order must match the ring numbers, since the winning index becomes activeRing and picks
    // the ring drawn as active.
    const Vec3 normals[4] = {placed.rows[0].xyz(), placed.rows[1].xyz(), placed.rows[2].xyz(),
                             viewDirection(camera)};
    i32 best = NoRing;
    f32 bestError = 0.0f;
    for (i32 i = 0; i < 4; ++i)
    {
        // The ring's plane through p; a ray along the plane never meets the ring there.
        const f32 facing = normals[i].dot(d);
        if (facing == 0.0f) continue;
        const f32 t = -(normals[i].dot(origin) - normals[i].dot(p)) / facing;
        const Vec3 hit = origin + d * t;
        // How far the hit lies from the circle of radius s, inside or outside. With s = 2 a hit
        // 2.3 from the centre has an error of 0.3.
        const f32 error = std::fabs((hit - p).length() - s);
        // A NaN taken as the first best would never be replaced, because no error compares less
        // than it.
        if (!std::isfinite(error)) continue;
        if (best == NoRing || error < bestError)
        {
            best = i;
            bestError = error;
        }
    }
    // With the tolerance of 0.1 from init the limit is 0.5 world units. A click beyond it returns
    // before any grab state changes.
    if (best == NoRing || bestError > 5.0f * ringTolerance) return;
    rotationAxis = normals[best];
    activeRing = best;
    ringGrabbed = true;
}

// True means the key is used up, and onKey then does not try it as a step key. The axis is read
// from the object as it stands now; first must not be null.
bool RotateMode::onRingKey(u32 key, world::IObject* first, rend::IRenderView* camera)
{
    if (const i32 axis = axisOfKey(key); axis != NoRing)
    {
        activeRing = axis;
        rotationAxis = first->getAbsoluteMatrix()->rows[axis].xyz();
        ringGrabbed = true;
        return true;
    }
    if (key != 'c' && key != 'C') return false;
    // The view direction needs the camera; the console's keys come without one.
    if (!camera) return true;
    rotationAxis = viewDirection(camera);
    activeRing = ViewRing;
    ringGrabbed = true;
    return true;
}

void RotateMode::onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera)
{
    if (!selection || selection->empty()) return;
    if (onRingKey(key, selection->front(), camera)) return;
    Vec3 axis;
    f32 sign = 0.0f;
    if (stepKeyDirection(key, axis, sign)) rotateSelection(axis, sign * sensitivity, *selection);
}

void RotateMode::rotateSelection(const Vec3& axis, f32 degrees, const ObjectSelection& selection)
{
    if (selection.empty()) return;
    // A copy, because the loop below also moves the first object and the later ones still need its
    // old placement.
    const Mat4 pivot = *selection.front()->getAbsoluteMatrix();
    Mat4 toPivot;
    toPivot.setInverseOrthonormal(pivot);
    // The pivot's frame turned: positions in the old frame come out of this one.
    Mat4 turned = pivot;
    if (degrees != 0.0f)
    {
        Mat4 rotation;
        rotation.setRotationAroundAxis(axis, degrees);
        turned.setMul3x3(pivot, rotation);
    }
    // A child of a selected object already moves with its parent; turning it here as well would
    // turn it twice.
    for (world::IObject* o : independentObjects(selection))
    {
        Mat4 m = *o->getAbsoluteMatrix();
        Vec3 local, placed;
        toPivot.transformPoint(m.rows[3].xyz(), local);
        // The position keeps its coordinates in the pivot's frame while that frame turns. With an
        // unrotated pivot at (10, 0, 0) and 180 degrees about Y, an object at (12, 0, 0) has local
        // (2, 0, 0) and lands at (8, 0, 0).
        turned.transformPoint(local, placed);
        m.rotateAroundAxis(axis, degrees);
        // Set after the rotation, so the position comes from the turned frame whatever the line
        // above did to this row.
        m.rows[3] = Vec4(placed, m.rows[3].w);
        o->setAbsoluteMatrix(m);
    }
}
} // namespace vesk::tyr3::tool
