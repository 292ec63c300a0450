/*
 * Draws coloured debug lines through one vertex block per drawer. Each draw method builds its
 * vertices in world space, writeVertices copies them over the start of the block, and drawStrip
 * sets the states and issues the line strip. The block is created once in the constructor and may
 * be null, so the draw methods test it before calling the two helpers, which do not.
 */
#include "ENGINE/RendPCDX8/DebugDrawers.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
constexpr u32 DebugVertexFormat = 65; // position and diffuse colour
constexpr u32 DebugBlockUsage = BF_Dynamic;
constexpr float CircleFullTurn = 6.283184f;
} // namespace

DebugDrawer::DebugDrawer(u32 count, bool depth) : vertexCount(count), depthTest(depth)
{
    IRenderer* renderer = getRenderer();
    if (!renderer)
    {
        KV_LOG_ERROR << "Renderer not initialized";
        return;
    }
    renderer->beginBlockCluster("", 0, 0, "");
    block = renderer->createVertexBlock(DebugBlockUsage, DebugVertexFormat, vertexCount);
    renderer->endBlockCluster();
}

DebugDrawer::~DebugDrawer()
{
    if (block) block->release();
}

// The block must exist and hold at least this many vertices, as the size is not checked here. The
// circle builds exactly vertexCount, a single line needs 2, and drawLineStrip cuts its points to
// fit.
void DebugDrawer::writeVertices(const std::vector<DebugVertex>& vertices)
{
    void* data = nullptr;
    if (!block->lock(&data, 0, 0) || !data) return;
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(DebugVertex));
    block->unlock(false);
}

void DebugDrawer::drawStrip(u32 lineCount, bool depthAlways)
{
    IRenderer* renderer = getRenderer();
    if (!renderer) return;
    // Every state set from here on belongs to this frame, and popStates may only follow the draw
    // call that needs them. The early return above comes before the push, which keeps the two
    // balanced.
    pushStates();
    setWorldMatrix(Mat4::identity());
    // Stage 0 passes the vertex colour through and stage 1 ends the chain, so no texture affects
    // the lines.
    recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, 0);
    recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, 0);
    recording::setLightingEnable(false);
    recording::setDepthBufferMode(depthTest ? d3d::ZbTrue : 0u);
    if (depthAlways) recording::setDepthFunc(d3d::CmpAlways);
    renderer->setVertexBlock(block, 0);
    renderer->drawPrimitive(PK_LineStrip, 0, lineCount);
    popStates();
}

std::vector<DebugVertex> DebugCircleDrawer::circleVertices(Vec3 n, Vec3 c, float r, u32 color) const
{
    std::vector<DebugVertex> vertices;
    if (vertexCount < 2) return vertices;
    n.normalize();
    Vec3 a(-n.y, -n.z, -n.x);
    Vec3 u;
    // u and v are perpendicular to the normal and to each other and span the circle's plane. For
    // the normal (0, 1, 0), a is (-1, 0, 0), u lies along z and v along x.
    u.cross(n, a);
    u.normalize();
    Vec3 v;
    v.cross(n, u);
    v.normalize();
    vertices.reserve(vertexCount);
    // One step fewer than vertices, so the last vertex makes the full turn and meets the first: 5
    // vertices stand at 0, 90, 180, 270 and 360 degrees and draw a square. The test for fewer than
    // 2 vertices also keeps the division below from being by zero.
    const i32 steps = i32(vertexCount - 1);
    for (u32 i = 0; i < vertexCount; ++i)
    {
        const float angle = std::clamp(float(i) * CircleFullTurn / float(steps), -1000.0f, 1000.0f);
        const Vec3 p = c + u * (r * std::cos(angle)) + v * (r * std::sin(angle));
        vertices.push_back({p.x, p.y, p.z, color});
    }
    return vertices;
}

void DebugCircleDrawer::draw(Vec3 normal, Vec3 centre, float radius, u32 color)
{
    if (!block || vertexCount < 2) return;
    writeVertices(circleVertices(normal, centre, radius, color));
    drawStrip(vertexCount - 1, true);
}

void DebugLineDrawer::drawLine(Vec3 from, Vec3 to, u32 color)
{
    if (!block || vertexCount < 2) return;
    writeVertices({{from.x, from.y, from.z, color}, {to.x, to.y, to.z, color}});
    drawStrip(1, false);
}

void DebugLineDrawer::drawLineStrip(const std::vector<Vec3>& points, u32 color)
{
    if (!block || points.size() < 2) return;
    size_t count = points.size();
    if (count > vertexCount)
    {
        KV_LOG_AT(LogWarning) << "DebugLineDrawer: " << count << " points for " << vertexCount
                              << " vertices; the rest are not drawn";
        // With 64 vertices, 100 points are cut to the first 64, drawn as 63 lines. A drawer of 0
        // or 1 vertices has no line left to draw.
        count = vertexCount;
        if (count < 2) return;
    }
    std::vector<DebugVertex> vertices;
    vertices.reserve(count);
    for (size_t i = 0; i < count; ++i)
        vertices.push_back({points[i].x, points[i].y, points[i].z, color});
    writeVertices(vertices);
    drawStrip(u32(count - 1), false);
}
} // namespace vesk::tyr3::rend
