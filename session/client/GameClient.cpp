// The game client object: identity, connection, the frame and its receive and transmit
// passes, the wait for a restarting server and the local player's actions. The server's
// messages and chat are in GameClientMessages.cpp, the world the frame step acts on in
// GameClientWorld.cpp.
#include "session/client/GameClient.h"

#include "session/ConnectionFigures.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "game/networkables/NetworkableBase.h"
#include "input/PlayerInputSnapshot.h"
#include "net/BitStream.h"
#include "net/NetClient.h"
#include "net/TransportPacket.h"
#include "net/replication/ChatManager.h"
#include "net/replication/ClientRequests.h"
#include "net/replication/EventManager.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/PlayerActionManager.h"
#include "net/replication/StandardStreamManagers.h"
#include "net/replication/VoteMessages.h"
#include "session/SessionModule.h"
#include "session/client/ClientServices.h"
#include "session/client/GameClientWorld.h"
#include "session/server/ServerRuleHooks.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/PlayerManager.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// The game state a disconnected client shows.
constexpr i32 DisconnectedGameState = 6;
// The game clock in update advances only in this state.
constexpr i32 PlayingGameState = 1;
// Used both for the updates run while createPlayer waits and as the step length when corrected
// actions are replayed, so changing it changes the replayed movement too.
constexpr f32 CreatePlayerTickSeconds = 1.0f / 30.0f;
constexpr u32 CreatePlayerSleepMs = 10;
// The objects an explosion reaches, and how hard it throws a soldier.
constexpr u32 ExplosionQueryFlags = 0x2000000;
// A fixed horizontal speed: the throw does not weaken with distance from the centre.
constexpr f32 ExplosionThrow = 11.0f;
constexpr f32 ExplosionLift = 7.0f;
// Below this squared horizontal distance the soldier counts as straight above or below the centre,
// which keeps the scaling from dividing by zero.
constexpr f32 ExplosionEpsilon = 1.1920929e-07f;
// What the player is shown when the connection ended without a reason of the server's.
constexpr const char* LostConnectionMessage = "DISCONNECTED_FROM_SERVER";
} // namespace

// The factory is in force only while the constructor runs, so the connection builds its managers
// from the standard set. The static casts in messages(), chat() and actions() depend on that. If
// the allocation fails the pointer is empty, and the caller has to test it.
std::unique_ptr<net::NetStreamConnection> makeStreamConnection(net::LinkSide side)
{
    net::ScopedStreamManagerFactory managers(&net::standardStreamManagers());
    return std::unique_ptr<net::NetStreamConnection>(new (std::nothrow) net::NetStreamConnection(side));
}

namespace
{
// The menu page of a transport event that ends the connection; -1 for other events.
i32 menuPageOfEvent(u32 event)
{
    // Page 0 means that the connection ended without a page of its own: receivePass keeps only
    // pages above 0, and disconnect turns 0 into page 1.
    switch (event)
    {
    case net::NetTimeOut:
    case net::NetDisconnected:
        return 0;
    case 19:
        return 3;
    case 20:
        return 2;
    case 21:
        return 4;
    case net::NetBanned:
        return 5;
    case 26:
        return 8;
    case 27:
        return 9;
    default:
        return -1;
    }
}

// The message the player is shown when the server ended the connection with the event's
// reason; null for a reason that has none.
const char* disconnectMessageOfEvent(u32 event)
{
    // Null leaves the choice to receivePass, which falls back to the general lost-connection text.
    switch (event)
    {
    case 21:
        return "KICKED_FROM_SERVER";
    case net::NetBanned:
        return "BANNED_FROM_SERVER";
    default:
        return nullptr;
    }
}

// The connect result of a transport's refusal.
i32 connectResultOf(u32 transportResult)
{
    // Results not listed here, whatever their cause, reach the caller as ConnectFailed.
    switch (transportResult)
    {
    case net::NetWrongPassword:
        return ConnectWrongPassword;
    case net::NetVersionTooOld:
        return ConnectVersionTooOld;
    case net::NetVersionTooNew:
        return ConnectRefused;
    case net::NetServerFull:
        return ConnectServerFull;
    default:
        return ConnectFailed;
    }
}
} // namespace

const char* connectionStateName(i32 state)
{
    static const char* const names[] = {"Connected", "ConnectionProblem", "Send Buffer overflow",
                                        "Connecting", "Not connected"};
    // The state is the index, so the order of the table has to follow the state values. Anything
    // outside 0 to 4 gives an empty string instead of a read past the table.
    return state >= 0 && state < 5 ? names[state] : "";
}

IGameClient* gameClientOf(kv::game::IGame* game)
{
    // The console members use the null answer to tell that the current game is no client.
    return queryInterfaceAs<IGameClient>(game);
}

GameClient::GameClient() : world(std::make_unique<GameClientWorld>(*this))
{
    // The message types are registered before any connection can read or post one. The ghost hooks
    // then point at this object until the destructor clears them.
    net::registerNetMessageTypes();
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        descriptors->reset();
    net::setGhostControlHooks(this);
    // Without this the first update would measure its frame from the field's start value instead
    // of from now.
    lastUpdateTime = getTime();
}

// The order matters: the connection goes first, as it refers to the local player, then the
// registry and player manager entries, and the players themselves last.
GameClient::~GameClient()
{
    // Returns at once when there is no transport, so destroying an unconnected client does not
    // change the menu page.
    disconnect(1);
    net::setGhostControlHooks(nullptr);
    // The registry keeps plain pointers to the replication parts that go with the client.
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
    {
        // Networkables with id 0 hold no entry in the registry and are skipped.
        for (auto& [id, networkable] : playerNetworkables)
            if (networkable && networkable->getNetworkId() != 0)
                descriptors->unregister(networkable->getNetworkId());
        for (auto& global : globalNetworkables)
            if (global && global->getNetworkId() != 0) descriptors->unregister(global->getNetworkId());
    }
    if (world::IPlayerManager* players = world::playerManager())
    {
        // Cleared only if the manager still names this client's player, so a local player set by
        // someone else stays.
        if (localPlayer && players->getLocalPlayer() == localPlayer) players->setLocalPlayer(nullptr);
        for (auto& [id, player] : remotePlayers)
            players->removePlayer(player);
        if (localPlayer) players->removePlayer(localPlayer);
    }
    // The manager has let go of the players by now; this drops the references the client itself
    // holds.
    for (auto& [id, player] : remotePlayers)
        player->release();
    if (localPlayer) localPlayer->release();
    for (auto& [id, queue] : playerInputQueues)
        delete queue;
    playerInputQueues.clear();
}

u32 GameClient::release()
{
    // The count is copied first because the member no longer exists after delete.
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

// No reference is added, so a caller must not release what it gets here. The casts pick the base a
// given id stands for; with several interface bases the addresses can differ, so an id must stay
// paired with its cast.
IBase* GameClient::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case kv::game::IGame::IID:
        return static_cast<kv::game::IGame*>(this);
    case IGameClient::IID:
    case IRidezurezirGame::IID:
        return static_cast<IRidezurezirGame*>(static_cast<IGameClient*>(this));
    default:
        return nullptr;
    }
}

// ---- Game

bool GameClient::init()
{
    nrOfPlayers = 0;
    createdPlayerCount = 0;
    allPlayerCount = 0;
    maxNrOfPlayers = PlayerLimit;
    gameTime = 0.0;
    return true;
}

bool GameClient::detachAllPlayers()
{
    // The level's scripts ran on this copy of it too (an AI level's, the AI's): what they made
    // goes, and the next game's scripts make their own.
    serverRuleHooks().gameEnded();
    return Game::detachAllPlayers();
}

bool GameClient::startLevel()
{
    // The path is cleared by disconnect, so a level cannot be started again from a connection that
    // has ended.
    if (levelPath.empty()) return false;
    const bool loaded = loadLevel(levelPath, gameModeScript, "join");
    registerLevelNetworkables();
    return loaded;
}

// The client does not make the player itself. It posts a request and runs its own updates until
// the server's answer has set localPlayer, then returns the id. AI players, a client without a
// connection and a full game get -1 and nothing is sent.
i32 GameClient::createPlayer(const std::string& name, i32 team, rend::IRenderView* view, const Vec3& position,
                             bool isAI)
{
    if (isAI || !transport || nrOfPlayers >= maxNrOfPlayers) return -1;
    ++nrOfPlayers;
    // Queued before the request is posted, since the answer is matched to the oldest entry here to
    // find the view to use.
    pendingPlayers.push_back({name, position, view, createdPlayerCount});

    net::PlayerInfoMessage request;
    request.team = u8(team);
    request.setName(name.c_str());
    postMessage(request);

    // The server answers within the connect time-out or not at all.
    const f64 deadline = getTime() + connectTimeoutSeconds;
    // With 0 ticks update receives and sends but simulates nothing. It can also drop the
    // connection, hence the transport test in the condition. With a time-out of 10 seconds and
    // pauses of 10 ms this makes at most about 1000 rounds.
    while (transport && !localPlayer && getTime() < deadline)
    {
        update(0, CreatePlayerTickSeconds);
        if (!localPlayer) clientPlatform().pause(CreatePlayerSleepMs);
    }
    if (!localPlayer)
    {
        // Logged only while the connection stands; if it ended during the wait, that has already
        // been reported on the way out.
        if (transport) KV_LOG_ERROR << "The server did not create the player " << name << " in time";
        // The caller takes its view back: a late answer makes the player without it.
        std::erase_if(pendingPlayers, [&](const PendingPlayerRequest& r) { return r.view == view; });
        return -1;
    }
    return localPlayer->getPlayerId();
}

// Makes the player in the player manager under the server's id, gives it the view of the oldest
// pending request and sets up its input queue. Null means that nothing was kept.
KVPlayer* GameClient::createLocalPlayer(u8 id, const std::string& name)
{
    world::IPlayerManager* players = world::playerManager();
    KVPlayer* p = players ? KVPlayer::from(players->createPlayer(KVPlayer::ClassId, name, id)) : nullptr;
    if (!p) return nullptr;
    // Empty when the request was withdrawn after its time-out; the player is then made without a
    // view.
    if (!pendingPlayers.empty())
    {
        rend::IRenderView* view = pendingPlayers.front().view;
        pendingPlayers.pop_front();
        p->setRenderView(view);
        if (GraphicsSide* side = graphicsSide(); side && view)
            view->setFarPlane(side->settings.getViewDistance());
    }
    p->setRespawnDelay(0.0f);
    auto* queue = new (std::nothrow) std::list<io::PlayerInputSnapshot>;
    if (!queue)
    {
        // Undoes the creation on both sides, the manager's entry and the reference held here, so
        // no half-built player remains.
        players->removePlayer(p);
        p->release();
        return nullptr;
    }
    // The map owns its queues. For an id not seen before operator[] makes a null entry, and
    // deleting null does nothing; for a reused id the old queue is freed before it is replaced.
    delete playerInputQueues[id];
    playerInputQueues[id] = queue;
    ++createdPlayerCount;
    return p;
}

void GameClient::handleCollision(IObject* projectile, IObject* other, const Vec3& speed, i32 a, i32 b, i32 c,
                                 i32 d)
{
    world->handleCollision(projectile, other, speed, a, b, c, d);
}

// On the client an explosion only throws soldiers. The unnamed parameters are not used here, and
// the excluded armour's owner is not thrown.
void GameClient::handleExplosion(const Vec3& centre, f32 radius, i32, f32, i32, world::IArmor* excluded, i32,
                                 i32, f32, IObject*, f32, bool)
{
    world::IObjectManager* objects = world::objectManager();
    if (!objects) return;
    std::vector<IObject*> near;
    world::ObjectFlagFilter filter(ExplosionQueryFlags);
    objects->getObjectsInSphere(&centre, radius, &near, &filter);
    for (IObject* o : near)
    {
        auto* armor =
            interfaceCast<world::IArmor>(o->getComponent(world::ComponentId::Armor, world::IArmor::IID));
        const Vec3* at = o->getAbsolutePosition();
        // The flag filter gives candidates only: an object must also have armour and a position
        // and be a soldier.
        if (!armor || armor == excluded || !at || !GameClientWorld::isSoldierObject(o)) continue;
        const Vec3 d(centre.x - at->x, centre.y - at->y, centre.z - at->z);
        // Measured again to the object's position, so one at exactly the radius or beyond is left
        // out.
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= radius) continue;
        world::IPhysicsNode* node = world::physics::physicsNodeOf(o);
        if (!node) continue;
        // Thrown away from the centre and upwards.
        const f32 horizontal = d.x * d.x + d.z * d.z;
        // Scales the horizontal offset to length 1. With the centre at (0, 0, 0) and a soldier at
        // (3, 1, 4), d is (-3, -1, -4), horizontal is 25 and scale 0.2, so the velocity is (6.6,
        // 7, 8.8). Straight above the centre the scale is 0 and the soldier only goes up, (0, 7,
        // 0).
        const f32 scale = horizontal < ExplosionEpsilon ? 0.0f : 1.0f / std::sqrt(horizontal);
        node->setVelocity(Vec3(-ExplosionThrow * d.x * scale, ExplosionLift, -ExplosionThrow * d.z * scale));
    }
}

void GameClient::showImpactEffect(IObject* first, IObject* second, const Vec3& velocity, const Vec3& normal,
                                  const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial)
{
    world->showImpactEffect(first, second, velocity, normal, contactOffset, firstMaterial, secondMaterial);
}

void GameClient::setArtilleryTarget(i32 objectId)
{
    world->vehicles().viewTarget(objectId, messages());
}

bool GameClient::destroyObjects(IObject* object)
{
    // An object with a networkable is replicated from the server, so a local request must not
    // remove it.
    if (!object || net::networkableOf(object)) return false;
    return destroyRequestedObject(object);
}

void GameClient::requestKit(i32, i32 kit)
{
    net::KitSelectionMessage request;
    request.value = u8(kit);
    postMessage(request);
}

bool GameClient::changePlayerName(const std::string& name)
{
    // The name is not changed here, only asked for, and asking for the present name sends nothing.
    // Before the local player exists the message keeps its default player id.
    if (!transport || (localPlayer && localPlayer->getName() == name)) return false;
    net::PlayerNameChangeMessage change;
    change.setName(name.c_str());
    if (localPlayer) change.playerId = u8(localPlayer->getPlayerId());
    postMessage(change);
    return true;
}

void GameClient::setPlayerTeam(IPlayer* player, i32 team)
{
    if (!player) return;
    net::postTeamChange(messages(), player == localPlayer, team);
}

void GameClient::setSpawnSelection(IPlayer* player, i32 group, i32 kit)
{
    // Only the server keeps the choice (a round reset clears it there), so the spawn screen
    // asks again until the player lives.
    if (!player || player != localPlayer) return;
    net::postSpawnSelection(messages(), true, group, u8(kit));
}

void GameClient::setPlayerSpawnGroup(IPlayer* player, i32 group)
{
    // The message carries group and kit together, so the present kit is sent along to keep it
    // unchanged.
    if (player && player == localPlayer) setSpawnSelection(player, group, localPlayer->getKit());
}

void GameClient::setTeam(i32 team)
{
    setPlayerTeam(localPlayer, team);
}

void GameClient::suicide()
{
    net::postSuicide(messages());
}

// ---- connecting and leaving

i32 GameClient::connect(const std::string& host, i32 port, const std::string& password, f32 timeoutSeconds)
{
    // The transport pointer marks a live connection; a second connect is refused until disconnect
    // has cleared it.
    if (transport) return ConnectFailed;
    // Carries out removals still pending from earlier play before objects of the new server can
    // arrive.
    if (world::IObjectManager* objects = world::objectManager()) objects->processRemovals();

    transport = clientPlatform().createTransport();
    if (!transport) return ConnectFailed;
    transport->setTimeout(TransportTimeoutMs);
    // Secure mode exists only on the net library's own client, and it is set before init and
    // connect run. Another transport, such as one from a test platform, is left as it is.
    if (auto* standard = dynamic_cast<net::NetClient*>(transport))
        standard->setSecureMode(secureConnections());
    transport->init(true);

    addHistory("Connecting to server");
    setState(ClientConnecting);
    // Published here because the connect call below runs outside update, which otherwise does the
    // publishing.
    publishState();

    // A password the transport cannot carry fails before anything is sent.
    const u32 result = password.size() > MaxPasswordLength
                           ? u32(net::NetWrongPassword)
                           : transport->connect(host, port, true, password, u32(timeoutSeconds * 1000.0f));
    if (result != net::NetDone)
    {
        // Clearing the pointer lets the next attempt pass the test at the top.
        transport->shutdown();
        transport->release();
        transport = nullptr;
        setState(ClientNotConnected);
        publishState();
        return connectResultOf(result);
    }

    addHistory("Connection ok");
    connection = makeStreamConnection(net::LinkSide::Client);
    if (!connection || !connection->writeStream || !connection->readStream)
    {
        connection.reset();
        KV_LOG_ERROR << "Failed to create clientConnection";
        return ConnectFailed;
    }
    connection->setConnection(0);
    // Kept for createPlayer, which gives the server the same time to answer.
    connectTimeoutSeconds = timeoutSeconds;
    // A type chosen before connecting was only stored. Calling again, now that the connection
    // exists, applies its rates and tells the server; this has to come after the connection is
    // made.
    setConnectionType(ConnectionType(connectionType));
    joined = false;
    lastAckedActionTick = -1;
    serverPort = port;
    setState(ClientConnected);
    publishState();
    // Kept beyond disconnect, because waitForServer probes this address and rejoin joins it.
    // "host" with port 2000 gives "host:2000".
    serverAddress = host + formatString(":%d", port);
    return ConnectOk;
}

// Ends the connection and puts the client back into its unconnected state; without a transport it
// does nothing, so repeated calls are harmless. The connection object is destroyed here, so code
// running inside a read must go through endConnection.
void GameClient::disconnect(i32 menuPage)
{
    if (!transport) return;
    joined = false;
    transport->disconnect(DisconnectReason);
    transport->shutdown();
    transport->release();
    transport = nullptr;
    // While waiting for a restarting server the player stays where he is; waitForServer changes
    // the page if the wait fails.
    if (!waitingForServer) clientMenuHost().goToPage(menuPage ? menuPage : 1);
    if (!disconnectMessage.empty())
    {
        KV_LOG_AT(LogLog) << "The player is shown why the connection ended: " << disconnectMessage;
        clientMenuHost().showMessage(disconnectMessage);
    }
    // Cleared after showing, so the reason of one connection does not turn up at the end of the
    // next.
    disconnectMessage.clear();
    // The player outlives the connection and is detached from it before it is destroyed.
    if (connection) connection->setPlayer(nullptr);
    connection.reset();

    addHistory("Disconnected");
    lastAckedActionTick = -1;
    actionTick = -1;
    joined = false;
    levelPath.clear();
    shownConnectionState = connectionState = ClientNotConnected;
    connectionType = 0;
    setGameState(DisconnectedGameState);
}

void GameClient::setConnectionType(ConnectionType type)
{
    // Checked before the value is used to look up a row of the type table.
    if (type < 0 || type >= net::CTNumTypes) return;
    connectionType = type;
    // The type is already stored, and connect applies it once there is a connection.
    if (!connection) return;
    const net::ConnectionTypeRow& row = net::connectionTypeRow(type);
    connection->setConnectionType(type);
    // Replaces a rate set through setPacketRate with the one of the type's row.
    connection->packetRate = i32(row.clientValue);
    connection->packetSizeBytes = i32(row.clientPacketBytes);
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
    {
        // These times sit in the shared registry, so they apply to the networkables as a whole and
        // not to one link.
        descriptors->interpolationTime = row.interpolationMs;
        descriptors->extrapolationTime = row.extrapolationMs;
    }
    net::ConnectionTypeMessage message;
    message.connectionType = u32(type);
    postMessage(message);
}

// ---- the frame

void GameClient::update(i32 ticks, f32 tickSeconds)
{
    const f64 now = getTime();
    const f64 dt = now - lastUpdateTime;
    lastUpdateTime = now;
    // A negative step, from a clock that went back, is not added, so the game time does not run
    // backwards.
    if (gameState == PlayingGameState && dt >= 0.0)
    {
        gameTime += dt;
        frameTime = f32(dt);
    }

    if (!transport)
    {
        if (waitingForServer) waitForServer(f32(dt));
        // Input gathered without a connection is thrown away, or it would pile up and act on the
        // next game.
        clearInputQueues();
        return;
    }

    receivePass();
    if (joined)
    {
        // After a long stall the client does not catch up tick by tick: it drops the gathered
        // input and simulates a single tick.
        if (ticks > MaxTicksPerUpdate)
        {
            clearInputQueues();
            ticks = 1;
        }
        if (localPlayer)
        {
            checkUnacknowledgedActions();
            // The check above may have disconnected; nothing below may then run.
            if (!transport) return;
        }
        for (i32 i = 0; i < ticks && transport; ++i)
            simulateFrame(tickSeconds);
    }
    transmitPass(ticks, f32(dt));
    publishState();
    clearInputQueues();
}

// Uses the length of the action queue as the measure of the server's silence: queueLocalAction
// adds an entry for each action, and replayPredictedActions drops those the server has
// acknowledged. A long queue shows a warning, a longer one ends the connection.
void GameClient::checkUnacknowledgedActions()
{
    kv::game::PlayerActionQueue* queue = localPlayer->getActionBuffer();
    const size_t unacknowledged = queue ? queue->size() : 0;
    ClientMenuHost& menu = clientMenuHost();
    if (unacknowledged > ProblemActionCount)
    {
        connectionProblem = true;
        if (!menu.isWaiting() && !waitingForServer)
            menu.setCentreMessage(clientText("GAME_MESSAGE_CONNECTION_PROBLEM"));
    }
    else
    {
        // Runs on each check while the queue is short, so the warning disappears as soon as
        // acknowledgements come in again. Other centre texts are cleared with it.
        menu.setCentreMessage(std::wstring());
        connectionProblem = false;
    }
    if (unacknowledged > DroppedActionCount)
    {
        // Set before disconnect, which is where the message is shown and cleared.
        disconnectMessage = LostConnectionMessage;
        disconnect(1);
        showDisconnectTexts();
    }
}

void GameClient::showDisconnectTexts()
{
    clientMenuHost().addGameMessage(clientText("DISCONNECTED_FROM_SERVER"), 0);
    clientMenuHost().setCentreMessage(clientText("GAME_MESSAGE_DISCONNECTED"));
}

void GameClient::endBrokenConnection()
{
    // The server hears the end and lets the player go; nothing more comes from it, so the
    // player is told here and goes back to the menu.
    KV_LOG_AT(LogLog) << "The connection to the server broke: back to menu page 1";
    showDisconnectTexts();
    disconnectMessage = LostConnectionMessage;
    disconnect(1);
}

// While receivePass is running, disconnecting would destroy the connection whose stream and
// managers are still being read further up the call stack. The page is only noted then, and
// receivePass disconnects after its loop.
void GameClient::endConnection(i32 menuPage)
{
    if (receiving)
        deferredMenuPage = menuPage;
    else
        disconnect(menuPage);
}

// Drains the transport, hands each packet to the connection and collects the reasons to leave,
// acting on them only after the loop. The flags are reset first so that a reason from an earlier
// pass does not count.
void GameClient::receivePass()
{
    disconnectRequested = false;
    pendingMenuPage = 0;
    deferredMenuPage = -1;
    receiving = true;
    while (transport && connection && deferredMenuPage < 0)
    {
        // One stream serves all packets, so the remains of the last one are removed before the
        // next is received.
        connection->readStream->clear();
        const u32 event = transport->receiveBitStream(*connection->readStream);
        if (event == net::NetNothingToReceive) break;
        // A packet whose header or sections cannot be read is skipped; only one the connection
        // marks as refused makes the client leave.
        if (event == net::NetDone)
        {
            // A server that sends what only a client sends is left.
            if (connection->readPacketHeader() && !connection->readSections(this) &&
                connection->wasLastPacketRefused())
                disconnectRequested = true;
            continue;
        }
        // This event ends the connection but starts the wait: disconnect leaves the menu page
        // alone, and later updates without a transport run waitForServer.
        if (event == 25)
        {
            waitingForServer = true;
            disconnectRequested = true;
            continue;
        }
        const i32 page = menuPageOfEvent(event);
        if (page < 0) continue;
        disconnectRequested = true;
        // Page 0 does not overwrite an earlier page. Event 21 followed by NetDisconnected still
        // leads to page 4 with the kicked message.
        if (page > 0) pendingMenuPage = page;
        if (const char* message = disconnectMessageOfEvent(event)) disconnectMessage = message;
    }
    receiving = false;
    // A transport event outranks a deferred page, because it brings its own page and message.
    if (deferredMenuPage >= 0 && !disconnectRequested)
    {
        disconnect(deferredMenuPage);
        return;
    }
    if (!disconnectRequested) return;
    if (!waitingForServer)
        KV_LOG_AT(LogLog) << "Disconnected from the server: back to menu page "
                          << (pendingMenuPage ? pendingMenuPage : 1);
    // In a wait the disconnect texts would be misleading, so the centre text is cleared instead.
    if (!clientMenuHost().isWaiting() && !waitingForServer)
        showDisconnectTexts();
    else
        clientMenuHost().setCentreMessage(std::wstring());
    // The server let the player go without a reason of its own, or fell silent: he is told
    // all the same.
    if (disconnectMessage.empty() && !waitingForServer) disconnectMessage = LostConnectionMessage;
    disconnect(pendingMenuPage);
}

// Called back during readSections for each section read; what the manager has just queued is
// handled at once. Popped items belong to this function and are destroyed here after use.
void GameClient::sectionRead(net::StreamManager& manager, bool ok)
{
    if (!ok) return;
    if (&manager == connection->netMessageManager)
    {
        // messages() is asked again each round, because a handler can end the connection.
        while (net::NetMessage* m = messages() ? messages()->popIncomingMessage() : nullptr)
        {
            handleServerMessage(*m);
            net::destroyNetMessage(m);
            // Messages behind the one that ended the connection are no longer handled, and the
            // connection is not touched again.
            if (!connection || deferredMenuPage >= 0) return;
        }
    }
    else if (&manager == connection->chatManager)
    {
        while (net::ChatMessage* line = chat() ? chat()->popIncomingChat() : nullptr)
        {
            handleChatItem(*line);
            net::destroyNetMessage(line);
        }
    }
    else if (&manager == connection->eventManager)
    {
        auto* events = static_cast<net::EventManager*>(connection->eventManager);
        // Finished downloads need no action here; they are popped only to free them.
        while (net::DownloadCompleteEvent* done = events->popCompletedDownload())
            net::destroyNetMessage(done);
    }
}

// Settles the delivery reports first, then writes and sends a packet if one is due. Both can find
// the connection broken; it is then gone, and the function returns without touching it again.
void GameClient::transmitPass(i32 ticks, f32 dt)
{
    if (!transport || !connection) return;
    u32 rtt = 0;
    if (transport->getLastRtt(rtt)) connection->pingMs = i32(rtt);
    bool delivered = false;
    // A report the connection does not accept means both ends no longer agree on what was sent, so
    // the connection is given up.
    while (transport->popDelivery(delivered))
        if (!connection->notifyPacketDelivery(&delivered))
        {
            endBrokenConnection();
            return;
        }

    connection->sendTimer -= dt;
    // Connection type 0 sends by the timer alone; the other types also send in each update that
    // has a tick. While createPlayer waits the ticks are 0, so there the timer decides for every
    // type.
    const bool due = connection->sendTimer <= 0.0f || (ticks >= 1 && connection->getConnectionType() != 0);
    if (due)
    {
        // A rate of 20 gives 0.05 seconds to the next packet, and a rate of 0 or less falls back
        // to one packet a second instead of dividing by zero. Time overrun is not carried over.
        connection->sendTimer = connection->packetRate > 0 ? 1.0f / f32(connection->packetRate) : 1.0f;
        if (!connection->transmit())
        {
            endBrokenConnection();
            return;
        }
        // An empty packet is not sent, and the state stays as it was.
        if (connection->writeStream->getByteSize() > 0)
        {
            const u32 sent = transport->sendBitStream(connection->writeStream, 0);
            if (sent == net::NetDone)
            {
                connection->sendBlocked = false;
                // The first packet that goes out again also ends a connection problem shown for a
                // full window.
                setState(ClientConnected);
            }
            else if (sent == net::NetWindowFull)
            {
                // A full window is taken as a passing problem: the state changes but the
                // connection stays.
                connection->sendBlocked = true;
                setState(ClientConnectionProblem);
                transport->flush();
                return;
            }
        }
    }
    transport->flush();
}

// Runs once per update after the server announced its restart. The first step of a new probe
// reports Idle, which starts it; it then reports Waiting until an answer leads to the rejoin or a
// failure to the menu.
void GameClient::waitForServer(f32 dt)
{
    if (!serverProbe) serverProbe.reset(clientPlatform().createWaitProbe());
    if (!serverProbe) return;
    switch (serverProbe->step(dt))
    {
    case IServerWaitProbe::Idle:
        // If the start fails, the socket probe's next step reports SendFailed, so the wait ends in
        // the following update.
        if (!serverAddress.empty() && !serverProbe->start(serverAddress, WaitForServerSeconds))
            KV_LOG_ERROR << "Wait for server failed.";
        break;
    case IServerWaitProbe::Waiting:
        clientMenuHost().setWaiting(true);
        break;
    case IServerWaitProbe::Answered:
        // The wait is closed before the rejoin, so a later update does not ask for a second one.
        waitingForServer = false;
        serverProbe.reset();
        clientMenuHost().rejoin(serverAddress);
        break;
    case IServerWaitProbe::TimedOut:
    case IServerWaitProbe::SendFailed:
        waitingForServer = false;
        serverProbe.reset();
        // This is the page change that disconnect held back while the wait was on.
        clientMenuHost().goToPage(1);
        break;
    }
}

void GameClient::setState(i32 state)
{
    // Only notes the state; the name shown changes at the next publishState, so several changes
    // within one frame show as the last one.
    connectionState = state;
}

void GameClient::publishState()
{
    if (connectionState == shownConnectionState) return;
    stateName = connectionStateName(connectionState);
    shownConnectionState = connectionState;
}

void GameClient::addHistory(const std::string& line)
{
    messageHistory.scrollStringList(line);
}

void GameClient::clearInputQueues()
{
    // The queues are emptied but kept, since they live as long as their map entry.
    for (auto& [id, queue] : playerInputQueues)
        if (queue) queue->clear();
    world->clearInputs();
}

// ---- transport forwards

f32 GameClient::getPacketDropRatio()
{
    return transport ? transport->getLossFraction() : 0.0f;
}

void GameClient::setPacketDropRatio(f32 ratio)
{
    if (transport) transport->setLossFraction(ratio);
}

i32 GameClient::getTransportClock()
{
    return transport ? i32(transport->getTime()) : 0;
}

bool GameClient::getNetworkStatistics(net::ConnectionStatistics& out)
{
    // Without a transport the result is false and the output is left untouched.
    return transport && transport->getStatistics(out);
}

void GameClient::collectNetworkStatistics(kv::GameStatistics& out)
{
    out.isClient = true;
    out.clientTime = f32(gameTime);
    net::ConnectionStatistics s;
    // The link figures are filled in only when the transport has statistics; otherwise they stay
    // as the caller passed them.
    if (getNetworkStatistics(s)) out.clientLink = connectionFigures(0, s);
}

void GameClient::setNetworkStatsGatheringEnabled(bool on)
{
    if (transport) transport->setStatisticsEnabled(on);
}

bool GameClient::getNetworkStatsGatheringEnabled()
{
    return transport && transport->isStatisticsEnabled();
}

void GameClient::setPacketRate(f32 packetsPerSecond)
{
    if (connection) connection->packetRate = i32(packetsPerSecond);
}

f32 GameClient::getPacketRate()
{
    return connection ? f32(connection->packetRate) : 0.0f;
}

void GameClient::setAlwaysInScope(u8, u16 networkId)
{
    // The client has one link: the connection id is not read.
    auto* ghosts = connection ? dynamic_cast<net::GhostManager*>(connection->ghostManager) : nullptr;
    if (ghosts) ghosts->addOwnedId(networkId);
}

// ---- votes and administration

bool GameClient::voteMap(u8 map)
{
    net::PollVoteMessage vote;
    vote.choice = map;
    // The kind tells the polls apart, 0 for the map, 1 for a kick and 2 for a kick by the team;
    // the choice is a map index or a player id accordingly.
    vote.kind = 0;
    return messages() && postMessage(vote);
}

bool GameClient::voteKickPlayer(u8 playerId)
{
    net::PollVoteMessage vote;
    vote.choice = playerId;
    vote.kind = 1;
    return messages() && postMessage(vote);
}

bool GameClient::voteKickTeamPlayer(u8 playerId)
{
    net::PollVoteMessage vote;
    vote.choice = playerId;
    vote.kind = 2;
    return messages() && postMessage(vote);
}

bool GameClient::voteKickPlayerByName(const std::string& name)
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* p = players ? players->findPlayer(name) : nullptr;
    // The name is looked up among the players this client knows, and the vote travels as an id. An
    // unknown name sends nothing and gives false.
    return p && voteKickPlayer(u8(p->getPlayerId()));
}

bool GameClient::voteKickTeamPlayerByName(const std::string& name)
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* p = players ? players->findPlayer(name) : nullptr;
    return p && voteKickTeamPlayer(u8(p->getPlayerId()));
}

bool GameClient::execRemoteCommand(const std::string& command)
{
    if (!isRemoteAdminEnabled() || !connection || !messages()) return false;
    net::AdminCommandMessage message;
    // At most the first 8 characters of the password go into the message. If the message cannot
    // take the command, nothing is posted.
    if (!message.set(remoteAdminPassword.substr(0, 8).c_str(), command.c_str())) return false;
    return postMessage(message);
}

// ---- messages and managers

bool GameClient::postMessage(const net::NetMessage& message)
{
    net::NetMessageManager* manager = messages();
    // False without a connection, so callers may post without testing for one first.
    return manager && manager->postMessage(message);
}

net::NetMessageManager* GameClient::messages() const
{
    return connection ? static_cast<net::NetMessageManager*>(connection->netMessageManager) : nullptr;
}

net::ChatManager* GameClient::chat() const
{
    return connection ? static_cast<net::ChatManager*>(connection->chatManager) : nullptr;
}

net::PlayerActionManager* GameClient::actions() const
{
    return connection ? static_cast<net::PlayerActionManager*>(connection->playerActionManager) : nullptr;
}

// ---- players

KVPlayer* GameClient::findPlayer(u8 playerId)
{
    // The local player is kept apart from remotePlayers, so he is compared first.
    if (localPlayer && localPlayer->getPlayerId() == playerId) return localPlayer;
    auto it = remotePlayers.find(playerId);
    return it == remotePlayers.end() ? nullptr : it->second;
}

std::vector<KVPlayer*> GameClient::knownPlayers() const
{
    // The pointers carry no reference of their own and are good only while the client keeps the
    // players.
    std::vector<KVPlayer*> all;
    if (localPlayer) all.push_back(localPlayer);
    for (auto& [id, player] : remotePlayers)
        all.push_back(player);
    return all;
}

// ---- the local player's actions

void GameClient::queueLocalAction(const net::PlayerAction& action)
{
    if (!localPlayer) return;
    kv::game::PlayerActionQueue* queue = localPlayer->getActionBuffer();
    if (!queue) return;
    // append gives the action its sequence number, and the copy sent to the server carries the
    // same number, so an acknowledgement can name the stored entry. An action the queue does not
    // take is not sent either.
    const kv::game::PlayerActionEntry* stored = queue->append({action, 0});
    if (!stored) return;
    actionTick = stored->sequence;
    net::PlayerAction numbered = stored->action;
    numbered.sequence = stored->sequence;
    if (net::PlayerActionManager* manager = actions()) manager->pushAction(numbered);
}

bool GameClient::simulateFrame(f32 tickSeconds)
{
    ++simulatedTicks;
    // The local world moves first, so the distances to remote objects are measured from the new
    // position.
    world->simulate(tickSeconds);
    updateRemoteNetworkables();
    return true;
}

bool GameClient::correctControlObject(net::BitStream* stream, u16 networkId, i32 actionSequence)
{
    return replayPredictedActions(stream, networkId, actionSequence, 0, CreatePlayerTickSeconds);
}

// Takes the server's acknowledgement, drops the actions it covers and runs the rest again on the
// corrected object, so the local player does not jump back by the delay of the link. The stream
// and the second number are not read.
bool GameClient::replayPredictedActions(net::BitStream*, u16 networkId, i32 acknowledgedTick, i32,
                                        f32 tickSeconds)
{
    lastAckedActionTick = acknowledgedTick;
    kv::game::PlayerActionQueue* queue = localPlayer ? localPlayer->getActionBuffer() : nullptr;
    if (!queue) return true;
    if (!queue->empty() && acknowledgedTick >= queue->front().sequence) queue->dropBefore(acknowledgedTick);

    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    IObject* object = descriptors ? descriptors->getObject(networkId) : nullptr;
    // Without prediction there is nothing to replay, but the queue has been trimmed above, which
    // checkUnacknowledgedActions depends on.
    if (!object || !clientsidePrediction || queue->empty()) return true;

    // The front entry is the acknowledged one, already part of the server's state. With 10 to 14
    // queued and 12 acknowledged, 12 is taken off here and 13 and 14 are replayed.
    queue->takeFront();
    world->replayActions(object, *queue, tickSeconds);
    return true;
}

// Predicts the replicated objects up to the transport's clock, leaving out those the local player
// controls, and marks distant ones as far. The player's own object is dealt with at the end.
void GameClient::updateRemoteNetworkables()
{
    if (!localPlayer) return;
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (!descriptors) return;
    const u32 now = transport ? transport->getTime() : 0;
    IObject* controlled = localPlayer->getVehicle();
    IObject* entry = localPlayer->getSecondaryObject();
    const Vec3* at = controlled ? controlled->getAbsolutePosition() : nullptr;
    const Vec3 centre = at ? *at : Vec3{};
    // Squared once so the loop needs no square root. With a distance of 100 the limit is 10000; an
    // object 60 and 80 away on two axes gives exactly 10000 and is not yet far.
    const f32 farSquared = clientsideSleepingPhysicsDist * clientsideSleepingPhysicsDist;
    for (auto& [id, descriptor] : descriptors->getDescriptorMap())
    {
        auto* lead = descriptor ? dynamic_cast<net::NetworkableBase*>(descriptor->lead()) : nullptr;
        // The lead networkable decides for the whole descriptor: if it is not ghosted, none of its
        // entries is predicted.
        if (!lead || !lead->isGhosted()) continue;
        for (auto& entryList : descriptor->entries)
            for (net::INetworkable* n : entryList)
            {
                auto* base = queryInterfaceAs<net::INetworkablePrediction>(n);
                IObject* owner = base ? base->getOwnerObject() : nullptr;
                // The controlled object and the secondary one follow the local player's own
                // actions; predicting them here as well would work against that.
                if (!base || (owner && (owner == controlled || owner == entry))) continue;
                bool far = false;
                const Vec3* position = owner ? owner->getAbsolutePosition() : nullptr;
                if (clientsideSleepingPhysics && position)
                {
                    const Vec3 d(position->x - centre.x, position->y - centre.y, position->z - centre.z);
                    far = d.x * d.x + d.y * d.y + d.z * d.z > farSquared;
                }
                // Set on every pass, also to false, so objects wake again when they come near or
                // when the sleeping option is turned off. It precedes predict, so the prediction
                // sees the present value.
                base->setFar(far);
                base->predict(now);
            }
    }
    net::INetworkable* ownNetworkable = net::networkableOf(controlled);
    auto* own = ownNetworkable ? queryInterfaceAs<net::INetworkablePrediction>(ownNetworkable) : nullptr;
    // A dead player sends no movement for his object, so it is predicted like a remote one.
    if (!localPlayer->isAlive() && own) own->predict(now);
    // A predicted local soldier also runs its own prediction.
    if (own && GameClientWorld::isSoldierObject(controlled) && descriptors->specialPredictActive)
        own->predict(now);
}
} // namespace kv::session
