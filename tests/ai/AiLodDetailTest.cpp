// The level of detail the players' spheres give a bot: full inside a sphere, medium within
// twice its radius, light beyond; nothing while no player has a sphere.
#include "AiTestSupport.h"

#include "AIInterfaces/AiEnumerations.h"
#include "ai/AILifecycle.h"
#include "ai/LODManager.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiLodDetailTest = aitest::AiFixtureWithoutLodManager;

TEST_F(AiLodDetailTest, TheSpheresSetTheLevelByDistance)
{
    ASSERT_EQ(line("aiSettings.createLODManager 100 2"), "LODManager created.");
    LODManager& lod = *LODManager::getInstance();
    u32 level = 7;
    EXPECT_FALSE(lod.detailAt(Vec3(500.0f, 0.0f, 0.0f), level)) << "no player, no sphere";
    EXPECT_EQ(level, 7u) << "the level stays";

    // A player with neither vehicle nor camera has his sphere at the origin.
    players().createPlayer(kv::game::KVPlayer::ClassId, "Near", 1);
    lod.step();
    ASSERT_EQ(lod.getRecords().size(), 1u);
    struct Case
    {
        f32 x;
        u32 level;
    };
    const Case cases[] = {
        {0.0f, BLLFull},     {99.9f, BLLFull},     {100.0f, BLLMedium},
        {199.9f, BLLMedium}, {200.0f, BLLLight},   {900.0f, BLLLight},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(lod.detailAt(Vec3(0.0f, 0.0f, c.x), level)) << c.x;
        EXPECT_EQ(level, c.level) << c.x;
    }

    // Switched off, the next sweep drops the spheres and the bots' levels are left alone.
    line("aiSettings.lodEnable 0");
    lod.step();
    level = BLLMedium;
    EXPECT_FALSE(lod.detailAt(Vec3(), level));
    EXPECT_EQ(level, u32(BLLMedium));
}

TEST_F(AiLodDetailTest, ARemotePlayerHasASphereOnceHisClientJoined)
{
    ASSERT_EQ(line("aiSettings.createLODManager 100 2"), "LODManager created.");
    LODManager& lod = *LODManager::getInstance();
    auto* remote = kv::game::KVPlayer::from(players().createPlayer(kv::game::KVPlayer::ClassId, "Far", 1));
    ASSERT_NE(remote, nullptr);
    remote->setRemote(true);
    lod.step();
    EXPECT_TRUE(lod.getRecords().empty()) << "still joining";
    remote->setJoined(true);
    lod.step();
    ASSERT_EQ(lod.getRecords().size(), 1u);
    EXPECT_FLOAT_EQ(lod.getRecords().begin()->second.radius, 100.0f) << "standing, without a view to zoom";
}
} // namespace
