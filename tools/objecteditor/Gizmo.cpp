/*
 * Builds the vertices of the editor's handles, sizes and places them, and carries the mouse
 * handling their modes share. Shapes are made once in unit size around the origin; at draw time
 * the view depth gives a scale, gizmoPlacement works it into the object's matrix, and
 * drawGizmoParts draws the blocks with it. In GizmoMode a left press picks a part on the first
 * selected object, and mouse moves with the right button down become drags.
 */
#include "tools/objecteditor/Gizmo.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectPick.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::tool
{
namespace
{
constexpr f32 TwoPi = 2.0f * std::numbers::pi_v<f32>;

Vec3 unitAxis(i32 axis)
{
    Vec3 e(0, 0, 0);
    // The remainder lets callers pass axis + 1 and axis + 2 for the two other axes: for Z (2)
    // these are 3 and 4, which give X and Y.
    e[axis % 3] = 1.0f;
    return e;
}

// Angles handed to sine and cosine stay within -1000..1000.
f32 sinOf(f32 a)
{
    return std::sin(std::clamp(a, -1000.0f, 1000.0f));
}
f32 cosOf(f32 a)
{
    return std::cos(std::clamp(a, -1000.0f, 1000.0f));
}
} // namespace

bool stepKeyDirection(u32 key, Vec3& axis, f32& sign)
{
    if (key < StepKey::PlusY || key > StepKey::MinusZ) return false;
    // Keys come in plus and minus pairs in the order Y, X, Z, which the axes table must follow.
    // MinusX is 1016, so i is 3: pair 1 is X, and the odd index gives -1.
    const u32 i = key - StepKey::PlusY;
    static const Vec3 axes[3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    axis = axes[i / 2];
    sign = i % 2 == 0 ? 1.0f : -1.0f;
    return true;
}

f32 gizmoScale(rend::IRenderView* camera, const Vec3& p, f32 screenFactor)
{
    const Mat4& v = *camera->getViewMatrix();
    // Vectors are rows here, so depth is the point times the third column of the view matrix plus
    // that column's translation.
    const f32 depth = p.x * v[0].z + p.y * v[1].z + p.z * v[2].z + v[3].z;
    return depth * screenFactor;
}

Mat4 gizmoPlacement(const Mat4& object, f32 s)
{
    Mat4 m = object;
    for (i32 r = 0; r < 3; ++r)
        m.rows[r] = Vec4(m.rows[r].xyz() * s, m.rows[r].w * s);
    // The position row is restored unscaled, or the gizmo would drift away from the object.
    m.rows[3] = object.rows[3];
    return m;
}

std::vector<MarkerVertex> arrowheadVertices(i32 axis, f32 radius, f32 length, u32 colour)
{
    const Vec3 along = unitAxis(axis), first = unitAxis(axis + 1), second = unitAxis(axis + 2);
    std::vector<MarkerVertex> v;
    v.reserve(17);
    v.push_back({along, colour});
    for (i32 j = 0; j < 16; ++j)
    {
        // Sixteen points over fifteen steps: the last angle is a full turn, which closes the rim.
        const f32 a = f32(j) * TwoPi / 15.0f;
        v.push_back({(second * sinOf(a) + first * cosOf(a)) * radius + along * (1.0f - length), colour});
    }
    return v;
}

std::vector<MarkerVertex> ballVertices(f32 radius, u32 colour)
{
    auto point = [radius](f32 theta, f32 phi)
    { return Vec3(sinOf(theta) * cosOf(phi), sinOf(theta) * sinOf(phi), cosOf(theta)) * radius; };
    const f32 pi = std::numbers::pi_v<f32>;
    std::vector<MarkerVertex> v;
    v.reserve(768);
    // The eighth band runs past the pole, over the seventh.
    for (i32 b = 0; b < 8; ++b)
    {
        const f32 t1 = f32(b) * pi / 7.0f, t2 = f32(b + 1) * pi / 7.0f;
        for (i32 k = 0; k < 16; ++k)
        {
            const f32 p1 = f32(k) * TwoPi / 15.0f, p2 = f32(k + 1) * TwoPi / 15.0f;
            for (const Vec3& p :
                 {point(t1, p1), point(t2, p2), point(t2, p1), point(t1, p1), point(t1, p2), point(t2, p2)})
                v.push_back({p, colour});
        }
    }
    return v;
}

std::vector<MarkerVertex> axisLineVertices(i32 axis, u32 colour)
{
    return {{Vec3(0, 0, 0), colour}, {unitAxis(axis), colour}};
}

std::vector<MarkerVertex> ringVertices(i32 ring, u32 colour)
{
    // (u, v) per ring: about X (Y, Z), about Y (Z, X), about Z and the view ring (X, Y).
    const i32 first = ring >= 2 ? 0 : ring + 1;
    const Vec3 u = unitAxis(first), w = unitAxis(first + 1);
    std::vector<MarkerVertex> v;
    v.reserve(64);
    for (i32 j = 0; j < 64; ++j)
    {
        const f32 a = f32(j) * TwoPi / 63.0f;
        v.push_back({u * sinOf(a) + w * cosOf(a), colour});
    }
    return v;
}

std::vector<MarkerVertex> cubeVertices(const Vec3& centre, f32 halfSize, u32 colour)
{
    static const Vec3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                    {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    // Each group of four indices names the corners of one face; the first, 0 to 3, is the face at
    // y = -1.
    static const i32 order[24] = {0, 1, 2, 3, 0, 4, 5, 1, 7, 4, 3, 0, 7, 3, 2, 6, 5, 6, 2, 1, 7, 6, 5, 4};
    std::vector<MarkerVertex> v;
    v.reserve(24);
    for (i32 i : order)
        v.push_back({corners[i] * halfSize + centre, colour});
    return v;
}

void GizmoBlocks::release()
{
    // Clearing both lists makes a second release harmless, and build relies on it to start from
    // empty lists.
    for (auto* set : {&normal, &grabbed})
    {
        for (rend::VertexBlock*& block : *set)
            releaseMarkerBlock(block);
        set->clear();
    }
}

rend::VertexBlock* GizmoBlocks::part(std::size_t i, bool grabbedColour) const
{
    const std::vector<rend::VertexBlock*>& set = grabbedColour ? grabbed : normal;
    // An index past the end gives null, which drawGizmoParts skips.
    return i < set.size() ? set[i] : nullptr;
}

void GizmoMode::onMouseMove(f32 x, f32 y, u32, ObjectSelection* selection, rend::IRenderView* camera)
{
    // The old x is kept before it is overwritten, so drag can compare the two.
    previousMouseX = mouseX;
    mouseX = x;
    mouseY = y;
    if (rightButtonDown && selection) drag(x, *selection, camera);
}

void GizmoMode::onLeftButton(bool down, u32, RandomizeSettings*, ObjectSelection* selection,
                             rend::IRenderView* camera)
{
    if (!down || !selection || selection->empty()) return;
    // The earlier grab is dropped even when there is no camera to pick a new one.
    letGo();
    // Without a camera there is no ray to pick with.
    if (camera) pick(mouseRay(camera, mouseX, mouseY), selection->front(), camera);
}

i32 GizmoMode::axisOfKey(u32 key)
{
    switch (key)
    {
    case 'x':
    case 'X':
        return 0;
    case 'y':
    case 'Y':
        return 1;
    case 'z':
    case 'Z':
        return 2;
    default:
        return -1;
    }
}

void drawGizmoParts(const Mat4& world, const std::vector<GizmoPart>& parts)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer) return;
    // Pushed only after the renderer check, so every push has its pop below.
    rend::pushStates();
    rend::setWorldMatrix(world);
    for (const GizmoPart& part : parts)
    {
        if (!part.block) continue;
        renderer->setVertexBlock(part.block, 0);
        renderer->drawPrimitive(part.kind, 0, 0);
    }
    rend::popStates();
}
} // namespace vesk::tyr3::tool
