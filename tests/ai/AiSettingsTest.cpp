/*
 * Checks the AI settings from two sides: through console lines, whose printed answers are compared
 * as text, and through direct calls on the settings object. The tests cover the start values and
 * their return after a reset, the report text, the tables of generators, behaviours, vehicle
 * names, groups and interpreters, and the refusal of bad counts. Much depends on call order,
 * because some tables take their size from the counts in force when they are first written.
 */
#include "AiTestSupport.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "ai/AILifecycle.h"
#include "ai/AISettings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiSettingsTest : public aitest::AiFixture
{
protected:
    // The getters' answers of fresh settings, as the console prints them.
    void expectStartValues(const char* when);
};

void AiSettingsTest::expectStartValues(const char* when)
{
    struct Case
    {
        const char* method;
        const char* answer;
    };
    const Case cases[] = {
        {"getViewDistance", "600"},      {"getStatsViewDistance", "512"},       {"getBotSkill", "0.75"},
        {"getSAIUpdateFrequency", "35"}, {"getInformationGridDimension", "32"}, {"getNSides", "0"},
        {"isRespawnAllowed", "1"},       {"getNumberOfVehicleGroups", "0"},
    };
    // The text in when goes into the message, because the helper runs twice in one test and a bare
    // method name would not tell which pass failed.
    for (const Case& c : cases)
        EXPECT_EQ(line(std::string("aiSettings.") + c.method), c.answer) << c.method << " " << when;
    // The three counts start at -1, not 0, and without vehicle types the report ends after the
    // world size.
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: -1\nMaximum number of bots: -1\nNumber of behaviours: -1\n"
              "World size (x,z): (0, 0)\n")
        << when;
}

TEST_F(AiSettingsTest, StartValuesHoldAtStartAndAgainAfterAReset)
{
    expectStartValues("at start");
    // Each value set here differs from its start value, or a reset that forgot it would go
    // unnoticed.
    lines("aiSettings.setNVehiclesTypes 2\naiSettings.setMaxNBots 8\naiSettings.setNBehaviours 4\n"
          "aiSettings.setViewDistance 300\naiSettings.setBotSkill 0.5\naiSettings.setNSides 2\n"
          "aiSettings.setInformationGridDimension 16\naiSettings.setRespawnAllowed 0\n"
          "aiSettings.setSAIUpdateFrequency 10\naiSettings.createVehicleGroup Land");
    // Shows that the writes took effect, so the later match with the start values comes from the
    // reset.
    EXPECT_EQ(line("aiSettings.getViewDistance"), "300");
    EXPECT_EQ(line("AI.reset"), "AI reseted.");
    expectStartValues("after AI.reset");
}

// The settings report the application's display flag as it stands: true without an
// application, false while a dedicated server or a shutdown has cleared it.
TEST_F(AiSettingsTest, TheGraphicsFlagIsTheApplications)
{
    struct Flag final : kv::IGraphicsFlag
    {
        bool isGraphicsEnabled() override { return on; }
        bool on = false;
    } flag;
    IAISettings* settings = getAISettings();
    ASSERT_NE(settings, nullptr);
    {
        // While this object lives, flag answers for the application. The inner scope ends it, so
        // the last check sees the null service again; flag is declared outside because it has to
        // outlive the installation.
        kv::ScopedSubsystem<kv::IGraphicsFlag, kv::NullGraphicsFlag> installed{&flag};
        EXPECT_FALSE(settings->isGraphicsEnabled());
        // The same settings object must follow the change, so it has to ask the flag anew and keep
        // no copy.
        flag.on = true;
        EXPECT_TRUE(settings->isGraphicsEnabled());
    }
    EXPECT_TRUE(settings->isGraphicsEnabled()) << "no application: the flag of the start";
}

TEST_F(AiSettingsTest, ReportListsEveryVehicleTypeAndBehaviour)
{
    lines("aiSettings.setNVehiclesTypes 2\naiSettings.setMaxNBots 8\naiSettings.setNBehaviours 4\n"
          "aiSettings.setWorldMapSize 2048 1024\naiSettings.setVehicle 0 kv_soldier\naiSettings.setVehicle 1 "
          "Tank");
    // One line for each of the four behaviours, repeated under both vehicles, as no generator has
    // been set yet.
    const std::string behaviours = "  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n"
                                   "  , HasGenerator=FALSE\n";
    EXPECT_EQ(line("aiSettings.showAISettings"),
              "Number of vehicle types: 2\nMaximum number of bots: 8\nNumber of behaviours: 4\n"
              "World size (x,z): (2048, 1024)\nVehicle 'kv_soldier'\n{\n" +
                  behaviours + "Vehicle 'Tank'\n{\n" + behaviours);

    AISettings& s = *aiSettingsObject();
    // The slot of vehicle 1 and behaviour 2, the third row under 'Tank'. It is checked further
    // down, after the behaviour count has gone to 0 and back.
    s.setGenerator(1, 2, new BehaviourGenerator);
    s.setGenerator(5, 0, new BehaviourGenerator); // no such slot: dropped, not stored
    // With a count of 0 the report prints the vehicle headings without rows, but the stored
    // generator stays.
    s.setNBehaviours(0);
    s.setWorldMapSize(0.5f, 3.0f);
    EXPECT_EQ(s.showAISettings(),
              "Number of vehicle types: 2\nMaximum number of bots: 8\nNumber of behaviours: 0\n"
              "World size (x,z): (0.5, 3)\nVehicle 'kv_soldier'\n{\nVehicle 'Tank'\n{\n");
    // Raising the count again brings the rows back: FALSE for behaviours 0 and 1, TRUE for 2. The
    // table was not cleared in between.
    s.setNBehaviours(4);
    EXPECT_NE(s.showAISettings().find("Vehicle 'Tank'\n{\n  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n"
                                      "  , HasGenerator=TRUE\n"),
              std::string::npos);
}

// The behaviour table and the default ids are made together on the first write of either,
// with the counts of that moment; the settings own the behaviour objects and delete the ones
// they drop. The generator table is another table: filing behaviours leaves it empty.
TEST_F(AiSettingsTest, TheBehaviourTableHoldsEachVehicleTypesBehavioursAndTheirDefault)
{
    AISettings& s = *aiSettingsObject();
    // Each stub gets this counter's address, and the totals expected below rise by one for each
    // deleted stub.
    int deleted = 0;
    s.setNVehiclesTypes(2);
    s.setNBehaviours(3);
    // Setting the counts makes no table, so a read has to cope with its absence and answer null.
    EXPECT_EQ(s.getBehaviour(1, 2), nullptr) << "no table yet";
    EXPECT_EQ(s.getDefaultBehaviour(1), nullptr);

    auto* first = new aitest::StubBehaviour(&deleted);
    s.setBehaviourObject(1, 2, first);
    EXPECT_EQ(s.getBehaviour(1, 2), first);
    // Walks the 2 by 3 table: one entry is filled, the other five must be null.
    for (i32 v = 0; v < 2; ++v)
    {
        EXPECT_EQ(s.getDefaultBehaviour(v), nullptr) << "every default starts at -1: " << v;
        for (i32 b = 0; b < 3; ++b)
            if (v != 1 || b != 2)
            {
                EXPECT_EQ(s.getBehaviour(v, b), nullptr) << v << ", " << b;
            }
    }
    s.setDefaultBehaviour(1, 2);
    EXPECT_EQ(s.getDefaultBehaviour(1), first);
    s.setDefaultBehaviour(0, 2);
    EXPECT_EQ(s.getDefaultBehaviour(0), nullptr) << "a default id whose entry is empty";

    auto* second = new aitest::StubBehaviour(&deleted);
    s.setBehaviourObject(1, 2, second);
    EXPECT_EQ(deleted, 1) << "the replaced object goes";
    // The default is kept as an id, not as a pointer, so it follows the replacement to the new
    // object.
    EXPECT_EQ(s.getDefaultBehaviour(1), second);

    // Outside the table, also after the counts grew: refused, and the object goes.
    s.setNVehiclesTypes(4);
    s.setNBehaviours(5);
    testsupport::LogCapture log;
    // The table is still 2 by 3, as made on the first write. {2, 0} and {0, 3} lie one past its
    // ends although they would fit the new counts of 4 and 5; the other two are negative.
    const std::pair<i32, i32> outside[] = {{2, 0}, {0, 3}, {-1, 0}, {0, -1}};
    for (auto [v, b] : outside)
        s.setBehaviourObject(v, b, new aitest::StubBehaviour(&deleted));
    // 1 from the replacement plus 4 refused objects. The settings own what they are handed even
    // when they refuse it, so a caller must not delete it again.
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(log.texts(LogWarning).size(), 4u);
    EXPECT_EQ(s.getBehaviour(2, 0), nullptr);
    EXPECT_EQ(s.getBehaviour(0, 3), nullptr);

    EXPECT_EQ(s.getGenerator(1, 2), nullptr);
    EXPECT_EQ(s.showAISettings().find("HasGenerator=TRUE"), std::string::npos);

    s.setBehaviourObject(1, 2, nullptr);
    EXPECT_EQ(deleted, 6) << "null empties the entry";
    EXPECT_EQ(s.getDefaultBehaviour(1), nullptr);

    s.setBehaviourObject(0, 1, new aitest::StubBehaviour(&deleted));
    s.reset();
    EXPECT_EQ(deleted, 7) << "the reset deletes what is left";
    EXPECT_EQ(s.getBehaviour(0, 1), nullptr);
    // Made again on the next write, now with the counts in force and fresh defaults.
    s.setBehaviourObject(3, 4, new aitest::StubBehaviour(&deleted));
    // Entry (3, 4) is the last of a 4 by 5 table and lay outside the old 2 by 3 one, so the reset
    // must have dropped the table itself and not just the objects in it.
    EXPECT_NE(s.getBehaviour(3, 4), nullptr);
    EXPECT_EQ(s.getDefaultBehaviour(1), nullptr);
    s.setDefaultBehaviour(3, 4);
    EXPECT_NE(s.getDefaultBehaviour(3), nullptr);
    s.reset();
    EXPECT_EQ(deleted, 8);
}

TEST_F(AiSettingsTest, VehicleNamesFollowTheirIndexRules)
{
    AISettings& s = *aiSettingsObject();
    s.setVehicle(0, "early");
    EXPECT_EQ(s.getVehicle(0), "") << "before the number of vehicle types";
    s.setNVehiclesTypes(6);
    s.setVehicle(0, "A");
    s.setVehicle(5, "F");
    // Index 3 is below the highest index set so far, which cuts the list after it, so name 5 goes.
    s.setVehicle(3, "D");
    EXPECT_EQ(s.getVehicle(5), "") << "a lower index drops the names above it";
    // The lookup from name to index still answers 5 although getVehicle(5) is empty, so the two
    // must not be taken as inverses of each other.
    EXPECT_EQ(s.getVehicleIndex("F"), 5);
    EXPECT_EQ(s.getVehicle(3), "D");
    EXPECT_EQ(s.getVehicle(1), "");
    EXPECT_EQ(s.getVehicleIndex("nothing"), -1);
    s.setNVehiclesTypes(4);
    s.setVehicle(5, "G");
    EXPECT_EQ(s.getVehicleIndex("G"), -1) << "index 5 of four vehicle types changes nothing";
    // -1 and 4 sit directly beside the valid range 0 to 3.
    for (i32 bad : {-1, 4, 1000})
        EXPECT_EQ(s.getVehicle(bad), "") << bad;
}

TEST_F(AiSettingsTest, GroupsAndInterpretersKeepTheirOwnSizes)
{
    AISettings& s = *aiSettingsObject();
    s.setNVehiclesTypes(4);
    s.createVehicleGroup("Land");
    s.createVehicleGroup("Sea");
    // A repeated name still adds a group, so the count is 3, but a lookup by name finds the first
    // one, index 0.
    s.createVehicleGroup("Land");
    EXPECT_EQ(s.getNumberOfVehicleGroups(), 3);
    EXPECT_EQ(s.getVehicleGroupIndex("Land"), 0) << "the first creation's index";
    s.addVehicleToVehicleGroup(0, "Land");
    s.addVehicleToVehicleGroup(1, "Sea");
    s.addVehicleToVehicleGroup(2, "Sea");
    s.addVehicleToVehicleGroup(3, "Sea");
    s.addVehicleToVehicleGroup(3, "Air");
    EXPECT_EQ(s.getVehicleGroup(3), 1) << "an unknown group is refused";
    // Shrinking to 3 cuts off slot 3 with its group 1, and growing to 5 makes it anew. Slots 1 and
    // 2 lie below the cut and keep their group.
    s.setNVehiclesTypes(3);
    s.setNVehiclesTypes(5);
    EXPECT_EQ(s.getVehicleGroup(1), 1);
    EXPECT_EQ(s.getVehicleGroup(2), 1);
    EXPECT_EQ(s.getVehicleGroup(3), 0) << "a new slot starts in group 0";
    // An index outside the table gives -1, which cannot be mistaken for group 0.
    EXPECT_EQ(s.getVehicleGroup(9), -1);
    EXPECT_EQ(s.getVehicleGroupName(1), "Sea");
    EXPECT_EQ(s.getVehicleGroupName(7), "");

    EXPECT_EQ(s.getInterpreter(0), nullptr) << "made on the first write";
    // One write for vehicle 2 makes interpreters for the five vehicle types of that moment, as the
    // loop shows.
    EXPECT_TRUE(s.activateDefaultInterpreter(2, BAPSTSerial, BLLFull));
    for (i32 v = 0; v < 5; ++v)
    {
        ASSERT_NE(s.getInterpreter(v), nullptr) << v;
        EXPECT_EQ(s.getInterpreter(v)->getRowCount(), 28);
    }
    EXPECT_NE(s.getInterpreter(2)->getAllowedTypes(BLLFull), 0u);
    // Growing to 8 adds no interpreters, so a caller must expect null for an index such as 6 and
    // false when activating it.
    s.setNVehiclesTypes(8);
    EXPECT_EQ(s.getInterpreter(6), nullptr) << "the table keeps the size it was made with";
    EXPECT_FALSE(s.activateDefaultInterpreter(6, BAPSTSerial, BLLFull));
    EXPECT_FALSE(s.activateDefaultInterpreter(-1, BAPSTSerial, BLLFull));

    EXPECT_EQ(s.getNumberOfCombatStrengthTypes(), 6);
    EXPECT_EQ(s.getCombatStrengthWeight(3), 15.0f);
    // Six types means indexes 0 to 5; 6 is the first one outside and reads as 0.
    EXPECT_EQ(s.getCombatStrengthWeight(6), 0.0f);
    EXPECT_EQ(s.getStandardPersonality(3), nullptr);
    EXPECT_FALSE(s.setStandardMoralAdmin(nullptr, 0));
}

TEST_F(AiSettingsTest, BadCountsAreRefusedWithALogLineAndTheScriptGoesOn)
{
    // getter is text looked for in the report, kept is the expected grid dimension; a row uses one
    // and leaves the other null.
    struct Case
    {
        const char* line;
        const char* getter;
        const char* kept;
    };
    // The rows cover negative numbers, numbers that are too large and, with lots, a word where a
    // number is due. The start values must survive them.
    const Case cases[] = {
        {"aiSettings.setNBehaviours 256", "Number of behaviours: -1", nullptr},
        {"aiSettings.setNBehaviours -2", "Number of behaviours: -1", nullptr},
        {"aiSettings.setMaxNBots -5", "Maximum number of bots: -1", nullptr},
        {"aiSettings.setMaxNBots 100000000", "Maximum number of bots: -1", nullptr},
        {"aiSettings.setNVehiclesTypes -3", "Number of vehicle types: -1", nullptr},
        {"aiSettings.setNVehiclesTypes lots", "Number of vehicle types: -1", nullptr},
        {"aiSettings.setWorldMapSize -1 5", "World size (x,z): (0, 0)", nullptr},
        {"aiSettings.setInformationGridDimension -1", nullptr, "32"},
        {"aiSettings.setInformationGridDimension 99999999", nullptr, "32"},
    };
    for (const Case& c : cases)
    {
        testsupport::LogCapture log;
        // The second line proves that a refusal does not stop the script. The skill is put back to
        // 0.75 after each row, so 0.25 can be read only if this row's line ran.
        lines(std::string(c.line) + "\naiSettings.setBotSkill 0.25");
        EXPECT_FALSE(log.messages().empty()) << c.line;
        if (c.getter)
        {
            EXPECT_NE(line("aiSettings.showAISettings").find(c.getter), std::string::npos) << c.line;
        }
        if (c.kept)
        {
            EXPECT_EQ(line("aiSettings.getInformationGridDimension"), c.kept) << c.line;
        }
        EXPECT_EQ(line("aiSettings.getBotSkill"), "0.25") << "the next line still ran after " << c.line;
        line("aiSettings.setBotSkill 0.75");
    }
    // A side count that is too high is lowered to 2, not refused like the counts above.
    line("aiSettings.setNSides 7");
    EXPECT_EQ(line("aiSettings.getNSides"), "2") << "three strategic-AI slots";
    // 255 is the highest count accepted; the table above has 256 refused.
    line("aiSettings.setNBehaviours 255");
    EXPECT_NE(line("aiSettings.showAISettings").find("Number of behaviours: 255"), std::string::npos);
}
} // namespace
