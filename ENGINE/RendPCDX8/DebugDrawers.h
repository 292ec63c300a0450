// Debug drawers: coloured lines in world space for debugging views. A DebugCircleDrawer
// draws a circle in any plane, a DebugLineDrawer one segment or a polyline. Each owns one
// dynamic vertex block (position and colour), refilled at every draw and drawn as a line
// strip with lighting off and an identity world matrix inside a state frame of the
// render-state cache, so nothing of their state leaks into the caller's drawing.
//
//   DebugLineDrawer lines(64, true);       // once; needs the renderer
//   renderer->beginScene();
//   lines.drawLine(a, b, 0xFFFF0000);      // red, depth-tested
//   circle.draw(Vec3(0, 1, 0), centre, 5.0f, 0xFF00FF00);
//   renderer->endScene();
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::rend
{
class VertexBlock;

// The vertex the drawers write: position and a Direct3D ARGB colour (format 65).
struct DebugVertex
{
    float x, y, z;
    u32 color;
};
static_assert(sizeof(DebugVertex) == 16);

// What both drawers share: the vertex block and the drawing steps.
class DebugDrawer
{
public:
    // Makes the block of vertexCount vertices; without a renderer there is none ("Renderer not
    // initialized") and the drawer draws nothing.
    DebugDrawer(u32 vertexCount, bool depthTest);
    virtual ~DebugDrawer();
    DebugDrawer(const DebugDrawer&) = delete;
    DebugDrawer& operator=(const DebugDrawer&) = delete;

    u32 getVertexCount() const { return vertexCount; }
    bool hasVertexBlock() const { return block != nullptr; }

protected:
    // Writes the vertices from the block's start; a failed lock leaves its previous contents.
    void writeVertices(const std::vector<DebugVertex>& vertices);
    // The state frame and a line strip of lineCount lines from vertex 0.
    void drawStrip(u32 lineCount, bool depthAlways);

    u32 vertexCount;
    bool depthTest;
    VertexBlock* block = nullptr;
};

class DebugCircleDrawer final : public DebugDrawer
{
public:
    // vertexCount points close the circle (vertexCount - 1 segments); fewer than 2 draw nothing.
    DebugCircleDrawer(u32 vertexCount, bool depthTest) : DebugDrawer(vertexCount, depthTest) {}
    // The circle of this radius about centre in the plane of normal (any length); its depth
    // test always passes.
    void draw(Vec3 normal, Vec3 centre, float radius, u32 color);
    // The vertices draw() writes, for tests and callers that draw them their own way.
    std::vector<DebugVertex> circleVertices(Vec3 normal, Vec3 centre, float radius, u32 color) const;
};

class DebugLineDrawer final : public DebugDrawer
{
public:
    DebugLineDrawer(u32 vertexCount, bool depthTest) : DebugDrawer(vertexCount, depthTest) {}
    void drawLine(Vec3 from, Vec3 to, u32 color);
    // A polyline through the points; fewer than 2 draw nothing, and points beyond the
    // drawer's vertex count are dropped with a log line.
    void drawLineStrip(const std::vector<Vec3>& points, u32 color);
};
} // namespace vesk::tyr3::rend
