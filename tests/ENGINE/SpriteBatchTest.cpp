// Particle sprite batches: atlas frames, the quad and point vertices, and sprites drawn
// through the translucency sorter with the shipped sprite shaders on the headless device.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/SpriteBatch.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "foundation/IBase.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <vector>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;

TEST(SpriteAtlas, FramesWrapAtTheCellCount)
{
    struct Case
    {
        i32 n;
        float t;
        i32 frame;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {4, 0.5f, 2},  {4, 1.0f, 4},  {4, 4.0f, 0},   {4, 4.3f, 1},
        {4, 0.24f, 0}, {3, 10.0f, 3}, {4, -0.5f, 14}, // -2 wraps to the last row
        {0, 3.0f, 0},  {-2, 3.0f, 0}, {4, nan, 0},    {4, 1e30f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleSpriteBatch::atlasFrame(c.n, c.t), c.frame) << c.n << " " << c.t;
}

SpriteParticle spriteParticleAt(float x, float y, float z, u32 color, float halfSize)
{
    SpriteParticle p;
    p.position = Vec3(x, y, z);
    p.color = color;
    p.halfWidth = p.halfHeight = halfSize;
    return p;
}

TEST(SpriteQuad, CornersAngleAndTextureCoordinates)
{
    SpriteParticle p = spriteParticleAt(1, 2, 3, 0x80FF0000u, 0);
    p.halfWidth = 2;
    p.halfHeight = 3;
    p.rotation = 0.5f;
    p.time = 0.25f;
    SpriteVertex v[4];
    ParticleSpriteBatch::writeQuad(p, 0.0f, false, v);
    const float corners[4][2] = {{-2, 3}, {2, 3}, {2, -3}, {-2, -3}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, 1.0f);
        EXPECT_EQ(v[i].y, 2.0f);
        EXPECT_EQ(v[i].z, 3.0f);
        EXPECT_EQ(v[i].color, 0x80FF0000u);
        EXPECT_EQ(v[i].offsetX, corners[i][0]) << i;
        EXPECT_EQ(v[i].offsetY, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].sine, std::sin(0.5f));
        EXPECT_FLOAT_EQ(v[i].cosine, std::cos(0.5f));
        EXPECT_EQ(v[i].u, uv[i][0]) << i;
        EXPECT_EQ(v[i].v, uv[i][1]) << i;
        EXPECT_EQ(v[i].w, 0.25f) << "the time is the third coordinate without an atlas";
    }

    // Standing quads rise from the centre.
    ParticleSpriteBatch::writeQuad(p, 0.0f, true, v);
    const float standing[4][2] = {{-2, 6}, {2, 6}, {2, -0.0001f}, {-2, -0.0001f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].offsetX, standing[i][0]) << i;
        EXPECT_EQ(v[i].offsetY, standing[i][1]) << i;
    }
}

TEST(SpriteQuad, AnglesBeyondAThousandRadiansAreClamped)
{
    struct Case
    {
        float angle;
        float used;
    };
    const Case cases[] = {{2000.0f, 1000.0f},
                          {-2000.0f, -1000.0f},
                          {999.0f, 999.0f},
                          {std::numeric_limits<float>::infinity(), 1000.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases)
    {
        SpriteParticle p = spriteParticleAt(0, 0, 0, 0, 1);
        p.rotation = c.angle;
        SpriteVertex v[4];
        ParticleSpriteBatch::writeQuad(p, 0.0f, false, v);
        EXPECT_FLOAT_EQ(v[0].sine, std::sin(c.used)) << c.angle;
        EXPECT_FLOAT_EQ(v[0].cosine, std::cos(c.used)) << c.angle;
    }
}

TEST(SpriteQuad, AtlasCellsComeFromTheFrame)
{
    // n = 4, system cells of 0.25; particle cells of 0.2 (a border inside each cell).
    struct Case
    {
        float t;
        float u, v;
    };
    const Case cases[] = {{0.5f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.25f}, {4.0f, 0.0f, 0.0f}, {3.9f, 0.75f, 0.75f}};
    for (const Case& c : cases)
    {
        SpriteParticle p = spriteParticleAt(0, 0, 0, 0, 1);
        p.atlasSize = 4;
        p.cellSize = 0.2f;
        p.time = c.t;
        SpriteVertex v[4];
        ParticleSpriteBatch::writeQuad(p, 0.25f, false, v);
        const float expected[4][2] = {
            {c.u, c.v}, {c.u + 0.2f, c.v}, {c.u + 0.2f, c.v + 0.2f}, {c.u, c.v + 0.2f}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(v[i].u, expected[i][0]) << c.t << " corner " << i;
            EXPECT_FLOAT_EQ(v[i].v, expected[i][1]) << c.t << " corner " << i;
            EXPECT_EQ(v[i].w, 0.0f);
        }
    }
}

TEST(SpritePoint, CentreColourAndHalfWidthTwice)
{
    SpriteParticle p = spriteParticleAt(4, 5, 6, 0xFF00FF00u, 0);
    p.halfWidth = 7;
    p.halfHeight = 9;
    SpriteVertex v{};
    v.u = 42;
    ParticleSpriteBatch::writePoint(p, v);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 5.0f);
    EXPECT_EQ(v.z, 6.0f);
    EXPECT_EQ(v.color, 0xFF00FF00u);
    EXPECT_EQ(v.offsetX, 7.0f);
    EXPECT_EQ(v.offsetY, 7.0f);
    EXPECT_EQ(v.u, 42.0f) << "the rest of the vertex is not written";
}

TEST(SpriteBatchWithoutDevice, TheBatchIsEmptiedEvenWhenNothingCanBeDrawn)
{
    initStates(nullptr);
    TranslucencySorter sorter(nullptr);
    ASSERT_TRUE(sorter.init());
    SpriteMaterial material;
    ParticleSpriteBatch batch;
    batch.material = &material;
    SpriteParticle a = spriteParticleAt(0, 0, 0, 0, 1), b = a;
    for (SpriteParticle* p : {&a, &b})
    {
        p->drawer = &batch;
        p->flags = 1;
        sorter.add(p, 20.0f);
    }
    sorter.drawAll(nullptr);
    EXPECT_EQ(sorter.getBatchParticleCount(), 0u);
    EXPECT_EQ(sorter.getBatchIndexCount(), 0u);
    EXPECT_EQ(sorter.getItemCount(), 0u);
    sorter.shutdown();
}

// Two materials draw alike only when every state the batch sets is the same.
TEST(SpriteBatchWithoutDevice, MaterialsDrawAlikeOnlyWithTheSameStates)
{
    ITexture* const textureA = reinterpret_cast<ITexture*>(std::uintptr_t(0x1000));
    ITexture* const textureB = reinterpret_cast<ITexture*>(std::uintptr_t(0x2000));
    SpriteSecondTexture second, sameSecond, otherSecond;
    second.texture = sameSecond.texture = otherSecond.texture = textureB;
    otherSecond.constant[2] = 0.5f;
    SpriteMaterial base;
    base.texture = textureA;
    base.hasConstants = true;
    base.constants[4][3] = 2.0f;
    base.secondTexture = &second;
    struct Case
    {
        const char* what;
        void (*change)(SpriteMaterial&, const SpriteSecondTexture&, const SpriteSecondTexture&);
        bool alike;
    };
    const Case cases[] = {
        {"a copy", [](SpriteMaterial&, const SpriteSecondTexture&, const SpriteSecondTexture&) {}, true},
        {"an equal second texture",
         [](SpriteMaterial& m, const SpriteSecondTexture& same, const SpriteSecondTexture&)
         { m.secondTexture = &same; },
         true},
        {"constants unsent",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&)
         { m.hasConstants = false; },
         false},
        {"another constant",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&)
         { m.constants[4][3] = 3.0f; },
         false},
        {"another texture",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&)
         { m.texture = nullptr; },
         false},
        {"another mode",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&) { m.spriteMode = 2; },
         false},
        {"another source blend",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&) { m.sourceBlend = 2; },
         false},
        {"another destination blend",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&)
         { m.destinationBlend = 2; },
         false},
        {"no second texture",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture&)
         { m.secondTexture = nullptr; },
         false},
        {"a second texture's other constant",
         [](SpriteMaterial& m, const SpriteSecondTexture&, const SpriteSecondTexture& other)
         { m.secondTexture = &other; },
         false},
    };
    for (const Case& c : cases)
    {
        SpriteMaterial changed = base;
        c.change(changed, sameSecond, otherSecond);
        EXPECT_EQ(ParticleSpriteBatch::drawsAlike(base, changed), c.alike) << c.what;
        EXPECT_EQ(ParticleSpriteBatch::drawsAlike(changed, base), c.alike) << c.what;
        ParticleSpriteBatch a, b;
        a.material = &base;
        b.material = &changed;
        EXPECT_EQ(a.sharesBatchWith(b), c.alike) << c.what;
        b.atlasCellSize = 0.5f;
        EXPECT_FALSE(a.sharesBatchWith(b)) << c.what << ", other atlas cells";
    }
}

// ---- on the device, with the shipped sprite shaders ----

class SpritesOnDevice : public RendererWindowTest
{
protected:
    void SetUp() override
    {
        RendererWindowTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(KV_DATA_DIR) + "/Shaders"))
        {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("Sprite")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.write("Shaders/" + name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        initStates(renderer);
        sorter = renderer->getTranslucencySorter();
        ASSERT_NE(sorter, nullptr);

        view.reset(pixelCameraView());

        white.reset(solidTexture({0xFFFFFFFFu}, 1));
        material.texture = white.get();
    }
    void TearDown() override
    {
        white.reset();
        view.reset();
        // Ends the frame: the per-frame counters (texture changes) start again from 0.
        if (renderer) renderer->present();
        if (renderer) renderer->shutdown();
    }

    // A texture of width x width texels, rows top first, as 0xAARRGGBB.
    ITexture* solidTexture(const std::vector<u32>& texels, u32 width)
    {
        const u32 height = u32(texels.size()) / width;
        ITexture* texture = renderer->createTexture(width, height, 1, TF_ARGB_8888, 0, "", nullptr);
        auto* plane = static_cast<ITexture2D*>(texture ? texture->queryInterface(IID_ITexture2D) : nullptr);
        LockInfo info;
        if (!plane || !plane->lock(nullptr, TF_ARGB_8888, 0, &info, 0))
        {
            ADD_FAILURE() << "no texture";
            return texture;
        }
        for (u32 row = 0; row < height; ++row)
            std::memcpy(static_cast<u8*>(info.bits) + row * u32(info.pitch), &texels[row * width], width * 4);
        plane->unlock(0);
        return texture;
    }

    void drawFrame(const std::vector<SpriteParticle*>& particles)
    {
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        for (SpriteParticle* p : particles)
        {
            p->flags = 0;
            renderer->addTranslucent(p, view->getFarPlane(), -1.0f);
        }
        renderer->drawTranslucents(view.get());
        renderer->endScene();
    }

    // One particle of 40 x 40 in the middle, white-textured, in the given mode.
    void drawOneSprite(u32 mode, u32 colour)
    {
        SpriteMaterial m = material;
        m.spriteMode = mode;
        ParticleSpriteBatch system;
        system.material = &m;
        SpriteParticle p = spriteParticleAt(0, 0, 0, colour, 20);
        p.drawer = &system;
        p.key = 20;
        drawFrame({&p});
    }

    // The pixel at (x, y) from the middle of the screen, y up, as 0xFFRRGGBB.
    u32 at(int x, int y) { return backBufferPixel(renderer->getD3DDevice(), u32(320 + x), u32(240 - y)); }

    static void expectColour(u32 got, int r, int g, int b, const char* what)
    {
        const int channels[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int((got >> (16 - 8 * c)) & 0xFF), channels[c], 3)
                << what << std::hex << ": pixel 0x" << got;
    }

    ScopedDiskFiles files;
    TranslucencySorter* sorter = nullptr;
    RefPtr<IRenderView> view;
    RefPtr<ITexture> white;
    SpriteMaterial material;
};

TEST_F(SpritesOnDevice, TheSpriteShadersAreLoadedForTheirModes)
{
    for (u32 mode : {1u, 2u, 3u, 4u, 5u, 8u})
        EXPECT_NE(sorter->getSpriteShader(mode), nullptr) << mode;
    for (u32 mode : {0u, 6u, 7u})
        EXPECT_EQ(sorter->getSpriteShader(mode), nullptr) << mode;
    EXPECT_TRUE(files.dir.exists("cache/Shaders/Sprite.vso"));
}

TEST_F(SpritesOnDevice, InterleavedSystemsCompositeBackToFront)
{
    ParticleSpriteBatch a, b;
    a.material = b.material = &material;
    // Half-transparent red of system A far and near, green of system B between them; the
    // depth (the key on entry) decides the order, not the order of the adds.
    SpriteParticle nearRed = spriteParticleAt(0, 0, 0, 0x80FF0000u, 20),
                   middleGreen = spriteParticleAt(0, 0, 0, 0x8000FF00u, 20),
                   farRed = spriteParticleAt(0, 0, 0, 0x80FF0000u, 20),
                   lone = spriteParticleAt(-200, 100, 0, 0xFF0000FFu, 10);
    nearRed.drawer = farRed.drawer = lone.drawer = &a;
    middleGreen.drawer = &b;
    nearRed.key = 10;
    middleGreen.key = 50;
    farRed.key = 90;
    lone.key = 95;
    drawFrame({&nearRed, &middleGreen, &farRed, &lone});

    // Each layer at half strength over what lies below: red over black (128, 0, 0), green
    // over it (64, 128, 0), red again (32 + 128, 64, 0).
    expectColour(at(0, 0), 160, 64, 0, "three layers");
    expectColour(at(15, -15), 160, 64, 0, "inside the quads");
    expectColour(at(25, 0), 0, 0, 0, "outside the quads");
    // The lone opaque blue particle of A was drawn in the first batch with the far red.
    expectColour(at(-200, 100), 0, 0, 255, "the lone particle");
    expectColour(at(-200 + 8, 100 - 8), 0, 0, 255, "the lone particle's corner");
    EXPECT_EQ(sorter->getItemCount(), 0u);
}

// Systems whose materials draw alike (texture and states) share one draw for their
// interleaved particles, with the picture of a draw per run; another texture, even of the
// same texels, or another blend splits the run.
TEST_F(SpritesOnDevice, AlikeSystemsInterleavedInDepthShareOneDraw)
{
    auto* statistics = queryInterfaceAs<IRendererStatistics>(renderer);
    ASSERT_NE(statistics, nullptr);
    RefPtr<ITexture> otherWhite(solidTexture({0xFFFFFFFFu}, 1));
    SpriteMaterial copy = material, otherTexture = material, additive = material;
    otherTexture.texture = otherWhite.get();
    additive.destinationBlend = 2; // one
    struct Case
    {
        const char* what;
        const SpriteMaterial* middle;
        u32 draws;
        int red; // of the three layers
    };
    // Red over black (128, 0, 0), green over it (64, 128, 0) or added (128, 128, 0), red again.
    const Case cases[] = {{"the same material", &material, 1, 160},
                          {"a copy of it", &copy, 1, 160},
                          {"another texture of the same texels", &otherTexture, 3, 160},
                          {"another blend", &additive, 3, 192}};
    for (const Case& c : cases)
    {
        ParticleSpriteBatch a, b;
        a.material = &material;
        b.material = c.middle;
        SpriteParticle nearRed = spriteParticleAt(0, 0, 0, 0x80FF0000u, 20),
                       middleGreen = spriteParticleAt(0, 0, 0, 0x8000FF00u, 20),
                       farRed = spriteParticleAt(0, 0, 0, 0x80FF0000u, 20);
        nearRed.drawer = farRed.drawer = &a;
        middleGreen.drawer = &b;
        nearRed.key = 10;
        middleGreen.key = 50;
        farRed.key = 90;
        const u32 before = statistics->getDrawCalls();
        drawFrame({&nearRed, &middleGreen, &farRed});
        EXPECT_EQ(statistics->getDrawCalls() - before, c.draws) << c.what;
        expectColour(at(0, 0), c.red, 64, 0, c.what);
    }
}

// 10,000 particles of one texture in one run are one draw (a batch takes as many quads as
// 16-bit indexes reach); one particle of another texture halfway in depth splits the run.
TEST_F(SpritesOnDevice, TenThousandSpritesOfOneTextureAreOneDrawUntilATextureChangeSplitsThem)
{
    auto* statistics = queryInterfaceAs<IRendererStatistics>(renderer);
    ASSERT_NE(statistics, nullptr);
    RefPtr<ITexture> otherWhite(solidTexture({0xFFFFFFFFu}, 1));
    SpriteMaterial otherTexture = material;
    otherTexture.texture = otherWhite.get();
    ParticleSpriteBatch grid, single;
    grid.material = &material;
    single.material = &otherTexture;

    // A grid of 100 x 100 green dots, 3 pixels wide at 4 pixels apart, each at its own depth.
    constexpr int Side = 100, Count = Side * Side;
    std::vector<SpriteParticle> dots;
    dots.reserve(Count);
    for (int k = 0; k < Count; ++k)
    {
        dots.push_back(spriteParticleAt(float(-200 + 4 * (k % Side)), float(-200 + 4 * (k / Side)), 0,
                                        0xFF00FF00u, 1.5f));
        dots.back().drawer = &grid;
    }
    SpriteParticle blue = spriteParticleAt(-250, 0, 0, 0xFF0000FFu, 4);
    blue.drawer = &single;
    for (bool split : {false, true})
    {
        std::vector<SpriteParticle*> frame;
        for (int k = 0; k < Count; ++k)
        {
            dots[k].key = 5.0f + float(k) * 0.008f;
            frame.push_back(&dots[k]);
        }
        blue.key = 5.0f + float(Count / 2) * 0.008f + 0.004f;
        if (split) frame.push_back(&blue);
        const u32 before = statistics->getDrawCalls();
        drawFrame(frame);
        EXPECT_EQ(statistics->getDrawCalls() - before, split ? 3u : 1u) << split;
        // The first, the last and a middle dot, and the gap between two dots.
        expectColour(at(-200, -200), 0, 255, 0, "the first dot");
        expectColour(at(196, 196), 0, 255, 0, "the last dot");
        expectColour(at(0, 0), 0, 255, 0, "a middle dot");
        expectColour(at(2, 2), 0, 0, 0, "between the dots");
        expectColour(at(-250, 0), 0, 0, split ? 255 : 0, "the particle of another texture");
    }
}

// The quad indexes are written into the sprite index block once and kept; a device reset
// makes the block's buffer anew, and the next batch writes them again.
TEST_F(SpritesOnDevice, SpritesAreDrawnFrameAfterFrameAndAfterADeviceReset)
{
    const struct
    {
        const char* when;
        bool resetBefore;
        u32 colour;
    } frames[] = {{"the first frame", false, 0xFF00FF00u},
                  {"the next frame", false, 0xFFFF0000u},
                  {"after a reset", true, 0xFF0000FFu},
                  {"the frame after that", false, 0xFF00FF00u}};
    for (const auto& f : frames)
    {
        if (f.resetBefore)
        {
            ASSERT_TRUE(renderer->resetDevice(false));
            ASSERT_TRUE(renderer->resetDevice(true));
        }
        drawOneSprite(1, f.colour);
        expectColour(at(0, 0), int((f.colour >> 16) & 0xFF), int((f.colour >> 8) & 0xFF),
                     int(f.colour & 0xFF), f.when);
        EXPECT_TRUE(sorter->spriteIndicesWritten()) << f.when;
    }
}

TEST_F(SpritesOnDevice, TheAngleTurnsTheQuadAntiClockwise)
{
    ParticleSpriteBatch system;
    system.material = &material;
    // A thin bar, 80 wide and 6 high, turned by a quarter turn and a half.
    SpriteParticle bar = spriteParticleAt(0, 0, 0, 0xFFFFFFFFu, 0);
    bar.drawer = &system;
    bar.halfWidth = 40;
    bar.halfHeight = 3;
    bar.rotation = std::numbers::pi_v<float> / 4;
    bar.key = 20;
    drawFrame({&bar});
    expectColour(at(21, 21), 255, 255, 255, "up and right");
    expectColour(at(-21, -21), 255, 255, 255, "down and left");
    expectColour(at(21, -21), 0, 0, 0, "the other diagonal");
    expectColour(at(30, 0), 0, 0, 0, "unturned");
}

TEST_F(SpritesOnDevice, AtlasCellsModesAndLighting)
{
    // A 2 x 2 atlas of 4 x 4 texel cells: red, green / blue, white (the texture is
    // filtered: the pixels looked at stay inside one cell).
    const u32 cellColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<u32> texels(64);
    for (u32 i = 0; i < 64; ++i)
        texels[i] = cellColours[(i / 32) * 2 + (i % 8) / 4];
    RefPtr<ITexture> atlas(solidTexture(texels, 8));
    struct Case
    {
        const char* what;
        u32 mode;
        float time;
        i32 atlasSize;
        Vec3 ambient, lightDirection, lightColour;
        int x, y; // where to look
        int r, g, b;
        int belowR; // red of the pixel 10 below the centre
    };
    const Vec3 none;
    const Case cases[] = {
        {"frame 0: red cell", 1, 0.0f, 2, none, none, none, 0, 0, 255, 0, 0, 255},
        {"frame 1: green cell", 1, 0.5f, 2, none, none, none, 0, 0, 0, 255, 0, 0},
        {"frame 3: white cell", 1, 1.5f, 2, none, none, none, 0, 0, 255, 255, 255, 255},
        {"frame 4 wraps to red", 2, 2.0f, 2, none, none, none, 0, 0, 255, 0, 0, 255},
        // Ambient half, a light across the view adds nothing; one towards the camera adds.
        {"lit from the side",
         3,
         0.0f,
         2,
         {0.5f, 0.5f, 0.5f},
         {1, 0, 0},
         {0.5f, 0.5f, 0.5f},
         0,
         0,
         128,
         0,
         0,
         128},
        {"lit from the camera",
         3,
         0.0f,
         2,
         {0.25f, 0.25f, 0.25f},
         {0, 0, -1},
         {0.5f, 0.5f, 0.5f},
         0,
         0,
         191,
         0,
         0,
         191},
        // Standing quads rise from the centre: nothing below it.
        {"standing", 4, 0.0f, 2, none, none, none, 0, 10, 255, 0, 0, 0},
        {"standing and lit", 5, 0.0f, 2, {1, 1, 1}, {1, 0, 0}, none, 0, 10, 255, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SpriteMaterial m;
        m.spriteMode = c.mode;
        m.texture = atlas.get();
        m.hasConstants = true;
        const Vec3* rows[3] = {&c.ambient, &c.lightDirection, &c.lightColour};
        for (int i = 0; i < 3; ++i)
        {
            m.constants[i][0] = rows[i]->x;
            m.constants[i][1] = rows[i]->y;
            m.constants[i][2] = rows[i]->z;
        }
        m.constants[0][3] = 1;
        ParticleSpriteBatch system;
        system.material = &m;
        system.atlasCellSize = 0.5f;
        SpriteParticle p = spriteParticleAt(0, 0, 0, 0xFFFFFFFFu, 20);
        p.drawer = &system;
        p.atlasSize = c.atlasSize;
        p.cellSize = 0.5f;
        p.time = c.time;
        p.key = 20;
        drawFrame({&p});
        expectColour(at(c.x, c.y), c.r, c.g, c.b, c.what);
        EXPECT_NEAR(int((at(0, -10) >> 16) & 0xFF), c.belowR, 3) << c.what;
    }
}

TEST_F(SpritesOnDevice, TheFogModeFadesWithTheDepth)
{
    // Fog from 0 to 20 units; the particle is 10 units in front of the camera: half fogged.
    setFogEnableUnrecorded(true);
    setFogStartUnrecorded(0.0f);
    setFogEndUnrecorded(20.0f);
    setFogColorUnrecorded(Color32(Blue));
    drawOneSprite(2, 0xFFFF0000u);
    setFogEnableUnrecorded(false);
    expectColour(at(0, 0), 128, 0, 128, "half way into the fog");
}

TEST_F(SpritesOnDevice, PointSpritesAreOneVertexEach)
{
    SpriteMaterial points;
    points.spriteMode = ParticleSpriteBatch::PointSpriteMode;
    points.hasConstants = true;
    points.constants[0][0] = 2.0f; // half width 8 -> 16 pixels
    ParticleSpriteBatch system;
    system.material = &points;
    SpriteParticle one = spriteParticleAt(-50, 0, 0, 0xFF00FF00u, 8),
                   two = spriteParticleAt(50, 0, 0, 0xFF00FF00u, 8);
    one.drawer = two.drawer = &system;
    one.key = 30;
    two.key = 20;
    drawFrame({&one, &two});
    expectColour(at(-50, 0), 0, 255, 0, "first point");
    expectColour(at(50 + 5, 5), 0, 255, 0, "second point");
    expectColour(at(50 + 12, 0), 0, 0, 0, "beside it");
    EXPECT_FALSE(RenderStateCache::deviceShadow().pointSpriteEnable)
        << "point sprites are switched off again";
}

// Draws the quads a test wrote into the sprite vertex block, in the sorter's walk (its states
// and constants set).
class WrittenQuads final : public ITranslucentDrawer
{
public:
    WrittenQuads(ParticleSpriteBatch& batch, u32 count) : batch(batch), count(count) {}
    void draw(TranslucencySorter& sorter) override { batch.drawWritten(sorter, count); }
    void add(TranslucencySorter&) override {}

private:
    ParticleSpriteBatch& batch;
    u32 count;
};

// The whole back buffer, rows top first, as 0xFFRRGGBB.
std::vector<u32> backBufferPixels(d3d::Device* device)
{
    std::vector<u32> pixels;
    d3d::Surface* bb = nullptr;
    if (!device || device->getBackBuffer(0, d3d::BackBufferMono, &bb) != d3d::Ok) return pixels;
    d3d::LockedRect locked;
    if (bb->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
    {
        pixels.resize(640 * 480);
        for (u32 y = 0; y < 480; ++y)
            std::memcpy(&pixels[y * 640], static_cast<const u8*>(locked.bits) + y * u32(locked.pitch), 640 * 4);
        bb->unlockRect();
    }
    bb->release();
    for (u32& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

// Many translucent sprites drawn through the sorter (sorted, batched, their corners written
// by the batch) give the same pixels as the same quads written one by one, in the order the
// sorter keeps (far first, the newest of equal depths first), and drawn in one draw: turned
// and unturned, clamped angles, atlas cells, standing quads, equal depths.
TEST_F(SpritesOnDevice, BatchedSpritesDrawThePictureOfTheirQuadsWrittenOneByOne)
{
    const SpriteMaterial* materials[2] = {&material, nullptr};
    std::vector<u32> texels(64);
    for (u32 i = 0; i < 64; ++i)
        texels[i] = 0xFF000000u | (i * 0x030507u);
    RefPtr<ITexture> atlas(solidTexture(texels, 8));
    SpriteMaterial standing;
    standing.spriteMode = 4;
    standing.texture = atlas.get();
    standing.destinationBlend = 2; // added: the order of equal depths shows in no picture
    materials[1] = &standing;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const SpriteMaterial* m : materials)
    {
        ParticleSpriteBatch system;
        system.material = m;
        system.atlasCellSize = 0.5f;
        constexpr int Count = 3000;
        std::vector<SpriteParticle> sprites;
        sprites.reserve(Count);
        u32 seed = 7;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int k = 0; k < Count; ++k)
        {
            SpriteParticle p = spriteParticleAt(float(int(next() % 600) - 300), float(int(next() % 440) - 220), 0,
                                                0x40000000u | (next() & 0xFFFFFFu), 2.0f + float(next() % 120) / 10);
            p.halfHeight = 1.0f + float(next() % 100) / 10;
            const float angles[] = {0.0f, float(next() % 6283) / 1000, -float(next() % 6283) / 1000, 2500.0f, nan};
            p.rotation = angles[next() % 5];
            p.atlasSize = m == &standing ? 2 : 0;
            p.cellSize = 0.4f;
            p.time = float(next() % 400) / 100;
            p.drawer = &system;
            // Depths 10 to 90, some of them equal.
            p.key = next() % 4 == 0 ? 50.0f : 10.0f + float(next() % 8000) / 100;
            sprites.push_back(p);
        }
        std::vector<SpriteParticle*> frame;
        for (SpriteParticle& p : sprites)
            frame.push_back(&p);
        drawFrame(frame);
        const std::vector<u32> batched = backBufferPixels(renderer->getD3DDevice());
        ASSERT_EQ(batched.size(), 640u * 480u);

        // The sorter's order: far first, among equal depths the newest first.
        std::vector<const SpriteParticle*> order;
        for (auto p = sprites.rbegin(); p != sprites.rend(); ++p)
            order.push_back(&*p);
        std::stable_sort(order.begin(), order.end(),
                         [](const SpriteParticle* a, const SpriteParticle* b) { return a->key > b->key; });
        VertexBlock* block = sorter->getSpriteVertexBlock();
        void* data = nullptr;
        ASSERT_TRUE(block->lock(&data, 0, Count * ParticleSpriteBatch::QuadBytes) && data);
        auto* quad = static_cast<SpriteVertex*>(data);
        for (const SpriteParticle* p : order)
        {
            ParticleSpriteBatch::writeQuad(*p, system.atlasCellSize, m == &standing, quad);
            quad += 4;
        }
        ASSERT_TRUE(block->unlock(false));
        WrittenQuads written(system, Count);
        TranslucentItem item;
        item.drawer = &written;
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        renderer->addTranslucentToList2(&item, view->getFarPlane());
        renderer->drawTranslucents(view.get());
        renderer->endScene();
        const std::vector<u32> oneByOne = backBufferPixels(renderer->getD3DDevice());
        ASSERT_EQ(oneByOne.size(), batched.size());
        u32 differing = 0, lit = 0;
        for (std::size_t i = 0; i < batched.size(); ++i)
        {
            differing += batched[i] != oneByOne[i];
            lit += batched[i] != 0xFF000000u;
        }
        EXPECT_EQ(differing, 0u) << "mode " << m->spriteMode;
        EXPECT_GT(lit, 640u * 480u / 2) << "mode " << m->spriteMode << ": the sprites cover the screen";
    }
}

TEST_F(SpritesOnDevice, ModesWithoutAShaderDrawNothing)
{
    drawOneSprite(6, 0xFFFFFFFFu);
    expectColour(at(0, 0), 0, 0, 0, "mode 6");
    EXPECT_EQ(sorter->getBatchParticleCount(), 0u);
}
} // namespace
} // namespace vesk::tyr3::rend::test
