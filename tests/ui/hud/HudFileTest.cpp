// The shipped in-game file binds its HUD to the menu host's own data objects and actions.
#include "MenuHostFixture.h"

#include "support/LogCapture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"

#include <set>

namespace
{
using menutest::MenuHostFixture;
namespace quil = vesk::quil;

TEST_F(MenuHostFixture, TheShippedHudUsesTheHostsDataAndActions)
{
    folder->copyShippedData();
    const auto before = registered<quil::Object>();
    testsupport::LogCapture log;
    ASSERT_TRUE(menu->loadMenus(1));
    EXPECT_FALSE(log.contains("Quil: Error"));
    // Every host object the file names exists: the file made none of its own in the host's
    // folders or at the root.
    const std::set<std::string> hostFolders = {
        "Time",    "ControlPoint", "StatusMessage", "Pause",       "Kit",         "Soldier",    "Ammo",
        "Vehicle", "Submarine",    "DirectionBar",  "ChaseCamera", "Coordinates", "ChangeTeam", "Suicide"};
    const std::set<std::string> rootData = {"BlueTicket", "RedTicket",     "TimerText",
                                            "Timer",      "ShowSpawnText", "SpawnText"};
    for (const auto& [path, object] : registered<quil::Object>())
    {
        if (before.count(path)) continue;
        const std::string folderName = path.substr(0, path.find('/'));
        EXPECT_EQ(hostFolders.count(folderName), 0u) << path;
        EXPECT_EQ(rootData.count(path), 0u) << path;
    }
    EXPECT_EQ(find("Time/Time"), static_cast<quil::Object*>(menu->timeData));
    EXPECT_EQ(find("ControlPoint/ControlPoint7"), static_cast<quil::Object*>(menu->controlPointData[6]));
}
} // namespace
