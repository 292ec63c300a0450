#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/LODManager.h"
#include "game/Game.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiServerTest = aitest::AiServerFixture;

TEST_F(AiServerTest, TheClockAdvancesEverySimulationFrameAndStandsStillWhilePaused)
{
    ASSERT_NE(server, nullptr);
    server->simulateFrame(0.1f);
    EXPECT_EQ(getAIMain(), nullptr) << "no AI before AI.init";

    line("AI.init 0");
    AIMain* ai = getAIMain();
    ASSERT_NE(ai, nullptr);
    for (int i = 0; i < 3; ++i)
        server->simulateFrame(0.25f);
    EXPECT_FLOAT_EQ(ai->getTime(), 0.75f);
    EXPECT_FLOAT_EQ(ai->getFrameTime(), 0.25f);

    server->setGameState(kv::game::GameState::Paused);
    server->simulateFrame(0.25f);
    EXPECT_FLOAT_EQ(ai->getTime(), 0.75f) << "paused";

    server->setGameState(kv::game::GameState::Playing);
    server->simulateFrame(0.5f);
    EXPECT_FLOAT_EQ(ai->getTime(), 1.25f);

    line("AI.kill");
    server->simulateFrame(0.5f);
    EXPECT_EQ(getAIMain(), nullptr);
}

TEST_F(AiServerTest, APlayerWhoLeavesLeavesTheLevelOfDetailSweep)
{
    ASSERT_NE(server, nullptr);
    line("AI.init 0");
    const i32 first = server->createPlayer("First", 1, nullptr, Vec3(), false);
    const i32 second = server->createPlayer("Second", 2, nullptr, Vec3(), false);
    EXPECT_EQ(line("aiSettings.createLODManager 300 1"), "LODManager created.");
    LODManager& lod = *LODManager::getInstance();
    EXPECT_EQ(lod.getRecords().size(), 2u);
    server->removePlayer(second);
    EXPECT_EQ(lod.getRecords().count(second), 0u) << "the server told the manager";
    EXPECT_EQ(lod.getRecords().count(first), 1u);
    destroyLODManager();
}
} // namespace
