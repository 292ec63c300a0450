// The application object: one Setup per process, built by WinMain on its stack and
// reached by everything else through theSetup. It holds the command-line requests, the
// settings the console objects read and write, the objects the shell owns (window, menu
// host, graphics object, name-tag drawer, threaded input) and the state the frame loop
// carries from frame to frame.
//
//   Setup setup;
//   setup.instance = instance;
//   bool ok = setup.run(commandLine); // command line, init, post-init, frames, shutdown
//
// Run sequence: run -> applyCommandLine -> relaunch rule -> init -> postInit -> runFrame
// until it answers false -> stopGame -> shutdown. The start-up steps are listed in order in
// init (SetupInit.cpp) and postInit (PostInit.cpp). The subsystems above the shell are
// reached through their interfaces: currentGame() (Game.h), menuSystem() and IMenuService
// (KVMenu.h), soundSystem(), networkSession(), inputSystem(), aiSettings(), toolHandler(),
// worldScene() and fxServices(); each answers with a null object while its library is absent.
#pragma once

#include "KVMainNewRend/FatalFailure.h"
#include "KVMainNewRend/GameMode.h"
#include "KVMainNewRend/ServerSettings.h"

#include "foundation/MathTypes.h"
#include "io/FileHandle.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class RemoteConsoleHost;
struct GameInputSnapshot;
struct PlayerInputSnapshot;
} // namespace vesk::tyr3::io

namespace platform::win32
{
class FileLock;
}

namespace kv
{
class AppGraphics;
class AppWindow;
class InputTickBuffer;
class IMenuService;
class NameTagRenderer;

using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

using vesk::tyr3::f64;
using vesk::tyr3::u64;
using vesk::tyr3::u8;

// The version text: heads the log and titles the error window.
inline constexpr const char* versionText = "KV2031 (Ver:25929/2002-08-28, 16:04)";

// The fixed input and simulation rate.
inline constexpr f32 tickRate = 30.0f;

// What the command line asks of the run after it has been applied.
struct CommandLineOutcome
{
    enum Kind
    {
        Continue,     // go on with the relaunch rule and the start-up
        ArchiveBuilt, // the archive option ran its own sequence; the run ends (exitCode: its answer)
        EndProcess,   // a patch option ran; the process ends with exitCode
    };
    Kind kind = Continue;
    int exitCode = 0;
};

// The process exit codes of this program.
enum ExitCode : int
{
    ExitHandedOver = 0,  // relaunch rule, patch options, relaunch
    ExitNormal = 0,      // a quit ended the frame loop
    ExitStartFailed = 2, // a fatal failure (FatalFailure.h) or a quit ended the start
    ExitArchiveFailed = 3, // the archive option's build failed
    ExitAborted = -1,    // quit during a long operation
};

// Ends the process (log file flushed); tests install their own to observe it.
using ProcessExitHandler = void (*)(int code);
void setProcessExitHandler(ProcessExitHandler handler);
[[noreturn]] void endProcess(int code);

// The 256-byte ring of typed characters that the window callback fills.
struct CharacterQueue
{
    std::array<u8, 256> data{};
    i32 count = 0;
    i32 readPosition = 0;
    i32 writePosition = 0;

    void push(u8 c);
    // Next character, or false when the queue is drained.
    bool pop(u8& c);
    void clear() { *this = CharacterQueue(); }
    // Drops what was typed and not yet read.
    void flush()
    {
        count = 0;
        readPosition = writePosition;
    }
};

class Setup
{
public:
    Setup();
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // ---- run sequence and shutdown
    bool run(const std::string& commandLine);
    // True when the current folder is the game's data folder; otherwise the start fails
    // saying where it looked.
    bool findDataFolder();
    CommandLineOutcome applyCommandLine();
    bool shutdown(bool restoreDisplayMode);

    // ---- system initialisation
    bool init();
    bool registerModules();
    bool createTools();
    bool createInput();
    bool startRemoteConsole();
    bool stopRemoteConsole();

    // ---- frame loop
    bool runFrame();
    // The input pass of one frame: drains the input ticks (their number is left in
    // pendingTicks) and routes each tick's game and player inputs. Always true.
    bool handleInput();
    // One tick of game input: menus, console, chat, pause, quit; may zero the snapshot.
    void handleGameInput(vesk::tyr3::io::GameInputSnapshot& input);
    // One tick of one local player's input, filtered and handed to the game.
    void handlePlayerInput(vesk::tyr3::io::PlayerInputSnapshot& input, u32 playerId);
    // The editor tools' step of the frame (the frame's time), for the primary player.
    void feedTools(const vesk::tyr3::io::GameInputSnapshot& gameInput,
                   const vesk::tyr3::io::PlayerInputSnapshot& playerInput);
    // The AI debug tools' tick, for the primary player.
    void feedDebugTools(const vesk::tyr3::io::GameInputSnapshot& gameInput,
                        const vesk::tyr3::io::PlayerInputSnapshot& playerInput);
    void pumpMessages();
    void serviceWindow();
    // One remote console step while it is on: every frame and every busy step.
    void stepRemoteConsole();
    // Runs a script file through the main console once `frames` more frames have ended.
    void runScriptAfterFrames(i32 frames, const std::string& file);

    // ---- log file and debug callback
    bool installDebugCallback();
    bool openLogFile();
    // Writes to the log file when it is open.
    void writeLog(const std::string& text);

    // ---- fatal failures (FatalFailure.h)
    // Records why the start cannot go on (the first failure counts); answers false, so that a
    // start-up step can return it.
    bool failStart(FatalFailure failure, std::string detail = {});
    // After the shutdown of a failed start: tells the user the recorded failure once (log,
    // stderr and a message box; stderr only with doNotDisplayErrorWindow). Nothing when the
    // start ended without one (a quit).
    void reportFatalFailure();

    // ---- post-initialisation and settings scripts
    bool postInit();
    bool loadSettingsScripts();
    bool startMenus();
    // The first pending command-line request (skirmish, campaign, join, host, interface
    // page) goes to the menu host.
    void handOverCommandLineRequest(IMenuService& host);
    void runGameInitScript(const std::string& unused);
    bool stopGame();
    // The world's objects and every template and networkable info that scripts made go: at
    // shutdown, and before a game's scripts run, so that a game starts as in a fresh program
    // whatever an earlier game, a failed host or the level show left.
    void forgetScriptedWorld();

    // ---- server settings (HostedGameSettings.cpp)
    // Defaults, then "Settings/ServerSettings.con"; answers a copy of the record. A file that
    // cannot be read whole, or holds a line that fails to run, leaves why in
    // serverSettingsDamage.
    ServerSettings loadServerSettings();
    // Writes the record as the settings script (owner-only), then loads it back; nothing
    // while the file on disk is damaged (the record lacks what it holds), the record kept.
    void saveServerSettings(ServerSettings settings);
    std::string getServerWelcomeMessage(i32 line) const;
    void setServerWelcomeMessage(i32 line, const std::string& text);
    ServerSettings& getServerSettings() { return serverSettings; }

    // ---- map list and ban list (MapList.cpp)
    // The map list and its current level as "Settings/maplist.con" gives them, in place of
    // what the list held.
    void loadMapList();
    // Appends a level to the map list; false (and a log line) for a name that is no level name.
    bool addLevel(const std::string& name);
    bool runLevel(const std::string& name);
    void restartServer();
    void runNextLevel();
    // Writes the map list with the level as the next start's current one; false when the
    // level does not exist.
    bool setNextLevel(const std::string& name);
    void setCurrentLevel(const std::string& name);
    std::string getCurrentLevel() const { return currentLevel; }
    // The entry after the current level; with wrap the first entry after the last one.
    std::string getNextLevel(bool wrap) const;
    // Empty level: the next one with wrap-around.
    void saveMapList(const std::string& level);
    void saveBanList();
    // Runs the saved ban list; its lines do not rewrite the file meanwhile.
    void replayBanList();

    // ---- hosting and joining (HostAndJoin.cpp)
    // The server path of post-initialisation: settings, map list, then the server start.
    // The level given (one picked on the host page) is hosted whether or not the map list
    // holds it; without one the map list's current level.
    void startServerFromSettings(const std::string& level = {});
    // A single-player game of the level against the bots: the default rules, hosted where the
    // saved settings host, which stay as they are (nothing is written).
    void startSinglePlayer(const std::string& level);
    // The server start with the settings record as it is.
    void startServerWithSettings();
    // The server settings of a single-player game, from the saved ones.
    static ServerSettings singlePlayerSettings(const ServerSettings& saved);
    void startServer(const std::string& serverName, i32 maxPlayers, i32 scoreLimit, i32 gameTime,
                     f32 gameStartDelay, f32 roundStartDelay, f32 soldierFriendlyFire,
                     f32 vehicleFriendlyFire, f32 ticketRatio, i32 numberOfRounds, i32 spawnTime,
                     std::string serverPassword, bool freeCamera);
    bool joinServer(const std::string& address, const std::string& name, i32 joinTeam,
                    std::string serverPassword);
    bool reconnect(std::string serverPassword);
    i32 connectToServer(std::string address, std::string name, i32 joinTeam, std::string serverPassword);
    bool createLocalPlayer(std::string name, i32 playerTeam, std::string controlMap);
    // The name, or the lexicon's default player name when it is empty.
    static std::string playerNameOrDefault(const std::string& name);
    // The level shown without a game from its free camera (Debug.showMenus 0): the viewer
    // flies the camera with the infantry keys and the mouse; Escape brings the menus up and
    // takes them down again, the console key opens the console.
    void setFreeCameraShow(bool on);
    // The viewer's input slot of the input tick buffer, beside the players' ids.
    static constexpr u32 ShowViewerSlot = 0x7FFFFFFFu;
    // The show runs and no game has started since.
    bool showingLevelAlone() const;

    // ---- name tags (NameTagDistances.cpp)
    // Console game.setNameTagDistance: the name tags take both, each capped by the current
    // game's limit; the local distances stay as they are.
    void setNameTagDistance(f32 distance, f32 scope);
    // The current game's limits: the name tags' current distances are capped to them; the
    // local distances stay as they are.
    void applyServerNameTagLimits();
    // The menu host's save-and-restart confirmation: a level, the identifying numbers and four
    // results, of which nothing is kept.
    void saveGameState(const std::string& level, i32 first, i32 second, i32 a, i32 b, i32 c, i32 d);
    void saveGameStateWithId(const std::string& level, i32 id, i32 a, i32 b, i32 c, i32 d);

    // ---- per-user settings
    bool prepareProfiles();
    bool copyDefaultProfile(std::string source, std::string destination, i32 machineClass);
    // Runs the current profile's control scripts (its control maps); the menu host does this
    // when there is one. A profile that does not exist falls back to "Custom".
    void loadProfileControls();

    // ---- online patch check (PatchCheck.h)
    void checkForPatch();
    void checkForAvailablePatch();

    // ---- relaunch and language
    [[noreturn]] void restart(std::string extra);
    // The same with the extra options as separate arguments, passed on as they are.
    [[noreturn]] void restartWith(std::vector<std::string> extra);
    // Whether a relaunch starts a dedicated server: this is one, or the menus host a game that
    // the server settings ask to be dedicated.
    bool relaunchesDedicated();
    // The environment variable that carries a rejoin's password to the relaunched program.
    static constexpr const char* JoinPasswordVariable = "KV2031_JOIN_PASSWORD";
    void addLanguageRunTimeDirectory(const std::string& folder);

    // ---- sound updates
    // Adds the frame time while sound runs; updates the sound system with the time gathered
    // once it reaches the update interval.
    void tickSound(f32 frameTime);
    // Updates per second; 0 stops the periodic updates.
    void setSoundUpdateFrequency(f32 frequency);
    f32 getSoundUpdateFrequency() const;

    // ---- console quit callback
    static void onConsoleQuit();

    IMenuService* getMenu() const { return menu; }
    u32 getFrameNumber() const { return frameNumber; }
    bool hasSavedDisplayMode() const { return savedDisplayModePresent; }

    // ---- members, in the order of the application object
    bool continueSkirmish = false;
    bool continueCampaign = false;
    i32 campaignId = -1;
    bool newCampaign = false;
    std::string campaignProfile;
    bool joinRequested = false;
    bool joinIsInternet = false;
    std::string joinAddress;
    i32 goToInterface = -1;
    bool hostServer = false;
    std::vector<std::string> mapList;
    AppWindow* window = nullptr;
    void* keyboardHook = nullptr;
    void* instance = nullptr;
    bool restartFlag = false;
    std::string menuMain;
    std::string menuMap;
    std::string menuInGame;
    IMenuService* menu = nullptr;
    bool menusActive = false;
    bool freeCameraShow = false;
    bool useMenu = true;
    bool useHud = true;
    std::string commandLine;
    bool gameRunning = false;
    bool quitRequested = false;
    bool consoleOpen = false;
    bool chatTyping = false;
    f32 chatThrottle = 0.0f;
    i32 inputSuppressTicks = 0;
    bool showAIStats = false;
    bool useFrustumClipping = false;
    bool noDebuggerOutput = false;
    i32 newestLocalPlayer = -1;
    i32 team = 0;
    i32 selectedKitEntry = 0;
    NameTagRenderer* nameTags = nullptr;
    f32 timeScale = 1.0f;
    f32 lockFps = 100.0f;
    f32 frameTime = 0.0f;
    f32 tickLength = 1.0f / tickRate;
    std::vector<f32> frameTimeHistory;
    u32 frameTimeWrite = 0;
    u32 frameTimeCount = 200;
    // Seconds of input ticks handled; the press records and the after-menu guard compare
    // against it exactly, so it is kept as a double and only ever advanced by tickLength.
    f64 inputClock = 0.0;
    // The input clock of a key's last press, and whether that was the previous pass. A clock
    // of -1 is never reached: no press yet.
    struct PressRecord
    {
        f64 clock = -1.0;
        bool pressed = false;
    };
    enum PressKey
    {
        PressMenuPick,
        PressAltFire,
        PressSayAll,
        PressSayTeam,
        PressRadio1, // to PressRadio1 + 7 for radio key 8
        PressKeyCount = PressRadio1 + 8,
    };
    std::array<PressRecord, PressKeyCount> pressRecords{};
    f64 guardMouseClock = -1.0;
    i32 afterMenuGuardTicks = 0;
    // The after-menu guard's count when a menu screen is left: the player's input is held
    // back until the left button has been up that many ticks (a click does not fire).
    static constexpr i32 AfterMenuGuardLimit = 5;
    void armAfterMenuGuard() { afterMenuGuardTicks = AfterMenuGuardLimit; }
    i32 escapeGameState = -1;
    KVGameMode gameMode = GMSingle;
    // The mode a server start gives the game: a single-player start asks for GMSingle.
    KVGameMode hostedGameMode = GMServer;
    InputTickBuffer* threadedInput = nullptr;
    std::vector<u32> localPlayers;
    vesk::tyr3::io::FileHandle logFile;
    // Held while this run writes its log: a second run on the same folders takes another.
    std::unique_ptr<platform::win32::FileLock> logLock;
    std::string gameLevelPath;
    AppGraphics* graphics = nullptr;
    bool graphicsEnabled = true;
    bool allowAllRefreshRates = false;
    bool showNetworkInfo = true;
    bool showFPS = false;
    bool showStats = false;
    bool showSoundInfo = false;
    bool drawSoundObjects = false;
    // Seconds between sound updates and the frame time gathered toward the next one.
    f32 soundUpdateInterval = 1.0f / 15.0f;
    f32 soundTimeGathered = 0.0f;
    // The sound system started.
    bool soundStarted = false;
    std::string lastServerAddress;
    std::string lastPlayerName;
    i32 pendingTicks = 0;
    // The item slot the HUD last showed as selected; 0 after the local player's death.
    i32 selectedItemNumber = 0;
    // 1 on the HUD's first frame after the local player spawned; the frame loop keeps it
    // between 0 and 5.
    i32 postSpawnCounter = 0;
    bool remoteConsoleStarted = false;
    bool startRemoteConsoleRequested = false;
    i32 gamePlayMode = 1;
    bool aiPathfindingDebuggingActive = false;
    bool aiSensingDebuggingActive = false;
    bool dedicated = false;
    // A level loads its object light-map palette (off for a dedicated server).
    bool objectLightmaps = true;
    std::string playerName;
    std::string password;
    std::string logFileName;
    // The game path the log file was opened at (the per-user "Logs/" folder as a rule).
    std::string logFilePath;
    std::string computerName;
    f32 nameTagDistance = 75.0f;
    f32 nameTagDistanceScope = 300.0f;
    std::string currentLevel;
    f32 intensityScale = 1.0f;
    bool dynamicShadows = true;
    bool environmentMaps = true;
    std::array<vesk::tyr3::Vec3, 2> beforeSpawnCamera{};
    std::string language;
    bool debugCallbackDisabled = false;
    bool doNotDisplayErrorWindow = false;
    bool pauseToggleRequested = false;
    bool pauseToggleShowText = true;
    bool mouseLook = true;
    bool exitAtRestart = false;
    // The start-up failed: WinMain reports it with its own exit code.
    bool startFailed = false;
    std::optional<FatalFailure> fatalFailure;
    std::string fatalFailureDetail;
    // Why the last server start hosted nothing (empty when it hosted): its settings file
    // could not be read or run whole, or its port could not be opened. A dedicated start
    // fails with it, the menus show it.
    std::string hostFailure;
    FatalFailure hostFailureKind = FatalFailure::NoServerPort;
    // Why the settings file last loaded could not be read whole or run whole, and how to
    // mend it (empty: it was run whole, or there was none).
    std::string serverSettingsDamage;
    ServerSettings serverSettings;

private:
    bool initFocusWait();
    void readSavedDisplayMode();
    void logSystemInfo();
    void runSettingsScript(const std::string& path);
    void runDelayedScripts();
    void recordPress(PressKey key);
    void updatePressFlag(PressKey key);
    void showTooltipNotice(bool tooltipsOn);

    // The desktop's display mode, saved in the per-user folder before a full-screen restart.
    static constexpr const char* SavedDisplayModeFile = "cache/orgDisplayMode.dat";
    std::array<u8, 16> savedDisplayMode{};
    bool savedDisplayModePresent = false;
    u32 frameNumber = 0;
    struct DelayedScript
    {
        u32 frame;
        std::string file;
    };
    std::vector<DelayedScript> delayedScripts;
};

// The remote console server of the application (port 4711), made on first use.
vesk::tyr3::io::RemoteConsoleHost& remoteConsoleHost();

// The one application object; null until the constructor runs, not cleared afterwards.
extern Setup* theSetup;

// Entry of the program: registers the main thread, runs a Setup over the command line and
// answers the process exit code.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
} // namespace kv
