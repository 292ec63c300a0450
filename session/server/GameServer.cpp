// The game server object: identity, settings, the per-frame update and the per-client
// rates. Players and objects are in GameServerPlayers.cpp.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "input/PlayerInputSnapshot.h"
#include "net/NetServer.h"
#include "net/replication/NetMessage.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/server/EndpointServerMessages.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/PlayerManager.h"
#include "world/SimpleObject.h"

#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// Below this size a client's rate goes down instead of its packet size.
constexpr i32 MinChokedPacketBytes = 260;
constexpr i32 MinChokedPacketRate = 10;
constexpr i32 PacketRateStep = 5;
} // namespace

ServerClient::ServerClient() = default;
ServerClient::~ServerClient() = default;
ServerClient::ServerClient(ServerClient&&) noexcept = default;
ServerClient& ServerClient::operator=(ServerClient&&) noexcept = default;

IGameServer* gameServerOf(kv::game::IGame* game)
{
    // The answer is the scope interface's base, of which IGameServer is the only one.
    auto* scope = queryInterfaceAs<net::IGameServerScope>(game);
    return scope ? static_cast<IGameServer*>(scope) : nullptr;
}

IRidezurezirGame* netGameOf(kv::game::IGame* game)
{
    return queryInterfaceAs<IRidezurezirGame>(game);
}

GameServer::GameServer() : requests(std::make_unique<ServerRequests>(*this)), lastFrameClock(getTime())
{
    // The message types and their pool, once per process.
    net::registerNetMessageTypes();
    installWorldHooks();
}

GameServer::~GameServer()
{
    removeWorldHooks();
    // Every player is removed below.
    stopTransport();
    releaseClientEndpoints();
    // The registry keeps plain pointers to the replication parts that go with the server.
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
    {
        for (auto& [id, networkable] : playerNetworkables)
            if (networkable && networkable->getNetworkId() != 0)
                descriptors->unregister(networkable->getNetworkId());
        for (net::INetworkable* global : {scoreNetworkable.get(), spawnPointNetworkable.get()})
            if (global && global->getNetworkId() != 0) descriptors->unregister(global->getNetworkId());
    }
    for (auto& [id, queue] : playerInputQueues)
        delete queue;
    playerInputQueues.clear();
    // Every player of the manager is the server's: none outlives its game.
    if (world::IPlayerManager* m = world::playerManager())
        for (KVPlayer* p : knownPlayers())
        {
            m->removePlayer(p);
            p->release();
        }
}

u32 GameServer::release()
{
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* GameServer::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case kv::game::IGame::IID:
        return static_cast<kv::game::IGame*>(this);
    case IGameServer::IID:
        return static_cast<net::IGameServerScope*>(static_cast<IGameServer*>(this));
    case IRidezurezirGame::IID:
        return static_cast<IRidezurezirGame*>(this);
    default:
        return nullptr;
    }
}

// ---- level-dependent settings

bool GameServer::init()
{
    aiLevel = false;
    delayBeforeStartingGame = roundDelayBeforeStartingGame = 0.0f;
    nrOfPlayers = 0;
    allPlayerCount = 0;
    maxNrOfPlayers = 16;
    createdPlayerCount = 0;
    setGameState(kv::game::GameState::BeforeRound);
    spawnWaveTime = spawnWaveTimeReload = 5.0f;
    timeLimit = 0;
    scoreLimit = 0;
    spawnPlayers = spawnWaves = true;
    spawnDelay = 3.0f;
    waveClock = 0.0f;
    timeToNextWave = 20.0f;
    timeBeforeRestartMap[0] = timeBeforeRestartMap[1] = 10.0f;
    damageForBeingOutSideWorld = 2.5f;
    return true;
}

void GameServer::setGameState(i32 state)
{
    const bool changed = state != gameState;
    gameState = state;
    sendToAll(false, [this, state](u8 id) { messages().postGameState(id, state); });
    if (changed) serverMenuHost().hostStateChanged();
}

// ---- the frame

bool GameServer::detachAllPlayers()
{
    serverRuleHooks().gameEnded();
    return Game::detachAllPlayers();
}

void GameServer::update(i32 ticks, f32 tickLength)
{
    if (ticks > MaxTicksPerUpdate) ticks = 1;
    // One long frame (a level load) is capped quietly; a second in a row means the server
    // runs behind, which is said once.
    cappedFrames = ticks > MaxCatchUpTicks ? cappedFrames + 1 : 0;
    if (cappedFrames > 0)
    {
        if (cappedFrames == 2 && !catchUpCapLogged)
        {
            KV_LOG_PROGRESS << "The server runs behind: " << ticks << " ticks fell due in one frame, "
                            << MaxCatchUpTicks << " run: the game slows down";
            catchUpCapLogged = true;
        }
        ticks = MaxCatchUpTicks;
    }
    applyBufferedInputs(ticks);
    updateConnections();
    // The trim comes before the ticks, not after the transmit: only then does it bound what a
    // client's queue hands this frame's ticks to its four newest inputs.
    trimInputQueues();
    for (i32 i = 0; i < ticks; ++i)
        simulateFrame(tickLength);
    collectStateChanges();
    requests->polls().tick(tickLength);

    // The clock counts from the server's creation, so the first frame is one frame long.
    const f64 now = getTime();
    lastFrameTime = f32(now - lastFrameClock);
    lastFrameClock = now;
    updateConnectionTimers(lastFrameTime);
    transmit(lastFrameTime);

    // The server's own players' inputs went into their action queues.
    for (auto& [id, queue] : playerInputQueues)
        if (queue) queue->clear();

    for (auto it = pendingRemovalPlayers.begin(); it != pendingRemovalPlayers.end();)
    {
        if ((*it)->isAlive())
        {
            ++it;
            continue;
        }
        KVPlayer* player = *it;
        it = pendingRemovalPlayers.erase(it);
        removePlayer(player);
    }
}

// ---- transport forwards

f32 GameServer::getPacketDropRatio()
{
    return netServer ? netServer->getLossFraction() : 0.0f;
}

void GameServer::setPacketDropRatio(f32 ratio)
{
    if (netServer) netServer->setLossFraction(ratio);
}

i32 GameServer::getTransportClock()
{
    return netServer ? i32(netServer->getTime()) : 0;
}

void GameServer::disconnect()
{
    stopServer();
}

// ---- settings with a rule

void GameServer::setTimeBeforeRestartMap(f32 seconds)
{
    f32 v = seconds;
    if (!(v < 30.0f))
        v = 30.0f;
    else if (v < 1.0f)
        v = 1.0f;
    timeBeforeRestartMap[0] = timeBeforeRestartMap[1] = v;
}

void GameServer::setPlayerScale(f32 factor)
{
    playerScale = factor;
    Game::setMaxNrOfPlayers(i32(f32(maxNrOfPlayers) * factor));
}

void GameServer::setBandwidthChokeLimit(i32 bytesPerSecond)
{
    bandwidthChokeLimit = bytesPerSecond;
    applyBandwidthChokeLimit();
}

// ---- client rates

ServerClient& GameServer::addClient(u8 connectionId)
{
    ServerClient& client = clients[connectionId];
    if (!client.endpoint) client.endpoint = std::make_unique<net::NetStreamConnection>(net::LinkSide::Server);
    client.endpoint->setConnection(connectionId);
    return client;
}

ServerClient* GameServer::findClient(u8 connectionId)
{
    auto it = clients.find(connectionId);
    return it == clients.end() ? nullptr : &it->second;
}

void GameServer::objectCreatedOnConnection(u32 connectionId, u16 netId)
{
    if (connectionId > 0xFF) return;
    if (ServerClient* client = findClient(u8(connectionId))) client->createdObjects.insert(netId);
}

void GameServer::resyncConfirmed(u32 connectionId)
{
    if (connectionId > 0xFF) return;
    // The client took the ids of a restarted level: its ghosts flow again.
    if (ServerClient* client = findClient(u8(connectionId)))
        client->resyncConfirmed = client->ghostingEnabled = true;
}

void GameServer::releaseClientEndpoints()
{
    clients.clear();
}

bool GameServer::setClientConnectionType(u8 connectionId, ConnectionType type)
{
    ServerClient* client = findClient(connectionId);
    if (!client || !client->endpoint || type == net::CTNumTypes) return false;
    if (type > maxAllowedConnectionType) type = maxAllowedConnectionType;
    net::NetStreamConnection& endpoint = *client->endpoint;
    endpoint.setConnectionType(type);
    const net::ConnectionTypeRow& row = net::connectionTypeRow(type);
    endpoint.packetRate = i32(row.serverPacketsPerSecond);
    endpoint.packetSizeBytes = i32(row.serverPacketBytes);
    applyBandwidthChokeLimit();
    return true;
}

bool GameServer::setMaxAllowedConnectionType(ConnectionType type)
{
    if (type == net::CTNumTypes) return false;
    maxAllowedConnectionType = type;
    std::vector<u8> lowered;
    for (auto& [id, client] : clients)
        if (client.endpoint && client.endpoint->getConnectionType() > type) lowered.push_back(id);
    for (u8 id : lowered)
        setClientConnectionType(id, type);
    return true;
}

void GameServer::applyBandwidthChokeLimit()
{
    if (bandwidthChokeLimit == 0 || clients.empty()) return;
    i64 sum = 0;
    for (auto& [id, client] : clients)
        if (client.endpoint) sum += i64(client.endpoint->packetSizeBytes) * client.endpoint->packetRate;
    if (sum <= bandwidthChokeLimit) return;
    const i32 share = bandwidthChokeLimit / i32(clients.size());
    for (auto& [id, client] : clients)
    {
        net::NetStreamConnection* endpoint = client.endpoint.get();
        if (!endpoint || endpoint->packetRate <= 0) continue;
        if (f64(endpoint->packetSizeBytes) * f64(endpoint->packetRate) <= f64(share)) continue;
        const i32 size = i32(f64(share) / f64(endpoint->packetRate));
        if (size > MinChokedPacketBytes)
        {
            endpoint->packetSizeBytes = size;
            continue;
        }
        if (endpoint->packetRate <= MinChokedPacketRate) continue;
        endpoint->packetRate = std::max(endpoint->packetRate - PacketRateStep, MinChokedPacketRate);
        messages().postPacketRate(id, u8(endpoint->packetRate));
    }
}
} // namespace kv::session
