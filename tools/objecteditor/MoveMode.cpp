/*
 * Moves the selection with a gizmo drawn on its first object. A pick or a key grabs an arrow or
 * the ball by setting activeHandle with axisDrag or freeDrag, and later drags read those flags to
 * choose between a shift along dragAxis and a move under the cursor. Picking solves the ray
 * against the arrowheads and the ball in the object's own space, at the same screen-dependent
 * scale that drawing uses. All movement goes through independentObjects and is written as absolute
 * positions.
 */
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/services/FxService.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/IObject.h"

#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
// The terrain under the cursor is looked for this far from the camera.
constexpr f32 CursorGroundReach = 500.0f;
// An object is set down on the terrain found between these heights above and below it.
constexpr f32 GroundSearchHeight = 1000.0f;
} // namespace

void MoveMode::init()
{
    handleSize = 0.1f;
    screenFactor = 0.3f;
    arrowLength = 0.2f;
    mouseX = mouseY = previousMouseX = 0.0f;
    sensitivity = 1.0f;
    stickToGround = false;
    // The callback reads handleSize and arrowLength, so both are set before the build. Indices 4
    // to 6 become axes 0 to 2 for the lines.
    blocks.build(7,
                 [this](std::size_t i, u32 colour)
                 {
                     if (i < 3) return arrowheadVertices(i32(i), handleSize, arrowLength, colour);
                     if (i == 3) return ballVertices(handleSize, colour);
                     return axisLineVertices(i32(i - 4), colour);
                 });
    activate();
}

void MoveMode::activate()
{
    // Drops any grab, also when the key of the mode is pressed while it is current. stickToGround
    // is left alone, so the setting survives a change of mode.
    activeHandle = NoHandle;
    axisDrag = freeDrag = false;
    rightButtonDown = false;
}

std::string MoveMode::statusLine() const
{
    return std::string("Stick To Ground : ") + (stickToGround ? "Enabled" : "Disabled");
}

void MoveMode::draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera)
{
    if (!selection || selection->empty() || !camera) return;
    drawGizmo(selection->front(), camera);
    if (font) font->drawText(300, 44, statusLine());
}

void MoveMode::drawGizmo(world::IObject* object, rend::IRenderView* camera)
{
    const f32 s = gizmoScale(camera, *object->getAbsolutePosition(), screenFactor);
    std::vector<GizmoPart> parts;
    for (i32 i = 0; i < 3; ++i)
        parts.push_back({blocks.part(std::size_t(i), i == activeHandle), rend::PK_TriangleFan});
    parts.push_back({blocks.part(3, activeHandle == Ball), rend::PK_TriangleList});
    for (i32 i = 0; i < 3; ++i)
        parts.push_back({blocks.part(std::size_t(i + 4), i == activeHandle), rend::PK_LineList});
    drawGizmoParts(gizmoPlacement(*object->getAbsoluteMatrix(), s), parts);
}

void MoveMode::drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera)
{
    if (axisDrag)
    {
        // The selection follows the cursor on screen: a drag to the right moves it along the
        // axis when the axis points to the right of the view, against it otherwise.
        const f32 side = camera && dragAxis.dot(cameraWorldMatrix(camera).rows[0].xyz()) < 0.0f ? -1.0f : 1.0f;
        // With sensitivity 1, a mouse move from 0.10 to 0.15 gives 0.05 x 40 = 2, so the selection
        // shifts by 2 x dragAxis, or by -2 x dragAxis when the axis points to the left of the
        // view.
        translateSelection(dragAxis, (x - previousMouseX) * side * sensitivity * DragFactor, selection);
    }
    if (freeDrag) moveFree(selection, camera);
}

void MoveMode::pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera)
{
    const HandleHit hit = pickHandle(ray.origin, ray.point, first, camera);
    // Taken from hit.axis and not hit.handle, so the axis is stored even when the ball in front of
    // the arrowhead wins. It is the world direction at the moment of the grab and is not updated
    // during the drag.
    dragAxis = hit.axis == NoHandle ? Vec3(0, 0, 0) : first->getAbsoluteMatrix()->rows[hit.axis].xyz();
    if (hit.handle == Ball)
    {
        activeHandle = Ball;
        freeDrag = true;
    }
    else if (hit.handle != NoHandle)
    {
        activeHandle = hit.handle;
        axisDrag = true;
    }
}

void MoveMode::onKey(u32 key, ObjectSelection* selection, rend::IRenderView*)
{
    if (!selection || selection->empty()) return;
    Vec3 axis;
    f32 sign = 0.0f;
    // Step keys return before the handle keys are looked at, so a step leaves the current grab as
    // it is.
    if (stepKeyDirection(key, axis, sign))
    {
        translateSelection(axis, sign * sensitivity, *selection);
        return;
    }
    if (const i32 axis = axisOfKey(key); axis != NoHandle)
    {
        dragAxis = selection->front()->getAbsoluteMatrix()->rows[axis].xyz();
        activeHandle = axis;
        axisDrag = true;
        return;
    }
    switch (key)
    {
    case 'c':
    case 'C':
        activeHandle = Ball;
        freeDrag = true;
        break;
    case 'v':
    case 'V':
        stickToGround = !stickToGround;
        break;
    default:
        break;
    }
}

MoveMode::HandleHit MoveMode::pickHandle(const Vec3& origin, const Vec3& point, world::IObject* object,
                                         rend::IRenderView* camera) const
{
    HandleHit hit;
    if (!object || !camera) return hit;
    const Mat4& placed = *object->getAbsoluteMatrix();
    const f32 s = gizmoScale(camera, placed.rows[3].xyz(), screenFactor);
    Mat4 inverse;
    // In the object's space each arrow lies along a coordinate axis and the ball sits at the
    // origin, so the tests below work on plain components. A point of the ray is o + t x d, with t
    // = 0 at origin and t = 1 at point.
    inverse.setInverseOrthonormal(placed);
    Vec3 o, q;
    inverse.transformPoint(origin, o);
    inverse.transformPoint(point, q);
    const Vec3 d = q - o;

    // The cone of each arrowhead: its tip at s on the axis, its base handleSize x s wide.
    const f32 k = handleSize / arrowLength, k2 = k * k;
    // The heads take up the last arrowLength of each arrow: with 0.2 they reach from 0.8 x s to s.
    const f32 low = (1.0f - arrowLength) * s;
    for (i32 a = 0; a < 3 && hit.axis == NoHandle; ++a)
    {
        const i32 b = (a + 1) % 3, c = (a + 2) % 3;
        const f32 along = o[a] - s;
        // Points on the cone satisfy b² + c² = k² x along², where along is measured from the tip.
        // With sizes 0.1 and 0.2, k is 0.5, so at the base, 0.2 x s behind the tip, the radius is
        // 0.1 x s. Putting the ray into this gives qa t² + qb t + qc = 0.
        const f32 qa = d[b] * d[b] + d[c] * d[c] - k2 * d[a] * d[a];
        // The equation is no longer quadratic here, and the divisions below would be by zero.
        if (qa == 0.0f) continue;
        const f32 qb = 2.0f * (o[b] * d[b] + o[c] * d[c] - k2 * along * d[a]);
        const f32 qc = o[b] * o[b] + o[c] * o[c] - k2 * along * along;
        const f32 disc = qb * qb / (4.0f * qa * qa) - qc / qa;
        // Written as a negation so that a NaN is rejected along with a negative value, which means
        // the ray misses the cone.
        if (!(disc >= 0.0f)) continue;
        const f32 root = std::sqrt(disc), middle = -qb / (2.0f * qa);
        // The equation describes an endless double cone; only the stretch between base and tip is
        // the arrowhead. The flat base needs no test of its own, since a ray entering there leaves
        // through the side.
        auto onHead = [&](f32 t)
        {
            const f32 v = o[a] + t * d[a];
            return low < v && v < s;
        };
        if (onHead(root + middle) || onHead(middle - root)) hit.axis = a;
    }
    f32 t = 0.0f;
    // Only whether the ball is hit matters; t is not compared with the arrowheads, so the ball
    // wins even when an arrowhead is nearer.
    if (intersectRaySphere(o, d, s * handleSize, &t))
        hit.handle = Ball;
    else
        hit.handle = hit.axis;
    return hit;
}

void MoveMode::translateSelection(const Vec3& direction, f32 amount, const ObjectSelection& selection)
{
    // An object below another selected one is left out, as it would otherwise be shifted by its
    // ancestor and then once more itself.
    for (world::IObject* o : independentObjects(selection))
        o->setAbsolutePosition(*o->getAbsolutePosition() + direction * amount);
}

void MoveMode::moveFree(const ObjectSelection& selection, rend::IRenderView* camera)
{
    if (selection.empty() || !camera) return;
    // A copy, taken before anything moves: the first object is usually one of the movers, and the
    // others still need its old position for their offsets.
    const Vec3 first = *selection.front()->getAbsolutePosition();
    const MouseRay ray = mouseRay(camera, mouseX, mouseY);
    const Vec3 d = ray.point - ray.origin;
    const std::vector<world::IObject*> movers = independentObjects(selection);
    if (stickToGround)
    {
        // Normalised so that the search reaches CursorGroundReach whatever the distance between
        // the two ray points. When no terrain is met, nothing moves.
        Vec3 direction = d;
        direction.normalize();
        Vec3 ground;
        if (!intersectRayTerrain(ray.origin, direction * CursorGroundReach, &ground)) return;
        const Vec3 shift = ground - first;
        for (world::IObject* o : movers)
        {
            // The common shift keeps the layout, then the height is corrected for each object. For
            // q at height 30 the search runs from 1030 down to -970; without terrain there, the
            // object stays at the shifted height.
            Vec3 q = *o->getAbsolutePosition() + shift;
            Vec3 under;
            if (intersectRayTerrain(q + Vec3(0, GroundSearchHeight, 0),
                                    Vec3(0, -2.0f * GroundSearchHeight, 0), &under))
                q = under;
            o->setAbsolutePosition(q);
        }
        return;
    }
    // Where the ray meets the plane through the first object that faces the camera.
    const Vec3 forward = cameraWorldMatrix(camera).rows[2].xyz();
    const f32 facing = forward.dot(d);
    // The ray runs parallel to the plane and never meets it.
    if (facing == 0.0f) return;
    // Solves forward · (origin + t x d) = forward · first. With forward (0, 0, 1), the origin at z
    // 0, the first object at z 10 and d.z = 2, t is 10 / 2 = 5, and under lands at z 10.
    const f32 t = -(forward.dot(ray.origin) - forward.dot(first)) / facing;
    const Vec3 under = ray.origin * (1.0f - t) + ray.point * t;
    for (world::IObject* o : movers)
        o->setAbsolutePosition(under + (*o->getAbsolutePosition() - first));
}
} // namespace vesk::tyr3::tool
