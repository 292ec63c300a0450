// KVMenu: the menu host. It owns the GUI system of every menu and the HUD and shares its
// state with the menu files through named data objects bound to its fields: a file that
// writes "Options/Video/DetailTexture" changes textureDetail in place, and a value stored in
// the field is what the file reads next. Its menu actions are registered as named functions
// ("Exit", "Options/Video/SaveVideoOptions" ...), which the files' call-function actions run.
//
//   auto* menu = new kv::ui::KVMenu();          // GUI system, action table, data, lexicon
//   if (!menu->getGuiSystem()) ...              // "KvMenu init fails" was logged
//   menu->Exit();                               // the quit request
//
// The shell reaches it through kv::IMenuService; members whose work belongs to pages not built
// yet answer as the shell's no-menu case does.
#pragma once

#include "KVMainNewRend/services/MenuService.h"
#include "input/ControlsPageTables.h"
#include "ui/hud/HudChat.h"
#include "ui/hud/HudWorld.h"
#include "ui/hud/RadioTables.h"
#include "ui/hud/TooltipQueue.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::quil
{
class BoolRefData;
class Data;
class FloatRefData;
class IntRefData;
class KvEditData;
class KvListBoxData;
class KvLocaleData;
class KvOccupiedVehicleData;
class Node;
class Object;
class PictureNode;
class StringData;
class WstringData;
} // namespace vesk::quil
namespace vesk::tyr3::menu
{
class Tyr3System;
}
namespace vesk::matchmaking
{
class JoinMatchmaking;
enum CompareMode : unsigned;
} // namespace vesk::matchmaking
namespace vesk::tyr3::io
{
struct GameInputSnapshot;
}
namespace vesk::tyr3::sound
{
class ISoundPatchGroup;
class ISoundSource;
} // namespace vesk::tyr3::sound

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::world
{
class IArmor;
class IObject;
} // namespace vesk::tyr3::world
namespace vesk::tyr3::rend
{
struct DisplayModeRecord;
class IRenderer;
} // namespace vesk::tyr3::rend

namespace kv::ui
{
class MatchmakingFront;
namespace hud
{
class HudNode;
}

// Sets one axis scale of the input device of the flag; false without the manager or device.
bool setInputDeviceAxisScale(u32 deviceFlag, u32 axis, f32 scale);

// The menu texts and pictures of one level, filled by its "Menu/init.con".
struct LevelMenuInfo
{
    std::string displayName;
    std::string levelName;
    std::string rootPath;
    std::string thumbnailPath;
    bool firstFlag = false;
    bool secondFlag = false;
    bool localized = false;
    std::string blueCampaign, blueSkirmish, blueObjectives, blueHints;
    std::string redCampaign, redSkirmish, redObjectives, redHints;
    std::string blueMajorVictory, blueMinorVictory, blueMajorDefeat, blueMinorDefeat;
    std::string redMajorVictory, redMinorVictory, redMajorDefeat, redMinorDefeat;
    std::string briefingObjectives, briefingMapType;
    std::string reserved;
    std::vector<std::string> gameTypes;
    std::string loadPicture;
};

// The screens of screenShown and screenWanted.
enum MenuScreen : i32
{
    MenuScreenNone = -1,
    MenuScreenMain = 0,
    MenuScreenInGame = 1,
    MenuScreenMap = 2,
    MenuScreenLoading = 3,
};

class KVMenu final : public kv::IMenuService, public hud::IHudHost
{
public:
    // Makes the GUI system for the virtual screen; null when it cannot be made.
    using GuiSystemMaker = vesk::tyr3::menu::Tyr3System* (*)(f32 width, f32 height);
    // A handler of a menu action.
    using Handler = bool (KVMenu::*)();

    static constexpr i32 ControlCount = 77;
    static constexpr i32 InputTableSize = 1024;
    static constexpr f32 MenuDelaySeconds = 2.0f;

    // Builds the fields and runs the initialisation; failures are only logged.
    KVMenu();
    explicit KVMenu(GuiSystemMaker makeGuiSystem);
    ~KVMenu() override;
    KVMenu(const KVMenu&) = delete;
    KVMenu& operator=(const KVMenu&) = delete;

    vesk::tyr3::menu::Tyr3System* getGuiSystem() const { return guiSystem.get(); }

    // ---- menu set-up (MenuActionTable.cpp, MenuDataBindings.cpp)
    // The actions, then the named data objects; false at the first object that cannot be made.
    bool MenuActionTable();
    // 1 Common, 2 Infantry, 3 Land/Sea, 4 Air, 0 none.
    static i32 getControlsPage(i32 controlId);

    // ---- control configuration and control script lines (MenuControlScripts.cpp)
    // The other control of an axis pair (and of next/previous item); 0 for any other id.
    static i32 getOppositeControl(i32 controlId);
    // The slot's input name without "Mouse_" or "Joystick_".
    std::string getControlInputName(i32 controlId, bool primary) const;
    // "IDFMouse", "IDFGameController_0", "MWheel" or "IDFKeyboard" by the slot's binding.
    std::string getControlDevice(i32 controlId, bool primary) const;
    // "addButtonToTriggerMapping" for a mouse or controller binding, else "addKeyToTriggerMapping".
    std::string getTriggerMethod(i32 controlId, bool primary) const;
    // The text a page shows for the input: the key's character, else the input's lexicon text.
    static std::u16string getInputDisplayText(const std::string& inputName);
    // Stores the binding in the current control ("ActiveKey") and slot ("Alternate"); an axis
    // binding it replaces also leaves the opposite control's slot.
    void setControlBinding(const std::string& inputName, const std::u16string& displayText);
    // Appends the lines of the table's rows from the first row on.
    void writeControlRows(std::string& out, vesk::tyr3::io::ControlsPageTable table, i32 firstRow) const;
    // Appends the one line of a row and slot; nothing when the inputs it needs are unbound.
    void writeControlLine(std::string& out, i32 controlId, std::string_view action, std::string_view mode,
                          const std::string& positive, const std::string& negative, bool alternate) const;
    // Takes a script line back into the bindings of the table's controls; true when a row took it.
    bool parseControlLine(std::string_view line, vesk::tyr3::io::ControlsPageTable table, bool gameInputs);
    // Empties both slots of the page's controls (1 to 4), or of every control.
    void clearControlsPage(i32 page);
    void clearAllControls();

    // ---- the four controls pages (MenuControlsPages.cpp); pages 1 Common, 2 Infantry, 3 Land/Sea, 4 Air
    struct ControlsPageInfo
    {
        i32 page;
        const char* mapName;
        vesk::tyr3::io::ControlsPageTable table;
        f32 KVMenu::*shown;
        f32 KVMenu::*applied;
        bool KVMenu::*invert;
        f32 KVMenu::*keyboard;
        const char* mouseSetter;
        const char* keyboardSetter;
    };
    static const ControlsPageInfo& controlsPageInfo(i32 page);
    // "Settings/Profiles/<profile>/Controls/<page file>".
    static std::string controlScriptPath(i32 page, const std::string& profile);
    // The text of "Settings/Controls.con": the run lines of every page, or of the one page given.
    static std::string controlsEntryText(const std::string& profile, i32 onlyPage);
    // The page's script from its bindings and settings; the shown sensitivity becomes the applied one.
    std::string controlScriptText(i32 page);
    void writeCommonPlayerInput(std::string& out) const;
    // False (save status 4) when a file could not be written.
    bool saveControlsPage(i32 page);
    bool loadControlsPage(i32 page);
    bool defaultControlsPage(i32 page);
    // The console setters of the pages' sensitivities and invert flags.
    void setMouseSensitivity(i32 page, f32 value);
    void setMouseInvert(i32 page, bool on);
    void setKeyboardSensitivity(i32 page, f32 value);
    // Marks the controls that share an input with another control in force at the same time.
    void checkControlConflicts();
    bool SaveCommonControls();
    bool SaveInfantryControls();
    bool SaveLandSeaControls();
    bool SaveAirControls();
    bool LoadCommonControls();
    bool LoadInfantryControls();
    bool LoadLandSeaControls();
    bool LoadAirControls();
    bool ResetCommonControls();
    bool ResetInfantryControls();
    bool ResetLandSeaControls();
    bool ResetAirControls();
    bool DefaultCommonControls();
    bool DefaultInfantryControls();
    bool DefaultLandSeaControls();
    bool DefaultAirControls();
    bool SaveAllControls();
    bool LoadAllControls();
    bool DefaultAllControls();
    // Swaps the left and right mouse buttons in every binding.
    bool PrimaryMouseButton();
    // Makes the profile current; a name without a profile folder becomes "Custom".
    void setProfile(std::string name);
    // The folder form (spaces to underscores) and the display form of a profile name.
    static std::string spacesToUnderscores(std::string text);
    static std::string underscoresToSpaces(std::string text);
    // The lexicon text of the key as 8-bit text.
    static std::string lexiconTextNarrow(const char* key);
    // The player name kept in the profile's "GeneralOptions.con": empty without the file, the
    // default player name's lexicon text without a "PlayerName=" line.
    static std::string readProfilePlayerName(const std::string& profile);
    // The player name of a general-options script's "rem PlayerName=" line (or an older
    // file's "PlayerName=" line); false without one.
    static bool findPlayerNameLine(const std::string& text, std::string& name);
    // Rewrites the five "Settings/" scripts that name the current profile; one that cannot be
    // written is skipped (logged). The number written.
    i32 writeProfileRedirectScripts();
    // Saves never go into "Default": from there they switch to "Custom", scripts included.
    void leaveDefaultProfile();
    // Letters, digits, blank, '_' and '-' only: a name that can become a folder and script text.
    static bool isPlainProfileName(const std::string& name);
    // Makes "Custom" from the shipped defaults when it is missing.
    void makeCustomProfile();

    // ---- the profile page (MenuProfilePage.cpp)
    bool InitProfile();
    bool NewProfile();
    bool SelectProfile();
    bool UseProfile();
    bool DeleteProfile();
    bool ScrollUpProfileList();
    bool ScrollDownProfileList();
    // Makes the profile-name field's profile current, rewrites the redirect scripts and
    // reloads the general, sound, video and control settings from it.
    void switchProfile();
    // Sound quality, sound detail, light maps (0 or 1) and detail texture in force before a
    // switch; -1 when not captured.
    std::array<i32, 4> capturedSettings{-1, -1, -1, -1};
    // Set while a fallback to "Custom" switches to it.
    bool profileFallback = false;

    // ---- general and sound options (MenuOptionsPages.cpp)
    bool LoadGeneralOptions();
    bool SaveGeneralOptions();
    bool writeGeneralOptions();
    bool DefaultGeneralOptions();
    // The general scripts' setters: the connection (0 to 3; others are refused), the
    // minimap's transparency in percent (0 to 100) and its north-up mode, kept and handed to
    // the HUD node.
    void setLineSpeed(i32 value);
    void setMinimapTransparency(i32 percent);
    void setStaticMinimap(bool on);
    void applyMinimapOptions();
    // The sound fields cleared, then the script run.
    void runSoundScript(const std::string& path);
    bool LoadSoundOptions();
    bool SaveSoundOptions();
    bool ResetSoundOptions();
    bool DefaultSoundOptions();
    void saveSoundOptionsNoStatus();
    // The sound scripts' setters: the shown value, and the value in force when none is yet.
    void setSoundQuality(i32 value);
    void setSoundDetail(i32 value);
    i32 appliedSoundQuality = -1;
    i32 appliedSoundDetail = -1;
    // The save status of an options page ("ShowConfirmText"): 3 saved, 4 not written; left
    // alone while the profile page saves.
    void postSaveStatus(bool saved);
    void setStringData(vesk::quil::StringData* data, const std::string& text);

    // ---- the video page (MenuVideoPage.cpp)
    bool LoadVideoOptions();
    bool SaveVideoOptions();
    bool ResetVideoOptions();
    bool DefaultVideoOptions();
    bool ShowDepthHudDone();
    bool ScrollUpDisplayModeList();
    bool ScrollDownDisplayModeList();
    void applyVideoSettings();
    void saveVideoOptionsNoStatus();
    // The console setters: the detail texture level is also the applied one; the game display
    // mode takes refresh rate 0 unless rates are offered, then 60 for 0. True when offered.
    void setDetailTexture(i32 level);
    bool setGameDisplayMode(i32 width, i32 height, i32 depth, i32 refresh);
    // The 4:3 modes of at least 640 x 480, one row per text; the game display mode's row selected.
    void fillDisplayModeList(const vesk::tyr3::rend::DisplayModeRecord* modes, i32 count,
                             const vesk::tyr3::rend::DisplayModeRecord* desktop = nullptr);
    // The first view distance the program was given; -1 while none.
    f32 baseViewDistance = -1.0f;

    // ---- applying the video fields (MenuVideoApply.cpp)
    // Applies, then leaves detail texture and light maps pending for the first frame.
    void applyVideoSettingsAtStart();
    // The font ratio of the game display width: 640, 1024, 1152 (1920, 2048) and 1280 have
    // entries, other widths read 1.0 and write nothing.
    f32 getFontRatio() const;
    void setFontRatio(f32 ratio);
    // Our menu fonts take the size class of the menu display width.
    void rescaleMenuFonts();
    // Switches the renderer to the menu display mode when it runs another; the window is
    // resized by the difference once the renderer took the mode.
    void switchDisplayMode(vesk::tyr3::rend::IRenderer& renderer);

    // ---- performance levels (MenuVideoPerformance.cpp): 0 Custom, 1 Low, 2 Medium, 3 High
    bool ChangeVideoPerformance();
    // Falls back to Custom when the compared settings differ from the level's preset.
    void checkPerformanceLevel();
    // Detail texture, light maps, shadows, environment mapping, graphics quality, menu view
    // distance, effects quality, render when spawn menu.
    std::array<i32, 8> comparedVideoSettings() const;
    void setComparedVideoSettings(const std::array<i32, 8>& values);
    // The profile's "VideoCustom.con" from the fields; false when it cannot be written.
    bool writeVideoCustomScript(bool withSpawnMenuLine);
    // "game.setGameDisplayMode ..." of the selected display-mode row (800 600 32 0 without one).
    std::string selectedDisplayModeLine() const;
    // What a preset script sets, read once per run.
    struct VideoPreset
    {
        bool loaded = false;
        std::array<bool, 8> sets{};
        std::array<i32, 8> values{};
        bool setsPerformance = false;
        i32 performance = 0;
    };
    const VideoPreset& videoPreset(i32 level);
    std::array<VideoPreset, 4> videoPresets;
    // The level the first level change of the run left; Custom until then.
    static i32 performanceLevelLeft;
    // The applied mouse sensitivities of the vehicle pages (the Common one is mouseSensitivity).
    f32 infMouseSensitivityApplied = 0.5f;
    f32 landSeaMouseSensitivityApplied = 0.5f;
    f32 airMouseSensitivityApplied = 0.5f;
    // Set when a save may have changed the radio keys.
    bool radioKeysChanged = false;

    // ---- services (MenuServices.cpp)
    static std::string getMenuLanguage();
    std::string getVoiceLanguage(const std::string& soldierTemplateName) override;
    bool setScoreBoard(bool on);
    i32 everyThirdCall();
    bool armMenuDelay();
    bool resetInitEffect();
    bool isLocalGame() const;
    // The data object's text through the GUI system, at most 255 characters.
    void readDataString(vesk::quil::Data* data, std::string& out);
    // Console members of "game".
    void printIp();
    void printLevelName();
    // Appends a line to the in-game message list; the oldest go beyond its line limit.
    void addGameMessage(const std::u16string& text, i32 team);
    void saveServerList();
    // The box of a menu page that no part of the program offers.
    void showNotAvailableBox();

    // ---- menu actions built here
    bool Exit() override;
    bool ExitWhenError();
    bool SplashscreenURL();
    bool PostShowEvent();
    bool HostInternetGame();
    bool HostLanGame();
    // The host page (MenuHostPage.cpp): the level list from the level records, the chosen
    // level and its thumbnail.
    bool InitCreateGame();
    bool SelectLevel();
    bool SelectGameType();
    bool SelectSelectedLevel();
    bool AddLevel();
    bool RemoveLevel();
    bool MoveUpLevelsList();
    bool MoveDownLevelsList();
    bool ScrollUpLevelsList();
    bool ScrollDownLevelsList();
    bool ScrollUpSelectedLevelsList();
    bool ScrollDownSelectedLevelsList();
    // The page's game settings from the server settings, and the level when it is listed.
    void fillHostPage(const ServerSettings& settings, const std::string& level) override;
    // The settings with the page's values put in, each brought into the range a server takes.
    ServerSettings hostPageSettings(ServerSettings settings);
    // Writes the page's settings script, and the map list when levels were added to it.
    void saveHostPageSettings();
    // The chosen level's game types; the page's game type stays chosen when the level has it.
    void fillGameTypeList();
    // Moves the map list's selected level by the step.
    bool moveSelectedLevel(int step);
    // Single player (MenuSinglePlayer.cpp): the default level hosted without bots.
    bool LoadSinglePlayer();
    bool StartSinglePlayer();
    bool CancelSinglePlayer();
    // The level record of the host page's chosen level; null when there is none.
    const LevelMenuInfo* findLevelMenuInfo(const std::string& levelName) const;
    bool PlayMenuHighLight();
    bool PlayMenuCancel();
    // The campaign and skirmish actions: single player is not offered.
    bool singlePlayerNotAvailable();
    bool doNothing();

    // ---- the internet join page (MenuInternetJoin.cpp): its list of servers, refresh,
    // selection, sorts and the server information it shows
    bool StartInternetJoin();
    bool UpdateInternetServers();
    bool RefreshInternetServers();
    bool SelectInternetServer();
    bool PostHideInternetServers();
    bool ScrollUpInternetServerList();
    bool ScrollDownInternetServerList();
    bool SortServerAsc();
    bool SortServerDesc();
    bool SortPlayersAsc();
    bool SortPlayersDesc();
    bool SortPingAsc();
    bool SortPingDesc();
    bool SortGameAsc();
    bool SortGameDesc();
    bool SortMapAsc();
    bool SortMapDesc();
    // Makes the join record and loads the internet and local-network join plug-ins.
    void loadJoinServices();
    // The join record; null before the join services are loaded.
    vesk::matchmaking::JoinMatchmaking* joinMatchmaking() const;
    // The server information fields and lists from the browsed server at that address and port.
    void updateServerInfo(const std::string& address, const std::string& port);
    // Server and total count = rows of the current list; player count = the players of its rows.
    void updateServerCounts();
    // Empties the internet list and zeroes the three counters.
    void clearInternetServers();
    bool sortInternetServers(const char* key, bool ascending, vesk::matchmaking::CompareMode compareMode);

    // ---- the local-network join page (MenuLanJoin.cpp): rows arrive through the front
    bool StartLanJoin();
    bool UpdateLanServers();
    bool JoinLanGame();
    bool SelectLanServer();
    bool ClearLanServers();
    bool ScrollUpLanServerList();
    bool ScrollDownLanServerList();
    bool PostHideLanServers();

    // ---- the server list cache (MenuServerCache.cpp)
    bool LoadInternetServers();
    // The cache file of the current profile.
    std::string serverListPath() const;
    // The cache text of the internet list's rows.
    std::string serverListText() const;
    // Reads the blocks of a cache text into rows; the number of blocks that added a server.
    i32 readServerList(const std::string& text);
    // The cache script's members: game.begin, the thirteen setters, game.end.
    void beginCachedServer();
    void setCachedServerValue(i32 field, const std::string& value);
    void endCachedServer();
    // Host name, address, host port, query port, map name, players, maximum players, game
    // type, ping, password, dedicated, version, status.
    std::array<std::string, 13> cachedServer;

    // ---- the server filter (MenuServerFilter.cpp)
    bool Filter();
    // The expression of one filter field; empty when the text is invalid.
    static std::string buildFilterClause(const std::string& key, const std::string& text,
                                         const std::string& defaultOperator, bool number);
    // The ping filter's mode of the text (0 invalid); the value goes into pingFilterValue.
    i32 parsePingFilter(const std::string& text);

    // ---- joining and adding servers (MenuJoinServer.cpp)
    bool JoinInternetGame();
    bool AddServer();
    bool JoinAddServer();
    bool JoinPassword();
    bool CancelPassword();
    // The console member game.setDefaultIp: the add-server page's address and port.
    void setDefaultIp(const std::string& address, i32 portNumber);
    // Shows the loading screen and joins "address:port"; a local-network join gets the
    // local-network connection class.
    void connectToServer(std::string address, bool internet = true);
    void beginJoin();
    // The join of the list's selected row (address column 8, host port 9) once the player
    // confirmed leaving a started game (confirm: 0 ask, 1 asked, 2 agreed).
    void joinSelectedServer(vesk::quil::KvListBoxData* list, i32& confirm, bool internet);
    // Joins in place, or restarts the program into the join when a game exists.
    void joinOrRelaunch(const std::string& address, const std::string& hostPort, bool internet = true);
    // The connection class of a join through the local network.
    static constexpr i32 LanConnectionClass = 5;
    void setJoinPasswordPrompt(i32 state) override;
    bool skipNextJoin = false;
    std::string addServerAddress;
    std::string addServerPort;
    std::string joinAddress;
    i32 passwordAttempts = 0;
    bool playHighlightSound();
    // The join page's end of a join: password page, tries, loading screen and start mode
    // cleared, the main menu wanted.
    void endJoin();
    bool CancelLoading();
    // The briefing and information menu texts of the game joined or hosted: its game type's
    // name, the chosen level's objectives and load picture.
    void updateBriefing();
    // The lexicon key of a game play mode's name ("CONQUEST" for an unknown one).
    static const char* gameTypeKey(i32 mode);
    bool FailedToJoin();
    bool UpdateVersion();

    // ---- the server information page (MenuServerInfo.cpp)
    bool ShowServerInfo();
    bool HideServerInfo();
    bool ScrollUpPlayerInfoList();
    bool ScrollDownPlayerInfoList();
    bool ScrollUpRulesList();
    bool ScrollDownRulesList();
    bool ScrollUpLanPlayerInfoList();
    bool ScrollDownLanPlayerInfoList();
    bool ScrollUpLanRulesList();
    bool ScrollDownLanRulesList();
    // Scrolls the list by a row when there is one; true.
    static bool scrollList(vesk::quil::KvListBoxData* list, bool up);

    // ---- paint, screens and pointer (MenuPaint.cpp)
    // Loads the three menu files and chooses the first screen; the result of the last load.
    bool loadMenus(u32 mask);
    // Feeds the input to the GUI system and moves the cursor by the mouse inputs.
    void movePointer(const vesk::tyr3::io::GameInputSnapshot& input);
    // Home and End of the edit boxes, from the keyboard (no game input carries them).
    void postEditKeys();
    bool editKeysDown[2] = {};
    void setMouseSettings(bool invert, f32 sensitivity);
    void applyMenuMouse();
    void loadInGameMap();
    // The minimap's level pictures (map, flags, control points), again when the level changes.
    void updateMinimapLevel();
    std::string minimapLevel;
    // Puts the HUD's pictures into the GUI system's picture list (the current group), unloaded.
    void preloadHudTextures();
    // Loads the pictures of the in-game group (the HUD's among them), when a game's level is
    // first seen.
    void loadHudTextures();
    static constexpr i32 HudTextureCount = 134;
    static const std::array<const char*, HudTextureCount>& hudTextureNames();
    // The cursor is up.
    bool hasCursor() const { return cursor != nullptr; }

    // ---- request pass (MenuRequests.cpp)
    void processRequests();
    // The launch settings of the campaign page (true) or the skirmish page.
    void getLocalGameSettings(bool campaign, i32& firstSide, i32& secondSide, i32& lives, f32& aiSkill) const;
    void useMenuDisplayMode();
    void useGameDisplayMode();
    // The sound page's apply step and the join pages' step after a reconnect.
    void applySoundSettings();
    void afterConnect();
    // Runs the named menu action registered under the page; false when there is none.
    bool runAction(const char* page, const char* name);

    // ---- message boxes (MenuMessageBoxes.cpp)
    void showPopupMessage(const std::string& key) override;
    void showErrorText(const std::u16string& text);
    // "The level could not be hosted." and why, as the log says it.
    void showHostFailure();
    void showInfoMessage(const std::string& key);
    void showWaitMessage(const std::string& key);
    void hideInfoMessage();
    void stopAllEditing();
    void showMessageBox(const std::string& key);
    void closeMessageBox();
    // A box the player closes is up: an information box (not a wait box) or an error box.
    bool closableBoxShown() const;
    // The boxes are modal: while one the player closes is up, its OK (a click on the button),
    // Return and Escape close it, and no button or character reaches the page beneath (the
    // GUI system's input filter). False: the record is dropped.
    bool boxLetsInputThrough(int kind, float button);
    bool closeBoxOnEscape() override;

    // ---- per-frame upkeep (MenuUpkeep.cpp)
    void updateMenu(f32 frameTime, f32 timeScale);

    // ---- level menu data and the profile (MenuLevels.cpp)
    void initLevels(const std::string& root);
    void loadLevelMenuInfo(const std::string& root, const std::string& level);
    void addGameType(LevelMenuInfo& info, const std::string& gameType);
    // The record the level setters write to; null before the first load.
    LevelMenuInfo* getLoadingLevelInfo() const { return loadingLevelInfo; }
    void loadControlSettings(const char* group);
    // The four control pages of the current profile, each script run once.
    void loadProfileControlPages();
    bool controlPagesLoaded = false;
    void loadVideoSettings();
    void buildProfileList();
    void selectMenuFonts();

    // ---- start-up navigation and disconnect (MenuNavigation.cpp)
    bool Disconnect();
    // The player is out of the joined game he was in (he left it, or its server let him go).
    void leaveTheGame();

    // ---- menu sounds (MenuSounds.cpp)
    bool PlayMenuOk();
    bool PlayMenuInvalid();
    bool PlayMenuCheck();
    bool PlayMenuUnCheck();
    bool PlayMenuStartGame();
    bool PlayLoadMenuOk();
    bool PlayLoadMenuCancel();
    bool PlayLoadMenuHighLight();
    bool PlayLoadMenuStartGame();
    void stopMenuSounds();
    // Releases the five sound groups.
    void releaseSoundGroups();
    // The sound scripts' template level of a sound detail: "LOW", "MEDIUM" or "HIGH".
    static const char* soundTemplateLevel(i32 detail);

    // ---- kv::IMenuService: start-up and profile
    void loadMenuFiles(i32 flags) override;
    void loadMenuSounds() override;
    void loadLevelsAndProfile() override;
    void loadProfileOptions() override;
    // An empty name becomes the default player name; line breaks are removed.
    void setPlayerName(const std::string& name) override;
    // The name typed on the profile page, taken up and saved when it differs, whichever
    // button left the page.
    std::string getPlayerName() override;
    // The player's team of the game being started: single player's team, else 0 (the team
    // the server gives him).
    i32 getSkirmishTeam() override;

    // ---- command-line requests
    // The command line's start mode; a join of either kind is the join mode.
    void setStartMode(i32 mode) override;
    void noPatchFound() override {}
    void continueCampaign(const std::string&, i32, bool) override {}
    kv::CampaignOptions getCampaignOptions() override
    {
        return {campaignAiSkill,         campaignBotRatio,         campaignNrOfLives,
                campaignDifficultyLevel, campaignPercentageOfBots, campaignPercentageOfCpu};
    }
    // The command line's join takes its name and password (an internet join goes through the
    // join page's connect step), its host the server settings and the map list.
    void setJoinPassword(const std::string& password) override
    {
        commandLineJoinPassword = password;
        newPassword = password;
    }
    // The internet join page's connect step, on the join page.
    void joinInternetServer(const std::string& address) override
    {
        navigate = 6;
        connectToServer(address);
    }
    void joinLanServer(const std::string& address) override;
    void hostFromCommandLine() override;
    void goToInterface(i32 page) override;

    // ---- frames and drawing
    // The request pass.
    void updateConfirmations() override { processRequests(); }
    bool isFullScreenPage() override { return false; }
    void drawLoadingPage(f32 percent, f32, IFont*) override { loadPercent = percent; }
    void paint(IFont* context) override;
    void setHudHidden(bool hidden) override { hudHidden = hidden; }
    // The in-game screen (HUD, spawn screen, map) while the shell hides the HUD.
    bool hidesInGameScreen() const { return hudHidden && screenShown == MenuScreenInGame; }
    void showPauseText() override;
    void hidePauseText() override;

    // ---- settings the shell reads
    bool areLightmapsOn() override { return lightmaps; }
    bool isHosting() override;
    bool isLocalizedDialog() override { return localizedDialog; }
    i32 getMasterVolume() override { return masterVolume; }
    void rememberViewDistance(f32 distance) override
    {
        if (baseViewDistance == -1.0f) baseViewDistance = distance;
    }

    // ---- state the input pass reads
    bool hasStartMode() override;
    bool isJoiningOrHosting() override;
    bool isMenuActive() override;
    bool isLoadingMode() override { return loadingMode; }
    // The round-over screen shows (the HUD update's debriefing, or the shell's request).
    bool isDebriefingShown() override { return showDebriefing != 0; }
    bool isWaitingForServer() override { return false; }
    bool hasPendingJoin() override { return false; }
    bool isChatAvailable() override { return showIngameChat; }
    bool isChatBoxOpen() override { return chatBoxSayAll || chatBoxSayTeam; }
    bool isTooltipShown() override { return showToolTip; }
    bool areTooltipsEnabled() override { return toolTip; }
    bool isCapturingKey() override { return waitForKey; }
    bool isMenuKeyLocked() override { return false; }
    bool exitsOnEscape() override { return false; }
    bool isBlocking() override { return false; }
    bool isSelectionScreenShown() override { return false; }
    bool isPickHighlightActive() override { return false; }
    bool isRadioMenuShown() override;
    // The briefing page is the page state 4.
    bool isBriefingShown() override { return loadState == 4; }
    bool isSpotting() override { return isArtilleryViewAvailable(); }
    // The tooltip key's name: the tooltip notices read "<key>: " and what the key does next.
    std::wstring getTooltipPrefix() override { return toWide(primaryKeyTexts[TooltipKeyControl]); }

    // ---- per-tick input
    bool editChatLine(vesk::tyr3::io::GameInputSnapshot& input, u8 ignored) override
    {
        return processChatInput(&input, ignored);
    }
    void openSayAllChat() override { startSayAll(); }
    void openSayTeamChat() override { startSayTeam(); }
    // Arms the shell's after-menu guard: the click that left the screen does not reach the game.
    void leaveLoadingMode() override;
    // The loading mode: the loading page, the spawn screen with its kit choice, is up and the
    // player's input stays out of the game. On saves and clears the full-screen map, the score
    // board and the scope overlay and shows the page (a player who just died sees his death
    // camera first: the HUD opens the page when it ends); off restores them and closes the page.
    void setLoadingMode(bool on) override;
    void setShowScoreBoard(bool on) override { setScoreBoard(on); }
    void closeTooltip() override { closeCurrentTooltip(); }
    // The tooltip box's status line with the heading and the text.
    void showTooltip(const std::wstring& heading, const std::wstring& text) override;
    // Switches the tooltips; off also hides the box.
    void setToolTip(bool on) override;
    void markGeneralOptionsChanged() override { generalOptionsChanged = true; }
    // Set by a change of the general options outside their page; the save clears it.
    bool generalOptionsChanged = false;
    void saveGeneralOptions() override;
    void armMenuKeyDelay() override { armMenuDelay(); }
    // The end of play: the score manager's result is kept and the round-over screen shows.
    void debriefing(u8 result) override;
    u8 debriefingResult = 0;
    // While a control waits for its binding: takes the pressed input (MenuControlsCapture.cpp).
    bool handleControlsCapture(vesk::tyr3::io::GameInputSnapshot& input) override;
    // The binding name of the input pressed at the devices' last poll; Escape sets the flag.
    static std::string pressedInputName(bool& escape);
    // Ends the wait with the input as the current control's binding, or with none on Escape.
    void takeCapturedInput(const std::string& name, bool escape);
    void tickMenus(f32 tickLength, f32 ticks) override { updateMenu(tickLength, ticks); }
    void updateInput(f32 tickLength, vesk::tyr3::io::GameInputSnapshot& input) override
    {
        // A hidden in-game screen takes no pointer input: nothing unseen is clicked.
        if (!hidesInGameScreen())
        {
            movePointer(input);
            postEditKeys();
        }
        repeatSpawnChoice(tickLength);
    }
    // While the local player waits to spawn, the spawn screen's committed choice is asked
    // for again each second: a round reset clears it (KVMenuSpawnScreen.cpp).
    void repeatSpawnChoice(f32 tickLength);
    void refreshHostSelection() override {}
    // In game again: page state 3, the pause taken back in a local game, the loading mode on.
    void closeBriefing() override;
    // The minimap's zoom levels 0, 1, 2 in turn.
    void cycleMapZoom() override { mapZoomLevel = (mapZoomLevel + 1) % 3; }
    void toggleFullscreenMap() override { fullscreenMap = !fullscreenMap; }
    bool isFullscreenMapShown() override { return fullscreenMap; }
    bool getUseThumbnailMap() override { return hudMap; }
    void setUseThumbnailMap(bool on) override { hudMap = on; }
    void toggleDebugMap() override { toggleHudDebugMap(); }
    // Flips the HUD node's debug-map flag; false without a HUD node.
    bool toggleHudDebugMap();
    void setShadows(bool on) override { shadows = on; }
    // The item slot shown as selected is remembered by the application.
    void showSelectedItem(i32 slot) override;
    // The scope overlay of a zoomed weapon's scope.
    void enableScope(bool on) override { scopeIndex = on ? 1 : 0; }
    // The spawn screen over a menu hides the world unless the video page's option draws it.
    bool showsPointer() override { return hasCursor(); }
    bool spawnScreenHidesWorld() override { return spawnSelection && isMenuActive() && !renderWhenSpawnMenu; }
    void closeSpawnScreen() override
    {
        if (spawnSelection) CloseSpawnInterface();
    }
    // The information menu's texts emptied; a running game shows again.
    bool DeActivateInfoMenu();
    bool updateLocalPlayerInfo() override { return false; }
    void setSelectionChoice(i32) override {}
    void applySelection() override {}
    void refreshVehicleControls() override {}
    void spotNext() override { nextArtilleryTarget(); }
    void spotPrevious() override { previousArtilleryTarget(); }
    void selectNextEntry() override {}
    void selectPreviousEntry() override {}
    // The console members game.nextItem and game.previousItem, which the input pass also
    // calls for its item keys outside spotting and the selection screen. Nothing is defined
    // for them to do beyond being there to call, so they do nothing.
    void nextItem() override {}
    void previousItem() override {}
    i32 getHighlightedEntry() override { return 0; }
    void clearPendingTooltip() override
    {
        if (!pendingTooltip) return;
        pendingTooltip = false;
        pendingTooltipTime = 0.0f;
    }
    // A tooltip waiting for its moment, and the time it has waited.
    bool pendingTooltip = false;
    f32 pendingTooltipTime = 0.0f;
    void confirmPick() override {}
    void callArtillery() override { refreshArtilleryTarget(); }
    void pressRadioKey(i32 key) override { onRadioKey(key); }

    // ---- fields, in the order of the host
    std::array<std::map<std::string, std::string>, 6> pageContainers;
    bool mapPathLinked = false;
    i32 screenShown = MenuScreenNone;
    i32 screenWanted = MenuScreenNone;
    i32 everyThirdCounter = 1;
    i32 selectedSpawnGroup = 0;
    bool fullscreenMap = false;
    bool skipFrameRequest = false;
    bool startGameRequest = false;
    bool reconnectRequest = false;
    // The host page's Host: the chosen level is hosted by the next request pass, after the
    // loading menu was painted once.
    bool hostRequest = false;
    // The hosted level is a single-player game (its own settings, the host page's untouched).
    bool singlePlayerHost = false;
    u32 videoApplyMask = 0;
    i32 soundApplyRequest = 0;
    std::string defaultLevel = "Red_Canyon";
    vesk::quil::PictureNode* cursor = nullptr;
    std::string chosenLevelKey;
    bool profileLoaded = false;
    bool levelsInitialised = false;
    f32 chineseTextOffset = 0.0f;
    f32 japaneseTextOffset = 0.0f;
    f32 koreanTextOffset = 0.0f;
    f32 menuDelay = 0.0f;
    i32 appliedTextureDetail = -1;
    bool appliedLightmaps = false;
    std::array<i32, 4> currentDisplayMode{800, 600, 32, 0};
    std::array<i32, 4> gameDisplayMode{800, 600, 32, 0};
    bool mouseInvertApplied = true;
    f32 mouseScaleApplied = -1.0f;
    f32 mouseSensitivity = 0.2f;
    std::string joinedServerAddress;
    bool internetJoin = false;
    // The host page's last choice: an internet game (true) or a local-network one.
    bool internetHost = false;
    bool inGameView = false;
    // The shell hides the HUD while an editor tool has the cursor.
    bool hudHidden = false;
    std::u16string respawnNotSelectedText;
    std::u16string respawnSelectedText;
    vesk::quil::Node* hudNode = nullptr;
    std::unique_ptr<MatchmakingFront> matchmakingFront;
    // ---- the server browser's state (MenuServerBrowser.cpp); numServers counts the active
    // page's rows and totServers estimates the whole browse.
    bool internetPageActive = false;
    bool detailListsEnabled = true;
    std::string selectedServerAddress;
    std::string selectedServerPort;
    // 0 all, 1 ping < value, 2 >, 3 >=, 4 <=, 5 ==, other none.
    i32 pingFilterMode = 0;
    i32 pingFilterValue = -1;
    // The hosted game as the host replies report it.
    std::string hostServerName;
    std::string hostMapName;
    i32 hostMaxPlayers = 0;
    // The active page's server list.
    vesk::quil::KvListBoxData* activeServerList() const;
    // The selection of the page's list after its first row arrived.
    void refreshInternetSelection();
    void refreshLanSelection();
    // The detail page of the server.
    void showServerDetails(const std::string& address, const std::string& port);
    // The hosted game's name, map and size for the host replies (the settings' and the
    // current level's).
    void reportHostedGame();
    // Every hosted server's reporting: the "lan" host service, and "internet" beside it for an
    // internet game (the host page's choice while it starts the server, else the settings').
    void startServerReporting(const std::string& address, i32 port, bool internet) override;
    void stopHostService() override;
    void hostStateChanged() override;
    // Set while the host page starts its server.
    bool hostPageStarting = false;
    const char* levelNameKey = nullptr;
    std::array<vesk::tyr3::sound::ISoundPatchGroup*, 5> soundGroups{};
    std::array<vesk::tyr3::sound::ISoundSource*, 6> menuSounds{};
    u32 menuFilesPreloaded = 0;
    // The main menu could not be loaded (a damaged menu file): the program runs without menus.
    bool mainMenuMissing = false;
    // Screens whose page was found missing (told once each).
    u32 screensMissing = 0;

    // Level menu data: the records in load order, the one being loaded, every game type.
    std::list<LevelMenuInfo> levelMenuInfos;
    LevelMenuInfo* loadingLevelInfo = nullptr;
    std::vector<std::string> allGameTypes;
    // Join state of the upkeep and the disconnect.
    bool joining = false;
    bool passwordPending = false;
    bool playerDisconnected = false;
    bool menuSoundsMuted = false;
    f32 lanRefreshClock = 0.0f;
    f32 lanServerInfoClock = 0.0f;
    f32 internetServerInfoClock = 0.0f;
    bool addServerWaiting = false;
    f32 addServerWaitClock = 0.0f;
    // The menu fonts chosen for the language: small, 11, 14 and 18.
    std::array<std::string, 4> menuFontNames;

    // The named data objects and the fields behind them (MenuDataList.h).
#define KV_MENU_INT(page, name, field, initial)                                                              \
    i32 field = initial;                                                                                     \
    vesk::quil::IntRefData* field##Data = nullptr;
#define KV_MENU_BOOL(page, name, field, initial)                                                             \
    bool field = initial;                                                                                    \
    vesk::quil::BoolRefData* field##Data = nullptr;
#define KV_MENU_FLOAT(page, name, field, initial)                                                            \
    f32 field = initial;                                                                                     \
    vesk::quil::FloatRefData* field##Data = nullptr;
#define KV_MENU_TEXT(page, name, field, initial)                                                             \
    std::string field = initial;                                                                             \
    vesk::quil::StringData* field##Data = nullptr;
#define KV_MENU_WTEXT(page, name, field)                                                                     \
    std::u16string field;                                                                                    \
    vesk::quil::WstringData* field##Data = nullptr;
#define KV_MENU_EDIT(page, name, field) vesk::quil::KvEditData* field = nullptr;
#define KV_MENU_LIST(page, name, field) vesk::quil::KvListBoxData* field = nullptr;
#define KV_MENU_LOCALE(page, name, field) vesk::quil::KvLocaleData* field = nullptr;
#define KV_MENU_OCCUPIED(page, name, field) vesk::quil::KvOccupiedVehicleData* field = nullptr;
#define KV_MENU_FAMILY(family)
#include "ui/menus/MenuDataList.h"

    // The numbered families.
    std::array<std::u16string, InputTableSize> primaryKeyTexts;
    std::array<std::string, InputTableSize> primaryKeyNames;
    std::array<vesk::quil::WstringData*, InputTableSize> primaryKeyData{};
    std::array<std::u16string, InputTableSize> alternateKeyTexts;
    std::array<std::string, InputTableSize> alternateKeyNames;
    std::array<vesk::quil::WstringData*, InputTableSize> alternateKeyData{};
    std::array<bool, InputTableSize> primaryKeyFlags{};
    std::array<bool, InputTableSize> alternateKeyFlags{};
    std::array<bool, InputTableSize> primaryConflicts{};
    std::array<vesk::quil::BoolRefData*, InputTableSize> primaryConflictData{};
    std::array<bool, InputTableSize> alternateConflicts{};
    std::array<vesk::quil::BoolRefData*, InputTableSize> alternateConflictData{};
    std::array<std::u16string, 10> toolTipKeys;
    std::array<vesk::quil::WstringData*, 10> toolTipKeyData{};
    std::array<std::u16string, 10> toolTipKeyTexts;
    std::array<vesk::quil::WstringData*, 10> toolTipKeyTextData{};
    std::array<std::string, 7> vehiclePlayersTexts;
    std::array<vesk::quil::StringData*, 7> vehiclePlayersTextData{};
    std::array<std::u16string, 7> controlPointCoordinates;
    std::array<vesk::quil::WstringData*, 7> controlPointCoordinateData{};
    std::array<std::u16string, 8> radioKeys;
    std::array<vesk::quil::WstringData*, 8> radioKeyData{};
    std::array<i32, 7> controlPoints{};
    std::array<vesk::quil::IntRefData*, 7> controlPointData{};
    std::array<std::u16string, 10> infoMenuGeneralInfo;
    std::array<vesk::quil::WstringData*, 10> infoMenuGeneralInfoData{};
    std::array<std::string, 10> infoMenuComments;
    std::array<vesk::quil::StringData*, 10> infoMenuCommentData{};

    // The line limit of the in-game message list.
    static constexpr i32 MessageLineLimit = 6;

    // ---- tooltip box and queue (MenuTooltips.cpp)
    void queueTooltip(u32 id, const std::string& key, f32 duration, bool small, i32 parameterCount,
                      i32 priority, bool once) override;
    void openTooltip(u32 id, const std::string& key, f32 duration, bool small, i32 parameterCount,
                     i32 priority, bool once);
    void closeTooltip(u32 id) override;
    void closeCurrentTooltip()
    {
        closeTooltip(u32(toolTipIndex));
    }
    // A HUD alert takes the box at once; a queued tooltip it pushes aside is shown first after
    // it. Ended, it leaves the box and the queue.
    void raiseAlert(u32 id, const std::string& key, f32 seconds, i32 lines) override;
    void dropAlert(u32 id) override;
    void setTooltipParameter(u32 id, u32 index, const std::u16string& text);
    std::u16string getTooltipParameter(u32 id, u32 index) const;
    void setTooltipOptionText(u32 id, u32 index, const std::u16string& text) override
    {
        setTooltipParameter(id, index, text);
    }
    void showTooltipStatus(const std::u16string& state, const std::u16string& stateChange);
    std::u16string getCameraToggleKeyText() const;
    // One queued tooltip into the free box (the HUD update's step).
    void pumpTooltipQueue();
    // The box's time: advanced while it shows, closed at its maximum.
    void advanceTooltipTime(f32 dt);
    const hud::TooltipQueue& getTooltipQueue() const
    {
        return tooltips;
    }
    // Control ids whose key texts the tooltips name.
    static constexpr i32 TooltipKeyControl = 65;
    static constexpr i32 CameraToggleControl = 66;
    // Raised by one each time a tooltip is shown.
    i32 guiInvalidFrames = 0;

    // ---- vehicle entry and exit, passengers and weapon data (ui/hud/KVMenuVehicles.cpp)
    // The local player (localPlayer) or one in his vehicle got into or out of the object.
    void onEnterVehicle(vesk::tyr3::world::IObject* object, bool localPlayer) override;
    void onExitVehicle(vesk::tyr3::world::IObject* object, bool localPlayer) override;
    // The passenger lines of the local player's vehicle, while he is in one.
    void refreshVehiclePlayers() override;
    void updateVehiclePlayers(vesk::tyr3::world::IObject* object);
    void updateSeatIcons(vesk::tyr3::world::IObject* object);
    // The primary and secondary weapon data of the controlled object.
    void updateWeaponHud(vesk::tyr3::world::IObject* object);
    // The soldier's counterpart: the weapon the soldier holds.
    void updateSoldierWeaponHud(vesk::tyr3::world::IObject* soldier);
    // The first two firearms of distinct templates become the primary and secondary weapon.
    void updateWeaponSlots(const std::vector<vesk::tyr3::world::IObject*>& weapons);
    void updateWeaponTimers(vesk::tyr3::world::IObject* weapon, f32 reloadLeft, f32 otherLeft, f32 reloadTime,
                            f32 otherTime, i32 slot);
    // The control map of a vehicle category ("" for one that has none).
    static const char* controlMapOfCategory(i32 category);
    // The console setters "setCrossHairRadius" and "setCrossHairSize".
    f32 crossHairRadiusFactor = 1.0f;
    f32 crossHairSizeFactor = 1.0f;

    // ---- the per-frame HUD update (ui/hud/KVMenuHudUpdate.cpp)
    // Called by the frame render while a game is drawn; 0 from every early exit, else the
    // look rotation of the turret icon.
    f32 updateHud(f32 frameTime, f32 inputTicks, vesk::tyr3::IPlayer* localPlayer,
                  const vesk::tyr3::Vec3* cameraForward);
    // The frame render's call: updateHud with the game's local player.
    void updateInGameHud(f32 frameTime, f32 inputTicks, const vesk::tyr3::Vec3* cameraForward) override;
    // The one-time in-game set-up: nation numbers, control point table and count.
    void initInGameHud();
    void showStatusMessage(const std::u16string& text);
    void hideStatusMessage();
    void setTimerText(const std::u16string& text, i32 seconds);
    // 0 ends the artillery view: the game's artillery target is cleared.
    void setCameraTimer(i32 seconds);
    // The round-over screen: the debriefing texts while it lasts, the 6-second timer of a
    // network game, and the HUD's resets for the next round.
    void updateDebriefing(f32 frameTime, f32 inputTicks);
    // The debriefing's heading (the round's winner) and text (the level's words for the local
    // side's outcome) (KVMenuRoundOutcome.cpp).
    void showRoundOutcome();
    // Leaves the change-kit offer when it no longer applies.
    bool isChangeKitOfferValid();
    void hideChangeKit()
    {
        showChangeKit = false;
    }
    // Mouse settings while playing: applied when they differ from the last.
    void applyMouseSettings(bool invert, f32 sensitivity)
    {
        setMouseSettings(invert, sensitivity);
    }
    // The steps of the update that read the game; without one they are skipped.
    void updateStartMessage(vesk::tyr3::IPlayer* localPlayer);
    void updateDeadHud(f32 frameTime, vesk::tyr3::IPlayer* localPlayer);
    void updateAliveHud(vesk::tyr3::IPlayer* localPlayer);
    void updateRoundClock();
    // The introductions of a spawn: the interface, the kit's weapons and the radio.
    void queueSpawnTooltips();
    // How to choose another spawn point, queued while a round runs.
    void queueRespawnTooltip();
    // The key text of a control id (0 to 76).
    const std::u16string& keyText(i32 controlId) const;
    bool hudInitialised = false;
    bool startMessageLatched = false;
    f32 statusMessageTimer = 0.0f;
    bool spawnScreenAfterMessage = false;
    bool wasAlive = true;
    bool deathTimerRunning = false;
    f32 deathTimer = 5.0f;
    bool spawnScreenDismissed = false;
    f32 debriefingTimer = 0.0f;
    bool debriefingElapsed = false;
    bool disconnectPending = false;
    // The message list's clock of the line expiry.
    f32 messageLineClock = 0.0f;
    // The nation numbers of team 1 and team 2.
    std::array<i32, 3> teamNations{0, 0, 0};

    // ---- instruments (ui/hud/KVMenuInstruments.cpp)
    void updateInstrumentsFirstHalf(f32 frameTime, vesk::tyr3::IPlayer* localPlayer,
                                    const vesk::tyr3::Vec3* cameraForward);
    void updateInstrumentsSecondHalf(vesk::tyr3::IPlayer* localPlayer, const vesk::tyr3::Vec3* cameraForward);
    // The submarine's depth instruments of the position (step I).
    void updateSubmarine(vesk::tyr3::world::IObject* current, const vesk::tyr3::Vec3* cameraForward);
    // The angle of the forward axis above the horizontal, in radians (negative diving).
    static f32 diveAngleOf(const vesk::tyr3::Vec3& forward);
    // The depth the vehicle's diving part aims at: the first floating part's dive offset,
    // negated; 0 without one.
    static f32 divingTargetOf(vesk::tyr3::world::IObject* vehicle);
    // The team of the kit object a soldier holds (by its id), else the player's team.
    static i32 kitTeamOf(i32 kitObjectId, i32 playerTeam);
    // The direction bar and artillery angles (step K); false when no bar shows.
    bool updateDirectionBar(vesk::tyr3::world::IObject* current);
    // The bar's values from the two angles in degrees and the position's settings.
    void setDirectionBar(f32 x, f32 y, f32 xScale, f32 yScaleBelow, f32 rotate, f32 yScaleMin, f32 yScaleMax);
    // Steps 6 to 9 of the depth instruments: periscope and depth display, the display offsets.
    void setSubmarineDepth(f32 depthNow, f32 maximum, f32 periscopeLimit);
    // The vehicle's hit points above its critical-damage level; nothing without armour.
    void setVehicleHitPoints(vesk::tyr3::world::IArmor* armor);
    static vesk::tyr3::world::IArmor* armorOf(vesk::tyr3::world::IObject* object);
    bool spawnSelection = false;
    f32 lastDepth = 0.0f;

    // ---- team status and ticket alarms (ui/hud/KVMenuTeamStatus.cpp)
    void updateTeamStatus();
    void updateTicketAlarm(f32 tickets, f32 startTickets);
    void setBlueTicketBlink(bool on);
    void setRedTicketBlink(bool on);
    // The control-point bar of the changeable points held by each team (7 slots).
    void fillControlPointBar(i32 changeable, i32 blue, i32 red);
    // Plays a sound of the HUD alerts' member 0; false without it.
    bool playHudAlert(u32 sound);
    vesk::tyr3::sound::ISoundPatchGroup*& hudAlertSounds()
    {
        return soundGroups[2];
    }
    vesk::tyr3::sound::ISoundPatchGroup*& heartbeatSound()
    {
        return soundGroups[4];
    }
    bool lowTicketWarned = false;
    bool ticketBlinkWarned = false;
    // The HUD alert sounds by number: capture, loss, ticket blink, low tickets, desertion.
    static constexpr u32 SoundDesertion = 4;
    // How often each HUD alert sound was played.
    std::array<i32, 5> hudAlertsPlayed{};

    // ---- the spawn screen (ui/hud/KVMenuSpawnScreen.cpp)
    void setSpawnSelectionMode(bool on);
    bool OnKitSelect();
    bool DoneSpawnInterface();
    bool CloseSpawnInterface();
    bool ChangeTeam();
    bool Suicide();
    bool savedShowVehicleIcon = false;
    bool savedShowRadioIcons = true;
    // The loading mode and what it cleared; entered while the local player was out of play
    // (loadingWhileDead), it ends once he is in play again.
    bool loadingMode = false;
    bool loadingWhileDead = false;
    bool savedFullscreenMap = false;
    bool savedShowScoreBoard = false;
    i32 savedScopeIndex = 0;
    // The loading mode with its page at once (the HUD's own openings of the spawn screen).
    void openSpawnScreen();

    // ---- the HUD node and its host side (MenuHud.cpp)
    hud::HudNode* getHudNode() const;
    // The frame's HUD feed: the local player's map view, zoom, show and expand state, the
    // node's animation, then one queued tooltip and the box's time.
    void feedHudNode(f32 dt);
    // The map part of it: view, zoom, show and expand state, spawn mode and the animation.
    void feedHudMap(f32 dt);
    i32 mapZoomLevel = 1;
    bool areHudTooltipsOn() override
    {
        return toolTip;
    }
    std::u16string firstInputName() override;
    std::u16string lookupText(const char* key) override
    {
        return lexiconText(key);
    }
    void enableMedicIcon(bool on) override;
    void enableEngineerIcon(bool on) override;
    void setArtilleryRequestsActive(bool on) override;
    void setArtilleryCountdown(i32 seconds) override
    {
        artilleryCountdown = seconds;
    }
    void showDesertionWarning(const std::u16string& text, i32 seconds) override;
    void setDesertionSeconds(i32 seconds) override;
    void playDesertionSound() override;
    bool& desertionSoundArmed() override
    {
        return desertionSoundFlag;
    }
    // The node's ticket blink decisions of each paint.
    void setTeam1InDanger(bool on) override
    {
        setRedTicketBlink(on);
    }
    void setTeam2InDanger(bool on) override
    {
        setBlueTicketBlink(on);
    }
    NearFlags& nearFlags() override
    {
        return hudNear;
    }
    i32 getStartMode() override
    {
        return startingGame;
    }
    bool isSpawnPickBlocked() override
    {
        return spawnPickBlocked;
    }
    i32 getSelectedSpawnGroup() override
    {
        return selectedSpawnGroup;
    }
    void setSelectedSpawnGroup(i32 group) override
    {
        selectedSpawnGroup = group;
    }
    void setCommittedSpawnGroup(i32 group) override
    {
        committedSpawnGroup = group;
    }
    void swapKitsOnClickOutside() override;
    void swapKitsOnPick() override;
    void swapKitsOnCommit() override;
    // The message list: emptied, or its lines older than the seconds dropped.
    void clearMessageList();
    void expireMessageLines(vesk::tyr3::f64 now, vesk::tyr3::f64 seconds);

    // HUD state the scan sets.
    bool artilleryRequestsActive = false;
    i32 artilleryCountdown = 0;
    bool desertionSoundFlag = true;
    NearFlags hudNear;
    bool spawnPickBlocked = false;
    i32 committedSpawnGroup = 0;
    i32 committedKit = 0;
    std::string committedSpawnLevel; // the level the committed choice was made on
    // A committed choice is asked for again each second while the player waits to spawn.
    bool spawnChoicePending = false;
    f32 spawnChoiceClock = 0.0f;
    // When each line of the message list was added (seconds of the program's clock).
    std::vector<vesk::tyr3::f64> messageTimes;

    // ==== radio, chat, artillery and capture announcements (MenuRadio.cpp, MenuChat.cpp,
    // MenuArtillery.cpp)
    // A received team or local radio message: the message line, the speaker's flash, the
    // radio sound or the speaker's voice, hand sign and lips, the medic and repair markers.
    void onRadioMessage(vesk::tyr3::IPlayer* sender, i32 id) override;
    void onLocalRadioMessage(vesk::tyr3::IPlayer* sender, i32 id) override;
    // Radio key 1 to 8 on the radio command menu.
    void onRadioKey(i32 key);
    // The menu actions of page "Radio"; true.
    bool sendRadioMessage();
    bool sendLocalMessage();
    bool timeOutCommandInterface();
    void sendRadioMessageById(i32 id);
    // RMControlPointAuto becomes the call of the nearest control point.
    void resolveAutoControlPoint();
    // Some local messages become their vehicle form while the player sits in one.
    void adaptLocalMessageToVehicle();
    // The HUD's per-frame step of the radio: the rate limit's clock and the level's control
    // points.
    void updateRadio(f32 frameTime);
    // Reads the level's control points (those that can change team) into the table.
    void readRadioLevelData();
    // The grid label ("A1" to "H8") of a world position on the map's 8 x 8 grid.
    std::string getMapCoordinateText(f32 x, f32 z) const;
    // The rate limit, then the send through the game client or server and the own display.
    void sendRadioCall(bool teamRadio);
    // Plays the sound number on the radio sound set.
    void playRadioSetSound(i32 sound);
    bool radioDirectOpen = true;
    hud::RadioRateLimit radioLimit;
    i32 redVoice = -1;
    i32 blueVoice = -1;
    f32 radioFlashTime = 0.0f;
    std::vector<vesk::tyr3::world::IObject*> controlPointTable;
    // The sound last handed to the radio sound set and to the HUD alert sounds (-1 none).
    i32 lastRadioSound = -1;
    i32 lastAlertSound = -1;

    // ---- chat (MenuChat.cpp)
    void startSayAll();
    void startSayTeam();
    bool processChatInput(vesk::tyr3::io::GameInputSnapshot* input, i32 ignoredChar);
    bool sayAll();
    bool sayTeam();
    // "ChatBox" into chatBox, cleaned and cut as the receivers show it.
    void readChatLine();
    void sayAllText(std::string text);
    void sayTeamText(std::string text);
    bool cancelChat();
    bool scrollUpChatList();
    bool scrollDownChatList();
    bool scrollUpUserList();
    bool scrollDownUserList();
    // The line being typed; shown through "ChatBox".
    hud::ChatLineEdit chatEdit;
    // Empties both boxes, closes them and ends the chat input.
    void closeChat();
    // The open box's edit data.
    vesk::quil::KvEditData* openChatBox() const;

    // ---- artillery target selection and capture announcements (MenuArtillery.cpp)
    bool isArtilleryViewAvailable();
    void nextArtilleryTarget();
    void previousArtilleryTarget();
    bool refreshArtilleryTarget();
    void clearSpotFlag() override;
    void showArtilleryCallMessage() override;
    void setTargetViewFlag(bool on) override;
    void setCameraMessage(const std::u16string& text, i32 seconds) override;
    // Once a frame: a shown request that expired or left the game's list ends the view
    // (the camera timer set to 0).
    void endExpiredArtilleryView();
    bool setArtilleryTarget(i32 requestId) override;
    void onControlPointCaptured(i32 previousTeam, i32 newTeam, i32 controlPointId) override;
    // A line of the session (chat colours are the team + 2).
    void showGameMessage(const std::wstring& line, i32 colour) override;
    // ==== end of radio, chat, artillery and capture announcements

private:
    // ---- paint's steps (MenuPaint.cpp)
    bool wantsCursor() const;
    bool forbidsCursor() const;
    void updateCursor();
    void putUpCursor();
    void removeCursor();
    // Links the HUD node after "MapPath": once, or again when asked.
    void linkHudNode(bool again);
    void switchScreen(i32 screen);
    // Shows the screen's page; a missing page (its menu file damaged) shows nothing in its place,
    // so that no other screen's page stays up; false then.
    bool showScreenNode(const char* pathName);
    void updateHudState();
    void countTeamKits(vesk::tyr3::IPlayer* local);
    f32 hudMapExpansion() const;
    void updateScoreBoard(IFont* context);
    // ---- the two boxes (MenuMessageBoxes.cpp)
    void showErrorBox(i32 mode, const std::u16string& text);
    // The GUI button of the press that closed a box, whose release the box keeps; -1: none.
    int boxClosingButton = -1;
    void showInfoBox(i32 mode, const std::string& key);
    // Half rate, fit width and the port field's number mode (MenuLevels.cpp).
    void prepareEditFields();
    // Plays one sound of the menu script's group (MenuSounds.cpp).
    bool playMenuSound(u32 sound);
    // ---- upkeep steps (MenuUpkeep.cpp)
    void postTypedCharacters();
    // ---- the request pass's requests (MenuRequests.cpp)
    void startCampaignGame();
    void reconnectToServer();
    void hostChosenLevel();
    // Ends the running game for one the menus start, and the HUD state that belonged to it.
    void endRunningGame();
    void joinFromCommandLine(const std::string& address);
    std::string commandLineJoinPassword;
    void applyVideoRequest();

    enum class Family
    {
        ControlKeys,
        ToolTipKeys,
        VehiclePlayers,
        ControlPointTexts,
        RadioKeys,
        ControlPoints,
        InfoMenuLines,
    };

    // The blink request of team 1 or 2, and the local side's warning.
    void setTicketBlink(i32 team, bool on);
    hud::TooltipQueue tooltips;
    bool hudNodeInTree = false;

    void initialise(GuiSystemMaker makeGuiSystem);
    bool registerActions();
    bool registerData();
    bool registerFamily(Family family);
    void setUpListBoxes();
    // Makes a data object into the slot and registers it under the page; false when it
    // cannot be made.
    template <class D, class... Args> bool make(D*& slot, const char* page, Args... args);
    // Registers the made object under the page; one the registry refuses is kept to be freed.
    void keep(vesk::quil::Object* object, const char* page);
    // The wide lexicon text of the key in the program's locale.
    static std::u16string lexiconText(const char* key);
    // A wide text as the GUI's 16-bit text (characters beyond 16 bits as surrogate pairs).
    static std::u16string fromWide(const std::wstring& wide);
    // And back: a surrogate pair becomes one wide character.
    static std::wstring toWide(const std::u16string& text);
    // Gives a wide text data object its host text.
    void pushText(vesk::quil::WstringData* data, const std::u16string& text);
    // The host-game step of the two host pages.
    bool hostGame(bool internet);
    // While a game runs (or loads) the page's confirmation asks first: true when it was put up
    // (1); a confirmed one (2) goes back to 0 and the page goes on.
    bool askToLeaveRunningGame(i32& confirmation);
    // Writes the host page's settings, then shows the loading menu with the chosen level and
    // asks the request pass to host it.
    bool hostLevel();
    // The loading menu with the chosen level; the request pass hosts it.
    bool loadChosenLevel();

    std::unique_ptr<vesk::tyr3::menu::Tyr3System> guiSystem;
    std::vector<vesk::quil::Object*> unregistered;
};
} // namespace kv::ui
