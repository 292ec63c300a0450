// Fakes of the subsystems above the shell, each recording what the shell asks of it, and
// a scope that puts them in for one test (every slot not given stays with its null object,
// and no game is current) and restores the slots afterwards.
#pragma once

#include "KVMainNewRend/ServerSettings.h"
#include "KVMainNewRend/services/AISettingsService.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/NetworkService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "console/GameInputSnapshot.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace apptest
{
using kv::f32;
using kv::i32;
using kv::u32;

// A menu host that writes each call as a line ("mode 3", "join 1.2.3.4 lan", ...).
class FakeMenu final : public kv::IMenuService
{
public:
    // The text is a contract with the tests: a fixed word, then the arguments, so loadMenuFiles(2)
    // is kept as "files 2". count() compares whole lines, so rewording one here makes a test that
    // looks for the old text find zero.
    void loadMenuFiles(i32 flags) override { log("files " + std::to_string(flags)); }
    void loadMenuSounds() override { log("sounds"); }
    void loadLevelsAndProfile() override { log("levels"); }
    void loadProfileOptions() override { log("profile options"); }
    void setPlayerName(const std::string& name) override { log("name " + name); }
    // Writes the line and leaves startMode as it is. A test that wants hasStartMode() or
    // isJoiningOrHosting() to answer true sets that field itself.
    void setStartMode(i32 mode) override { log("mode " + std::to_string(mode)); }
    bool Exit() override
    {
        // Logged before the hook runs, so anything the hook causes to be logged comes after "exit"
        // in calls.
        log("exit");
        if (onExit) onExit();
        return true;
    }
    void noPatchFound() override { log("no patch"); }
    void continueCampaign(const std::string& p, i32 id, bool isNew) override
    {
        // The last word appears only for a new campaign: ("west", 3, true) gives "campaign west 3
        // new", and with false the line ends at the 3.
        log("campaign " + p + " " + std::to_string(id) + (isNew ? " new" : ""));
    }
    void setJoinPassword(const std::string& p) override { log("password " + p); }
    void joinInternetServer(const std::string& a) override { log("join " + a + " internet"); }
    void joinLanServer(const std::string& a) override { log("join " + a + " lan"); }
    void hostFromCommandLine() override { log("host"); }
    void goToInterface(i32 page) override { log("page " + std::to_string(page)); }
    // Queries like this one answer from a field and write no line, so polling them does not
    // disturb the recorded order of the commands.
    i32 getSkirmishTeam() override { return skirmishTeam; }
    std::string getPlayerName() override { return profilePlayerName; }
    void fillHostPage(const kv::ServerSettings& s, const std::string& level) override
    {
        // Of the settings only the server name reaches the line. A test that cares about another
        // setting has to record it here first.
        log("host page " + s.serverName + " " + level);
    }
    void startServerReporting(const std::string& address, i32 port, bool internet) override
    {
        log("report " + address + ":" + std::to_string(port) + (internet ? " internet" : " lan"));
    }
    void setJoinPasswordPrompt(i32 state) override { log("password prompt " + std::to_string(state)); }
    void setJoinError(i32 state) override { log("join error " + std::to_string(state)); }
    // Counted instead of logged, so repeated calls do not fill calls with equal lines.
    void updateConfirmations() override { ++confirmations; }
    bool isFullScreenPage() override { return fullScreenPage; }
    bool spawnScreenHidesWorld() override { return worldHidden; }
    void drawLoadingPage(f32 percent, f32, kv::IFont*) override
    {
        // Stored before the hook is called, so the hook can read the current percentage as
        // loadingPages.back().
        loadingPages.push_back(percent);
        if (onLoadingPage) onLoadingPage();
    }
    void paint(kv::IFont*) override { ++paints; }
    // Keeps the whole sequence, repeats included, so a test can see when the value changed and how
    // often it was sent.
    void setHudHidden(bool hidden) override { hudHiddenGiven.push_back(hidden); }
    void showPauseText() override { log("pause text"); }
    void hidePauseText() override { log("no pause text"); }
    // Independent of startMode: setting that to 3 makes isJoiningOrHosting() true but leaves this
    // answer at what hosting says.
    bool isHosting() override { return hosting; }
    bool isLocalizedDialog() override { return localizedDialog; }
    std::string getVoiceLanguage(const std::string& soldierTemplateName) override
    {
        return "voice of " + soldierTemplateName;
    }
    i32 getMasterVolume() override { return masterVolume; }
    void rememberViewDistance(f32 distance) override
    {
        // The first distance wins: starting from -1, a call with 300 and then one with 500 leaves
        // 300. Zero counts as remembered, while a negative distance leaves the field open for the
        // next call.
        if (rememberedViewDistance < 0.0f) rememberedViewDistance = distance;
    }

    // -1 stands for no start mode, so 0 already counts as having one.
    bool hasStartMode() override { return startMode != -1; }
    bool isJoiningOrHosting() override { return startMode == 2 || startMode == 3; }
    bool isMenuActive() override { return menuScreenActive; }
    bool isLoadingMode() override { return loadingMode; }
    bool isDebriefingShown() override { return debriefingShown; }
    bool isWaitingForServer() override { return waitingForServer; }
    bool hasPendingJoin() override { return pendingJoin; }
    bool isChatAvailable() override { return chatAvailable; }
    bool isChatBoxOpen() override { return chatBoxOpen; }
    bool isTooltipShown() override { return tooltipShown; }
    bool areTooltipsEnabled() override { return tooltipsEnabled; }
    bool isCapturingKey() override { return capturingKey; }
    // Fixed answer with no field behind it: in these tests Escape is not used up by closing a box.
    bool closeBoxOnEscape() override { return false; }
    bool isMenuKeyLocked() override { return menuKeyLocked; }
    bool exitsOnEscape() override { return exitOnEscape; }
    bool isBlocking() override { return blocking; }
    bool isSelectionScreenShown() override { return selectionScreen; }
    bool isPickHighlightActive() override { return pickHighlight; }
    bool isRadioMenuShown() override { return radioMenu; }
    bool isBriefingShown() override { return briefingShown; }
    bool isSpotting() override { return spotting; }
    std::wstring getTooltipPrefix() override { return L"F1"; }

    // The snapshot is not read; the test decides when the line is sent by setting sendChatLine.
    // Until then each call logs "edit chat" and returns false, leaving the box as it was.
    bool editChatLine(vesk::tyr3::io::GameInputSnapshot&, kv::u8) override
    {
        log("edit chat");
        if (!sendChatLine) return false;
        // Cleared so that one request sends one line: the call that finds it set returns true, and
        // the next returns false unless the test, or the hook below, sets it again.
        sendChatLine = false;
        // The box is closed before the hook runs, so code called from onChatSent already sees
        // isChatBoxOpen() as false.
        chatBoxOpen = false;
        if (onChatSent) onChatSent();
        return true;
    }
    void openSayAllChat() override
    {
        log("say all");
        // Opens the box whatever chatAvailable says, and does so before the hook, which therefore
        // sees it open. Both chat kinds share the flag and the hook; the logged line tells them
        // apart.
        chatBoxOpen = true;
        if (onOpenChat) onOpenChat();
    }
    void openSayTeamChat() override
    {
        log("say team");
        chatBoxOpen = true;
        if (onOpenChat) onOpenChat();
    }
    void leaveLoadingMode() override
    {
        log("leave loading");
        // Cleared before the hook, so isLoadingMode() is already false for whatever onLeaveLoading
        // calls.
        loadingMode = false;
        if (onLeaveLoading) onLeaveLoading();
    }
    // Changes the same flag as leaveLoadingMode() but does not run onLeaveLoading, so switching
    // loading off here and leaving it there are told apart by both the log and the hook.
    void setLoadingMode(bool on) override
    {
        log(on ? "loading on" : "loading off");
        loadingMode = on;
    }
    void setShowScoreBoard(bool on) override { scoreBoard = on; }
    // Logged without clearing tooltipShown; a test that needs the tooltip gone afterwards resets
    // the flag itself.
    void closeTooltip() override { log("close tooltip"); }
    void showTooltip(const std::wstring& heading, const std::wstring& text) override
    {
        // Kept as a pair of wide strings, apart from the narrow lines of calls. tooltipShown is
        // not raised by this.
        tooltips.emplace_back(heading, text);
    }
    void setToolTip(bool on) override
    {
        log(on ? "tooltips on" : "tooltips off");
        tooltipsEnabled = on;
    }
    void markGeneralOptionsChanged() override { log("options changed"); }
    void saveGeneralOptions() override { log("save options"); }
    void armMenuKeyDelay() override { log("menu key delay"); }
    // std::to_string promotes the byte to int, so a result of 3 is logged as "debriefing 3" and
    // not as a character code.
    void debriefing(kv::u8 result) override { log("debriefing " + std::to_string(result)); }
    // The call is logged whether or not the capture consumes the input; captureConsumes decides
    // only the answer.
    bool handleControlsCapture(vesk::tyr3::io::GameInputSnapshot&) override
    {
        log("capture");
        return captureConsumes;
    }
    void tickMenus(f32, f32 ticks) override { tickedMenus.push_back(ticks); }
    // Stores a copy, so the recorded input stays as it was at the call even if the caller goes on
    // changing its snapshot.
    void updateInput(f32, vesk::tyr3::io::GameInputSnapshot& input) override { guiInputs.push_back(input); }
    void refreshHostSelection() override { log("host selection"); }
    void closeBriefing() override { log("close briefing"); }
    void cycleMapZoom() override { log("map zoom"); }
    void toggleFullscreenMap() override
    {
        log("full map");
        // Unlocked, this flips: closed to open, then open to closed. With mapLocked set the result
        // is true from either state, so a toggle can open the map but not close it.
        fullscreenMap = mapLocked || !fullscreenMap;
    }
    bool isFullscreenMapShown() override { return fullscreenMap; }
    bool getUseThumbnailMap() override { return thumbnailMap; }
    void setUseThumbnailMap(bool on) override { thumbnailMap = on; }
    void toggleDebugMap() override { debugMap = !debugMap; }
    void setShadows(bool on) override { log(on ? "shadows on" : "shadows off"); }
    // Does no update of its own; selectionKeysAct is simply handed back as the answer.
    bool updateLocalPlayerInfo() override { return selectionKeysAct; }
    void setSelectionChoice(i32 choice) override { log("choice " + std::to_string(choice)); }
    void applySelection() override { log("apply selection"); }
    void refreshVehicleControls() override { log("vehicle controls"); }
    void spotNext() override { log("spot next"); }
    void spotPrevious() override { log("spot previous"); }
    void selectNextEntry() override { log("next entry"); }
    void selectPreviousEntry() override { log("previous entry"); }
    void nextItem() override { log("next item"); }
    void previousItem() override { log("previous item"); }
    // Stays where the test put it: selectNextEntry() and selectPreviousEntry() write their lines
    // but do not move this index.
    i32 getHighlightedEntry() override { return highlightedEntry; }
    void clearPendingTooltip() override { log("clear pending tooltip"); }
    void confirmPick() override { log("confirm pick"); }
    void callArtillery() override { log("artillery"); }
    void pressRadioKey(i32 key) override { log("radio " + std::to_string(key)); }

    // Public like the fields, so a test's hook can add its own line and check where it falls among
    // the menu's calls.
    void log(const std::string& line) { calls.push_back(line); }
    // Counts exact matches, not prefixes: after setStartMode(3), count("mode 3") is 1 and
    // count("mode") is 0.
    int count(const std::string& line) const { return int(std::count(calls.begin(), calls.end(), line)); }

    std::vector<std::string> calls;
    // Hooks start empty, and calling an empty std::function throws std::bad_function_call, which
    // is why every use is guarded by a test of the hook first.
    std::function<void()> onExit;
    std::function<void()> onLoadingPage;
    std::vector<f32> loadingPages;
    int confirmations = 0;
    int paints = 0;
    std::vector<bool> hudHiddenGiven;
    bool fullScreenPage = false;
    bool worldHidden = false;
    bool hosting = false;
    bool localizedDialog = false;
    i32 skirmishTeam = 2;
    std::string profilePlayerName = "Profiled";
    i32 masterVolume = 100;
    // Negative means nothing remembered yet; rememberViewDistance() relies on it to take the first
    // value.
    f32 rememberedViewDistance = -1.0f;

    // Input pass state.
    i32 startMode = -1;
    // These flags do not influence each other except where a method above writes one, so a test
    // can also set up combinations that a real menu might not reach.
    bool menuScreenActive = false, loadingMode = false, debriefingShown = false, waitingForServer = false,
         pendingJoin = false, chatAvailable = false, chatBoxOpen = false, tooltipShown = false,
         tooltipsEnabled = true, capturingKey = false, menuKeyLocked = false, exitOnEscape = false,
         blocking = false, selectionScreen = false, pickHighlight = false, radioMenu = false,
         briefingShown = false, spotting = false, sendChatLine = false, captureConsumes = false,
         selectionKeysAct = false, scoreBoard = false;
    bool fullscreenMap = false, mapLocked = false, thumbnailMap = false, debugMap = false;
    i32 highlightedEntry = 0;
    std::function<void()> onOpenChat;
    std::function<void()> onChatSent;
    std::function<void()> onLeaveLoading;
    std::vector<std::pair<std::wstring, std::wstring>> tooltips;
    // Holds the second argument of tickMenus(), the ticks; the first is dropped.
    std::vector<f32> tickedMenus;
    std::vector<vesk::tyr3::io::GameInputSnapshot> guiInputs;
};

// A player whose answers are plain fields. The pointers are borrowed and are not deleted here, so
// the view and the objects must live as long as the player is being asked for them.
class FakePlayer final : public kv::IPlayer
{
public:
    vesk::tyr3::rend::IRenderView* getRenderView() override { return view; }
    kv::ViewObject* getControlObject() override { return controlled; }
    kv::ViewObject* getCameraObject() override { return camera; }
    bool getCameraMatrix(f32, vesk::tyr3::Mat4& out) override
    {
        // The time argument is ignored and the answer is true even while camera is null; a test
        // that sets nothing gets the identity matrix.
        out = cameraMatrix;
        return true;
    }
    bool isAlive() override { return alive; }
    i32 getControlKind() override { return controlKind; }

    bool alive = true;
    i32 controlKind = -1;
    vesk::tyr3::rend::IRenderView* view = nullptr;
    kv::ViewObject* controlled = nullptr;
    kv::ViewObject* camera = nullptr;
    vesk::tyr3::Mat4 cameraMatrix = vesk::tyr3::Mat4::identity();
};

// A game whose state and answers the test sets; counts its updates and ends. Its players
// are the test's; deleting it (the slot does when the game ends) counts too.
class FakeGame final : public kv::IGameService
{
public:
    // The counter lives outside the game because the game is gone by the time its deletion can be
    // checked. It must outlive the game; with null, deletions are not counted.
    explicit FakeGame(int* deletions = nullptr) : deletions(deletions) {}
    ~FakeGame() override
    {
        if (deletions) ++*deletions;
    }
    void update(i32 ticks, f32) override
    {
        ++updates;
        // Holds the latest update only. It starts at -1, so a game that was not updated can be
        // told from one updated with 0 ticks.
        lastTicks = ticks;
    }
    i32 getState() override { return state; }
    void setState(i32 s) override { state = s; }
    bool endGame() override
    {
        // Ending is only counted: state and players stay as they are, and a test that expects
        // another state has to set it.
        ++ends;
        return true;
    }
    bool afterEndGame() override { return true; }
    bool isServer() override { return server; }
    bool isAiLevel() override { return aiLevel; }
    // The number of entries, not the highest id plus one: with players under ids 3 and 9 this is
    // 2, and getPlayer(0) is null.
    u32 getPlayerCount() override { return u32(players.size()); }
    kv::IPlayer* getPlayer(u32 id) override
    {
        // Looked up with find, since operator[] would insert a null player for an unknown id and
        // so raise getPlayerCount() by one with every new id asked for.
        auto it = players.find(id);
        return it == players.end() ? nullptr : it->second;
    }
    // Kept apart from the players map: setting localPlayer does not add it there, so a test that
    // needs it found by id or counted must enter it in both.
    kv::IPlayer* getLocalPlayer() override { return localPlayer; }
    bool getScoreResult(kv::u8& result) override
    {
        // Written even when the answer is false, so the caller's variable is overwritten with
        // scoreResult in both cases.
        result = scoreResult;
        return hasScoreManager;
    }
    f32 getNameTagDistance() override { return nameTagLimit; }
    f32 getNameTagDistanceScope() override { return nameTagScopeLimit; }
    void drawDebugLines() override { ++debugLineDraws; }
    void setPlayerInput(u32 id, const vesk::tyr3::io::PlayerInputSnapshot& input) override
    {
        playerInputs.emplace_back(id, input);
    }

    int* deletions;
    int debugLineDraws = 0;
    kv::IPlayer* localPlayer = nullptr;
    bool hasScoreManager = false;
    f32 nameTagLimit = 1.0e9f;
    f32 nameTagScopeLimit = 1.0e9f;
    kv::u8 scoreResult = 0;
    std::vector<std::pair<u32, vesk::tyr3::io::PlayerInputSnapshot>> playerInputs;
    i32 state = 0;
    bool server = false;
    bool aiLevel = false;
    int updates = 0;
    i32 lastTicks = -1;
    int ends = 0;
    std::map<u32, kv::IPlayer*> players;
};

// Counts and stores what the sound service is told. Calls with an empty body, such as
// clearLevelSounds(), leave no trace for a test to check.
class FakeSound final : public kv::ISoundService
{
public:
    bool startSound() override
    {
        ++starts;
        return true;
    }
    bool applySoundOutput() override { return true; }
    void updateSound(f32 elapsed) override
    {
        ++updates;
        lastUpdateTime = elapsed;
    }
    void shutdownSound() override { ++shutdowns; }
    void setSoundScriptVariable(const std::string& name, const std::string& value) override
    {
        // The last value per name wins, so setting one variable twice leaves one entry. volumes
        // below works the other way and keeps every call in order.
        variables[name] = value;
    }
    bool setVolumeGroup(const std::string& group, f32 gain) override
    {
        volumes.emplace_back(group, gain);
        return true;
    }
    void clearLevelSounds() override {}
    void drawSoundInfo(const kv::SoundTextOutput&, f32) override {}
    void drawSoundDebug(bool drawObjects) override { soundDebugCalls.push_back(drawObjects); }

    int starts = 0, updates = 0, shutdowns = 0;
    std::vector<bool> soundDebugCalls;
    f32 lastUpdateTime = 0.0f;
    std::map<std::string, std::string> variables;
    std::vector<std::pair<std::string, f32>> volumes;
};

// A network session that opens no sockets: the results are fields the test sets beforehand, and
// the arguments are recorded for it to compare afterwards.
class FakeSession final : public kv::INetworkService
{
public:
    bool createNetworkableInfoManager() override { return true; }
    bool createSocketLayer() override { return true; }
    kv::HostResult hostGame(const kv::GameServerStart& start) override
    {
        // Counted whatever hostResult is, so a refused start shows up as well; hosted keeps the
        // settings of the latest attempt only.
        ++serverStarts;
        hosted = start;
        return hostResult;
    }
    bool endRoundForLevelChange() override
    {
        ++levelChanges;
        return true;
    }
    bool getBanList(std::vector<std::string>& addresses) override
    {
        // Replaces the caller's list instead of adding to it, so with the default empty banList
        // anything already in there is dropped.
        addresses = banList;
        return true;
    }
    // A single assignment records and answers at once. With canMakeClient false, clientMade
    // becomes false again even if an earlier call had succeeded.
    bool createGameClient() override { return clientMade = canMakeClient; }
    int connect(const std::string& host, int port, const std::string& password, float) override
    {
        // Written as "host:port password". The space is there even without a password, so
        // connect("lan", 5, "") is recorded as "lan:5 " with the space at the end.
        connects.push_back(host + ":" + std::to_string(port) + " " + password);
        return connectResult;
    }
    int createPlayer(const std::string& name, int team, vesk::tyr3::rend::IRenderView* view) override
    {
        // players and playerViews grow together, so entry i of both belongs to the same call. Of
        // the view only its presence is kept.
        players.push_back(name + "/" + std::to_string(team));
        playerViews.push_back(view != nullptr);
        // The same id is returned for every call, so a test that creates several players and needs
        // distinct ids must change playerId in between.
        return playerId;
    }
    void makeLocalPlayer(int id) override { localPlayer = id; }

    int serverStarts = 0;
    kv::GameServerStart hosted;
    kv::HostResult hostResult = kv::HostResult::Started;
    int levelChanges = 0;
    std::vector<std::string> banList;
    bool canMakeClient = true;
    bool clientMade = false;
    int connectResult = 1;
    std::vector<std::string> connects;
    std::vector<std::string> players;
    std::vector<bool> playerViews;
    int playerId = 7;
    int localPlayer = -1;
};

class FakeTools final : public kv::IToolService
{
public:
    bool addTool(const std::string& name) override
    {
        tools.push_back(name);
        return true;
    }
    bool buildArchives(const std::string& folder, bool first, bool second) override
    {
        builtFolder = folder;
        // Both flags must be set for success. They are not stored, so the test sees them only
        // through this answer.
        return first && second;
    }
    bool getTerrainEditorCamera(vesk::tyr3::Mat4& out) override
    {
        // Without an active editor the caller's matrix is left untouched, so it must not be read
        // after a false answer.
        if (editorActive) out = editorCamera;
        return editorActive;
    }
    bool isTerrainEditorActive() override { return editorActive; }
    // Starting is a part of being active: editorStarting alone answers false until editorActive is
    // set too.
    bool isTerrainEditorStarting() override { return editorActive && editorStarting; }
    bool editorStarting = false;
    void updateTerrainEditor() override { ++editorFrames; }
    void handleTerrainEditorInput(const vesk::tyr3::io::PlayerInputSnapshot&,
                                  const vesk::tyr3::io::GameInputSnapshot&, f32) override
    {
        ++editorTicks;
    }
    bool anyToolActive() override { return toolActive; }
    std::string getStatusText(kv::i32 line) override
    {
        return line >= 0 && line < 3 ? statusTexts[line] : "";
    }
    std::string statusTexts[3];
    // Does not follow toolActive: a tool can be active without taking the player's input, and the
    // test sets the two separately.
    bool toolTakesPlayerInput() override { return takesInput; }
    bool takesInput = false;
    void update(f32, const vesk::tyr3::io::GameInputSnapshot&, const vesk::tyr3::io::PlayerInputSnapshot&,
                kv::IPlayer* player) override
    {
        // The pointer is stored as given, null included, so a test can check that an update came
        // without a player.
        updatedPlayers.push_back(player);
    }
    void renderTools(kv::IPlayer* player, kv::i32 localPlayers, kv::IFont* font) override
    {
        renders.push_back({player, localPlayers, font});
    }
    // renderTools() fills this with a braced list in member order, so reordering the members means
    // reordering that list too.
    struct ToolRender
    {
        kv::IPlayer* player;
        kv::i32 localPlayers;
        kv::IFont* font;
    };
    std::vector<ToolRender> renders;
    // Every font handed to the ray tracer, in order.
    void setRayTracerFont(kv::IFont* font) override { rayTracerFonts.push_back(font); }
    std::vector<kv::IFont*> rayTracerFonts;
    // False for every name, also for one just passed to addTool(); anyToolActive() has its own
    // flag and can still be true.
    bool isToolActive(const std::string&) override { return false; }
    void updateDebugTool(kv::DebugTool tool, kv::IPlayer& player, f32,
                         const vesk::tyr3::io::GameInputSnapshot&,
                         const vesk::tyr3::io::PlayerInputSnapshot&) override
    {
        // The address of the player is stored, so a test may compare it at any time but may follow
        // it only while that player exists.
        debugToolUpdates.emplace_back(tool, &player);
    }

    int editorTicks = 0;
    // Frames the terrain editor was given.
    int editorFrames = 0;
    bool toolActive = false;
    std::vector<kv::IPlayer*> updatedPlayers;
    std::vector<std::pair<kv::DebugTool, kv::IPlayer*>> debugToolUpdates;
    std::vector<std::string> tools;
    std::string builtFolder;
    bool editorActive = false;
    vesk::tyr3::Mat4 editorCamera = vesk::tyr3::Mat4::identity();
};

class FakeWorld final : public kv::IWorldSceneService
{
public:
    void setDedicated(bool) override {}
    void createWorldSingletons() override {}
    // The three clear calls write to one list, which is what lets a test check their order;
    // separate counters would show only that they happened.
    void clearSky() override { clears.push_back("sky"); }
    void clearWorld() override
    {
        ++worldClears;
        clears.push_back("world");
    }
    void clearTemplates() override { clears.push_back("templates"); }
    void initObjectGrid(f32 size) override { gridSize = size; }
    void refreshTerrainSampling() override { ++terrainSamplings; }
    void updateObjects(f32) override { ++objectUpdates; }
    int cameraFlights = 0;
    // Stored in its own field: a camera placed here does not come back from getViewCamera(), which
    // reads viewCamera.
    void placeCamera(const vesk::tyr3::Mat4& m) override { placedCamera = m; }
    bool getViewCamera(vesk::tyr3::Mat4& m) override
    {
        // Without a view camera the caller's matrix is not written, so a default it put there
        // beforehand survives.
        if (!hasViewCamera) return false;
        m = viewCamera;
        return true;
    }
    void flyViewCamera(const vesk::tyr3::io::PlayerInputSnapshot&, f32) override { ++cameraFlights; }
    void collectObjects(const vesk::tyr3::rend::ViewFrustum*, u32, std::vector<kv::ViewObject*>& out) override
    {
        // No culling: the frustum and the number are ignored, and the list replaces whatever the
        // caller had in out. The pointers remain the test's to keep alive.
        out = visible;
    }
    void drawSky(vesk::tyr3::rend::IRenderView*, f32) override {}
    void drawScene(vesk::tyr3::rend::IRenderView*, const kv::GraphicsSettings&, f32) override { ++scenes; }
    bool hasDrawableTerrain() override { return hasTerrain; }
    void setTerrainSunDirection(const kv::Vec3& direction) override { terrainSuns.push_back(direction); }
    void drawTerrain(vesk::tyr3::rend::IRenderView*, kv::TerrainPass pass) override
    {
        // Runs even while hasTerrain is false, so a hook called in that state shows that the
        // terrain was drawn without regard to hasDrawableTerrain().
        if (onDrawTerrain) onDrawTerrain(pass);
    }
    void drawEffects(vesk::tyr3::rend::IRenderView*, f32) override
    {
        if (onDrawEffects) onDrawEffects();
    }
    void drawDebug(vesk::tyr3::rend::IRenderView*) override
    {
        if (onDrawDebug) onDrawDebug();
    }
    void drawNear(bool) override
    {
        if (onDrawNear) onDrawNear();
    }
    bool getSunDirection(kv::Vec3& out) override
    {
        // Written only when there is a sun; otherwise out keeps the caller's value and the answer
        // is false.
        if (hasSun) out = sun;
        return hasSun;
    }

    bool hasSun = false;
    kv::Vec3 sun;
    bool hasTerrain = false;
    std::vector<kv::Vec3> terrainSuns;
    std::function<void(kv::TerrainPass)> onDrawTerrain;
    std::vector<kv::ViewObject*> visible;
    // With these hooks a test can look at the render state at the moment of each stage, which a
    // counter read after the frame could not show.
    std::function<void()> onDrawNear, onDrawDebug, onDrawEffects;
    bool hasViewCamera = false;
    vesk::tyr3::Mat4 viewCamera = vesk::tyr3::Mat4::identity();
    vesk::tyr3::Mat4 placedCamera = vesk::tyr3::Mat4::identity();
    int worldClears = 0, objectUpdates = 0, scenes = 0, terrainSamplings = 0;
    // "sky", "world" and "templates" in the order they were cleared.
    std::vector<std::string> clears;
    f32 gridSize = 0.0f;
};

// Records the mesh renderer's calls in order ("bind", "opaque:1", "near:0", ...).
class FakeMeshRendering final : public kv::IMeshRenderingService
{
public:
    void bindSubShaderBuilder() override { calls.push_back("bind"); }
    // The draw flag becomes the digit after the colon, so a flush that only empties its list
    // without drawing, flushOpaque(false), reads "opaque:0".
    void flushOpaque(bool draw) override { calls.push_back(std::string("opaque:") + (draw ? "1" : "0")); }
    void flushTransparent(bool draw) override
    {
        calls.push_back(std::string("transparent:") + (draw ? "1" : "0"));
    }
    void flushTrees(bool draw) override { calls.push_back(std::string("trees:") + (draw ? "1" : "0")); }
    void flushNear(bool draw) override { calls.push_back(std::string("near:") + (draw ? "1" : "0")); }
    // Counted outside calls, as is the tree time below, so neither shows up in a comparison of the
    // recorded order.
    void reloadLightmapPalette() override { ++paletteReloads; }
    void setLevelDirectory(const std::string& folder, bool palette, bool lightmaps) override
    {
        // The suffixes appear only for flags that are set: ("bridge", true, false) gives
        // "level:bridge palette".
        calls.push_back("level:" + folder + (palette ? " palette" : "") + (lightmaps ? " lightmaps" : ""));
    }
    // No colon here: "trees" is the preparation, while "trees:1" and "trees:0" come from
    // flushTrees().
    void prepareTrees() override { calls.push_back("trees"); }
    void forgetGeometryTemplates() override { calls.push_back("templates"); }
    // Adds up over the calls: 0.5 and then 0.25 leave 0.75, so a test checks the total time and
    // not the single steps.
    void advanceTrees(f32 seconds) override { treeTime += seconds; }
    void createTreeBillboards() override { calls.push_back("billboards"); }

    std::vector<std::string> calls;
    int paletteReloads = 0;
    f32 treeTime = 0.0f;
};

// Fonts and shadow generators made by the test's factories (null without one).
class FakeFx final : public kv::IFxService
{
public:
    // The factory is asked again on every call, so it decides whether each caller gets a new font
    // or the same one.
    kv::IFont* createFont() override { return makeFont ? makeFont() : nullptr; }
    kv::ShadowTextureGenerator* createShadowGenerator() override
    {
        return makeShadowGenerator ? makeShadowGenerator() : nullptr;
    }
    void setParticlesEnabled(bool on) override { particlesEnabled = on; }

    bool particlesEnabled = true;
    std::function<kv::IFont*()> makeFont;
    std::function<kv::ShadowTextureGenerator*()> makeShadowGenerator;
};

class FakeAI final : public kv::IAISettingsService
{
public:
    void setViewDistance(f32 distance) override { viewDistance = distance; }
    // Negative until a distance is set; afterwards it holds the latest one.
    f32 viewDistance = -1.0f;
};

// A tick buffer whose ticks the test writes: tick k reads gameTicks[k] and playerTicks[id][k]
// (empty snapshots beyond what the test gave).
class FakeTickBuffer final : public kv::InputTickBuffer
{
public:
    // pending is a running total, not what is left: with pending 5 and read 2 there are 3 ticks to
    // go. To queue more, a test raises pending and leaves read alone.
    i32 pendingTicks() override { return pending - read; }
    bool readGameInput(vesk::tyr3::io::GameInputSnapshot& out) override
    {
        // With gameRecords off, out is not written. The player records are not affected by this
        // switch.
        if (!gameRecords) return false;
        // Reading does not advance, so a repeated read in one tick gives the same snapshot;
        // nextTick() moves on. With two snapshots given and read at 2, the result is an empty one.
        out = std::size_t(read) < gameTicks.size() ? gameTicks[std::size_t(read)]
                                                   : vesk::tyr3::io::GameInputSnapshot();
        return true;
    }
    bool readPlayerInput(vesk::tyr3::io::PlayerInputSnapshot& out, u32 playerId) override
    {
        // operator[] adds an empty list for a player the test gave nothing, which then reads as
        // empty snapshots. The answer is therefore true for unknown ids as well.
        const auto& ticks = playerTicks[playerId];
        out = std::size_t(read) < ticks.size() ? ticks[std::size_t(read)]
                                               : vesk::tyr3::io::PlayerInputSnapshot();
        return true;
    }
    bool nextTick() override
    {
        // Stops at the end without moving: with pending 2, two calls return true and further ones
        // return false, so read does not pass pending through this method.
        if (read >= pending) return false;
        ++read;
        return true;
    }
    // Skips what is left but does not rewind: after a flush at pending 3, raising pending to 5
    // makes the next read use gameTicks[3], not gameTicks[0].
    void flush() override { read = pending; }
    // Counted: the schedule starts again (the time since the last tick is dropped too).
    void restartTicks() override
    {
        ++restarts;
        flush();
    }
    bool setGameControlMap(const std::string& name) override
    {
        controlMap = name;
        return true;
    }
    bool addPlayer(const std::string& name, u32 playerId) override
    {
        // One map name per id, so adding the same id again replaces it. playerTicks is not
        // touched, and input can be read for an id that was not added.
        playerMaps[playerId] = name;
        return true;
    }
    kv::f64 getLastInputTickTime() override { return lastTickTime; }

    i32 pending = 0;
    i32 read = 0;
    i32 restarts = 0;
    bool gameRecords = true;
    std::vector<vesk::tyr3::io::GameInputSnapshot> gameTicks;
    std::map<u32, std::vector<vesk::tyr3::io::PlayerInputSnapshot>> playerTicks;
    std::map<u32, std::string> playerMaps;
    std::string controlMap;
    kv::f64 lastTickTime = 0.0;
};

// Every slot back to its null object and no current game for the scope; what was there is
// put back afterwards.
class SubsystemScope
{
public:
    SubsystemScope();
    ~SubsystemScope();
    // Not copyable, because a second scope made from this one would put the same slots back a
    // second time.
    SubsystemScope(const SubsystemScope&) = delete;
    SubsystemScope& operator=(const SubsystemScope&) = delete;

private:
    // The swapping is done by these members, each starting its slot with nullptr. They are
    // destroyed in reverse order after the destructor body has run. The fixtures declare their
    // scope before the Setup, so a Setup still present is destroyed first, while the null objects
    // are in place.
    kv::ScopedSubsystem<kv::MenuSystem, kv::NullMenuSystem> menus{nullptr};
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> sound{nullptr};
    kv::ScopedSubsystem<kv::INetworkService, kv::NullNetworkService> session{nullptr};
    kv::ScopedSubsystem<kv::IInputService, kv::NullInputService> input{nullptr};
    kv::ScopedSubsystem<kv::IAISettingsService, kv::NullAISettingsService> ai{nullptr};
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> tools{nullptr};
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> world{nullptr};
    kv::ScopedSubsystem<kv::IFxService, kv::NullFxService> fx{nullptr};
};
} // namespace apptest
