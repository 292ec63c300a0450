// The pathfinding debug drawing without a renderer: the ribbon geometry of paths (the
// segment cap, degenerate segments), the bot's path lists, and the AI mesh switch.
#include "AiTestSupport.h"

#include "ai/pathfinding/AiMeshManager.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Points along +x at height 1, the given step apart; a count of 0 gives an empty path.
std::list<Vec3> line(int count, f32 step)
{
    std::list<Vec3> points;
    for (int i = 0; i < count; ++i)
        points.push_back(Vec3(f32(i) * step, 1.0f, 0.0f));
    return points;
}

TEST(PathfindingDebugDrawingTest, RibbonsDrawOneQuadASegmentUpToTheCap)
{
    // Each segment takes six vertices, so 171 points give 170 segments and 1020 vertices. 200
    // points would give 199 segments and are cut to the same 1020.
    const struct
    {
        int points;
        size_t vertices;
    } cases[] = {
        {0, 0}, {1, 6},                                       // one degenerate quad
        {2, 6}, {171, 6 * 170}, {200, 6 * MaxRibbonSegments}, // the first 170 segments
    };
    for (const auto& c : cases)
        EXPECT_EQ(ribbonVertices(line(c.points, 1.0f), DebugColour::LocalPath, 0.2f).size(), c.vertices)
            << c.points << " points";
}

TEST(PathfindingDebugDrawingTest, ARibbonQuadLiesFlatAcrossItsSegment)
{
    // Along +x at half width 0.5: the sides lie at z = -0.5 and +0.5, in the colour given.
    const auto v = ribbonVertices({Vec3(0, 2, 0), Vec3(4, 2, 0)}, 0xFFFFFF00u, 0.5f);
    ASSERT_EQ(v.size(), 6u);
    // Two triangles sharing the diagonal from (0, -0.5) to (4, 0.5), whose ends therefore appear
    // twice. The comparison goes by index, so it also fixes the vertex order.
    const f32 expected[6][3] = {{0, 2, 0.5f},  {0, 2, -0.5f}, {4, 2, 0.5f},
                                {0, 2, -0.5f}, {4, 2, -0.5f}, {4, 2, 0.5f}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, expected[i][2]) << i;
        EXPECT_EQ(v[i].color, 0xFFFFFF00u);
    }
}

TEST(PathfindingDebugDrawingTest, RepeatedPointsGiveAZeroWidthQuadAndThePathGoesOn)
{
    const auto v = ribbonVertices({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 3)}, 0xFF0000FFu, 0.2f);
    ASSERT_EQ(v.size(), 12u);
    // The first two points coincide, so that segment has no direction to set a width across; its
    // six vertices collapse onto the point.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, 0.0f) << "no width";
        EXPECT_FLOAT_EQ(v[i].z, 0.0f);
    }
    // This segment runs along +z, so its half width shows in x; either side may come first.
    EXPECT_FLOAT_EQ(std::fabs(v[6].x), 0.2f) << "the next segment has its width";
    for (const auto& vertex : v)
        EXPECT_FALSE(std::isnan(vertex.x) || std::isnan(vertex.z));
}

class AiMeshRenderingTest : public aitest::AiFixture
{
protected:
    // The switch is global state. Turning it off here keeps it from leaking into later tests when
    // an assertion ends a test early.
    ~AiMeshRenderingTest() override { setAiMeshRendering(false); }
};

TEST_F(AiMeshRenderingTest, SwitchingOnTwiceBuildsOnceAndOffGivesTheMeshManagerBack)
{
    AiMeshManager levelMeshes;
    ASSERT_EQ(aiMeshManager(), &levelMeshes);
    // The build counter is not reset between tests, so only its growth from here is compared.
    const u32 builds = aiMeshGeometryBuilds();
    // This is the fixture's inherited line, which takes a console command; inside the test it
    // hides the path helper above.
    EXPECT_EQ(line("AI.aiMeshRendering"), "Unknown object or method!") << "no search-map manager";

    setAiMeshRendering(true);
    EXPECT_TRUE(isAiMeshRendering());
    EXPECT_NE(aiMeshManager(), &levelMeshes) << "the drawing's own manager answers while it lives";
    setAiMeshRendering(true);
    EXPECT_EQ(aiMeshGeometryBuilds(), builds + 1);
    EXPECT_EQ(aiMeshRenderingVertexCount(), 0u) << "no object has an AI mesh here";

    setAiMeshRendering(false);
    EXPECT_FALSE(isAiMeshRendering());
    // The level's manager is still alive at this point and becomes the global one again.
    EXPECT_EQ(aiMeshManager(), &levelMeshes);
    drawAIMeshes(); // nothing to draw, no renderer: no crash
}
} // namespace
