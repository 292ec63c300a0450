// Skid marks: which wheel steps lay segments (sliding on the ground past the material's start
// level, until below its stop level), the segments' width, the bounded ring and the fading;
// then the marks drawn on the headless device darken the ground under them.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "fx/SkidMarks.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <string>

namespace fxscenetest
{
namespace
{
float skidTestNow = 0.0f;

// A wheel with its axle along x, stepped at 10 steps a second on the null terrain.
class SkidMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startEffects();
        fx::skidMarks(); // attaches the program's marks to the settings
        ASSERT_TRUE(world::skidMarkSettings().isActive());
        skidTestNow = 0.0f;
        world::setDecalClock([] { return skidTestNow; });
    }
    void TearDown() override { world::setDecalClock(nullptr); }

    // Steps the wheel with this sideways (x) and forward (z) speed.
    void roll(float side, float forward, int steps, bool onGround = true, i32 material = 0)
    {
        for (int i = 0; i < steps; ++i)
        {
            position += Vec3(side, 0.0f, forward) * Dt;
            skidTestNow += Dt;
            marks.trackWheel(&wheel, position, Vec3(1, 0, 0), onGround, material, Dt);
        }
    }

    static constexpr float Dt = 0.1f;
    geom::ScopedCurrentTerrain nullGround{nullptr};
    fx::SkidMarks marks;
    int wheel = 0;
    Vec3 position{100.0f, geom::NullTerrain::GroundHeight + 0.4f, 100.0f};
};

TEST_F(SkidMarksTest, OnlyAWheelSlidingOnTheGroundLaysMarks)
{
    // Default levels of every material: start at 0.75 m/s, a segment every 0.5 m.
    const struct
    {
        const char* what;
        float side, forward;
        bool onGround;
        i32 material;
        bool marks;
    } cases[] = {
        {"rolling straight on", 0.0f, 8.0f, true, 0, false},
        {"sliding sideways", 3.0f, 0.0f, true, 0, true},
        {"sliding to the other side while rolling", -2.0f, 6.0f, true, 0, true},
        {"sliding slower than the start level", 0.5f, 4.0f, true, 0, false},
        {"sliding in the air", 3.0f, 0.0f, false, 0, false},
        {"sliding on no known material", 3.0f, 0.0f, true, -1, false},
        {"sliding on a material past the table", 3.0f, 0.0f, true, 40, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        marks.clear();
        roll(c.side, c.forward, 20, c.onGround, c.material);
        const std::vector<fx::SkidMarks::Segment> laid = marks.segments();
        if (!c.marks)
        {
            EXPECT_TRUE(laid.empty());
            continue;
        }
        // 18 steps of 0.3 m or more after the first point, a segment each 0.5 m at least.
        EXPECT_GE(laid.size(), 8u);
        EXPECT_LE(laid.size(), 19u);
        for (const auto& s : laid)
            for (const Vec3& corner : s.corners)
                EXPECT_NEAR(corner.y, geom::NullTerrain::GroundHeight + fx::SkidMarks::Lift, 1e-4f) << "on the ground";
        // The strip follows the wheel: its last end is where the wheel is.
        const Vec3 end = (laid.back().corners[2] + laid.back().corners[3]) * 0.5f;
        EXPECT_LT(std::hypot(end.x - position.x, end.z - position.z), 0.6f);
    }
}

TEST_F(SkidMarksTest, AMarkGoesOnUntilTheSlideFallsBelowTheStopLevel)
{
    roll(1.0f, 0.0f, 12); // past the start level
    const std::size_t started = marks.segments().size();
    EXPECT_GT(started, 0u);
    roll(0.5f, 0.0f, 20); // between stop (0.25) and start (0.75): the mark goes on
    const std::size_t continued = marks.segments().size();
    EXPECT_GT(continued, started);
    roll(0.1f, 0.0f, 5); // below the stop level: it ends
    roll(0.5f, 0.0f, 20); // and does not start again below the start level
    EXPECT_EQ(marks.segments().size(), continued);
    // The settings switched off lay nothing.
    world::skidMarkSettings().setEnabled(false);
    roll(3.0f, 0.0f, 20);
    world::skidMarkSettings().setEnabled(true);
    EXPECT_EQ(marks.segments().size(), continued);
}

TEST_F(SkidMarksTest, TheWidthIsThePatchSizeAndTheMaterialsExtraWidth)
{
    marks.setPatchSize(0.4f);
    marks.setMaterialExtraWidth(3, 0.6f);
    for (const auto& [material, width] : {std::pair{0, 0.4f}, std::pair{3, 1.0f}})
    {
        SCOPED_TRACE(material);
        marks.clear();
        roll(0.0f, 0.0f, 1); // the wheel's first place
        roll(3.0f, 0.0f, 10, true, material);
        const std::vector<fx::SkidMarks::Segment> laid = marks.segments();
        ASSERT_FALSE(laid.empty());
        const auto& s = laid.back();
        EXPECT_NEAR((s.corners[3] - s.corners[2]).length(), width, 1e-4f);
        EXPECT_NEAR((s.corners[1] - s.corners[0]).length(), width, 1e-4f);
    }
    marks.setPatchSize(-1.0f);
    EXPECT_EQ(marks.getPatchSize(), 0.4f) << "a width below zero is refused";
}

TEST_F(SkidMarksTest, TheRingKeepsTheNewestSegmentsAndTheyFadeOut)
{
    marks.setNumPatches(4);
    roll(3.0f, 0.0f, 40);
    const std::vector<fx::SkidMarks::Segment> laid = marks.segments();
    ASSERT_EQ(laid.size(), 4u);
    for (std::size_t i = 1; i < laid.size(); ++i)
    {
        EXPECT_GT(laid[i].born, laid[i - 1].born) << "oldest first";
        // Each segment starts where the one before it ended.
        EXPECT_NEAR((laid[i].corners[0] - laid[i - 1].corners[2]).length(), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(std::hypot(laid.back().corners[2].x - position.x, laid.back().corners[2].z - position.z), 0.2f,
                0.3f);

    const fx::SkidMarks::Segment& s = laid.back();
    EXPECT_FLOAT_EQ(fx::SkidMarks::opacityAt(s, s.born), 0.75f) << "the material's opacity";
    EXPECT_FLOAT_EQ(fx::SkidMarks::opacityAt(s, s.born + fx::SkidMarks::LifeTime / 2), 0.375f);
    EXPECT_EQ(fx::SkidMarks::opacityAt(s, s.born + fx::SkidMarks::LifeTime), 0.0f);
    // A new ring size drops the marks; a wheel that went is forgotten.
    marks.setNumPatches(16);
    EXPECT_TRUE(marks.segments().empty());
    marks.forgetWheel(&wheel);
    roll(3.0f, 0.0f, 2);
    EXPECT_TRUE(marks.segments().empty()) << "a new wheel starts with its first place";
}

// The marks on the device: looking down on the ground (world x across, z up the screen, y the
// depth), the segments darken a white ground; where none lies it stays white.
class SkidMarksOnDevice : public rend::test::RendererStartedTest
{
protected:
    void SetUp() override
    {
        startEffects();
        fx::skidMarks();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        skidTestNow = 0.0f;
        world::setDecalClock([] { return skidTestNow; });
    }
    void TearDown() override
    {
        world::setDecalClock(nullptr);
        if (renderer) renderer->present();
        RendererStartedTest::TearDown();
    }
    u32 at(u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); }
    geom::ScopedCurrentTerrain nullGround{nullptr};
};

TEST_F(SkidMarksOnDevice, SegmentsDarkenTheGroundAndFade)
{
    fx::SkidMarks marks;
    int wheel = 0;
    // From x -0.8 to 0.8 at z 0 sliding along its axle.
    Vec3 p(-0.8f, geom::NullTerrain::GroundHeight + 0.4f, 0.0f);
    marks.setPatchSize(0.2f);
    for (int i = 0; i <= 20; ++i, p.x += 0.08f)
        marks.trackWheel(&wheel, p, Vec3(1, 0, 0), true, 0, 0.1f);
    world::skidMarkSettings().setMaterialTrigLevels(0, 0.75f, 0.25f, 0.75f, 0.5f);
    ASSERT_FALSE(marks.segments().empty());

    const auto drawAt = [&](float now)
    {
        skidTestNow = now;
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFFFFFFFFu, 1.0f, 0);
        // x stays, z becomes the screen's y and the height the depth (0.5 at the marks).
        Mat4 view(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 1, 0, 0),
                  Vec4(0, 0, 0.5f - geom::NullTerrain::GroundHeight - fx::SkidMarks::Lift, 1));
        rend::setViewMatrix(view);
        rend::setProjectionMatrix(Mat4::identity());
        marks.draw();
        renderer->endScene();
    };
    const auto red = [](u32 c) { return (c >> 16) & 0xFF; };
    drawAt(0.0f);
    const u32 fresh = red(at(320, 240));
    EXPECT_LT(fresh, 120u) << "a fresh mark is dark";
    EXPECT_EQ(at(320, 100), 0xFFFFFFFFu) << "beside the mark";
    drawAt(fx::SkidMarks::LifeTime * 0.75f);
    const u32 old = red(at(320, 240));
    EXPECT_GT(old, fresh + 60) << "an older mark is lighter";
    EXPECT_LT(old, 255u);
    drawAt(fx::SkidMarks::LifeTime + 1.0f);
    EXPECT_EQ(at(320, 240), 0xFFFFFFFFu) << "gone after its life";
}

// With a texture the marks take its colour (a blue tread over the white ground); a name that
// loads nothing leaves them dark, asked for once. With showBump the bump texture shades them:
// twice its grey times the colour (mid-grey leaves the colour, a dark grey halves it).
TEST_F(SkidMarksOnDevice, ATexturedMarkTakesTheTexturesColourAndTheBumpShadesIt)
{
    const auto filled = [&](u32 argb)
    {
        rend::ITexture* t = renderer->createTexture(4, 4, 1, rend::TF_ARGB_8888, 0, "", nullptr);
        auto* plane = static_cast<rend::ITexture2D*>(t ? t->queryInterface(rend::IID_ITexture2D) : nullptr);
        rend::LockInfo info;
        EXPECT_TRUE(plane && plane->lock(nullptr, rend::TF_ARGB_8888, 0, &info, 0));
        if (!plane) return t;
        for (u32 row = 0; row < 4; ++row)
            for (u32 x = 0; x < 4; ++x)
                reinterpret_cast<u32*>(static_cast<u8*>(info.bits) + std::size_t(row) * std::size_t(info.pitch))[x] =
                    argb;
        plane->unlock(0);
        return t;
    };
    rend::ITexture* blue = filled(0xFF0000FFu);
    rend::ITexture* midGrey = filled(0xFF808080u);
    rend::ITexture* darkGrey = filled(0xFF404040u);
    ASSERT_TRUE(blue && midGrey && darkGrey);
    OneTextureManager textures("texture/tread", blue);
    textures.add("texture/grey", midGrey);
    textures.add("texture/dark", darkGrey);

    const auto drawn = [&](const std::string& textureName, const std::string& bumpName, bool showBump)
    {
        fx::SkidMarks marks;
        marks.setTexture(textureName);
        marks.setBumpTexture(bumpName);
        marks.setShowBump(showBump);
        int wheel = 0;
        Vec3 p(-0.8f, geom::NullTerrain::GroundHeight + 0.4f, 0.0f);
        marks.setPatchSize(0.2f);
        world::skidMarkSettings().setMaterialTrigLevels(0, 0.75f, 0.25f, 1.0f, 0.5f);
        for (int i = 0; i <= 20; ++i, p.x += 0.08f)
            marks.trackWheel(&wheel, p, Vec3(1, 0, 0), true, 0, 0.1f);
        for (int frame = 0; frame < 2; ++frame)
        {
            renderer->beginScene();
            renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFFFFFFFFu, 1.0f, 0);
            rend::setViewMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 1, 0, 0),
                                     Vec4(0, 0, 0.5f - geom::NullTerrain::GroundHeight - fx::SkidMarks::Lift, 1)));
            rend::setProjectionMatrix(Mat4::identity());
            marks.draw();
            renderer->endScene();
        }
        world::skidMarkSettings().setMaterialTrigLevels(0, 0.75f, 0.25f, 0.75f, 0.5f);
        return at(320, 240) & 0x00FFFFFFu;
    };
    EXPECT_EQ(drawn("tread", "", false), 0x000000FFu) << "the texture's blue";
    EXPECT_EQ(textures.requests, 1) << "loaded once for both frames";
    const u32 missing = drawn("nothing", "", false);
    EXPECT_LT(missing & 0xFF, 0x40u) << "dark without a texture";
    EXPECT_EQ(textures.requests, 2) << "a missing texture is asked for once";

    struct Case
    {
        const char* bump;
        bool showBump;
        u32 lowBlue, highBlue;
    };
    for (const Case& c : {Case{"grey", true, 0xF0, 0xFF}, Case{"dark", true, 0x70, 0x90},
                          Case{"dark", false, 0xFF, 0xFF}, Case{"nothing", true, 0xFF, 0xFF}})
    {
        SCOPED_TRACE(std::string(c.bump) + (c.showBump ? " shown" : " hidden"));
        const u32 colour = drawn("tread", c.bump, c.showBump);
        EXPECT_GE(colour & 0xFF, c.lowBlue);
        EXPECT_LE(colour & 0xFF, c.highBlue);
        EXPECT_EQ(colour & 0xFFFF00u, 0u) << "no red or green";
    }
    for (rend::ITexture* t : {blue, midGrey, darkGrey})
        t->release();
}
} // namespace
} // namespace fxscenetest
