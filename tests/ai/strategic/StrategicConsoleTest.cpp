// The console objects "AIStrategicArea" and "AILandingZone" as a level's scripts use them:
// a test level's "AI/StrategicAreas.con", the members' answers and refusals.
#include "StrategicTestSupport.h"

#include "console/ConsoleRegistry.h"
#include "console/ConsoleTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
// The console gives this same answer when a member needs an active area or zone and there is none.
constexpr const char* Refused = "Unknown object or method!";

// Two categories, three areas, two landing zones attached by name.
constexpr const char* LevelScript = R"(rem test level areas
AIStrategicArea.createNewCategory Coast
AIStrategicArea.createNewCategory Hills
AILandingZone.createLandingZone Bay 10/50 0/20 XMax
AILandingZone.createLandingZone Cove 320/40 300/10 ZMax
aiStrategicArea.create Village 0/0 50/50 10 Hills
aiStrategicArea.addObjectTypeFlag Flank
aiStrategicArea.addObjectTypeFlag East
AIStrategicArea.setOrderPosition Soldier 20/30
aiStrategicArea.setTakeable 2 0
aiStrategicArea.create Harbour 100/0 150/40 5 Coast
AIStrategicArea.attachLandingZone Bay
AIStrategicArea.attachLandingZone Cove
aiStrategicArea.setSide 1
aiStrategicArea.create Airfield 200/200 260/240 1.5 Coast
aiStrategicArea.setActive Village
AIStrategicArea.addNeighbour Harbour
AIStrategicArea.addNeighbour Airfield
)";

// Adds nothing to the fixture; it only gives the signature test a suite of its own.
class StrategicConsoleMembersTest : public StrategicFixture
{
};

// Compares the whole list, so a member that is added, renamed, moved or given another type fails
// here. Names count exactly as spelled, because scripts call them that way.
TEST_F(StrategicConsoleMembersTest, SignaturesInRegistrationOrder)
{
    const std::string pos = "tyr3::Pos2";
    // Each entry holds the name, the result, the arguments and the least and greatest number of
    // arguments. "4-5" means that create may leave out its category; "get/set" marks a value read
    // without an argument and written with one.
    EXPECT_EQ(consoleMembers("aIStrategicArea"),
              (std::vector<std::string>{
                  "create bool (std::string, " + pos + ", " + pos + ", float, std::string) 4-5",
                  "setActive bool (std::string) 1-1",
                  "getActive std::string () 0-0",
                  "addNeighbour bool (std::string) 1-1",
                  "getNeighbours std::string () 0-0",
                  "drawVeahicleSearchRadi bool (bool) get/set",
                  "removeAllNeighbours void () 0-0",
                  "setPosition bool (" + pos + ") 1-1",
                  "getPosition " + pos + " () 0-0",
                  "setTopLeftCorner bool (" + pos + ") 1-1",
                  "getTopLeftCorner " + pos + " () 0-0",
                  "list std::string () 0-0",
                  "addObjectTypeFlag int (AIStrategicObject::StrategicObjectType) 1-1",
                  "setObjectTypeFlags int (int) 1-1",
                  "getObjectTypeFlags int () 0-0",
                  "removeObjectTypeFlag int (AIStrategicObject::StrategicObjectType) 1-1",
                  "setStatus StatusMap::Status (int, StatusMap::Status) 2-2",
                  "category int (int) get/set",
                  "vehicleSearchRadius float (float) get/set",
                  "setTakeable void (int, bool) 2-2",
                  "isTakeable bool (int) 1-1",
                  "removeAllObjectTypeFlags void () 0-0",
                  "getObjectTypeFlagMapping std::string () 0-0",
                  "getBasicTemperature float () 0-0",
                  "setBasicTemperature void (float) 1-1",
                  "saveAll bool () 0-0",
                  "setOrderPosition bool (std::string, " + pos + ") 2-2",
                  "listOrderPositions std::string () 0-0",
                  "setSide void (int) 1-1",
                  "getSide int () 0-0",
                  "enableDebug bool (bool) 1-1",
                  "addAllowedUnit void (std::string) 1-1",
                  "addExpelledUnit void (std::string) 1-1",
                  "addAllowedVehicleGroup void (std::string) 1-1",
                  "addLandingZoneUnit void (std::string) 1-1",
                  "attachLandingZone void (std::string) 1-1",
                  "listLandingZones std::string () 0-0",
                  "getTemperature float (int) 1-1",
                  "getStatus StatusMap::Status (int) 1-1",
                  "getNumberOfPresentUnits int (int) 1-1",
                  "getNumberOfAvailableAttackers int (int) 1-1",
                  "getNumberOfAvailableDefenders int (int) 1-1",
                  "getNumberOfAssignedUnits int (int) 1-1",
                  "getCategoryName std::string (int) 1-1",
                  "getCategoryFromName int (std::string) 1-1",
                  "createNewCategory void (std::string) 1-1",
                  "showNeighbours bool (bool) get/set",
              }));
    // activeZone takes 0 or 1 arguments: without one it names the active zone, with one it selects
    // a zone first.
    EXPECT_EQ(consoleMembers("aILandingZone"),
              (std::vector<std::string>{
                  "activeZone std::string (std::string) 0-1",
                  "createLandingZone void (std::string, " + pos + ", " + pos + ", LandingZoneDirection) 4-4",
                  "listZones std::string () 0-0",
                  "minCorner Pos2 (Pos2) get/set",
                  "maxCorner Pos2 (Pos2) get/set",
                  "beachDirection LandingZoneDirection (LandingZoneDirection) get/set",
              }));
}

class StrategicConsoleTest : public StrategicFixture
{
protected:
    // Leaves Village as the active area and Cove, the zone created last, as the active zone. The
    // tests below start from that state.
    void runLevelScript()
    {
        // Has to come before the script, which already sets an order position: those are checked
        // against the map and refused on a blocked cell.
        searchMaps();
        writeData(std::string(LevelPath) + "AI/StrategicAreas.con", LevelScript);
        line(std::string("run ") + LevelPath + "AI/StrategicAreas.con");
    }
};

// Runs one list of lines in order against one level, so a step can depend on the steps before it.
TEST_F(StrategicConsoleTest, ALevelScriptBuildsAreasAndZones)
{
    runLevelScript();
    struct Step
    {
        const char* line;
        const char* answer;
    };
    // The order matters. The area queries are about Village until "setActive Harbour" and about
    // Harbour after it. The failed "activeZone nope" leaves no zone active, which is why minCorner
    // is refused until Bay is selected. Flags are bits: Flank is 1 and East is 20, so 2 + 1048576
    // = 1048578. The radius is the diagonal of 50 by 50, 70.7107. Harbour belongs to side 1, so
    // side 2 sees it as Hostile. Creating a zone sorts its corners, but a later minCorner is kept
    // as given.
    const Step steps[] = {
        {"AIStrategicArea.list", "Airfield\nHarbour\nVillage\n"},
        {"AIStrategicArea.getActive", "Village"},
        {"AIStrategicArea.getNeighbours", "Harbour\nAirfield\n"},
        {"AIStrategicArea.getObjectTypeFlags", "1048578"},
        {"AIStrategicArea.category", "1"},
        {"AIStrategicArea.isTakeable 2", "0"},
        {"AIStrategicArea.isTakeable 1", "1"},
        {"AIStrategicArea.listOrderPositions", "0 Soldier 20/30\n"},
        {"AIStrategicArea.getPosition", "50/50"},
        {"AIStrategicArea.getTopLeftCorner", "0/0"},
        {"AIStrategicArea.vehicleSearchRadius", "70.7107"},
        {"AIStrategicArea.getCategoryName 0", "Coast"},
        {"AIStrategicArea.getCategoryFromName Hills", "1"},
        {"AIStrategicArea.setActive Harbour", "1"},
        {"AIStrategicArea.listLandingZones", "Bay\nCove\n"},
        {"AIStrategicArea.getSide", "1"},
        {"AIStrategicArea.getStatus 2", "Hostile"},
        {"AIStrategicArea.getBasicTemperature", "5"},
        {"AIStrategicArea.getTemperature 1", "5"},
        {"AIStrategicArea.getNumberOfAssignedUnits 1", "0"},
        {"AILandingZone.listZones", "Bay 0/20 10/50 2\nCove 300/10 320/40 3\n"},
        {"AILandingZone.activeZone", "Cove"},
        {"AILandingZone.activeZone nope", "No valid zone is active"},
        {"AILandingZone.minCorner", Refused},
        {"AILandingZone.activeZone Bay", "Bay"},
        {"AILandingZone.beachDirection", "LZXMax"},
        {"AILandingZone.beachDirection ZMin", ""},
        {"AILandingZone.beachDirection", "LZZMin"},
        {"AILandingZone.beachDirection XMax", ""},
        {"AILandingZone.beachDirection", "LZXMax"},
        {"AILandingZone.minCorner 20/60", ""},
        {"AILandingZone.minCorner", "20/60"},
        {"AILandingZone.maxCorner", "10/50"},
    };
    // EXPECT lets the remaining steps run after a mismatch, and the message names the line that
    // failed.
    for (const Step& s : steps)
        EXPECT_EQ(line(s.line), s.answer) << s.line;
    const std::string mapping = line("AIStrategicArea.getObjectTypeFlagMapping");
    // rfind with position 0 can only match at the very start, so this tests for a prefix.
    EXPECT_EQ(mapping.rfind("1 Flank\n", 0), 0u) << mapping;
    // "20 East\n" has 8 characters, so this compares the end of the mapping.
    EXPECT_EQ(mapping.substr(mapping.size() - 8), "20 East\n");
    // Reads the zone itself, to show that the console changed the manager's zone and not a copy.
    EXPECT_EQ(zones().findZone("Bay")->getBeachDirection(), LZXMax);
}

TEST_F(StrategicConsoleTest, ActiveAreaMembersAreRefusedWithoutOne)
{
    runLevelScript();
    // The refused create also clears the active area. Village was active after the script, and
    // everything below relies on there being none now.
    EXPECT_EQ(line("AIStrategicArea.create Village 1/1 2/2 0"), "0") << "a taken name";
    // These members belong to the area itself, so without an active one the console finds no
    // object to call.
    for (const char* member : {"AIStrategicArea.setPosition 1/1", "AIStrategicArea.getTopLeftCorner",
                               "AIStrategicArea.setStatus 1 Owned", "AIStrategicArea.category",
                               "AIStrategicArea.listLandingZones", "AIStrategicArea.showNeighbours 1",
                               "AIStrategicArea.getSide", "AIStrategicArea.getNumberOfPresentUnits 1"})
        EXPECT_EQ(line(member), Refused) << member;
    // The manager's members answer their failure values.
    EXPECT_EQ(line("AIStrategicArea.getActive"), "");
    EXPECT_EQ(line("AIStrategicArea.getPosition"), "0/0");
    // No set of flags is reported here: -1 tells "no area" apart from 0, an area without flags.
    EXPECT_EQ(line("AIStrategicArea.getObjectTypeFlags"), "-1");
    EXPECT_EQ(line("AIStrategicArea.addNeighbour Village"), "0");
    EXPECT_EQ(line("AIStrategicArea.getNeighbours"), "");

    // A successful create makes the new area active, so the next two queries are about Fourth.
    EXPECT_EQ(line("AIStrategicArea.create Fourth 0/0 8/6 2"), "1") << "four arguments";
    EXPECT_EQ(line("AIStrategicArea.category"), "0") << "no category named: the first";
    // The diagonal of 8 by 6: the square root of 64 + 36 is 10.
    EXPECT_EQ(line("AIStrategicArea.vehicleSearchRadius"), "10");
}

TEST_F(StrategicConsoleTest, FlagsStatusesAndOrderPositions)
{
    runLevelScript();
    line("AIStrategicArea.setActive Village");
    EXPECT_EQ(line("AIStrategicArea.removeObjectTypeFlag Bridge"), "1048578") << "an unset flag stays clear";
    // Taking bit 1 away leaves bit 20 alone: 1048578 - 2 = 1048576.
    EXPECT_EQ(line("AIStrategicArea.removeObjectTypeFlag Flank"), "1048576");
    EXPECT_EQ(line("AIStrategicArea.addObjectTypeFlag Nothing"), "-1");
    EXPECT_EQ(line("AIStrategicArea.setOrderPosition Soldier 230/30"), "0") << "a blocked cell";
    // Soldier was accepted at this very spot, so the refusal is about the unit kind and not the
    // place.
    EXPECT_EQ(line("AIStrategicArea.setOrderPosition Tank 20/30"), "0");
    // Neither refused call touched the position that the script had set.
    EXPECT_EQ(line("AIStrategicArea.listOrderPositions"), "0 Soldier 20/30\n");

    EXPECT_EQ(line("AIStrategicArea.setStatus 1 Hostile"), "Hostile");
    // setStatus changes one side only. setSide is different: with Harbour given to side 1, side 2
    // sees Hostile.
    EXPECT_EQ(line("AIStrategicArea.getStatus 2"), "Neutral");
    // Would bring back an older status if setStatus changed only the current one.
    areas().restoreStatuses();
    EXPECT_EQ(line("AIStrategicArea.getStatus 1"), "Hostile") << "the restored status is set too";
    EXPECT_EQ(line("AIStrategicArea.showNeighbours"), "0");
    line("AIStrategicArea.showNeighbours 1");
    // The setter's own answer is not checked, so the area is asked directly. This switch belongs
    // to a single area, the search radius one below to the manager.
    EXPECT_TRUE(areas().findArea("Village")->getShowNeighbours());
    EXPECT_EQ(line("AIStrategicArea.drawVeahicleSearchRadi"), "0");
    line("AIStrategicArea.drawVeahicleSearchRadi 1");
    EXPECT_TRUE(areas().getDrawVehicleSearchRadius());
    EXPECT_EQ(line("AIStrategicArea.enableDebug 1"), "1");
    EXPECT_TRUE(areas().getEnableDebug());

    // A position needs its separator: the blank is skipped and the 3 taken as one.
    const io::ConsoleType* position = io::findConsoleType("tyr3::Pos2");
    ASSERT_NE(position, nullptr);
    Pos2 read;
    // The read still succeeds: 120 is taken, the blank skipped, the 3 used up as the separator,
    // and 40 is left for the second number.
    ASSERT_TRUE(position->read("120 340", &read));
    EXPECT_EQ(read, Pos2(120, 40));
    ASSERT_TRUE(position->read("120/340", &read));
    EXPECT_EQ(read, Pos2(120, 340));
}

// Sides 1 and 2 are the only valid ones. Each bad value must give the member's failure answer and
// a log line, and must leave the area unchanged.
TEST_F(StrategicConsoleTest, BadInputIsRefusedWithALogLine)
{
    runLevelScript();
    // Supplies the names looked up below: Tank is type 1 in group 1 (Armour), Soldier is type 0 in
    // group 0 (Infantry).
    setVehicles({"Soldier", "Tank"}, {"Infantry", "Armour"}, {0, 1});
    line("AIStrategicArea.setActive Village");
    // Starts after the setup, so lines logged by the level script cannot satisfy a case.
    testsupport::LogCapture log;
    struct Case
    {
        const char* line;
        const char* answer;
        const char* logged;
    };
    // The log is not cleared between cases, so each expected text has to be unique to its case.
    // For members without a result the answer is empty and the log line is the only sign of the
    // refusal. The refused create comes near the end because it clears the active area, which the
    // cases before it need.
    const Case cases[] = {
        {"AIStrategicArea.setStatus 3 Owned", "Unknown", "setStatus: side 3 refused"},
        {"AIStrategicArea.setStatus 0 Owned", "Unknown", "setStatus: side 0 refused"},
        {"AIStrategicArea.getStatus -1", "Unknown", "getStatus: side -1 refused"},
        {"AIStrategicArea.getTemperature 5", "0", "getTemperature: side 5 refused"},
        {"AIStrategicArea.isTakeable 0", "0", "isTakeable: side 0 refused"},
        {"AIStrategicArea.setTakeable 3 0", "", "setTakeable: side 3 refused"},
        {"AIStrategicArea.getNumberOfPresentUnits 3", "0", "getNumberOfPresentUnits: side 3"},
        {"AIStrategicArea.getNumberOfAvailableAttackers 3", "0", "getNumberOfAvailableAttackers: side 3"},
        {"AIStrategicArea.getNumberOfAvailableDefenders 3", "0", "getNumberOfAvailableDefenders: side 3"},
        {"AIStrategicArea.getNumberOfAssignedUnits 3", "0", "getNumberOfAssignedUnits: side 3"},
        {"AIStrategicArea.addExpelledUnit Zeppelin", "", "addExpelledUnit: no unit kind \"Zeppelin\""},
        {"AIStrategicArea.addAllowedVehicleGroup Air", "", "no vehicle group \"Air\""},
        // The console turns blanks in quotes into '_': a quote is what reaches a name.
        {"AIStrategicArea.create Quo\"te 0/0 1/1 0", "0", "area name \"Quo\"te\" refused"},
        {"AILandingZone.createLandingZone \"A'b\" 0/0 1/1 XMin", "", "zone name \"A'b\" refused"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(line(c.line), c.answer) << c.line;
        EXPECT_TRUE(log.contains(c.logged)) << c.line;
    }
    // Selects Village again, since the refused create left no area active.
    ASSERT_TRUE(areas().setActive("Village"));
    StrategicArea& village = *areas().findArea("Village");
    // Side 1 is checked because a refused side 0 or 3 must not spill over into a neighbouring
    // entry.
    EXPECT_EQ(village.getStatus(1), StatusNeutral) << "nothing set for a refused side";
    EXPECT_TRUE(village.isTakeable(1));
    EXPECT_EQ(village.getExpelledKinds(), 0u);
    line("AIStrategicArea.addExpelledUnit Tank");
    line("AIStrategicArea.addAllowedUnit Tank");
    line("AIStrategicArea.addLandingZoneUnit Soldier");
    // One bit per unit kind: Tank is kind 1, so 1 << 1 = 2.
    EXPECT_EQ(village.getExpelledKinds(), 2u);
    // addAllowedUnit allows the unit's group, not the unit: Tank is in group 1, which gives 2. It
    // also replaces the initial mask that allowed every group.
    EXPECT_EQ(village.getAllowedGroups(), 2u);
    // Soldier is kind 0, so its bit is 1 << 0 = 1.
    EXPECT_EQ(village.getLandingZoneUnits(), 1u);

    // A damaged line is refused with a log line; the rest of the file still runs.
    writeData(std::string(LevelPath) + "AI/Damaged.con", "aiStrategicArea.create Broken 1/1 nothing 3\n"
                                                         "aiStrategicArea.create Whole 1/1 2/2 3\n");
    line(std::string("run ") + LevelPath + "AI/Damaged.con");
    // "nothing" cannot be read as a position, so the call is never made and no half-built area
    // remains.
    EXPECT_EQ(areas().findArea("Broken"), nullptr);
    EXPECT_NE(areas().findArea("Whole"), nullptr);
    // Either word will do: the message may quote the area's name or the argument that failed.
    EXPECT_TRUE(log.contains("Broken") || log.contains("nothing"));
}
} // namespace
} // namespace strategictest
