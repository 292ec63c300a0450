/*
 * Loads the sample level on a server and checks what its AI scripts leave behind: settings,
 * behaviours for each vehicle type, plan interpreters, the level-of-detail manager and a strategic
 * AI for each side. Two tests read the shipped data as it is. The other two work on a temporary
 * copy in which single lines are changed before the level loads, to see that a level not marked
 * for AI starts none and that a damaged line does not stop the lines after it.
 */
#include "AiTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AITemplateManagers.h"
#include "ai/BehaviourRegistry.h"
#include "ai/LODManager.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/plan/EntryVehicleMove.h"
#include "ai/planbuilders/BBPAvoidCollision3d.h"
#include "ai/planbuilders/BBPAvoidCollisionInfantery.h"
#include "ai/planbuilders/BBPFire3d.h"
#include "ai/planbuilders/BBPRoam.h"
#include "ai/planbuilders/BBPTakeCover3d.h"
#include "ai/strategic/SAIMap.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiSampleLevelTest : public aitest::AiServerFixture
{
protected:
    // The level's scripts create the level-of-detail manager, and it is removed here so that it
    // does not last into the next test.
    ~AiSampleLevelTest() override { destroyLODManager(); }

    // A copy of the shipped data, the game's files from now on.
    void useDataCopy()
    {
        // The copy keeps the edits of replaceLine away from the shipped files. It has to be in
        // place before replaceLine reads from it and before the level loads.
        std::filesystem::copy(KV_DATA_DIR, copy.path(), std::filesystem::copy_options::recursive);
        worldtest::installTestFiles(copy.path());
    }
    // Replaces the first `line` of the copy's file by `by`.
    void replaceLine(const std::string& file, const std::string& line, const std::string& by)
    {
        std::string text = copy.read(file);
        const std::size_t at = text.find(line);
        // A failed ASSERT leaves just this helper, not the calling test; the file then stays
        // unchanged and the test goes on.
        ASSERT_NE(at, std::string::npos) << line;
        // Works on plain text, not on whole lines, so callers include the newline in what they
        // pass. An empty replacement then removes the line without leaving a blank one.
        text.replace(at, line.size(), by);
        copy.write(file, text);
    }

    testsupport::TempDir copy{"kvailevel"};
};

TEST_F(AiSampleLevelTest, TheSampleLevelsAiScriptSetsUpTheAiOnAnAiLevel)
{
    ASSERT_NE(server, nullptr);
    worldtest::installTestFiles(KV_DATA_DIR);
    // The level's Init.con marks it an AI level before the object scripts are read.
    server->setIsAiLevel(false);
    // Has to exist before the level loads, because the message it is asked for is written during
    // loading.
    testsupport::LogCapture log;
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    EXPECT_TRUE(log.contains("AIMain initiated."));
    ASSERT_NE(getAIMain(), nullptr);
    EXPECT_TRUE(kv::session::serverRuleHooks().aiActive());
    // In id order: the position of a name here is its behaviour id, and the strings of ones and
    // zeros further down are indexed the same way.
    const char* const names[] = {"Avoid", "MoveTo",    "Fire",   "Idle",  "BailOut",    "MoveToFixed",
                                 "Roam",  "TakeCover", "Change", "Scout", "MedicAssist"};
    // The script files behaviours, not generators: the report has none.
    std::string behaviours;
    for (const char* name : names)
        behaviours += std::string("  ") + name + ", HasGenerator=FALSE\n";
    // The report lists all eleven behaviours under each vehicle, whether or not the vehicle has
    // them, so what is really filed needs the separate check below.
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: 5\nMaximum number of bots: 8\nNumber of behaviours: 11\n"
              "World size (x,z): (512, 512)\nVehicle 'kv_soldier'\n{\n" +
                  behaviours + "Vehicle 'Tank'\n{\n" + behaviours + "Vehicle 'Car'\n{\n" + behaviours +
                  "Vehicle 'Plane'\n{\n" + behaviours + "Vehicle 'Boat'\n{\n" + behaviours);
    ASSERT_NE(BehaviourRegistry::getInstance(), nullptr);
    // Which behaviours each vehicle type has, in id order (1: filed), and Idle the default of all.
    const char* const filed[] = {"11110111111", "11111111010", "01010100000", "11110111000", "01010100000"};
    // Looked up by name; by its place in the list the id is 3, a column that holds 1 in each row
    // above.
    const i32 idle = BehaviourRegistry::getInstance()->getBehaviourId("Idle");
    for (i32 vehicle : {0, 1, 2, 3, 4})
    {
        for (i32 b = 0; b < 11; ++b)
        {
            // Confirms the column order before the next check relies on it. In the last row,
            // "01010100000", the ones stand at 1, 3 and 5, so the boat has MoveTo, Idle and
            // MoveToFixed.
            ASSERT_EQ(BehaviourRegistry::getInstance()->getBehaviourName(u32(b)), names[b]);
            EXPECT_EQ(getAISettings()->getBehaviour(vehicle, b) != nullptr, filed[vehicle][b] == '1')
                << getAISettings()->getVehicle(vehicle) << " " << names[b];
        }
        EXPECT_NE(getAISettings()->getDefaultBehaviour(vehicle), nullptr) << vehicle;
        // Compares pointers: the default is the very object filed as Idle, not a second one like
        // it.
        EXPECT_EQ(getAISettings()->getDefaultBehaviour(vehicle), getAISettings()->getBehaviour(vehicle, idle))
            << vehicle;
    }
    EXPECT_NE(BehaviourRegistry::getInstance()->findCurve("FadeOut"), nullptr);
    // The soldier's interpreter runs the go-to-waypoint plan: its wrapper, sequence, pose and
    // move at full detail.
    BAPInterpreter* soldier = getAISettings()->getInterpreter(0);
    ASSERT_NE(soldier, nullptr);
    // The allowed types form a bit mask with one bit per statement type. The sequence appears in
    // this list but not in the next, which asks for entries: it is checked as a permitted node of
    // the plan.
    for (BAPStatementType type : {BAPSTInfoWrapper, BAPSTSerial, BAPSTSoldierPose, BAPSTMoveTo})
        EXPECT_TRUE(soldier->getAllowedTypes(BLLFull) & (1u << type)) << type;
    for (BAPStatementType type : {BAPSTInfoWrapper, BAPSTSoldierPose, BAPSTMoveTo})
        EXPECT_NE(soldier->getEntry(type, BLLFull), nullptr) << type;
    // The tank's and the car's interpreters run the ground go-to-waypoint plan: its wrapper,
    // the parallel move and look-ahead, each with the vehicle's own drive entry.
    BAPInterpreter* tank = getAISettings()->getInterpreter(1);
    BAPInterpreter* car = getAISettings()->getInterpreter(2);
    ASSERT_TRUE(tank && car);
    for (BAPInterpreter* vehicle : {tank, car})
    {
        EXPECT_TRUE(vehicle->getAllowedTypes(BLLFull) & (1u << BAPSTParallel));
        for (BAPStatementType type :
             {BAPSTInfoWrapper, BAPSTMoveTo, BAPSTMoveToObject, BAPSTLookAt, BAPSTResetControls})
            EXPECT_NE(vehicle->getEntry(type, BLLFull), nullptr) << type;
    }
    // Tank and car answer the same statement type with different classes, so a non-null entry is
    // not enough; the casts tell whose drive code was filed.
    EXPECT_NE(dynamic_cast<EntryTankMoveTo*>(tank->getEntry(BAPSTMoveTo, BLLFull)), nullptr);
    EXPECT_NE(dynamic_cast<EntryTankMoveToObject*>(tank->getEntry(BAPSTMoveToObject, BLLFull)), nullptr);
    EXPECT_NE(dynamic_cast<EntryCarMoveTo*>(car->getEntry(BAPSTMoveTo, BLLFull)), nullptr);
    EXPECT_NE(dynamic_cast<EntryCarMoveToObject*>(car->getEntry(BAPSTMoveToObject, BLLFull)), nullptr);
    ASSERT_NE(LODManager::getInstance(), nullptr);
    EXPECT_EQ(LODManager::getInstance()->getLodDistance(), 400.0f);
    // Nine bits count 512 positions, the same number as the world size in the report above.
    EXPECT_EQ(getAIMain()->getSearchMapAxes()[0].bits, 9u);
    EXPECT_TRUE(getAISettings()->isRespawnAllowed());
    line("aiSettings.activeBehaviourModifiers Assault");
    // One line per behaviour in id order, with those at 1.0 listed too.
    EXPECT_EQ(line("aiSettings.listBehaviourModifiers"),
              "Avoid = 1.000000\nMoveTo = 1.200000\nFire = 1.200000\nIdle = 0.600000\nBailOut = 1.000000\n"
              "MoveToFixed = 1.200000\nRoam = 1.000000\nTakeCover = 0.800000\nChange = 1.000000\n"
              "Scout = 0.600000\nMedicAssist = 1.200000\n");
    for (i32 side : {1, 2})
    {
        EXPECT_NE(getAISettings()->getStandardPersonality(side), nullptr) << side;
        EXPECT_NE(getAISettings()->getStandardMoralAdmin(side), nullptr) << side;
        EXPECT_NE(getAIMain()->getStrategicAI(side), nullptr) << side << ": sends the side's bots to spawn";
        ASSERT_NE(getAIMain()->getStrategicAI(side)->getMap(), nullptr);
        EXPECT_EQ(getAIMain()->getStrategicAI(side)->getMap()->getThresholdSpeed(), 10.0f)
            << side << ": the tank and the car attack fast, a soldier does not";
    }
}

// The plane attacks, breaks away, swerves and roams with the aircraft builders, the soldier steps
// aside with his own; the plane's interpreter runs every action and flow node of their plans.
TEST_F(AiSampleLevelTest, ThePlaneAndTheSoldierHaveTheirOwnBuildersAndThePlaneRunsTheirPlans)
{
    ASSERT_NE(server, nullptr);
    worldtest::installTestFiles(KV_DATA_DIR);
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    ASSERT_NE(getAIMain(), nullptr);
    ASSERT_NE(BehaviourRegistry::getInstance(), nullptr);
    IAISettings* settings = getAISettings();
    struct Case
    {
        const char* vehicle;
        const char* behaviour;
        bool (*builds)(PlanBuilderBase*);
    };
    // Lambdas without captures convert to plain function pointers, which lets a row carry its own
    // type check. dynamic_cast on a null builder gives null, so a missing builder fails the row
    // just as a wrong one does.
    const Case cases[] = {
        {"Plane", "Fire", [](PlanBuilderBase* b) { return dynamic_cast<BBPFire3d*>(b) != nullptr; }},
        {"Plane", "TakeCover", [](PlanBuilderBase* b) { return dynamic_cast<BBPTakeCover3d*>(b) != nullptr; }},
        {"Plane", "Avoid", [](PlanBuilderBase* b) { return dynamic_cast<BBPAvoidCollision3d*>(b) != nullptr; }},
        {"Plane", "Roam", [](PlanBuilderBase* b) { return dynamic_cast<BBPRoam3d*>(b) != nullptr; }},
        {"kv_soldier", "Avoid",
         [](PlanBuilderBase* b) { return dynamic_cast<BBPAvoidCollisionInfantery*>(b) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.vehicle) + " " + c.behaviour);
        // Behaviours are kept per vehicle type, which is why Avoid appears twice in the table with
        // different builders. The cast gives null both for a behaviour that is not filed and for
        // one of another class.
        auto* behaviour = dynamic_cast<BehaviourBase*>(
            settings->getBehaviour(settings->getVehicleIndex(c.vehicle),
                                   BehaviourRegistry::getInstance()->getBehaviourId(c.behaviour)));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_TRUE(c.builds(behaviour->getPlanBuilder()));
    }
    BAPInterpreter* plane = settings->getInterpreter(settings->getVehicleIndex("Plane"));
    ASSERT_NE(plane, nullptr);
    // Actions need an entry that carries them out, so these types are asked for by entry.
    for (BAPStatementType type : {BAPSTAimAt, BAPSTTrigger, BAPSTTriggerContinously, BAPSTMoveTo, BAPSTMoveToObject,
                                  BAPSTMoveToDirection, BAPSTResetControls, BAPSTInfoWrapper})
        EXPECT_NE(plane->getEntry(type, BLLFull), nullptr) << type;
    // For these types the test asks just for the permission bit, not for an entry.
    for (BAPStatementType type : {BAPSTParallel, BAPSTSerial, BAPSTIf, BAPSTWhile, BAPSTWeaponWrapper,
                                  BAPSTChangeWeapon, BAPSTICTurnLock})
        EXPECT_TRUE(plane->getAllowedTypes(BLLFull) & (1u << type)) << type;
}

TEST_F(AiSampleLevelTest, ALevelWithoutAiLeavesTheAiScriptsOut)
{
    ASSERT_NE(server, nullptr);
    // A copy of the level whose Init.con does not mark it.
    useDataCopy();
    // Takes the marking line out altogether; the flag is then cleared on the server as well, so
    // nothing but the level's own script could set it.
    replaceLine("Kv2031/Levels/Sample/Init.con", "game.isAiLevel 1\n", "");
    server->setIsAiLevel(false);
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    EXPECT_FALSE(server->isAiLevel());
    EXPECT_EQ(getAIMain(), nullptr);
    // An empty answer, not "Unknown object or method!", so the settings object exists but no
    // script has named a vehicle in it.
    EXPECT_EQ(line("aiSettings.getVehicle 0"), "");
}

// Damaged lines in the level's AI scripts (a plug-in that does not exist, a setting value that
// does not read, an unknown command) are each logged once, and every other line still runs:
// the AI starts and the templates after them exist.
TEST_F(AiSampleLevelTest, DamagedLinesInTheAiScriptsAreLoggedAndTheRestRuns)
{
    ASSERT_NE(server, nullptr);
    useDataCopy();
    // The bad line goes in front of the good one, which shows that a failure does not keep the
    // next line from running.
    replaceLine("Kv2031/Levels/Sample/objects/ai/Templates.con", "AITemplate.addPlugIn kv_soldier_mobile\n",
                "AITemplate.addPlugIn kv_no_such_plugin\nAITemplate.addPlugIn kv_soldier_mobile\n");
    const std::string settings = "Kv2031/Levels/Sample/objects/ai/AISettings.con";
    // The unreadable value and the unknown command both come before the original line, so the
    // number of sides is still set properly in the end.
    replaceLine(settings, "aiSettings.setNSides 2\n",
                "aiSettings.setNSides two\naiSettings.noSuchSetting 1\naiSettings.setNSides 2\n");
    testsupport::LogCapture log;
    server->loadLevel("Kv2031/Levels/Sample/", "GameTypes/Conquest.con", "host");
    // Counts the messages that contain both texts. A comparison adds 1 or 0 to the total, so a
    // result of 1 means that the fault was logged and not repeated.
    const auto linesWith = [&](const std::string& a, const std::string& b)
    {
        int lines = 0;
        for (const auto& m : log.messages())
            lines += m.text.find(a) != std::string::npos && m.text.find(b) != std::string::npos;
        return lines;
    };
    // The message has to name the template next to the missing plug-in, so that the damaged place
    // can be found.
    EXPECT_EQ(linesWith("kv_no_such_plugin", "kv_soldier"), 1);
    EXPECT_EQ(linesWith("setNSides", "\"two\""), 1);
    EXPECT_EQ(linesWith(settings, "Unknown object or method"), 1);
    EXPECT_TRUE(log.contains("AIMain initiated."));
    ASSERT_NE(getAITemplateManager(), nullptr);
    // Includes the template that got the bad plug-in line: it still has to exist, along with the
    // others.
    for (const char* name : {"kv_soldier", "Tank", "Car", "House", "Crate"})
        EXPECT_NE(getAITemplateManager()->find(name), nullptr) << name;
    EXPECT_EQ(line("aiSettings.getVehicle 1"), "Tank");
}
} // namespace
