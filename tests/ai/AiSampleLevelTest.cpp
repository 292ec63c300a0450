#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "ai/BehaviourRegistry.h"
#include "ai/LODManager.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiSampleLevelTest : public aitest::AiServerFixture
{
protected:
    ~AiSampleLevelTest() override { destroyLODManager(); }
};

TEST_F(AiSampleLevelTest, TheSampleLevelsAiScriptSetsUpTheAiOnAnAiLevel)
{
    ASSERT_NE(server, nullptr);
    worldtest::installTestFiles(KV_DATA_DIR);
    server->setIsAiLevel(true);
    testsupport::LogCapture log;
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    EXPECT_TRUE(log.contains("AIMain initiated."));
    ASSERT_NE(getAIMain(), nullptr);
    EXPECT_TRUE(kv::session::serverRuleHooks().aiActive());
    const std::string behaviours = "  Avoid, HasGenerator=FALSE\n  MoveTo, HasGenerator=FALSE\n"
                                   "  Fire, HasGenerator=FALSE\n  Idle, HasGenerator=FALSE\n";
    const std::string soldierBehaviours = "  Avoid, HasGenerator=FALSE\n  MoveTo, HasGenerator=FALSE\n"
                                          "  Fire, HasGenerator=TRUE\n  Idle, HasGenerator=FALSE\n";
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: 2\nMaximum number of bots: 8\nNumber of behaviours: 4\n"
              "World size (x,z): (512, 512)\nVehicle 'kv_soldier'\n{\n" +
                  soldierBehaviours + "Vehicle 'Tank'\n{\n" + behaviours);
    ASSERT_NE(BehaviourRegistry::getInstance(), nullptr);
    EXPECT_NE(BehaviourRegistry::getInstance()->findCurve("FadeOut"), nullptr);
    ASSERT_NE(LODManager::getInstance(), nullptr);
    EXPECT_EQ(LODManager::getInstance()->getLodDistance(), 400.0f);
    EXPECT_EQ(getAIMain()->getSearchMapAxes()[0].bits, 9u);
    line("aiSettings.activeBehaviourModifiers Assault");
    EXPECT_EQ(line("aiSettings.listBehaviourModifiers"),
              "Avoid = 1.000000\nMoveTo = 1.200000\nFire = 1.200000\nIdle = 0.600000\n");
    for (i32 side : {1, 2})
    {
        EXPECT_NE(getAISettings()->getStandardPersonality(side), nullptr) << side;
        EXPECT_NE(getAISettings()->getStandardMoralAdmin(side), nullptr) << side;
    }
}

TEST_F(AiSampleLevelTest, ALevelWithoutAiLeavesTheAiScriptsOut)
{
    ASSERT_NE(server, nullptr);
    worldtest::installTestFiles(KV_DATA_DIR);
    server->setIsAiLevel(false);
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    EXPECT_EQ(getAIMain(), nullptr);
    EXPECT_EQ(line("aiSettings.getVehicle 0"), "");
}
} // namespace
