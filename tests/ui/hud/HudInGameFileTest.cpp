// The shipped in-game file's radio menu, chat boxes, message list and artillery camera texts
// bind to the menu host's own data objects; so do the HUD's crosshair, instruments, seat dots
// and tooltip box, and every HUD datum the host's HUD code writes is shown somewhere.
#include "MenuHostFixture.h"
#include "TextNodeWalk.h"

#include "KVMainNewRend/FrameLoop.h"
#include "console/GameInputSnapshot.h"
#include "gui/core/Input.h"
#include "gui/core/Node.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"
#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvListBoxNodes.h"
#include "ui/nodes/KvOccupiedVehicle.h"
#include "ui/nodes/KvTextNode.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace menutest
{
namespace
{
TEST_F(MenuHostFixture, TheShippedInGameFileUsesTheHostsRadioChatAndCameraData)
{
    folder->copyShippedData();
    const auto before = registered<quil::Object>();
    testsupport::LogCapture log;
    ASSERT_EQ(find("InGameMenu"), nullptr);
    ASSERT_TRUE(menu->loadMenus(1));
    EXPECT_FALSE(log.contains("Quil: Error"));
    EXPECT_NE(find("InGameMenu"), nullptr);
    for (const auto& [path, object] : registered<quil::Object>())
    {
        if (before.count(path)) continue;
        for (const char* hostFolder : {"Chat/", "Radio/", "Camera/"})
            EXPECT_NE(path.rfind(hostFolder, 0), 0u) << path;
    }
    EXPECT_EQ(find("Chat/ChatMessages"), menu->messageList);
    // The message list is read, not picked from: no selection bar across the spawn timer.
    ASSERT_NE(menu->messageList->owner, nullptr);
    EXPECT_FALSE(menu->messageList->owner->isSelectable);
    EXPECT_EQ(find("Chat/SayAllData"), menu->sayAllData);
    EXPECT_EQ(find("Chat/SayTeamData"), menu->sayTeamData);

    // The say-all box shows the typed line with its cursor.
    ASSERT_NE(menu->sayAllData->getCurrentNode(), nullptr);
    menu->openSayAllChat();
    kv::characterQueue().clear();
    for (char c : {'a', 'b', 'c'})
        kv::characterQueue().push(vesk::tyr3::u8(c));
    vesk::tyr3::io::GameInputSnapshot left;
    left.set(vesk::tyr3::io::c_GILeft, 1.0f);
    menu->editChatLine(left, 0xA7);
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->text(gui()), "abc");
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->cursor, 3);
    menu->editChatLine(left, 0xA7);
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->cursor, 2);
    menu->cancelChat();
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->text(gui()), "");
}

// The data the HUD code writes for the in-game file to show. Left out: flags the HUD code
// reads back itself (ShowMap, HudMap, GUIIndex), requests to redraw, and the radio menu's own
// state.
const char* const HudDataPaths[] = {
    // tickets, clock, status lines, death and respawn
    "BlueTicket",
    "RedTicket",
    "Time/ShowTime",
    "Time/Time",
    "StatusMessage/ShowStatusMessage",
    "StatusMessage/StatusMessage",
    "Pause/ShowPauseMessage",
    "Pause/PauseStatusMessage",
    "Timer",
    "TimerText",
    "ShowSpawnText",
    "SpawnText",
    "ShowLostSpawnPoint",
    "ChaseCamera/ShowChaseCamera",
    "ChaseCamera/ChaseCameraPlayerName",
    "ChaseCamera/ChaseCameraToggle",
    "ControlPoint/ShowControlPoints",
    "ControlPoint/ControlPoint1",
    "Coordinates/MapCoordinate",
    "Coordinates/ShowMapCoordinates",
    "Outside/OutsideTime",
    "Outside/OutsideText",
    "RedFlagIcon",
    "BlueFlagIcon",
    "MedicNeeded",
    "EngineerNeeded",
    // crosshair
    "CrossHair/ShowCrossHair",
    "CrossHair/ScopeIndex",
    "CrossHair/Radius",
    "CrossHair/Deviation",
    // soldier, kit and weapon
    "Kit/IsAlive",
    "Kit/GameKit",
    "Kit/KitTeam",
    "Soldier/SoldierType",
    "Soldier/SoldierPose",
    "Soldier/ShowSoldierIcon",
    "Soldier/SoldierHitPoints",
    "Soldier/SoldierMaxHitPoints",
    "ShowParachute",
    "Weapon/ShowWeaponIcon",
    "Ammo/PrimaryAmmo",
    "Ammo/PrimaryAmmoText",
    "Ammo/MaxPrimaryAmmo",
    "Ammo/PrimaryMag",
    "Ammo/SecondaryAmmo",
    "Ammo/SecondaryAmmoText",
    "Ammo/MaxSecondaryAmmo",
    "Ammo/UnlimitedPrimaryAmmo",
    "Ammo/UnlimitedSecondaryAmmo",
    "Ammo/ReloadTime",
    "Ammo/ReloadTimeSecondary",
    "Overheat/ShowOverHeat",
    "Overheat/OverHeat",
    "Recover/ShowRecover",
    "Recover/Recover",
    // vehicle, seats, submarine, direction bar
    "Vehicle/ShowVehicleIcon",
    "Vehicle/ShowTurretIcon",
    "Vehicle/ShowVehiclePlayers",
    "Vehicle/VehicleHitPoints",
    "Vehicle/VehicleMaxHitPoints",
    "Vehicle/VehiclePlayers/VehiclePlayersText1",
    "Vehicle/VehiclePlayers/VehiclePlayersText7",
    "IconLookRotation",
    "Occupied/OccupiedData",
    "Submarine/ShowSubmarine",
    "Submarine/ShowPeriscope",
    "Submarine/ShowDepthHud",
    "Submarine/DiveAngle",
    "Submarine/DirectionAngle",
    "Submarine/Depth",
    "Submarine/MaxDepth",
    "Submarine/WantedDepth",
    "Submarine/WaterDepth",
    "Submarine/MaximumDepth",
    "Submarine/Oxygen",
    "DirectionBar/ShowDirectionBar",
    "DirectionBar/DirectionBarX",
    "DirectionBar/DirectionBarY",
    "DirectionBar/DirectionBarYNormal",
    "DirectionBar/OldDirectionBarX",
    "DirectionBar/OldDirectionBarY",
    "DirectionBar/ArtDofAngle",
    "DirectionBar/ArtPosAngle",
    "Camera/CameraFade",
    "Camera/CameraTimer",
    "Camera/CameraTimerText",
    // tooltip box and its status line
    "Options/General/ToolTip",
    "ToolTip/ShowToolTip",
    "ToolTip/ToolTipIndex",
    "ToolTip/SmallToolTip",
    "ToolTip/ToolTipTime",
    "ToolTip/MaxToolTipTime",
    "ToolTip/ToolTipHeading",
    "ToolTip/ToolTipKeyString",
    "ToolTip/ToolTipFooter",
    "ToolTip/Key/ToolTipKey0",
    "ToolTip/Key/ToolTipKeyText0",
    "ToolTip/Key/ToolTipKey9",
    "ToolTip/Key/ToolTipKeyText9",
    "ToolTip/Text/ShowToolTipText",
    "ToolTip/Text/FadeToolTipText",
    "ToolTip/Text/ToolTipState",
    "ToolTip/Text/ToolTipStateChange",
    // radio and chat
    "Radio/RadioCategory",
    "Radio/ShowRadioIcons",
    "Radio/ShowRadioToolTip",
    "Radio/RadioIconType",
    "Radio/Keys/mRadioKey1",
    "Radio/Keys/mRadioKey8",
    "Chat/ChatMessages",
    "Chat/ChatBoxSayAll",
    "Chat/ChatBoxSayTeam",
    "Chat/ChatBox",
    "Chat/SayAllData",
    "Chat/SayTeamData",
};

// The bytes of the compiled files the in-game screen loads.
std::string inGameFiles()
{
    std::string bytes;
    for (const char* name : {"InGame", "MapPath", "InGameMenu", "InGameHud"})
    {
        std::ifstream in(std::filesystem::path(KV_DATA_DIR) / "Menu" / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

TEST_F(MenuHostFixture, TheShippedInGameFileShowsEveryHudDatumTheHostWrites)
{
    folder->copyShippedData();
    const auto before = registered<quil::Object>();
    testsupport::LogCapture log;
    ASSERT_TRUE(menu->loadMenus(1));
    EXPECT_FALSE(log.contains("Quil: Error")) << testing::PrintToString(log.texts());
    // The HUD part is loaded with the in-game file, and takes the host's objects: loading
    // made none of its own in the host's folders.
    EXPECT_NE(find("InGameHud"), nullptr);
    for (const auto& [path, object] : registered<quil::Object>())
    {
        if (before.count(path)) continue;
        for (const char* hostFolder :
             {"CrossHair/", "Soldier/", "Vehicle/", "Submarine/", "DirectionBar/", "ToolTip/", "Ammo/",
              "Overheat/", "Recover/", "Occupied/", "Outside/", "Weapon/", "Options/"})
            EXPECT_NE(path.rfind(hostFolder, 0), 0u) << path << " was made by the file";
    }
    EXPECT_EQ(find("Occupied/OccupiedData"), menu->occupiedData);

    const std::string files = inGameFiles();
    for (const char* path : HudDataPaths)
    {
        EXPECT_TRUE(before.count(path)) << path << " is not one of the host's data";
        // A reference is written as its path behind a length byte.
        const std::string written = char(std::strlen(path)) + std::string(path);
        EXPECT_NE(files.find(written), std::string::npos) << path << " is shown nowhere";
    }
}

TEST_F(MenuHostFixture, EveryTextOfTheShippedInGameFilePaints)
{
    folder->copyShippedData();
    ASSERT_TRUE(menu->loadMenus(1));
    auto* root = dynamic_cast<quil::Node*>(find("InGame"));
    ASSERT_NE(root, nullptr);
    quil::Frame frame{-400.0f, -300.0f, 800.0f, 600.0f, 0.0f};
    quil::InteractionState state{1.0f, 1.0f};
    std::vector<quil::KvTextNode*> texts;
    hudtest::walkTextNodes(gui(), root, &frame, &state,
                           [&](quil::KvTextNode* text, const quil::Frame&) { texts.push_back(text); });
    // The walk reaches the HUD, the radio menu and the HUD part's texts.
    EXPECT_GT(texts.size(), 100u);
    // A text node without its type paints nothing.
    int silent = 0;
    for (quil::KvTextNode* text : texts)
        if (!text->string || !text->type) ++silent;
    EXPECT_EQ(silent, 0);
    // The control points and the stance show as pictures, not as their raw numbers.
    std::set<quil::Object*> pictured{find("Soldier/SoldierPose")};
    for (int i = 1; i <= 7; ++i)
        pictured.insert(find("ControlPoint/ControlPoint" + std::to_string(i)));
    EXPECT_EQ(pictured.count(nullptr), 0u);
    for (quil::KvTextNode* text : texts)
        EXPECT_EQ(pictured.count(text->string), 0u) << "a raw number on the HUD";
}
} // namespace
} // namespace menutest
