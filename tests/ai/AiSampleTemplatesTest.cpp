/*
 * Runs a server through a whole level load and then inspects what the level's AI scripts left in
 * the template managers. The game classes are started and the test files installed before the
 * load. A log capture opened just before the load turns each error line into a test failure, and
 * the lookups afterwards check templates by name, by kit kind and by source script.
 */
#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AITemplateManagers.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <list>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiSampleTemplatesTest : public aitest::AiServerFixture
{
protected:
    // A derived destructor body runs before the base's, so the level-of-detail manager goes while
    // the server fixture still stands.
    ~AiSampleTemplatesTest() override { destroyLODManager(); }
};

TEST_F(AiSampleTemplatesTest, TheSampleLevelsAiTemplatesLoadWhole)
{
    ASSERT_NE(server, nullptr);
    // The game's classes, as the program has them: the tank's cannon and its shells too.
    aitest::startGameClasses();
    worldtest::installTestFiles(KV_DATA_DIR);
    server->setIsAiLevel(true);
    testsupport::LogCapture log;
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");

    // Every line read: every plug-in added, the rifle and a kit for every kind.
    for (const std::string& text : log.texts(LogError))
        ADD_FAILURE() << text;
    ASSERT_NE(getAITemplateManager(), nullptr);
    const AITemplate* soldier = getAITemplateManager()->find("kv_soldier");
    const AITemplate* tank = getAITemplateManager()->find("Tank");
    const AITemplate* car = getAITemplateManager()->find("Car");
    ASSERT_TRUE(soldier && tank && car);
    // The mask has one bit for each plug-in kind: 0x3E is bits 1 to 5, so the soldier lacks the
    // kind of bit 0 that Tank and Car have in 0x3F.
    EXPECT_EQ(soldier->getPlugInMask(), 0x3Eu);
    EXPECT_EQ(tank->getPlugInMask(), 0x3Fu);
    EXPECT_EQ(car->getPlugInMask(), 0x3Fu);
    ASSERT_NE(getWeaponTemplateManager()->find("kv_rifle"), nullptr);
    EXPECT_EQ(getWeaponTemplateManager()->find("kv_rifle")->getStrength(CSTInfantry), 40);
    // The medic kit's pack heals soldiers.
    const WeaponTemplate* pack = getWeaponTemplateManager()->find("MedPack");
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->healing);
    EXPECT_GT(pack->getStrength(CSTInfantry), 0);
    for (kv::KitType kind : {kv::KTScout, kv::KTAssault, kv::KTAT, kv::KTMedic, kv::KTEngineer})
        EXPECT_NE(getKitTemplateManager()->getByKitType(kind), nullptr) << kind;
    std::list<std::string> scripts;
    getAITemplateManager()->listScriptFiles(scripts);
    // A script is listed once however many templates it creates, so the three templates found
    // above still give one file.
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts.front().find("objects/ai/Templates.con"), std::string::npos);
}
} // namespace
