// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by the menu host `kv::ui::KVMenu` (ui/menuhost/KVMenu.h) and `GuiMenuSystem`
// (ui/menuhost/GuiMenuSystem.h).
//
// The menu host and the name-tag drawer as the shell uses them, and the menu system that
// makes them. The game GUI library registers its MenuSystem; without it no menu host and
// no name-tag drawer are made, and the shell runs without menus (Setup::menu stays null,
// as after a failed allocation).
//
//   menu = menuSystem().createMenu();
//   if (menu) menu->loadMenuFiles(flags);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::io
{
struct GameInputSnapshot;
}
namespace vesk::tyr3::world
{
class IObject;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

class IFont;
struct ServerSettings;

// The campaign's options as the campaign pages keep them.
struct CampaignOptions
{
    i32 aiSkill = 0;
    i32 botRatio = 0;
    i32 nrOfLives = 0;
    i32 difficulty = 0;
    i32 percentageOfBots = 0;
    i32 percentageOfCpu = 0;
};

// Menu start modes of the command-line requests.
inline constexpr i32 StartModeSkirmish = 0;
inline constexpr i32 StartModeHost = 3;
inline constexpr i32 StartModeJoinInternet = 6;
inline constexpr i32 StartModeJoinLan = 7;

// The menu host.
class IMenuService
{
public:
    virtual ~IMenuService() = default;

    // ---- start-up and profile
    // The menu files of the GUI system; bit 0 opens screen 0, else the main menu.
    virtual void loadMenuFiles(i32 flags) = 0;
    virtual void loadMenuSounds() = 0;
    // The levels folder, the fonts of the chosen language and the current profile.
    virtual void loadLevelsAndProfile() = 0;
    // General, sound and video options and the control pages of the current profile.
    virtual void loadProfileOptions() = 0;
    // An empty name takes the default player name.
    virtual void setPlayerName(const std::string& name) = 0;

    // ---- command-line requests
    virtual void setStartMode(i32 mode) = 0;
    // The menu action "Exit".
    virtual bool Exit() = 0;
    // The patch check found no newer version.
    virtual void noPatchFound() = 0;
    virtual void continueCampaign(const std::string& profile, i32 id, bool isNew) = 0;
    virtual CampaignOptions getCampaignOptions() { return {}; }
    virtual void setJoinPassword(const std::string& password) = 0;
    virtual void joinInternetServer(const std::string& address) = 0;
    virtual void joinLanServer(const std::string& address) = 0;
    virtual void hostFromCommandLine() = 0;
    virtual void goToInterface(i32 page) = 0;
    // A message box of the menus with the lexicon text of the key.
    virtual void showPopupMessage(const std::string& /*key*/) {}

    // ---- hosting and joining; the host answers with its pages' values once it has them
    // The team chosen on the skirmish page.
    virtual i32 getSkirmishTeam() { return 0; }
    // The player name of the current profile (empty: the default name).
    virtual std::string getPlayerName() { return {}; }
    // The host page takes the server settings and the level name.
    virtual void fillHostPage(const ServerSettings&, const std::string& /*level*/) {}
    // Reporting of the hosted server to the matchmaking services.
    virtual void startServerReporting(const std::string& /*address*/, i32 /*port*/, bool /*internet*/) {}
    // The join's outcome: the password prompt state (1, 2) or the join error state (1, 2, 4).
    virtual void setJoinPasswordPrompt(i32) {}
    virtual void setJoinError(i32) {}

    // ---- frames and drawing
    virtual void updateConfirmations() = 0;
    // Whether a menu page covers the whole screen.
    virtual bool isFullScreenPage() = 0;
    virtual void drawLoadingPage(f32 percent, f32 lateness, IFont* font) = 0;
    virtual void paint(IFont* font) = 0;
    // While hidden, paint leaves out the in-game screen (the HUD's tickets, minimap and
    // crosshair, the spawn screen), which takes no pointer input meanwhile: an editor tool that
    // has the cursor draws its own lines there. The menus still show.
    virtual void setHudHidden(bool) {}
    virtual void showPauseText() = 0;
    virtual void hidePauseText() = 0;
    // The in-game HUD of the frame: called while a game is drawn and has a local player; the
    // camera forward is the third axis of the active view.
    virtual void updateInGameHud(f32 frameTime, f32 inputTicks, const vesk::tyr3::Vec3* cameraForward)
    {
        (void)frameTime;
        (void)inputTicks;
        (void)cameraForward;
    }
    // The passenger lines while the local player is in a vehicle (once a frame).
    virtual void refreshVehiclePlayers() {}
    // The local player (localPlayer) or one in the local player's vehicle got into or out of
    // the object.
    virtual void onEnterVehicle(vesk::tyr3::world::IObject* object, bool localPlayer)
    {
        (void)object;
        (void)localPlayer;
    }
    virtual void onExitVehicle(vesk::tyr3::world::IObject* object, bool localPlayer)
    {
        (void)object;
        (void)localPlayer;
    }

    // ---- settings the shell reads
    // The video page's light maps: a level loads its object light maps while they are on.
    virtual bool areLightmapsOn() { return false; }
    virtual bool isHosting() = 0;
    virtual bool isLocalizedDialog() = 0;
    // The speech language of a soldier template's army (the menu language with localised
    // dialog).
    virtual std::string getVoiceLanguage(const std::string& soldierTemplateName) = 0;
    virtual i32 getMasterVolume() = 0;
    // The first view distance given is remembered (-1 while none is).
    virtual void rememberViewDistance(f32 distance) = 0;

    // ---- state the input pass reads
    // A start mode is set (not -1).
    virtual bool hasStartMode() = 0;
    // The start mode is join (2) or host (3).
    virtual bool isJoiningOrHosting() = 0;
    // The screen shown at the last paint is the in-game menu or the main menu.
    virtual bool isMenuActive() = 0;
    virtual bool isLoadingMode() = 0;
    virtual bool isDebriefingShown() = 0;
    virtual bool isWaitingForServer() = 0;
    // A join is pending (its state is not 0).
    virtual bool hasPendingJoin() = 0;
    // Chat is available (the in-game HUD shows).
    virtual bool isChatAvailable() = 0;
    // The say-all or the say-team box is open.
    virtual bool isChatBoxOpen() = 0;
    virtual bool isTooltipShown() = 0;
    virtual bool areTooltipsEnabled() = 0;
    // The controls page is capturing a key.
    virtual bool isCapturingKey() = 0;
    // Escape was pressed: closes a message box the player closes and answers true, or
    // answers false when none is up (Escape then does what it does without one).
    virtual bool closeBoxOnEscape() = 0;
    // The menu key is locked: a lock count above 0 or a menu-key delay above 0.
    virtual bool isMenuKeyLocked() = 0;
    virtual bool exitsOnEscape() = 0;
    virtual bool isBlocking() = 0;
    virtual bool isSelectionScreenShown() = 0;
    // The pick highlight is on and not locked.
    virtual bool isPickHighlightActive() = 0;
    virtual bool isRadioMenuShown() = 0;
    virtual bool isBriefingShown() = 0;
    // The local player's control object can spot and a team-mate can answer.
    virtual bool isSpotting() = 0;
    // The wide text heading tooltip-toggle messages.
    virtual std::wstring getTooltipPrefix() = 0;

    // ---- per-tick input
    // One tick of the chat editor over the typed-character ring, skipping `ignored`; true
    // when a line was sent.
    virtual bool editChatLine(vesk::tyr3::io::GameInputSnapshot& input, u8 ignored) = 0;
    virtual void openSayAllChat() = 0;
    virtual void openSayTeamChat() = 0;
    // Leaves the loading mode and arms the after-menu guard.
    virtual void leaveLoadingMode() = 0;
    virtual void setLoadingMode(bool on) = 0;
    virtual void setShowScoreBoard(bool on) = 0;
    virtual void closeTooltip() = 0;
    virtual void showTooltip(const std::wstring& heading, const std::wstring& text) = 0;
    virtual void setToolTip(bool on) = 0;
    virtual void markGeneralOptionsChanged() = 0;
    virtual void saveGeneralOptions() = 0;
    // The hosted server stopped: its matchmaking host services stop reporting it.
    virtual void stopHostService() {}
    // The hosted server's game state changed: the running host services say so at once.
    virtual void hostStateChanged() {}
    // Arms the menu-key delay (2 seconds) unless blocking.
    virtual void armMenuKeyDelay() = 0;
    virtual void debriefing(u8 result) = 0;
    // The controls page's key capture of one tick; true when it consumed the input.
    virtual bool handleControlsCapture(vesk::tyr3::io::GameInputSnapshot& input) = 0;
    virtual void tickMenus(f32 tickLength, f32 ticks) = 0;
    // The tick's game input for the GUI system.
    virtual void updateInput(f32 tickLength, vesk::tyr3::io::GameInputSnapshot& input) = 0;
    virtual void refreshHostSelection() = 0;
    // The HUD's item display shows the selected item slot; nothing until the game HUD has one.
    virtual void showSelectedItem(i32) {}
    // The scope overlay of a zoomed weapon; nothing until the game HUD has one.
    virtual void enableScope(bool) {}
    // The frame render leaves the world out while the spawn screen hides it.
    virtual bool spawnScreenHidesWorld() { return false; }
    // Takes the spawn screen down (the terrain editor has the screen and the mouse).
    virtual void closeSpawnScreen() {}
    // Whether the menus show their pointer (the spawn screen too): the mouse moves it then,
    // not the view.
    virtual bool showsPointer() { return false; }
    virtual void closeBriefing() = 0;
    virtual void cycleMapZoom() = 0;
    // Shows or hides the full-screen map; while the map is locked it is shown instead.
    virtual void toggleFullscreenMap() = 0;
    virtual bool isFullscreenMapShown() = 0;
    virtual bool getUseThumbnailMap() = 0;
    virtual void setUseThumbnailMap(bool on) = 0;
    virtual void toggleDebugMap() = 0;
    // The video option of the dynamic shadows.
    virtual void setShadows(bool on) = 0;
    // True when the selection keys may act.
    virtual bool updateLocalPlayerInfo() = 0;
    // The selection screen's choice (0 to 4).
    virtual void setSelectionChoice(i32 choice) = 0;
    virtual void applySelection() = 0;
    virtual void refreshVehicleControls() = 0;
    virtual void spotNext() = 0;
    virtual void spotPrevious() = 0;
    virtual void selectNextEntry() = 0;
    virtual void selectPreviousEntry() = 0;
    virtual void nextItem() = 0;
    virtual void previousItem() = 0;
    // The 1-based kit or spawn entry under the pointer (0 none).
    virtual i32 getHighlightedEntry() = 0;
    virtual void clearPendingTooltip() = 0;
    virtual void confirmPick() = 0;
    virtual void callArtillery() = 0;
    // Radio key 1 to 8.
    virtual void pressRadioKey(i32 key) = 0;

    // ---- what the game and the session report to the HUD
    // A team or local radio message of the sender (which may be null).
    virtual void onRadioMessage(vesk::tyr3::IPlayer* /*sender*/, i32 /*id*/) {}
    virtual void onLocalRadioMessage(vesk::tyr3::IPlayer* /*sender*/, i32 /*id*/) {}
    // A line of the in-game message list: colour 0 plain, 1 and 2 the teams, team + 2 for chat.
    virtual void showGameMessage(const std::wstring& /*line*/, i32 /*colour*/) {}
    virtual void playChatSound() {}
    // A control point changed owner while the round plays.
    virtual void onControlPointCaptured(i32 /*previousTeam*/, i32 /*newTeam*/, i32 /*controlPointId*/) {}
    // The game's artillery target was cleared; the local player placed an artillery request.
    virtual void clearSpotFlag() {}
    virtual void showArtilleryCallMessage() {}
    // The local player's camera shows (or no longer shows) a target's view.
    virtual void setTargetViewFlag(bool /*on*/) {}
};

// The drawer of 3D player name tags.
class NameTagRenderer
{
public:
    virtual ~NameTagRenderer() = default;
    // Once per frame from the frame loop while a game runs (not in the game's state 6):
    // fades the tags and picks the player under the aim.
    virtual void update(f32 frameTime) = 0;
    // Tags over every vehicle, not only those near the aim (a debugging switch).
    virtual void setShowAllVehicleNameTags(bool) {}
    // Once per drawn frame after the 3D view, while a local player exists: the frame's text
    // font and the local player's render view (the tags read the player from the game).
    virtual void draw(IFont* text, vesk::tyr3::rend::IRenderView* camera) = 0;
    // The friendly tag distance and the aimed-at (scope) distance.
    virtual void setTagDistances(f32 nameTagDistance, f32 scopeDistance) = 0;
    virtual f32 getTagDistance() = 0;
    virtual f32 getScopeDistance() = 0;
};

// The game GUI library: makes the menu host and the name-tag drawer.
class MenuSystem
{
public:
    virtual ~MenuSystem() = default;
    // A new menu host, or null.
    virtual IMenuService* createMenu() = 0;
    // A new name-tag drawer for the distance and its scope, or null.
    virtual NameTagRenderer* createNameTags(f32 distance, f32 scope) = 0;
};

class NullMenuSystem final : public MenuSystem
{
public:
    IMenuService* createMenu() override { return nullptr; }
    NameTagRenderer* createNameTags(f32, f32) override { return nullptr; }
};

using MenuSystemSlot = SubsystemSlot<MenuSystem, NullMenuSystem>;
inline MenuSystem& menuSystem()
{
    return MenuSystemSlot::get();
}
} // namespace kv
