// The session's side of the shell's hosting and joining: the game server made for a hosted
// game with the server start's values, the game client of a join, and the players they make.
#include "KVMainNewRend/services/NetworkService.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "session/client/IGameClient.h"
#include "session/server/GameServer.h"
#include "world/PlayerControl.h"
#include "world/SimpleObjectTemplate.h"

#include <algorithm>

namespace kv::session
{
namespace
{
using kv::game::IGame;
using namespace vesk::tyr3;

// The rule values of the server start: friendly fire, kick-back, tickets and name tags.
void applyRuleSettings(GameServer& server, const kv::GameServerStart& start)
{
    // Called after startServer has succeeded. The values are passed on as the server start holds
    // them, without the clamping the console applies to friendly fire.
    server.setSoldierFFRatio(start.soldierFriendlyFire);
    server.setVehicleFFRatio(start.vehicleFriendlyFire);
    server.setSoldierFFRatioOnSplash(start.soldierFriendlyFireOnSplash);
    server.setVehicleFFRatioOnSplash(start.vehicleFriendlyFireOnSplash);
    server.setKickBackRatio(start.kickBack);
    server.setKickBackOnSplash(start.kickBackOnSplash);
    server.setTicketRatio(start.ticketRatio);
    server.setMaxNameTagDistance(start.nameTagDistance, start.nameTagDistanceScope);
    // A negative game time counts as 0. The player limit is read back from the server, so this
    // call repeats the limit already in force.
    server.applyGameSettings(std::max(start.gameTimeSeconds, 0), start.scoreLimit, 2,
                             server.getMaxNrOfPlayers());
}

// Keeps no state: each call looks up the current game again. hostGame or createGameClient
// therefore has to come first, since connect and createPlayer work on the game they made.
class SessionHosting final : public kv::INetworkService
{
public:
    // Nothing has to be made for these two steps, so both simply report success.
    bool createNetworkableInfoManager() override { return true; }
    bool createSocketLayer() override { return true; }

    // The order matters: the game is created and initialised, then given its level path, limits
    // and script, because startServer loads the level with them. The remaining values follow once
    // the server is up.
    kv::HostResult hostGame(const kv::GameServerStart& start) override
    {
        IGame* game = kv::game::createGameInstance(kv::game::GameServerClassId);
        if (!game || !game->init()) return kv::HostResult::NoGame;
        IGameServer* server = gameServerOf(game);
        if (!server) return kv::HostResult::NoServerInterface;

        game->setTimeLimit(u32(std::max(start.gameTimeSeconds, 0)));
        server->setScoreLimit(start.scoreLimit);
        game->setMaxNrOfPlayers(start.maxPlayers);
        server->setGameLevelPath(start.levelPath);
        server->setNrOfRounds(start.numberOfRounds);
        server->setSpawnWaveTime(start.spawnTime);
        server->setSpawnDelay(start.spawnDelay);
        server->setDelayBeforeStartingGame(start.gameStartDelay);
        server->setTeamRatio(start.redTeamRatio, start.blueTeamRatio);
        world::setEnableFreeCamera(start.freeCamera);
        server->setGameModeScript(start.gameModeScript);
        // Loads the level as host, then opens the transport.
        if (!server->startServer(start.address, start.port, start.password, 2))
        {
            // Tells the two failures apart. A named level that did not load is reported as such;
            // with an empty level path, or a loaded level, the port is the cause.
            auto* started = dynamic_cast<GameServer*>(game);
            if (started && !started->isLevelLoaded() && !start.levelPath.empty())
                return kv::HostResult::LevelNotLoaded;
            KV_LOG_ERROR << "The game server could not open port " << start.port;
            // Nobody could join: the start failed.
            return started && started->wasPortInUse() ? kv::HostResult::PortInUse
                                                      : kv::HostResult::PortNotOpened;
        }
        server->setBandwidthChokeLimit(start.bandwidthChokeLimit);
        // A value outside the enum, such as -1, leaves the server's own limit untouched.
        if (start.maxAllowedConnectionType >= 0 && start.maxAllowedConnectionType < net::CTNumTypes)
            server->setMaxAllowedConnectionType(ConnectionType(start.maxAllowedConnectionType));
        server->setAutoBalanceTeam(start.autoBalanceTeams);
        server->setAllowNoseCam(start.allowNoseCam);
        server->setExternalViews(start.externalViews);
        // These setters are called on the class and not through IGameServer, so for another kind
        // of server they are skipped and the start still counts as successful.
        if (auto* rules = dynamic_cast<GameServer*>(game))
        {
            applyRuleSettings(*rules, start);
            rules->setMaxPlayersPerAddress(std::max(start.maxPlayersPerAddress, 0),
                                           start.exemptLocalAddresses);
        }
        // An empty password means remote admin is not switched on.
        if (!start.remoteAdminPassword.empty()) game->enableRemoteAdmin(start.remoteAdminPassword);
        return kv::HostResult::Started;
    }

    bool endRoundForLevelChange() override
    {
        // True only says that a GameServer was there to take the request.
        auto* server = dynamic_cast<GameServer*>(kv::game::currentGameObject());
        if (server) server->requestLevelChange();
        return server != nullptr;
    }
    bool getBanList(std::vector<std::string>& addresses) override
    {
        // Without a server the result is false and the list stays as the caller passed it.
        IGameServer* server = gameServerOf(kv::game::currentGameObject());
        return server && server->getBanList(addresses);
    }

    bool createGameClient() override
    {
        IGame* game = kv::game::createGameInstance(kv::game::GameClientClassId);
        // A missing game and a failed init are treated alike.
        if (game && game->init()) return true;
        KV_LOG_AT(LogLog) << "No game client in this build: nothing to join with";
        return false;
    }
    i32 connect(const std::string& host, i32 port, const std::string& password, f32 timeout) override
    {
        IGameClient* client = gameClientOf(kv::game::currentGameObject());
        // Without a client the caller gets ConnectFailed, the same kind of code connect itself
        // returns.
        return client ? client->connect(host, port, password, timeout) : i32(ConnectFailed);
    }

    i32 createPlayer(const std::string& name, i32 team, rend::IRenderView* view) override
    {
        IGame* game = kv::game::currentGameObject();
        // -1 stands for no player when there is no game to create one in.
        return game ? game->createPlayer(name, team, view, Vec3(), false) : -1;
    }
    void makeLocalPlayer(i32 playerId) override
    {
        if (world::IPlayerManager* players = world::playerManager()) players->setLocalPlayerById(playerId);
    }
};

// The link holds this object's address, so it needs static lifetime.
SessionHosting theSessionHosting;
const kv::SubsystemLink<kv::INetworkService, kv::NullNetworkService> sessionHostingLink(&theSessionHosting);
} // namespace
} // namespace kv::session
