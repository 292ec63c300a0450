// The screen quad on the headless renderer: placement, rebuilds, states and pixels.
#include "GraphicsTestSupport.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/Types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace graphicstest
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

namespace
{
struct Corners
{
    float left, top, right, bottom;
};

// The quad's six vertices where its dynamic block last put them (the buffer's memory copy).
float* vertexData(rend::ScreenQuad& quad)
{
    auto* placed = queryInterfaceAs<rend::VertexBlockInternal>(quad.getVertexBlock());
    d3d::VertexBuffer* buffer = placed ? placed->getD3DVertexBuffer() : nullptr;
    u8* bytes = nullptr;
    // The block is only a range of a larger buffer, so the lock starts at its first vertex times
    // the stride and covers just its own bytes.
    if (!buffer || buffer->lock(placed->getFirstVertex() * placed->getDeviceStride(),
                                placed->getDeviceByteSize(), &bytes, d3d::LockReadOnly) != d3d::Ok)
        return nullptr;
    // Callers go on reading, and even writing, through the pointer after this unlock. That works
    // here because the pointer leads to the buffer's memory copy.
    buffer->unlock();
    return reinterpret_cast<float*>(bytes);
}

Corners cornersOf(rend::ScreenQuad& quad)
{
    const float* v = vertexData(quad);
    // All zeros stand for unreadable vertices. Each expected rectangle in the tests has a nonzero
    // right and bottom, so this fails the comparison.
    if (!v) return Corners{};
    // A vertex is six floats long, so vertex 2 starts at index 2 * 6 = 12.
    return {v[0], v[1], v[12], v[13]}; // vertex 0 (left, top), vertex 2 (right, bottom)
}

class ScreenQuadTest : public RendererFixture
{
protected:
    void drawFrame(rend::ScreenQuad& quad, u32 clearColor)
    {
        rend::IRenderer* r = rend::getRenderer();
        r->beginScene();
        r->clear(rend::CF_Target | rend::CF_Depth, clearColor, 1.0f, 0);
        quad.draw();
        r->endScene();
    }
};
} // namespace

TEST_F(ScreenQuadTest, PlacementInViewportFractions)
{
    struct Case
    {
        Vec2 position, size;
        Corners expected;
    };
    // The viewport is 640 by 480 here. In the last case the left edge is -0.5 * 640 = -320 and the
    // width 2 * 640 = 1280, so the right edge is 960; the top is 0.25 * 480 = 120 and the bottom
    // 120 + 480 = 600.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0, 640, 480}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {320, 240, 640, 480}},
        {{-0.5f, 0.25f}, {2, 1}, {-320, 120, 960, 600}}, // not clamped
    };
    for (const Case& c : cases)
    {
        // The corners are read without a draw() or updateVertices(), so the vertices must be in
        // place by the time the block is asked for.
        rend::ScreenQuad quad(nullptr, c.position, c.size, 1, 0.5f);
        const Corners got = cornersOf(quad);
        EXPECT_FLOAT_EQ(got.left, c.expected.left);
        EXPECT_FLOAT_EQ(got.top, c.expected.top);
        EXPECT_FLOAT_EQ(got.right, c.expected.right);
        EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom);
    }
    // An offset viewport moves the quad with it.
    rend::getRenderer()->setViewport(100, 50, 200, 100);
    // Fractions count from the viewport's own corner: left is 100 + 0.5 * 200 = 200, right 200 +
    // 100 = 300, top 50 and bottom 50 + 100 = 150.
    rend::ScreenQuad quad(nullptr, Vec2(0.5f, 0), Vec2(0.5f, 1), 1, 0.5f);
    const Corners got = cornersOf(quad);
    EXPECT_FLOAT_EQ(got.left, 200);
    EXPECT_FLOAT_EQ(got.top, 50);
    EXPECT_FLOAT_EQ(got.right, 300);
    EXPECT_FLOAT_EQ(got.bottom, 150);
}

TEST_F(ScreenQuadTest, RebuildsOnlyOnPlacementOrViewportChanges)
{
    rend::ScreenQuad quad(nullptr, Vec2(0, 0), Vec2(1, 1), 1, 0.5f);
    float* v = vertexData(quad);
    ASSERT_NE(v, nullptr);
    v[0] = 12345.0f; // marks vertex 0: a rebuild writes a new range of the block's ring

    // Alpha and blend mode go into render states, not into vertices, so neither may cost a
    // rebuild.
    quad.setAlpha(0.25f);
    quad.setBlendMode(2);
    quad.setSize(Vec2(1, 1)); // same value: no change
    EXPECT_TRUE(quad.updateVertices());
    // The mark is still there, so updateVertices() returned true without writing anything.
    EXPECT_EQ(vertexData(quad)[0], 12345.0f);

    // No setter of the quad is called here: updateVertices() itself has to notice that the
    // viewport is another one.
    rend::getRenderer()->setViewport(0, 0, 320, 240);
    EXPECT_TRUE(quad.updateVertices());
    EXPECT_EQ(vertexData(quad)[0], 0.0f);
    EXPECT_FLOAT_EQ(vertexData(quad)[12], 320.0f);

    vertexData(quad)[0] = 12345.0f;
    // The setter compares old and new values, and NaN is unequal even to itself, so this counts as
    // a change and must still end in a successful rebuild.
    quad.setPosition(Vec2(std::numeric_limits<float>::quiet_NaN(), 0)); // a NaN always differs
    EXPECT_TRUE(quad.updateVertices());
    EXPECT_NE(vertexData(quad)[0], 12345.0f);
}

// The factor is alpha * 255 with its fraction dropped, put in the top byte. So 0.999 gives 254.7,
// then 254 (0xFE), and 0.5 gives 127.5, then 127 (0x7F). For 2.0 the product 510 is 0x1FE, of
// which 0xFE is left.
TEST_F(ScreenQuadTest, TextureFactorTakesTheTruncatedAlpha)
{
    EXPECT_EQ(rend::ScreenQuad::textureFactorFor(1.0f), 0xFF000000u);
    EXPECT_EQ(rend::ScreenQuad::textureFactorFor(0.999f), 0xFE000000u);
    EXPECT_EQ(rend::ScreenQuad::textureFactorFor(0.5f), 0x7F000000u);
    EXPECT_EQ(rend::ScreenQuad::textureFactorFor(0.0f), 0u);
    EXPECT_EQ(rend::ScreenQuad::textureFactorFor(2.0f), 0xFE000000u); // only the low 8 bits of 510
}

TEST_F(ScreenQuadTest, StatesPerBlendMode)
{
    struct Case
    {
        u32 mode;
        u32 alphaOp0, alphaArg1, alphaArg2, src, dst;
    };
    // Mode 0 adds the quad to the picture and ignores alpha. Mode 1 takes alpha from the texture
    // factor alone, mode 2 from the texture times the factor, and both blend by that alpha.
    const Case cases[] = {
        {0, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse, d3d::BlendOne, d3d::BlendOne},
        {1, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaDiffuse, d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha},
        {2, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor, d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        rend::ScreenQuad quad(nullptr, Vec2(0, 0), Vec2(1, 1), c.mode, 1.0f);
        // Each mode gets a pushed frame of its own, so what one case sets cannot help the next to
        // pass.
        rend::pushStates();
        quad.setStates();
        // This refers to the live top frame and is no copy, so all checks have to come before
        // popStates().
        const rend::StateFrame& f = rend::RenderStateCache::currentFrame();
        EXPECT_EQ(f.alphaOp[0], c.alphaOp0);
        EXPECT_EQ(f.alphaArg1[0], c.alphaArg1);
        EXPECT_EQ(f.alphaArg2[0], c.alphaArg2);
        EXPECT_EQ(f.srcBlend, c.src);
        EXPECT_EQ(f.destBlend, c.dst);
        EXPECT_EQ(f.textureFactor.value, 0xFF000000u);
        EXPECT_EQ(f.depthBufferMode, u32(d3d::ZbFalse));
        EXPECT_FALSE(f.fogEnable);
        EXPECT_TRUE(f.alphaBlendEnable);
        rend::popStates();
    }
}

TEST_F(ScreenQuadTest, DrawBlendsOverThePictureAndLeavesNoStateBehind)
{
    // Fog on, blending off and one/one factors are the opposite of what the quad sets for mode 1,
    // so a state it failed to restore would show up below.
    rend::pushStates();
    rend::setFogEnable(true);
    rend::setAlphaBlendEnable(false);
    rend::setBlendMode(d3d::BlendOne, d3d::BlendOne);
    rend::applyStates();
    // Taken by value, because drawing changes the device shadow. It comes after applyStates(),
    // which is what brings the new states to the device.
    const rend::StateFrame before = rend::RenderStateCache::deviceShadow();

    // Half-alpha white over blue on the lower half only.
    rend::ScreenQuad quad(nullptr, Vec2(0, 0.5f), Vec2(1, 0.5f), 1, 0.5f);
    drawFrame(quad, 0xFF0000FFu);
    const u32 top = pixel(10, 10), bottom = pixel(10, 400);
    EXPECT_EQ(top, 0xFF0000FFu);
    // Alpha 0.5 becomes 127, so red is 255 * 127 / 255 = 127. Blue is in both the white quad and
    // the background and stays near 255. The tolerances leave room for rounding in the blend.
    const u32 red = (bottom >> 16) & 0xFF, blue = bottom & 0xFF;
    EXPECT_NEAR(int(red), 127, 2);
    EXPECT_NEAR(int(blue), 255, 1);

    // Any later draw sends the restores first.
    rend::getRenderer()->beginScene();
    // Popped states reach the device only with the next applyStates(), so the shadow is compared
    // after this call and not right after the draw.
    rend::applyStates();
    rend::getRenderer()->endScene();
    const rend::StateFrame& after = rend::RenderStateCache::deviceShadow();
    EXPECT_EQ(after.fogEnable, before.fogEnable);
    EXPECT_EQ(after.alphaBlendEnable, before.alphaBlendEnable);
    EXPECT_EQ(after.srcBlend, before.srcBlend);
    EXPECT_EQ(after.destBlend, before.destBlend);
    EXPECT_EQ(after.depthBufferMode, before.depthBufferMode);
    EXPECT_EQ(after.textureFactor, before.textureFactor);
    EXPECT_EQ(after.alphaOp[0], before.alphaOp[0]);
    EXPECT_EQ(after.filter[0][0], before.filter[0][0]);
    rend::popStates();
}

TEST_F(ScreenQuadTest, DrawsRightAfterADeviceResetAndAfterItsRingWasReused)
{
    rend::IRenderer* r = rend::getRenderer();
    rend::ScreenQuad quad(nullptr, Vec2(0, 0.5f), Vec2(1, 0.5f), 1, 0.5f);
    auto halfWhiteOverBlue = [&]
    {
        const u32 bottom = pixel(10, 400);
        return pixel(10, 10) == 0xFF0000FFu && std::abs(int((bottom >> 16) & 0xFF) - 127) <= 2;
    };
    drawFrame(quad, 0xFF0000FFu);
    EXPECT_TRUE(halfWhiteOverBlue());

    // A reset makes the dynamic buffer anew, empty.
    r->setNumBackbuffers(r->getNumBackbuffers());
    // Neither placement nor viewport has changed, so the quad must find out by itself that its
    // vertices are gone.
    drawFrame(quad, 0xFF0000FFu);
    EXPECT_TRUE(halfWhiteOverBlue()) << "after a device reset";

    // Another block of the same ring wraps it and writes over the quad's range.
    r->beginBlockCluster("", 0, 0, "");
    // The same vertex format puts this block in the ring the quad uses.
    rend::VertexBlock* other = r->createVertexBlock(2, rend::ScreenQuad::VertexFormat, 20000);
    r->endBlockCluster();
    ASSERT_NE(other, nullptr);
    std::vector<u8> zeros(other->getByteSize(), 0);
    // The zeros put every vertex they cover at one point. A quad drawn from its old range would
    // cover nothing, and the lower half would stay blue.
    EXPECT_TRUE(other->write(zeros.data(), 0, 0));
    EXPECT_TRUE(other->write(zeros.data(), 0, 0));
    drawFrame(quad, 0xFF0000FFu);
    EXPECT_TRUE(halfWhiteOverBlue()) << "after the ring was reused";
    other->release();
}

} // namespace graphicstest
