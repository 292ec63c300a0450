// The strategic AI as a level sets it up, read back through the console: the AI started by
// script lines, three areas in a row (side 1's base, a neutral middle with a control point,
// side 2's base), two strategies on the number of friendly areas handed to the sides, real
// bots added with "AI.addBot" whose bodies carry AI units, and AI frames of a game server.
#include "StrategicTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/StrategyManager.h"
#include "foundation/Profiler.h"
#include "foundation/Random.h"
#include "game/KVPlayer.h"
#include "game/rules/ControlPoint.h"
#include "session/server/GameServer.h"
#include "support/LogCapture.h"
#include "world/IObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace strategictest
{
namespace
{
using kv::game::KVPlayer;

// What a level's AI script runs: the settings, the AI with a strategic AI per side, the
// unit templates of the soldiers' bodies.
constexpr const char* AiScript = R"(aiSettings.setMaxNBots 8
aiSettings.setNBehaviours 4
aiSettings.setNSides 2
aiSettings.setSAIUpdateFrequency 0.5
aiSettings.setBehaviour 0 Idle
aiSettings.createBehaviourModifiers Pers
AI.init 0
AI.createSAI
AI.saiEnable 1
AITemplatePlugIn.create Unit rifleUnit
AITemplatePlugIn.setBattleStrength 0 2
AITemplatePlugIn.setStrategicStrength 0 3
AITemplatePlugIn.setStrategicStrength 1 1
AITemplate.create rifleman
AITemplate.addPlugIn rifleUnit
AITemplate.addType ITSoldier
)";

// The level's areas: 100 m squares along x, linked in a row. The camp is side 1's base,
// held by whoever stands there; the fort starts as side 2's.
constexpr const char* AreaScript = R"(aiStrategicArea.create Camp 0/0 50/50 1
aiStrategicArea.create Crossing 200/0 250/50 1
aiStrategicArea.addObjectTypeFlag ControlPoint
aiStrategicArea.create Fort 400/0 450/50 1
aiStrategicArea.setSide 2
aiStrategicArea.setActive Camp
aiStrategicArea.addNeighbour Crossing
aiStrategicArea.setActive Crossing
aiStrategicArea.addNeighbour Camp
aiStrategicArea.addNeighbour Fort
aiStrategicArea.setActive Fort
aiStrategicArea.addNeighbour Crossing
)";

// Hold while the side owns an area, Retake when it owns none.
constexpr const char* StrategyScript =
    R"(aiStrategy.createConstantCondition owning Crisp >= Friendly NumberOfFriendlyAreas 1
aiStrategy.createConstantCondition owningNone Crisp <= Friendly NumberOfFriendlyAreas 0
aiStrategy.createPrerequisite holdWhen
aiStrategy.addCondition owning
aiStrategy.createPrerequisite retakeWhen
aiStrategy.addCondition owningNone
aiStrategy.createStrategy Hold
aiStrategy.timeLimit 600
aiStrategy.setPrerequisite holdWhen
aiStrategy.createStrategy Retake
aiStrategy.timeLimit 600
aiStrategy.setPrerequisite retakeWhen
aiStrategy.completeStrategies
aiStrategy.completeConditions
AI.addSAIStrategy 1 Retake
AI.addSAIStrategy 1 Hold
AI.addSAIStrategy 2 Retake
AI.addSAIStrategy 2 Hold
)";

Vec3 inArea(i32 area, f32 offset = 0.0f)
{
    return Vec3(f32(area) * 200.0f + 40.0f + offset, 0.0f, 40.0f);
}

class StrategicSceneTest : public StrategicFixture
{
protected:
    StrategicSceneTest()
    {
        aitest::startGameClasses();
        server->setGameState(kv::game::GameState::Playing);
        clearProfileMarks();
    }
    ~StrategicSceneTest() override
    {
        for (auto& [player, body] : bodies)
        {
            if (KVPlayer* p = KVPlayer::from(player); p && p->getVehicle() == body)
                p->setVehicle(nullptr, -1);
            body->release();
        }
        if (StrategyManager* strategies = StrategyManager::getInstance()) strategies->reset();
        clearProfileMarks();
    }

    void runScript(const std::string& name, const char* text)
    {
        const std::string path = std::string(LevelPath) + "AI/" + name;
        writeData(path, text);
        line("run " + path);
    }

    // A bot of the side whose living player drives a body of the AI template "rifleman".
    AiBot* addBot(const std::string& name, i32 side, const Vec3& at)
    {
        const i32 id = server->createPlayer(name, side, nullptr, Vec3(), true);
        KVPlayer* p = KVPlayer::from(server->getPlayer(id));
        if (!p) return nullptr;
        auto* body = new worldtest::FakeVehicle(nullptr);
        body->getCameras().push_back(nullptr);
        body->occupied = true;
        body->setAbsolutePosition(at);
        AiUnit* unit = AiUnitFactory::create(getAITemplateManager()->find("rifleman"), 0, body);
        body->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->release();
        unit->initialize();
        p->setVehicle(body, 0);
        p->setAlive(true);
        bodies.emplace_back(p, body);
        const std::string index =
            line("AI.addBot " + name + " " + std::to_string(side) + " default Pers NoEquipment");
        BotManager* bots = getAIMain()->getBotManager();
        return index == "-1" ? nullptr : bots->getBot(u32(std::stoi(index)));
    }

    // AI frames until the condition holds; false when it never did.
    bool framesUntil(const std::function<bool()>& done, i32 limit = 400)
    {
        for (i32 i = 0; i < limit; ++i)
        {
            server->simulateFrame(0.1f);
            if (done()) return true;
        }
        return false;
    }

    SAI& sai(i32 side) { return *dynamic_cast<SAI*>(getAIMain()->getStrategicAI(side)); }
    std::string areaAnswer(const char* area, const std::string& query)
    {
        line(std::string("AIStrategicArea.setActive ") + area);
        return line("AIStrategicArea." + query);
    }

    std::vector<std::pair<IPlayer*, worldtest::FakeVehicle*>> bodies;
};

// The AI clock of a side whose frame budget is spent after every stage: each reading of the
// wall clock comes a second after the one before.
class OneStageACallClock final : public SAIClock
{
public:
    f64 getRealTime() override { return real += 1.0; }

private:
    f64 real = 0.0;
};

// Both sides at the pace their frame budgets give them, or one of them (the parameter) at one
// stage a call, as a loaded machine may run it: each side is waited for on what it is checked on.
class StrategicScenePace : public StrategicSceneTest, public ::testing::WithParamInterface<i32>
{
protected:
    ~StrategicScenePace() override
    {
        if (getAIMain())
            if (auto* slowed = dynamic_cast<SAI*>(getAIMain()->getStrategicAI(GetParam())))
                slowed->setClock(nullptr);
    }
    OneStageACallClock slowClock;
};

std::string paceName(const ::testing::TestParamInfo<i32>& info)
{
    return info.param == 0   ? "AtTheirOwnPace"
           : info.param == 1 ? "SideOneOneStageACall"
                             : "SideTwoOneStageACall";
}

INSTANTIATE_TEST_SUITE_P(Sides, StrategicScenePace, ::testing::Values(0, 1, 2), paceName);

TEST_P(StrategicScenePace, SidesFollowTheirAreasThroughTheConsole)
{
    runScript("AIInit.con", AiScript);
    lines("ObjectTemplate.create ControlPoint crossing_flag");
    world::IObject* flag = aitest::placeObject("crossing_flag", inArea(1, 10.0f));
    kv::game::KVControlPoint* point = kv::game::KVControlPoint::from(flag);
    ASSERT_NE(point, nullptr);
    runScript("StrategicAreas.con", AreaScript);
    runScript("Strategies.con", StrategyScript);
    globalRandomGenerator.setState(4242);

    ASSERT_NE(getAIMain(), nullptr);
    ASSERT_NE(dynamic_cast<SAI*>(getAIMain()->getStrategicAI(1)), nullptr);
    ASSERT_NE(dynamic_cast<SAI*>(getAIMain()->getStrategicAI(2)), nullptr);
    if (GetParam() != 0) sai(GetParam()).setClock(&slowClock);
    EXPECT_EQ(line("AI.listSAIStrategies 1"), "0 Retake\n1 Hold\n");
    EXPECT_EQ(line("AI.listSAIStrategies 2"), line("AI.listSAIStrategies 1"));
    EXPECT_EQ(line("AI.getActiveStrategy 1"), "Retake") << "the first entry until a choice";

    // Two side-1 bots in the camp, one side-2 bot in the fort.
    AiBot* first = addBot("Able", 1, inArea(0));
    AiBot* second = addBot("Baker", 1, inArea(0, 5.0f));
    AiBot* enemy = addBot("Xray", 2, inArea(2));
    ASSERT_TRUE(first && second && enemy);
    EXPECT_EQ(sai(1).getUnitArea(i32(first->getIndex())), -22) << "adopted by the next unit update only";

    // The cycles adopt and place the bots, count the areas and choose the strategies.
    EXPECT_EQ(areaAnswer("Camp", "getStatus 1"), "Neutral");
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Camp", "getNumberOfPresentUnits 1") == "2"; }));
    EXPECT_EQ(sai(1).getUnitArea(i32(second->getIndex())), 0);
    EXPECT_EQ(areaAnswer("Fort", "getNumberOfPresentUnits 1"), "0");
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Fort", "getNumberOfPresentUnits 2") == "1"; }));
    ASSERT_TRUE(framesUntil([&] { return line("AI.getActiveStrategy 1") == "Hold"; }));
    ASSERT_TRUE(framesUntil([&] { return line("AI.getActiveStrategy 2") == "Hold"; }));
    EXPECT_EQ(areaAnswer("Camp", "getStatus 1"), "Owned") << "only side-1 units stand there";
    EXPECT_EQ(areaAnswer("Camp", "getStatus 2"), "Neutral") << "side 2 has seen none of them";
    EXPECT_EQ(areaAnswer("Fort", "getStatus 1"), "Hostile");
    // The distribution, a few stages after the choice, offers both; they still count as present.
    const auto offered = [&]
    {
        return std::stoi(areaAnswer("Camp", "getNumberOfAvailableAttackers 1")) +
               std::stoi(areaAnswer("Camp", "getNumberOfAvailableDefenders 1")) +
               std::stoi(areaAnswer("Camp", "getNumberOfAssignedUnits 1"));
    };
    EXPECT_TRUE(framesUntil([&] { return offered() == 2; })) << offered();
    EXPECT_EQ(areaAnswer("Camp", "getNumberOfPresentUnits 1"), "2");
    EXPECT_EQ(areaAnswer("Crossing", "getStatus 1"), "Neutral") << "nobody holds its point";
    // Each cycle ends at the artillery stage (12) or the stage without friendly areas (14).
    EXPECT_TRUE(framesUntil(
        [&]
        {
            const std::string mark = getProfileMark(1) ? getProfileMark(1) : "";
            return mark == "SAI::distributeArtillery End" || mark == "SAI::distributeWNA End";
        }));

    // The crossing follows its control point's owner, whoever stands there.
    point->setTeam(1);
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Crossing", "getStatus 1") == "Owned"; }));
    EXPECT_TRUE(framesUntil([&] { return areaAnswer("Crossing", "getStatus 2") == "Hostile"; }));
    point->setTeam(2);
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Crossing", "getStatus 1") == "Hostile"; }));

    // Side 2 takes the camp: its bots stand there, side 1's die and their bodies lie empty.
    AiBot* third = addBot("Yankee", 2, inArea(0, 10.0f));
    ASSERT_NE(third, nullptr);
    // Side 1 has seen it: its entry of the unit is filed in side 1's grids.
    ASSERT_NE(AiUnit::of(bodies.back().second)->getEntry(1), NoAiHandle);
    for (const char* name : {"Able", "Baker"})
    {
        KVPlayer* p = KVPlayer::from(players().findPlayer(name));
        ASSERT_TRUE(server->killPlayerById(p->getPlayerId()));
        for (auto& [player, body] : bodies)
            if (player == p) body->occupied = false;
    }
    EXPECT_EQ(areaAnswer("Camp", "getNumberOfPresentUnits 1"), "0") << "dead units leave the area at once";
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Camp", "getStatus 1") == "Hostile"; }));
    EXPECT_TRUE(framesUntil([&] { return areaAnswer("Camp", "getNumberOfPresentUnits 2") == "1"; }));
    ASSERT_TRUE(framesUntil([&] { return line("AI.getActiveStrategy 1") == "Retake"; }))
        << "side 1 owns no area";
    EXPECT_EQ(line("AI.getActiveStrategy 2"), "Hold");

    // A forced strategy wins whatever the areas say.
    EXPECT_EQ(line("aiStrategy.forceStrategy Hold 1"), "Strategy is activated : Hold");
    ASSERT_TRUE(framesUntil([&] { return line("AI.getActiveStrategy 1") == "Hold"; }));
    for (i32 i = 0; i < 30; ++i)
        server->simulateFrame(0.1f);
    EXPECT_EQ(line("AI.getActiveStrategy 1"), "Hold");
}

TEST_F(StrategicSceneTest, BadStrategyLinesAreLoggedAndSurvived)
{
    runScript("AIInit.con", AiScript);
    runScript("StrategicAreas.con", AreaScript);
    lines("aiStrategy.createStrategy Hold");
    testsupport::LogCapture log;
    struct Case
    {
        const char* line;
        const char* logged;
    };
    const Case cases[] = {
        {"AI.addSAIStrategy 1 Nobody", "no strategy \"Nobody\""},
        {"AI.addSAIStrategy 3 Hold", "side 3 has no strategic AI"},
        {"AI.addSAIStrategy 0 Hold", "side 0 has no strategic AI"},
        {"AI.addSAIStrategy -1 Hold", "side -1 has no strategic AI"},
        {"AI.addSAIStrategy 70000 Hold", "side 70000 has no strategic AI"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(line(c.line), "") << c.line;
        EXPECT_TRUE(log.contains(c.logged)) << c.line;
    }
    EXPECT_EQ(line("AI.listSAIStrategies 1"), "");
    EXPECT_EQ(line("AI.listSAIStrategies 2"), "");
    for (const char* query : {"AI.getActiveStrategy 3", "AI.getActiveStrategy -1", "AI.listSAIStrategies 9"})
        EXPECT_EQ(line(query), "0") << query;
    EXPECT_EQ(line("aiStrategy.forceStrategy Hold 3"), "Side must be 1 or 2, current side: 3");
    EXPECT_EQ(line("aiStrategy.forceStrategy Nobody 1"), "No active strategy chosen : Nobody");

    // The sides still run their cycles without strategies.
    line("AI.addSAIStrategy 1 Hold");
    AiBot* bot = addBot("Able", 1, inArea(0));
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(framesUntil([&] { return line("AI.getActiveStrategy 1") == "Hold"; }));
    ASSERT_TRUE(framesUntil([&] { return areaAnswer("Camp", "getNumberOfPresentUnits 1") == "1"; }));
    EXPECT_EQ(line("AI.getActiveStrategy 2"), "0");
}
} // namespace
} // namespace strategictest
