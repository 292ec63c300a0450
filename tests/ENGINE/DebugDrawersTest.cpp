// Debug drawers: the circle's vertices, and lines and circles drawn on the headless device
// with and without the depth test, leaving the caller's states as they were.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "platform/d3d8/Types.h"

#include <cmath>
#include <numbers>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;

void expectAt(const DebugVertex& v, const Vec3& p, const char* what)
{
    EXPECT_NEAR(v.x, p.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, p.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, p.z, 1e-5f) << what;
}

// The circle's vertices need no renderer: a drawer made without one draws nothing.
class DebugCircleVertices : public ::testing::Test
{
protected:
    LogCapture log;
};

TEST_F(DebugCircleVertices, PlaneAxesFollowTheNormal)
{
    DebugCircleDrawer circle(16, true);
    if (!getRenderer())
    {
        EXPECT_TRUE(log.contains("Renderer not initialized"));
    }
    const Vec3 c(10, 20, 30);
    const float r = 2.0f;
    // Normal (0, 1, 0): u = (0, 0, 1), v = (1, 0, 0); any length of the normal is the same circle.
    for (const Vec3& n : {Vec3(0, 1, 0), Vec3(0, 2, 0)})
    {
        const std::vector<DebugVertex> v = circle.circleVertices(n, c, r, 0xFFFF0000u);
        ASSERT_EQ(v.size(), 16u);
        expectAt(v[0], Vec3(10, 20, 32), "angle 0");
        // A quarter of the way round the 15 steps is not a vertex; the step of 2 pi / 15 is.
        const float step = 6.283184f / 15.0f;
        expectAt(v[1], Vec3(10 + r * std::sin(step), 20, 30 + r * std::cos(step)), "first step");
        expectAt(v[15], Vec3(10, 20, 32), "the last closes the circle");
        EXPECT_EQ(v[7].color, 0xFFFF0000u);
        for (const DebugVertex& p : v)
            EXPECT_NEAR(std::hypot(p.x - c.x, p.z - c.z), r, 1e-5f);
    }
    for (const DebugVertex& p : circle.circleVertices(Vec3(0, 0, 0), c, r, 0))
        expectAt(p, c, "a zero normal puts every vertex at the centre");
    EXPECT_TRUE(DebugCircleDrawer(1, true).circleVertices(Vec3(0, 1, 0), c, r, 0).empty());
}

// Lines on the started renderer with identity matrices: world x, y are the screen's -1..1 and
// z its depth.
class DebugDrawersOnDevice : public RendererStartedTest
{
protected:
    void SetUp() override
    {
        RendererStartedTest::SetUp();
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        setProjectionMatrix(Mat4::identity());
        setViewMatrix(Mat4::identity());
        // The caller's own frame of states.
        pushStates();
        recording::setDepthBufferMode(d3d::ZbTrue);
        recording::setDepthWriteEnable(true);
        recording::setDepthFunc(d3d::CmpLessEqual);
        recording::setLightingEnable(true);
        applyStates();
    }
    void TearDown() override
    {
        popStates();
        renderer->endScene();
        RendererStartedTest::TearDown();
    }
    // A blue wall over the left half of the screen at depth 0.1.
    void drawNearWall()
    {
        const std::vector<TlVertex> wall = quad(0, 0, 320, 480, Blue);
        for (TlVertex& v : const_cast<std::vector<TlVertex>&>(wall))
            v.z = 0.1f;
        renderer->drawPrimitiveUser(PK_TriangleList, 2, TlFormat, wall.data());
    }
    u32 at(u32 x, u32 y) { return backBufferPixel(renderer->getD3DDevice(), x, y); }
};

TEST_F(DebugDrawersOnDevice, LinesHonourTheirDepthFlag)
{
    drawNearWall();
    DebugLineDrawer tested(2, true), throughWalls(2, false);
    // Two horizontal lines across the screen at depth 0.5, behind the wall.
    tested.drawLine(Vec3(-0.9f, 0.5f, 0.5f), Vec3(0.9f, 0.5f, 0.5f), Red);
    throughWalls.drawLine(Vec3(-0.9f, -0.5f, 0.5f), Vec3(0.9f, -0.5f, 0.5f), Green);
    EXPECT_EQ(at(480, 120), Red) << "depth-tested line, open side";
    EXPECT_EQ(at(160, 120), Blue) << "depth-tested line behind the wall";
    EXPECT_EQ(at(480, 360), Green);
    EXPECT_EQ(at(160, 360), Green) << "a line without the depth test shows through the wall";
    EXPECT_EQ(at(480, 240), Black);
}

TEST_F(DebugDrawersOnDevice, CirclesAlwaysPassTheDepthTestAndStripsAreBounded)
{
    drawNearWall();
    DebugCircleDrawer circle(64, true);
    circle.draw(Vec3(0, 0, 1), Vec3(-0.5f, 0, 0.5f), 0.25f, Green);
    // The circle about (160, 240), 80 pixels across horizontally: its left and right ends.
    EXPECT_EQ(at(80, 240), Green);
    EXPECT_EQ(at(160, 240), Blue) << "the middle of the circle stays";

    LogCapture log;
    DebugLineDrawer strip(3, true);
    // Five points for three vertices: the first three draw, the rest are dropped.
    strip.drawLineStrip({Vec3(0.1f, 0.8f, 0.5f), Vec3(0.9f, 0.8f, 0.5f), Vec3(0.9f, -0.8f, 0.5f),
                         Vec3(0.1f, -0.8f, 0.5f), Vec3(0.1f, 0.8f, 0.5f)},
                        Red);
    EXPECT_TRUE(log.contains("DebugLineDrawer"));
    EXPECT_EQ(at(400, 48), Red);
    EXPECT_EQ(at(608, 240), Red);
    EXPECT_EQ(at(352, 240), Black) << "the fourth point was dropped";
    strip.drawLineStrip({Vec3(0, 0, 0.5f)}, Red); // one point: nothing
}

TEST_F(DebugDrawersOnDevice, ABoxOutlineAsOneStrip)
{
    // The corners (-0.5, -0.5) .. (0.5, 0.5): pixels 160 .. 480 across, 120 .. 360 down.
    DebugLineDrawer box(5, true);
    box.drawLineStrip({Vec3(-0.5f, -0.5f, 0.5f), Vec3(0.5f, -0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f),
                       Vec3(-0.5f, 0.5f, 0.5f), Vec3(-0.5f, -0.5f, 0.5f)},
                      Green);
    EXPECT_EQ(at(320, 360), Green) << "bottom edge";
    EXPECT_EQ(at(480, 240), Green) << "right edge";
    EXPECT_EQ(at(320, 120), Green) << "top edge";
    EXPECT_EQ(at(160, 240), Green) << "left edge";
    EXPECT_EQ(at(320, 240), Black) << "inside";
}

// One drawer used again and again in a frame (a doorway outline and its normal each): every
// line stays, also after the writes have gone round the dynamic ring (each write locks the
// drawer's whole block) and started again at its front.
TEST_F(DebugDrawersOnDevice, EveryLineOfOneDrawerInAFrameStays)
{
    DebugLineDrawer lines(2, true);
    DebugLineDrawer strip(2048, true); // 32 KB a write: the 512 KB ring turns within the rows
    constexpr int Rows = 20;
    // Row i lies on the middle of pixel row 24 i + 12.
    const auto rowOf = [](int i) { return u32(24 * i + 12); };
    const auto rowY = [&](int i) { return 1.0f - (float(rowOf(i)) + 0.5f) / 240.0f; };
    for (int i = 0; i < Rows; ++i)
    {
        const float y = rowY(i);
        strip.drawLineStrip({Vec3(0.1f, y, 0.5f), Vec3(0.5f, y, 0.5f), Vec3(0.9f, y, 0.5f)}, Green);
        lines.drawLine(Vec3(-0.9f, y, 0.5f), Vec3(-0.1f, y, 0.5f), Red);
    }
    for (int i = 0; i < Rows; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(160, rowOf(i)), Red);
        EXPECT_EQ(at(480, rowOf(i)), Green);
    }
}

TEST_F(DebugDrawersOnDevice, TheCallersStatesComeBack)
{
    const u32 depth = RenderStateCache::getDepth();
    DebugLineDrawer lines(2, false);
    DebugCircleDrawer circle(8, true);
    lines.drawLine(Vec3(-0.5f, 0, 0.5f), Vec3(0.5f, 0, 0.5f), Red);
    circle.draw(Vec3(0, 0, 1), Vec3(0, 0, 0.5f), 0.5f, Red);
    EXPECT_EQ(RenderStateCache::getDepth(), depth);
    applyStates(); // the restores are sent at the caller's next draw
    const StateFrame& device = RenderStateCache::deviceShadow();
    EXPECT_EQ(device.lightingEnable, 1);
    EXPECT_EQ(device.depthBufferMode, u32(d3d::ZbTrue));
    EXPECT_EQ(device.depthFunc, u32(d3d::CmpLessEqual));
    EXPECT_EQ(at(320 + 160, 240), Red);
}
} // namespace
} // namespace vesk::tyr3::rend::test
