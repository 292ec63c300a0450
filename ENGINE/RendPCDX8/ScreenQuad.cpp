/*
 * Draws a textured rectangle over part of the viewport, with its own blending and alpha. The
 * setters only record new values; draw then opens a state frame, sets the states, writes the
 * corners for the current viewport, draws the block and closes the frame. The placement flags and
 * the remembered viewport let updateVertices skip work when nothing moved, while draw bypasses
 * that test. The vertex block is created on first use and released with the quad.
 */
#include "ENGINE/RendPCDX8/ScreenQuad.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "platform/d3d8/Types.h"

#include <cstring>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Floats differ when they compare unequal; a NaN always differs.
bool differs(const Vec2& a, const Vec2& b)
{
    // Written as negated equality because every comparison with a NaN is false, which makes it
    // count as a change.
    return !(a.x == b.x) || !(a.y == b.y);
}
} // namespace

ScreenQuad::ScreenQuad(ITexture* texture, const Vec2& position, const Vec2& size, u32 blendMode, float alpha)
    : position(position), size(size), blendMode(blendMode), alpha(alpha), texture(texture)
{
    updateVertices();
}

ScreenQuad::~ScreenQuad()
{
    if (vertexBlock) vertexBlock->release();
}

// Values beyond 1 wrap instead of being held: 0.5 gives 127 and 0x7F000000, 1.0 gives 0xFF000000,
// but 2.0 gives 510, whose low byte is 0xFE.
u32 ScreenQuad::textureFactorFor(float value)
{
    return (u32(i32(value * 255.0f)) & 0xFFu) << 24;
}

void ScreenQuad::setPosition(const Vec2& value)
{
    if (!differs(value, position)) return;
    position = value;
    // Only marks the change; the vertices follow at the next updateVertices or draw.
    positionChanged = true;
}

void ScreenQuad::setSize(const Vec2& value)
{
    if (!differs(value, size)) return;
    size = value;
    sizeChanged = true;
}

void ScreenQuad::setBlendMode(u32 mode)
{
    if (mode != blendMode) blendMode = mode;
}

void ScreenQuad::setAlpha(float value)
{
    if (!(value == alpha)) alpha = value;
}

void ScreenQuad::draw()
{
    IRenderer* renderer = getRenderer();
    // Leaves before pushStates, so there is no frame to close; past this point every path reaches
    // popStates.
    if (!renderer) return;
    pushStates();
    setStates();
    // A dynamic block's range is taken back by its ring (and its buffer made anew at a device
    // reset), so the six vertices are written again for every draw.
    buildVertices(true);
    if (vertexBlock)
    {
        renderer->setVertexBlock(vertexBlock, 0);
        renderer->drawPrimitive(PK_TriangleList, 0, 0);
    }
    popStates();
}

bool ScreenQuad::setStates()
{
    setFogEnable(false);
    // With depth off, the quad covers whatever was drawn before it.
    setDepthBufferMode(d3d::ZbFalse);
    setAlphaBlendEnable(true);
    // The corners carry coordinates from 0 to 1 that must reach the texture unchanged.
    setTextureMatrix(0, Mat4::identity());
    setTextureFilter(0, d3d::TexfPoint, d3d::TexfPoint, d3d::TexfPoint);
    setTexture(0, texture);
    recording::setTextureFactor(Color32(textureFactorFor(alpha)));
    switch (blendMode)
    {
    // Both factors are one, so the source is added at full strength and the quad's alpha does not
    // weigh it.
    case 0:
        recording::setAlphaCombine(0, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
        rend::setBlendMode(d3d::BlendOne, d3d::BlendOne);
        break;
    case 1:
        // Alpha comes from the texture factor alone, and disabling stage 1 ends the alpha chain
        // there.
        recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaDiffuse);
        recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
        rend::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        break;
    case 2:
        // Multiplies the two alphas: a texel alpha of 0.5 with a quad alpha of 0.5 blends at about
        // 0.25.
        recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
        recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
        rend::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        break;
    default:
        break;
    }
    return true;
}

void ScreenQuad::createVertexBlock()
{
    IRenderer* renderer = getRenderer();
    // Without a renderer the block stays null, and the next build tries again.
    if (!renderer) return;
    renderer->beginBlockCluster("", 0, 0, "");
    vertexBlock = renderer->createVertexBlock(2, VertexFormat, VertexCount);
    renderer->endBlockCluster();
}

bool ScreenQuad::updateVertices()
{
    return buildVertices(false);
}

bool ScreenQuad::buildVertices(bool always)
{
    if (!vertexBlock) createVertexBlock();
    IRenderer* renderer = getRenderer();
    if (!renderer) return false;
    u32 x = 0, y = 0, w = 0, h = 0;
    renderer->getViewport(&x, &y, &w, &h);
    if (!always && !sizeChanged && !positionChanged && x == viewportX && y == viewportY &&
        w == viewportWidth && h == viewportHeight)
        return true;
    viewportX = x;
    viewportY = y;
    viewportWidth = w;
    viewportHeight = h;
    sizeChanged = positionChanged = false;

    const float fx = float(x), fy = float(y), fr = float(x + w), fb = float(y + h);
    // Blends between the viewport's edges. With x = 100, w = 640, position.x = 0.25 and size.x =
    // 0.5, left is 100 x 0.75 + 740 x 0.25 = 260 and right is 100 x 0.25 + 740 x 0.75 = 580.
    const float left = fx * (1.0f - position.x) + fr * position.x;
    const float right = fx * (1.0f - (position.x + size.x)) + fr * (position.x + size.x);
    const float top = fy * (1.0f - position.y) + fb * position.y;
    const float bottom = fy * (1.0f - (position.y + size.y)) + fb * (position.y + size.y);

    if (!vertexBlock) return false;
    void* data = nullptr;
    if (!vertexBlock->lock(&data, 0, 0) || !data) return false;
    // Two triangles that share the top-left and bottom-right corners, each written out in full
    // since no indices are used.
    const float corners[VertexCount][4] = {{left, top, 0, 0},     {right, top, 1, 0},   {right, bottom, 1, 1},
                                           {right, bottom, 1, 1}, {left, bottom, 0, 1}, {left, top, 0, 0}};
    float* out = static_cast<float*>(data);
    for (const auto& c : corners)
    {
        const float vertex[6] = {c[0], c[1], 0.0f, 1.0f, c[2], c[3]};
        std::memcpy(out, vertex, sizeof vertex);
        out += 6;
    }
    vertexBlock->unlock(true);
    return true;
}
} // namespace vesk::tyr3::rend
