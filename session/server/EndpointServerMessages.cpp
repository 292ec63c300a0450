/*
 * Turns server events into net messages and queues each on one client's connection. The typed
 * posters fill in a message and hand it to post, which finds the connection's message manager
 * afresh on every call; chat lines go through chatOf to the chat manager instead. No connection or
 * manager pointer is kept between calls, so a client that has left is simply not found. The typed
 * posters drop post's result, so a caller that must know whether a message was queued has to call
 * post itself.
 */
#include "session/server/EndpointServerMessages.h"

#include "game/KVPlayer.h"
#include "net/replication/ChatManager.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/Networkable.h"
#include "net/replication/ObjectMessages.h"
#include "session/server/GameServer.h"

#include <algorithm>

namespace kv::session
{
using namespace vesk::tyr3;

net::NetMessageManager* EndpointServerMessages::messagesOf(u8 connectionId)
{
    net::NetStreamConnection* endpoint = server.getConnection(connectionId);
    // The cast gives null both for an empty manager slot and for a manager of another class, so
    // callers need just one null test.
    return endpoint ? dynamic_cast<net::NetMessageManager*>(endpoint->netMessageManager) : nullptr;
}

net::ChatManager* EndpointServerMessages::chatOf(u8 connectionId)
{
    net::NetStreamConnection* endpoint = server.getConnection(connectionId);
    return endpoint ? dynamic_cast<net::ChatManager*>(endpoint->chatManager) : nullptr;
}

// False means the connection or its message manager is missing, or the manager refused the
// message.
bool EndpointServerMessages::post(u8 connectionId, const net::NetMessage& message)
{
    net::NetMessageManager* manager = messagesOf(connectionId);
    return manager && manager->postMessage(message);
}

void EndpointServerMessages::postPlayerInfo(u8 connectionId, IPlayer* player, u8 flag)
{
    kv::game::KVPlayer* p = kv::game::KVPlayer::from(player);
    // A null or foreign player sends nothing at all, not an empty record.
    if (!p) return;
    net::PlayerInfoMessage m;
    m.known = flag != 0;
    m.playerId = u8(p->getPlayerId());
    m.team = u8(p->getTeam());
    // Clamped before narrowing: group -1 travels as 0 and 300 as 255, where a bare cast would turn
    // them into 255 and 44.
    m.spawnGroup = u8(std::clamp(p->getSpawnGroup(), 0, 0xFF));
    m.setName(p->getName().c_str());
    m.secondaryObjectNetId = GameServer::networkIdOf(p->getSecondaryObject());
    m.controlObjectNetId = GameServer::networkIdOf(p->getVehicle());
    m.isBot = p->isBot();
    post(connectionId, m);
}

void EndpointServerMessages::postPlayerLeft(u8 connectionId, u8 playerId)
{
    net::PlayerLeftMessage m;
    m.value = playerId;
    post(connectionId, m);
}

void EndpointServerMessages::postPlayerName(u8 connectionId, u8 playerId, const std::string& name)
{
    net::PlayerNameChangeMessage m;
    m.playerId = playerId;
    m.setName(name.c_str());
    post(connectionId, m);
}

void EndpointServerMessages::postMultiSpawn(u8 connectionId, u32 templateId, u16 firstId, i32 count)
{
    // Must come before the cast below: a count of -1 would become 4294967295 objects.
    if (count <= 0) return;
    for (const net::CreateObjectRangeMessage& m : net::splitObjectRange(templateId, firstId, u32(count)))
        post(connectionId, m);
}

void EndpointServerMessages::postObjectDestroyed(u8 connectionId, u16 networkId)
{
    net::DestroyObjectMessage m;
    m.netId = networkId;
    post(connectionId, m);
}

void EndpointServerMessages::postObjectCreated(u8 connectionId, u32 templateId, u16 networkId, bool placed,
                                               const Vec3& position, const Vec3& rotation)
{
    net::CreateObjectMessage m;
    m.templateId = templateId;
    m.netId = networkId;
    // Position and rotation are filled in either way; this flag alone tells an unplaced object
    // from one placed at the origin.
    m.hasTransform = placed;
    m.position = position;
    m.rotation = rotation;
    post(connectionId, m);
}

void EndpointServerMessages::postControlObject(u8 connectionId, u8 playerId, u16 networkId)
{
    net::EnterVehicleNoticeMessage m;
    m.playerId = playerId;
    m.netId = networkId;
    post(connectionId, m);
}

void EndpointServerMessages::postPacketRate(u8 connectionId, u8 packetsPerSecond)
{
    net::PacketRateMessage m;
    m.value = packetsPerSecond;
    post(connectionId, m);
}

void EndpointServerMessages::postGameState(u8 connectionId, i32 state)
{
    net::GameStateMessage m;
    // One byte travels: state 5 arrives as 5, but 256 would arrive as 0.
    m.value = u8(state);
    post(connectionId, m);
}

void EndpointServerMessages::postTeamChange(u8 connectionId, u8 playerId, u8 team)
{
    net::TeamChangeMessage m;
    m.playerId = playerId;
    m.team = team;
    post(connectionId, m);
}

void EndpointServerMessages::postChat(u8 connectionId, i32 playerId, const std::string& text, bool teamOnly)
{
    // The player id stays a signed 32-bit value here, so -1, the server as speaker, is not
    // confused with player 255.
    if (net::ChatManager* chat = chatOf(connectionId))
        chat->postChat(text, teamOnly ? net::ChatMessage::TeamChat : 0u, playerId);
}
} // namespace kv::session
