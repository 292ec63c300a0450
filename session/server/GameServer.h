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
#include "game/MissionStats.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/FloodGuard.h"
#include "net/replication/GhostManager.h"
#include "session/server/IGameServer.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class ChatMessage;
class INetworkable;
class NetMessage;
class NetServer;
class NetStreamConnection;
struct ConnectionStatistics;
struct NetworkableDescriptor;
} // namespace vesk::tyr3::net

namespace kv::game
{
class KVPlayer;
}

namespace vesk::tyr3::rend
{
class DebugLineDrawer;
}

namespace vesk::tyr3::world
{
class IArmor;
class IPlayerControlObject;
class ISimpleObjectGame;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace kv::session
{
using vesk::tyr3::f64;
using vesk::tyr3::Mat4;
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
    // The client has loaded the level (ready message).
    bool ready = false;
    // Ghost scoping runs once the client is ready and this is set.
    bool ghostingEnabled = false;
    // A client inside this process: its packets never pass the transport.
    bool local = false;
    // Program clock of the last keep-alive before the join.
    f64 lastHeardTime = 0.0;
    // How fast the client may make the server pass chat, radio calls and requests on.
    vesk::tyr3::net::FloodGuard floodGuard;
};

// A client to drop at the end of the frame's event processing.
struct PendingDrop
{
    i32 connectionId = 0;
    i32 reason = 0;
};

// Reasons a client is dropped with.
namespace DropReason
{
constexpr i32 TimedOut = 10;
constexpr i32 Disconnected = 13;
constexpr i32 Kicked = 21;
constexpr i32 Banned = 22;
constexpr i32 ValidationFailed = 27;
constexpr i32 SendFailed = 28;
constexpr i32 ReadFailed = 29;
} // namespace DropReason

class EndpointServerMessages;
class ServerRequests;
class ServerMessages;

class GameServer final : public kv::game::Game,
                         public IRidezurezirGame,
                         public IGameServer,
                         public kv::game::ICampaignProgress
{
public:
    static constexpr u32 ClassId = kv::game::GameServerClassId;
    static constexpr i32 DefaultPort = 14567;
    // Name characters a player keeps.
    static constexpr size_t MaxNameLength = 23;
    static constexpr const char* CameraTemplateName = "RidezUrezirFreeCamera";
    // More elapsed ticks than this count as one: a stall is not caught up.
    static constexpr i32 MaxTicksPerUpdate = 10;
    // Ticks a frame runs at most when it falls behind: a slow frame is not followed by a
    // longer one, and the game's clock slows down instead (logged once, at the second capped
    // frame in a row).
    static constexpr i32 MaxCatchUpTicks = 3;
    static constexpr u32 DefaultMaxPlayersPerAddress = 4;
    // The level's teams are 1 and 2; 0 asks for the team the balance gives.
    static constexpr i32 TeamCount = 2;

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
    // The game ends: the round's hooks let go of it first, then the players leave their bodies.
    bool detachAllPlayers() override;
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

    // ---- IGameServerScope
    // A descriptor made during the game: scoped at once for every joined client with a
    // camera (range view distance + 50).
    void scopeRangedDescriptor(vesk::tyr3::net::NetworkableDescriptor* descriptor) override;
    // Out of every client's ghost manager.
    void removeDescriptor(vesk::tyr3::net::NetworkableDescriptor* descriptor) override;
    // Into every joined client's ghost manager with priority -1.
    void addGlobalDescriptor(vesk::tyr3::net::NetworkableDescriptor* descriptor) override;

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
    // The first round waits this long too.
    void setDelayBeforeStartingGame(f32 seconds) override
    {
        delayBeforeStartingGame = roundDelayBeforeStartingGame = startCountdown = seconds;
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
    // Loads the level as host; false when it cannot be played (Game::loadLevel).
    bool startLevel();
    // Loads the level (when one is set), then opens the transport; false when either fails
    // (isLevelLoaded tells which).
    bool startServer(const std::string& address, i32 listenPort, const std::string& password,
                     i32 mode) override;
    // Whether the last start loaded its level.
    bool isLevelLoaded() const { return levelLoaded; }
    // Whether the last start failed because another program holds the port.
    bool wasPortInUse() const { return portInUse; }
    // Ends the network side; the connections' players and the bots leave the game with it.
    void stopServer();
    // Mode 2 runs the level's "SinglePlayer/Bots.con", any other "SinglePlayer/Skirmish.con";
    // only on an AI level.
    bool runSinglePlayerScript(i32 mode);
    // Gives network ids to the objects that exist before the server starts.
    void registerExistingNetworkables();
    // The port the transport listens on (0 without one).
    u16 getBoundPort();
    i32 getServerPort() override { return port; }
    // The program's word is summed on first use (a join), not at the start.
    const u32* getJoinValidationWords() const;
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
    // A chat line from the player (-1: the server) to the joined clients that may read it,
    // and to the server's own display; false for an empty text.
    bool sendChat(i32 playerId, const std::string& text, bool teamOnly) override;
    // "<name> JOINED_THE <team>" on the menu host, for teams 1 and 2.
    void showJoinedTeam(kv::game::KVPlayer* player);
    // Tells clients which object the player controls (-1: every joined client); nothing
    // while it sits in its default camera.
    bool announceControlObject(kv::game::KVPlayer* player, i32 connectionId);
    // Creates, registers and announces an object (networkId 0: a new id).
    IObject* createReplicatedObject(IObjectTemplate* objectTemplate, const Vec3& position,
                                    const Vec3& rotation, bool joinedOnly, u16 networkId);
    bool destroyObjectById(u16 networkId);
    // A destroyed object whose time after death ran out leaves the world and every client.
    void removeDestroyedObject(IObject* object);
    const std::vector<IObject*>& getMultiSpawnedObjects() const { return multiSpawnedObjects; }
    // Players to remove once they are no longer alive.
    void addPendingRemoval(kv::game::KVPlayer* player) { pendingRemovalPlayers.push_back(player); }
    const std::list<kv::game::KVPlayer*>& getPendingRemovals() const { return pendingRemovalPlayers; }
    i32 getPlayersCreatedWithoutAI() const { return nrOfPlayers; }
    i32 getAllPlayerCount() const { return allPlayerCount; }
    i32 getTickCount() const { return tickCount; }
    // Seconds between the last two updates (the first from the server's creation).
    f32 getLastFrameTime() const { return lastFrameTime; }

    // ---- client connections (the transport's events, packets and drops)
    // The next transport event; 0 with a packet copied into the client's read stream.
    i32 receiveEvent(i32& connectionId);
    // Events and packets until the transport has none, then the pending drops.
    void updateConnections();
    vesk::tyr3::net::NetStreamConnection* getConnection(u8 connectionId);
    // The packet in the client's read stream: its sections are read and its messages and chat
    // lines handled; a failed section drops the client.
    void readPacket(u8 connectionId);
    // Drops the client at the end of the frame's event processing.
    void dropClient(i32 connectionId, i32 reason) { pendingDrops.push_back({connectionId, reason}); }
    bool isDropPending(i32 connectionId) const;
    // Players (connections) one address may bring; loopback and LAN addresses count too
    // unless exemptLocal is set.
    void setMaxPlayersPerAddress(u32 count, bool exemptLocal);
    u32 getMaxPlayersPerAddress() const { return maxPlayersPerAddress; }
    // The host address of a client's connection (four bytes as one value); 0 unknown.
    u32 addressOfConnection(u32 connectionId);
    // Players of one address have one voice in a vote (loopback and LAN addresses one each
    // when they are exempt); others, bots and the local player a voice of their own.
    vesk::tyr3::i64 voiceOfPlayer(i32 playerId);
    const std::vector<PendingDrop>& getPendingDrops() const { return pendingDrops; }
    // Closes the connection and forgets its client (the player is the caller's).
    void disconnectClient(u8 connectionId, i32 reason);
    // The player of the connection leaves the game; the entry stays.
    void removeClientPlayer(u8 connectionId, i32 reason);
    // A client request or chat line received on the connection.
    bool handleClientMessage(u8 connectionId, vesk::tyr3::net::NetMessage& message);
    // Whether a client's message of the kind goes on now. Beyond the client's rate it is
    // dropped: the first of a flood is logged (rate-limited) and the client warned, and a
    // client who keeps on is kicked (GameServerFlood.cpp).
    bool admitRelayed(u8 connectionId, vesk::tyr3::net::RelayKind kind);
    // Drops every client whose outgoing messages have outgrown their bound: it cannot take
    // what the game sends it.
    void dropOverflowingClients();
    bool handleChat(i32 senderId, const vesk::tyr3::net::ChatMessage& line);
    // A radio call from the player (-1: the server's own player) to the joined clients that
    // hear it.
    void sendRadio(i32 playerId, u16 radioMessage, bool teamOnly) override;
    // A radio call from that player: relayed to those who hear it and, from a living
    // player, handed to the AI's radio (bots answer it as they answer the host's).
    void sendRadioFrom(kv::game::KVPlayer* sender, u16 radioMessage, bool teamOnly);

    // ---- replication (once a frame, in this order)
    void applyBufferedInputs(i32 ticks);
    void collectStateChanges();
    void updateConnectionTimers(f32 dt);
    void transmit(f32 dt);
    // The client's ghost scope from its player's camera; every 0.1 s of its packet clock.
    void updateGhostScope(vesk::tyr3::net::NetStreamConnection* endpoint);
    bool scopeObjectsForClient(vesk::tyr3::net::NetStreamConnection* endpoint, const Mat4* camera, f32 range);
    vesk::tyr3::net::NetStreamConnection* enableGhosting(u8 connectionId);
    void setAlwaysInScope(u8 connectionId, u16 networkId) override;
    // Marks (on) or unmarks the networked objects of the tree for the client.
    void setTreeAlwaysInScope(vesk::tyr3::net::NetStreamConnection* endpoint, IObject* object, bool on);
    // Marks (or unmarks) the tree of what a remote player controls as always in scope of his connection.
    void markControlledInScope(kv::game::KVPlayer* player, IObject* controlled, bool on);
    // Range of the periodic scoping: the view distance plus 20.
    static f32 scopeRange();
    // The view distance of the server's settings.
    static f32 viewDistance();
    // Priority of the game-wide networkables in every joined client's ghost manager.
    static constexpr f32 GlobalGhostPriority = -1.0f;
    // The network id of the object's networkable; 0 when it has none.
    static u16 networkIdOf(IObject* object);
    // The levels of the application's map list.
    static std::vector<std::string> hostedMapList();

    // ---- joining
    // The server makes its bots unspawned (createUnspawnedAIPlayer): this form makes none.
    void createAIPlayer(const std::string&, i32, i32, const Pos3&) override {}
    // A bot player with a view of its own (scoped like a client's), remote, not yet spawned.
    void createUnspawnedAIPlayer(const std::string& name, i32 team) override;
    // Its id, -1 when no view or no player could be made.
    i32 createUnspawnedBot(const std::string& name, i32 team);
    // The join request of a connection: its player under the connection id, with a view.
    bool joinClient(u8 connectionId, const std::string& name, i32 team);
    // After a passed validation: level info, client id, map list, world state, welcome
    // lines and settings.
    void completeJoin(u8 connectionId);
    bool sendWorldState(u8 connectionId);
    // The client has loaded the level.
    void clientReady(u8 connectionId);
    // The game clock to one client, or to every client (-1).
    bool sendServerTime(i32 connectionId, u8 flag);
    // Seconds of game time (the simulation ticks run).
    f64 getGameTime() const { return gameTime; }
    f64 getGameClock() override { return gameTime; }
    // Each connected client's ping and rates (at most 16) and the networkables replicated.
    void collectNetworkStatistics(kv::GameStatistics& out) override;

    // ---- settings sent to the ready clients
    void setTimeLimit(u32 seconds) override;
    void setAllowNoseCam(bool on) override;
    bool getAllowNoseCam() override { return allowNoseCam; }
    void setExternalViews(bool on) override;
    bool getExternalViews() override { return externalViews; }
    void setClientIdPrefix(const std::string& prefix) override { clientIdPrefix = prefix; }
    const std::string& getClientIdPrefix() override { return clientIdPrefix; }
    f32 getSoldierFFRatio() const { return soldierFFRatio; }
    f32 getTicketRatio() const { return ticketRatio; }
    // The game settings message (type 22) to every joined client.
    void sendGameSettings();
    vesk::tyr3::net::GameSettingsMessage gameSettings();
    // Lines a joining client is greeted with.
    void setWelcomeLines(std::vector<std::string> lines) { welcomeLines = std::move(lines); }
    ServerRequests& getRequests() { return *requests; }

    // The messages the server queues: the installed ones, else its own connections'.
    ServerMessages& messages();

    // The client of a new connection (the connection handling makes it).
    ServerClient& addClient(u8 connectionId);
    const std::map<u8, ServerClient>& getClients() const { return clients; }
    ServerClient* findClient(u8 connectionId);
    // Sets the client's rates from the type's row; false for an unknown client or
    // CTNumTypes.
    bool setClientConnectionType(u8 connectionId, ConnectionType type);
    void applyBandwidthChokeLimit();

    // ---- round events: score, pick-ups, kits, vehicles and spawning
    // (GameServerScore.cpp, GameServerVehicles.cpp, GameServerSpawning.cpp)
    // 1 after construction, 2 once the server was started; score events count only in 2.
    static constexpr i32 HostingGameMode = 2;
    i32 getServerGameMode() const { return serverGameMode; }
    void setServerGameMode(i32 mode) { serverGameMode = mode; }
    // The game interface's score event: reportScoreEvent.
    void scoreEvent(vesk::tyr3::IPlayer* player, i32 kind, vesk::tyr3::IPlayer* other, i32 weaponTemplateId,
                    i32 extra) override;
    // Books the event, tells the ready clients (not when the player scores against himself)
    // and shows the kill, team-kill or death line on the server's own screen.
    void reportScoreEvent(vesk::tyr3::IPlayer* player, i32 kind, vesk::tyr3::IPlayer* other,
                          u32 weaponTemplateId, u32 extra);
    // While the round runs: a team kill booked for the player (-1: the local one), then his
    // death. False when nothing happened.
    bool suicide(i32 playerId);
    // The ready clients hear of a kit (type 35) or flag (type 30) taken; the item's answer.
    bool pickUp(IObject* item, vesk::tyr3::IPlayer* player, IObject* controlObject);
    // A flag's carrier change reaches the ready clients; the holder id is cleared.
    void drop(IObject* item, vesk::tyr3::IPlayer* player, IObject* holder);
    void pickUpItem(IObject* item, vesk::tyr3::IPlayer* player, IObject* vehicle, bool flag) override;
    void dropItem(IObject* item, vesk::tyr3::IPlayer* player, IObject* vehicle, bool flag) override;
    // The nearest kit within radius of the position (never beyond a squared distance of
    // 100000); null when none.
    static IObject* findNearestKit(const Vec3& position, f32 radius);
    // The kit pick-up input: a soldier that can act takes the nearest matching kit within
    // 10 units, at most once per 2 s of game clock. False when nothing was taken.
    bool pickUpNearestKit(vesk::tyr3::IPlayer* player);
    // A soldier on foot swaps his kit for a fresh one of his team's kit index.
    void changeKit(vesk::tyr3::IPlayer* player, u8 kitIndex) override;
    // A player's kit request (a client's kit message): the kit he spawns with, and his
    // soldier's kit at once when he has one.
    void requestKit(i32 playerId, i32 kit) override;
    // The player's control object becomes the player control object above object; clients
    // hear of it (type 9 with notify, else 10) when it is networked.
    bool enterVehicle(vesk::tyr3::IPlayer* player, IObject* object, i32 notify) override;
    bool exitVehicle(vesk::tyr3::IPlayer* player) override;
    // The use action: out of the vehicle, or into the nearest entry point in reach (once a
    // second of game clock).
    void useVehicle(vesk::tyr3::IPlayer* player, bool spawning);
    // The seat input in a vehicle: into seat k of the player's vehicle when it is free.
    bool changeSeat(vesk::tyr3::IPlayer* player, i32 seat);
    // A soldier of the player's team at a random point of his chosen spawn group, with his
    // kit. False when he could not spawn or got no kit.
    bool spawnPlayer(vesk::tyr3::IPlayer* player) override;
    bool spawnPlayerById(i32 playerId) override;
    // A living player moves to a new point of his chosen group.
    bool redeployPlayer(vesk::tyr3::IPlayer* player) override;
    // (yaw, pitch, roll) in degrees of a transformation, as object creation takes them.
    static Vec3 spawnAnglesOf(const Mat4& transformation);
    // The message to every ready client.
    void postToReadyClients(const vesk::tyr3::net::NetMessage& message);
    // The object manager's object of that id, also one being removed; null without either.
    static IObject* objectById(u32 id);

    // ---- death and damage (GameServerDespawn.cpp, GameServerDamage.cpp)
    // Longest respawn wait, in seconds.
    static constexpr f32 MaxRespawnDelay = 127.0f;
    // Takes a living player out of play: his death (quiet: no death line) and flag, the death
    // camera as his control object, his soldier's armour destroyed, his respawn time, his
    // team's ticket, and the bots replaced or the teams balanced.
    void despawnPlayer(vesk::tyr3::IPlayer* player, bool quiet);
    bool killPlayerById(i32 playerId) override;
    // Seconds a player who dies now waits: the next wave he can make, or the fixed delay.
    f32 respawnTimeAfterDeath() const;
    // The death camera behind a body moving at velocity, looking along the motion; false when
    // the body stands still.
    static bool deathCameraFrame(const Vec3& velocity, const Vec3& position, Mat4& frame);
    // A weapon's hit: the armour above the target takes it scaled for friendly fire; true when
    // it counted in the attacker's statistics. Attacker id -1 credits the armour's last one.
    bool damageObject(IObject* target, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                      const Vec3& position, i32 extra, bool kickBack) override;
    // God mode spares the local player's objects; a team mate's soldier or vehicle takes its ratio.
    f32 scaleFriendlyFire(IObject* target, f32 damage, i32 attackerTeam, bool splash);
    // The hit's bookkeeping (attacker, kills of the occupants, hit indicators, kick-back), then
    // the damage.
    void applyHit(IObject* target, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                  const Vec3& position, i32 extra, bool splash, bool kickBack);
    // Sector 0 (ahead) to 7, clockwise from the right, of a hit around the target.
    static u8 hitSector(const Mat4& target, const Vec3& hitPosition);
    // The players in the control object's positions and seats, each once.
    static std::vector<vesk::tyr3::IPlayer*> occupantsOf(vesk::tyr3::world::IPlayerControlObject* control);
    void setKickBack(f32 direct, f32 onSplash)
    {
        kickBackRatio = direct;
        kickBackOnSplash = onSplash;
    }
    f32 getKickBack() const { return kickBackRatio; }
    // The player who keeps his flag when he dies (-1: none). The tag mark (the one a flag
    // carrier shows) moves from the previously tagged player to this one.
    void setTagPlayerId(i32 id);
    i32 getTagPlayerId() const { return tagPlayerId; }
    void setSinglePlayerDeathTicketCost(i32 tickets) { singlePlayerDeathTicketCost = tickets; }
    // Bots taken out to make room, in order.
    const std::list<kv::game::KVPlayer*>& getPendingBotReplacements() const { return pendingBotReplacements; }
    // The team of the vehicle or player the root object belongs to: a vehicle position's team,
    // else the team of the player steering it; 0 for nobody's.
    static i32 controlTeamOf(IObject* root);

    // ---- blasts and impacts (GameServerExplosion.cpp, GameServerImpact.cpp)
    // A blast's description as the explosion entry takes it.
    struct Blast
    {
        Vec3 centre;
        f32 radius = 0.0f;
        i32 material = 0;
        f32 damage = 0.0f;
        i32 attackerId = -1;
        vesk::tyr3::world::IArmor* excluded = nullptr;
        i32 attackerTeam = -1;
        i32 weaponTemplateId = -1;
        f32 pushForce = 0.0f;
        IObject* ignored = nullptr;
        f32 verticalScale = 1.0f;
        bool noStatistics = false;
    };
    // A blast's damage waiting for the running round to apply it.
    struct QueuedHit
    {
        u32 objectId = 0;
        f32 damage = 0.0f;
        i32 attackerId = -1;
        i32 attackerTeam = -1;
        i32 weaponTemplateId = -1;
        Vec3 position;
    };
    // A line of the debug drawing of impacts.
    struct DebugLine
    {
        Vec3 from;
        Vec3 to;
        u32 colour = 0;
    };
    // Every object within the radius with armour, and the occupants of vehicles in it, takes
    // the blast; only while hosting.
    void handleExplosion(const Vec3& centre, f32 radius, i32 material, f32 damage, i32 attackerId,
                         vesk::tyr3::world::IArmor* excluded, i32 attackerTeam, i32 weaponTemplateId,
                         f32 force, IObject* ignored, f32 verticalScale, bool noStatistics) override;
    // The blast's push on the object and its damage queued; true when it landed on something
    // a player of another team than the attacker's controls.
    bool applyExplosionToObject(IObject* object, const Blast& blast);
    // The share of the soldier's body the blast sees: 0 to 1.
    f32 getExplosionExposure(const Vec3& centre, f32 radius, IObject* soldier, IObject* ignored);
    // The same for a pose (0 standing, 1 crouching, 2 lying) at a position; the segment test
    // answers whether the view from the centre to a point is blocked.
    static f32 exposureOfPose(i32 pose, const Vec3& position,
                              const std::function<bool(const Vec3&)>& blocked);
    // The set the blasts fill now, and the queued hits of a set.
    i32 getQueuedHitSet() const { return queuedHitSet; }
    const std::vector<QueuedHit>& getQueuedHits(i32 set) const { return queuedHits[set & 1]; }
    // Switches the set being filled and applies the hits of the other one as splash hits.
    void processQueuedHits();
    // A projectile struck an object (null: the ground).
    void handleProjectileImpact(IObject* projectile, IObject* struck, const Vec3& velocity,
                                const Vec3& normal, const Vec3& contactOffset, i32 firstMaterial,
                                i32 secondMaterial);
    // An object ran into another (null: the ground).
    void handleCollisionDamage(IObject* other, IObject* object, const Vec3& velocity, const Vec3& normal,
                               const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial);
    void handleGroundCollision(IObject* other, IObject* object, const Vec3& velocity, const Vec3& normal,
                               const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial);
    using kv::game::Game::handleObjectCollision;
    void handleObjectCollision(IObject* other, IObject* object, const Vec3& velocity, const Vec3& normal,
                               const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial);
    // The soldier's damage factor from his fall height and speed, for the base value q.
    static f32 heightFactor(f32 recordedHeight, f32 soldierY, f32 speed, f32 q, f32& h);
    void setDrawDebug(bool on) { drawDebug = on; }
    bool getDrawDebug() const { return drawDebug; }
    const std::vector<DebugLine>& getDebugLines() const { return debugLines; }
    void clearDebugLines() { debugLines.clear(); }

    // ---- inputs and the frame (GameServerActions.cpp, GameServerFrame.cpp)
    // The discrete inputs of one snapshot as actions: use, fire, reload, selections, seats,
    // kits and camera controls.
    void handlePlayerActions(vesk::tyr3::IPlayer* player, vesk::tyr3::io::PlayerInputSnapshot snapshot);
    // A dead player looking through his free camera may use vehicles.
    void setCameraUse(bool on) { cameraUse = on; }
    bool getCameraUse() const { return cameraUse; }
    // Every client's queue keeps its 4 newest inputs.
    void trimInputQueues();
    // One queued input of each player whose level is loaded, to what he drives.
    void applyPlayerInputs(f32 dt);
    // The local player's camera views the object of the id from his vehicle; an id that
    // names no object ends the view.
    void attachLocalView(i32 objectId);
    void setArtilleryTarget(i32 objectId) override { attachLocalView(objectId); }
    // A client's view request: his camera lies on the networked object, when it is one he may
    // view (viewableByPlayer).
    void attachRemoteView(i32 objectNetworkId, i32 playerId);
    // A client's object request (type 38) for the player of the sending connection: the view
    // request above.
    void handleObjectRequest(u16 objectNetworkId, u8 playerId)
    {
        attachRemoteView(objectNetworkId, playerId);
    }
    // Whether the player's artillery view may show the object: an artillery request of the
    // game's list placed by a player of his team.
    bool viewableByPlayer(kv::game::KVPlayer* viewer, IObject* target);
    i32 getAttachedViewObjectId() const { return attachedViewObjectId; }
    i32 getLastInputStamp() const { return lastInputStamp; }
    // The transport's clock when the last input was applied (when the transport started
    // before any; 0 without a transport).
    i32 getLastTransportTime() const { return netServerTime; }

    // ---- settings
    f32 getWaveClock() const { return waveClock; }
    // The time left of the open wave.
    void setSpawnWaveTimeLeft(f32 seconds) { spawnWaveTime = seconds; }
    void setWaveClock(f32 seconds) { waveClock = seconds; }
    f32 getPlayerScale() const { return playerScale; }
    i32 getPort() const { return port; }

    // ---- kicks, bans and the ban list (GameServerBans.cpp)
    bool kickPlayer(i32 playerId) override;
    void kickPlayerByName(const std::string& name) override;
    // The id of the player manager's player of that name; -1 when none.
    static i32 playerIdByName(const std::string& name);
    bool banPlayer(i32 playerId) override;
    void banPlayerByName(const std::string& name) override;
    void addAddressToBanList(const std::string& address) override;
    void removeAddressFromBanList(const std::string& address) override;
    void clearBanList() override;
    bool getBanList(std::vector<std::string>& addresses) override;
    std::string listBannedAddresses() override;
    void setBanTime(f32 value) override;
    f32 getBanTime() override;

    // ---- votes (GameServerVotes.cpp)
    void setVoteMajority(u32 kind, f32 share) override;
    f32 getVoteMajority(u32 kind) override;
    void setVoteEnabled(u32 kind, bool on) override;
    bool getVoteEnabled(u32 kind) override;
    void setVotingTime(f32 seconds) override;
    f32 getVotingTime() override;
    bool voteMap(i32 voterId, i32 choice) override;
    bool voteKickPlayer(i32 voterId, i32 playerId) override;
    bool voteKickTeamPlayer(i32 voterId, i32 playerId) override;
    bool localVoteMap(i32 choice) override;
    bool localVoteKickPlayer(i32 playerId) override;
    bool localVoteKickTeamPlayer(i32 playerId) override;
    bool voteKickPlayerByName(const std::string& name) override;
    bool voteKickTeamPlayerByName(const std::string& name) override;
    void updatePolls(f32 seconds) override;
    void changeMapByIndex(i32 index) override;
    void changeMapByName(const std::string& level) override;

    // ---- campaign (CampaignSave.cpp)
    void saveCampaign(const std::string& profile) override;
    i32 getCampaignScores() override { return campaignScore; }
    void setCampaignScores(i32 score) { campaignScore = score; }
    i32 getCampaignId() const { return campaignId; }
    void setCampaignId(i32 id) { campaignId = id; }
    // Zero-based while the mission runs.
    i32 getMissionNr() override { return missionNr; }
    void setMissionNr(i32 mission) { missionNr = mission; }

    // ---- round flow, round rules and rule settings (GameServerRound.cpp,
    // GameServerRoundRules.cpp, GameServerSettings.cpp)
    // Game state 5: the round is over and the program relaunches.
    static constexpr i32 RelaunchGameState = 5;
    // One frame of the rounds in game mode 2: waiting for players, then the state's handler.
    void updateRoundFlow(f32 dt);
    // States 2 and 5: the round-end work once, the count-down, then a restart or the relaunch.
    void updateRoundEnd(f32 dt);
    void endRound();
    // Another round of this level follows the one that ended (none after a level change).
    bool anotherRoundFollows() const
    {
        const i32 rounds = numberOfRounds[0];
        return (rounds > 1 || rounds == -1) && !levelChangePending;
    }
    // Every player's three round tables to the ready clients (types 48, 49, 50).
    void sendRoundStatistics();
    // First, second and third place to the best three of the ranked list.
    void awardPlacements();
    // Everyone despawned and back in the free camera; parentless objects made during the
    // game are removed.
    void resetPlayersForRound();
    // A fresh round of the same level (game mode 2 only).
    void restartMap();
    // The clients' half of a restart: clock, state 3, settings and the reloaded timers.
    void sendRoundRestart();
    // The next round end relaunches with another level.
    void requestLevelChange();
    // "Id:<id> - <name>" with " is remote ip: <address>" or " is local." (and " is an AI bot.").
    std::string listPlayers() override;
    // State 3: the start count-down; state 1: the running round.
    void updatePreRound(f32 dt);
    void updateRound(f32 dt);
    // Resettable objects and each team's starting tickets.
    void resetRoundTickets();
    // A hit to apply on the next frame of the running round (explosions queue theirs).
    void queueHit(u32 objectId, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                  const Vec3& position);
    // The team's tickets over its full starting tickets; 0 when those are 0.
    f32 ticketShare(i32 team);
    // A team's tickets at the round start: maximum players / 16 x its starting tickets x the
    // ticket ratio.
    f32 fullTickets(i32 team) const;
    // The player manager's players that are game players, in its order.
    static std::vector<kv::game::KVPlayer*> knownPlayers();
    // Rounds still to play, the running one included (-1: no end).
    i32 getRoundsLeft() const { return numberOfRounds[0]; }
    f32 getRestartCountdown() const { return restartCountdown; }
    f32 getStartCountdown() const { return startCountdown; }
    bool isGameStarted() const { return gameStarted; }
    bool isLevelChangePending() const { return levelChangePending; }
    void setAutomaticBots(bool on) { automaticBots = on; }
    void setAutomaticRespawn(bool on) { automaticRespawn = on; }
    void setMinNrOfPlayers(i32 count) { minNrOfPlayers = count; }
    // ---- the game's members the console names (game.*)
    // The transport's record of the client's connection; false for an unknown client or
    // without a transport.
    bool getClientInfo(u8 connectionId, vesk::tyr3::net::ConnectionStatistics& out);
    // The number of ghosts the client's ghost manager keeps; 0 for an unknown client.
    i32 getClientGhostCounter(u8 connectionId);
    // The transport's statistics switch of one connection; nothing (false) without a
    // transport or for an unknown connection.
    void setStatsGatheringEnabled(u8 connectionId, bool on);
    bool getStatsGatheringEnabled(u8 connectionId);
    // Stores the mode with the limits and tells the ready clients.
    void setGameRules(i32 timeLimitSeconds, i32 scoreLimitValue, i32 mode, i32 maxPlayers);
    i32 getGameRulesMode() const { return gameRulesMode; }
    // Tickets a team loses when one of its players dies in a network game.
    void setTicketsLostPerDeath(i32 tickets) { ticketsLostPerDeath = tickets; }
    i32 getTicketsLostPerDeath() const { return ticketsLostPerDeath; }
    void setDebugDamage(bool on) { debugDamage = on; }
    bool getDebugDamage() const { return debugDamage; }
    // The local player's objects take no damage.
    void setGodMode(bool on) { godMode = on; }
    bool getGodMode() const { return godMode; }
    void setMinorVictory(f32 share) { victoryThresholds[0] = share; }
    f32 getMinorVictory() const { return victoryThresholds[0]; }
    void setMajorVictory(f32 share) { victoryThresholds[1] = share; }
    f32 getMajorVictory() const { return victoryThresholds[1]; }
    void setCampaignValue(i32 value) { campaignValue = value; }
    i32 getCampaignValue() const { return campaignValue; }
    // The ground material that counts as outside the playing area.
    void setMaterialToGiveDamage(u8 material) { forbiddenGroundValue = material; }
    u8 getMaterialToGiveDamage() const { return forbiddenGroundValue; }
    void setDamageForBeingOutSideWorld(f32 perSecond) { damageForBeingOutSideWorld = perSecond; }
    f32 getDamageForBeingOutSideWorld() const { return damageForBeingOutSideWorld; }
    // Bots fill the free places up to the player limit.
    void setAutoSpawnBots(bool on) { automaticBots = on; }
    bool getAutoSpawnBots() const { return automaticBots; }

    // Out-of-area rules: seconds allowed, damage per second and the forbidden ground value.
    void setOutOfAreaRules(u8 seconds, f32 damagePerSecond, u8 forbiddenGround)
    {
        timeAllowedOutside = seconds;
        damageForBeingOutSideWorld = damagePerSecond;
        forbiddenGroundValue = forbiddenGround;
    }
    i32 getOutsideAreaValue() override { return forbiddenGroundValue; }
    void setVictoryThresholds(f32 minor, f32 major)
    {
        victoryThresholds[0] = minor;
        victoryThresholds[1] = major;
    }
    // Single-player campaign (missions 1 to 16; kept zero-based).
    void setCampaign(i32 mission, i32 score)
    {
        missionNr = mission - 1;
        campaignScore = campaignScoreAtMissionStart = score;
    }
    i32 getCampaignScore() const { return campaignScore; }
    i32 getCampaignScoreBeforeRound() const { return campaignScoreBeforeRound; }
    bool isCampaignFailed() const { return campaignFailed; }
    f32 getCampaignProgress() const { return campaignProgress; }

    // ---- rule settings
    // trunc(n x player scale), at most 32; the transport takes the result as its limit.
    void setMaxNrOfPlayers(i32 count) override;
    // Stores the limits and the maximum players (unscaled), then tells the ready clients.
    void applyGameSettings(i32 timeLimitSeconds, i32 scoreLimitValue, i32 thirdValue, i32 maxPlayers);
    // On every connection (only the ready ones when onlyReady), in ascending player id.
    void broadcastMessage(const vesk::tyr3::net::NetMessage& message, bool onlyReady);
    // Team 1 or 2; other teams are ignored. A loss of 0 loses no ticket.
    void setTicketLostPerMin(i32 team, f32 perMinute);
    f32 getTicketLostPerMin(i32 team) const;
    // The scaled loss (tickets a minute for the whole server) and seconds per ticket.
    f32 getScaledTicketLoss(i32 team) const;
    f32 getSecondsPerTicket(i32 team) const;
    // The loss of a team that has neither spawn places nor living players.
    void setTeamlessTicketLoss(f32 perMinute);
    f32 getTeamlessTicketLoss() const { return teamlessLoss[0]; }
    void setNumberOfTickets(i32 team, i32 tickets);
    void setCurrentNumberOfTickets(i32 team, i32 tickets);
    void setNumberOfTicketPerPlayer(i32 team, u32 perPlayer);
    void setTicketRatio(f32 ratio) { ticketRatio = ratio; }
    // Clamped into [0, 1].
    void setSoldierFFRatio(f32 v);
    void setVehicleFFRatio(f32 v);
    void setSoldierFFRatioOnSplash(f32 v);
    void setVehicleFFRatioOnSplash(f32 v);
    f32 getVehicleFFRatio() const { return vehicleFFRatio; }
    f32 getSoldierFFRatioOnSplash() const { return soldierFFRatioOnSplash; }
    f32 getVehicleFFRatioOnSplash() const { return vehicleFFRatioOnSplash; }
    void setKickBackRatio(f32 v) { kickBackRatio = v; }
    void setKickBackOnSplash(f32 v) { kickBackOnSplash = v; }
    f32 getKickBackRatio() const { return kickBackRatio; }
    f32 getKickBackOnSplash() const { return kickBackOnSplash; }
    // Stored, then the application's own distances are clamped to them.
    void setMaxNameTagDistance(f32 nearDistance, f32 farDistance);
    // 1 and 2 are stored, anything else 0.
    void setAssaultTeam(u8 team) { assaultTeam = team == 1 || team == 2 ? team : 0; }
    u8 getAssaultTeam() const { return assaultTeam; }
    // False without a transport or when it refuses the text (over 32 characters).
    bool setServerPassword(const std::string& password);
    std::string getServerPassword();
    i32 getThirdStartValue() const { return thirdStartValue; }
    // The projectile-impact lines drawn while game.drawDebug is on.
    void addDebugLine(const Vec3& from, const Vec3& to, u32 colour)
    {
        debugLines.push_back({from, to, colour});
    }
    void drawDebugLines() override;
    // Kind 0: the player's soldier signals (his own client is told); other kinds do nothing.
    void weaponFeedback(i32 kind, vesk::tyr3::IPlayer* player) override;
    // The spawner's effect on every ready client, and on the server's own when it has a local player.
    void spawnerEvent(i32 spawnerId) override;

private:
    // The client whose connection has the player's id; null for an id outside one byte.
    ServerClient* clientOfPlayerId(i32 playerId);
    // Tells everybody, takes the client's player out of the game and drops it for the
    // reason; false, and nothing done, without a client of that id.
    bool removeClient(i32 playerId, const char* format, i32 reason);

    ~GameServer() override;

    // Steps of the running round (GameServerRoundRules.cpp).
    void updatePlayingArea(f32 dt, const std::vector<kv::game::KVPlayer*>& players);
    void bleedTickets(f32 dt, const std::vector<kv::game::KVPlayer*>& players);
    void decideWinner();
    void updateCampaign(i32 winner, u8 victory);

    // Balanced team for the team ratio.
    i32 balancedTeam();
    f32 initialRespawnDelay() const;
    // A free own player id (255 down to the ids the transport may give); -1 when none.
    i32 nextOwnPlayerId();
    void releaseClientEndpoints();
    // Registers a game-wide manager's replication part (replacing one made before).
    void registerGlobalNetworkable(vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable>& slot,
                                   vesk::tyr3::net::INetworkable* made);

    // A new transport connection: its stream set and the challenge.
    void acceptConnection(u8 connectionId);
    void processPendingDrops();
    // A player who leaves the game: killed, out of his vehicle, his entry object destroyed,
    // removed.
    void removeLeavingPlayer(kv::game::KVPlayer* player, i32 reason);
    // The players of the connections and the bots, who end with the network side.
    void removeRemotePlayers();
    // The network side alone: the receive buffer, the transport and the host service.
    void stopTransport();
    // The player of a connection (the local player for a local one), or null.
    kv::game::KVPlayer* playerOfClient(const ServerClient& client);
    // Scopes one descriptor for a client; false when it is out of range or behind.
    bool scopeDescriptor(vesk::tyr3::net::NetStreamConnection* endpoint, kv::game::KVPlayer* player,
                         vesk::tyr3::net::NetworkableDescriptor* descriptor, const Mat4& camera, f32 range,
                         f32 viewThreshold, const Vec3& ownVelocity);

    u32 refCount = 1;
    std::map<u8, ServerClient> clients;
    std::vector<PendingDrop> pendingDrops;
    // The frame's changed descriptors and the descriptors scoped by distance.
    std::vector<vesk::tyr3::net::GhostManager::DirtyChange> stateChanges;
    std::vector<vesk::tyr3::net::NetworkableDescriptor*> objectLists;
    f32 broadcastTimer = 0.0f;
    f64 gameTime = 0.0;
    bool externalViews = true;
    bool allowNoseCam = true;
    f32 soldierFFRatio = 0.3f;
    f32 vehicleFFRatio = 0.8f;
    f32 soldierFFRatioOnSplash = 1.0f;
    f32 vehicleFFRatioOnSplash = 1.0f;
    f32 kickBackRatio = 0.0f;
    f32 kickBackOnSplash = 0.0f;
    f32 ticketRatio = 1.0f;
    std::string clientIdPrefix;
    std::unique_ptr<EndpointServerMessages> ownMessages;
    std::unique_ptr<ServerRequests> requests;
    std::vector<std::string> welcomeLines;
    // Network ids of the objects made while the server runs: a joining client is told of them.
    std::set<u16> runtimeObjects;
    // The objects of the level's scripts, network id -> object id: a joining client makes them
    // itself and is told of those the server no longer has.
    std::map<u16, u32> levelObjects;
    vesk::tyr3::RefPtr<vesk::tyr3::net::NetServer> netServer;
    // Connections one address may hold (0: any number), loopback and LAN exempt on request.
    u32 maxPlayersPerAddress = DefaultMaxPlayersPerAddress;
    bool exemptLocalAddresses = false;
    i32 port = DefaultPort;
    std::vector<u8> receiveBuffer;
    i32 netServerTime = 0;
    mutable u32 joinValidationWords[3] = {};
    mutable bool programWordPending = false;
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
    bool levelLoaded = false;
    bool portInUse = false;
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
    i32 cappedFrames = 0;
    bool catchUpCapLogged = false;
    f32 lastFrameTime = 0.0f;
    i32 serverGameMode = 1;
    i32 tagPlayerId = -1;
    i32 singlePlayerDeathTicketCost = 1;
    i32 ticketsLostPerDeath = 1;
    i32 gameRulesMode = 0;
    bool debugDamage = false;
    bool godMode = false;
    i32 campaignValue = 0;
    std::list<kv::game::KVPlayer*> pendingBotReplacements;
    i32 pendingBotReplacementCount = 0;
    i32 campaignScore = 0;
    i32 campaignId = 0;
    i32 missionNr = -1;
    // The world objects' hooks into this server (installed while it exists).
    std::unique_ptr<vesk::tyr3::world::ISimpleObjectGame> worldHooks;
    // The ghost managers' hooks: the last action applied for a player (installed while it exists).
    std::unique_ptr<vesk::tyr3::net::IGhostControlHooks> controlHooks;
    void installWorldHooks();
    void removeWorldHooks();
    std::vector<QueuedHit> queuedHits[2];
    i32 queuedHitSet = 0;
    bool drawDebug = false;
    std::vector<DebugLine> debugLines;
    bool cameraUse = false;
    i32 lastInputStamp = 0;
    i32 attachedViewObjectId = -1;
    i32 savedViewCameraMode = 0;
    f32 savedViewValue = 0.0f;
    // ---- rounds and rule settings
    bool gameStarted = false;
    bool roundEndPending = true;
    bool relaunchRequested = false;
    bool levelChangePending = false;
    f32 restartCountdown = 10.0f;
    f32 startCountdown = 0.0f;
    bool roundStartResetPending = true;
    bool automaticBots = true;
    bool automaticRespawn = true;
    i32 respawnPassCounter = 2;
    u8 timeAllowedOutside = 10;
    u8 forbiddenGroundValue = 7;
    f32 ticketBleed[2] = {};
    f32 ticketLoss[2][3] = {};
    f32 teamlessLoss[2] = {};
    u8 assaultTeam = 0;
    f32 victoryThresholds[2] = {0.4f, 0.8f};
    i32 campaignScoreBeforeRound = 0;
    i32 campaignScoreAtMissionStart = 0;
    bool campaignFailed = false;
    f32 campaignProgress = 0.0f;
    i32 thirdStartValue = 0;
    // Made on first use and kept.
    std::shared_ptr<vesk::tyr3::rend::DebugLineDrawer> debugLineDrawer;
};

template <class Post> void GameServer::sendToAll(bool joinedOnly, Post post)
{
    for (auto& [id, client] : clients)
        if (!joinedOnly || client.joined) post(id);
}
} // namespace kv::session
