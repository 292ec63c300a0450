/*
 * Draws small scenes through the Direct3D 8 style device, which renders with OpenGL, and compares
 * the pixels read back with colours worked out by hand. The fixture supplies the device, its
 * window and its present parameters; a test sets states and resources, draws between beginScene
 * and endScene, and then reads the back buffer, a texture or the window. Other tests make calls
 * that must be refused and check the error code. Device state carries over from draw to draw, so
 * tests unbind textures and buffers before releasing them and set back states that later draws in
 * the same test depend on.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glcorearb.h>

#include "platform/d3d8/D3DX.h"
#include "platform/d3d8/ShaderAssembler.h"
#include "tests/platform/d3d8/DeviceFixture.h"

namespace platform::d3d8::test
{
namespace
{

using DeviceDraw = DeviceFixture;

// Draws the texture over the back buffer of that size (pretransformed, stage 0 selecting it).
Result drawOverScreen(Device* device, Texture* texture, uint32_t width, uint32_t height)
{
    // The member order has to match the vertex format set below: position with rhw, then one pair
    // of texture coordinates. sizeof(V) is passed as the stride.
    struct V
    {
        float x, y, z, rhw, u, v;
    };
    const float w = float(width), h = float(height);
    // The corners go top left, top right, bottom left, bottom right, the order in which a strip of
    // four vertices makes two triangles that fill the rectangle.
    V q[4] = {{0, 0, 0.5f, 1, 0, 0}, {w, 0, 0.5f, 1, 1, 0}, {0, h, 0.5f, 1, 0, 1}, {w, h, 0.5f, 1, 1, 1}};
    device->setTexture(0, texture);
    device->setTextureStageState(0, TssColorOp, TopSelectArg1);
    device->setVertexShader(FvfXyzRhw | (1u << FvfTexCountShift));
    device->beginScene();
    // The result is kept so that the scene is ended even when the draw fails. The texture stays
    // bound at stage 0 afterwards, so callers unbind it before they release it.
    const Result drawn = device->drawPrimitiveUP(PtTriangleStrip, 2, q, sizeof(V));
    device->endScene();
    return drawn;
}

// A clear with no rectangles covers the whole viewport, which the two opposite corners show; the
// second clear must stay inside its rectangle.
TEST_F(DeviceDraw, ClearFillsTheViewportAndRectangles)
{
    ASSERT_EQ(device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFFFF0000u, 1.0f, 0), Ok);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0xFFFF0000u);
    // Right and bottom are exclusive: the rectangle covers x 10 to 19 and y 5 to 14. So (19, 14)
    // turns green, while (20, 14) and (9, 5) just outside stay red.
    Rect r{10, 5, 20, 15};
    ASSERT_EQ(device_->clear(1, &r, ClearTarget, 0xFF00FF00u, 1.0f, 0), Ok);
    EXPECT_EQ(pixel(10, 5), 0xFF00FF00u);
    EXPECT_EQ(pixel(19, 14), 0xFF00FF00u);
    EXPECT_EQ(pixel(20, 14), 0xFFFF0000u);
    EXPECT_EQ(pixel(9, 5), 0xFFFF0000u);
    EXPECT_EQ(device_->present(), Ok);
}

TEST_F(DeviceDraw, PretransformedTrianglesCoverTheirPixelsAndCullByWinding)
{
    // The cull mode names the winding that is dropped, so CullCcw keeps the clockwise quad and
    // CullCw the other one. CullNone keeps both.
    struct Case
    {
        uint32_t cull;
        bool clockwise;
        bool visible;
    } cases[] = {{CullCcw, true, true}, {CullCcw, false, false}, {CullCw, true, false},
                 {CullCw, false, true}, {CullNone, true, true},  {CullNone, false, true}};
    for (const Case& c : cases)
    {
        device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->setRenderState(RsCullMode, c.cull);
        std::vector<TlVertex> v = quad(8, 8, 40, 40, 0xFF20C040u);
        // The quad is a list of triangles, three vertices apiece. Swapping the last two of each
        // reverses its winding without changing the pixels it covers, so a missing quad can only
        // be due to culling.
        if (!c.clockwise)
            for (size_t i = 0; i < v.size(); i += 3)
                std::swap(v[i + 1], v[i + 2]);
        ASSERT_EQ(device_->beginScene(), Ok);
        drawTl(v);
        ASSERT_EQ(device_->endScene(), Ok);
        std::vector<uint32_t> f = frame();
        // Pixels are stored row after row, so (x, y) is at y * kWidth + x. The alpha byte is
        // forced to 0xFF because only the colour is compared.
        uint32_t inside = f[20 * kWidth + 20] | 0xFF000000u;
        EXPECT_EQ(inside, c.visible ? 0xFF20C040u : 0xFF000000u)
            << "cull " << c.cull << " clockwise " << c.clockwise;
        if (c.visible)
        {
            // Pixel centres sit on integer coordinates: the quad covers x 8..39, y 8..39.
            EXPECT_EQ(f[8 * kWidth + 8] | 0xFF000000u, 0xFF20C040u);
            EXPECT_EQ(f[39 * kWidth + 39] | 0xFF000000u, 0xFF20C040u);
            // The far edges are exclusive: row 40 and, on the near side, column 7 are not drawn. A
            // shift of half a pixel in the device's coordinate mapping would show up in these four
            // checks.
            EXPECT_EQ(f[40 * kWidth + 39] | 0xFF000000u, 0xFF000000u);
            EXPECT_EQ(f[8 * kWidth + 7] | 0xFF000000u, 0xFF000000u);
        }
    }
}

TEST_F(DeviceDraw, DrawingOutsideASceneIsRefused)
{
    std::vector<TlVertex> v = quad(0, 0, 10, 10, 0xFFFFFFFFu);
    device_->setVertexShader(kTlFvf);
    // The vertices and format are valid, so the refusal comes from the missing beginScene alone.
    // endScene without a matching begin is refused in the same way.
    EXPECT_EQ(device_->drawPrimitiveUP(PtTriangleList, 2, v.data(), sizeof(TlVertex)), ErrInvalidCall);
    EXPECT_EQ(device_->endScene(), ErrInvalidCall);
}

// A 2x2 texture of four colours stretched over the target with point sampling.
TEST_F(DeviceDraw, TexturedQuadSamplesTheTexture)
{
    Texture* tex = nullptr;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &tex), Ok);
    LockedRect lr;
    ASSERT_EQ(tex->lockRect(0, &lr, nullptr, 0), Ok);
    uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // The rows are copied one at a time, 8 bytes for two texels, because the pitch may be larger
    // than the texels of a row.
    std::memcpy(lr.bits, texels, 8);
    std::memcpy(static_cast<uint8_t*>(lr.bits) + lr.pitch, texels + 2, 8);
    ASSERT_EQ(tex->unlockRect(0), Ok);
    // The lock was already closed by the call before, and an unlock without a lock is an error.
    EXPECT_EQ(tex->unlockRect(0), ErrInvalidCall);

    struct V
    {
        float x, y, z, rhw, u, v;
    };
    float w = float(kWidth), h = float(kHeight);
    V quadV[4] = {{0, 0, 0.5f, 1, 0, 0}, {w, 0, 0.5f, 1, 1, 0}, {0, h, 0.5f, 1, 0, 1}, {w, h, 0.5f, 1, 1, 1}};
    device_->setTexture(0, tex);
    device_->setTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->setVertexShader(FvfXyzRhw | (1u << FvfTexCountShift));
    device_->beginScene();
    ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleStrip, 2, quadV, sizeof(V)), Ok) << device_->lastError();
    device_->endScene();
    // The four texels are stretched over the quarters of the target in reading order: red, green,
    // blue, white. Sampling 5 pixels in from each corner stays well inside its quarter.
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(kWidth - 5, 5), 0xFF00FF00u);
    EXPECT_EQ(pixel(5, kHeight - 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(kWidth - 5, kHeight - 5), 0xFFFFFFFFu);

    // Modulated with the vertex colour (default stage 0 op) and a texture factor stage.
    device_->setTexture(0, nullptr);
    tex->release();
}

// A 32-bit texture goes to GL as its own bytes: each texel's alpha still weighs its colour
// when blended over black.
TEST_F(DeviceDraw, ThirtyTwoBitTexelsReachTheDrawWithTheirAlpha)
{
    Texture* tex = nullptr;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &tex), Ok);
    LockedRect lr;
    ASSERT_EQ(tex->lockRect(0, &lr, nullptr, 0), Ok);
    const uint32_t texels[4] = {0x80FF0000u, 0x4000FF00u, 0x000000FFu, 0xFF204060u};
    std::memcpy(lr.bits, texels, 8);
    std::memcpy(static_cast<uint8_t*>(lr.bits) + lr.pitch, texels + 2, 8);
    ASSERT_EQ(tex->unlockRect(0), Ok);

    struct V
    {
        float x, y, z, rhw, u, v;
    };
    float w = float(kWidth), h = float(kHeight);
    V quadV[4] = {{0, 0, 0.5f, 1, 0, 0}, {w, 0, 0.5f, 1, 1, 0}, {0, h, 0.5f, 1, 0, 1}, {w, h, 0.5f, 1, 1, 1}};
    device_->clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
    device_->setTexture(0, tex);
    device_->setTextureStageState(0, TssColorOp, TopSelectArg1);
    // The blend factors below use the source alpha, so the texture's alpha has to come through the
    // stage along with its colour.
    device_->setTextureStageState(0, TssAlphaOp, TopSelectArg1);
    device_->setRenderState(RsAlphaBlendEnable, 1);
    device_->setRenderState(RsSrcBlend, BlendSrcAlpha);
    device_->setRenderState(RsDestBlend, BlendInvSrcAlpha);
    device_->setVertexShader(FvfXyzRhw | (1u << FvfTexCountShift));
    device_->beginScene();
    ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleStrip, 2, quadV, sizeof(V)), Ok) << device_->lastError();
    device_->endScene();
    device_->setRenderState(RsAlphaBlendEnable, 0);
    device_->setTexture(0, nullptr);
    tex->release();

    // Over black the result is colour times alpha. Red at alpha 0x80 gives 0x80, green at 0x40
    // gives 0x40, blue at alpha 0 vanishes, and the last texel, at full alpha, keeps 0x204060.
    const struct
    {
        uint32_t x, y, expected;
    } cases[] = {{5, 5, 0xFF800000u}, {kWidth - 5, 5, 0xFF004000u}, {5, kHeight - 5, 0xFF000000u},
                 {kWidth - 5, kHeight - 5, 0xFF204060u}};
    for (const auto& c : cases)
    {
        // The three colour bytes are compared one by one with a tolerance of 1 for rounding in the
        // blend; the alpha byte is not looked at.
        const uint32_t got = pixel(c.x, c.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1)
                << c.x << "," << c.y << " got " << std::hex << got;
    }
}

// Transformed vertices, a directional light and a material.
TEST_F(DeviceDraw, LitTriangleFollowsTheLightingEquation)
{
    struct V
    {
        float x, y, z, nx, ny, nz;
    };
    // The normals point toward the viewer, along negative z. The triangle covers the upper left
    // half of the target, so (8, 8) is lit while the lower right corner keeps the clear colour.
    V tri[3] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    Material m;
    // Diffuse is pure red and ambient pure blue, so the two terms of the equation land in separate
    // channels and can be checked independently.
    m.diffuse = {1, 0, 0, 1};
    m.ambient = {0, 0, 1, 1};
    device_->setMaterial(&m);
    device_->setRenderState(RsLighting, 1);
    device_->setRenderState(RsAmbient, 0xFF404040u); // 0.25 ambient
    device_->setRenderState(RsCullMode, CullNone);
    struct Case
    {
        float angle;       // light direction away from the view axis, degrees
        // At 60 degrees the cosine is 0.5, so red is 0x80. At 120 degrees it is negative and must
        // be clamped to 0 and not subtracted. Blue is 0.25 of 255, or 0x40, at every angle.
        uint32_t expected; // red = cos(angle), blue = ambient
    } cases[] = {{0, 0xFFFF0040u}, {60, 0xFF800040u}, {120, 0xFF000040u}};
    for (const Case& c : cases)
    {
        Light l;
        l.type = LightDirectional;
        l.diffuse = {1, 1, 1, 1};
        float a = c.angle * 3.14159265f / 180.0f;
        // The direction is the way the light travels. At angle 0 it runs along positive z,
        // straight against the normals, which gives full brightness.
        l.direction = {std::sin(a), 0, std::cos(a)};
        ASSERT_EQ(device_->setLight(0, &l), Ok);
        ASSERT_EQ(device_->lightEnable(0, true), Ok);
        device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->setVertexShader(FvfXyz | FvfNormal);
        device_->beginScene();
        ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleList, 1, tri, sizeof(V)), Ok) << device_->lastError();
        device_->endScene();
        EXPECT_TRUE(colorNear(pixel(8, 8), c.expected)) << "angle " << c.angle;
        EXPECT_EQ(pixel(kWidth - 4, kHeight - 4), 0xFF000000u);
    }
    Light bad;
    bad.type = 9;
    // Type 9 is not a light type, and the call itself reports it instead of leaving the error to
    // the next draw.
    EXPECT_EQ(device_->setLight(0, &bad), ErrInvalidCall);
    EXPECT_EQ(device_->setLight(8, &bad), ErrInvalidCall);
}

// Vertex fog (linear in eye depth) and table fog (per pixel) blend to the fog colour.
TEST_F(DeviceDraw, FogBlendsTowardTheFogColour)
{
    struct V
    {
        float x, y, z;
        uint32_t color;
    };
    // Eye depth 5 with a perspective-free projection that keeps z in range.
    Matrix proj;
    // Eye depth 5 becomes a depth of 0.5, inside the 0 to 1 range, while x and y pass through as
    // they are. The two kinds of fog thus see different distances, 5 and 0.5, from the same
    // triangle.
    proj.m[2][2] = 0.1f; // clip z = 0.1 * eye z
    device_->setTransform(TsProjection, &proj);
    V tri[3] = {{-1, 1, 5, 0xFFFF0000u}, {1, 1, 5, 0xFFFF0000u}, {-1, -1, 5, 0xFFFF0000u}};
    device_->setRenderState(RsCullMode, CullNone);
    device_->setRenderState(RsFogEnable, 1);
    device_->setRenderState(RsFogColor, 0xFF0000FFu);
    // Render states are 32-bit words, so a float is passed as its bit pattern and not converted to
    // an integer.
    device_->setRenderState(RsFogStart, floatBits(0.0f));
    device_->setRenderState(RsFogEnd, floatBits(10.0f));
    // Linear fog keeps (end - distance) / (end - start) of the object's colour. Distance 5 gives
    // 0.5, an even mix of red and blue. Distance 0.5 gives 0.95: red 0.95 * 255 is 0xF2 and blue
    // 0.05 * 255 is about 0x0D.
    struct Case
    {
        uint32_t vertexMode, tableMode;
        uint32_t expected;
    } cases[] = {
        {FogLinear, FogNone, 0xFF800080u}, // factor 0.5 from eye z 5
        {FogNone, FogNone, 0xFFFF0000u},   // no mode: no fog on transformed vertices
        // Table fog: this projection is not w-friendly, so the depth value 0.5 is the distance.
        {FogNone, FogLinear, 0xFFF2000Du},
    };
    for (const Case& c : cases)
    {
        device_->setRenderState(RsFogVertexMode, c.vertexMode);
        device_->setRenderState(RsFogTableMode, c.tableMode);
        device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->setVertexShader(FvfXyz | FvfDiffuse);
        device_->beginScene();
        ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleList, 1, tri, sizeof(V)), Ok) << device_->lastError();
        device_->endScene();
        // A tolerance of 4 per channel leaves room for rounding, yet the three expected colours
        // are much further apart than that.
        EXPECT_TRUE(colorNear(pixel(8, 8), c.expected, 4))
            << "vertex " << c.vertexMode << " table " << c.tableMode;
    }
}

TEST_F(DeviceDraw, AlphaBlendingAndAlphaTest)
{
    device_->clear(0, nullptr, ClearTarget, 0xFFFF0000u, 1.0f, 0);
    device_->setRenderState(RsAlphaBlendEnable, 1);
    device_->setRenderState(RsSrcBlend, BlendSrcAlpha);
    device_->setRenderState(RsDestBlend, BlendInvSrcAlpha);
    // Colour and alpha are both taken from argument 2, the vertex colour, so no texture is needed.
    device_->setTextureStageState(0, TssColorOp, TopSelectArg2);
    device_->setTextureStageState(0, TssAlphaOp, TopSelectArg2);
    device_->setTextureStageState(0, TssColorArg2, TaDiffuse);
    device_->setTextureStageState(0, TssAlphaArg2, TaDiffuse);
    device_->beginScene();
    // Alpha 0x80 is 128 of 255. The green contributes 128 and the red beneath keeps 127 of its
    // 255, which is the 0x7F8000 expected below.
    drawTl(quad(0, 0, 32, 48, 0x8000FF00u));
    // Alpha test: alpha 0x40 fails "greater than 0x50" and leaves the red.
    device_->setRenderState(RsAlphaBlendEnable, 0);
    device_->setRenderState(RsAlphaTestEnable, 1);
    device_->setRenderState(RsAlphaFunc, CmpGreater);
    device_->setRenderState(RsAlphaRef, 0x50);
    drawTl(quad(32, 0, 48, 48, 0x400000FFu));
    // Alpha 0x60 is greater than the reference 0x50, so this quad passes. Blending is off by now,
    // so it replaces the red completely and its pixel can be compared exactly.
    drawTl(quad(48, 0, 64, 48, 0x600000FFu));
    device_->endScene();
    EXPECT_TRUE(colorNear(pixel(10, 10), 0xFF7F8000u, 2));
    EXPECT_EQ(pixel(40, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(56, 10), 0xFF0000FFu);
}

TEST_F(DeviceDraw, DepthTestKeepsTheNearerSurface)
{
    device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    device_->beginScene();
    // The depth buffer was cleared to 1.0, so this quad at 0.3 passes and stores its depth. The
    // next one, at 0.6, lies behind it and must not show.
    drawTl(quad(0, 0, 64, 48, 0xFF00FF00u, 0.3f));
    drawTl(quad(0, 0, 32, 48, 0xFFFF0000u, 0.6f)); // behind: hidden
    // From here the depth comparison passes whatever is stored, so a quad at 0.9 replaces the
    // nearer one at 0.3. The state is changed in the middle of a scene and has to apply to the
    // next draw.
    device_->setRenderState(RsZFunc, CmpAlways);
    drawTl(quad(32, 0, 64, 48, 0xFF0000FFu, 0.9f)); // always passes
    device_->endScene();
    EXPECT_EQ(pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(pixel(50, 10), 0xFF0000FFu);
}

// Vertex buffer, index buffer with a base vertex, and bounds checks.
TEST_F(DeviceDraw, IndexedDrawsFromBuffersStayInsideTheirBuffers)
{
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->createVertexBuffer(8 * sizeof(TlVertex), UsageWriteOnly, kTlFvf, PoolManaged, &vb),
              Ok);
    ASSERT_EQ(device_->createIndexBuffer(6 * 2, UsageWriteOnly, FmtIndex16, PoolManaged, &ib), Ok);
    uint8_t* bytes = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(vb->lock(0, 0, &bytes, 0), Ok);
    uint8_t* again = nullptr;
    EXPECT_EQ(vb->lock(4 * sizeof(TlVertex), 0, &again, 0), Ok); // locks nest
    EXPECT_EQ(again, bytes + 4 * sizeof(TlVertex));
    // This closes the inner lock. The outer one is still open, so bytes remains valid for the
    // copies below until the second unlock.
    ASSERT_EQ(vb->unlock(), Ok);
    // The first four vertices all sit at the origin and cover nothing. If the base vertex were
    // ignored, the indexed draw would use them and the yellow square would be missing.
    std::vector<TlVertex> junk(4, TlVertex{0, 0, 0, 1, 0});
    TlVertex corners[4] = {{16, 8, 0.5f, 1, 0xFFFFFF00u},
                           {48, 8, 0.5f, 1, 0xFFFFFF00u},
                           {16, 40, 0.5f, 1, 0xFFFFFF00u},
                           {48, 40, 0.5f, 1, 0xFFFFFF00u}};
    std::memcpy(bytes, junk.data(), 4 * sizeof(TlVertex));
    std::memcpy(bytes + 4 * sizeof(TlVertex), corners, sizeof corners);
    ASSERT_EQ(vb->unlock(), Ok);
    // Two locks were taken and two closed, so a third unlock has nothing to close.
    EXPECT_EQ(vb->unlock(), ErrInvalidCall);
    EXPECT_EQ(vb->lock(8 * sizeof(TlVertex), 1, &bytes, 0), ErrInvalidCall); // past the end
    ASSERT_EQ(ib->lock(0, 0, &bytes, 0), Ok);
    // Two triangles make up the square, both clockwise. The values count from the base vertex:
    // with base 4, index 3 reads vertex 7.
    uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(bytes, idx, sizeof idx);
    ASSERT_EQ(ib->unlock(), Ok);

    device_->clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
    device_->setVertexShader(kTlFvf);
    device_->setStreamSource(0, vb, sizeof(TlVertex));
    device_->setIndices(ib, 4);
    device_->beginScene();
    // Two triangles from index 0 use exactly the six indices. The same draw started at index 3
    // would need indices up to 8, so it is refused.
    ASSERT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 0, 2), Ok) << device_->lastError();
    // Reading past either buffer is refused, not drawn.
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 3, 2), ErrInvalidCall);
    // Moving the base by one makes index 3 read vertex 8, one past the last of the eight, although
    // the index buffer itself is large enough.
    device_->setIndices(ib, 5);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 0, 2), ErrInvalidCall);
    // Two listed triangles need six vertices, 4 to 9, which runs past the end. As a strip they
    // need four, 4 to 7, which just fits.
    EXPECT_EQ(device_->drawPrimitive(PtTriangleList, 4, 2), ErrInvalidCall);
    EXPECT_EQ(device_->drawPrimitive(PtTriangleStrip, 4, 2), Ok);
    device_->endScene();
    EXPECT_EQ(pixel(30, 20), 0xFFFFFF00u);
    EXPECT_EQ(pixel(5, 5), 0xFF000000u);
    // The device's bindings are dropped before the buffers are released.
    device_->setStreamSource(0, nullptr, 0);
    device_->setIndices(nullptr, 0);
    vb->release();
    ib->release();
}

// A dynamic buffer used as a ring: each strip is written by a no-overwrite lock after the
// last, or by a discarding lock from the start, and drawn at once. Each draw shows the
// vertices its lock wrote, also when a later discard rewrites the same bytes in the frame.
TEST_F(DeviceDraw, DiscardAndNoOverwriteLocksDrawWhatEachLockWrote)
{
    VertexBuffer* vb = nullptr;
    // Room for eight vertices is room for two strips of four, so the third step has to go back to
    // the start of the buffer.
    ASSERT_EQ(device_->createVertexBuffer(8 * sizeof(TlVertex), UsageDynamic | UsageWriteOnly, kTlFvf,
                                          PoolDefault, &vb),
              Ok);
    struct Step
    {
        uint32_t first, flags, color;
    };
    // Steps 3 and 4 write over the bytes of steps 1 and 2 within the same scene. If the discard
    // reused the storage still needed by the earlier draws, strips 0 and 1 would come out blue and
    // yellow in place of red and green.
    const Step steps[] = {{0, LockDiscard, 0xFFFF0000u},
                          {4, LockNoOverwrite, 0xFF00FF00u},
                          {0, LockDiscard, 0xFF0000FFu},
                          {4, LockNoOverwrite, 0xFFFFFF00u}};
    device_->clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
    device_->setVertexShader(kTlFvf);
    device_->setStreamSource(0, vb, sizeof(TlVertex));
    device_->beginScene();
    for (int i = 0; i < 4; ++i)
    {
        // Strip i fills a column 16 pixels wide, so strip 2 covers x 32 to 47 and the four
        // together span the target.
        const float l = float(i * 16), r = l + 16;
        const uint32_t c = steps[i].color;
        const TlVertex strip[4] = {{l, 0, 0.5f, 1, c}, {r, 0, 0.5f, 1, c}, {l, 48, 0.5f, 1, c}, {r, 48, 0.5f, 1, c}};
        uint8_t* bytes = nullptr;
        ASSERT_EQ(vb->lock(steps[i].first * sizeof(TlVertex), sizeof strip, &bytes, steps[i].flags), Ok);
        std::memcpy(bytes, strip, sizeof strip);
        ASSERT_EQ(vb->unlock(), Ok);
        ASSERT_EQ(device_->drawPrimitive(PtTriangleStrip, steps[i].first, 2), Ok) << device_->lastError();
    }
    device_->endScene();
    // The frame is read once after the last draw, since reading between steps could force the
    // earlier draws to finish and hide an overwrite.
    const std::vector<uint32_t> f = frame();
    ASSERT_EQ(f.size(), size_t(kWidth) * kHeight);
    // The sample is the middle of each column in row 24: x 8, 24, 40 and 56.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f[24 * kWidth + uint32_t(i * 16 + 8)] | 0xFF000000u, steps[i].color) << "strip " << i;
    device_->setStreamSource(0, nullptr, 0);
    vb->release();
}

// Discard and no-overwrite locks write into GL's buffer directly. What they wrote is what a
// later plain lock reads, a lock nested in theirs shares their bytes, and a no-overwrite
// lock leaves the bytes around its range as they were; each state is drawn as written.
TEST_F(DeviceDraw, WritesOfDiscardAndNoOverwriteLocksAreReadAndDrawnAsWritten)
{
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device_->createVertexBuffer(8 * sizeof(TlVertex), UsageDynamic | UsageWriteOnly, kTlFvf,
                                          PoolDefault, &vb),
              Ok);
    // Builds a full-height strip 16 pixels wide in the given column. The buffer's first half is
    // used for column 0 and its second half for column 1, so each half can be judged by a pixel of
    // its own.
    const auto strip = [](int column, uint32_t c)
    {
        const float l = float(column * 16), r = l + 16;
        return std::vector<TlVertex>{{l, 0, 0.5f, 1, c}, {r, 0, 0.5f, 1, c}, {l, 48, 0.5f, 1, c}, {r, 48, 0.5f, 1, c}};
    };
    // Draws both halves of the buffer over black and returns the colours at the middle of columns
    // 0 and 1, in that order.
    const auto drawBoth = [&]
    {
        device_->clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
        device_->setVertexShader(kTlFvf);
        device_->setStreamSource(0, vb, sizeof(TlVertex));
        device_->beginScene();
        EXPECT_EQ(device_->drawPrimitive(PtTriangleStrip, 0, 2), Ok) << device_->lastError();
        EXPECT_EQ(device_->drawPrimitive(PtTriangleStrip, 4, 2), Ok) << device_->lastError();
        device_->endScene();
        return std::pair{pixel(8, 24) | 0xFF000000u, pixel(24, 24) | 0xFF000000u};
    };
    const std::vector<TlVertex> red = strip(0, 0xFFFF0000u), green = strip(1, 0xFF00FF00u),
                                blue = strip(1, 0xFF0000FFu), white = strip(0, 0xFFFFFFFFu);
    const uint32_t half = 4 * sizeof(TlVertex);

    // A discard lock of the whole buffer with a nested lock of its second half.
    uint8_t *bytes = nullptr, *nested = nullptr;
    ASSERT_EQ(vb->lock(0, 0, &bytes, LockDiscard), Ok);
    ASSERT_EQ(vb->lock(half, half, &nested, 0), Ok);
    // The nested lock must point into the memory of the outer one. Separate memory would let one
    // of the two copies below get lost.
    EXPECT_EQ(nested, bytes + half);
    std::memcpy(bytes, red.data(), half);
    std::memcpy(nested, green.data(), half);
    // Not drawn from while it is locked.
    device_->setStreamSource(0, vb, sizeof(TlVertex));
    device_->setVertexShader(kTlFvf);
    device_->beginScene();
    // The format and vertex source are set, so the open lock is the reason for the refusal.
    EXPECT_EQ(device_->drawPrimitive(PtTriangleStrip, 0, 2), ErrInvalidCall);
    device_->endScene();
    // Each lock needs its own unlock; the buffer can be drawn from once the outer one is closed
    // too.
    ASSERT_EQ(vb->unlock(), Ok);
    ASSERT_EQ(vb->unlock(), Ok);
    EXPECT_EQ(drawBoth(), std::pair(0xFFFF0000u, 0xFF00FF00u));

    // A plain read-only lock reads what the discard lock wrote.
    ASSERT_EQ(vb->lock(0, 0, &bytes, LockReadOnly), Ok);
    // Both halves are compared, so what was written through the outer pointer and through the
    // nested one must both have arrived.
    EXPECT_EQ(std::memcmp(bytes, red.data(), half), 0);
    EXPECT_EQ(std::memcmp(bytes + half, green.data(), half), 0);
    ASSERT_EQ(vb->unlock(), Ok);

    // A no-overwrite lock of the second half keeps the first.
    ASSERT_EQ(vb->lock(half, half, &bytes, LockNoOverwrite), Ok);
    std::memcpy(bytes, blue.data(), half);
    ASSERT_EQ(vb->unlock(), Ok);
    // Red was not written again, so seeing it here shows that the no-overwrite lock left the bytes
    // in front of its range alone.
    EXPECT_EQ(drawBoth(), std::pair(0xFFFF0000u, 0xFF0000FFu));

    // A plain write of the first half after it keeps the second half the mapped lock wrote.
    ASSERT_EQ(vb->lock(0, half, &bytes, 0), Ok);
    std::memcpy(bytes, white.data(), half);
    ASSERT_EQ(vb->unlock(), Ok);
    EXPECT_EQ(drawBoth(), std::pair(0xFFFFFFFFu, 0xFF0000FFu));
    ASSERT_EQ(vb->lock(0, 0, &bytes, LockReadOnly), Ok);
    // The blue half was last written by the no-overwrite lock. A plain write of the other half
    // must not bring back the older green from a copy kept elsewhere.
    EXPECT_EQ(std::memcmp(bytes + half, blue.data(), half), 0);
    ASSERT_EQ(vb->unlock(), Ok);

    device_->setStreamSource(0, nullptr, 0);
    vb->release();
}

TEST_F(DeviceDraw, VertexAndPixelShaderProgramsDraw)
{
    // The inputs v0, v5 and v7 are position, colour and texture coordinates, and have to agree
    // with the registers in the declaration below. The text also carries a comment line, which the
    // assembler has to skip.
    const char* vsText = "vs.1.1\n"
                         "; transform by c0-c3, colour from c4 times the vertex colour\n"
                         "m4x4 oPos, v0, c0\n"
                         "mul oD0, v5, c4\n"
                         "mov oT0.xy, v7\n";
    // The plus sign pairs the alpha move with the colour multiply before it: the colour of r0
    // comes from the texture and vertex colour, its alpha from constant 0.
    const char* psText = "ps.1.1\n"
                         "tex t0\n"
                         "mul r0, t0, v0   // texture times colour\n"
                         "+mov r0.a, c0.a\n";
    std::vector<uint32_t> vsTokens, psTokens;
    std::string messages;
    ASSERT_TRUE(assembleShader(vsText, vsTokens, messages)) << messages;
    ASSERT_TRUE(assembleShader(psText, psTokens, messages)) << messages;
    // The entries follow the member order of the vertex struct, since each takes the next bytes of
    // the stream: 12 for the position, 4 for the colour, 8 for the coordinates. The end marker
    // counts toward the 5 words passed on.
    uint32_t decl[] = {declStream(0), declReg(0, DeclFloat3), declReg(5, DeclColor), declReg(7, DeclFloat2),
                       declEnd()};
    uint32_t vs = 0, ps = 0;
    ASSERT_EQ(device_->createVertexShader(decl, 5, vsTokens.data(), vsTokens.size(), &vs, 0), Ok)
        << device_->lastError();
    ASSERT_EQ(device_->createPixelShader(psTokens.data(), psTokens.size(), &ps), Ok) << device_->lastError();
    // Handles of shader programs are odd, whereas vertex format codes have the lowest bit clear.
    // That is how setVertexShader can take either kind of value.
    EXPECT_EQ(vs & 1, 1u);

    Texture* tex = nullptr;
    ASSERT_EQ(device_->createTexture(1, 1, 1, 0, FmtX8R8G8B8, PoolManaged, &tex), Ok);
    LockedRect lr;
    tex->lockRect(0, &lr, nullptr, 0);
    *static_cast<uint32_t*>(lr.bits) = 0xFF80FF40u;
    tex->unlockRect(0);

    // An identity matrix is its own transpose, so the positions come out unchanged whether rows or
    // columns are loaded into the registers.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Halving green alone shows that constant 4 reaches the colour: without it the texture's 0xFF
    // would come through where 0x80 is expected.
    float color[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    float psConst[4] = {0, 0, 0, 1};
    device_->setVertexShaderConstant(0, identity, 4);
    device_->setVertexShaderConstant(4, color, 1);
    device_->setPixelShaderConstant(0, psConst, 1);
    struct V
    {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    V tri[3] = {
        {-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0}, {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}};
    device_->clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    device_->setRenderState(RsCullMode, CullNone);
    device_->setTexture(0, tex);
    ASSERT_EQ(device_->setVertexShader(vs), Ok);
    ASSERT_EQ(device_->setPixelShader(ps), Ok);
    device_->beginScene();
    ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleList, 1, tri, sizeof(V)), Ok) << device_->lastError();
    device_->endScene();
    // texture (0x80, 0xFF, 0x40) times (1, 0.5, 1)
    EXPECT_TRUE(colorNear(pixel(8, 8), 0xFF808040u, 2));
    EXPECT_EQ(pixel(kWidth - 4, kHeight - 4), 0xFF000000u);

    // The texture and both programs are taken out of use before they are deleted.
    device_->setTexture(0, nullptr);
    device_->setPixelShader(0);
    device_->setVertexShader(FvfXyz);
    EXPECT_EQ(device_->deleteVertexShader(vs), Ok);
    EXPECT_EQ(device_->deletePixelShader(ps), Ok);
    // The first delete ended the handle, so deleting it again must fail and not touch some other
    // shader.
    EXPECT_EQ(device_->deletePixelShader(ps), ErrInvalidCall);
    tex->release();
}

// Vertex shader constants read directly, through a0, from a def and past the last register
// (which reads zero), each in a program of its own.
TEST_F(DeviceDraw, VertexShadersReadTheirConstantsDirectlyRelativelyAndFromDefs)
{
    struct Case
    {
        const char* name;
        // The body is appended to a common start that sets the version and the position, so a case
        // differs only in how it obtains its colour.
        const char* body;
        uint32_t expected;
    };
    // Constant 5 holds 2 in x, so c[a0.x + 4] is c6, green, and c[a0.x + 6] is c8, the yellow from
    // the def. c[a0.x + 95] would be register 97, past the last one, and reads zero; its alpha is
    // then taken from c4 to give opaque black.
    const Case cases[] = {
        {"direct", "mov oD0, c4\n", 0xFFFF80FFu},
        {"relative", "mov a0.x, c5.x\nmov oD0, c[a0.x + 4]\n", 0xFF00FF00u},
        {"def", "def c7, 0, 0, 1, 1\nmov oD0, c7\n", 0xFF0000FFu},
        {"relative to a def", "def c8, 1, 1, 0, 1\nmov a0.x, c5.x\nmov oD0, c[a0.x + 6]\n", 0xFFFFFF00u},
        {"past the last", "mov a0.x, c5.x\nmov oD0, c[a0.x + 95]\nmov oD0.w, c4.w\n", 0xFF000000u},
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float c4[4] = {1.0f, 0.5f, 1.0f, 1.0f}, c5[4] = {2, 0, 0, 0}, c6[4] = {0, 1, 0, 1};
    device_->setVertexShaderConstant(0, identity, 4);
    device_->setVertexShaderConstant(4, c4, 1);
    device_->setVertexShaderConstant(5, c5, 1);
    device_->setVertexShaderConstant(6, c6, 1);
    device_->setRenderState(RsCullMode, CullNone);
    // The stage passes the vertex colour on unchanged, so the pixel shows exactly what the program
    // wrote to oD0.
    device_->setTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->setTextureStageState(0, TssColorArg1, TaDiffuse);
    const float tri[3][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}};
    const uint32_t decl[] = {declStream(0), declReg(0, DeclFloat3), declEnd()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> tokens;
        std::string messages;
        ASSERT_TRUE(assembleShader(std::string("vs.1.1\nm4x4 oPos, v0, c0\n") + c.body, tokens, messages))
            << messages;
        uint32_t vs = 0;
        ASSERT_EQ(device_->createVertexShader(decl, 3, tokens.data(), tokens.size(), &vs, 0), Ok)
            << device_->lastError();
        ASSERT_EQ(device_->setVertexShader(vs), Ok);
        // The clear is grey, so the black expected from the last case cannot be mistaken for a
        // triangle that was never drawn.
        device_->clear(0, nullptr, ClearTarget, 0xFF404040u, 1.0f, 0);
        device_->beginScene();
        ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleList, 1, tri, sizeof tri[0]), Ok) << device_->lastError();
        device_->endScene();
        EXPECT_TRUE(colorNear(pixel(8, 8), c.expected, 2));
        // Another format is selected before the program is deleted, so the current shader is never
        // a deleted one.
        device_->setVertexShader(FvfXyz);
        EXPECT_EQ(device_->deleteVertexShader(vs), Ok);
    }
}

// An input the vertex declaration gives no array reads (0, 0, 0, 1), also right after a draw
// that had an array for it.
TEST_F(DeviceDraw, AnInputWithoutAnArrayReadsZeroZeroZeroOneAfterADrawThatHadOne)
{
    std::vector<uint32_t> tokens;
    std::string messages;
    // The program copies the position without a matrix and takes its colour from v5, which the
    // declaration below does not supply.
    ASSERT_TRUE(assembleShader("vs.1.1\nmov oPos, v0\nmov oD0, v5\n", tokens, messages)) << messages;
    const uint32_t decl[] = {declStream(0), declReg(0, DeclFloat3), declEnd()};
    uint32_t vs = 0;
    ASSERT_EQ(device_->createVertexShader(decl, 3, tokens.data(), tokens.size(), &vs, 0), Ok)
        << device_->lastError();
    device_->setRenderState(RsCullMode, CullNone);
    device_->setTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->setTextureStageState(0, TssColorArg1, TaDiffuse);
    device_->clear(0, nullptr, ClearTarget, 0xFF404040u, 1.0f, 0);
    device_->beginScene();
    // This quad does have a colour array, and it is red. If the array or its last value were still
    // in effect for the next draw, the triangle would be red as well.
    drawTl(quad(0, 0, float(kWidth), float(kHeight), 0xFFFF0000u));
    const float tri[3][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}};
    ASSERT_EQ(device_->setVertexShader(vs), Ok);
    ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleList, 1, tri, sizeof tri[0]), Ok) << device_->lastError();
    device_->endScene();
    // Zero colour with alpha 1 is opaque black, which differs from the grey of the clear and from
    // the red quad.
    EXPECT_EQ(pixel(8, 8), 0xFF000000u) << "the shaded triangle";
    EXPECT_EQ(pixel(kWidth - 4, kHeight - 4), 0xFFFF0000u) << "the quad before it";
    device_->setVertexShader(FvfXyz);
    EXPECT_EQ(device_->deleteVertexShader(vs), Ok);
}

TEST_F(DeviceDraw, DamagedShaderFunctionsAreRefused)
{
    std::vector<uint32_t> good;
    std::string messages;
    ASSERT_TRUE(assembleShader("vs.1.1\nm4x4 oPos, v0, c0\n", good, messages));
    uint32_t decl[] = {declStream(0), declReg(0, DeclFloat3), declEnd()};
    // The first two cases shorten a program that assembles correctly; the others give their words
    // directly. The label is printed when a case fails.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> tokens;
    } cases[] = {
        {"no end word", std::vector<uint32_t>(good.begin(), good.end() - 1)},
        {"cut inside an instruction", std::vector<uint32_t>(good.begin(), good.begin() + 3)},
        {"unknown opcode", {0xFFFE0101u, 0x0000007Fu, 0x0000FFFFu}},
        {"pixel version", {0xFFFF0101u, 0x0000FFFFu}},
        {"comment past the end", {0xFFFE0101u, 0x7FFFFFFEu, 0x0000FFFFu}},
        {"constant out of range", {0xFFFE0101u, 1, 0x800F0000u, 0xA0E40000u | 200, 0x0000FFFFu}},
        {"empty", {}},
    };
    uint32_t none = 0;
    for (const Case& c : cases)
    {
        // The handle starts with a value other than zero, so the check below proves that a failed
        // call writes 0 to it.
        uint32_t handle = 77;
        // The data pointer of an empty vector may be null. Passing the address of a real word
        // makes the length of 0 the thing that is tested.
        const uint32_t* tokens = c.tokens.empty() ? &none : c.tokens.data();
        EXPECT_EQ(device_->createVertexShader(decl, 3, tokens, c.tokens.size(), &handle, 0), ErrInvalidData)
            << c.what;
        EXPECT_EQ(handle, 0u) << c.what;
        EXPECT_FALSE(device_->lastError().empty()) << c.what;
    }
    uint32_t noEnd[] = {declStream(0), declReg(0, DeclFloat3)};
    uint32_t handle;
    // Here the program is intact and the declaration is the part that lacks its end marker.
    EXPECT_EQ(device_->createVertexShader(noEnd, 2, good.data(), good.size(), &handle, 0), ErrInvalidData);
}

TEST_F(DeviceDraw, RenderToTextureThenSampleIt)
{
    Texture* target = nullptr;
    ASSERT_EQ(device_->createTexture(16, 16, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &target), Ok);
    Surface* level = nullptr;
    ASSERT_EQ(target->getSurfaceLevel(0, &level), Ok);
    Surface* backBuffer = nullptr;
    Surface* depth = nullptr;
    // The back buffer and depth surface are fetched before the target is switched, because they
    // are needed to switch back. Each getter hands out a reference that is released at the end.
    device_->getBackBuffer(0, BackBufferMono, &backBuffer);
    device_->getDepthStencilSurface(&depth);
    ASSERT_EQ(device_->setRenderTarget(level, nullptr), Ok) << device_->lastError();
    device_->clear(0, nullptr, ClearTarget, 0xFF0000FFu, 1.0f, 0);
    device_->beginScene();
    // The quad covers rows 0 to 7 of the 16 and leaves blue below, so the two halves tell which
    // way up the texture is stored and sampled.
    drawTl(quad(0, 0, 16, 8, 0xFFFFFF00u)); // top half yellow
    device_->endScene();
    // The texture reads back top row first.
    LockedRect lr;
    ASSERT_EQ(target->lockRect(0, &lr, nullptr, LockReadOnly), Ok);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0xFFFFFF00u);
    // The pitch counts bytes, so the address of row 15 is worked out on a byte pointer before it
    // is read as a texel.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + 15 * lr.pitch), 0xFF0000FFu);
    target->unlockRect(0);

    // The texture stops being the render target before it is used as a source for drawing.
    ASSERT_EQ(device_->setRenderTarget(backBuffer, depth), Ok);
    ASSERT_EQ(drawOverScreen(device_, target, kWidth, kHeight), Ok);
    // Stretched to the target's size, the yellow half must still be on top. This checks the
    // direction of sampling, as the lock above checked that of reading.
    EXPECT_EQ(pixel(10, 5), 0xFFFFFF00u);
    EXPECT_EQ(pixel(10, kHeight - 5), 0xFF0000FFu);

    device_->setTexture(0, nullptr);
    level->release();
    backBuffer->release();
    depth->release();
    target->release();
}

TEST_F(DeviceDraw, ANewRenderTargetIsBlackBeforeAnythingIsDrawnIntoIt)
{
    for (Format format : {FmtX8R8G8B8, FmtA8R8G8B8, FmtR5G6B5})
    {
        // The green background is what a draw that did nothing would leave, so black proves that
        // the new texture was really drawn.
        ASSERT_EQ(device_->clear(0, nullptr, ClearTarget, 0xFF00FF00u, 1.0f, 0), Ok);
        Texture* fresh = nullptr;
        ASSERT_EQ(device_->createTexture(8, 8, 1, UsageRenderTarget, format, PoolDefault, &fresh), Ok) << format;
        // The texture has been neither locked, cleared nor rendered to at this point; its contents
        // come from its creation alone.
        ASSERT_EQ(drawOverScreen(device_, fresh, kWidth, kHeight), Ok) << device_->lastError();
        EXPECT_EQ(pixel(10, 10), 0xFF000000u) << format;
        EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0xFF000000u) << format;
        device_->setTexture(0, nullptr);
        fresh->release();
    }
}

TEST_F(DeviceDraw, ACopyIntoASystemMemoryTextureIsReadAndDrawnAsCopied)
{
    Texture* target = nullptr;
    ASSERT_EQ(device_->createTexture(16, 16, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &target), Ok);
    Texture* copy = nullptr;
    // The copy lives in system memory and is not a render target, so its pixels have to be brought
    // there by copyRects.
    ASSERT_EQ(device_->createTexture(16, 16, 1, 0, FmtA8R8G8B8, PoolSystemMem, &copy), Ok);
    Surface* from = nullptr;
    Surface* to = nullptr;
    target->getSurfaceLevel(0, &from);
    copy->getSurfaceLevel(0, &to);
    Surface* backBuffer = nullptr;
    Surface* depth = nullptr;
    device_->getBackBuffer(0, BackBufferMono, &backBuffer);
    device_->getDepthStencilSurface(&depth);
    ASSERT_EQ(device_->setRenderTarget(from, nullptr), Ok);
    device_->clear(0, nullptr, ClearTarget, 0xFF00FF00u, 1.0f, 0); // green
    // The source stops being the render target before it is copied, and the later draw goes to the
    // back buffer again.
    ASSERT_EQ(device_->setRenderTarget(backBuffer, depth), Ok);
    // No rectangles and no point mean the whole surface, placed at the same position.
    ASSERT_EQ(device_->copyRects(from, nullptr, 0, to, nullptr), Ok) << device_->lastError();

    LockedRect lr;
    ASSERT_EQ(copy->lockRect(0, &lr, nullptr, LockReadOnly), Ok);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0xFF00FF00u);
    copy->unlockRect(0);

    // Drawn from, it shows what was copied into it.
    device_->clear(0, nullptr, ClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    // White was cleared just before, so green can only come from the copied texture.
    ASSERT_EQ(drawOverScreen(device_, copy, kWidth, kHeight), Ok);
    EXPECT_EQ(pixel(10, 5), 0xFF00FF00u);

    device_->setTexture(0, nullptr);
    from->release();
    to->release();
    backBuffer->release();
    depth->release();
    copy->release();
    target->release();
}

TEST_F(DeviceDraw, CompressedAndPalettedTexturesDrawTheirColours)
{
    // One DXT1 block of solid colour 0xF800 (red), and a P8 texture through palette 1.
    Texture* dxt = nullptr;
    ASSERT_EQ(device_->createTexture(4, 4, 1, 0, FmtDXT1, PoolManaged, &dxt), Ok);
    LockedRect lr;
    ASSERT_EQ(dxt->lockRect(0, &lr, nullptr, 0), Ok);
    // The pitch counts a row of blocks, not of texels: four texels across are one DXT1 block of 8
    // bytes.
    EXPECT_EQ(lr.pitch, 8);
    // Both end colours are 0xF800 with the low byte first, and the index bits are zero, so the 16
    // texels all take the first colour.
    uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::memcpy(lr.bits, block, 8);
    dxt->unlockRect(0);
    // A left edge of 1 falls inside a block. Compressed data can be addressed by whole blocks of 4
    // by 4 only, so the lock is refused.
    Rect unaligned{1, 0, 4, 4};
    EXPECT_EQ(dxt->lockRect(0, &lr, &unaligned, 0), ErrInvalidCall);

    Texture* pal = nullptr;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, FmtP8, PoolManaged, &pal), Ok);
    ASSERT_EQ(pal->lockRect(0, &lr, nullptr, 0), Ok);
    // A palette index is one byte, so a row of two texels is 2 bytes. The four texels all refer to
    // entry 3, the one made green below.
    std::memset(lr.bits, 3, 2);
    std::memset(static_cast<uint8_t*>(lr.bits) + lr.pitch, 3, 2);
    pal->unlockRect(0);
    std::vector<PaletteEntry> entries(256);
    entries[3] = PaletteEntry{0, 255, 0, 255};
    ASSERT_EQ(device_->setPaletteEntries(1, entries.data()), Ok);
    ASSERT_EQ(device_->setCurrentTexturePalette(1), Ok);
    // Palette 7 was never given entries. The failed call must also leave palette 1 selected, since
    // the draw below relies on it.
    EXPECT_EQ(device_->setCurrentTexturePalette(7), ErrInvalidCall);

    struct V
    {
        float x, y, z, rhw, u, v;
    };
    // Draws a texture over columns l to r at full height. An assertion that fails in here leaves
    // the lambda but not the test, so the scene is still ended.
    auto draw = [&](Texture* t, float l, float r)
    {
        V q[4] = {
            {l, 0, 0.5f, 1, 0, 0}, {r, 0, 0.5f, 1, 1, 0}, {l, 48, 0.5f, 1, 0, 1}, {r, 48, 0.5f, 1, 1, 1}};
        device_->setTexture(0, t);
        ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleStrip, 2, q, sizeof(V)), Ok);
    };
    device_->setTextureStageState(0, TssColorOp, TopSelectArg1);
    device_->setVertexShader(FvfXyzRhw | (1u << FvfTexCountShift));
    device_->beginScene();
    draw(dxt, 0, 32);
    draw(pal, 32, 64);
    device_->endScene();
    EXPECT_EQ(pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(50, 10), 0xFF00FF00u);
    device_->setTexture(0, nullptr);
    dxt->release();
    pal->release();
}

TEST_F(DeviceDraw, ResetChangesTheBackBufferAndKeepsResources)
{
    Texture* tex = nullptr;
    // A level count of 0 asks for the whole chain: 4x4, 2x2 and 1x1 make three levels.
    ASSERT_EQ(device_->createTexture(4, 4, 0, 0, FmtA8R8G8B8, PoolManaged, &tex), Ok);
    EXPECT_EQ(tex->getLevelCount(), 3u);
    device_->setRenderState(RsFogEnable, 1);
    // The parameters start from a copy, so the fixture's own set keeps its values and only the
    // size differs.
    PresentParameters pp = pp_;
    pp.backBufferWidth = 32;
    pp.backBufferHeight = 16;
    ASSERT_EQ(device_->reset(&pp), Ok) << device_->lastError();
    // The variable starts at 1, so the 0 expected below must have been written by getRenderState.
    uint32_t fog = 1;
    device_->getRenderState(RsFogEnable, &fog);
    EXPECT_EQ(fog, 0u); // states are back to their defaults
    Surface* bb = nullptr;
    ASSERT_EQ(device_->getBackBuffer(0, BackBufferMono, &bb), Ok);
    SurfaceDesc desc;
    bb->getDesc(&desc);
    EXPECT_EQ(desc.width, 32u);
    EXPECT_EQ(desc.height, 16u);
    // The viewport was never set here; reset has to fit it to the new size.
    Viewport vp;
    device_->getViewport(&vp);
    EXPECT_EQ(vp.width, 32u);
    EXPECT_EQ(vp.height, 16u);
    device_->clear(0, nullptr, ClearTarget, 0xFF123456u, 1.0f, 0);
    LockedRect lr;
    ASSERT_EQ(bb->lockRect(&lr, nullptr, LockReadOnly), Ok);
    // This is the last pixel of the 32 by 16 buffer: row 15, and column 31 at 4 bytes each. It
    // shows that the clear and the lock both reach the new edges.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + 15 * lr.pitch + 31 * 4),
              0xFF123456u);
    bb->unlockRect();
    // The reference to the back buffer is given up before the next reset.
    bb->release();
    EXPECT_EQ(device_->present(), Ok);
    // The window can be resized independently; present scales into it.
    SDL_SetWindowSize(window_, 100, 80);
    EXPECT_EQ(device_->present(), Ok);
    // Locking the smallest level shows that the managed texture is still usable after the back
    // buffer was replaced.
    ASSERT_EQ(tex->lockRect(2, &lr, nullptr, 0), Ok);
    tex->unlockRect(2);
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = FmtA8R8G8B8; // not a depth format
    EXPECT_EQ(device_->reset(&pp), ErrInvalidCall);
    tex->release();
}

// The window's pixels as ARGB words, rows from the top (the offscreen window keeps what
// present drew in it).
std::vector<uint32_t> windowPixels(SDL_Window* window, int* width, int* height)
{
    using BindFramebuffer = void (*)(GLenum, GLuint);
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // The GL functions are looked up through SDL, which needs the window's GL context to be
    // current.
    auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    SDL_GL_GetDrawableSize(window, width, height);
    std::vector<uint32_t> rows(size_t(*width) * size_t(*height));
    // A missing function or an area of zero gives an empty result, which the caller sees as a
    // wrong size.
    if (!bind || !read || rows.empty()) return {};
    GLint kept = 0;
    using GetIntegerv = void (*)(GLenum, GLint*);
    // The read binding belongs to the device's own state. It is saved here and put back after the
    // read, so that looking at the window does not change what the device does next.
    reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"))(GL_READ_FRAMEBUFFER_BINDING, &kept);
    // Framebuffer 0 is the window itself, as opposed to the device's back buffer.
    bind(GL_READ_FRAMEBUFFER, 0);
    read(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    bind(GL_READ_FRAMEBUFFER, GLuint(kept));
    std::vector<uint32_t> top(rows.size());
    // GL delivers the bottom row first, so the rows are copied in reverse: for a height of 48, row
    // 0 of the result is row 47 of what was read.
    for (int y = 0; y < *height; ++y)
        std::memcpy(&top[size_t(y) * size_t(*width)], &rows[size_t(*height - 1 - y) * size_t(*width)],
                    size_t(*width) * 4);
    return top;
}

TEST_F(DeviceDraw, PresentShowsTheBackBufferUprightInTheWindowAndLeavesDrawsToIt)
{
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen")
        GTEST_SKIP() << "only an offscreen window keeps its pixels after a swap";
    struct Case
    {
        const char* name;
        uint32_t width, height; // of the back buffer; the window stays 64x48
    };
    // Four different colours make a picture that is turned, mirrored or cut off fail in at least
    // one quarter.
    const uint32_t quarters[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}; // TL TR BL BR
    for (const Case& c : {Case{"the window's size", kWidth, kHeight}, Case{"scaled up", 32, 16}})
    {
        SCOPED_TRACE(c.name);
        PresentParameters pp = pp_;
        pp.backBufferWidth = c.width;
        pp.backBufferHeight = c.height;
        ASSERT_EQ(device_->reset(&pp), Ok) << device_->lastError();
        // The reset returned the states to their defaults, so lighting has to be switched off
        // again for the quad drawn below.
        device_->setRenderState(RsLighting, 0);
        const int32_t w = int32_t(c.width), h = int32_t(c.height);
        // Right and bottom are exclusive, so the quarters meet without overlapping. For 32x16 the
        // first is {0, 0, 16, 8}.
        const Rect rects[4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(device_->clear(1, &rects[i], ClearTarget, quarters[i], 1.0f, 0), Ok);
        ASSERT_EQ(device_->present(), Ok) << device_->lastError();

        int ww = 0, wh = 0;
        const std::vector<uint32_t> shown = windowPixels(window_, &ww, &wh);
        ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
        // These are the centres of the quarters as seen in the window: x 16 and 48, y 12 and 36
        // for 64x48. In the loop, i / 2 picks the row and i % 2 the column.
        const int xs[2] = {ww / 4, ww * 3 / 4}, ys[2] = {wh / 4, wh * 3 / 4};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(colorNear(shown[size_t(ys[i / 2]) * size_t(ww) + size_t(xs[i % 2])] | 0xFF000000u,
                                  quarters[i]))
                << "quarter " << i;
        // The corners too: nothing of the window is left out.
        EXPECT_TRUE(colorNear(shown.front() | 0xFF000000u, quarters[0]));
        EXPECT_TRUE(colorNear(shown.back() | 0xFF000000u, quarters[3]));

        // Draws and clears after a present go to the back buffer again.
        ASSERT_EQ(device_->beginScene(), Ok);
        drawTl(quad(0, 0, 4, 4, 0xFF808080u));
        ASSERT_EQ(device_->endScene(), Ok);
        const std::vector<uint32_t> drawn = frame();
        ASSERT_EQ(drawn.size(), size_t(w) * size_t(h));
        // Index w + 1 is the pixel (1, 1), inside the 4 by 4 quad. The last pixel, far from it,
        // still has the colour presented before.
        EXPECT_EQ(drawn[size_t(w) + 1] | 0xFF000000u, 0xFF808080u);
        EXPECT_EQ(drawn.back() | 0xFF000000u, quarters[3]);
        const std::vector<uint32_t> after = windowPixels(window_, &ww, &wh);
        // The window must match the earlier reading exactly, since nothing has been presented
        // since.
        EXPECT_EQ(after, shown) << "the draw reached the window";
    }
}

TEST_F(DeviceDraw, ATextureIsOpaqueWhileEveryTexelHasFullAlpha)
{
    // Gives three texels one value and the last another. The four are written one after the other,
    // which takes the pitch to be 8 bytes, and false is returned when the lock or unlock fails.
    const auto fill = [](Texture* t, uint32_t texel, uint32_t lastTexel)
    {
        LockedRect lr;
        if (t->lockRect(0, &lr, nullptr, 0) != Ok) return false;
        auto* p = static_cast<uint32_t*>(lr.bits);
        for (int i = 0; i < 4; ++i)
            p[i] = i == 3 ? lastTexel : texel;
        return t->unlockRect(0) == Ok;
    };
    Texture* argb = nullptr;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &argb), Ok);
    EXPECT_FALSE(argb->isOpaque()) << "made with alpha 0";
    ASSERT_TRUE(fill(argb, 0xFF102030u, 0xFF405060u));
    EXPECT_TRUE(argb->isOpaque());
    // Alpha 0xFE in the last texel is the smallest possible step below opaque, and in the texel
    // that is visited last, so a check that stops early or rounds would miss it.
    ASSERT_TRUE(fill(argb, 0xFF102030u, 0xFE405060u));
    EXPECT_FALSE(argb->isOpaque()) << "one texel not quite opaque";
    LockedRect lr;
    ASSERT_EQ(argb->lockRect(0, &lr, nullptr, LockReadOnly), Ok);
    EXPECT_FALSE(argb->isOpaque()) << "locked: may change before it is drawn";
    argb->unlockRect(0);
    argb->release();

    struct Case
    {
        Format format;
        uint32_t usage;
        bool opaque;
    };
    // Formats that store no alpha count as opaque from the start. The 4-bit alpha format is not
    // opaque as created, and neither is a render target with an alpha channel.
    for (const Case& c : {Case{FmtX8R8G8B8, 0, true}, Case{FmtR5G6B5, 0, true}, Case{FmtA4R4G4B4, 0, false},
                          Case{FmtA8R8G8B8, UsageRenderTarget, false}})
    {
        Texture* t = nullptr;
        ASSERT_EQ(device_->createTexture(2, 2, 1, c.usage, c.format,
                                         c.usage ? PoolDefault : PoolManaged, &t),
                  Ok)
            << c.format;
        // The format is printed with a mismatch, because the loop runs over several.
        EXPECT_EQ(t->isOpaque(), c.opaque) << c.format;
        t->release();
    }
}

TEST_F(DeviceDraw, DepthSurfacesDescribeTheirSizeAndAreNotLocked)
{
    for (Format format : {FmtD24S8, FmtD16, FmtD32})
    {
        Surface* depth = nullptr;
        ASSERT_EQ(device_->createDepthStencilSurface(20, 10, format, 0, &depth), Ok) << format;
        SurfaceDesc desc;
        ASSERT_EQ(depth->getDesc(&desc), Ok);
        // The size in bytes is width times height times the bytes per pixel: 400 for the 16-bit
        // format and 800 for the other two.
        EXPECT_EQ(desc.size, 20u * 10u * (format == FmtD16 ? 2u : 4u)) << format;
        LockedRect lr;
        EXPECT_EQ(depth->lockRect(&lr, nullptr, 0), ErrInvalidCall) << format;
        depth->release();
    }
}

TEST_F(DeviceDraw, LostDeviceWaitsForReset)
{
    device_->injectDeviceLoss();
    EXPECT_EQ(device_->present(), ErrDeviceLost);
    // While the device counts as lost even a reset with valid parameters fails.
    EXPECT_EQ(device_->reset(&pp_), ErrDeviceLost);
    // The two calls give different answers: the first still reports the loss, the second that a
    // reset is now possible. A reset succeeds only after that second answer, so the order of these
    // lines matters.
    EXPECT_EQ(device_->testCooperativeLevel(), ErrDeviceLost);
    EXPECT_EQ(device_->testCooperativeLevel(), ErrDeviceNotReset);
    ASSERT_EQ(device_->reset(&pp_), Ok);
    EXPECT_EQ(device_->testCooperativeLevel(), Ok);
    EXPECT_EQ(device_->present(), Ok);
}

TEST_F(DeviceDraw, CopyRectsAndSurfaceLoaderMoveAndScalePixels)
{
    Surface* image = nullptr;
    ASSERT_EQ(device_->createImageSurface(4, 4, FmtA8R8G8B8, &image), Ok);
    LockedRect lr;
    ASSERT_EQ(image->lockRect(&lr, nullptr, 0), Ok);
    // The upper two rows are black and the lower two green, so halving the size averages four
    // equal pixels each time and gives exact colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                y < 2 ? 0xFF000000u : 0xFF00FF00u; // top: opaque black, bottom: green
    image->unlockRect();

    Texture* small = nullptr;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &small), Ok);
    Surface* smallLevel = nullptr;
    small->getSurfaceLevel(0, &smallLevel);
    // Box-filtered to 2x2; the colour key turns opaque black into transparent black.
    ASSERT_EQ(loadSurfaceFromSurface(smallLevel, nullptr, nullptr, image, nullptr, nullptr, D3dxFilterDefault,
                                     0xFF000000u),
              Ok);
    ASSERT_EQ(small->lockRect(0, &lr, nullptr, LockReadOnly), Ok);
    // The whole word is 0, alpha included: the key colour became transparent. Below it, the green
    // did not match the key and keeps its full alpha.
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch)[1], 0xFF00FF00u);
    small->unlockRect(0);

    // CopyRects into the back buffer at an offset, then read it back.
    device_->clear(0, nullptr, ClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    Surface* bb = nullptr;
    device_->getBackBuffer(0, BackBufferMono, &bb);
    Surface* rgb = nullptr;
    ASSERT_EQ(device_->createImageSurface(4, 4, FmtX8R8G8B8, &rgb), Ok);
    // copyRects does not convert between formats, so the image is first brought into the format of
    // the back buffer. No scaling is needed, and the key of 0 turns keying off.
    ASSERT_EQ(loadSurfaceFromSurface(rgb, nullptr, nullptr, image, nullptr, nullptr, D3dxFilterNone, 0), Ok);
    // This selects the two green rows, 4 wide and 2 high. Placed at (10, 20) they cover x 10 to 13
    // and y 20 to 21, which leaves (14, 21) white.
    Rect r{0, 2, 4, 4};
    Point at{10, 20};
    ASSERT_EQ(device_->copyRects(rgb, &r, 1, bb, &at), Ok) << device_->lastError();
    EXPECT_EQ(pixel(10, 20), 0xFF00FF00u);
    EXPECT_EQ(pixel(13, 21), 0xFF00FF00u);
    EXPECT_EQ(pixel(14, 21), 0xFFFFFFFFu);
    // From x 62 a width of 4 would reach 66, beyond the 64 columns; the copy is refused rather
    // than clipped.
    Point outside{62, 0};
    EXPECT_EQ(device_->copyRects(rgb, &r, 1, bb, &outside), ErrInvalidCall);
    EXPECT_EQ(device_->copyRects(image, &r, 1, bb, &at), ErrInvalidCall); // format differs
    rgb->release();
    bb->release();
    smallLevel->release();
    small->release();
    image->release();
}

TEST_F(DeviceDraw, ResourcesOutliveTheirDevice)
{
    VertexBuffer* vb = nullptr;
    Texture* tex = nullptr;
    ASSERT_EQ(device_->createVertexBuffer(64, 0, 0, PoolManaged, &vb), Ok);
    ASSERT_EQ(device_->createTexture(8, 8, 1, 0, FmtR5G6B5, PoolManaged, &tex), Ok);
    device_->release();
    // The pointer is cleared because the device was released here and must not be used again.
    device_ = nullptr;
    // A resource does not keep its device alive; once the device is gone it answers null.
    EXPECT_EQ(vb->getDevice(), nullptr);
    uint8_t* bytes;
    // Locking must work from memory that the resource holds itself, as no device is left to ask.
    EXPECT_EQ(vb->lock(0, 0, &bytes, 0), Ok);
    EXPECT_EQ(vb->unlock(), Ok);
    LockedRect lr;
    EXPECT_EQ(tex->lockRect(0, &lr, nullptr, 0), Ok);
    // Eight texels of 2 bytes make a row of 16 bytes.
    EXPECT_EQ(lr.pitch, 16);
    EXPECT_EQ(tex->unlockRect(0), Ok);
    vb->release();
    tex->release();
}

TEST_F(DeviceDraw, BadArgumentsGiveErrors)
{
    Texture* tex = nullptr;
    EXPECT_EQ(device_->createTexture(0, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &tex), ErrInvalidCall);
    EXPECT_EQ(device_->createTexture(4, 4, 1, 0, FmtV8U8, PoolManaged, &tex), ErrNotAvailable);
    EXPECT_EQ(device_->createTexture(4, 4, 1, UsageRenderTarget, FmtDXT1, PoolDefault, &tex),
              ErrNotAvailable);
    // None of the failed calls may have stored anything in the pointer.
    EXPECT_EQ(tex, nullptr);
    VertexBuffer* vb = nullptr;
    EXPECT_EQ(device_->createVertexBuffer(0, 0, 0, PoolManaged, &vb), ErrInvalidCall);
    EXPECT_EQ(device_->setRenderState(RenderStateCount, 0), ErrInvalidCall);
    // Texture stages run from 0 to 7.
    EXPECT_EQ(device_->setTextureStageState(8, TssColorOp, TopModulate), ErrInvalidCall);
    float c[4] = {};
    // Register 95 exists, but the call covers two registers and the second would be 96. The end of
    // the range is checked, not just its start.
    EXPECT_EQ(device_->setVertexShaderConstant(95, c, 2), ErrInvalidCall);
    // The pixel shader constants end at 7, so this last one is accepted and the next is refused.
    EXPECT_EQ(device_->setPixelShaderConstant(7, c, 1), Ok);
    EXPECT_EQ(device_->setPixelShaderConstant(8, c, 1), ErrInvalidCall);
    EXPECT_EQ(device_->setVertexShader(3), ErrInvalidCall); // odd: an unknown handle
    // One column more than the target has is already too much.
    Viewport tooBig{0, 0, kWidth + 1, kHeight, 0, 1};
    EXPECT_EQ(device_->setViewport(&tooBig), ErrInvalidCall);
    // Setting the operation is accepted; it is validateDevice that reports it as unsupported.
    // Going back to modulate makes the same call succeed with one pass.
    device_->setTextureStageState(0, TssColorOp, TopBumpEnvMap);
    uint32_t passes = 0;
    EXPECT_EQ(device_->validateDevice(&passes), ErrUnsupportedColorOperation);
    device_->setTextureStageState(0, TssColorOp, TopModulate);
    EXPECT_EQ(device_->validateDevice(&passes), Ok);
    EXPECT_EQ(passes, 1u);
}

// The device sends a uniform or a texture's sampling parameters only when they changed since
// the program's or texture's last draw: each change between draws of one program and one
// texture shows, and so does going back to an earlier value.
TEST_F(DeviceDraw, StatesChangedBetweenDrawsOfOneProgramAndTextureTakeEffect)
{
    Texture* tex = nullptr;
    // Two texels side by side, red at 0 and blue at 1, tell from the colour which way the
    // coordinate was resolved.
    ASSERT_EQ(device_->createTexture(2, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &tex), Ok);
    LockedRect lr;
    ASSERT_EQ(tex->lockRect(0, &lr, nullptr, 0), Ok);
    const uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};
    std::memcpy(lr.bits, texels, 8);
    ASSERT_EQ(tex->unlockRect(0), Ok);
    struct V
    {
        float x, y, z, rhw, u, v;
    };
    // A strip over columns [l, r) whose u runs from 0.6 to 2.6: texel 1 first, then past u = 1
    // texel 0 again when wrapping or still texel 1 when clamped.
    auto strip = [&](float l, float r)
    {
        const float h = float(kHeight);
        const V v[4] = {{l, 0, 0.5f, 1, 0.6f, 0}, {r, 0, 0.5f, 1, 2.6f, 0}, {l, h, 0.5f, 1, 0.6f, 0},
                        {r, h, 0.5f, 1, 2.6f, 0}};
        ASSERT_EQ(device_->drawPrimitiveUP(PtTriangleStrip, 2, v, sizeof(V)), Ok) << device_->lastError();
    };
    device_->setTexture(0, tex);
    device_->setVertexShader(FvfXyzRhw | (1u << FvfTexCountShift));
    // The texel is multiplied by the texture factor, which reaches the program as a uniform, while
    // the address mode belongs to the texture's sampling. Both kinds of state are thus exercised
    // in one draw.
    device_->setTextureStageState(0, TssColorOp, TopModulate);
    device_->setTextureStageState(0, TssColorArg1, TaTexture);
    device_->setTextureStageState(0, TssColorArg2, TaTFactor);
    struct Step
    {
        uint32_t address, factor;
    };
    // Step 2 changes the address mode alone, step 3 both states and step 4 the factor alone. The
    // last step equals the first, so a value that was sent before has to be sent again.
    const Step steps[] = {{TaddressWrap, 0xFFFFFFFFu},
                          {TaddressClamp, 0xFFFFFFFFu},
                          {TaddressWrap, 0xFF808080u},
                          {TaddressWrap, 0xFFFFFFFFu}};
    // Each strip is 16 pixels wide, so one draw per step fits side by side in a single frame.
    const float w = float(kWidth) / 4;
    device_->beginScene();
    for (int i = 0; i < 4; ++i)
    {
        device_->setTextureStageState(0, TssAddressU, steps[i].address);
        device_->setRenderState(RsTextureFactor, steps[i].factor);
        strip(w * float(i), w * float(i + 1));
    }
    device_->endScene();
    // The frame is read after the four draws; a change that took effect too late or too early
    // would show in a neighbouring strip.
    const std::vector<uint32_t> f = frame();
    ASSERT_EQ(f.size(), size_t(kWidth) * kHeight);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE("strip " + std::to_string(i));
        // The factors are grey, so the low byte stands for all three channels. With 0x80 a full
        // channel becomes 255 * 128 / 255, which is 128.
        const uint32_t scale = steps[i].factor & 0xFF;
        const auto scaled = [&](uint32_t texel)
        { return 0xFF000000u | (((texel >> 16 & 0xFF) * scale / 255) << 16) | ((texel & 0xFF) * scale / 255); };
        // Columns at u 0.79 (texel 1) and u 1.16 (past the edge).
        const uint32_t y = kHeight / 2, first = uint32_t(w * float(i)) + 1, past = uint32_t(w * float(i)) + 4;
        EXPECT_TRUE(colorNear(f[y * kWidth + first] | 0xFF000000u, scaled(texels[1])));
        // Past the edge, wrapping takes u 1.16 back to 0.16, in red texel 0, while clamping holds
        // it at the edge, in blue texel 1.
        const uint32_t beyond = steps[i].address == TaddressWrap ? texels[0] : texels[1];
        EXPECT_TRUE(colorNear(f[y * kWidth + past] | 0xFF000000u, scaled(beyond)));
    }
    device_->setTexture(0, nullptr);
    tex->release();
}

} // namespace
} // namespace platform::d3d8::test
