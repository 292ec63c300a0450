// GameServer ("vesk.kv.gameServer", class 121002): the current game object of a hosting
// machine: a dedicated or listen server, or a single-player round run as a server without
// clients. It makes the players (its own ids count down from 255, a client's player takes
// its connection id) with their free cameras, renames them and moves them between teams,
// creates, multi-spawns and destroys the replicated objects and tells the joined clients,
// keeps the server's settings and steps the world once per input tick.
//
//   IGame* game = createGameInstance(GameServerClassId);
//   game->init();
//   i32 id = game->createPlayer("Viper", 0, view, Vec3{}, false);   // 255
//   game->update(ticks, 1.0f / 30.0f);
#pragma once

#include "foundation/IBase.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "session/server/IGameServer.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class INetworkable;
class NetServer;
class NetStreamConnection;
} // namespace vesk::tyr3::net

namespace kv::game
{
class KVPlayer;
}

namespace kv::session
{
using vesk::tyr3::f64;
using vesk::tyr3::Pos3;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IObjectTemplate;

// One client connection on the server.
struct ServerClient
{
    ServerClient();
    ~ServerClient();
    ServerClient(ServerClient&&) noexcept;
    ServerClient& operator=(ServerClient&&) noexcept;

    std::unique_ptr<vesk::tyr3::net::NetStreamConnection> endpoint;
    // The world state was sent: the client hears of players and objects.
    bool joined = false;
    // The client took the server's ids after a level restart.
    bool resyncConfirmed = false;
    // Net ids of the objects the client has created: the server may replicate them to it.
    std::set<u16> createdObjects;
};

class GameServer final : public kv::game::Game, public IRidezurezirGame, public IGameServer
{
public:
    static constexpr u32 ClassId = kv::game::GameServerClassId;
    static constexpr i32 DefaultPort = 14567;
    // Name characters a player keeps.
    static constexpr size_t MaxNameLength = 23;
    static constexpr const char* CameraTemplateName = "RidezUrezirFreeCamera";
    // More elapsed ticks than this count as one: a stall is not caught up.
    static constexpr i32 MaxTicksPerUpdate = 10;

    GameServer();

    // ---- IBase (every interface shares the one count)
    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;

    // ---- Game
    bool init() override;
    // The level of levelPath in the role "host", with the global networkables registered.
    bool loadGameLevel() override { return startLevel(); }
    i32 createPlayer(const std::string& name, i32 team, vesk::tyr3::rend::IRenderView* view,
                     const Vec3& position, bool isAI) override;
    void removePlayer(i32 id) override;
    void update(i32 ticks, f32 tickLength) override;
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Pos3& position,
                            const Vec3& rotation) override;
    void multiSpawnObjects(IObjectTemplate* objectTemplate, i32 count) override;
    bool destroyObjects(IObject* object) override;
    void setGameState(i32 state) override;
    std::string getGameLevelPath() override { return levelPath; }
    bool changePlayerName(const std::string& name) override;
    bool simulateFrame(f32 tickLength) override;
    void setPlayerTeam(vesk::tyr3::IPlayer* player, i32 team) override;
    void killPlayer(vesk::tyr3::IPlayer* player) override;
    // Queues the message kind on every client, or on the joined ones only.
    template <class Post> void sendToAll(bool joinedOnly, Post post);

    // ---- INetGame: the client's copies and resync marks are kept with its record; nothing
    // is replicated to clients yet.
    void objectCreatedOnConnection(u32 connectionId, u16 netId) override;
    void resyncConfirmed(u32 connectionId) override;

    // ---- IRidezurezirGame
    void setConnectionType(ConnectionType) override {}
    ConnectionType getConnectionType() override { return vesk::tyr3::net::CTLanT1; }
    f32 getPacketDropRatio() override;
    void setPacketDropRatio(f32 ratio) override;
    i32 getTransportClock() override;
    bool isJoined() override { return joined; }
    void disconnect() override;
    std::string* getStateName() override { return &stateName; }
    vesk::tyr3::StringHistory* getMessageHistory() override { return &messageHistory; }
    void setTeam(i32 team) override { setLocalPlayerTeam(team); }

    // ---- IGameServerScope: nothing to scope until clients ghost
    void scopeRangedDescriptor(vesk::tyr3::net::NetworkableDescriptor*) override {}
    void removeDescriptor(vesk::tyr3::net::NetworkableDescriptor*) override {}
    void addGlobalDescriptor(vesk::tyr3::net::NetworkableDescriptor*) override {}

    // ---- IGameServer
    bool killPlayer(i32 playerId) override;
    bool spawnObject(const std::string& templateName) override;
    bool removePlayer(vesk::tyr3::IPlayer* player) override;
    void setGameLevelPath(const std::string& path) override { levelPath = path; }
    const std::string& getGameModeScript() override { return gameModeScript; }
    void setGameModeScript(const std::string& script) override { gameModeScript = script; }
    void setSpawnPlayers(bool on) override { spawnPlayers = on; }
    bool getSpawnPlayers() override { return spawnPlayers; }
    void setTimeToNextWave(f32 seconds) override { timeToNextWave = seconds; }
    f32 getTimeToNextWave() override { return timeToNextWave; }
    void setSpawnWaveTime(f32 seconds) override { spawnWaveTime = spawnWaveTimeReload = seconds; }
    f32 getSpawnWaveTime() override { return spawnWaveTime; }
    void setSpawnWaves(bool on) override { spawnWaves = on; }
    bool getSpawnWaves() override { return spawnWaves; }
    void setSpawnDelay(f32 seconds) override { spawnDelay = seconds; }
    f32 getSpawnDelay() override { return spawnDelay; }
    void setForcePlayerToTeam(bool on) override { forcePlayerToTeam = on; }
    bool getForcePlayerToTeam() override { return forcePlayerToTeam; }
    void setTeamRatio(f32 red, f32 blue) override
    {
        teamRatio[0] = red;
        teamRatio[1] = blue;
    }
    void setPlayerScale(f32 factor) override;
    void setDelayBeforeStartingGame(f32 seconds) override
    {
        delayBeforeStartingGame = roundDelayBeforeStartingGame = seconds;
    }
    f32 getDelayBeforeStartingGame() override { return delayBeforeStartingGame; }
    void setRoundDelayBeforeStartingGame(f32 seconds) override { roundDelayBeforeStartingGame = seconds; }
    f32 getRoundDelayBeforeStartingGame() override { return roundDelayBeforeStartingGame; }
    void setScoreLimit(i32 limit) override { scoreLimit = limit; }
    i32 getScoreLimit() override { return scoreLimit; }
    void setAutoBalanceTeam(bool on) override { autoBalanceTeam = on; }
    bool getAutoBalanceTeam() override { return autoBalanceTeam; }
    void setTimeBeforeRestartMap(f32 seconds) override;
    f32 getTimeBeforeRestartMap() override { return timeBeforeRestartMap[0]; }
    void setNrOfRounds(i32 rounds) override { numberOfRounds[0] = numberOfRounds[1] = rounds; }
    void setBandwidthChokeLimit(i32 bytesPerSecond) override;
    i32 getBandwidthChokeLimit() override { return bandwidthChokeLimit; }
    bool setMaxAllowedConnectionType(ConnectionType type) override;
    ConnectionType getMaxAllowedConnectionType() override { return maxAllowedConnectionType; }

    // ---- start and stop
    bool startLevel();
    bool startServer(const std::string& address, i32 listenPort, const std::string& password,
                     i32 mode) override;
    void stopServer();
    // Mode 2 runs the level's "SinglePlayer/Bots.con", any other "SinglePlayer/Skirmish.con";
    // only on an AI level.
    bool runSinglePlayerScript(i32 mode);
    // Gives network ids to the objects that exist before the server starts.
    void registerExistingNetworkables();
    // The port the transport listens on (0 without one).
    u16 getBoundPort();
    i32 getServerPort() override { return port; }
    const u32* getJoinValidationWords() const { return joinValidationWords; }
    u8 getTemplateChecksum() const { return templateChecksum; }
    // The CRC-32 of the running program's file.
    static u32 programFileCrc();

    // ---- players (the join of a client and the client requests use these too)
    // The player and its free camera under playerId; null when the server is full, the id
    // is taken or the camera cannot be made.
    kv::game::KVPlayer* createPlayerWithCamera(const std::string& name, i32 team, i32 playerId,
                                               const Vec3* position, const Vec3* rotation, bool isAI);
    bool renamePlayer(u8 playerId, const std::string& newName);
    void setLocalPlayerTeam(i32 team);
    // The server's chat line to everybody (playerId -1) or from a player.
    void sendChat(i32 playerId, const std::string& text, bool teamOnly);
    // Tells clients which object the player controls (-1: every joined client); nothing
    // while it sits in its default camera.
    bool announceControlObject(kv::game::KVPlayer* player, i32 connectionId);
    // Creates, registers and announces an object (networkId 0: a new id).
    IObject* createReplicatedObject(IObjectTemplate* objectTemplate, const Vec3& position,
                                    const Vec3& rotation, bool joinedOnly, u16 networkId);
    bool destroyObjectById(u16 networkId);
    const std::vector<IObject*>& getMultiSpawnedObjects() const { return multiSpawnedObjects; }
    // Players to remove once they are no longer alive.
    void addPendingRemoval(kv::game::KVPlayer* player) { pendingRemovalPlayers.push_back(player); }
    const std::list<kv::game::KVPlayer*>& getPendingRemovals() const { return pendingRemovalPlayers; }
    i32 getPlayersCreatedWithoutAI() const { return nrOfPlayers; }
    i32 getAllPlayerCount() const { return allPlayerCount; }
    i32 getTickCount() const { return tickCount; }
    // Seconds between the last two updates (the first from the server's creation).
    f32 getLastFrameTime() const { return lastFrameTime; }

    // ---- client connections
    // The client of a new connection (the connection handling makes it).
    ServerClient& addClient(u8 connectionId);
    const std::map<u8, ServerClient>& getClients() const { return clients; }
    ServerClient* findClient(u8 connectionId);
    // Sets the client's rates from the type's row; false for an unknown client or
    // CTNumTypes.
    bool setClientConnectionType(u8 connectionId, ConnectionType type);
    void applyBandwidthChokeLimit();

    // ---- settings
    f32 getWaveClock() const { return waveClock; }
    void setWaveClock(f32 seconds) { waveClock = seconds; }
    f32 getPlayerScale() const { return playerScale; }
    i32 getPort() const { return port; }

private:
    ~GameServer() override;

    // Balanced team for the team ratio.
    i32 balancedTeam();
    f32 initialRespawnDelay() const;
    // A free own player id (255 down to the ids the transport may give); -1 when none.
    i32 nextOwnPlayerId();
    void releaseClientEndpoints();
    // Registers a game-wide manager's replication part (replacing one made before).
    void registerGlobalNetworkable(vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable>& slot,
                                   vesk::tyr3::net::INetworkable* made);

    u32 refCount = 1;
    std::map<u8, ServerClient> clients;
    vesk::tyr3::RefPtr<vesk::tyr3::net::NetServer> netServer;
    i32 port = DefaultPort;
    std::vector<u8> receiveBuffer;
    i32 netServerTime = 0;
    u32 joinValidationWords[3] = {};
    u8 templateChecksum = 0;
    // The replication parts of the players and of the game-wide managers.
    std::map<i32, vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable>> playerNetworkables;
    vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable> scoreNetworkable;
    vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable> spawnPointNetworkable;
    vesk::tyr3::StringHistory messageHistory;
    std::string stateName;
    f32 delayBeforeStartingGame = 0.0f;
    f32 roundDelayBeforeStartingGame = 0.0f;
    i32 tickCount = 0;
    bool joined = false;
    std::string levelPath;
    std::string gameModeScript;
    i32 scoreLimit = 0;
    bool autoBalanceTeam = false;
    bool spawnPlayers = true;
    bool spawnWaves = true;
    f32 spawnDelay = 3.0f;
    f32 waveClock = 0.0f;
    f32 spawnWaveTimeReload = 5.0f;
    f32 spawnWaveTime = 5.0f;
    f32 timeToNextWave = 20.0f;
    f32 timeBeforeRestartMap[2] = {10.0f, 10.0f};
    bool forcePlayerToTeam = false;
    f32 teamRatio[2] = {1.0f, 1.0f};
    f32 playerScale = 1.0f;
    f32 damageForBeingOutSideWorld = 2.5f;
    i32 numberOfRounds[2] = {0, 0};
    i32 bandwidthChokeLimit = 0;
    ConnectionType maxAllowedConnectionType = vesk::tyr3::net::CTLanT1;
    std::list<kv::game::KVPlayer*> pendingRemovalPlayers;
    // The program clock at the previous update; the first frame counts from construction.
    f64 lastFrameClock = 0.0;
    f32 lastFrameTime = 0.0f;
};

template <class Post> void GameServer::sendToAll(bool joinedOnly, Post post)
{
    for (auto& [id, client] : clients)
        if (!joinedOnly || client.joined) post(id);
}
} // namespace kv::session
