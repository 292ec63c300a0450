// Every named data object of the menu host against its registry: the two lists below are
// the contract with the menu files (name, folder, kind), in two forms: by folder with each
// object's kind, and by folder grouped by kind. The numbered families are checked apart.
#include "MenuHostFixture.h"

#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvLocale.h"
#include "ui/nodes/KvOccupiedVehicle.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"

#include <regex>
#include <set>
#include <sstream>

namespace
{
using menutest::MenuHostFixture;
namespace quil = vesk::quil;

// One object a line: "Folder": "Name" (kind), ...
const char* const ByFolder =
    R"(root: "InhibitMenuBehavior" (int), "InitEffect" (int), "IsMainMenu" (bool), "Navigate" (int), "Version" (text), "ShowErrorText" (int), "ErrorText" (wide text), "ShowInfoText" (int), "InfoText" (wide text), "GUIIndex" (int), "IconLookRotation" (float), "RedFlagIcon" (bool), "BlueFlagIcon" (bool), "BlueCtfFlag" (text), "AxisCtfFlag" (text), "ShowMap" (bool), "HudMap" (bool), "ShowParachute" (bool), "MedicNeeded" (int), "EngineerNeeded" (int), "CameraPlaced" (int), "ShowFlagIcon" (bool), "ShowRepairIcon" (bool), "ShowHealIcon" (bool), "ShowReloadIcon" (bool), "ShowNonTakeableFlagIcon" (bool), "ShowTicket" (bool), "RedTicketFlag" (text), "RedTicketFlagLoad" (text), "RedTicket" (text), "BlueTicketFlag" (text), "BlueTicketFlagLoad" (text), "BlueTicket" (text), "Timer" (int), "TimerText" (wide text), "ShowSpawnText" (bool), "SpawnText" (wide text), "ShowLostSpawnPoint" (bool), "ShowDebriefing" (int), "CampaignScore" (int), "MaxCampaignScore" (int), "CampaignVictory" (int), "TransitionEffect" (int), "StartingGame" (int).
"Splashscreen": "IsSplashscreen" (bool).
"Locale": "Locale" (locale data), "Valid" (bool).
"FocusEffect/Init": "ShowBackground" (bool).
"ConfirmEdit": "ConfirmEditPlayerName" (edit data), "ConfirmEditProfileName" (edit data), "ConfirmEditJoinServerIp" (edit data), "ConfirmEditJoinServerPort" (edit data), "PlayerNameEditData" (edit data), "ServerNameEditData" (edit data), "PasswordEditData" (edit data), "EditDataInt" (edit data).
"Options/Sound": "DisableSound" (bool), "Channel" (int), "LocalizedDialog" (bool), "MasterVolume" (int), "MusicVolume" (int), "MusicOnOff" (bool), "SoundDetail" (int), "Quality" (int), "HardwareChannel" (int), "HardwareSupport" (bool), "Hardware" (bool).
"Options/Video": "DetailTexture" (int), "Shadows" (bool), "EnvironmentMapping" (bool), "GraphicsQuality" (int), "DisplayModeList" (list box), "Lightmaps" (bool), "Viewdistance" (int), "EffectsQuality" (int), "Performance" (int), "RenderWhenSpawnMenu" (bool).
"Options": "Profile" (text), "ShowConfirmText" (int).
"Profile": "ProfileName" (text), "ProfileList" (list box), "ShowProfileError" (int), "ShowProfile" (bool), "ShowMainProfile" (int).
"Filter": "ServerFilter" (text), "PlayersFilter" (text), "PingFilter" (text), "GameFilter" (text), "MapFilter" (text), "FilterServerEditData" (edit data), "FilterPlayersEditData" (edit data), "FilterPingEditData" (edit data), "FilterGameTypeEditData" (edit data), "FilterMapEditData" (edit data).
"Options/Controls": "WaitForKey" (bool), "Alternate" (bool), "Tab" (int).
"Options/Controls/Key": "ActiveKey" (int).
"Options/Controls/Conflict": "ConflictText" (wide text).
"Options/Controls/Common": "MenuMouseSensitivity" (float).
"Options/Controls/Infantry": "InfMouseSensitivity" (float), "InfMouseInvert" (bool).
"Options/Controls/LandSea": "LandSeaMouseSensitivity" (float), "LandSeaMouseInvert" (bool), "LandSeaKeyboardSensitivity" (float).
"Options/Controls/Air": "AirMouseSensitivity" (float), "AirMouseInvert" (bool), "AirKeyboardSensitivity" (float).
"Options/General": "PlayerName" (text), "LineSpeed" (int), "ToolTip" (bool), "RadioToolTip" (bool), "MinimapTransparency" (int), "StaticMinimap" (bool), "SkirmishPercentageOfBots" (int), "SkirmishPercentageOfCpu" (int), "CampaignPercentageOfBots" (int), "CampaignPercentageOfCpu" (int).
"Radio": "TextType" (int), "ShowRadioToolTip" (bool), "ShowRadioIcons" (bool), "RadioMessage" (int), "RadioCategory" (int), "NumberOfControlPoints" (int), "CurrentTimeOut" (float), "RadioGameMode" (int), "RadioIconType" (int).
"Radio/Color": "RadioRed" (float), "RadioGreen" (float), "RadioBlue" (float).
"ToolTip": "ShowToolTip" (bool), "ToolTipIndex" (int), "ToolTipTime" (float), "MaxToolTipTime" (float), "SmallToolTip" (bool), "ToolTipKeyString" (wide text), "ToolTipHeading" (wide text), "ToolTipFooter" (wide text).
"ToolTip/Text": "ShowToolTipText" (bool), "FadeToolTipText" (bool), "ToolTipState" (wide text), "ToolTipStateChange" (wide text).
"ServerInfo": "PlayerInfoList" (list box), "RulesList" (list box), "LanPlayerInfoList" (list box), "LanRulesList" (list box), "ServerIpPort" (text), "ServerInfoName" (text), "ServerPing" (wide text).
"Skirmish": "SkirmishMap" (text), "SkirmishAiSkill" (int), "SkirmishBotRatio" (int), "SkirmishTicketRatio" (int), "SkirmishNrOfLives" (int), "SkirmishOverallDifficulty" (int), "SkirmishDifficultyLevel" (int), "SkirmishCustom" (bool), "ShowSkirmishDisconnectConfirm" (int), "SkirmishLevelsList" (list box).
"Campaign": "CampaignMap" (text), "CampaignAiSkill" (int), "CampaignBotRatio" (int), "CampaignTicketRatio" (int), "CampaignNrOfLives" (int), "CampaignOverallDifficulty" (int), "CampaignDifficultyLevel" (int), "CampaignCustom" (bool), "Team" (int), "CampaignLevelsList" (list box), "NewCampaignFlag" (bool), "DisableContinueCampaign" (bool), "FinishedCampaign" (bool), "ShowCampaignDisconnectConfirm" (int), "ShowCampaignConfirm" (int), "CampaignStatisticsList" (list box).
"Join": "NumServers" (int), "TotServers" (int), "NumPlayers" (int), "ShowServerInfo" (bool), "ShowFailedToJoin" (int), "IsInRidezurezirMenu" (int).
"Join/Lan": "ShowLanJoinDisconnectConfirm" (int), "LanServerList" (list box).
"Join/Internet": "ShowInternetJoinDisconnectConfirm" (int), "ShowInternetJoinAddDisconnectConfirm" (int), "InternetServerList" (list box).
"Join/Disconnect": "ShowDisconnect" (int).
"Password": "ShowPassword" (int), "NewPassword" (text).
"Join/AddServer": "IP1" (text), "IP2" (text), "IP3" (text), "IP4" (text), "Port" (int).
"Host/Create": "ServerName" (text), "LevelPicture" (text), "ScoreLimit" (int), "RotationTime" (int), "NrOfRounds" (int), "SpawnTime" (int), "GameTime" (int), "MaxPlayers" (int), "Dedicated" (bool), "GameType" (int), "Password" (text), "FriendlyFire" (int), "Tickets" (int), "GameStartDelay" (int), "BlueTeamRatio" (int), "RedTeamRatio" (int), "LevelsList" (list box), "SelectedLevelsList" (list box), "GameTypeList" (list box).
"Host/Create/Coop": "CoopAiSkill" (int), "CoopCpu" (int).
"Host/Lan": "ShowLanHostDisconnectConfirm" (int).
"Host/Internet": "ShowInternetHostDisconnectConfirm" (int).
"Chat": "ServerChatList" (list box), "UserOnlineList" (list box), "ServerChat" (text), "ServerChatEdit" (edit data), "ShowIngameChat" (bool), "ChatBox" (text), "ChatBoxSayAll" (bool), "ChatBoxSayTeam" (bool), "SayAllData" (edit data), "SayTeamData" (edit data), "ChatMessages" (list box).
"Time": "ShowTime" (bool), "Time" (text).
"Outside": "OutsideTime" (int), "OutsideText" (wide text).
"DirectionBar": "ShowDirectionBar" (bool), "DirectionBarX" (float), "DirectionBarY" (float), "DirectionBarYNormal" (float), "OldDirectionBarX" (float), "OldDirectionBarY" (float), "ArtDofAngle" (float), "ArtPosAngle" (float).
"HitFromDir": "HitFromDir" (int), "HitFromDirAlpha" (float).
"ChangeTeam": "BlueTeamFlag" (text), "RedTeamFlag" (text), "ShowChangeTeam" (bool), "AllowTeamChange" (int), "NewTeam" (int).
"Ticket": "ShowBlueTicketBlink" (bool), "ShowRedTicketBlink" (bool).
"ChaseCamera": "ShowChaseCamera" (bool), "ChaseCameraPlayerName" (wide text), "ChaseCameraToggle" (wide text).
"Camera": "CameraFade" (int), "CameraTimer" (int), "CameraTimerText" (wide text).
"Kit": "IsAlive" (bool), "SelectedKit" (int), "GameKit" (int), "ShowKit" (int), "NrOfScout" (int), "NrOfAssault" (int), "NrOfAT" (int), "NrOfMedic" (int), "NrOfEngineer" (int), "ShowChangeKit" (bool), "KitTeam" (int).
"Weapon": "WeaponSelect" (int), "ActiveWeapon" (int), "SelectingWeapon" (bool), "ShowWeaponIcon" (bool), "NumberOfItems" (int), "CurrentWeaponTimeOut" (float), "WeaponTimeOut" (float).
"CrossHair": "ScopeIndex" (int), "Radius" (float), "Deviation" (float), "ShowCrossHair" (bool), "CrossHairRed" (float), "CrossHairGreen" (float), "CrossHairBlue" (float).
"Overheat": "ShowOverHeat" (bool), "OverHeat" (float).
"Ammo": "PrimaryAmmo" (int), "PrimaryAmmoText" (int), "MaxPrimaryAmmo" (int), "PrimaryMag" (int), "SecondaryAmmo" (int), "SecondaryAmmoText" (int), "MaxSecondaryAmmo" (int), "RedrawPrimaryAmmo" (bool), "RedrawSecondaryAmmo" (bool), "ReloadTime" (float), "ReloadTimeSecondary" (float), "UnlimitedPrimaryAmmo" (bool), "UnlimitedSecondaryAmmo" (bool).
"StatusMessage": "ShowStatusMessage" (bool), "StatusMessage" (wide text).
"Pause": "ShowPauseMessage" (bool), "PauseStatusMessage" (wide text).
"DisconnectMessage": "ShowDisconnectMessage" (bool), "DisconnectMessage" (wide text).
"Occupied": "OccupiedData" (occupied-vehicle data).
"Vehicle": "ShowVehicleIcon" (bool), "ShowTurretIcon" (bool), "VehicleHitPoints" (float), "VehicleMaxHitPoints" (float), "TurretHitPoints" (float), "TurretMaxHitPoints" (float), "ShowVehiclePlayers" (bool).
"Soldier": "SoldierPose" (int), "SoldierType" (int), "ShowSoldierIcon" (bool), "SoldierHitPoints" (float), "SoldierMaxHitPoints" (float).
"Scoreboard": "ScoreBoard" (bool), "RedRoundWon" (int), "BlueRoundWon" (int), "RedPlayerTotal" (int), "RedScoreTotal" (int), "RedKillsTotal" (int), "RedDeathsTotal" (int), "RedPingTotal" (int), "BluePlayerTotal" (int), "BlueScoreTotal" (int), "BlueKillsTotal" (int), "BlueDeathsTotal" (int), "BluePingTotal" (int), "BlueScoreboardList" (list box), "RedScoreboardList" (list box).
"Debriefing": "DebriefingHeading" (wide text), "DebriefingText" (wide text), "DebriefingStatisticsList" (list box), "DebriefingList" (list box).
"Submarine": "ShowSubmarine" (bool), "ShowPeriscope" (bool), "DiveAngle" (float), "DirectionAngle" (float), "Depth" (float), "WaterDepth" (float), "WantedDepth" (float), "MaxDepth" (float), "MaximumDepth" (int), "Oxygen" (int), "ShowDepthHud" (bool).
"Recover": "ShowRecover" (int), "Recover" (float).
"ControlPoint": "ShowControlPoints" (bool).
"Briefing": "BriefingText" (wide text), "ObjectivesText" (wide text), "HintsText" (wide text), "BriefingPicture" (text), "EscapeToCancel" (wide text).
"InfoMenu": "InfoMenuHeading" (wide text), "InfoMenuGameType" (wide text), "InfoMenuObjectives" (text).
"Load": "LoadPercent" (float), "LoadState" (int), "LevelName" (wide text), "LoadPicture" (text), "ShowDefaultLoadingPicture" (bool).
"Loading": "ShowLoadingText" (bool).
"Coordinates": "ShowMapCoordinates" (bool), "MapCoordinate" (text).
)";

// By folder, grouped by kind: "Folder": kind `Name`, `Name`; kind `Name`.
const char* const ByKind =
    R"(root (no page): int `InhibitMenuBehavior`, `InitEffect`, `Navigate`, `ShowErrorText`, `ShowInfoText`, `GUIIndex`, `MedicNeeded`, `EngineerNeeded`, `CameraPlaced`, `Timer`, `ShowDebriefing`, `CampaignScore`, `MaxCampaignScore`, `CampaignVictory`, `TransitionEffect`, `StartingGame`; bool `IsMainMenu`, `RedFlagIcon`, `BlueFlagIcon`, `ShowMap`, `HudMap`, `ShowParachute`, `ShowFlagIcon`, `ShowRepairIcon`, `ShowHealIcon`, `ShowReloadIcon`, `ShowNonTakeableFlagIcon`, `ShowTicket`, `ShowSpawnText`, `ShowLostSpawnPoint`; float `IconLookRotation`; text `Version`, `BlueCtfFlag`, `AxisCtfFlag`, `RedTicketFlag`, `RedTicketFlagLoad`, `RedTicket`, `BlueTicketFlag`, `BlueTicketFlagLoad`, `BlueTicket`; wide text `ErrorText`, `InfoText`, `TimerText`, `SpawnText`.
"Splashscreen": bool `IsSplashscreen`.
"Locale": bool `Valid`; locale `Locale`.
"FocusEffect/Init": bool `ShowBackground`.
"ConfirmEdit": edit `ConfirmEditPlayerName`, `ConfirmEditProfileName`, `ConfirmEditJoinServerIp`, `ConfirmEditJoinServerPort`, `PlayerNameEditData`, `ServerNameEditData`, `PasswordEditData`, `EditDataInt`.
"Options/Sound": int `Channel`, `MasterVolume`, `MusicVolume`, `SoundDetail`, `Quality`, `HardwareChannel`; bool `DisableSound`, `LocalizedDialog`, `MusicOnOff`, `HardwareSupport`, `Hardware`.
"Options/Video": int `DetailTexture`, `GraphicsQuality`, `Viewdistance`, `EffectsQuality`, `Performance`; bool `Shadows`, `EnvironmentMapping`, `Lightmaps`, `RenderWhenSpawnMenu`; list `DisplayModeList`.
"Options": int `ShowConfirmText`; text `Profile`.
"Profile": int `ShowProfileError`, `ShowMainProfile`; bool `ShowProfile`; text `ProfileName`; list `ProfileList`.
"Filter": text `ServerFilter`, `PlayersFilter`, `PingFilter`, `GameFilter`, `MapFilter`; edit `FilterServerEditData`, `FilterPlayersEditData`, `FilterPingEditData`, `FilterGameTypeEditData`, `FilterMapEditData`.
"Options/Controls": int `Tab`; bool `WaitForKey`, `Alternate`. "Options/Controls/Key": int `ActiveKey`. "Options/Controls/Conflict": wide text `ConflictText`.
"Options/Controls/Common": float `MenuMouseSensitivity`. "Options/Controls/Infantry": bool `InfMouseInvert`; float `InfMouseSensitivity`. "Options/Controls/LandSea": bool `LandSeaMouseInvert`; float `LandSeaMouseSensitivity`, `LandSeaKeyboardSensitivity`. "Options/Controls/Air": bool `AirMouseInvert`; float `AirMouseSensitivity`, `AirKeyboardSensitivity`.
"Options/General": int `LineSpeed`, `MinimapTransparency`, `SkirmishPercentageOfBots`, `SkirmishPercentageOfCpu`, `CampaignPercentageOfBots`, `CampaignPercentageOfCpu`; bool `ToolTip`, `RadioToolTip`, `StaticMinimap`; text `PlayerName`.
"Radio": int `TextType`, `RadioMessage`, `RadioCategory`, `NumberOfControlPoints`, `RadioGameMode`, `RadioIconType`; bool `ShowRadioToolTip`, `ShowRadioIcons`; float `CurrentTimeOut`. "Radio/Color": float `RadioRed`, `RadioGreen`, `RadioBlue`.
"ToolTip": int `ToolTipIndex`; bool `ShowToolTip`, `SmallToolTip`; float `ToolTipTime`, `MaxToolTipTime`; wide text `ToolTipKeyString`, `ToolTipHeading`, `ToolTipFooter`. "ToolTip/Key": the families "ToolTipKey%d", "ToolTipKeyText%d". "ToolTip/Text": bool `ShowToolTipText`, `FadeToolTipText`; wide text `ToolTipState`, `ToolTipStateChange`.
"ServerInfo": text `ServerIpPort`, `ServerInfoName`; wide text `ServerPing`; list `PlayerInfoList`, `RulesList`, `LanPlayerInfoList`, `LanRulesList`.
"Skirmish": int `SkirmishAiSkill`, `SkirmishBotRatio`, `SkirmishTicketRatio`, `SkirmishNrOfLives`, `SkirmishOverallDifficulty`, `SkirmishDifficultyLevel`, `ShowSkirmishDisconnectConfirm`; bool `SkirmishCustom`; text `SkirmishMap`; list `SkirmishLevelsList`.
"Campaign": int `CampaignAiSkill`, `CampaignBotRatio`, `CampaignTicketRatio`, `CampaignNrOfLives`, `CampaignOverallDifficulty`, `CampaignDifficultyLevel`, `Team`, `ShowCampaignDisconnectConfirm`, `ShowCampaignConfirm`; bool `CampaignCustom`, `NewCampaignFlag`, `DisableContinueCampaign`, `FinishedCampaign`; text `CampaignMap`; list `CampaignLevelsList`, `CampaignStatisticsList`.
"Join": int `NumServers`, `TotServers`, `NumPlayers`, `ShowFailedToJoin`, `IsInRidezurezirMenu`; bool `ShowServerInfo`. "Join/Lan": int `ShowLanJoinDisconnectConfirm`; list `LanServerList`. "Join/Internet": int `ShowInternetJoinDisconnectConfirm`, `ShowInternetJoinAddDisconnectConfirm`; list `InternetServerList`. "Join/Disconnect": int `ShowDisconnect`. "Password": int `ShowPassword`; text `NewPassword`. "Join/AddServer": int `Port`; text `IP1`, `IP2`, `IP3`, `IP4`.
"Host/Create": int `ScoreLimit`, `RotationTime`, `NrOfRounds`, `SpawnTime`, `GameTime`, `MaxPlayers`, `GameType`, `FriendlyFire`, `Tickets`, `GameStartDelay`, `BlueTeamRatio`, `RedTeamRatio`; bool `Dedicated`; text `ServerName`, `LevelPicture`, `Password`; list `LevelsList`, `SelectedLevelsList`, `GameTypeList`. "Host/Create/Coop": int `CoopAiSkill`, `CoopCpu`. "Host/Lan": int `ShowLanHostDisconnectConfirm`. "Host/Internet": int `ShowInternetHostDisconnectConfirm`.
"Chat": bool `ShowIngameChat`, `ChatBoxSayAll`, `ChatBoxSayTeam`; text `ServerChat`, `ChatBox`; edit `ServerChatEdit`, `SayAllData`, `SayTeamData`; list `ServerChatList`, `UserOnlineList`, `ChatMessages`.
"Time": bool `ShowTime`; text `Time`. "Outside": int `OutsideTime`; wide text `OutsideText`.
"DirectionBar": bool `ShowDirectionBar`; float `DirectionBarX`, `DirectionBarY`, `DirectionBarYNormal`, `OldDirectionBarX`, `OldDirectionBarY`, `ArtDofAngle`, `ArtPosAngle`. "HitFromDir": int `HitFromDir`; float `HitFromDirAlpha`.
"ChangeTeam": int `AllowTeamChange`, `NewTeam`; bool `ShowChangeTeam`; text `BlueTeamFlag`, `RedTeamFlag`. "Ticket": bool `ShowBlueTicketBlink`, `ShowRedTicketBlink`.
"ChaseCamera": bool `ShowChaseCamera`; wide text `ChaseCameraPlayerName`, `ChaseCameraToggle`. "Camera": int `CameraFade`, `CameraTimer`; wide text `CameraTimerText`.
"Kit": int `SelectedKit`, `GameKit`, `ShowKit`, `NrOfScout`, `NrOfAssault`, `NrOfAT`, `NrOfMedic`, `NrOfEngineer`, `KitTeam`; bool `IsAlive`, `ShowChangeKit`.
"Weapon": int `WeaponSelect`, `ActiveWeapon`, `NumberOfItems`; bool `SelectingWeapon`, `ShowWeaponIcon`; float `CurrentWeaponTimeOut`, `WeaponTimeOut`.
"CrossHair": int `ScopeIndex`; bool `ShowCrossHair`; float `Radius`, `Deviation`, `CrossHairRed`, `CrossHairGreen`, `CrossHairBlue`. "Overheat": bool `ShowOverHeat`; float `OverHeat`.
"Ammo": int `PrimaryAmmo`, `PrimaryAmmoText`, `MaxPrimaryAmmo`, `PrimaryMag`, `SecondaryAmmo`, `SecondaryAmmoText`, `MaxSecondaryAmmo`; bool `RedrawPrimaryAmmo`, `RedrawSecondaryAmmo`, `UnlimitedPrimaryAmmo`, `UnlimitedSecondaryAmmo`; float `ReloadTime`, `ReloadTimeSecondary`.
"StatusMessage": bool `ShowStatusMessage`; wide text `StatusMessage`. "Pause": bool `ShowPauseMessage`; wide text `PauseStatusMessage`. "DisconnectMessage": bool `ShowDisconnectMessage`; wide text `DisconnectMessage`.
"Occupied": occupied `OccupiedData`.
"Vehicle": bool `ShowVehicleIcon`, `ShowTurretIcon`, `ShowVehiclePlayers`; float `VehicleHitPoints`, `VehicleMaxHitPoints`, `TurretHitPoints`, `TurretMaxHitPoints`. "Vehicle/VehiclePlayers": the family "VehiclePlayersText%d".
"Soldier": int `SoldierPose`, `SoldierType`; bool `ShowSoldierIcon`; float `SoldierHitPoints`, `SoldierMaxHitPoints`.
"Scoreboard": int `RedRoundWon`, `BlueRoundWon`, `RedPlayerTotal`, `RedScoreTotal`, `RedKillsTotal`, `RedDeathsTotal`, `RedPingTotal`, `BluePlayerTotal`, `BlueScoreTotal`, `BlueKillsTotal`, `BlueDeathsTotal`, `BluePingTotal`; bool `ScoreBoard`; list `BlueScoreboardList`, `RedScoreboardList`.
"Debriefing": wide text `DebriefingHeading`, `DebriefingText`; list `DebriefingStatisticsList`, `DebriefingList`.
"Submarine": int `MaximumDepth`, `Oxygen`; bool `ShowSubmarine`, `ShowPeriscope`, `ShowDepthHud`; float `DiveAngle`, `DirectionAngle`, `Depth`, `WaterDepth`, `WantedDepth`, `MaxDepth`. "Recover": int `ShowRecover`; float `Recover`.
"Radio/ControlPoint": the family "ControlPointCoordinate%d". "Radio/Keys": the family "mRadioKey%d". "ControlPoint": the family "ControlPoint%d"; bool `ShowControlPoints`.
"Briefing": text `BriefingPicture`; wide text `BriefingText`, `ObjectivesText`, `HintsText`, `EscapeToCancel`.
"InfoMenu": text `InfoMenuObjectives`; wide text `InfoMenuHeading`, `InfoMenuGameType`; the families "InfoMenuGeneralInfo%d" and "InfoMenuComments%d".
"Load": int `LoadState`; bool `ShowDefaultLoadingPicture`; float `LoadPercent`; text `LoadPicture`; wide text `LevelName`. "Loading": bool `ShowLoadingText`.
"Coordinates": bool `ShowMapCoordinates`; text `MapCoordinate`.
)";

// One row of either list after parsing. The folder is empty for an object at the root, the name is
// the last part of its registry path, and the kind keeps the spelling of the list it came from.
// The same object can therefore be "edit data" in one parse and "edit" in the other, so rows of
// the two lists are not compared by kind directly.
struct Expected
{
    std::string folder;
    std::string name;
    std::string kind;
};

// Turns a head from either list into a registry folder. Both spellings of the root become the
// empty string; any other head loses its first and last character, so the ten characters of
// "Join/Lan" with its quotes become the eight of Join/Lan. A head must arrive with both quotes and
// without its colon, as an unquoted one would lose two letters of its name.
std::string folderOf(const std::string& head)
{
    return head == "root" || head == "root (no page)" ? std::string() : head.substr(1, head.size() - 2);
}

// Reads one folder from each line, which is how ByFolder is laid out. The root line starts with a
// row of empty folder, name InhibitMenuBehavior and kind int, and rows keep the order of the list.
// An entry the expression can't match is passed over silently; the row count in the first test is
// what reveals it.
std::vector<Expected> parseByFolder()
{
    std::vector<Expected> out;
    std::istringstream lines(ByFolder);
    // An entry is a quoted name, one space and a kind in round brackets. The kind may contain
    // spaces and a hyphen because of "wide text" and "occupied-vehicle data"; without the hyphen
    // the OccupiedData row would vanish. Commas and the closing full stop lie between matches and
    // are skipped.
    const std::regex item("\"([^\"]+)\" \\(([a-z -]+)\\)");
    for (std::string line; std::getline(lines, line);)
    {
        // The first colon with a space after it ends the folder head. A line without one has no
        // head and gives no rows.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string folder = folderOf(line.substr(0, colon));
        // The regex iterator refers to this string and to the expression instead of copying them,
        // so both must be named objects that outlive the loop. The captures become strings of
        // their own when a row is built, so the rows stay valid afterwards.
        const std::string rest = line.substr(colon + 2);
        for (std::sregex_iterator it(rest.begin(), rest.end(), item), end; it != end; ++it)
            out.push_back({folder, (*it)[1], (*it)[2]});
    }
    return out;
}

// Works in three levels, because a line of ByKind can hold several folders: the heads of the line,
// the kind groups that follow each head, and the names in each group. The line with "Time" and
// "Outside" gives four rows: ShowTime as bool and Time as text in the first folder, OutsideTime as
// int and OutsideText as wide text in the second. Numbered families stand in double quotes instead
// of backticks, so they add no rows.
std::vector<Expected> parseByKind()
{
    std::vector<Expected> out;
    std::istringstream lines(ByKind);
    // A folder head, then its kind groups up to the next head.
    const std::regex head("(root \\(no page\\)|\"[^\"]+\"): ");
    // A group is a kind word followed by names in backticks, separated by commas; a semicolon or
    // full stop ends it. "wide text" is not cut down to "text", although "text" comes earlier in
    // the choice, because the search takes the leftmost match and reaches the w before the t.
    const std::regex group("(int|bool|float|text|wide text|edit|list|locale|occupied) ((?:`[^`]+`(?:, )?)+)");
    const std::regex name("`([^`]+)`");
    for (std::string line; std::getline(lines, line);)
    {
        // Pairs of a folder and the offset in the line just after its head, where its groups
        // begin.
        std::vector<std::pair<std::string, std::size_t>> heads;
        // A quoted word counts as a head only when a colon and a space follow it. That keeps
        // "ToolTipKey%d", which is followed by a comma, from being taken for a folder.
        for (std::sregex_iterator it(line.begin(), line.end(), head), end; it != end; ++it)
            heads.push_back({folderOf((*it)[1]), std::size_t(it->position() + it->length())});
        for (std::size_t h = 0; h < heads.size(); ++h)
        {
            // The stored offsets mark the ends of heads, so every stretch but the last also takes
            // in the label of the next head. This adds no rows, since a group needs a name in
            // backticks and a label has none. The last stretch runs to the end of the line.
            const std::size_t stop = h + 1 < heads.size() ? heads[h + 1].second : line.size();
            const std::string body = line.substr(heads[h].second, stop - heads[h].second);
            for (std::sregex_iterator g(body.begin(), body.end(), group), end; g != end; ++g)
            {
                // The inner iterator points into this string, so it needs a name; iterating over a
                // temporary made from the capture would leave the iterator dangling.
                const std::string names = (*g)[2];
                // Each name takes the kind of its group, so the float group of
                // "Options/Controls/Air" becomes two float rows. The end iterator is the one of
                // the loop above, as a default-made regex iterator marks the end of any sequence.
                for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n)
                    out.push_back({heads[h].first, (*n)[1], (*g)[1]});
            }
        }
    }
    return out;
}

// Whether the registered object is of the kind's class.
bool isKind(quil::Object* o, const std::string& kind)
{
    // The pointer from each cast turns into the returned bool, so a null object or one of another
    // class gives false. An object of a class derived from the named one passes as well.
    if (kind == "int") return dynamic_cast<quil::IntRefData*>(o);
    if (kind == "bool") return dynamic_cast<quil::BoolRefData*>(o);
    if (kind == "float") return dynamic_cast<quil::FloatRefData*>(o);
    if (kind == "text") return dynamic_cast<quil::StringData*>(o);
    if (kind == "wide text") return dynamic_cast<quil::WstringData*>(o);
    // From here on a kind has two spellings, the short one from ByKind and the long one from
    // ByFolder. Both must be accepted, or the rows of that kind in one of the lists would all
    // fail.
    if (kind == "edit" || kind == "edit data") return dynamic_cast<quil::KvEditData*>(o);
    if (kind == "list" || kind == "list box") return dynamic_cast<quil::KvListBoxData*>(o);
    if (kind == "locale" || kind == "locale data") return dynamic_cast<quil::KvLocaleData*>(o);
    if (kind == "occupied" || kind == "occupied-vehicle data")
        return dynamic_cast<quil::KvOccupiedVehicleData*>(o);
    // An unknown kind word fails its row instead of slipping through. A new kind therefore needs a
    // line above and, for ByKind, a place in the group expression of parseByKind.
    return false;
}

// Looks up each row in the live registry and checks the class of what it finds. As a free function
// it can't call the protected gui() of the fixture, so the test hands the system in. The function
// must return void, because ASSERT_NE leaves by a plain return. That return ends only this
// function: after a missing object the rest of the list is skipped, while the test itself goes on.
// A wrong class is reported and the loop continues.
void expectRegistered(const MenuHostFixture& fixture, quil::System* gui,
                      const std::vector<Expected>& expected)
{
    (void)fixture;
    for (const Expected& e : expected)
    {
        // A root object is looked up by its bare name, such as Version with no slash in front.
        // Others are joined with a slash, as in Join/Lan/LanServerList.
        const std::string path = e.folder.empty() ? e.name : e.folder + "/" + e.name;
        quil::Object* o = gui->findNamedObject(path.c_str());
        ASSERT_NE(o, nullptr) << path;
        EXPECT_TRUE(isKind(o, e.kind)) << path << " is not " << e.kind;
    }
}
} // namespace

// Holds both lists against the registry first and against each other afterwards. Folders and names
// are compared directly between the lists, but kinds only by way of the registry, because the
// lists spell some of them differently.
TEST_F(MenuHostFixture, BothListsNameEveryFixedObjectOnceWithItsFolderAndKind)
{
    const std::vector<Expected> byFolder = parseByFolder();
    const std::vector<Expected> byKind = parseByKind();
    // The parsers drop an entry they can't match without an error, so these counts expose a
    // mistyped one. They are fatal because the checks below mean little on incomplete lists. A new
    // fixed object goes into both lists and raises both numbers here, and the total in the next
    // test too.
    ASSERT_EQ(byFolder.size(), 363u);
    ASSERT_EQ(byKind.size(), 363u);
    expectRegistered(*this, gui(), byFolder);
    expectRegistered(*this, gui(), byKind);

    // The same objects in both lists, and no fixed name in two folders.
    std::map<std::string, std::string> folderOfName;
    // emplace keeps the first entry and returns false in second when the name is already there. A
    // name listed twice thus fails even if both rows give the same folder.
    for (const Expected& e : byFolder)
        EXPECT_TRUE(folderOfName.emplace(e.name, e.folder).second) << e.name << " is in two folders";
    for (const Expected& e : byKind)
    {
        // The search must succeed before the folder is read, since an end iterator can't be
        // dereferenced; hence the fatal check between the two.
        auto it = folderOfName.find(e.name);
        ASSERT_NE(it, folderOfName.end()) << e.name;
        EXPECT_EQ(it->second, e.folder) << e.name;
    }
}

// The total is 363 fixed objects, 4 x 77 = 308 control objects and 69 in the other families: 20
// tooltip keys and key texts, 7 vehicle players, 7 control point coordinates, 8 radio keys, 7
// control points and 20 info menu lines. registered() is keyed by path, so this counts distinct
// paths. A data object that is in neither the lists nor a family shows up here, as the other tests
// look only for names they know.
TEST_F(MenuHostFixture, FixedObjectsAndFamiliesMakeSevenHundredFortyDataObjects)
{
    EXPECT_EQ(registered<quil::Data>().size(), 740u);
}

// Samples ten control ids for the page they belong to, then sweeps the whole registry to prove
// that each of the four families has the full run of numbers.
TEST_F(MenuHostFixture, ControlFamiliesRunFromKey1ToKey77UnderTheirControlsPage)
{
    struct Case
    {
        // Counted from 0, while the object names count from 1.
        int controlId;
        // The page folder with its closing slash. It is empty for a control on no page, whose
        // objects then sit in folders directly under the root, such as Primary/Key13 for id 12.
        std::string prefix;
    };
    // 16 is on the Infantry and the Land/Sea page: the first wins. 12 is on none.
    for (const Case& c : {Case{0, "Options/Controls/Common/"}, Case{16, "Options/Controls/Infantry/"},
                          Case{17, "Options/Controls/Infantry/"}, Case{26, "Options/Controls/LandSea/"},
                          Case{52, "Options/Controls/Air/"}, Case{76, "Options/Controls/Common/"},
                          Case{12, ""}, Case{32, ""}, Case{33, ""}, Case{41, ""}})
    {
        // Id 16 becomes 17, giving Options/Controls/Infantry/Primary/Key17, and id 76 becomes 77,
        // the last number.
        const std::string n = std::to_string(c.controlId + 1);
        // The two key objects hold wide text and the two conflict objects hold a bool. findAs
        // gives null for a wrong class as well as for a missing path, so one check covers both.
        EXPECT_NE(findAs<quil::WstringData>(c.prefix + "Primary/Key" + n), nullptr) << c.controlId;
        EXPECT_NE(findAs<quil::WstringData>(c.prefix + "Alternate/AltKey" + n), nullptr) << c.controlId;
        EXPECT_NE(findAs<quil::BoolRefData>(c.prefix + "PrimaryConflict/Conflict" + n), nullptr)
            << c.controlId;
        EXPECT_NE(findAs<quil::BoolRefData>(c.prefix + "AlternateConflict/AltConflict" + n), nullptr)
            << c.controlId;
    }
    // The other half of the first-wins rule: id 16 must not be registered a second time under the
    // Land/Sea page.
    EXPECT_EQ(find("Options/Controls/LandSea/Primary/Key17"), nullptr);

    // Exactly the numbers 1 to 77, four objects each.
    std::map<std::string, std::set<int>> numbers;
    // The leading part takes up whatever page folder there is, so members with and without a page
    // match alike. The first capture names the family and the second holds its number.
    const std::regex member(".*(Primary/Key|Alternate/AltKey|PrimaryConflict/Conflict|"
                            "AlternateConflict/AltConflict)([0-9]+)");
    for (const auto& [path, data] : registered<quil::Data>())
    {
        std::smatch m;
        // The whole path has to match, so the digits must close it.
        // Options/Controls/Air/Primary/Key53 puts 53 into the set of Primary/Key. As these are
        // sets, one number under two pages would count once here; such an extra object would
        // instead raise the total checked in the test before.
        if (std::regex_match(path, m, member)) numbers[m[1]].insert(std::stoi(m[2]));
    }
    // A family gets an entry only when one of its members is found, so four entries mean that none
    // is missing altogether. It also means that no set below is empty and both its ends can be
    // read.
    ASSERT_EQ(numbers.size(), 4u);
    for (const auto& [family, members] : numbers)
    {
        // 77 distinct integers with 1 as the lowest and 77 as the highest can only be the full run
        // without a gap, so these three checks replace a lookup of each number.
        EXPECT_EQ(members.size(), 77u) << family;
        EXPECT_EQ(*members.begin(), 1) << family;
        EXPECT_EQ(*members.rbegin(), 77) << family;
    }
}

// Checks each small family for all its members and for nothing just outside its range. Adding a
// member means moving the end of the range here and raising the total of data objects.
TEST_F(MenuHostFixture, NumberedFamiliesHoldTheirMembersOnly)
{
    struct Family
    {
        std::string folder;
        std::string stem;
        // Both ends belong to the family. Tooltip keys start at 0, the other families at 1.
        int first;
        int last;
    };
    for (const Family& f :
         {Family{"ToolTip/Key/", "ToolTipKey", 0, 9}, Family{"ToolTip/Key/", "ToolTipKeyText", 0, 9},
          Family{"Vehicle/VehiclePlayers/", "VehiclePlayersText", 1, 7},
          Family{"Radio/ControlPoint/", "ControlPointCoordinate", 1, 7},
          Family{"Radio/Keys/", "mRadioKey", 1, 8}, Family{"ControlPoint/", "ControlPoint", 1, 7},
          Family{"InfoMenu/", "InfoMenuGeneralInfo", 1, 10}, Family{"InfoMenu/", "InfoMenuComments", 1, 10}})
    {
        // This asks only whether the path exists, whatever the class, because the families differ
        // in kind. Three members are checked for their class after the loop.
        for (int i = f.first; i <= f.last; ++i)
            EXPECT_NE(find(f.folder + f.stem + std::to_string(i)), nullptr) << f.stem << i;
        // The neighbours on both sides must be absent: numbers 0 and 8 for a family from 1 to 7.
        // For the tooltip keys the lower neighbour is -1, which simply makes a name that is not
        // registered.
        EXPECT_EQ(find(f.folder + f.stem + std::to_string(f.first - 1)), nullptr) << f.stem;
        EXPECT_EQ(find(f.folder + f.stem + std::to_string(f.last + 1)), nullptr) << f.stem;
    }
    // One sample each for a family of ints and two of narrow text. Here the class matters, as
    // findAs returns null for an object of another kind.
    EXPECT_NE(findAs<quil::IntRefData>("ControlPoint/ControlPoint3"), nullptr);
    EXPECT_NE(findAs<quil::StringData>("Vehicle/VehiclePlayers/VehiclePlayersText7"), nullptr);
    EXPECT_NE(findAs<quil::StringData>("InfoMenu/InfoMenuComments10"), nullptr);
}

// Checks the column layout of sample lists from a table, then single drawing settings. The lookups
// after the loop lean on it: lists that the loop has already found are used below without another
// null check.
TEST_F(MenuHostFixture, ListBoxesGetTheirColumnsAndDrawingSettings)
{
    struct Case
    {
        std::string path;
        // The full number of columns, hidden ones included. Zero marks a path where no list box
        // may be found.
        int columns;
        // How many columns at the right-hand end of the index order are invisible.
        int hidden;
        // The x of column 0; it is not looked at when the column count is zero.
        int firstX;
    };
    for (const Case& c :
         {Case{"Join/Internet/InternetServerList", 14, 7, 16}, Case{"Join/Lan/LanServerList", 11, 4, 16},
          Case{"Options/Profile/ProfileList", 0, 0, 0}, Case{"Profile/ProfileList", 2, 0, 250},
          Case{"ServerInfo/PlayerInfoList", 8, 1, 0}, Case{"ServerInfo/LanRulesList", 2, 0, 0},
          Case{"Host/Create/LevelsList", 2, 1, 200},
          Case{"Scoreboard/BlueScoreboardList", 12, 0, 25}, Case{"Chat/ChatMessages", 2, 0, 30},
          Case{"Debriefing/DebriefingList", 8, 0, 25}})
    {
        auto* list = findAs<quil::KvListBoxData>(c.path);
        if (c.columns == 0)
        {
            // The profile list belongs to the "Profile" folder, so the same name under
            // "Options/Profile" must give nothing. There are no columns to read, hence the jump to
            // the next case.
            EXPECT_EQ(list, nullptr) << c.path;
            continue;
        }
        // Fatal, because the lines below read through the pointer; on failure the remaining cases
        // and settings are not checked.
        ASSERT_NE(list, nullptr) << c.path;
        EXPECT_EQ(list->getColumnCount(), c.columns) << c.path;
        EXPECT_EQ(list->getColumn(0)->x, c.firstX) << c.path;
        int hidden = 0;
        for (int i = 0; i < list->getColumnCount(); ++i)
        {
            // Hidden columns form one block at the end. With 14 columns and 7 hidden, indexes 0 to
            // 6 are visible and 7 to 13 are not; the LAN list has 11 and 4, which leaves the same
            // seven visible.
            const bool last = i >= list->getColumnCount() - c.hidden;
            EXPECT_EQ(list->getColumn(i)->visible, !last) << c.path << " column " << i;
            hidden += last ? 1 : 0;
        }
        EXPECT_EQ(hidden, c.hidden);
    }
    // The red list is not in the table above, only the blue one, so it needs a null check of its
    // own.
    auto* scores = findAs<quil::KvListBoxData>("Scoreboard/RedScoreboardList");
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->maxRowsDrawn, 25);
    EXPECT_FALSE(scores->showScrollbar);
    // Exact comparison works because 0.5 has an exact float form. The list itself was found by the
    // loop above.
    EXPECT_EQ(findAs<quil::KvListBoxData>("ServerInfo/LanRulesList")->thumbDragFactor, 0.5f);

    // The in-game message list: six lines, column 1 captured, no outline.
    ASSERT_EQ(menu->messageList, findAs<quil::KvListBoxData>("Chat/ChatMessages"));
    // The check before this one compares addresses: the host's own pointer must lead to the
    // registered object, so settings read through it are those of Chat/ChatMessages. Neither side
    // is null, as the loop has found that list.
    EXPECT_EQ(menu->messageList->maxRowsDrawn, 6);
    EXPECT_TRUE(menu->messageList->cacheColumnOneText);
    EXPECT_FALSE(menu->messageList->outlineText);
    // The two in-game say fields carry this flag, while the edit field of the server chat does
    // not. Checking both sides shows that the setting is made per field and not for the whole
    // folder.
    EXPECT_TRUE(findAs<quil::KvEditData>("Chat/SayAllData")->cursorOnly);
    EXPECT_TRUE(findAs<quil::KvEditData>("Chat/SayTeamData")->cursorOnly);
    EXPECT_FALSE(findAs<quil::KvEditData>("Chat/ServerChatEdit")->cursorOnly);
}
