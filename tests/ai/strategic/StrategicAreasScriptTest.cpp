// The saved strategic-areas script: its sections, the lines each area gets, byte-identical
// saves, a save that runs back to the same areas and zones, and failed saves.
#include "StrategicTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/strategic/StrategicAreasScript.h"
#include "session/server/GameServer.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
// The install tree is the program's to read: the script goes to the per-user copy of the level.
const std::string InstalledScript = std::string(LevelPath) + "AI/StrategicAreas.con";
// Built from InstalledScript, so it has to stay below it: objects of one source file are
// initialised in the order they are defined.
const std::string SavedScript = "user:/" + InstalledScript;

// The tests change areas and zones through the managers, then save and compare text. The order in
// which they were created or changed must not show in the file.
class StrategicAreasScriptTest : public StrategicFixture
{
protected:
    // Saves through the console, as a script would, and returns the text from the per-user copy.
    // Each call also checks that the install tree still has no such file, so a test must not write
    // its own input under that name.
    std::string save()
    {
        // EXPECT, because a fatal ASSERT macro cannot be used in a function that returns a value.
        EXPECT_EQ(line("AIStrategicArea.saveAll"), "1");
        EXPECT_EQ(readFile(InstalledScript), "<missing>") << "nothing written into the install tree";
        return readFile(SavedScript);
    }
    // The lines of the area's block in the settings section, from its setActive line to the
    // empty line after it.
    static std::string block(const std::string& text, const std::string& area)
    {
        // The newline after the name makes the match exact: looking for "All" does not stop at an
        // area called "Allied".
        const size_t start = text.find("aiStrategicArea.setActive " + area + "\n");
        if (start == std::string::npos) return "<none>";
        // The 2 keeps both newlines of the empty line, so expected blocks end in "\n\n".
        return text.substr(start, text.find("\n\n", start) + 2 - start);
    }
};

// No vehicle group exists here, so the category section is missing too, although "Coast" was
// created: the text starts directly with the areas.
TEST_F(StrategicAreasScriptTest, WithoutVehicleGroupsOnlyAreasAreWritten)
{
    StrategicAreaManager& m = areas();
    m.createNewCategory("Coast");
    ASSERT_TRUE(m.create("b", Pos2(0, 0), Pos2(10, 10), 2.5f, "Coast"));
    // Numbers keep six significant digits and no trailing zeros: 1234.567 becomes 1234.57 and 2048
    // stays 2048.
    ASSERT_TRUE(m.create("C", Pos2(1234.567f, 0.5f), Pos2(2048, 10), 1.0f, "Coast"));
    ASSERT_TRUE(m.create("A", Pos2(0, 0), Pos2(3, 4), 0.0f, "Coast"));
    // Created as b, C, A but written as A, C, b: names sort by character code, capitals before
    // small letters. The side is written even when it is 0, while a search radius left at its
    // default gets no line.
    EXPECT_EQ(save(), "rem *** Create strategic areas ***\n"
                      "aiStrategicArea.create A 0/0 3/4 0 Coast\n\n"
                      "aiStrategicArea.create C 1234.57/0.5 2048/10 1 Coast\n\n"
                      "aiStrategicArea.create b 0/0 10/10 2.5 Coast\n\n"
                      "aiStrategicArea.setActive A\naiStrategicArea.setSide 0\n\n"
                      "aiStrategicArea.setActive C\naiStrategicArea.setSide 0\n\n"
                      "aiStrategicArea.setActive b\naiStrategicArea.setSide 0\n\n");
}

TEST_F(StrategicAreasScriptTest, EachAreaGetsTheLinesOfItsSettings)
{
    // One group per vehicle type: type 0 goes to group 0, type 1 to group 1, type 2 to group 2.
    // The calls on "Two" below use these indices, the file mostly uses the names.
    setVehicles({"Soldier", "Tank", "Boat"}, {"Infantry", "Armour", "Naval"}, {0, 1, 2});
    searchMaps();
    StrategicAreaManager& m = areas();
    m.createNewCategory("Coast");
    // The corners are given crosswise. The zone sorts them per axis, so the file shows 0/20 10/50.
    zones().createLandingZone("Bay", Pos2(10, 50), Pos2(0, 20), LZXMax);
    zones().createLandingZone("Cove", Pos2(300, 10), Pos2(320, 40), LZZMax);

    ASSERT_TRUE(m.create("All", Pos2(0, 0), Pos2(30, 40), 1.0f, "Coast")); // radius 50
    // The default radius is the area's diagonal. 50.25 is exactly 0.25 above it and still gets no
    // line, so the tolerance includes its own limit.
    m.getActiveArea()->setVehicleSearchRadius(50.25f);
    ASSERT_TRUE(m.create("None", Pos2(0, 0), Pos2(30, 40), 1.0f, "Coast"));
    // create makes the new area the active one, so this empties the groups of "None" and not those
    // of "All".
    m.getActiveArea()->setAllowedGroups(0);
    m.getActiveArea()->setVehicleSearchRadius(49.8f);
    ASSERT_TRUE(m.create("Two", Pos2(100, 0), Pos2(150, 40), 1.0f, "Coast"));
    StrategicArea& two = *m.getActiveArea();
    // A new area allows every group. The first added group replaces that: after 0 and 2 the file
    // names Infantry and Naval, but not Armour.
    two.addAllowedGroup(0);
    two.addAllowedGroup(2);
    two.addExpelledUnit(1);
    two.addLandingZoneUnit(2);
    two.attachLandingZone("Bay");
    two.attachLandingZone("Cove");
    // Flags are bits of one number, so adding 16 before 3 leaves no trace in the order of the
    // lines.
    two.addObjectTypeFlag(16);
    two.addObjectTypeFlag(3);
    two.setSide(2);
    two.setTakeable(1, false);
    two.setTakeable(2, false);
    // The diagonal of 50 by 40 is about 64, so 80 lies well outside the tolerance and is written.
    two.setVehicleSearchRadius(80.0f);
    // "Two" is still active, so this call and both addNeighbour calls act on it.
    ASSERT_TRUE(m.setOrderPosition("Soldier", Pos2(120.5f, 10)));
    ASSERT_TRUE(m.addNeighbour("All"));
    ASSERT_TRUE(m.addNeighbour("None"));

    const std::string text = save();
    // Vehicles are listed by index and not by name, so a script only fits the vehicle types it was
    // saved with.
    EXPECT_EQ(text.substr(0, text.find("rem *** Create strategic areas ***")),
              "rem *** Create vehicle groups ***\n\n"
              "aiSettings.createVehicleGroup Infantry\naiSettings.createVehicleGroup Armour\n"
              "aiSettings.createVehicleGroup Naval\n\n"
              "rem * add vehicles to the groups *\n\n"
              "aiSettings.addVehicleToVehicleGroup 0 Infantry\naiSettings.addVehicleToVehicleGroup 1 Armour\n"
              "aiSettings.addVehicleToVehicleGroup 2 Naval\n\n\n"
              "rem *** Create categories ***\n\naiStrategicArea.createNewCategory Coast\n\n");
    // Each attached zone follows the create line of its area, so it exists before the settings
    // section attaches it by name.
    EXPECT_NE(text.find("aiStrategicArea.create Two 100/0 150/40 1 Coast\n\n"
                        "AILandingZone.createLandingZone Bay 0/20 10/50 LZXMax\n\n"
                        "AILandingZone.createLandingZone Cove 300/10 320/40 LZZMax\n\n"),
              std::string::npos)
        << text;
    // The order position was never set: 30/40 is the area's second corner. Nor is there an
    // addNeighbour line, since "Two" naming "All" links one way only.
    EXPECT_EQ(block(text, "All"), "aiStrategicArea.setActive All\n"
                                  "AIStrategicArea.setOrderPosition Soldier 30/40\n"
                                  "aiStrategicArea.setSide 0\n\n")
        << "every group allowed; the radius within 0.25 of the default";
    EXPECT_EQ(block(text, "None"), "aiStrategicArea.setActive None\n"
                                   "AIStrategicArea.setOrderPosition Soldier 30/40\n"
                                   "aiStrategicArea.setSide 0\n\n")
        << "no group allowed";
    // setActive has to lead the block because every line after it acts on the active area.
    // Takeable lines appear only for sides that may not take the area.
    EXPECT_EQ(block(text, "Two"), "aiStrategicArea.setActive Two\n"
                                  "AIStrategicArea.addAllowedVehicleGroup Infantry\n"
                                  "AIStrategicArea.addAllowedVehicleGroup Naval\n"
                                  "AIStrategicArea.addExpelledUnit Tank\n"
                                  "AIStrategicArea.addLandingZoneUnit Boat\n"
                                  "AIStrategicArea.attachLandingZone Bay\n"
                                  "AIStrategicArea.attachLandingZone Cove\n"
                                  "AIStrategicArea.addNeighbour All\n"
                                  "AIStrategicArea.addNeighbour None\n"
                                  "aiStrategicArea.addObjectTypeFlag Base\n"
                                  "aiStrategicArea.addObjectTypeFlag ControlPoint\n"
                                  "AIStrategicArea.setOrderPosition Soldier 120.5/10\n"
                                  "aiStrategicArea.setSide 2\n"
                                  "aiStrategicArea.vehicleSearchRadius 80\n"
                                  "aiStrategicArea.setTakeable 1 0\n"
                                  "aiStrategicArea.setTakeable 2 0\n\n");
    EXPECT_EQ(save(), text) << "a second save is byte-identical";
}

TEST_F(StrategicAreasScriptTest, ZonesWithoutVehicleTypesAddLandingCraft)
{
    zones().createLandingZone("Bay", Pos2(0, 0), Pos2(1, 1), LZXMin);
    ASSERT_TRUE(areas().create("Shore", Pos2(0, 0), Pos2(5, 5), 0.0f));
    areas().getActiveArea()->attachLandingZone("Bay");
    // No landing zone unit was named, so the writer adds LandingCraft after the attached zones.
    // "Two" in the test above names Boat and gets no such line.
    EXPECT_NE(block(save(), "Shore")
                  .find("AIStrategicArea.attachLandingZone Bay\n"
                        "AIStrategicArea.addLandingZoneUnit LandingCraft\n"),
              std::string::npos);
}

TEST_F(StrategicAreasScriptTest, ASavedScriptRunsBackToTheSameAreas)
{
    setVehicles({"Soldier", "Tank"}, {"Infantry", "Armour"}, {0, 1});
    searchMaps();
    // Harbour names Village as its neighbour but sorts before it. The saved script can still run
    // from top to bottom, because it creates all areas before the first settings block.
    writeData(std::string(LevelPath) + "AI/Build.con", "AIStrategicArea.createNewCategory Coast\n"
                                                       "AIStrategicArea.createNewCategory Hills\n"
                                                       "AILandingZone.createLandingZone Bay 10/50 0/20 XMax\n"
                                                       "aiStrategicArea.create Village 0/0 50/50 10 Hills\n"
                                                       "aiStrategicArea.addObjectTypeFlag Flank\n"
                                                       "AIStrategicArea.setOrderPosition Soldier 20/30\n"
                                                       "AIStrategicArea.addAllowedUnit Tank\n"
                                                       "aiStrategicArea.setTakeable 2 0\n"
                                                       "aiStrategicArea.create Harbour 100/0 150/40 5 Coast\n"
                                                       "AIStrategicArea.attachLandingZone Bay\n"
                                                       "AIStrategicArea.addLandingZoneUnit Soldier\n"
                                                       "aiStrategicArea.setSide 2\n"
                                                       "aiStrategicArea.vehicleSearchRadius 12.5\n"
                                                       "AIStrategicArea.addNeighbour Village\n");
    line(std::string("run ") + LevelPath + "AI/Build.con");
    // Without this stop, a script that failed to run could leave two equally empty snapshots that
    // compare as equal.
    ASSERT_EQ(areas().getNumberOfAreas(), 2);
    const auto snapshot = [&]
    {
        std::string s = line("AIStrategicArea.list") + line("AILandingZone.listZones");
        for (const char* area : {"Village", "Harbour"})
        {
            // The queries below answer for the active area, so each round has to select its own
            // first.
            line(std::string("AIStrategicArea.setActive ") + area);
            for (const char* query :
                 {"getNeighbours", "getObjectTypeFlags", "listOrderPositions", "listLandingZones", "getSide",
                  "category", "vehicleSearchRadius", "isTakeable 2", "getPosition", "getTopLeftCorner"})
                s += line(std::string("AIStrategicArea.") + query) + "|";
            // The console has no member that reads these two masks, so they come from the area
            // itself.
            const StrategicArea& a = *areas().getActiveArea();
            s += std::to_string(a.getAllowedGroups()) + "|" + std::to_string(a.getLandingZoneUnits()) + "\n";
        }
        return s;
    };
    const std::string before = snapshot();
    const std::string text = save();

    // The AI starts again: settings, areas and zones come back from the saved script.
    shutdownAI();
    startAI();
    // Proves that the restart dropped the areas: whatever the second snapshot finds was built by
    // the saved script.
    EXPECT_EQ(line("AIStrategicArea.list"), "");
    // The script holds groups and indices but no vehicle types, so these must be set before it
    // runs, in the same order as before.
    getAISettingsSetup()->setNVehiclesTypes(2);
    getAISettingsSetup()->setVehicle(0, "Soldier");
    getAISettingsSetup()->setVehicle(1, "Tank");
    line("run " + SavedScript);
    EXPECT_EQ(snapshot(), before) << text;
    EXPECT_EQ(save(), text);
}

TEST_F(StrategicAreasScriptTest, FailedSavesAnswerFalse)
{
    ASSERT_TRUE(areas().create("Field", Pos2(0, 0), Pos2(5, 5), 0.0f));
    testsupport::LogCapture log;
    // A file where the per-user copy's AI folder should be: the script cannot be opened.
    tmp.write("user/Kv2031/Levels/Blocked/AI", "not a folder");
    // "AI" is now a plain file in that level's folder, so no script can be opened below it.
    server->setGameLevelPath("Kv2031/Levels/Blocked/");
    EXPECT_EQ(line("AIStrategicArea.saveAll"), "0");
    EXPECT_TRUE(log.contains("could not be opened for writing"));

    server->setGameLevelPath("../Outside/");
    EXPECT_EQ(line("AIStrategicArea.saveAll"), "0");
    EXPECT_TRUE(log.contains("refused"));

    // The file opens but the disk fills up.
    server->setGameLevelPath(LevelPath);
    {
        // 16 bytes is less than the first line of the script. The limit ends with the block,
        // before the log is checked and the last save runs.
        testsupport::FileSizeLimit limit(16);
        EXPECT_FALSE(writeStrategicAreasScript(SavedScript));
    }
    EXPECT_TRUE(log.contains("bytes written"));
    // A failed save leaves nothing behind that stops the next one.
    EXPECT_EQ(line("AIStrategicArea.saveAll"), "1");
}
} // namespace
} // namespace strategictest
