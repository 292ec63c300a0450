// A client joining the game server: its player with a server-side view, the hand-over of
// the game after the join validation (level info, client id, map list, the world's objects
// and players, the global networkables, welcome lines, settings), the ready answer with
// the clock, and the settings the server sends again when they change.
#include "session/server/GameServer.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectMessages.h"
#include "session/server/EndpointServerMessages.h"
#include "session/server/ServerServices.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/WorldEnvironment.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// The server always runs the game type of a hosted game.
constexpr u32 HostedGameType = 2;
// A remote player's view only serves the ghost scoping.
constexpr f32 RemoteViewAspect = 0.75f;

// The view a remote player is scoped with; null when none can be made.
rend::IRenderView* makeRemoteView()
{
    // The caller owns the reference returned and has to release it after handing the view to the
    // player.
    auto* view = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
    if (!view) return nullptr;
    view->setAspect(RemoteViewAspect);
    view->setFarPlane(GameServer::viewDistance());
    view->setViewport(0, 0, 1, 1);
    return view;
}
} // namespace

// Installed messages take precedence; otherwise the server's own are made on first use and kept.
// Ask again for each use instead of storing the reference, as the answer changes once others are
// installed.
ServerMessages& GameServer::messages()
{
    if (serverMessagesInstalled()) return serverMessages();
    if (!ownMessages) ownMessages = std::make_unique<EndpointServerMessages>(*this);
    return *ownMessages;
}

bool GameServer::joinClient(u8 connectionId, const std::string& name, i32 team)
{
    ServerClient* client = findClient(connectionId);
    // One player a connection: a second join changes nothing.
    if (client && client->endpoint && client->endpoint->getPlayer())
    {
        KV_LOG_AT(LogWarning) << "Connection " << i32(connectionId) << " already has a player";
        return false;
    }
    // A team the level does not have: the balance chooses.
    if (team < 0 || team > TeamCount) team = 0;
    const Vec3 camera = world::worldEnvironment().getBeforeSpawnCameraPosition(team);
    const Vec3 rotation{};
    // The connection id is passed on to become the player's id. sendWorldState finds the joining
    // player by comparing the two, and trimInputQueues looks him up the same way.
    KVPlayer* p = createPlayerWithCamera(name, team, connectionId, &camera, &rotation, false);
    if (!p)
    {
        // A client without a player is of no use to the game, so the connection goes too.
        dropClient(connectionId, DropReason::Disconnected);
        return false;
    }
    rend::IRenderView* view = makeRemoteView();
    // A person may still join without a view, unlike a bot, for whom createUnspawnedBot gives up.
    if (!view) KV_LOG_ERROR << "Failed to create renderview for remote Player";
    p->setRenderView(view);
    if (view) view->release();
    p->setRemote(true);
    if (!client || !client->endpoint)
    {
        KV_LOG_ERROR << formatString("Connection %d not found.", i32(connectionId));
        return true;
    }
    // From here on a second join on this connection is refused by the check at the top.
    client->endpoint->setPlayer(p);
    // His camera is his control object until he spawns: its updates acknowledge his inputs.
    markControlledInScope(p, p->getVehicle(), true);
    // The ready answer may arrive before the player exists. clientReady then only sets the flag,
    // and the player is marked joined here, so either order works.
    if (client->ready) p->setJoined(true);
    showJoinedTeam(p);
    KV_LOG_AT(LogLog) << "Player " << p->getName() << " joined on connection " << i32(connectionId)
                      << " on team " << p->getTeam();
    return true;
}

void GameServer::createUnspawnedAIPlayer(const std::string& name, i32 team)
{
    createUnspawnedBot(name, team);
}

i32 GameServer::createUnspawnedBot(const std::string& name, i32 team)
{
    rend::IRenderView* view = makeRemoteView();
    // The view is made before the player, so a failure leaves no half-made bot behind; -1 tells
    // the caller there is none.
    if (!view)
    {
        KV_LOG_ERROR << "Failed to create renderview for AI Player " << name;
        return -1;
    }
    const i32 id = createPlayer(name, team, view, Vec3{}, true);
    view->release();
    // Bots are marked remote as well, so code that means real clients has to test isBot too, as
    // applyPlayerInputs does for the camera.
    if (KVPlayer* p = KVPlayer::from(getPlayer(id))) p->setRemote(true);
    return id;
}

// The level and the client's id go out first, then the maps, the world's state, the welcome lines
// and the settings.
void GameServer::completeJoin(u8 connectionId)
{
    if (!getConnection(connectionId)) return;
    const std::string clientId = net::makeClientIdText(clientIdPrefix, connectionId);
    net::ServerInfoMessage info;
    net::copyFixedText(info.levelName, net::ServerInfoMessage::TextBytes, levelPath.c_str());
    net::copyFixedText(info.secondText, net::ServerInfoMessage::TextBytes, gameModeScript.c_str());
    info.setting1 = aiLevel ? 1 : 0;
    info.rate1 = maxNameTagDistance1;
    info.rate2 = maxNameTagDistance2;
    info.setting2 = templateChecksum;
    // Clamped because the field is a single byte: 300 is sent as 255, where a bare cast would wrap
    // it to 44.
    info.setting5 = u8(std::clamp(minNrOfPlayers, 0, 0xFF));
    info.setting6 = HostedGameType;
    info.timeLimit = timeLimit;
    messages().post(connectionId, info);
    net::ClientIdMessage id;
    net::copyFixedText(id.clientIdText, net::ClientIdMessage::TextBytes, clientId.c_str());
    messages().post(connectionId, id);

    if (getConnection(connectionId))
        for (const std::string& level : hostedMapList())
        {
            net::MapListEntryMessage entry;
            entry.setLevelName(level.c_str());
            messages().post(connectionId, entry);
        }
    sendWorldState(connectionId);
    for (size_t i = 0; i < welcomeLines.size(); ++i)
    {
        net::WelcomeLineMessage line;
        // The index is a signed byte, so it stops at 127 instead of turning negative; further
        // lines share that index.
        line.index = i8(std::min<size_t>(i, 127));
        line.setLine(welcomeLines[i].c_str());
        messages().post(connectionId, line);
    }
    messages().post(connectionId, gameSettings());
    KV_LOG_AT(LogInfo) << "Client " << clientId << " passed the join check";
}

// Objects are announced before the players whose control objects may be among them, and the client
// is marked joined only at the end. Returns false, with nothing sent, when the client has no
// endpoint.
bool GameServer::sendWorldState(u8 connectionId)
{
    ServerClient* client = findClient(connectionId);
    if (!client || !client->endpoint) return false;
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (descriptors)
    {
        // The joining client's level scripts made these too, but the server's copies are gone
        // (their ids may name newer objects, announced next).
        for (const auto& [id, objectId] : levelObjects)
        {
            // A network id can be reused, so the object behind it is compared by object id. If id
            // 12 was level object 300 and is now object 950, the client is told to destroy 12
            // first, and the next loop announces the new one if the server made it at run time.
            world::IObject* o = descriptors->getObject(id);
            if (!o || o->getObjectId() != objectId) messages().postObjectDestroyed(connectionId, id);
        }
        for (u16 id : runtimeObjects)
        {
            world::IObject* o = descriptors->getObject(id);
            world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
            const Mat4* m = o ? o->getAbsoluteMatrix() : nullptr;
            // Objects that are gone, or have no template or placement, cannot be described to the
            // client and are passed over.
            if (!t || !m) continue;
            messages().postObjectCreated(connectionId, t->getId(), id, true,
                                         Vec3(m->rows[3].x, m->rows[3].y, m->rows[3].z),
                                         matrixToYawPitchRoll(*m));
        }
    }
    // Walks a copy of the player list, so a change to the list while messages go out does not
    // upset the loop.
    if (world::IPlayerManager* m = world::playerManager())
        for (vesk::tyr3::IPlayer* other : std::vector<vesk::tyr3::IPlayer*>(m->getPlayers()))
        {
            KVPlayer* p = KVPlayer::from(other);
            if (!p) continue;
            if (p->getPlayerId() == connectionId)
            {
                // The joining client gets its own player with 0 as the last argument, everyone
                // else gets him with 1. This is also where the players already in the game learn
                // of him.
                messages().postPlayerInfo(connectionId, p, 0);
                sendToAll(true,
                          [&](u8 c)
                          {
                              if (c != connectionId) messages().postPlayerInfo(c, p, 1);
                          });
                announceControlObject(p, -1);
                continue;
            }
            // A player whose client has not been through this method yet is left out; he is
            // announced when his own world state is sent. If 3 and 4 join together and 3 comes
            // first, 4 is skipped now and announced in his own turn. A bot has no endpoint and is
            // not held back.
            ServerClient* own =
                p->isRemote() && p->getPlayerId() <= 0xFF ? findClient(u8(p->getPlayerId())) : nullptr;
            if (own && own->endpoint && !own->joined) continue;
            messages().postPlayerInfo(connectionId, p, 1);
            net::KillMessage alive;
            alive.kind = net::KillMessage::AliveAgainKind;
            alive.playerId = u8(p->getPlayerId());
            messages().post(connectionId, alive);
            messages().postTeamChange(connectionId, u8(p->getPlayerId()), u8(p->getTeam()));
            announceControlObject(p, connectionId);
        }
    net::GlobalObjectIdsMessage globals;
    // A network id of 0 tells the client that there is no such object.
    globals.spawnPointManagerNetId = spawnPointNetworkable ? spawnPointNetworkable->getNetworkId() : 0;
    globals.scoreManagerNetId = scoreNetworkable ? scoreNetworkable->getNetworkId() : 0;
    messages().post(connectionId, globals);
    // The global networkables are added as ghosts directly, after the message that names the ids
    // of two of them.
    if (auto* ghosts = dynamic_cast<net::GhostManager*>(client->endpoint->ghostManager);
        ghosts && descriptors)
        for (const auto& [id, d] : descriptors->getGlobalDescriptorMap())
            ghosts->addGhost(d, GlobalGhostPriority, false);
    // The joining client hears the game state with the others.
    client->joined = true;
    client->ghostingEnabled = true;
    const i32 state = gameState;
    sendToAll(true, [&](u8 c) { messages().postGameState(c, state); });
    return true;
}

void GameServer::clientReady(u8 connectionId)
{
    ServerClient* client = findClient(connectionId);
    if (!client || !client->endpoint) return;
    // Kept on the client and not only on the player, since applyPlayerInputs skips the inputs of a
    // client that is not ready.
    client->ready = true;
    if (KVPlayer* p = KVPlayer::from(client->endpoint->getPlayer())) p->setJoined(true);
}

bool GameServer::sendServerTime(i32 connectionId, u8 flag)
{
    net::ClockSyncMessage clock;
    clock.flag = flag != 0;
    clock.clock = f32(gameTime);
    // A negative id addresses all clients and reports success whatever becomes of the single
    // messages.
    if (connectionId < 0)
    {
        sendToAll(false, [&](u8 c) { messages().post(c, clock); });
        return true;
    }
    // The range check comes before the cast: 256 would otherwise become 0 and reach another
    // client.
    return connectionId <= 0xFF && messages().post(u8(connectionId), clock);
}

// ---- settings

net::GameSettingsMessage GameServer::gameSettings()
{
    // Built afresh from the members for the joining client and for each broadcast alike, so a
    // setting added here reaches both.
    net::GameSettingsMessage settings;
    settings.externalViews = externalViews;
    settings.allowNoseCam = allowNoseCam;
    settings.soldierFFRatio = soldierFFRatio;
    settings.secondRatio = ticketRatio;
    settings.timeLimit = timeLimit;
    settings.clock = u32(gameTime);
    return settings;
}

void GameServer::sendGameSettings()
{
    const net::GameSettingsMessage settings = gameSettings();
    sendToAll(true, [&](u8 c) { messages().post(c, settings); });
}

void GameServer::setTimeLimit(u32 seconds)
{
    // The member has to be set before sending, because the message is filled from it; the same
    // holds for the other setters.
    timeLimit = seconds;
    sendGameSettings();
}

void GameServer::setAllowNoseCam(bool on)
{
    allowNoseCam = on;
    sendGameSettings();
}

void GameServer::setExternalViews(bool on)
{
    externalViews = on;
    sendGameSettings();
}
} // namespace kv::session
