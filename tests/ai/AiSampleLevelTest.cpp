#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AITemplateManagers.h"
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
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: 2\nMaximum number of bots: 8\nNumber of behaviours: 4\n"
              "World size (x,z): (512, 512)\nVehicle 'kv_soldier'\n{\n" +
                  behaviours + "Vehicle 'Tank'\n{\n" + behaviours);
    ASSERT_NE(BehaviourRegistry::getInstance(), nullptr);
    EXPECT_NE(BehaviourRegistry::getInstance()->findCurve("FadeOut"), nullptr);
    ASSERT_NE(LODManager::getInstance(), nullptr);
    EXPECT_EQ(LODManager::getInstance()->getLodDistance(), 400.0f);
    EXPECT_EQ(getAIMain()->getSearchMapAxes()[0].bits, 9u);

    // The level's AI templates: every plug-in added, the rifle and a kit for every kind.
    for (const std::string& text : log.texts(LogError))
        ADD_FAILURE() << text;
    const AITemplate* soldier = getAITemplateManager()->find("kv_soldier");
    const AITemplate* tank = getAITemplateManager()->find("Tank");
    ASSERT_TRUE(soldier && tank);
    EXPECT_EQ(soldier->getPlugInMask(), 0x3Eu);
    EXPECT_EQ(tank->getPlugInMask(), 0x3Fu);
    ASSERT_NE(getWeaponTemplateManager()->find("kv_rifle"), nullptr);
    EXPECT_EQ(getWeaponTemplateManager()->find("kv_rifle")->getStrength(CSTInfantry), 40);
    for (kv::KitType kind : {kv::KTScout, kv::KTAssault, kv::KTAT, kv::KTMedic, kv::KTEngineer})
        EXPECT_NE(getKitTemplateManager()->getByKitType(kind), nullptr) << kind;
    std::list<std::string> scripts;
    getAITemplateManager()->listScriptFiles(scripts);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts.front().find("objects/ai/Templates.con"), std::string::npos);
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
