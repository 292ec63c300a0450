// The handles the Move, Rotate and Scale modes draw on the first selected object (and the
// object assembler's modes reuse): their shapes in gizmo units, their vertex blocks in the
// axis colours and in the grabbed colour, where the gizmo sits and how big it is.
//
//   const f32 s = gizmoScale(camera, position, 0.3f);    // about the same size on screen
//   drawGizmoParts(gizmoPlacement(*o->getAbsoluteMatrix(), s), parts);
//
// A gizmo is s times its shape: s is the object's view depth times the screen factor.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"
#include "tools/objecteditor/MarkerBlocks.h"

#include <array>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class VertexBlock;
} // namespace vesk::tyr3::rend
namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
namespace GizmoColour
{
constexpr u32 X = 0xFFFF0000;
constexpr u32 Y = 0xFF00FF00;
constexpr u32 Z = 0xFF0000FF;
constexpr u32 Centre = 0xFF00FFFF;
// The grabbed (or last grabbed) part.
constexpr u32 Grabbed = 0xFFFFFF00;
} // namespace GizmoColour

// The colours of the X, Y, Z and centre parts.
using GizmoColours = std::array<u32, 4>;
constexpr GizmoColours AxisColours = {GizmoColour::X, GizmoColour::Y, GizmoColour::Z, GizmoColour::Centre};
constexpr GizmoColours GrabbedColours = {GizmoColour::Grabbed, GizmoColour::Grabbed, GizmoColour::Grabbed,
                                         GizmoColour::Grabbed};

// The key codes that step the selection along or about a world axis by the mode's
// sensitivity: +Y, -Y, +X, -X, +Z, -Z (the console's ObjectEditor.addKeyUp feeds them).
namespace StepKey
{
constexpr u32 PlusY = 1013;
constexpr u32 MinusY = 1014;
constexpr u32 PlusX = 1015;
constexpr u32 MinusX = 1016;
constexpr u32 PlusZ = 1017;
constexpr u32 MinusZ = 1018;
} // namespace StepKey

// The world axis and sign (+1, -1) of a step key; false for any other key.
bool stepKeyDirection(u32 key, Vec3& axis, f32& sign);

// The view depth of the point times the screen factor.
f32 gizmoScale(rend::IRenderView* camera, const Vec3& position, f32 screenFactor);
// The object's matrix with its axes scaled by s, at its position.
Mat4 gizmoPlacement(const Mat4& object, f32 s);

// The shapes, in gizmo units and one colour:
// arrowhead of the axis: tip at the axis's unit point, a fan of 16 rim points of radius
// `radius` a length `length` back along the axis (the last repeats the first);
std::vector<MarkerVertex> arrowheadVertices(i32 axis, f32 radius, f32 length, u32 colour);
// a ball of 8 bands by 16 segments about the origin, as a triangle list (768 vertices);
std::vector<MarkerVertex> ballVertices(f32 radius, u32 colour);
// the line from the origin to the axis's unit point;
std::vector<MarkerVertex> axisLineVertices(i32 axis, u32 colour);
// the unit circle about the axis (ring 3 lies about Z, like ring 2), a strip of 64 points;
std::vector<MarkerVertex> ringVertices(i32 ring, u32 colour);
// a cube of half edge halfSize about the centre, as a fan of 24 points over its faces.
std::vector<MarkerVertex> cubeVertices(const Vec3& centre, f32 halfSize, u32 colour);

// One gizmo's blocks, each in the axis colours and in the grabbed colour.
struct GizmoBlocks
{
    std::vector<rend::VertexBlock*> normal, grabbed;

    // shape(i, colour) gives part i's vertices; parts 0..2 take the X, Y, Z colour, the others
    // the centre colour when below 4, else the colour of axis i - 4 (the axis lines).
    template <class Shape> void build(std::size_t parts, Shape shape)
    {
        release();
        for (std::size_t i = 0; i < parts; ++i)
        {
            const std::size_t colour = i < 4 ? i : i - 4;
            normal.push_back(makeMarkerBlock(shape(i, AxisColours[colour])));
            grabbed.push_back(makeMarkerBlock(shape(i, GrabbedColours[colour])));
        }
    }
    void release();
    // Part i in the grabbed colour or not; null when not built.
    rend::VertexBlock* part(std::size_t i, bool grabbedColour) const;
};

// A block and how it is drawn (a renderer primitive kind, all its vertices).
struct GizmoPart
{
    rend::VertexBlock* block = nullptr;
    u32 kind = 0;
};
// Draws the parts placed by the world matrix inside one render-state frame; nothing without
// a renderer.
void drawGizmoParts(const Mat4& world, const std::vector<GizmoPart>& parts);
} // namespace vesk::tyr3::tool
