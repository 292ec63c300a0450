// Rendering settings: view distance and fog, the AI distance, colour packing, the sun.
#include "FakeSubsystems.h"

#include "KVMainNewRend/GraphicsSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace graphicstest
{
using kv::GraphicsSettings;
using vesk::tyr3::Vec3;

namespace
{
// An AI level is current; the fake AI records the view distance it is given.
class GraphicsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        game = new apptest::FakeGame;
        game->aiLevel = true;
        kv::setCurrentGame(game);
    }
    void TearDown() override { kv::setCurrentGame(nullptr); }
    apptest::SubsystemScope scope;
    apptest::FakeAI ai;
    kv::ScopedSubsystem<kv::IAISettingsService, kv::NullAISettingsService> installed{&ai};
    apptest::FakeGame* game = nullptr;
    GraphicsSettings s;
};
} // namespace

TEST_F(GraphicsSettingsTest, ViewDistanceSetsTheFog)
{
    struct Case
    {
        float distance, start, end;
    };
    for (const Case& c : {Case{200, 50, 200}, Case{300, 25, 250}, Case{100, 25, 100}, Case{500, 75, 450}})
    {
        s.setViewDistance(c.distance, {});
        EXPECT_FLOAT_EQ(s.getViewDistance(), c.distance);
        EXPECT_FLOAT_EQ(s.getFogStart(), c.start) << c.distance;
        EXPECT_FLOAT_EQ(s.getFogEnd(), c.end) << c.distance;
    }
    EXPECT_EQ(ai.viewDistance, -1.0f); // the view distance setter leaves the AI alone
}

TEST_F(GraphicsSettingsTest, FogBoundsAndTheAiDistance)
{
    s.setViewDistance(400, {}); // fog 50 .. 350
    s.setFogStart(400);         // equal to the view distance: refused
    s.setFogStart(350);         // equal to the fog end: refused
    s.setFogStart(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.getFogStart(), 50);
    EXPECT_EQ(ai.viewDistance, -1.0f);

    s.setFogEnd(300);
    EXPECT_FLOAT_EQ(s.getFogEnd(), 300);
    s.setFogStart(100);
    EXPECT_NEAR(ai.viewDistance, 301.0f, 1e-3f);
    s.setFogStart(0);
    EXPECT_NEAR(ai.viewDistance, 268.0f, 1e-3f);
    s.setFogStart(-400);
    EXPECT_NEAR(ai.viewDistance, 200.0f, 1e-3f); // 136 raised to V / 2
    s.setFogEnd(-500);                           // below the fog start: accepted
    EXPECT_FLOAT_EQ(s.getFogEnd(), -500);
    s.setFogEnd(400); // not below the view distance
    EXPECT_FLOAT_EQ(s.getFogEnd(), -500);

    game->aiLevel = false;
    ai.viewDistance = -1.0f;
    s.setFogEnd(200);
    EXPECT_EQ(ai.viewDistance, -1.0f);
}

TEST_F(GraphicsSettingsTest, ColoursArePackedWithoutClamping)
{
    s.setFogColor(Vec3(1, 0.5f, 0));
    EXPECT_EQ(s.fogColor.value, 0x00FF7F00u);
    const Vec3 back = s.getFogColor();
    EXPECT_FLOAT_EQ(back.x, 1.0f);
    EXPECT_FLOAT_EQ(back.y, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.z, 0.0f);
    EXPECT_EQ(kv::packColor(Vec3(1.5f, 0, 0)), 126u << 16); // only the low eight bits
    s.setGlobalAmbientColor(0, 0, 1);
    EXPECT_EQ(s.ambientColor.value, 0x000000FFu);
    s.setDiffuseColor(Vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(s.getDiffuseColor(), Vec3(0.25f, 0.5f, 0.75f));
}

TEST_F(GraphicsSettingsTest, SunDirectionIsNegatedAndNormalised)
{
    EXPECT_EQ(kv::sunLightDirection(Vec3(0, -1, 0)), Vec3(0, 1, 0));
    EXPECT_EQ(kv::sunLightDirection(Vec3(0, 0, 0)), Vec3(0, 0, 0));
    const Vec3 d = kv::sunLightDirection(Vec3(3, 0, 4));
    EXPECT_FLOAT_EQ(d.x, -0.6f);
    EXPECT_FLOAT_EQ(d.z, -0.8f);
}

TEST_F(GraphicsSettingsTest, Defaults)
{
    EXPECT_FLOAT_EQ(s.getViewDistance(), 500);
    EXPECT_FLOAT_EQ(s.getFogStart(), 75);
    EXPECT_FLOAT_EQ(s.getFogEnd(), 500);
    EXPECT_EQ(s.fogColor.value, 0xFFFFFFFFu);
    EXPECT_EQ(s.sunLight.range, 1000.0f);
    EXPECT_EQ(s.numberOfActiveShadows, 10);
    EXPECT_EQ(s.coverPlaneRemovalHeight, 150);
}
} // namespace graphicstest
