// The game server's client connections and replication: the transport's events and
// packets, the pending drops, the state changes of the frame, the per-client packet clock
// with its ghost scoping, and the sending of the due packets.
#include "session/server/GameServer.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "input/PlayerInputSnapshot.h"
#include "net/BitStream.h"
#include "net/NetServer.h"
#include "net/TransportPacket.h"
#include "net/replication/ChatManager.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/JoinSequence.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/StandardStreamManagers.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerServices.h"
#include "world/ICamera.h"
#include "world/IObjectTemplate.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// Seconds between two postings of the time limit to the clients; the bandwidth limit is applied
// anew at the same moment.
constexpr f32 BroadcastInterval = 10.0f;
// Seconds between two scoping passes for one client. Packets that fall between them use the ghosts
// already chosen.
constexpr f32 ScopeInterval = 0.1f;
constexpr f32 ScopeRangeMargin = 20.0f;
// Wider than the margin of the regular pass, so a new object slightly beyond that range is offered
// to a client at once.
constexpr f32 NewObjectRangeMargin = 50.0f;
// Without a view of its own a player scopes with the renderer's defaults.
constexpr f32 DefaultFieldOfView = 60.0f * 3.14159265f / 180.0f;
// A divisor in viewThresholdOf, which is why an aspect of zero or less is replaced by this value.
constexpr f32 DefaultAspect = 0.75f;
// One divided by 125 squared: the speed term reaches its limit of 1 at a relative speed of 125
// units a second.
constexpr f32 SpeedTermFactor = 6.4e-05f;
constexpr f32 TeamMatePriority = 0.001f;
// How often an object's changes go to a player: every packet while he sees it within
// FullRateRange, or while it moves fast against him; every second packet when he sees it
// further away; every fourth when it is out of his view. His client predicts it in between.
constexpr u32 FarPacketsPerUpdate = 2;
constexpr u32 UnseenPacketsPerUpdate = 4;
constexpr f32 FullRateRange = 32.0f;
constexpr f32 FastSpeedTerm = 0.25f; // a relative speed of 62.5 units a second

// Null for a missing endpoint and for one whose manager is of another kind; callers test for it
// before they scope or mark anything.
net::GhostManager* ghostsOf(net::NetStreamConnection* endpoint)
{
    return endpoint ? dynamic_cast<net::GhostManager*>(endpoint->ghostManager) : nullptr;
}

// An object without a physics node counts as standing still, as does no object at all.
Vec3 velocityOf(world::IObject* object)
{
    if (!object) return {};
    auto* node = interfaceCast<world::IPhysicsNode>(
        object->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    return node ? node->getVelocity() : Vec3{};
}

// The matrices keep their translation in the fourth row; the third row is the forward axis that
// scopeDescriptor reads.
Vec3 translationOf(const Mat4& m)
{
    return Vec3(m.rows[3].x, m.rows[3].y, m.rows[3].z);
}

// The world matrix a player sees from: its camera's, else its controlled object's, else
// its default camera object's.
const Mat4* viewMatrixOf(KVPlayer* player)
{
    if (!player) return nullptr;
    world::IObject* candidates[] = {
        queryInterfaceAs<world::IObject>(static_cast<IBase*>(player->getCamera())), player->getVehicle(),
        player->getEntryPointObject()};
    // A candidate without a matrix is passed over like a missing one, so the next in order still
    // gets its chance.
    for (world::IObject* o : candidates)
        if (const Mat4* m = o ? o->getAbsoluteMatrix() : nullptr) return m;
    return nullptr;
}

// The result is compared with the cosine between the view axis and the direction to an object.
// With the defaults it is 1.047 * 0.5 / 0.75, about 0.70, so an object up to some 46 degrees off
// the axis counts as seen. The player must not be null.
f32 viewThresholdOf(KVPlayer* player)
{
    rend::IRenderView* view = player->getRenderView();
    const f32 fov = view ? view->getFieldOfView() : DefaultFieldOfView;
    const f32 aspect = view && view->getAspect() > 0.0f ? view->getAspect() : DefaultAspect;
    return fov * 0.5f / aspect;
}
} // namespace

// ---- transport events

net::NetStreamConnection* GameServer::getConnection(u8 connectionId)
{
    ServerClient* client = findClient(connectionId);
    return client ? client->endpoint.get() : nullptr;
}

// Returns 0 when a packet lies loaded in its connection's read stream, otherwise the transport's
// event code with the id it belongs to. Without a transport the result is 0 too, so the caller has
// to check netServer first.
i32 GameServer::receiveEvent(i32& connectionId)
{
    if (!netServer) return 0;
    u32 size = 0;
    const u32 result =
        netServer->receive(connectionId, receiveBuffer.data(), u32(receiveBuffer.size()), size);
    if (result != net::NetDone) return i32(result);
    // Ids are one byte wide here: an id of 256 would otherwise be taken for connection 0.
    if (connectionId < 0 || connectionId > 0xFF) return net::NetPacketIgnored;
    net::NetStreamConnection* endpoint = getConnection(u8(connectionId));
    if (!endpoint) return net::NetPacketIgnored;
    if (!endpoint->readStream->load(receiveBuffer.data(), size))
    {
        static LogRateLimit oversized("packets too large for their stream");
        if (oversized.allow())
            KV_LOG_AT(LogWarning) << "Packet of " << size << " bytes from connection " << connectionId
                                  << " does not fit its stream";
        // The caller has no case for this code: the packet is skipped and the client stays
        // connected.
        return net::NetNotPossible;
    }
    return 0;
}

// Takes events until the transport has no more. Clients that time out, disconnect or send
// unreadable packets are only queued for removal in the loop, and leave together after it.
void GameServer::updateConnections()
{
    if (!netServer) return;
    for (;;)
    {
        i32 connectionId = -1;
        const i32 event = receiveEvent(connectionId);
        if (event == i32(net::NetNothingToReceive)) break;
        switch (event)
        {
        case 0:
            readPacket(u8(connectionId));
            break;
        case net::NetConnected:
            acceptConnection(u8(connectionId));
            break;
        case net::NetTimeOut:
        case net::NetDisconnected:
            dropClient(connectionId, event);
            break;
        default:
            break;
        }
    }
    // Comes before the pending drops are processed, so that a drop it queues is carried out in
    // this same call.
    dropOverflowingClients();
    processPendingDrops();
    // The counts of log lines held back in the last minute go out even when nothing else
    // of their kind comes; so do those of refused remote-admin commands.
    reportSuppressedLogLines();
    requests->remoteAdminGate().reportRefusals(getTime());
}

void GameServer::acceptConnection(u8 connectionId)
{
    // The transport raises a connection once and hands its id out again only after it was
    // closed: an entry still under the id is what is left of that closed connection, and it
    // goes with its player before the new one takes the id.
    if (ServerClient* stale = findClient(connectionId); stale && !stale->local)
    {
        KV_LOG_AT(LogLog) << "Connection " << i32(connectionId) << " was still in use: its player leaves";
        // The player goes first because he is found through the entry that the next line erases.
        removeClientPlayer(connectionId, DropReason::Disconnected);
        clients.erase(connectionId);
    }
    std::unique_ptr<net::NetStreamConnection> endpoint;
    {
        // The factory applies only within this block, around the constructor, which needs it to
        // create the connection's stream managers.
        net::ScopedStreamManagerFactory managers(&net::standardStreamManagers());
        endpoint.reset(new (std::nothrow) net::NetStreamConnection(net::LinkSide::Server));
    }
    // Checked before the client map is touched, so a failed connection leaves no half-made entry
    // behind.
    if (!endpoint || !endpoint->netMessageManager || !endpoint->readStream || !endpoint->writeStream)
    {
        KV_LOG_ERROR << "Failed to create client connection";
        // No endpoint speaks for the connection: it is closed, its slot free again.
        netServer->disconnect(connectionId, DropReason::Disconnected);
        return;
    }
    endpoint->setConnection(connectionId);
    endpoint->createConnectionName();
    endpoint->creationTime = f32(getTime());
    ServerClient& client = clients[connectionId];
    client.endpoint = std::move(endpoint);
    // Uses the entry's endpoint, since the local pointer is empty after the move.
    messages().post(connectionId, net::makeConnectionLabel(*client.endpoint));
    setClientConnectionType(connectionId, net::CTConnecting);
    // Done at once for the newcomer, who could otherwise wait up to BroadcastInterval for the next
    // regular call.
    applyBandwidthChokeLimit();
}

namespace
{
// Hands the messages and chat lines of each section read to the server.
class PacketSections final : public net::ISectionListener
{
public:
    PacketSections(GameServer& server, u8 connectionId) : server(server), connectionId(connectionId) {}
    void sectionRead(net::StreamManager& manager, bool ok) override
    {
        // Only queues the drop: messages the failed section had already delivered are still taken
        // out below, handled and destroyed.
        if (!ok) server.dropClient(connectionId, DropReason::ReadFailed);
        if (auto* messages = dynamic_cast<net::NetMessageManager*>(&manager))
        {
            // A popped message belongs to this loop, which has to destroy it after the handler
            // returns; handlers must not keep a pointer to it.
            while (net::NetMessage* m = messages->popIncomingMessage())
            {
                server.handleClientMessage(connectionId, *m);
                net::destroyNetMessage(m);
            }
        }
        else if (auto* chat = dynamic_cast<net::ChatManager*>(&manager))
        {
            while (net::ChatMessage* line = chat->popIncomingChat())
            {
                // A line that is refused is not handled, but it is destroyed all the same.
                if (server.admitRelayed(connectionId, net::RelayKind::Chat))
                    server.handleChat(connectionId, *line);
                net::destroyNetMessage(line);
            }
        }
    }

private:
    GameServer& server;
    u8 connectionId;
};
} // namespace

void GameServer::readPacket(u8 connectionId)
{
    net::NetStreamConnection* endpoint = getConnection(connectionId);
    // A client on its way out is not heard any more.
    if (!endpoint || isDropPending(connectionId)) return;
    // The listener lives on the stack and the endpoint is in use until readSections returns. This
    // works because dropClient queues the removal instead of destroying the endpoint under the
    // reader.
    PacketSections sections(*this, connectionId);
    // A failed section drops the client; the sections read before it are handled. A packet
    // with a section only a server sends is refused whole.
    if (!endpoint->readPacketHeader() || !endpoint->readSections(&sections))
        dropClient(connectionId, DropReason::ReadFailed);
}

bool GameServer::isDropPending(i32 connectionId) const
{
    return std::any_of(pendingDrops.begin(), pendingDrops.end(),
                       [connectionId](const PendingDrop& drop) { return drop.connectionId == connectionId; });
}

void GameServer::processPendingDrops()
{
    // Handling a drop may queue none: take the list as it stands.
    std::vector<PendingDrop> drops;
    // After the swap a newly queued drop lands in the empty member list and waits for the next
    // call, so the loop's own list cannot change while it runs. A second drop of the same id finds
    // no entry and removes no player.
    drops.swap(pendingDrops);
    for (const PendingDrop& drop : drops)
    {
        // Without this test the cast below would turn 256 into 0 and remove another client.
        if (drop.connectionId < 0 || drop.connectionId > 0xFF) continue;
        const u8 id = u8(drop.connectionId);
        // The order matters: the player is reached through the client's endpoint, which
        // disconnectClient destroys.
        removeClientPlayer(id, drop.reason);
        disconnectClient(id, drop.reason);
    }
}

void GameServer::removeClientPlayer(u8 connectionId, i32 reason)
{
    ServerClient* client = findClient(connectionId);
    KVPlayer* player = client ? playerOfClient(*client) : nullptr;
    if (!player) return;
    // The endpoint lets go of the player before he is removed, so it never holds a pointer to a
    // player who is gone.
    if (client->endpoint) client->endpoint->setPlayer(nullptr);
    removeLeavingPlayer(player, reason);
}

void GameServer::removeLeavingPlayer(KVPlayer* player, i32 reason)
{
    KV_LOG_AT(LogLog) << "Player " << player->getName() << " left the game (reason " << reason << ")";
    removePlayer(player);
}

// Takes the players of remote clients and the bots out of the game but leaves the client entries
// and their connections in place. The local player stays.
void GameServer::removeRemotePlayers()
{
    for (auto& [id, client] : clients)
    {
        KVPlayer* player = client.local ? nullptr : playerOfClient(client);
        if (!player) continue;
        // The endpoint cannot be null here: a remote client's player was found through it.
        client.endpoint->setPlayer(nullptr);
        removeLeavingPlayer(player, DropReason::Disconnected);
    }
    for (KVPlayer* player : knownPlayers())
        if (player->isBot()) removeLeavingPlayer(player, DropReason::Disconnected);
}

void GameServer::disconnectClient(u8 connectionId, i32 reason)
{
    auto it = clients.find(connectionId);
    if (it != clients.end())
    {
        // The endpoint outlives its map entry and is destroyed at the end of this block, so
        // anything its destructor sets off no longer finds the client. The transport connection is
        // closed after that.
        std::unique_ptr<net::NetStreamConnection> endpoint = std::move(it->second.endpoint);
        clients.erase(it);
    }
    // A transport connection without an entry (one whose entry could not be made) is
    // closed as well: its id is free again.
    if (netServer) netServer->disconnect(connectionId, u32(reason));
}

// The local client's player comes from the game and not from an endpoint, so it is found even when
// that client has none.
KVPlayer* GameServer::playerOfClient(const ServerClient& client)
{
    if (client.local) return KVPlayer::from(kv::game::getLocalPlayer());
    return client.endpoint ? KVPlayer::from(client.endpoint->getPlayer()) : nullptr;
}

// ---- the frame's replication

void GameServer::applyBufferedInputs(i32 ticks)
{
    // Turns the inputs queued for each player into one action per tick. The queues are read
    // without being emptied, so a second call on the same contents would append the same inputs
    // again.
    for (auto it = playerInputQueues.begin(); it != playerInputQueues.end();)
    {
        KVPlayer* player = KVPlayer::from(getPlayer(it->first));
        if (!player)
        {
            // The map owns its queues: one whose player is gone is deleted here, and erase returns
            // the iterator to go on with.
            delete it->second;
            it = playerInputQueues.erase(it);
            continue;
        }
        kv::game::PlayerActionQueue* actions = player->getActionBuffer();
        if (player->isBot() || !actions || !it->second)
        {
            ++it;
            continue;
        }
        auto next = it->second->begin();
        // With five inputs and two ticks, the first tick takes input 1 and the second takes input
        // 2 with 3, 4 and 5 folded in. With one input and two ticks, the second tick gets an empty
        // snapshot. With no ticks nothing is appended.
        for (i32 t = 0; t < ticks; ++t)
        {
            // When the client's inputs run out the player stands still.
            io::PlayerInputSnapshot input = next != it->second->end() ? *next++ : io::PlayerInputSnapshot{};
            // A frame with fewer ticks than inputs (a capped catch-up) folds the rest into its
            // last tick: a click or a turn of the mouse still counts.
            if (t + 1 == ticks)
                for (; next != it->second->end(); ++next)
                    input.foldLater(*next);
            // Numbered by the frame that will take it: one number per action.
            kv::game::PlayerActionEntry entry{net::PlayerAction(input), tickCount + t};
            // Keeps the number given above: with tickCount at 100, two ticks append actions 100
            // and 101.
            actions->appendKeepingSequence(entry);
        }
        ++it;
    }
}

// Reads the changes of the networked objects once for all clients and hands the finished list to
// each ghost manager. It also rebuilds objectLists, which the scoping passes in transmit go
// through, so it has to run before them.
void GameServer::collectStateChanges()
{
    if (clients.empty()) return;
    stateChanges.clear();
    objectLists.clear();
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (!descriptors) return;
    auto collect = [&](net::NetworkableDescriptor* d)
    {
        net::GhostManager::DirtyChange change;
        change.descriptor = d;
        // An object with more entries than the mask has words is cut to WordCount, which keeps the
        // count within the array.
        change.mask.blockCount = u32(std::min<size_t>(d->entries.size(), net::StateMask::WordCount));
        descriptors->collectChangedMasks(d, change.mask.words);
        // One word that is not zero is enough to record the whole change, once; a descriptor with
        // no changes never enters the list.
        for (u32 w : change.mask.words)
            if (w)
            {
                stateChanges.push_back(change);
                return;
            }
    };
    // Global descriptors do not enter objectLists: they are not ranked by distance but given to
    // the joined clients by addGlobalDescriptor.
    for (const auto& [id, d] : descriptors->getGlobalDescriptorMap())
        collect(d);
    for (const auto& [id, d] : descriptors->getRangedDescriptorMap())
    {
        net::INetworkable* lead = d->lead();
        world::IObject* o = net::ownerObjectOf(lead);
        if (!o) continue;
        world::IObjectTemplate* t = o->getTemplate();
        const bool kit = t && t->getClassId() == kv::game::ClassIds::Kit;
        // A disabled object other than a kit is passed over entirely this frame: its changes are
        // not collected and it is not offered for scoping.
        if (!kit && (o->flags & world::ObjectFlags::IsDisabled)) continue;
        collect(d);
        // Without a base priority the product in scopeDescriptor could not rise above zero, so the
        // object is left out beforehand.
        if (lead->getBasePriority() > 0.0f) objectLists.push_back(d);
    }
    for (auto& [id, client] : clients)
        if (net::GhostManager* ghosts = ghostsOf(client.endpoint.get())) ghosts->markDirty(stateChanges);
}

void GameServer::updateConnectionTimers(f32 dt)
{
    if (!netServer) return;
    // Counts down across frames and is set back to the full interval, so a late frame delays the
    // following broadcasts as well.
    broadcastTimer -= dt;
    if (broadcastTimer <= 0.0f)
    {
        net::TimeLimitMessage limit;
        limit.timeLimit = getTimeLimit();
        limit.clock = u32(gameTime);
        sendToAll(true, [&](u8 id) { messages().post(id, limit); });
        broadcastTimer = BroadcastInterval;
        applyBandwidthChokeLimit();
    }
    for (auto& [id, client] : clients)
    {
        net::NetStreamConnection* endpoint = client.endpoint.get();
        if (!endpoint) continue;
        // May fall below zero when a frame is late; transmit uses the overshoot to keep the packet
        // phase.
        endpoint->sendTimer -= dt;
        endpoint->scopeTimer -= dt;
        u32 ms = 0;
        if (netServer->getLastRtt(id, ms)) endpoint->pingMs = i32(ms);
        bool delivered = false;
        // Tells the endpoint the fate of its sent packets, one at a time and in the order the
        // transport gives them. A failure only queues a drop, so the client map may still be
        // walked here.
        while (netServer->popDelivery(id, delivered))
            if (!endpoint->notifyPacketDelivery(&delivered)) dropClient(id, DropReason::SendFailed);
    }
}

// Sends a packet to each client whose timer has run out: choose ghosts if they are due, let the
// endpoint write its stream, then pass that stream to the transport. The timers must have been
// advanced by updateConnectionTimers.
void GameServer::transmit(f32)
{
    if (!netServer) return;
    for (auto& [id, client] : clients)
    {
        net::NetStreamConnection* endpoint = client.endpoint.get();
        if (!endpoint || endpoint->sendTimer > 0.0f) continue;
        // The next packet keeps the phase of the packet clock when a frame was late.
        const f32 interval = endpoint->packetRate > 0 ? 1.0f / f32(endpoint->packetRate) : 1.0f;
        const f32 late = std::fabs(endpoint->sendTimer) / interval;
        // Example: at 20 packets a second the interval is 0.05. A timer at -0.07 is 1.4 intervals
        // late; the whole interval is forgotten and the remaining 0.4 shortens the next wait to
        // 0.03. Missed packets are not made up for.
        endpoint->sendTimer = interval - (late - std::trunc(late)) * interval;

        net::GhostManager* ghosts = ghostsOf(endpoint);
        // A client that is not ready, or has no ghosting yet, still gets packets from its other
        // stream managers.
        if (client.ready && client.ghostingEnabled && ghosts)
        {
            KVPlayer* player = playerOfClient(client);
            if (player && tickCount > 0) ghosts->setControlObject(player);
            // Scoping walks all ranged objects, so it runs on its own slower timer, while the
            // candidates below are prepared for every packet.
            if (endpoint->scopeTimer <= 0.0f)
            {
                updateGhostScope(endpoint);
                endpoint->scopeTimer = ScopeInterval;
            }
            ghosts->prepareCandidates(netServer->getTime());
        }
        if (!endpoint->transmit()) dropClient(id, DropReason::SendFailed);
        // An empty stream is not sent, but its turn is used up because the timer was already set.
        if (endpoint->writeStream->getByteSize() == 0) continue;
        if (client.local)
        {
            // The local client's packet does not go through the transport, which therefore reports
            // no delivery for it; it is confirmed right here.
            const bool delivered = true;
            endpoint->notifyPacketDelivery(&delivered);
            continue;
        }
        const u32 result = netServer->sendBitStream(id, endpoint->writeStream, 0);
        if (result == net::NetDone)
            endpoint->sendBlocked = false;
        else if (result == net::NetWindowFull)
            endpoint->sendBlocked = true;
        else
            KV_LOG_ERROR << "Error buffering packet. Reason " << result;
        netServer->flush(id);
    }
}

f32 GameServer::scopeRange()
{
    return viewDistance() + ScopeRangeMargin;
}

void GameServer::updateGhostScope(net::NetStreamConnection* endpoint)
{
    net::GhostManager* ghosts = ghostsOf(endpoint);
    if (!netServer || !ghosts) return;
    // Opened before the camera is looked up, so for a player without a view the pass begins but
    // adds no objects.
    ghosts->beginScopingPass();
    ServerClient* client = findClient(u8(endpoint->getConnection()));
    KVPlayer* player = client ? playerOfClient(*client) : nullptr;
    const Mat4* camera = viewMatrixOf(player);
    if (!camera) return;
    scopeObjectsForClient(endpoint, camera, scopeRange());
}

// Ranks one object for one player and adds it to his ghosts; true means it was added. The caller
// must have made sure that the endpoint has a ghost manager, since it is used at the end without a
// test.
bool GameServer::scopeDescriptor(net::NetStreamConnection* endpoint, KVPlayer* player,
                                 net::NetworkableDescriptor* descriptor, const Mat4& camera, f32 range,
                                 f32 viewThreshold, const Vec3& ownVelocity)
{
    net::INetworkable* lead = descriptor->lead();
    world::IObject* o = net::ownerObjectOf(lead);
    const Mat4* at = o ? o->getAbsoluteMatrix() : nullptr;
    if (!at) return false;
    auto* binding = queryInterfaceAs<net::INetworkablePrediction>(lead);
    // Objects that belong to the player himself are not ranked as ghosts for him.
    if (binding && binding->getOwningPlayerId() == player->getPlayerId()) return false;
    const Vec3 eye = translationOf(camera);
    const Vec3 offset = translationOf(*at) - eye;
    const f32 squared = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    if (squared > range * range) return false;
    f32 d = std::sqrt(squared);
    // Keeps the division below defined for an object right at the eye. Its direction is then close
    // to zero and so is its facing.
    if (d < 1.1920929e-07f) d = 0.001f;
    const Vec3 direction = offset * (1.0f / d);
    const Vec4& forward = camera.rows[2];
    const f32 facing = forward.x * direction.x + forward.y * direction.y + forward.z * direction.z;
    // Falls from 1 at the eye to 0 at the edge of the range; objects beyond it have already been
    // turned away, so it cannot be negative.
    const f32 distanceTerm = 1.0f - d / range;
    const f32 viewTerm = facing >= viewThreshold ? 1.0f : 0.0f;
    const Vec3 relative = velocityOf(o) - ownVelocity;
    const f32 speedTerm =
        std::min(1.0f, (relative.x * relative.x + relative.y * relative.y + relative.z * relative.z) *
                           SpeedTermFactor);
    // With a base priority of 1, a resting object at half the range gets 1.5 when seen and 0.5
    // when not.
    const f32 priority = (speedTerm + viewTerm + distanceTerm) * lead->getBasePriority();
    if (priority <= 0.0f) return false;
    // Speed is tested first, so a fast object goes out with every packet even when unseen. Slow
    // ones: seen at 20 units gives 1, seen at 40 gives 2, unseen at either distance gives 4.
    const u32 packets = speedTerm >= FastSpeedTerm ? 1
                        : viewTerm == 0.0f         ? UnseenPacketsPerUpdate
                        : d > FullRateRange        ? FarPacketsPerUpdate
                                                   : 1;
    ghostsOf(endpoint)->addGhost(descriptor, priority, false, packets);
    return true;
}

// Goes through the list that collectStateChanges made, then adds team mates. False means that
// nothing could be scoped for lack of a player, camera or ghost manager; true does not promise
// that a ghost was added.
bool GameServer::scopeObjectsForClient(net::NetStreamConnection* endpoint, const Mat4* camera, f32 range)
{
    KVPlayer* player = endpoint ? KVPlayer::from(endpoint->getPlayer()) : nullptr;
    net::GhostManager* ghosts = ghostsOf(endpoint);
    if (!player || !camera || !ghosts) return false;
    // Velocity and view threshold are the same for the whole pass, so they are worked out once and
    // handed down.
    const Vec3 own = velocityOf(player->getVehicle());
    const f32 threshold = viewThresholdOf(player);
    for (net::NetworkableDescriptor* d : objectLists)
        scopeDescriptor(endpoint, player, d, *camera, range, threshold, own);

    // Team mates, and a player everybody sees (the tagged one), are ghosted whatever their
    // distance.
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    world::IPlayerManager* m = world::playerManager();
    if (!descriptors || !m) return true;
    for (IPlayer* other : m->getPlayers())
    {
        KVPlayer* p = KVPlayer::from(other);
        if (!p || p == player || !p->isAlive()) continue;
        // An opponent gets past this test only while he has the flag.
        if (p->getTeam() != player->getTeam() && !p->getHasFlag()) continue;
        net::INetworkable* n = net::networkableOf(p->getVehicle());
        if (!n || n->getBasePriority() <= 0.0f) continue;
        if (net::NetworkableDescriptor* d = descriptors->getDescriptor(n->getNetworkId()))
            ghosts->addGhost(d, TeamMatePriority, true);
    }
    return true;
}

// Offers a single object to the joined clients at once instead of leaving it to their next scoping
// pass.
void GameServer::scopeRangedDescriptor(net::NetworkableDescriptor* descriptor)
{
    if (!descriptor || !descriptor->lead()) return;
    const f32 range = viewDistance() + NewObjectRangeMargin;
    for (auto& [id, client] : clients)
    {
        // A client that has not joined gets a null player, for whom viewMatrixOf finds no camera.
        // Past the test below the player is therefore known to exist.
        KVPlayer* player = client.joined ? playerOfClient(client) : nullptr;
        const Mat4* camera = viewMatrixOf(player);
        if (!camera || !ghostsOf(client.endpoint.get())) continue;
        if (rend::IRenderView* view = player->getRenderView()) view->setCameraMatrix(*camera);
        scopeDescriptor(client.endpoint.get(), player, descriptor, *camera, range, viewThresholdOf(player),
                        velocityOf(player->getVehicle()));
    }
}

void GameServer::addGlobalDescriptor(net::NetworkableDescriptor* descriptor)
{
    for (auto& [id, client] : clients)
        if (net::GhostManager* ghosts = client.joined ? ghostsOf(client.endpoint.get()) : nullptr)
            ghosts->addGhost(descriptor, GlobalGhostPriority, false);
}

// Goes to every ghost manager, including those of clients that have not joined, and then clears
// the server's own lists, so that none of them goes on naming the descriptor.
void GameServer::removeDescriptor(net::NetworkableDescriptor* descriptor)
{
    for (auto& [id, client] : clients)
        if (net::GhostManager* ghosts = ghostsOf(client.endpoint.get())) ghosts->removeGhost(descriptor);
    // The frame's lists may still name it.
    std::erase(objectLists, descriptor);
    std::erase_if(stateChanges, [descriptor](const auto& c) { return c.descriptor == descriptor; });
}

void GameServer::setAlwaysInScope(u8 connectionId, u16 networkId)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    net::NetStreamConnection* endpoint = getConnection(connectionId);
    if (endpoint && descriptors) setTreeAlwaysInScope(endpoint, descriptors->getObject(networkId), true);
}

// Adds or removes the network ids of an object and everything below it in the endpoint's set of
// owned ids. A null object or a missing ghost manager ends the call without effect.
void GameServer::setTreeAlwaysInScope(net::NetStreamConnection* endpoint, IObject* object, bool on)
{
    net::GhostManager* ghosts = ghostsOf(endpoint);
    if (!ghosts || !object) return;
    // An object with network id 0 is not entered itself, but its children are still visited.
    if (const u16 id = networkIdOf(object))
    {
        if (on)
            ghosts->addOwnedId(id);
        else
            ghosts->removeOwnedId(id);
    }
    if (!(object->flags & world::ObjectFlags::HasChildren)) return;
    for (IObject* child = object->getFirstChild(); child; child = child->getNextSibling())
        setTreeAlwaysInScope(endpoint, child, on);
}

// Sets the flag and returns the endpoint, or null when the client or its endpoint is missing.
// Ghosts start to flow only when the client is marked ready too, since transmit asks for both.
net::NetStreamConnection* GameServer::enableGhosting(u8 connectionId)
{
    ServerClient* client = findClient(connectionId);
    if (!client || !client->endpoint) return nullptr;
    client->ghostingEnabled = true;
    return client->endpoint.get();
}
} // namespace kv::session
