// The quad batcher without a device: the draws it makes are collected and the device states
// it sends are observed through the render-state cache.
#include "FxTestSupport.h"

#include "fx/GuiTexture.h"
#include "fx/QuadBatcher.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "platform/d3d8/Types.h"
#include "support/LogCapture.h"

namespace fxtest
{
namespace d3d = platform::d3d8;
using fx::GuiQuad;
using fx::GuiTexture;
using fx::QuadBatcher;

namespace
{
// The observer is a plain function with no context argument, so it reaches the running test's list
// through this pointer. Null between tests, when calls are ignored.
std::vector<rend::DeviceCall>* batcherCalls = nullptr;
void observeBatcherCall(const rend::DeviceCall& call)
{
    if (batcherCalls) batcherCalls->push_back(call);
}

// Corners run from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom left. Other
// settings keep the GuiQuad defaults.
GuiQuad rectQuad(float l, float t, float r, float b)
{
    GuiQuad q;
    q.setRect(l, t, r, b);
    return q;
}

// The batcher is one shared instance that outlives each test, so both SetUp and TearDown bring its
// capture mode, filter default and pending quads back to known values.
class QuadBatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rend::setDeviceCallObserver(&observeBatcherCall);
        batcherCalls = &calls;
        rend::initStates(nullptr);
        rend::setSceneOpen(true);
        textures.add("t256.tga", {256, 128, 256, 128, 0});
        texture = GuiTexture::create("t256.tga", "", false);
        ASSERT_NE(texture, nullptr);
        batcher.setCapturing(false);
        batcher.setDefaultLinearFilter(false);
        batcher.resetForFrame();
        // Drops the device calls made during setup, so that sent() reports what the test itself
        // caused.
        calls.clear();
    }
    void TearDown() override
    {
        // Comes before the texture is destroyed, since a pending batch still refers to it.
        batcher.resetForFrame();
        batcher.setCapturing(false);
        batcher.setDefaultLinearFilter(false);
        GuiTexture::destroy(texture);
        rend::setSceneOpen(false);
        batcherCalls = nullptr;
        rend::setDeviceCallObserver(nullptr);
    }
    // Collects the values sent for one render state in sending order, so back() is the latest.
    // Callers take back() after a flush that must have sent the state, as an empty list has no
    // last element.
    std::vector<u32> sent(u32 renderState) const
    {
        std::vector<u32> values;
        for (const rend::DeviceCall& c : calls)
            if (c.kind == rend::DeviceCall::RenderState && c.index == renderState) values.push_back(c.value);
        return values;
    }

    NamedTextureManager textures;
    GuiTexture* texture = nullptr;
    QuadBatcher& batcher = QuadBatcher::instance();
    std::vector<rend::DeviceCall> calls;
    DrawLog log;
};
} // namespace

TEST_F(QuadBatcherTest, EqualSettingsShareOneDrawAndAChangedSettingStartsAnother)
{
    GuiQuad a = rectQuad(0, 0, 10, 10);
    batcher.addQuadFull(texture, a);
    batcher.addQuadFull(texture, rectQuad(10, 0, 20, 10));
    // Adding unclipped quads just collects them; the draw comes with flush. Both quads then go out
    // as one triangle list of 2 x 2 = 4 triangles.
    EXPECT_TRUE(log.draws.empty());
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].type, u32(rend::PK_TriangleList));
    EXPECT_EQ(log.draws[0].primitives, 4u);
    EXPECT_EQ(batcher.getVertexCount(), 0u);

    // Only the alpha reference differs: two draws.
    log.draws.clear();
    GuiQuad b = a;
    b.alphaRef = 9;
    batcher.addQuadFull(texture, a);
    batcher.addQuadFull(texture, b);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 2u);
    EXPECT_EQ(log.draws[0].primitives, 2u);
    EXPECT_EQ(log.draws[1].primitives, 2u);
}

TEST_F(QuadBatcherTest, AHundredGlyphsOfOneTextureAreOneDraw)
{
    // The instance is shared, so its counter may not start at 0 and the difference is checked. 100
    // quads of two triangles give 200 primitives.
    const u32 before = batcher.getDrawCount();
    for (int i = 0; i < 100; ++i)
        batcher.addQuadUV(texture, rectQuad(float(i) * 8, 0, float(i) * 8 + 7, 12), 0, 0, 0.1f, 0.1f);
    QuadBatcher::flushAll();
    EXPECT_EQ(batcher.getDrawCount() - before, 1u);
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].primitives, 200u);
}

TEST_F(QuadBatcherTest, VerticesRunCorners3011_23WithTheirCoordinates)
{
    GuiQuad q = rectQuad(1, 2, 3, 4);
    batcher.addQuad(nullptr, q, 0.1f, 0.2f, 0.3f, 0.4f);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    const auto& v = log.draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // The first triangle takes corners 3, 0, 1 and the second 1, 2, 3. For the rectangle 1, 2, 3,
    // 4 the first vertex is the bottom left: x = 1, y = 4, with u = 0.1 and v = 0.4.
    const float expected[6][4] = {{1, 4, 0.1f, 0.4f}, {1, 2, 0.1f, 0.2f}, {3, 2, 0.3f, 0.2f},
                                  {3, 2, 0.3f, 0.2f}, {3, 4, 0.3f, 0.4f}, {1, 4, 0.1f, 0.4f}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i; // no texture: no texel offset
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    }
}

TEST_F(QuadBatcherTest, TexelOffsetsFollowTheFilter)
{
    batcher.addQuad(texture, rectQuad(0, 0, 1, 1), 0, 0, 1, 1);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    // Vertex 1 is the top left corner with coordinates 0, 0, so it holds the bare offset. Without
    // linear filtering that is a quarter texel of the 256 x 128 texture: 0.25 / 256 = 0.0009765625
    // and 0.25 / 128 = 0.001953125.
    EXPECT_FLOAT_EQ(log.draws[0].vertices[1].u, 0.0009765625f);
    EXPECT_FLOAT_EQ(log.draws[0].vertices[1].v, 0.001953125f);

    batcher.setDefaultLinearFilter(true);
    batcher.resetForFrame();
    batcher.addQuad(texture, rectQuad(0, 0, 1, 1), 0, 0, 1, 1);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 2u);
    // With linear filtering the offset is half a texel: 0.5 / 256 and 0.5 / 128.
    EXPECT_FLOAT_EQ(log.draws[1].vertices[1].u, 0.001953125f);
    EXPECT_FLOAT_EQ(log.draws[1].vertices[1].v, 0.00390625f);
}

TEST_F(QuadBatcherTest, APictureMadeUnloadedIsDrawnWithItsSizesFromItsFirstQuad)
{
    textures.add("wide.tga", {1024, 512, 640, 480, 0});
    GuiTexture* later = GuiTexture::create("wide.tga", "", true);
    ASSERT_NE(later, nullptr);
    ASSERT_EQ(later->texture, nullptr);
    // The extents come from the load, so addQuadFull has to load the record before it writes
    // coordinates. For this picture they are 640 / 1024 = 0.625 and 480 / 512 = 0.9375.
    batcher.addQuadFull(later, rectQuad(0, 0, 10, 10));
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    // Corner 2 is the top right: the image's share of the texture, a quarter texel in.
    const auto& v = log.draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[2].u, 0.625f + 0.25f / 1024.0f);
    EXPECT_FLOAT_EQ(v[2].v, 0.25f / 512.0f);
    EXPECT_FLOAT_EQ(v[4].v, 0.9375f + 0.25f / 512.0f);
    EXPECT_NE(later->texture, nullptr);
    // Makes the batcher let go of the texture before its record is destroyed.
    batcher.resetForFrame();
    GuiTexture::destroy(later);
}

TEST_F(QuadBatcherTest, VideoTexturesAreDrawnLinearWithHalfTexelOffsets)
{
    // SetUp turned the linear default off, so both the half texel offset and the linear filter
    // must come from this flag.
    texture->isVideo = true;
    batcher.addQuad(texture, rectQuad(0, 0, 1, 1), 0, 0, 1, 1);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_FLOAT_EQ(log.draws[0].vertices[1].u, 0.5f / 256.0f);
    bool linear = false;
    for (const rend::DeviceCall& c : calls)
        linear |= c.kind == rend::DeviceCall::StageState && c.index == 0 && c.state == d3d::TssMagFilter &&
                  c.value == d3d::TexfLinear;
    EXPECT_TRUE(linear);
}

TEST_F(QuadBatcherTest, ColoursPackAsAlphaRedGreenBlue)
{
    // Components are scaled by 255 and truncated: 0.5 gives 127.5, so 0x7F, and 0.25 gives 63.75,
    // so 0x3F. Rounding would give 0x80 and 0x40.
    EXPECT_EQ(fx::packQuadColor(1.0f, 0.5f, 0.25f, 1.0f), 0xFFFF7F3Fu);
    // Out of range components are held to 0 and 255.
    EXPECT_EQ(fx::packQuadColor(1.5f, -0.5f, 0.0f, 2.0f), 0xFFFF0000u);
    GuiQuad q = rectQuad(0, 0, 1, 1);
    for (auto& c : q.corners)
        c = {0, 0, 0, 1.0f, 0.5f, 0.25f, 1.0f};
    batcher.addQuadFull(nullptr, q);
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    const u32 color = log.draws[0].vertices[0].color;
    const u8 bytes[4] = {u8(color), u8(color >> 8), u8(color >> 16), u8(color >> 24)};
    EXPECT_EQ(bytes[0], 0x3F);
    EXPECT_EQ(bytes[1], 0x7F);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
}

TEST_F(QuadBatcherTest, ClippedQuadsAreDrawnAtOnceAsFans)
{
    // The last two numbers are width and height, so the region runs from 10 to 30 on both axes.
    const fx::ClipRect clip{10, 10, 20, 20};
    struct ClipCase
    {
        const char* what;
        GuiQuad quad;
        size_t vertices; // 0: nothing drawn
    };
    // Corner 0 at x = 5 lies left of the edge at 10 and the other three lie inside. Cutting it off
    // replaces one vertex with two: 4 - 1 + 2 = 5.
    GuiQuad diamond = rectQuad(0, 0, 0, 0);
    // A quad whose top-left corner pokes out past the left edge only.
    diamond.corners[0] = {5, 15, 0, 1, 1, 1, 1};
    diamond.corners[1] = {25, 12, 0, 1, 1, 1, 1};
    diamond.corners[2] = {25, 25, 0, 1, 1, 1, 1};
    diamond.corners[3] = {15, 25, 0, 1, 1, 1, 1};
    const ClipCase cases[] = {
        {"inside", rectQuad(12, 12, 20, 20), 4},
        {"over a corner", rectQuad(0, 0, 15, 15), 4},
        {"corner cut by one edge", diamond, 5},
        {"outside", rectQuad(40, 40, 50, 50), 0},
    };
    for (const ClipCase& c : cases)
    {
        log.draws.clear();
        batcher.addQuadFull(nullptr, rectQuad(0, 0, 1, 1)); // pending: flushed by the clipped quad
        GuiQuad q = c.quad;
        // The quad stores the address, so the rectangle has to live until addQuadFull has clipped
        // against it.
        q.clip = &clip;
        batcher.addQuadFull(nullptr, q);
        ASSERT_GE(log.draws.size(), 1u) << c.what;
        EXPECT_EQ(log.draws[0].type, u32(rend::PK_TriangleList)) << c.what;
        if (c.vertices == 0)
        {
            EXPECT_EQ(log.draws.size(), 1u) << c.what;
            continue;
        }
        ASSERT_EQ(log.draws.size(), 2u) << c.what;
        EXPECT_EQ(log.draws[1].type, u32(rend::PK_TriangleFan)) << c.what;
        EXPECT_EQ(log.draws[1].vertices.size(), c.vertices) << c.what;
        // A fan of n vertices holds n - 2 triangles: 4 vertices give 2, 5 give 3.
        EXPECT_EQ(log.draws[1].primitives, u32(c.vertices - 2)) << c.what;
        for (const fx::BatchVertex& v : log.draws[1].vertices)
        {
            EXPECT_GE(v.x, 10.0f) << c.what;
            EXPECT_LE(v.x, 30.0f) << c.what;
            EXPECT_GE(v.y, 10.0f) << c.what;
            EXPECT_LE(v.y, 30.0f) << c.what;
        }
    }
}

TEST_F(QuadBatcherTest, ClippingInterpolatesCoordinatesAndColours)
{
    // The clip ends at x = 5, the middle of a quad from 0 to 10, so each value at the cut must be
    // half way between its left and right corners.
    const fx::ClipRect clip{0, 0, 5, 100};
    GuiQuad q = rectQuad(0, 0, 10, 10);
    q.clip = &clip;
    q.corners[0].r = q.corners[3].r = 0.0f; // red 0 on the left, 1 on the right
    batcher.addQuad(nullptr, q, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(log.draws.size(), 1u);
    float maxU = 0.0f;
    u32 colorAtCut = 0;
    for (const fx::BatchVertex& v : log.draws[0].vertices)
        if (v.x == 5.0f)
        {
            maxU = v.u;
            colorAtCut = v.color;
        }
    EXPECT_FLOAT_EQ(maxU, 0.5f);
    EXPECT_EQ((colorAtCut >> 16) & 0xFF, 127u); // half way: 0.5 x 255 truncated
}

TEST_F(QuadBatcherTest, ResetForFrameDropsTheBatchUndrawn)
{
    batcher.addQuadFull(texture, rectQuad(0, 0, 1, 1));
    batcher.resetForFrame();
    batcher.flush();
    EXPECT_TRUE(log.draws.empty());
    EXPECT_EQ(batcher.getTexture(), nullptr);
}

TEST_F(QuadBatcherTest, AFullBatchIsDrawnBeforeTheNextQuad)
{
    // The bound is inclusive, so MaxQuads + 1 quads are added. The last one finds the batch full,
    // has it drawn and starts a new one with its own 6 vertices.
    for (u32 i = 0; i <= QuadBatcher::MaxQuads; ++i)
        batcher.addQuadFull(nullptr, rectQuad(0, 0, 1, 1));
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].primitives, 2 * QuadBatcher::MaxQuads);
    EXPECT_EQ(batcher.getVertexCount(), 6u);
}

TEST_F(QuadBatcherTest, AFullCaptureRefusesFurtherQuads)
{
    batcher.setCapturing(true);
    testsupport::LogCapture capture;
    // One quad more than fits. While capturing, a full batch is not drawn to make room; the extra
    // quad is refused with a log message and the count stays at VertexCapacity.
    for (u32 i = 0; i <= QuadBatcher::MaxQuads; ++i)
        batcher.addQuadFull(texture, rectQuad(0, 0, 1, 1));
    EXPECT_TRUE(log.draws.empty());
    EXPECT_EQ(batcher.getVertexCount(), QuadBatcher::VertexCapacity);
    EXPECT_TRUE(capture.contains("capture full"));
    // Empties the batch before capture mode ends, so the captured quads are not drawn by a later
    // flush.
    batcher.dropBatch();
    batcher.setCapturing(false);
}

TEST_F(QuadBatcherTest, FlushDuringACaptureIsReportedAndDrawsAllTheSame)
{
    batcher.setCapturing(true);
    batcher.addQuadFull(texture, rectQuad(0, 0, 1, 1));
    testsupport::LogCapture capture;
    batcher.flush();
    EXPECT_TRUE(capture.contains("try to flush between begin/end capture"));
    EXPECT_EQ(log.draws.size(), 1u);
    batcher.setCapturing(false);
}

TEST_F(QuadBatcherTest, StatesFollowTheQuadSettings)
{
    GuiQuad q = rectQuad(0, 0, 1, 1);
    q.srcBlend = 5;  // destination colour
    q.dstBlend = 2;  // one
    q.alphaFunc = 5; // not equal
    q.alphaRef = 40;
    q.depthFunc = 4; // less or equal
    batcher.addQuadFull(texture, q);
    batcher.flush();
    EXPECT_EQ(sent(d3d::RsSrcBlend).back(), u32(d3d::BlendDestColor));
    EXPECT_EQ(sent(d3d::RsDestBlend).back(), u32(d3d::BlendOne));
    EXPECT_EQ(sent(d3d::RsAlphaFunc).back(), u32(d3d::CmpNotEqual));
    EXPECT_EQ(sent(d3d::RsAlphaRef).back(), 40u);
    // Setting alphaFunc also switches the alpha test on, and setting depthFunc switches depth
    // writing on.
    EXPECT_EQ(sent(d3d::RsAlphaTestEnable).back(), 1u);
    EXPECT_EQ(sent(d3d::RsZFunc).back(), u32(d3d::CmpLessEqual));
    EXPECT_EQ(sent(d3d::RsZWriteEnable).back(), 1u);

    // No depth setting: depth writes off, every depth passes.
    q.depthFunc = -1;
    batcher.addQuadFull(texture, q);
    batcher.flush();
    EXPECT_EQ(sent(d3d::RsZWriteEnable).back(), 0u);
    EXPECT_EQ(sent(d3d::RsZFunc).back(), u32(d3d::CmpAlways));

    // The same settings again send nothing more.
    const size_t before = calls.size();
    // The cache compares with the values already in force, so repeated states do not reach the
    // device and the call count holds still.
    batcher.applyState();
    EXPECT_EQ(calls.size(), before);
}

TEST_F(QuadBatcherTest, ColourisedTexturesTakeTheVertexColour)
{
    texture->colourise = true;
    batcher.addQuadFull(texture, rectQuad(0, 0, 1, 1));
    batcher.flush();
    EXPECT_EQ(sent(d3d::RsTextureFactor).back(), 0xFFFFFFFFu);
    bool addFactor = false, modulateDiffuse = false;
    for (const rend::DeviceCall& c : calls)
    {
        if (c.kind != rend::DeviceCall::StageState || c.state != d3d::TssColorOp) continue;
        // Stage 0 adds the white texture factor, which saturates the texture's colour to white;
        // stage 1 multiplies by the vertex colour, so that colour replaces the texture's own.
        addFactor |= c.index == 0 && c.value == d3d::TopAdd;
        modulateDiffuse |= c.index == 1 && c.value == d3d::TopModulate;
    }
    EXPECT_TRUE(addFactor);
    EXPECT_TRUE(modulateDiffuse);
}

TEST_F(QuadBatcherTest, StateResetsAreScheduledOnce)
{
    const u32 before = rend::RenderStateCache::getPendingCount();
    QuadBatcher::scheduleStateResets();
    QuadBatcher::scheduleStateResets();
    // The loop below names 13 states. This is an upper bound because some of them may be pending
    // already, and the second scheduling must add none.
    EXPECT_LE(rend::RenderStateCache::getPendingCount(), before + 13);
    for (u32 id : std::initializer_list<u32>{
             rend::STexture0, rend::SBlendMode, rend::STextureFilter0, rend::SColorCombine0,
             u32(rend::SColorCombine0 + 1), rend::STextureFactor, rend::SAlphaTestEnable,
             rend::SAlphaTestFunc, rend::SAlphaTestRef, rend::SAlphaBlendEnable, rend::SDepthWriteEnable,
             rend::SDepthBufferMode, rend::SDepthFunc})
        EXPECT_TRUE(rend::RenderStateCache::isPending(id)) << id;
    // Applies the pending resets so that none is carried into the next test.
    rend::applyStates();
}

TEST(QuadBatcherMapping, BlendFactorsAndCompareFunctions)
{
    // The quad's blend numbers run from 1 to 11; values outside, here 0 and 12, fall back to one.
    const std::pair<i32, u32> blends[] = {
        {1, d3d::BlendZero},          {2, d3d::BlendOne},          {3, d3d::BlendSrcColor},
        {4, d3d::BlendInvSrcColor},   {5, d3d::BlendDestColor},    {6, d3d::BlendInvDestColor},
        {7, d3d::BlendSrcAlpha},      {8, d3d::BlendInvSrcAlpha},  {9, d3d::BlendDestAlpha},
        {10, d3d::BlendInvDestAlpha}, {11, d3d::BlendSrcAlphaSat}, {0, d3d::BlendOne},
        {12, d3d::BlendOne}};
    for (auto [gui, device] : blends)
        EXPECT_EQ(fx::deviceBlendFactor(gui), device) << gui;
    // Numbers 1 to 8 map in order; -1, used for no setting, lets everything pass.
    const std::pair<i32, u32> compares[] = {
        {1, d3d::CmpNever},        {2, d3d::CmpLess},     {3, d3d::CmpEqual},
        {4, d3d::CmpLessEqual},    {5, d3d::CmpNotEqual}, {6, d3d::CmpGreater},
        {7, d3d::CmpGreaterEqual}, {8, d3d::CmpAlways},   {-1, d3d::CmpAlways}};
    for (auto [gui, device] : compares)
        EXPECT_EQ(fx::deviceCompareFunc(gui), device) << gui;
}
} // namespace fxtest
