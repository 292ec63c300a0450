// The AI's console objects as the scripts see them: every member's signature, form and rights
// in registration order, the singletons the start-up makes, and the answers of an AI script
// that uses every plug-in type and each template console.
#include "AiTestSupport.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IBehaviour.h"
#include "ai/AILifecycle.h"
#include "ai/AIRegistry.h"
#include "ai/AITemplateManagers.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotQueries.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"
#include "ai/LODManager.h"
#include "console/ConsoleRegistry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The tests drive the AI through console text: line runs one command and hands back its answer,
// lines runs several separated by newlines. No LOD manager exists when a test starts, which is why
// aiSettings.lodEnable counts as an unknown member until a script has run createLODManager.
class AiConsoleTest : public aitest::AiFixtureWithoutLodManager
{
protected:
    // One command with the answer it must give. Both pointers refer to string literals in the
    // calling test, so nothing is owned or copied here.
    struct Step
    {
        const char* line;
        const char* answer; // null: the console finds no such member now
    };
    // Runs the steps in order against one console, so whatever a step creates or makes active is
    // what the next steps work on. A mismatch is recorded and the run goes on. One broken create
    // can therefore bring a row of failures behind it, and the first one reported is the one to
    // look at.
    void play(std::initializer_list<Step> steps)
    {
        // A null answer stands for the console's fixed text for a member it can't resolve. That is
        // different from an empty answer, which means the member was found and printed nothing.
        // The command is added to the failure message because the answers alone would not tell
        // which step went wrong.
        for (const Step& s : steps)
            EXPECT_EQ(line(s.line), s.answer ? s.answer : "Unknown object or method!") << s.line;
    }
};

std::string lowered(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char above 127 may be negative.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "name: result (arguments) counts" for methods, "... property" or "... read-only" for the
// property forms, each member of the object in registration order. A member that is not
// privileged says so.
std::vector<std::string> signatures(const std::string& object)
{
    std::vector<std::string> out;
    // The registry keeps the members of all objects in one list, so this walks the whole list and
    // keeps the matches in the order found. The expected lists in the tests rely on that order, so
    // nothing may be sorted here.
    for (io::ConsoleMethod* m : io::consoleRegistry().getMethodList())
    {
        // Both names are lowered, so the caller's spelling of the object need not match the
        // registered case. A name that nothing is registered under gives an empty list rather than
        // an error.
        if (lowered(m->getObjectName()) != lowered(object)) continue;
        std::string s = std::string(m->getMethodName()) + ": " + m->getReturnType() + " (";
        // Arguments are listed up to the maximum, so optional ones appear as well.
        // addInterpreterEntry shows three types although two arguments are enough. With no
        // arguments the brackets stay empty, as in "getNSides: int () 0".
        for (i32 i = 0; i < m->getMaxArguments(); ++i)
            s += std::string(i ? ", " : "") + m->getArgumentType(i);
        s += ") ";
        // Properties end in a word for their form and methods in their argument counts. A
        // property's argument type still shows in the brackets when it can be written, as in
        // "float (float) property", while the read-only driveControls gives "int () read-only".
        switch (m->getKind())
        {
        case io::ConsoleMethodKind::Property:
            s += "property";
            break;
        case io::ConsoleMethodKind::ReadOnlyProperty:
            s += "read-only";
            break;
        case io::ConsoleMethodKind::WriteOnlyProperty:
            s += "write-only";
            break;
        case io::ConsoleMethodKind::Method:
            // One number when the count is fixed, a range when arguments may be left out:
            // setWorldMapSize ends in "2", lodEnable in "0-1" because it can be asked without a
            // value.
            s += std::to_string(m->getMinArguments());
            if (m->getMaxArguments() != m->getMinArguments())
                s.append("-").append(std::to_string(m->getMaxArguments()));
            break;
        }
        // No expected string in this file carries this suffix, so a member registered with lesser
        // rights fails wherever its full signature is compared. That is how rights are tested
        // without a separate list.
        if (m->getAccess() != io::ConsoleAccess::Full) s += " NOT PRIVILEGED";
        out.push_back(s);
    }
    return out;
}

// Holds the full member list of five objects. Adding, removing, moving or retyping a member in the
// registration code means changing the matching entry here at the same position.
TEST_F(AiConsoleTest, EveryObjectsMembersInRegistrationOrder)
{
    // Shorthand for the property forms that recur below. The text must match what signatures
    // builds, down to the spaces.
    const std::string f = "float (float) property", b = "bool (bool) property";
    const std::string input = "io::PlayerInputMap (io::PlayerInputMap) property";
    // The same type as in the line above but registered under a longer spelling. Types are
    // compared as text, so the two strings can't be merged: AITemplatePlugIn uses the short form,
    // weaponTemplate the long one.
    const std::string weaponInput = "tyr3::io::PlayerInputMap (tyr3::io::PlayerInputMap) property";
    const std::string name = "std::string (std::string) property";
    const struct
    {
        const char* object;
        // AITemplatePlugIn is one console object for every plug-in type, so its list runs the
        // members of the different types together. Which of them answer depends on the active
        // plug-in, as the script test further down shows; the registry lists them regardless.
        std::vector<std::string> members;
    } objects[] = {
        {"aiSettings",
         {"setNVehiclesTypes: void (int) 1",
          "setMaxNBots: void (int) 1",
          "setNBehaviours: void (int) 1",
          "setWorldMapSize: void (int, int) 2",
          "setViewDistance: void (float) 1",
          "setStatsViewDistance: void (float) 1",
          "setInformationGridDimension: void (int) 1",
          "getInformationGridDimension: int () 0",
          "getViewDistance: float () 0",
          "getStatsViewDistance: float () 0",
          "setVehicleBehaviour: void (std::string, std::string, std::string, std::string, int, int, "
          "std::string, "
          "std::string) 8",
          "setVehicleDefaultBehaviour: void (std::string, std::string) 2",
          "addInterpreterEntry: void (std::string, std::string, BotLodLevel) 2-3",
          "removeInterpreterEntry: void (std::string, std::string, BotLodLevel) 3",
          "activateDefaultInterpreter: void (std::string, BAPStatementType, BotLodLevel) 3",
          "setBasicBotWeights: void (std::string) 1",
          "setVehicle: void (int, std::string) 2",
          "setBehaviour: void (int, std::string) 2",
          "getVehicle: std::string (int) 1",
          "getBehaviour: std::string (int) 1",
          "createBehaviourModifiers: void (std::string) 1",
          "activeBehaviourModifiers: " + name,
          "setBehaviourModifier: void (std::string, float) 2",
          "getBehaviourModifier: float (std::string) 1",
          "listBehaviourModifiers: std::string () 0",
          "showAISettings: std::string () 0",
          "createUCConstant: void (std::string, float) 2",
          "createUCLinear: void (std::string, float, float) 3",
          "createUCXInverse: void (std::string, float, float, float, float) 5",
          "createLODManager: std::string (float, float) 2",
          "lodEnable: bool (bool) 0-1",
          "setBasicLODDistance: void (float) 1",
          "setNSides: void (int) 1",
          "getNSides: int () 0",
          "setBotSkill: void (float) 1",
          "getBotSkill: float () 0",
          "getNumberOfVehicleGroups: int () 0",
          "getVehicleGroup: int (int) 1",
          "getVehicleGroupName: std::string (int) 1",
          "createVehicleGroup: void (std::string) 1",
          "addVehicleToVehicleGroup: void (int, std::string) 2",
          "getSAIUpdateFrequency: float () 0",
          "setSAIUpdateFrequency: void (float) 1",
          "setStandardPersonality: void (std::string, int) 2",
          "setStandardMoralAdmin: void (std::string, int) 2",
          "setRespawnAllowed: void (bool) 1",
          "isRespawnAllowed: bool () 0"}},
        {"AITemplate",
         {"create: std::string (std::string) 1", "active: " + name, "types: int (int) property",
          "degeneration: " + f, "allowedTimeDiff: " + f, "basicTemp: " + f, "commonKnowledge: " + b,
          "secondary: " + b, "addType: void (ai::InformationType) 1",
          "addPlugIn: std::string (std::string) 1"}},
        {"AITemplatePlugIn",
         {"create: std::string (std::string, std::string) 2",
          "active: " + name,
          "coverValue: " + f,
          "transparency: " + f,
          "vehicleNumber: int (int) property",
          "maxSpeed: " + f,
          "lodHeight: " + f,
          "turnRadius: " + f,
          "coverSearchRadius: " + f,
          "avoidCollisionLookAhead: " + f,
          "setSoundSphereRadius: void (float, float) 2",
          "setHearingProbability: void (float, float) 2",
          "getStrType: int () 0",
          "setStrType: void (CombatStrengthType) 1",
          "setIsAntiAircraft: void (bool) 1",
          "equipmentType: int (int) property",
          "setBattleStrength: void (int, int) 2",
          "setStrategicStrength: void (int, int) 2",
          "selectKey: " + input,
          "setUseNoPathfindingToGetToObject: void (bool) 1",
          "setHasExposedSoldier: void (bool) 1",
          "setAlwaysTargetSoldier: void (bool) 1",
          "driveControls: int () read-only",
          "aimControls: int () read-only",
          "lookControls: int () read-only",
          "throttleSensitivity: " + f,
          "pitchSensitivity: " + f,
          "rollSensitivity: " + f,
          "yawSensitivity: " + f,
          "throttleLookAhead: " + f,
          "pitchLookAhead: " + f,
          "rollLookAhead: " + f,
          "yawLookAhead: " + f,
          "throttleScale: " + f,
          "pitchScale: " + f,
          "rollScale: " + f,
          "yawScale: " + f,
          "lookVerticalSensitivity: " + f,
          "lookHorizontalSensitivity: " + f,
          "lookVerticalLookAhead: " + f,
          "lookHorizontalLookAhead: " + f,
          "lookVerticalScale: " + f,
          "lookHorizontalScale: " + f,
          "maxSpeedBumpinessFallOff: " + f,
          "driveThrottleControl: " + input,
          "driveTurnControl: " + input,
          "aimVerticalControl: " + input,
          "aimHorizontalControl: " + input,
          "lookVerticalControl: " + input,
          "lookHorizontalControl: " + input,
          "setCameraRelativeMinRotationDeg: void (tyr3::Vec3) 1",
          "setCameraRelativeMaxRotationDeg: void (tyr3::Vec3) 1",
          "maxClimbAngle: " + f,
          "maxRollAngle: " + f,
          "driveRollControl: " + input,
          "drivePitchControl: " + input,
          "aimThrottleControl: " + input,
          "aimRollControl: " + input}},
        {"weaponTemplate",
         {"create: std::string (std::string) 1", "active: " + name, "burst: " + b, "deviation: " + f,
          "deviationCorrectionTime: " + f, "indirect: " + b, "healing: " + b, "useAimerOnly: " + b,
          "drag: " + f, "minRange: " + f, "maxRange: " + f, "weaponActivate: " + weaponInput,
          "weaponFire: " + weaponInput, "isThrown: " + b, "soundSphereRadius: " + f, "exitVelocity: " + f,
          "getStrength: int (CombatStrengthType) 1", "setStrength: void (CombatStrengthType, int) 2"}},
        {"kitTemplate",
         {"create: std::string (std::string, KitType) 2", "active: " + name,
          "getStrategicStrength: int (int) 1", "setStrategicStrength: void (int, int) 2",
          "getBattleStrength: int (CombatStrengthType) 1",
          "setBattleStrength: void (CombatStrengthType, int) 2", "getType: KitType () 0"}},
    };
    // Whole vectors are compared, so a missing, extra or misplaced member fails as surely as a
    // wrong signature. The object's name is printed because the five comparisons share this line.
    for (const auto& o : objects)
        EXPECT_EQ(signatures(o.object), o.members) << o.object;
}

// "AI" in its members' order: life cycle and shares, bot commands, strategic AI set-up, the
// debug view's switches and view-point queries, the search-map members (names only here: their own tests check them),
// the bot queries and the spawner's two; then the bot manager, access code, radio and object
// fronts.
TEST_F(AiConsoleTest, TheBotAndSystemObjectsMembersInRegistrationOrder)
{
    // This list is used twice: it is appended to the expected members, and it picks the registered
    // members that are cut down to their names before the comparison. A new search-map member has
    // to be entered here at its registered place, or it would show up with its full signature and
    // match nothing.
    const std::vector<std::string> searchMapMembers = {
        "numAStarResources", "getNSearchMaps", "getNSearchTypes", "getNVehicles", "checkStrategicPositionForAll",
        "aiMeshRendering", "mapLandscapeRendering", "mapFloodingRendering", "mapObjectsRendering",
        "mapTriRemovalRendering", "mapObjectLocalRendering", "setSearchMapMaxSlope", "getSearchMapMaxSlope",
        "setWaterDepth", "getWaterDepth", "setBrush", "getBrush", "compileAIMeshes", "pathfindingDebugLevel",
        "getVehicleName", "getVehicleLocalMapName", "getVehicleStrategicMapName", "addSearchType",
        "addSearchMap", "clearMaps", "createAllMaps", "createAllSearchMaps", "createAllSearchTypes",
        "createMaps", "createSearchMaps", "createSearchTypes", "validateMaps", "loadMaps", "loadSearchMaps",
        "loadSearchTypes", "setSmoothing", "getSmoothing", "setSmoothingLevel", "getSmoothingLevel",
        "setLocalLevelCost", "setMapSpawnPoints"};
    const std::string point = "tyr3::Pos3";
    // The members before the search-map block. The two waypoint commands take five or six
    // arguments, so their last point may be left out, while the third type of each list of points
    // is still printed.
    std::vector<std::string> ai = {
        "init: void (int) 1",
        "reset: std::string () 0",
        "kill: std::string () 0",
        "aiSystemQuotient: double (double) property",
        "setAISystemComponentsQuotient: void (tyr3::uint, tyr3::uint) 2",
        "getBotManagerQuotient: double () 0",
        "getSAIQuotient: double () 0",
        "botStatisticUpdateSpeed: double (double) property",
        "getBotCount: tyr3::uint () 0",
        "getNumberOfActiveBots: tyr3::uint () 0",
        "getNumberOfDeactivedBots: tyr3::uint () 0",
        "addBot: int (std::string, int, std::string, std::string, std::string) 5",
        "addUnspawnedBot: int (std::string, int, std::string, std::string) 4",
        "deactivateBot: bool (int) 1",
        "updateBot: void (int) 1",
        "killBotId: std::string (int) 1",
        "killBotName: std::string (std::string) 1",
        "killAllBots: void () 0",
        "botGiveOrder: void (int, std::string, std::string) 3",
        "botSetWaypoints_Patrol: void (int, float, int, " + point + ", " + point + ", " + point + ") 5-6",
        "botSetWaypoints_Patrol3d: void (int, float, int, " + point + ", " + point + ", " + point + ") 5-6",
        "botMoveTo: void (float, " + point + ", int) 3",
        "botFlyTo: void (int, float, float, float, " + point + ") 5",
        "createSAI: void () 0",
        "saiEnable: bool (bool) property",
        "saiMapXDimension: int (int) property",
        "saiMapYDimension: int (int) property",
        "addSAIStrategy: void (int, std::string) 2",
        "renderSide: int (int) property",
        "snoopBot: int (int) property",
        "validateDataStructuresEnabled: bool (bool) property",
        "showBotUrgencies: bool (bool) property",
        "showBotSpawnCoord: bool (bool) property",
        "showStrategies: bool (bool) property",
        "showSAIStats: bool (bool) property",
        "showBotStats: bool (bool) property",
        "showBotSense: bool (bool) property",
        "showStrategicAreas: bool (bool) property",
        "showAll: void (bool) 1",
        "showStrategic: void (bool) 1",
        "showBot: void (bool) 1",
        "getRendCameraPosition: tyr3::Vec3 () 0",
        "getRendCameraRotation: tyr3::Vec3 () 0",
        "attachCamera: bool (bool) property",
        "attachCameraCycle: void () 0"};
    // The block goes in here because these members are registered between attachCameraCycle and
    // getAllBots. Appending it after the queries would break the order check.
    ai.insert(ai.end(), searchMapMembers.begin(), searchMapMembers.end());
    // Neighbouring literals without a comma join into one string, which is how addPlacement, split
    // over two source lines, stays a single entry. A comma added there would turn it into two
    // members.
    for (const char* query : {"getAllBots: std::string () 0",
                              "getBotPosition: Vec3 (uint) 1",
                              "getBotGoalPosition: Vec3 (uint) 1",
                              "getBotSide: int (uint) 1",
                              "getBotVitals: bool (uint) 1",
                              "getBotVehicle: std::string (uint) 1",
                              "getBotKit: KitType (uint) 1",
                              "getBotBehaviourList: std::string (int) 1",
                              "getBehaviourInfo: std::string (uint, uint) 2",
                              "getActiveBehaviour: int (uint) 1",
                              "getStrategyHeat: Vec2 (uint, int) 2",
                              "listSAIStrategies: std::string (int) 1",
                              "getActiveStrategy: std::string (int) 1",
                              "addPlacement: bool (std::string, tyr3::Pos3, tyr3::Vec3, std::string, int, "
                              "std::string) 6",
                              "spawnBot: bool (int) 1"})
        ai.push_back(query);
    std::vector<std::string> registered = signatures("AI");
    // Cuts the search-map members down to their names so that both sides have the same shape. The
    // first colon always ends the name, because signatures writes it directly behind; later ones,
    // as in tyr3::Pos3, play no part. For these members the types, counts and rights are therefore
    // not compared here, only name and place.
    for (std::string& member : registered)
        if (std::find(searchMapMembers.begin(), searchMapMembers.end(), member.substr(0, member.find(':'))) !=
            searchMapMembers.end())
            member = member.substr(0, member.find(':'));
    EXPECT_EQ(registered, ai);

    // The expected list is put together in registration order, setters first. The getters come in
    // regular families, so loops spell them out instead of some fifteen separate literals.
    std::vector<std::string> botManager;
    for (const char* setter : {"setLodLevelTicks: void (tyr3::uint, tyr3::uint, tyr3::uint) 3",
                               "setLodLevelPriority: void (tyr3::uint, tyr3::uint, tyr3::uint) 3",
                               "setPlannedDecisionMakingThreshold: void (double, double, double) 3",
                               "setUnplannedDecisionMakingThreshold: void (double, double, double) 3",
                               "setDecisionMakingInterleave: void (tyr3::uint, tyr3::uint) 2",
                               "setSensingQuotient: void (tyr3::uint, tyr3::uint) 2",
                               "setSystemQuotient: void (tyr3::uint, tyr3::uint, tyr3::uint) 3"})
        botManager.push_back(setter);
    // Ticks for the three levels come before any priority, hence two loops rather than one that
    // makes both names per level.
    for (const char* level : {"Full", "Medium", "Light"})
        botManager.push_back(std::string("getLodLevel") + level + "Ticks: tyr3::uint () 0");
    for (const char* level : {"Full", "Medium", "Light"})
        botManager.push_back(std::string("getLodLevel") + level + "Priority: tyr3::uint () 0");
    // The kind is the outer loop: Planned with Full, Medium and Light, then Unplanned with the
    // same three. Swapping the loops would give the same names in an order the registry doesn't
    // have.
    for (const char* kind : {"Planned", "Unplanned"})
        for (const char* level : {"Full", "Medium", "Light"})
            botManager.push_back(std::string("get") + kind + "DecisionMakingThreshold" + level + ": double () 0");
    for (const char* getter : {"getPlannedDecisionMakingInterleave: tyr3::uint () 0",
                               "getUnplannedDecisionMakingInterleave: tyr3::uint () 0",
                               "getSensingQuotient: double () 0", "getMemoryUpdateQuotient: double () 0",
                               "getSystemDecisionMakingQuotient: double () 0",
                               "getSystemPathfindingQuotient: double () 0", "getSystemSensingQuotient: double () 0",
                               "enableBotScriptDebugger: void (bool) 1"})
        botManager.push_back(getter);
    EXPECT_EQ(signatures("AIBotManager"), botManager);
    EXPECT_EQ(signatures("aiCheats"), std::vector<std::string>{"code: std::string (std::string) 1"});
    EXPECT_EQ(signatures("AIRadio"),
              std::vector<std::string>{"subscribeToMessage: void (RadioMessage, float, float) 1-3"});
    // Object is not an AI object and has members that are no concern of this test, so it is only
    // searched for aiSide. Its position among the others is left open.
    const std::vector<std::string> object = signatures("Object");
    EXPECT_NE(std::find(object.begin(), object.end(), "aiSide: int (int) property"), object.end());
}

TEST_F(AiConsoleTest, StartUpMakesTheSingletonsInOrderAndTheHandleTableStartsAtOne)
{
    // The argument selects which sequence is asked for: false for the start-up, true for a reset.
    // The lists differ in two ways: AIRegistry moves from second place to last, and BotQueries is
    // in the start-up list only.
    EXPECT_EQ(
        aiSingletonOrder(false),
        (std::vector<std::string>{"AiHandleTable", "AIRegistry", "AITemplateManager",
                                  "AITemplatePlugInManager", "WeaponTemplateManager", "KitTemplateManager",
                                  "BehaviourRegistry", "AISettings", "BotQueries"}));
    // A reset makes the registry last and leaves the bot queries alone.
    EXPECT_EQ(aiSingletonOrder(true),
              (std::vector<std::string>{"AiHandleTable", "AITemplateManager", "AITemplatePlugInManager",
                                        "WeaponTemplateManager", "KitTemplateManager", "BehaviourRegistry",
                                        "AISettings", "AIRegistry"}));

    // The pointer is kept so that the loop can tell the same object from one made anew. Comparing
    // against null alone would not notice a replacement.
    BotQueries* queries = botQueries();
    ASSERT_NE(queries, nullptr);
    // Kill runs before reset on purpose: the checks after the loop describe the state a reset
    // leaves behind, so reset has to be the last command.
    for (const char* command : {"AI.kill", "AI.reset"})
    {
        line(command);
        EXPECT_EQ(botQueries(), queries) << command;
    }
    // After the reset every singleton is there again, no AI main object, and the weapon
    // templates have one strength per combat strength type.
    EXPECT_NE(AIRegistry::getInstance(), nullptr);
    // These getters are asked one by one because a singleton that was dropped and not rebuilt
    // would otherwise first show up as a crash in some later command.
    EXPECT_NE(BehaviourRegistry::getInstance(), nullptr);
    EXPECT_NE(getAISettings(), nullptr);
    EXPECT_NE(getAISettingsSetup(), nullptr);
    EXPECT_EQ(getAIMain(), nullptr);
    // ASSERT rather than EXPECT, since the manager is dereferenced two lines on and a null would
    // end the whole test program instead of this test.
    ASSERT_NE(getWeaponTemplateManager(), nullptr);
    line("weaponTemplate.create w");
    EXPECT_EQ(getWeaponTemplateManager()->find("w")->getStrengthCount(), CSTNumberOfTypes);

    // Handles are given out from 1 upwards, and the numbers below hold only while nothing else has
    // inserted into the table since it was made. A unit registered earlier in this test would
    // shift them.
    AiHandleTable* table = aiHandleTable();
    ASSERT_NE(table, nullptr);
    // Any object will do: the slots are emptied again before the table goes.
    auto* object = reinterpret_cast<AiUnitEntry*>(table);
    // Three inserts in a row show both the starting value and that the handles count up by one.
    std::vector<AiHandle> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(table->insert(object));
    EXPECT_EQ(first, (std::vector<AiHandle>{1, 2, 3}));
    // The stored pointer is really the table's own address under another type. Clearing the slots
    // keeps the later teardown from finding entries that point at something that is no unit.
    for (AiHandle h : first)
        table->setObject(h, nullptr);
}

// Lines of an AI script that uses every plug-in type and each template console, with the
// answers the console prints.
TEST_F(AiConsoleTest, AnAiScriptOverEveryPlugInTypeGivesItsGoldenAnswers)
{
    // The capture starts before the script because the error counts after it cover the whole run.
    // Starting it later would lose the line for the second Wall.
    testsupport::LogCapture log;
    // The order of steps matters, since members act on the object last made active. A refused
    // create may clear that choice: after the second Wall, active is empty and coverValue is
    // unknown, and AITemplate.types goes the same way. The refused kit instead leaves Healer
    // active. driveControls is derived from the controls that are set: throttle and turn give 9,
    // and adding roll and pitch on the 3d type gives 15, so those two contribute 6. Unknown names
    // are not errors here: ITNoSuchKind adds nothing to types, and piyaw in the wrong case reads
    // back empty.
    play({
        // settings, as at start-up
        {"aiSettings.showAISettings", "Number of vehicle types: -1\nMaximum number of bots: -1\n"
                                      "Number of behaviours: -1\nWorld size (x,z): (0, 0)\n"},
        {"aiSettings.setVehicle 0 early", ""},
        {"aiSettings.getVehicle 0", ""},
        {"aiSettings.getBehaviourModifier Fire", "0"},
        {"aiSettings.activeBehaviourModifiers", ""},
        {"aiSettings.lodEnable", nullptr},
        {"aiSettings.createLODManager 100 0.5", "LODManager created."},
        {"aiSettings.createLODManager 100 0.5", "LODManager already created."},
        {"aiSettings.lodEnable", "1"},
        {"aiSettings.lodEnable 0", "0"},
        {"aiSettings.lodEnable", "0"},
        // Cover
        {"AITemplatePlugIn.create Cover Wall", "AITemplatePlugIn 'Wall' successfully created"},
        {"AITemplatePlugIn.active", "Wall"},
        {"AITemplatePlugIn.coverValue", "-1"},
        {"AITemplatePlugIn.transparency", "0"},
        {"AITemplatePlugIn.coverValue 0.8", ""},
        {"AITemplatePlugIn.create Cover Wall", "Error: TemplatePlugIn 'Wall' already exists"},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.coverValue", nullptr},
        {"AITemplatePlugIn.create cover Fence", "TemplatePlugIn type 'cover' doesn't exist"},
        // Mobile
        {"AITemplatePlugIn.create Mobile Legs", "AITemplatePlugIn 'Legs' successfully created"},
        {"AITemplatePlugIn.vehicleNumber", "-1"},
        {"AITemplatePlugIn.lodHeight", "0.75"},
        {"AITemplatePlugIn.avoidCollisionLookAhead", "5"},
        {"AITemplatePlugIn.setSoundSphereRadius 20 200", ""},
        {"AITemplatePlugIn.setHearingProbability 0.05 0.5", ""},
        {"AITemplatePlugIn.maxSpeed 12.5", ""},
        {"AITemplatePlugIn.maxSpeed", "12.5"},
        // Physical
        {"AITemplatePlugIn.create Physical Body", "AITemplatePlugIn 'Body' successfully created"},
        {"AITemplatePlugIn.getStrType", "0"},
        {"AITemplatePlugIn.setStrType Air", ""},
        {"AITemplatePlugIn.getStrType", "5"},
        // Unit
        {"AITemplatePlugIn.create Unit Squad", "AITemplatePlugIn 'Squad' successfully created"},
        {"AITemplatePlugIn.equipmentType", "777"},
        {"AITemplatePlugIn.selectKey", "PIMenuSelect1"},
        {"AITemplatePlugIn.selectKey PIMenuSelect3", ""},
        {"AITemplatePlugIn.selectKey", "PIMenuSelect3"},
        {"AITemplatePlugIn.setBattleStrength 5 30", ""},
        {"AITemplatePlugIn.setBattleStrength 6 30", ""},
        {"AITemplatePlugIn.setStrategicStrength 1 50", ""},
        {"AITemplatePlugIn.setUseNoPathfindingToGetToObject 1", ""},
        // Armament
        {"AITemplatePlugIn.create Armament Guns", "AITemplatePlugIn 'Guns' successfully created"},
        {"AITemplatePlugIn.setIsAntiAircraft 1", ""},
        {"AITemplatePlugIn.equipmentType", nullptr},
        // ControlInfo
        {"AITemplatePlugIn.create ControlInfo Drive", "AITemplatePlugIn 'Drive' successfully created"},
        {"AITemplatePlugIn.throttleSensitivity", "0"},
        {"AITemplatePlugIn.lookHorizontalScale", "0"},
        {"AITemplatePlugIn.maxSpeedBumpinessFallOff", "0.002"},
        {"AITemplatePlugIn.lookVerticalControl", "PINone"},
        {"AITemplatePlugIn.driveControls", "0"},
        {"AITemplatePlugIn.driveThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.driveTurnControl PIYaw", ""},
        {"AITemplatePlugIn.driveControls", "9"},
        {"AITemplatePlugIn.driveControls 5", "Property is only readable!"},
        {"AITemplatePlugIn.aimVerticalControl piyaw", ""},
        {"AITemplatePlugIn.aimVerticalControl", ""},
        {"AITemplatePlugIn.setCameraRelativeMinRotationDeg -90/0/270", ""},
        {"AITemplatePlugIn.setCameraRelativeMaxRotationDeg 180/180/180", ""},
        {"AITemplatePlugIn.maxRollAngle", nullptr},
        // ControlInfo3d
        {"AITemplatePlugIn.create ControlInfo3d Fly", "AITemplatePlugIn 'Fly' successfully created"},
        {"AITemplatePlugIn.maxClimbAngle", "0"},
        {"AITemplatePlugIn.aimRollControl", "PINone"},
        {"AITemplatePlugIn.driveThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.driveTurnControl PIYaw", ""},
        {"AITemplatePlugIn.driveRollControl PIRoll", ""},
        {"AITemplatePlugIn.drivePitchControl PIPitch", ""},
        {"AITemplatePlugIn.driveControls", "15"},
        {"AITemplatePlugIn.maxRollAngle 30", ""},
        {"AITemplatePlugIn.maxRollAngle", "30"},
        // an AI template holding them
        {"AITemplate.addPlugIn Legs", "Error: No active template"},
        {"AITemplate.create Soldier", "AITemplate 'Soldier' successfully created"},
        {"AITemplate.active", "Soldier"},
        {"AITemplate.addType ITSampling", ""},
        {"AITemplate.addType ITNoSuchKind", ""},
        {"AITemplate.types", "268435456"},
        {"AITemplate.degeneration 0.125", ""},
        {"AITemplate.degeneration", "0.125"},
        {"AITemplate.commonKnowledge 1", ""},
        {"AITemplate.commonKnowledge", "1"},
        {"AITemplate.addPlugIn Legs", "Successfully added plugin Legs"},
        {"AITemplate.addPlugIn Nobody", "AITemplatePlugIn 'Nobody' doesn't exist"},
        {"AITemplate.create Soldier", "Error: Template 'Soldier' already exists"},
        {"AITemplate.types", nullptr},
        // weapons
        {"weaponTemplate.create Mortar", "WeaponTemplate 'Mortar' successfully created"},
        {"weaponTemplate.burst", "0"},
        {"weaponTemplate.indirect 1", ""},
        {"weaponTemplate.indirect", "1"},
        {"weaponTemplate.isThrown 1", ""},
        {"weaponTemplate.healing", "0"},
        {"weaponTemplate.useAimerOnly 1", ""},
        {"weaponTemplate.drag 0.015", ""},
        {"weaponTemplate.drag", "0.015"},
        {"weaponTemplate.minRange 40", ""},
        {"weaponTemplate.maxRange 1200.5", ""},
        {"weaponTemplate.maxRange", "1200.5"},
        {"weaponTemplate.exitVelocity 180", ""},
        {"weaponTemplate.soundSphereRadius", "0"},
        {"weaponTemplate.deviationCorrectionTime 8", ""},
        {"weaponTemplate.setStrength LightArmour 25", ""},
        {"weaponTemplate.getStrength 1", "25"},
        {"weaponTemplate.getStrength CSTNumberOfTypes", "0"},
        {"weaponTemplate.weaponActivate", "PINone"},
        {"weaponTemplate.weaponActivate PIMenuSelect2", ""},
        {"weaponTemplate.weaponActivate", "PIMenuSelect2"},
        {"weaponTemplate.weaponFire PIAltFire", ""},
        {"weaponTemplate.weaponFire", "PIAltFire"},
        // kits
        {"kitTemplate.create Healer Medic", "KitTemplate 'Healer' successfully created"},
        {"kitTemplate.getType", "KTMedic"},
        {"kitTemplate.setStrategicStrength 1 50", ""},
        {"kitTemplate.getStrategicStrength 1", "50"},
        {"kitTemplate.setStrategicStrength 2 50", ""},
        {"kitTemplate.getStrategicStrength 2", "0"},
        {"kitTemplate.create Nothing Wizard", "Error: Template 'Nothing' is of type 'KTNoKit'"},
        {"kitTemplate.active", "Healer"},
    });

    // One log line for the second Wall, one for each refused index.
    const std::vector<std::string> errors = log.texts(LogError);
    // The log text is the console answer without its "Error: " prefix, and count compares whole
    // strings, so the prefixed form would not be counted.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "TemplatePlugIn 'Wall' already exists"), 1);
    // Counts by a word inside the message, because each line also names its method and index. The
    // four are setBattleStrength 6 on the unit, getStrength CSTNumberOfTypes on the weapon, and
    // the set and the get of strategic strength 2 on the kit. Reading out of range is logged just
    // like writing.
    i32 refusedIndexes = 0;
    for (const std::string& text : errors)
        refusedIndexes += text.find("refused") != std::string::npos;
    EXPECT_EQ(refusedIndexes, 4) << "battle strength 6, weapon strength 6, kit strategic strength 2 twice";

    // From here on the objects are inspected directly, for values that have no console getter or
    // lose detail when printed. The casts below are unchecked, so every name must keep the plug-in
    // type the script created it with.
    AITemplatePlugInManager& plugIns = *getAITemplatePlugInManager();
    // Still 0.8 after the second create of the same name, which shows that the refused call
    // neither replaced nor reset the first Wall. The literal needs its f, as 0.8 rounds
    // differently in float and double and the comparison is exact.
    EXPECT_EQ(static_cast<CoverPlugIn*>(plugIns.find("Wall"))->coverValue, 0.8f);
    const auto* legs = static_cast<MobilePlugIn*>(plugIns.find("Legs"));
    EXPECT_EQ(legs->soundSphereRadius1, 20.0f);
    EXPECT_EQ(legs->soundSphereRadius2, 200.0f);
    const auto* drive = static_cast<ControlInfoPlugIn*>(plugIns.find("Drive"));
    // The script gives camera limits in degrees and the plug-in stores radians, so the plug-in's
    // own constant is used to have the same rounding on both sides.
    const f32 pi = ControlInfoPlugIn::Pi;
    // The minimum was given as -90/0/270. -90 becomes -pi/2, compared with a small tolerance
    // because of the conversion's rounding. 270 would be 3pi/2 but is stored as pi, so values are
    // limited at a half turn; wrapping round would have given -pi/2.
    EXPECT_NEAR(drive->minRotation.x, -pi / 2, 1e-6);
    EXPECT_EQ(drive->minRotation.y, 0.0f);
    EXPECT_EQ(drive->minRotation.z, pi);
    // 180 degrees lies exactly on that limit and must come out as pi itself, hence the exact
    // comparison on all three axes.
    EXPECT_EQ(drive->maxRotation, Vec3(pi, pi, pi));
    const WeaponTemplate& mortar = *getWeaponTemplateManager()->find("Mortar");
    // The script sets a correction time and the template keeps a rate, its reciprocal: 8 gives 1/8
    // = 0.125. That value is exact in binary, so no tolerance is needed.
    EXPECT_EQ(mortar.deviationCorrectionRate, 0.125f);
    EXPECT_TRUE(mortar.isThrown && mortar.useAimerOnly);
    EXPECT_EQ(mortar.minRange, 40.0f);
    EXPECT_EQ(mortar.exitVelocity, 180.0f);
    // Comparing addresses shows that the template refers to the very plug-in the manager holds and
    // not to a copy. A later change to Legs is thus seen through Soldier too.
    EXPECT_EQ(getAITemplateManager()->find("Soldier")->getPlugIn(AiPlugInType::Mobile), legs);
    // The manager exists because the script ran createLODManager; it is disabled because of
    // lodEnable 0. The null check has to stop the test, as the next line dereferences the result.
    ASSERT_NE(LODManager::getInstance(), nullptr);
    EXPECT_FALSE(LODManager::getInstance()->isEnabled());
}

// Indexes from scripts outside their tables: refused, each with one log line naming the
// method, and the script goes on.
TEST_F(AiConsoleTest, OutOfRangeIndexesAreRefusedWithALogLine)
{
    // Sets the table sizes the cases below overstep: two vehicle types, so indexes 0 and 1, and
    // one group, so index 0. The three creates make a unit plug-in, a weapon and a kit active;
    // without them the later commands would be unknown members and no index would be looked at.
    lines("aiSettings.setNVehiclesTypes 2\naiSettings.createVehicleGroup Land\n"
          "AITemplatePlugIn.create Unit u\nweaponTemplate.create w\nkitTemplate.create k Scout");
    // The cases take the first index past the end as well as negative ones, and methods that read
    // as well as methods that write. A refused read still answers, with -1, 0 or an empty text
    // depending on the method, so the script gets a usable value.
    const struct
    {
        const char* line;
        const char* answer;
        const char* method;
    } cases[] = {
        {"aiSettings.getVehicleGroup 2", "-1", "getVehicleGroup"},
        {"aiSettings.getVehicleGroup -1", "-1", "getVehicleGroup"},
        {"aiSettings.getVehicleGroupName 1", "", "getVehicleGroupName"},
        {"aiSettings.getVehicleGroupName -3", "", "getVehicleGroupName"},
        {"aiSettings.addVehicleToVehicleGroup 5 Land", "", "addVehicleToVehicleGroup"},
        {"aiSettings.addVehicleToVehicleGroup 1 Air", "", "addVehicleToVehicleGroup"},
        {"AITemplatePlugIn.setBattleStrength 6 1", "", "setBattleStrength"},
        {"AITemplatePlugIn.setBattleStrength -1 1", "", "setBattleStrength"},
        {"AITemplatePlugIn.setStrategicStrength 2 1", "", "setStrategicStrength"},
        {"weaponTemplate.setStrength All 1", "", "setStrength"},
        {"weaponTemplate.getStrength Tank", "0", "getStrength"},
        {"kitTemplate.setStrategicStrength -1 1", "", "setStrategicStrength"},
        {"kitTemplate.getStrategicStrength 2", "0", "getStrategicStrength"},
        {"kitTemplate.setBattleStrength CSTNumberOfTypes 1", "", "setBattleStrength"},
        {"kitTemplate.getBattleStrength All", "0", "getBattleStrength"},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for every case, so that the count below belongs to this one command.
        testsupport::LogCapture log;
        EXPECT_EQ(line(c.line), c.answer) << c.line;
        const auto messages = log.messages();
        // Exactly one line: none would hide the mistake from the script's author, and two would
        // mean the index was tested twice on its way. It must be an ASSERT because the next line
        // reads element 0.
        ASSERT_EQ(messages.size(), 1u) << c.line;
        EXPECT_NE(messages[0].text.find(c.method), std::string::npos) << messages[0].text;
    }
    // Vehicle 1 was the one named with the unknown group Air. It still answers group 0, so the
    // refusal happened before the old membership was touched.
    EXPECT_EQ(line("aiSettings.getVehicleGroup 1"), "0") << "the refused group left the vehicle in its group";
    const auto* unit = static_cast<UnitPlugIn*>(getAITemplatePlugInManager()->find("u"));
    // Compares with zero-filled arrays: six battle strengths for indexes 0 to 5 and two strategic
    // ones for 0 and 1. The writes to 6, -1 and 2 must not have landed in a neighbouring element.
    EXPECT_EQ(unit->battleStrengths, (std::array<i32, 6>{}));
    EXPECT_EQ(unit->strategicStrengths, (std::array<i32, 2>{}));
}

// A plug-in whose allocation fails is not reported as made.
TEST_F(AiConsoleTest, AFailedPlugInAllocationAnswersTheErrorText)
{
    AITemplatePlugInManager& plugIns = *getAITemplatePlugInManager();
    // Makes Wall active first. Without it, the empty active name checked below would prove
    // nothing, since no plug-in would have been active to begin with.
    line("AITemplatePlugIn.create Cover Wall");
    testsupport::LogCapture log;
    // Stands in for the real plug-in factory. Setting known to true says that the type name was
    // recognised, so the null result can only mean a failed allocation; with known left false,
    // create would have to treat it as an unknown type.
    const auto failing = [](const std::string&, bool& known) -> AITemplatePlugIn*
    {
        known = true;
        return nullptr;
    };
    // Calls the manager directly, as a script has no way to pass in a factory.
    EXPECT_EQ(plugIns.create("Mobile", "Legs", failing), "Error: TemplatePlugIn 'Legs' could not be created");
    EXPECT_EQ(log.texts(LogError), std::vector<std::string>{"AI::Allocation failed"});
    // The failed create leaves nothing active rather than going back to Wall, so script lines that
    // follow can't change the wrong plug-in by accident.
    EXPECT_EQ(plugIns.getActiveName(), "");
    EXPECT_EQ(plugIns.find("Legs"), nullptr);
    // The name stays free for a plug-in that can be made.
    EXPECT_EQ(line("AITemplatePlugIn.create Mobile Legs"), "AITemplatePlugIn 'Legs' successfully created");
    // maxSpeed answering at all shows that the new Legs is active and of the Mobile type; Wall has
    // no such member.
    EXPECT_EQ(line("AITemplatePlugIn.maxSpeed"), "0");
}

// What the stub factory was last given.
struct FactoryCall
{
    // -1 means the factory has not run, as behaviour ids start at 0. Tests put a default
    // FactoryCall into lastCall before a command and look at this field afterwards.
    i32 id = -1;
    std::string variant;
    i32 group = -1;
    std::vector<u8> bits;
    bool hasCurve = false;
    // A copy of the values, because the factory receives a bare pointer that may not outlive the
    // call.
    std::vector<f32> modifiers;
};
// Shared by makeStub and the test at file scope, since a plain function has no object to keep its
// record in. It holds the latest call only, so it has to be read before the next command that may
// build something.
FactoryCall lastCall;

// Has the signature of a behaviour factory, so it can be registered under a type name. It records
// its arguments and returns a new stub, which passes to the caller.
IBehaviour* makeStub(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                     std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    // Reads exactly two modifiers, one per behaviour, so it may be used only after setNBehaviours
    // 2. The pointer comes without a length; with fewer behaviours this would read past the end.
    // For the curve it notes only whether one came.
    lastCall = {id, variant, group, bits, curve != nullptr, {modifiers, modifiers + 2}};
    return new aitest::StubBehaviour;
}

// Puts the factory of a type name back when the test ends.
struct FactoryGuard
{
    // registerFactory returns the factory it displaces, so one call both installs the new one and
    // yields what must be put back.
    FactoryGuard(const char* type, BehaviourFactory factory)
        : type(type), previous(BehaviourRegistry::registerFactory(type, factory))
    {
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so the
    // stub can't leak into tests that run later in the same process.
    ~FactoryGuard() { BehaviourRegistry::registerFactory(type, previous); }
    // Kept as a pointer and used again in the destructor, so the name must outlive the guard. A
    // string literal does.
    const char* type;
    BehaviourFactory previous;
};

TEST_F(AiConsoleTest, VehicleBehavioursAreBuiltByTheirFactoriesAndFiledInTheBehaviourTable)
{
    // Has to come before AI.reset below: the registry made by that reset is the one that takes up
    // the stub.
    FactoryGuard guard("BBIdle", &makeStub);
    line("AI.reset"); // a behaviour registry that knows the stub factory
    // The counts come first because the names are bound to indexes below them: vehicles 0 Soldier
    // and 1 Tank, behaviours 0 Rest and 1 Wait. createBehaviourModifiers makes Calm the set that
    // the two setBehaviourModifier lines fill, with 0.5 for Rest and 2 for Wait.
    lines(
        "aiSettings.setNVehiclesTypes 2\naiSettings.setNBehaviours 2\naiSettings.setWorldMapSize 2048 1024\n"
        "aiSettings.setVehicle 0 Soldier\naiSettings.setVehicle 1 Tank\naiSettings.setBehaviour 0 Rest\n"
        "aiSettings.setBehaviour 1 Wait\naiSettings.createUCLinear Fade -1 10\n"
        "aiSettings.createBehaviourModifiers Calm\naiSettings.setBehaviourModifier Rest 0.5\n"
        "aiSettings.setBehaviourModifier Wait 2");
    // Before the bot limit nothing is built.
    line("aiSettings.setVehicleBehaviour Tank Wait BBIdle BBPIdle2d 1 5 Fade Calm");
    // getBehaviour takes the vehicle index first and the behaviour index second, so this is Tank
    // with Wait.
    EXPECT_EQ(getAISettings()->getBehaviour(1, 1), nullptr);
    line("aiSettings.setMaxNBots 4");

    testsupport::LogCapture log;
    // The first and last lines are good and the ones between each spoil one argument. The last one
    // shows that the refusals leave the set-up usable, and it supplies the arguments checked after
    // the loop.
    const struct
    {
        const char* line;
        bool built;
    } cases[] = {
        {"aiSettings.setVehicleBehaviour Tank Wait BBIdle BBPIdle2d 3 5 Fade Calm", true},
        {"aiSettings.setVehicleBehaviour Boat Wait BBIdle BBPIdle2d 3 5 Fade Calm", false},   // no vehicle
        {"aiSettings.setVehicleBehaviour Tank Wait BBIdle BBPIdle2d 3 5 Fade Angry", false},  // no set
        {"aiSettings.setVehicleBehaviour Tank NULL BBIdle BBPIdle2d 3 5 Fade Calm", false},   // no behaviour
        {"aiSettings.setVehicleBehaviour Tank Sleep BBIdle BBPIdle2d 3 5 Fade Calm", false},  // name unbound
        {"aiSettings.setVehicleBehaviour Tank Rest BBNoSuch BBPFire2d 3 5 Fade Calm", false}, // no factory
        {"aiSettings.setVehicleBehaviour Tank Rest BBIdle BBPIdle2d 256 5 Fade Calm", false}, // group > byte
        {"aiSettings.setVehicleBehaviour Tank Rest BBIdle BBPIdle2d -1 5 Fade Calm", false},  // group < 0
        {"aiSettings.setVehicleBehaviour Tank Rest BBIdle BBPIdle2d 3 5 Fade Calm", true},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, or the id from an earlier successful build would pass for a call
        // made by this one.
        lastCall = {};
        // Slot (1, 0) is Tank with Rest, which the refused group and type lines aim at. It stays
        // empty until the last case, so a refused line that filled it would be noticed.
        IBehaviour* before = getAISettings()->getBehaviour(1, 0);
        line(c.line);
        EXPECT_EQ(lastCall.id != -1, c.built) << c.line;
        if (!c.built)
        {
            EXPECT_EQ(getAISettings()->getBehaviour(1, 0), before) << c.line;
        }
    }
    // These are the arguments of the last case, Tank with Rest, whose behaviour index is 0.
    EXPECT_EQ(lastCall.id, 0);
    EXPECT_EQ(lastCall.variant, "BBPIdle2d");
    EXPECT_EQ(lastCall.group, 3);
    // The script's number 5 reaches the factory as a list of set bit positions: 5 is binary 101,
    // so bits 0 and 2.
    EXPECT_EQ(lastCall.bits, (std::vector<u8>{0, 2}));
    EXPECT_TRUE(lastCall.hasCurve);
    // The modifiers arrive in behaviour index order, not in the order of the script lines: Rest at
    // 0 with 0.5, Wait at 1 with 2.
    EXPECT_EQ(lastCall.modifiers, (std::vector<f32>{0.5f, 2.0f}));
    // Groups 256 and -1 are the values next to the accepted range of 0 to 255. Each gives one
    // warning naming the evaluation group; the other refusals are not counted here.
    i32 refusedGroups = 0;
    for (const std::string& text : log.texts(LogWarning))
        refusedGroups += text.find("evaluation group") != std::string::npos;
    EXPECT_EQ(refusedGroups, 2);

    // Soldier has no behaviour built yet lists both names, so the listing follows the bound names
    // and not the filled slots.
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: 2\nMaximum number of bots: 4\nNumber of behaviours: 2\n"
              "World size (x,z): (2048, 1024)\n"
              "Vehicle 'Soldier'\n{\n  Rest, HasGenerator=FALSE\n  Wait, HasGenerator=FALSE\n"
              "Vehicle 'Tank'\n{\n  Rest, HasGenerator=FALSE\n  Wait, HasGenerator=FALSE\n")
        << "behaviours are no generators";
    EXPECT_NE(getAISettings()->getBehaviour(1, 0), nullptr);
    EXPECT_NE(getAISettings()->getBehaviour(1, 1), nullptr);
    EXPECT_EQ(getAISettings()->getBehaviour(0, 0), nullptr);
    // A second behaviour for the same pair replaces the first (the leak checker sees the old one go).
    IBehaviour* first = getAISettings()->getBehaviour(1, 0);
    line("aiSettings.setVehicleBehaviour Tank Rest BBIdle BBPIdle3d 3 5 Fade Calm");
    EXPECT_EQ(lastCall.variant, "BBPIdle3d");
    EXPECT_NE(getAISettings()->getBehaviour(1, 0), nullptr);
    EXPECT_NE(getAISettings()->getBehaviour(1, 0), first);
    // The default is given by name, and this checks that it resolves to the object now in the
    // slot, the replacement made just above.
    line("aiSettings.setVehicleDefaultBehaviour Tank Rest");
    EXPECT_EQ(getAISettings()->getDefaultBehaviour(1), getAISettings()->getBehaviour(1, 0));
    // The type "NULL" empties the slot; the other behaviour keeps its own.
    lastCall = {};
    line("aiSettings.setVehicleBehaviour Tank Rest NULL none 0 0 Fade Calm");
    EXPECT_EQ(lastCall.id, -1) << "nothing is built";
    // Emptying the slot also empties what the default yields. The default is looked up through the
    // table on each request, so no pointer to the removed behaviour stays behind.
    EXPECT_EQ(getAISettings()->getBehaviour(1, 0), nullptr);
    EXPECT_EQ(getAISettings()->getDefaultBehaviour(1), nullptr) << "its default id names an empty entry";
    EXPECT_NE(getAISettings()->getBehaviour(1, 1), nullptr);
}
} // namespace
