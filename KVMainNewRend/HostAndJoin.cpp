// Where a game begins: hosting makes the game server and hands it the server settings,
// joining makes the game client and connects it; both then make the local player, seen
// through a render view of its own.
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/NetworkService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/IConsole.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iostream>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
constexpr const char* PlayerControlMap = "defaultPlayerInputControlMap";
constexpr const char* HostedGameModeScript = "conquest.con";
constexpr const char* DefaultServerHost = "localhost";
constexpr f32 ConnectTimeout = 10.0f;

void setLoadingScreen(bool on)
{
    if (GraphicsSide* side = graphicsSide()) side->setLoadingScreen(on);
}

// The menu host's join states for a connect result that is no success.
void reportJoinFailure(IMenuService* menu, i32 result, i32 passwordPromptState)
{
    if (!menu) return;
    if (result == 2)
        menu->setJoinPasswordPrompt(passwordPromptState);
    else if (result == 3)
        menu->setJoinError(2);
    else if (result == 5)
        menu->setJoinError(4);
    else
        menu->setJoinError(1);
}
} // namespace

void Setup::startServerFromSettings(const std::string& level)
{
    hostFailure.clear();
    loadServerSettings();
    // A server never runs on less than its settings say: a file it cannot read whole, or a
    // line of it that fails to run, may have lost its password, its address or its limits.
    if (!serverSettingsDamage.empty())
    {
        hostFailure = serverSettingsDamage;
        hostFailureKind = FatalFailure::DamagedServerSettings;
        KV_LOG_AT(LogLog) << "The server settings could not be read or run whole: " << hostFailure
                          << "; nothing is hosted";
        return;
    }
    loadMapList();
    if (!level.empty()) setCurrentLevel(level);
    saveMapList(getNextLevel(true));
    if (menu) menu->fillHostPage(serverSettings, currentLevel);
    startServerWithSettings();
}

void Setup::startServerWithSettings()
{
    const ServerSettings& s = serverSettings;
    startServer(s.serverName, s.maxPlayers, s.scoreLimit, s.gameTime, f32(s.gameStartDelay),
                f32(s.roundStartDelay), f32(s.soldierFriendlyFire) * 0.01f,
                f32(s.vehicleFriendlyFire) * 0.01f, f32(s.ticketRatio) * 0.01f, s.numberOfRounds, s.spawnTime,
                s.password, s.freeCamera);
}

ServerSettings Setup::singlePlayerSettings(const ServerSettings& saved)
{
    ServerSettings s;
    s.serverName = saved.serverName;
    s.serverIP = saved.serverIP;
    s.serverPort = saved.serverPort;
    s.internet = false;
    s.dedicated = false;
    // Twice the level's tickets, and the teams' places shared 4 to 5: the player is on team 1
    // (the menu host's single-player team), and the bots who fill the places stand one more
    // against him than beside him (the sample level's 8: 3 and 5).
    s.ticketRatio = 200;
    s.redTeamRatio = 4;
    s.blueTeamRatio = 5;
    return s;
}

void Setup::startSinglePlayer(const std::string& level)
{
    serverSettings = singlePlayerSettings(loadServerSettings());
    mapList.assign(1, level);
    setCurrentLevel(level);
    hostedGameMode = GMSingle;
    startServerWithSettings();
    hostedGameMode = GMServer;
}

void Setup::startServer(const std::string& /*serverName*/, i32 maxPlayers, i32 scoreLimit, i32 gameTime,
                        f32 gameStartDelay, f32 /*roundStartDelay*/, f32 soldierFriendlyFire,
                        f32 vehicleFriendlyFire, f32 ticketRatio, i32 numberOfRounds, i32 spawnTime,
                        std::string serverPassword, bool freeCamera)
{
    if (gameRunning) return;
    hostFailure.clear();
    setLoadingScreen(true);
    // Nobody sees a dedicated or graphics-less server's particles, and no texture is read.
    if (dedicated || !graphicsEnabled)
    {
        fxServices().setParticlesEnabled(false);
        if (rend::ITextureManager* textures = rend::getTextureManager()) textures->setDisabled(true);
    }
    runGameInitScript("");
    gameMode = hostedGameMode;

    const ServerSettings& s = serverSettings;
    GameServerStart start;
    start.gameTimeSeconds = gameTime * 60;
    start.scoreLimit = scoreLimit;
    start.maxPlayers = std::min(maxPlayers, MaxServerPlayers);
    // The level comes from the map list: its current entry, else its first.
    if (currentLevel.empty() && !mapList.empty()) setCurrentLevel(mapList.front());
    start.levelPath = gameLevelPath;
    start.gameModeScript = HostedGameModeScript;
    start.localNameTagDistance = nameTagDistance;
    start.localNameTagDistanceScope = nameTagDistanceScope;
    start.numberOfRounds = numberOfRounds;
    start.spawnTime = f32(spawnTime);
    start.spawnDelay = f32(s.spawnDelay);
    start.soldierFriendlyFire = soldierFriendlyFire;
    start.vehicleFriendlyFire = vehicleFriendlyFire;
    start.gameStartDelay = gameStartDelay;
    start.ticketRatio = ticketRatio;
    start.redTeamRatio = f32(s.redTeamRatio);
    start.blueTeamRatio = f32(s.blueTeamRatio);
    start.freeCamera = freeCamera;
    start.address = s.serverIP;
    start.port = s.serverPort;
    start.password = std::move(serverPassword);
    start.bandwidthChokeLimit = s.bandwidthChokeLimit;
    start.maxAllowedConnectionType = s.maxAllowedConnectionType;
    start.allowNoseCam = s.allowNoseCam;
    start.externalViews = s.externalViews;
    start.nameTagDistance = f32(s.nameTagDistance);
    start.nameTagDistanceScope = f32(s.nameTagDistanceScope);
    start.autoBalanceTeams = s.autoBalanceTeams;
    start.kickBack = s.kickBack;
    start.kickBackOnSplash = s.kickBackOnSplash;
    start.soldierFriendlyFireOnSplash = f32(s.soldierFriendlyFireOnSplash) * 0.01f;
    start.vehicleFriendlyFireOnSplash = f32(s.vehicleFriendlyFireOnSplash) * 0.01f;
    start.maxPlayersPerAddress = s.maxPlayersPerAddress;
    start.exemptLocalAddresses = s.exemptLocalAddresses;
    start.remoteAdminPassword = s.remoteAdminPassword;

    const HostResult hosted = networkSession().hostGame(start);
    if (hosted == HostResult::NoGame) return;
    if (hosted == HostResult::LevelNotLoaded)
    {
        // Back to the menus, which say so (the host page's message).
        KV_LOG_AT(LogLog) << "The level " << (currentLevel.empty() ? gameLevelPath : currentLevel)
                          << " could not be loaded: nothing is hosted";
        stopGame();
        setLoadingScreen(false);
        return;
    }
    if (hosted == HostResult::NoServerInterface)
    {
        KV_LOG_ERROR << "server not started";
        worldScene().refreshTerrainSampling();
        return;
    }
    const std::string level = currentLevel.empty() ? gameLevelPath : currentLevel;
    const std::string where = (start.address.empty() ? std::string("0.0.0.0") : start.address) + ":" +
                              std::to_string(start.port);
    if (hosted == HostResult::PortInUse || hosted == HostResult::PortNotOpened)
    {
        // Nobody could join: nothing is hosted, and the dedicated start fails with the reason.
        hostFailure = hosted == HostResult::PortInUse
                          ? where + " is in use by another program (another server?); choose another "
                                    "port with game.setServerPort in Settings/ServerSettings.con"
                          : where + " could not be opened; check game.setServerIP and "
                                    "game.setServerPort in Settings/ServerSettings.con";
        hostFailureKind = FatalFailure::NoServerPort;
        KV_LOG_AT(LogLog) << "The server's port " << hostFailure << ": nothing is hosted";
        stopGame();
        setLoadingScreen(false);
        return;
    }
    KV_LOG_AT(LogLog) << "Hosting level " << level << " on port " << start.port;
    // The one line a server operator needs on the terminal.
    if (dedicated)
        std::cout << "KV2031: dedicated server of level " << level << " on " << where
                  << " (UDP); stop it with Ctrl+C" << std::endl;
    if (menu) menu->startServerReporting(start.address, start.port, s.internet);
    replayBanList();
    if (!dedicated)
    {
        createLocalPlayer(menu ? menu->getPlayerName() : playerName, menu ? menu->getSkirmishTeam() : team,
                          PlayerControlMap);
    }
    else
    {
        showFPS = true;
    }
    menusActive = false;
    if (menu) menu->setLoadingMode(true);
    // The level's terrain and objects are loaded: the still ones take the terrain's light.
    worldScene().refreshTerrainSampling();
    // The load took its time outside the game: no ticks fell due for it.
    if (threadedInput) threadedInput->restartTicks();
}

bool Setup::joinServer(const std::string& address, const std::string& name, i32 joinTeam,
                       std::string serverPassword)
{
    if (gameRunning) return false;
    dedicated = false;
    setLoadingScreen(true);
    runGameInitScript("");
    const std::string player = playerNameOrDefault(name);
    gameMode = GMClient;
    if (!networkSession().createGameClient())
    {
        setLoadingScreen(false);
        return false;
    }
    const std::string server = address.empty() ? std::string(DefaultServerHost) : address;
    const i32 result = connectToServer(server, player, joinTeam, std::move(serverPassword));
    lastServerAddress = server;
    lastPlayerName = player;
    setLoadingScreen(false);
    if (result == 1)
    {
        menusActive = false;
        worldScene().refreshTerrainSampling();
        KV_LOG_AT(LogLog) << "Joined the server at " << server;
        return true;
    }
    KV_LOG_AT(LogLog) << "Join of " << server << " failed (" << result << ")";
    reportJoinFailure(menu, result, 2);
    return false;
}

bool Setup::reconnect(std::string serverPassword)
{
    if (lastServerAddress.empty())
    {
        setLoadingScreen(false);
        return false;
    }
    dedicated = false;
    setLoadingScreen(true);
    const i32 result = connectToServer(lastServerAddress, lastPlayerName,
                                       menu ? menu->getSkirmishTeam() : team, std::move(serverPassword));
    if (result == 1)
    {
        menusActive = false;
        worldScene().refreshTerrainSampling();
        return true;
    }
    reportJoinFailure(menu, result, 1);
    setLoadingScreen(false);
    return false;
}

i32 Setup::connectToServer(std::string address, std::string name, i32 joinTeam, std::string serverPassword)
{
    if (gameMode != GMClient) return 0;
    i32 port = DefaultServerPort;
    std::string host = address;
    if (const std::size_t colon = address.find(':'); colon != std::string::npos)
    {
        host = address.substr(0, colon);
        port = std::atoi(address.c_str() + colon + 1);
    }
    if (host.empty() || !isValidServerAddressText(host) || port <= 0 || port > 65535)
    {
        KV_LOG_AT(LogWarning) << "Not a server address: \"" << scriptSafeText(address) << "\"";
        return 0;
    }
    const i32 result = networkSession().connect(host, port, serverPassword, ConnectTimeout);
    if (result == 1) createLocalPlayer(std::move(name), joinTeam, PlayerControlMap);
    return result;
}

void Setup::setFreeCameraShow(bool on)
{
    freeCameraShow = on;
    if (on && threadedInput) threadedInput->addPlayer(PlayerControlMap, ShowViewerSlot);
}

std::string Setup::playerNameOrDefault(const std::string& name)
{
    return name.empty() ? localeManager().lookup(LocaleAll, "DEFAULT_PLAYER_NAME") : name;
}

bool Setup::createLocalPlayer(std::string name, i32 playerTeam, std::string controlMap)
{
    // A player without a name of his own plays under the default one.
    name = playerNameOrDefault(name);
    rend::IRenderView* mainView = rend::getMainRenderView();
    rend::IRenderView* view = mainView ? mainView->clone() : nullptr;
    if (!view) return false;
    rend::IRenderer* renderer = rend::getRenderer();
    const rend::DisplayModeRecord* mode = renderer ? renderer->getCurrentDisplayMode() : nullptr;
    if (mode && mode->width > 0) view->setAspect(f32(mode->height) / f32(mode->width));
    if (GraphicsSide* side = graphicsSide()) view->setFarPlane(side->settings.getViewDistance());
    view->setViewport(0, 0, std::bit_cast<u32>(1.0f), std::bit_cast<u32>(1.0f));

    const i32 id = networkSession().createPlayer(name, playerTeam, view);
    if (id == -1)
    {
        view->release();
        return false;
    }
    // The game holds the view from here on.
    view->release();
    networkSession().makeLocalPlayer(id);
    if (!threadedInput || !threadedInput->addPlayer(controlMap, u32(id))) return false;
    localPlayers.push_back(u32(id));
    newestLocalPlayer = i32(localPlayers.size()) - 1;
    threadedInput->flush();
    return true;
}
} // namespace kv
