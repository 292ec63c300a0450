// GameClient ("vesk.kv.gameClient", class 121003): the current game object of a program that
// joined a server. It owns the transport and the connection's stream set, the players the
// server announces and the local one, a five-line message history and the connection state.
// Every frame it drains what the server sent (messages, chat, ghosts), runs the frame's input
// ticks, watches how many of its actions the server has not acknowledged, and sends its
// packet at the connection's rate. After a server restart it waits for the server and
// relaunches the program to join again.
//
//   IGame* game = createGameInstance(GameClientClassId);
//   game->init();
//   gameClientOf(game)->connect("127.0.0.1", 14567, "", 10.0f);
//   game->createPlayer("Viper", 1, view, Vec3{}, false);   // blocks until the server answers
//   game->update(ticks, 1.0f / 30.0f);
#pragma once

#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "net/PlayerAction.h"
#include "net/replication/ClientMessageHandler.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetStreamConnection.h"
#include "session/client/IGameClient.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace vesk::tyr3::net
{
class INetClient;
class ChatMessage;
class ChatManager;
class NetMessageManager;
class PlayerActionManager;
} // namespace vesk::tyr3::net

namespace kv::game
{
class KVPlayer;
}

namespace kv::session
{
class GameClientWorld;
class IServerWaitProbe;
using vesk::tyr3::f64;
using vesk::tyr3::IPlayer;
using vesk::tyr3::Pos3;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IObjectTemplate;

// Connection states and their names.
enum ClientConnectionState : i32
{
    ClientConnected = 0,
    ClientConnectionProblem = 1,
    ClientSendBufferOverflow = 2,
    ClientConnecting = 3,
    ClientNotConnected = 4,
};
const char* connectionStateName(i32 state);
// A stream set with the five real stream managers; the installed factory is put back after.
std::unique_ptr<vesk::tyr3::net::NetStreamConnection> makeStreamConnection(vesk::tyr3::net::LinkSide side);

class GameClient final : public kv::game::Game,
                         public IGameClient,
                         private vesk::tyr3::net::IClientMessageSink,
                         private vesk::tyr3::net::ISectionListener,
                         private vesk::tyr3::net::IGhostControlHooks
{
public:
    static constexpr u32 ClassId = kv::game::GameClientClassId;
    static constexpr i32 DefaultPort = 14567;
    // Silence after which the transport drops the server.
    static constexpr vesk::tyr3::u32 TransportTimeoutMs = 11000;
    static constexpr i32 PlayerLimit = 256;
    static constexpr i32 MaxTicksPerUpdate = 10;
    static constexpr size_t ProblemActionCount = 45;
    static constexpr size_t DroppedActionCount = 450;
    static constexpr f32 WaitForServerSeconds = 180.0f;
    static constexpr u32 DisconnectReason = 13;
    static constexpr size_t MaxPasswordLength = 31;

    GameClient();

    // ---- IBase (every face shares the one count)
    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;

    // ---- Game
    bool init() override;
    bool loadGameLevel() override { return startLevel(); }
    // The game ends in this process: what the level's scripts made on this copy of it goes
    // with it, as a server's game's does.
    bool detachAllPlayers() override;
    // Sends the join request and waits (at most the connect time-out) for the server's
    // player; the local player's id, or -1.
    i32 createPlayer(const std::string& name, i32 team, vesk::tyr3::rend::IRenderView* view,
                     const Vec3& position, bool isAI) override;
    void update(i32 ticks, f32 tickSeconds) override;
    void handleCollision(IObject* projectile, IObject* other, const Vec3& speed, i32 a, i32 b, i32 c,
                         i32 d) override;
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    void pickUpItem(IObject*, IPlayer*, IObject*, bool) override {}
    void dropItem(IObject*, IPlayer*, IObject*, bool) override {}
    IObject* createObjectAt(IObjectTemplate*, const Pos3&, const Vec3&) override { return nullptr; }
    bool spawnObjectAt(const std::string&, const Pos3&, const Vec3&) override { return false; }
    bool destroyObjects(IObject* object) override;
    std::string getGameLevelPath() override { return levelPath; }
    void requestKit(i32 player, i32 kit) override;
    bool changePlayerName(const std::string& name) override;
    bool simulateFrame(f32 tickSeconds) override;
    void setPlayerTeam(IPlayer* player, i32 team) override;
    // The local player's choice goes to the server, which spawns him from that group.
    void setPlayerSpawnGroup(IPlayer* player, i32 group) override;
    void setSpawnSelection(IPlayer* player, i32 group, i32 kit) override;
    void handleExplosion(const Vec3& centre, f32 radius, i32 material, f32 damage, i32 attackerId,
                         vesk::tyr3::world::IArmor* excluded, i32 attackerTeam, i32 weaponTemplateId,
                         f32 force, IObject* ignored, f32 verticalScale, bool noStatistics) override;

    // ---- INetGame (server-side notices; nothing on a client)
    void objectCreatedOnConnection(u32, u16) override {}
    void resyncConfirmed(u32) override {}

    // ---- IRidezurezirGame
    void setConnectionType(ConnectionType type) override;
    ConnectionType getConnectionType() override { return ConnectionType(connectionType); }
    f32 getPacketDropRatio() override;
    void setPacketDropRatio(f32 ratio) override;
    i32 getTransportClock() override;
    bool isJoined() override { return joined; }
    void disconnect() override { disconnect(0); }
    std::string* getStateName() override { return &stateName; }
    vesk::tyr3::StringHistory* getMessageHistory() override { return &messageHistory; }
    void setTeam(i32 team) override;

    // ---- IGameClient
    void disconnect(i32 menuPage) override;
    void clearQuietDisconnect() override { quietDisconnect = false; }
    void suicide() override;
    void setAlwaysInScope(u8 connectionId, u16 networkId) override;
    void enableGhosting(u8) override {}
    bool voteMap(u8 map) override;
    bool voteKickPlayerByName(const std::string& name) override;
    bool voteKickPlayer(u8 playerId) override;
    bool voteKickTeamPlayerByName(const std::string& name) override;
    bool voteKickTeamPlayer(u8 playerId) override;
    void setPacketRate(f32 packetsPerSecond) override;
    f32 getPacketRate() override;
    i32 connect(const std::string& host, i32 port, const std::string& password, f32 timeoutSeconds) override;
    void setClientsidePrediction(bool on) override { clientsidePrediction = on; }
    bool getClientsidePrediction() override { return clientsidePrediction; }
    void setClientsideSleepingPhysics(bool on) override { clientsideSleepingPhysics = on; }
    bool getClientsideSleepingPhysics() override { return clientsideSleepingPhysics; }
    void setClientsideSleepingPhysicsDist(f32 metres) override { clientsideSleepingPhysicsDist = metres; }
    f32 getClientsideSleepingPhysicsDist() override { return clientsideSleepingPhysicsDist; }
    bool getNetworkStatistics(vesk::tyr3::net::ConnectionStatistics& out) override;
    void setNetworkStatsGatheringEnabled(bool on) override;
    bool getNetworkStatsGatheringEnabled() override;
    const std::string& getClientId() override { return session.clientIdText; }
    void sendTeamChat(const std::string& text) override;
    void sendChat(const std::string& text) override;
    void sendLocalRadio(u16 radioId) override { sendRadio(radioId, false); }
    void sendTeamRadio(u16 radioId) override { sendRadio(radioId, true); }
    bool replayPredictedActions(vesk::tyr3::net::BitStream* stream, u16 networkId, i32 acknowledgedTick,
                                i32 flag, f32 tickSeconds) override;
    bool execRemoteCommand(const std::string& command) override;
    void stopWaitingForServer() override { waitingForServer = false; }

    // ---- the client's own
    bool startLevel();
    // After the level's scripts ran: the server's start-up registration, repeated on this copy
    // of the level, so that the level's own objects get the ids they have on the server.
    void registerLevelNetworkables();
    // The effect of the two materials at the impact's angle; a client does no damage.
    void showImpactEffect(IObject* first, IObject* second, const Vec3& velocity, const Vec3& normal,
                          const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial);
    // Only the server creates objects by name: false.
    bool createObjectByName(const std::string&, const Pos3&, const Vec3&) { return false; }
    // The world the frame step and the vehicle handlers act on.
    GameClientWorld& getWorld() { return *world; }
    // The local player's target view of the object (asked of the server); -1 ends it.
    void setArtilleryTarget(i32 objectId) override;
    // The player the server created for this program: its id, name, view and input queue.
    kv::game::KVPlayer* createLocalPlayer(u8 id, const std::string& name);
    // A message the server sent: handled, then left to the caller to delete; true.
    bool handleServerMessage(vesk::tyr3::net::NetMessage& message);
    // The three check values the server's join check compares (program, objects archive,
    // level archive; 0 for a file we do not have).
    const vesk::tyr3::net::FileCheckValues& getFileCheckValues() { return fileCheckValues(); }
    // A chat line the server relayed; true.
    bool handleChatItem(const vesk::tyr3::net::ChatMessage& line);
    // The local player's action of a tick: numbered, remembered and queued for sending.
    void queueLocalAction(const vesk::tyr3::net::PlayerAction& action);
    // The local player, else the remote player of the id, else null.
    kv::game::KVPlayer* findPlayer(u8 playerId);
    kv::game::KVPlayer* getLocalPlayerObject() const { return localPlayer; }
    const std::map<u8, kv::game::KVPlayer*>& getRemotePlayers() const { return remotePlayers; }
    const vesk::tyr3::net::ClientSession& getSession() const { return session; }
    vesk::tyr3::net::NetStreamConnection* getConnection() const { return connection.get(); }
    i32 getConnectionState() const { return connectionState; }
    bool isWaitingForServer() const { return waitingForServer; }
    bool hasConnectionProblem() const { return connectionProblem; }
    const std::string& getServerAddress() const { return serverAddress; }
    i32 getActionTick() const { return actionTick; }
    i32 getLastAckedActionTick() const { return lastAckedActionTick; }
    f64 getGameTime() const { return gameTime; }
    f64 getGameClock() override { return gameTime; }
    // The clock and the link's rates and ping.
    void collectNetworkStatistics(kv::GameStatistics& out) override;
    i32 getSimulatedTicks() const { return simulatedTicks; }
    // Every player the client knows, own first.
    std::vector<kv::game::KVPlayer*> knownPlayers() const;
    // Every remote networkable's prediction of a tick, with the far flag of sleeping physics.
    void updateRemoteNetworkables();

private:
    friend class GameClientWorld;
    struct PendingPlayerRequest
    {
        std::string name;
        Vec3 position;
        vesk::tyr3::rend::IRenderView* view = nullptr;
        i32 index = 0;
    };

    ~GameClient() override;

    // ---- frame passes
    void receivePass();
    // Disconnects now, or after the receive pass when a message asks for it while the stream
    // set is still reading.
    void endConnection(i32 menuPage);
    void transmitPass(i32 ticks, f32 dt);
    void waitForServer(f32 dt);
    void publishState();
    void setState(i32 state);
    void addHistory(const std::string& line);
    void showDisconnectTexts();
    // A stream of the connection failed: the connection ends with the disconnect texts.
    void endBrokenConnection();
    void clearInputQueues();
    void checkUnacknowledgedActions();
    bool destroyRequestedObject(IObject* object);
    bool createRequestedObject(u32 templateId, const Vec3& position, const Vec3& rotation, u16 networkId,
                               bool visible);
    void removeRemotePlayer(kv::game::KVPlayer* player);
    void sendRadio(u16 radioId, bool team);
    bool postMessage(const vesk::tyr3::net::NetMessage& message);
    vesk::tyr3::net::NetMessageManager* messages() const;
    vesk::tyr3::net::ChatManager* chat() const;
    vesk::tyr3::net::PlayerActionManager* actions() const;
    void showLine(const std::wstring& line, i32 colour, bool toHistory);

    // ---- ISectionListener: acts on a manager's items as soon as it has read them
    void sectionRead(vesk::tyr3::net::StreamManager& manager, bool ok) override;

    // ---- IGhostControlHooks
    i32 lastAppliedActionSequence(IPlayer*) override { return -1; }
    bool correctControlObject(vesk::tyr3::net::BitStream* stream, u16 networkId, i32 actionSequence) override;

    // ---- IClientMessageSink (GameClientMessages.cpp)
    void sendToServer(const vesk::tyr3::net::NetMessage& message) override { postMessage(message); }
    const vesk::tyr3::net::FileCheckValues& fileCheckValues() override;
    void setPacketRate(i32 packetsPerSecond) override;
    u32 highestNetworkId() override;
    bool createObject(u32 templateId, u16 netId, const Vec3* position, const Vec3* rotation) override;
    bool destroyObject(u16 netId) override;
    void registerGlobalObjects(u16 spawnPointManagerNetId, u16 scoreManagerNetId) override;
    void playSpawnEffect(u32 spawnerId) override;
    bool hasPlayer(u8 playerId) override { return findPlayer(playerId) != nullptr; }
    i32 localPlayerId() override;
    u8 teamOfPlayer(u8 playerId) override;
    u16 vehicleOfPlayer(u8 playerId) override;
    bool describePlayer(const vesk::tyr3::net::PlayerInfoMessage& info) override;
    void removePlayer(u8 playerId) override;
    void setPlayerName(u8 playerId, const char* name) override;
    void saveProfileName(const char* name) override;
    void setPlayerTeam(u8 playerId, u8 team) override;
    void setPlayerDead(u8 playerId, bool dead) override;
    void soldierDied(u8 playerId) override;
    void enterVehicle(u8 playerId, u16 vehicleNetId, bool enterFlag) override;
    void exitVehicle(u8 playerId, bool flag) override;
    bool pickupKit(u8 playerId, u16 kitNetId) override;
    std::map<u32, u16>* statisticOf(u8 playerId, u32 typeId) override;
    void soldierSignal() override;
    void showPlayerLine(u8 playerId, const char* key, const char* secondKey) override;
    void showKillLine(u8 playerId, u8 victimId, u32 weaponTemplateId) override;
    void hudNotice(i32) override {}
    void flagCarrierNotice(u8, bool) override {}
    void localPlayerDied() override;
    void closeInGameMenu() override;
    void showServerSettings(f32 friendlyFirePercent, f32 secondPercent, bool noseCamOff) override;
    void showDamageDirection(i32 sector, f32 strength) override;
    void showRadio(u8 playerId, u16 code, bool teamCall) override;
    void setGameClock(f64 seconds) override { gameTime = seconds; }
    void setTimeLimit(u32 limit) override { kv::game::Game::setTimeLimit(limit); }
    void loadServerLevel(const vesk::tyr3::net::ServerInfoMessage& info) override;
    // What the handler leaves to the game: the clock's admission, the welcome lines, the game
    // state's wait for the server.
    void afterServerMessage(const vesk::tyr3::net::NetMessage& message);

    u32 refCount = 1;
    i32 connectionState = ClientNotConnected;
    i32 shownConnectionState = ClientNotConnected;
    i32 connectionType = 0;
    std::unique_ptr<vesk::tyr3::net::NetStreamConnection> connection;
    std::deque<PendingPlayerRequest> pendingPlayers;
    kv::game::KVPlayer* localPlayer = nullptr;
    vesk::tyr3::net::INetClient* transport = nullptr;
    i32 serverPort = DefaultPort;
    std::map<u8, kv::game::KVPlayer*> remotePlayers;
    vesk::tyr3::StringHistory messageHistory;
    std::string stateName;
    i32 lastAckedActionTick = -1;
    i32 actionTick = -1;
    bool joined = false;
    bool clientsidePrediction = true;
    std::string levelPath;
    std::string gameModeScript;
    bool clientsideSleepingPhysics = false;
    f32 clientsideSleepingPhysicsDist = 50.0f;
    std::string serverAddress;
    bool waitingForServer = false;
    std::unique_ptr<IServerWaitProbe> serverProbe;
    bool probeStarted = false;
    bool disconnectRequested = false;
    bool quietDisconnect = false;
    i32 pendingMenuPage = 0;
    bool receiving = false;
    // A disconnect a message asked for during the receive pass (-1: none).
    i32 deferredMenuPage = -1;
    // The lexicon key of the message the menus show once the disconnect's page is up.
    std::string disconnectMessage;
    bool externalViews = false;
    bool allowNoseCam = false;
    bool specialPrediction = false;
    bool connectionProblem = false;
    f32 connectTimeoutSeconds = 10.0f;
    f64 gameTime = 0.0;
    f32 frameTime = 0.0f;
    i32 simulatedTicks = 0;
    u8 previousGameState = 0;
    vesk::tyr3::net::ClientSession session;
    vesk::tyr3::net::FileCheckValues ownFileChecks;
    bool fileChecksComputed = false;
    std::unique_ptr<GameClientWorld> world;
    // The replication parts of the players and of the spawn-point and score managers.
    std::map<i32, vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable>> playerNetworkables;
    vesk::tyr3::RefPtr<vesk::tyr3::net::INetworkable> globalNetworkables[2];
};
} // namespace kv::session
