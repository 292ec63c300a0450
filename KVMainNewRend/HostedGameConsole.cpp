// The `game` console members of a hosted game that the application carries: the server
// settings properties that "Settings/ServerSettings.con" sets, the welcome lines, the map
// list ("Settings/maplist.con" calls addLevel and setCurrentLevel), the level changes and
// the join, reconnect and local player operations, the application settings behind "game"
// (view distance, world-border fog, host request, pause, speech language folder) and the
// billboard pictures of the trees.
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/AIDebugService.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace kv
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(hostedGameConsoleMethods)

bool hasSetup()
{
    return theSetup != nullptr;
}

ServerSettings* settings()
{
    return theSetup ? &theSetup->serverSettings : nullptr;
}

KV_CONSOLE_OBJECT(hostObject, hostedGameConsoleMethods, "Game", ConsoleAccess::Full);

// A field of the server settings read and written as it is.
#define KV_SERVER_SETTING(name, Type, field)                                                                 \
    KV_CONSOLE_PROPERTY(                                                                                     \
        hostObject, name, [] { return settings() ? Type(settings()->field) : Type(); },                      \
        [](Type value)                                                                                       \
        {                                                                                                    \
            if (ServerSettings* s = settings()) s->field = value;                                            \
        },                                                                                                   \
        {.active = &hasSetup})

KV_SERVER_SETTING("serverName", std::string, serverName);
KV_SERVER_SETTING("serverDedicated", bool, dedicated);
KV_SERVER_SETTING("serverGameTime", i32, gameTime);
KV_SERVER_SETTING("serverScoreLimit", i32, scoreLimit);
KV_SERVER_SETTING("serverNumberOfRounds", i32, numberOfRounds);
KV_SERVER_SETTING("serverSpawnTime", i32, spawnTime);
KV_SERVER_SETTING("serverSpawnDelay", i32, spawnDelay);
KV_SERVER_SETTING("serverGameStartDelay", i32, gameStartDelay);
KV_SERVER_SETTING("serverGameRoundStartDelay", i32, roundStartDelay);
KV_SERVER_SETTING("serverSoldierFriendlyFire", i32, soldierFriendlyFire);
KV_SERVER_SETTING("serverVehicleFriendlyFire", i32, vehicleFriendlyFire);
KV_SERVER_SETTING("serverTicketRatio", i32, ticketRatio);
KV_SERVER_SETTING("serverInternet", bool, internet);
KV_SERVER_SETTING("serverBlueTeamRatio", i32, blueTeamRatio);
KV_SERVER_SETTING("serverRedTeamRatio", i32, redTeamRatio);
KV_SERVER_SETTING("serverCoopAiSkill", i32, coopAiSkill);
KV_SERVER_SETTING("serverCoopCpu", i32, coopCpu);
KV_SERVER_SETTING("serverAutoBalanceTeams", bool, autoBalanceTeams);
KV_SERVER_SETTING("serverNameTagDistance", i32, nameTagDistance);
KV_SERVER_SETTING("serverNameTagDistanceScope", i32, nameTagDistanceScope);
KV_SERVER_SETTING("serverBandwidthChokeLimit", i32, bandwidthChokeLimit);
KV_SERVER_SETTING("serverAllowNoseCam", bool, allowNoseCam);
KV_SERVER_SETTING("serverFreeCamera", bool, freeCamera);
KV_SERVER_SETTING("serverExternalViews", bool, externalViews);
KV_SERVER_SETTING("serverKickBack", f32, kickBack);
KV_SERVER_SETTING("serverKickBackOnSplash", f32, kickBackOnSplash);
KV_SERVER_SETTING("serverSoldierFriendlyFireOnSplash", i32, soldierFriendlyFireOnSplash);
KV_SERVER_SETTING("serverVehicleFriendlyFireOnSplash", i32, vehicleFriendlyFireOnSplash);
KV_SERVER_SETTING("serverPort", i32, serverPort);
KV_SERVER_SETTING("serverMaxPlayersPerAddress", i32, maxPlayersPerAddress);
KV_SERVER_SETTING("serverExemptLocalAddresses", bool, exemptLocalAddresses);
#undef KV_SERVER_SETTING

// A relaunch (the menus' host and leave actions, the last round's end) only ends the process.
KV_CONSOLE_PROPERTY(
    hostObject, "exitAtRestart", [] { return theSetup != nullptr && theSetup->exitAtRestart; },
    [](bool on)
    {
        if (theSetup) theSetup->exitAtRestart = on;
    },
    {.active = &hasSetup});

// The factor on every emitter's rate (the effects quality of the video options).
KV_CONSOLE_PROPERTY(
    hostObject, "intensityScale", [] { return theSetup ? theSetup->intensityScale : 1.0f; },
    [](f32 scale)
    {
        if (!theSetup) return;
        if (!std::isfinite(scale) || scale < 0.0f)
        {
            KV_LOG_ERROR << "game.intensityScale: " << scale << " is no scale, kept "
                         << theSetup->intensityScale;
            return;
        }
        theSetup->intensityScale = scale;
    },
    {.active = &hasSetup});

KV_CONSOLE_PROPERTY(
    hostObject, "serverMaxPlayers", [] { return settings() ? settings()->maxPlayers : 0; },
    [](i32 count)
    {
        ServerSettings* s = settings();
        if (!s) return;
        s->maxPlayers = std::min(count, MaxServerPlayers);
        // A line of the log, where the operator of a server without a window looks.
        if (count > MaxServerPlayers)
            KV_LOG_AT(LogLog) << "game.serverMaxPlayers " << count << ": the server holds at most "
                              << MaxServerPlayers << " players";
    },
    {.active = &hasSetup});
// Written, never shown: a console read would put the password on the screen and in logs.
KV_CONSOLE_WRITEONLY_PROPERTY(hostObject, "serverPassword",
                              [](const std::string& text)
                              {
                                  if (ServerSettings* s = settings()) s->password = text;
                              },
                              {.active = &hasSetup});
KV_CONSOLE_WRITEONLY_PROPERTY(hostObject, "serverRemoteAdminPassword",
                              [](const std::string& text)
                              {
                                  if (ServerSettings* s = settings()) s->remoteAdminPassword = text;
                              },
                              {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    hostObject, "serverGamePlayMode",
    [] { return std::string(settings() ? gamePlayModeName(settings()->gamePlayMode) : ""); },
    [](const std::string& text)
    {
        ServerSettings* s = settings();
        if (!s) return;
        // Refused, not passed over: a settings line that sets nothing stops the server's start.
        if (!parseGamePlayMode(text, s->gamePlayMode))
            refuseConsoleCall("unknown game play mode \"" + text + "\"");
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    hostObject, "serverMaxAllowedConnectionType",
    [] { return std::string(settings() ? connectionTypeName(settings()->maxAllowedConnectionType) : ""); },
    [](const std::string& text)
    {
        ServerSettings* s = settings();
        i32 type = 0;
        if (!s) return;
        if (!parseConnectionType(text, type))
            refuseConsoleCall("unknown connection type \"" + text + "\"");
        else if (type != ServerCTNumTypes)
            s->maxAllowedConnectionType = type;
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    hostObject, "serverIP", [] { return settings() ? settings()->serverIP : std::string(); },
    [](const std::string& text)
    {
        ServerSettings* s = settings();
        if (!s) return;
        // Passed over, the server would listen on every address.
        if (isValidServerAddressText(text))
            s->serverIP = text;
        else
            refuseConsoleCall("\"" + text + "\" is no address (a dotted address or a host name)");
    },
    {.active = &hasSetup});

// ---- welcome lines
void setWelcomeLine(i32 line, const std::string& text)
{
    if (theSetup) theSetup->setServerWelcomeMessage(line, text);
}
KV_CONSOLE_METHOD(hostObject, "setServerWelcomeMessage", &setWelcomeLine, {.active = &hasSetup});
// The settings script's spelling of the same call.
KV_CONSOLE_METHOD(hostObject, "serverWelcomeMessage", &setWelcomeLine, {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "getServerWelcomeMessage",
                  [](i32 line) { return theSetup ? theSetup->getServerWelcomeMessage(line) : std::string(); },
                  {.active = &hasSetup});

// ---- map list and level changes
KV_CONSOLE_METHOD(hostObject, "addLevel",
                  [](const std::string& name)
                  {
                      if (theSetup) theSetup->addLevel(name);
                  },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "setCurrentLevel",
                  [](ConsoleArgCount, const std::string& name)
                  {
                      if (theSetup) theSetup->setCurrentLevel(name);
                  },
                  {.minArguments = 0, .active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "runLevel",
                  [](const std::string& name) { return theSetup && theSetup->runLevel(name); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "setNextLevel",
                  [](const std::string& name) { return theSetup && theSetup->setNextLevel(name); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "restartServer",
                  []
                  {
                      if (theSetup) theSetup->restartServer();
                  },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "runNextLevel",
                  []
                  {
                      if (theSetup) theSetup->runNextLevel();
                  },
                  {.active = &hasSetup});

// ---- joining and local players
KV_CONSOLE_METHOD(hostObject, "reconnect",
                  [](ConsoleArgCount, const std::string& password)
                  { return theSetup && theSetup->reconnect(password); },
                  {.minArguments = 0, .active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "setNameTagDistance",
                  [](f32 distance, f32 scope)
                  {
                      if (theSetup) theSetup->setNameTagDistance(distance, scope);
                  },
                  {.active = &hasSetup});
// Where the view of a team's players waits before they spawn (teams 1 and 2).
KV_CONSOLE_METHOD(hostObject, "setBeforeSpawnCameraPosition",
                  [](i32 team, const Vec3& position)
                  {
                      if (theSetup)
                          AppSettingsConsole(*theSetup).setBeforeSpawnCameraPosition(team, position);
                  },
                  {.active = &hasSetup});
// The billboard pictures of the level's trees, saved under the tree renderer's billboard path.
KV_CONSOLE_METHOD(hostObject, "createBillboards",
                  []
                  {
                      if (theSetup) AppSettingsConsole(*theSetup).createBillboards();
                  },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hostObject, "createLocalPlayer",
                  [](const std::string& name, i32 team, const std::string& controlMap)
                  { return theSetup && theSetup->createLocalPlayer(name, team, controlMap); },
                  {.active = &hasSetup});
// ---- application settings
// The view distance: the far plane of the local players' views and the fog follow it, and on
// an AI level the bots' sight.
KV_CONSOLE_PROPERTY(
    hostObject, "viewDistance",
    [] { return theSetup ? AppSettingsConsole(*theSetup).getViewDistance() : 0.0f; },
    [](f32 distance)
    {
        if (theSetup) AppSettingsConsole(*theSetup).setViewDistance(distance);
    },
    {.active = &hasSetup});
// The fog that closes the view at the world's border.
KV_CONSOLE_PROPERTY(
    hostObject, "worldBorderFog",
    [] { return theSetup != nullptr && AppSettingsConsole(*theSetup).getWorldBorderFog(); },
    [](bool on)
    {
        if (theSetup) AppSettingsConsole(*theSetup).setWorldBorderFog(on);
    },
    {.active = &hasSetup});
// The request to host a server, which the start-up carries out from the menus.
KV_CONSOLE_METHOD(hostObject, "hostServer",
                  [](bool on)
                  {
                      if (theSetup) theSetup->hostServer = on;
                  },
                  {.active = &hasSetup});
// Pauses or resumes the hosted game at the next frame, showing the pause text.
KV_CONSOLE_METHOD(hostObject, "toggleGamePause",
                  []
                  {
                      if (theSetup) AppSettingsConsole(*theSetup).toggleGamePause(true);
                  },
                  {.active = &hasSetup});
// The folder of the sound scripts' localised speech (their variable "Language").
KV_CONSOLE_METHOD(hostObject, "addLanguageRunTimeDirectory",
                  [](const std::string& folder)
                  {
                      if (theSetup) theSetup->addLanguageRunTimeDirectory(folder);
                  },
                  {.active = &hasSetup});

// The network lines of the statistics page (Console.showStats).
KV_CONSOLE_PROPERTY(
    hostObject, "showNetworkInfo", [] { return theSetup != nullptr && theSetup->showNetworkInfo; },
    [](bool on)
    {
        if (theSetup) theSetup->showNetworkInfo = on;
    },
    {.active = &hasSetup});
// The AI's debug displays over the 3-D view.
KV_CONSOLE_PROPERTY(
    hostObject, "showAIStats", [] { return theSetup != nullptr && theSetup->showAIStats; },
    [](bool on)
    {
        if (theSetup) theSetup->showAIStats = on;
    },
    {.active = &hasSetup});
// The AI debug tools, driven each frame while on.
KV_CONSOLE_PROPERTY(
    hostObject, "aiPathfindingDebuggingActive",
    [] { return theSetup != nullptr && theSetup->aiPathfindingDebuggingActive; },
    [](bool on)
    {
        if (theSetup) theSetup->aiPathfindingDebuggingActive = on;
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    hostObject, "aiSensingDebuggingActive",
    [] { return theSetup != nullptr && theSetup->aiSensingDebuggingActive; },
    [](bool on)
    {
        if (theSetup) theSetup->aiSensingDebuggingActive = on;
    },
    {.active = &hasSetup});

// The AI's access code switches the same setting.
class SetupAIStatsSwitch final : public IAIStatsSwitch
{
public:
    bool getShowAIStats() override { return theSetup ? theSetup->showAIStats : fallback.getShowAIStats(); }
    void setShowAIStats(bool on) override
    {
        if (theSetup)
            theSetup->showAIStats = on;
        else
            fallback.setShowAIStats(on);
    }

private:
    NullAIStatsSwitch fallback;
};
SetupAIStatsSwitch setupAIStatsSwitch;
const SubsystemLink<IAIStatsSwitch, NullAIStatsSwitch> aiStatsSwitchLink(&setupAIStatsSwitch);

// The AI settings report whether the application draws.
class SetupGraphicsFlag final : public IGraphicsFlag
{
public:
    bool isGraphicsEnabled() override { return !theSetup || theSetup->graphicsEnabled; }
};
SetupGraphicsFlag setupGraphicsFlag;
const SubsystemLink<IGraphicsFlag, NullGraphicsFlag> graphicsFlagLink(&setupGraphicsFlag);
} // namespace

void registerHostedGameConsoleMembers()
{
    static const bool registered = consoleRegistry().registerMethods(hostedGameConsoleMethods());
    (void)registered;
}
} // namespace kv
