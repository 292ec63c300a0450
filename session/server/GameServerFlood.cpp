// A client who floods the server: the rates at which the server passes a client's chat, radio
// calls and requests on to the other players, the warning and the kick of one who keeps
// sending faster, and the drop of a client whose outgoing messages pile up because it cannot
// take them.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "foundation/StringHelpers.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "net/replication/ChatManager.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "session/server/ServerServices.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// A chat line holds 63 characters.
constexpr const char* FloodWarning = "Too fast: what you send is dropped. Go on and you are kicked.";
constexpr const char* FloodKickAnnouncement = "Player %s was kicked from the server for flooding it.\n";

std::string senderText(KVPlayer* player, u8 connectionId)
{
    std::string text = player ? "Player " + player->getName() + " (connection " : "Connection ";
    text += std::to_string(connectionId);
    if (player) text += ")";
    return text;
}
} // namespace

bool GameServer::admitRelayed(u8 connectionId, net::RelayKind kind)
{
    ServerClient* client = findClient(connectionId);
    // The server's own player is never held back.
    if (!client || client->local) return true;
    const net::FloodGuard::Verdict verdict = client->floodGuard.admit(kind, getTime());
    if (verdict == net::FloodGuard::Verdict::Pass) return true;
    if (verdict == net::FloodGuard::Verdict::FirstDrop)
    {
        static LogRateLimit floods("clients sending faster than allowed");
        if (floods.allow())
            KV_LOG_AT(LogWarning) << senderText(playerOfClient(*client), connectionId) << " sends "
                                  << net::relayKindName(kind)
                                  << " faster than allowed: the excess is dropped";
        messages().postChat(connectionId, net::ChatMessage::NoPlayer, FloodWarning, false);
    }
    else if (verdict == net::FloodGuard::Verdict::Kick)
    {
        KVPlayer* player = playerOfClient(*client);
        KV_LOG_AT(LogWarning) << senderText(player, connectionId) << " is kicked for flooding the server ("
                              << client->floodGuard.getDropped() << " messages dropped)";
        if (player) sendChat(-1, formatString(FloodKickAnnouncement, player->getName().c_str()), false);
        dropClient(connectionId, DropReason::Kicked);
    }
    return false;
}

void GameServer::dropOverflowingClients()
{
    for (auto& [id, client] : clients)
    {
        net::NetStreamConnection* endpoint = client.endpoint.get();
        auto* queue = endpoint ? dynamic_cast<net::NetMessageManager*>(endpoint->netMessageManager) : nullptr;
        if (!queue || !queue->isOverflowing() || isDropPending(id)) continue;
        static LogRateLimit overflows("clients that cannot take their messages");
        if (overflows.allow())
            KV_LOG_AT(LogWarning) << senderText(playerOfClient(client), id)
                                  << " cannot take what the game sends it (" << queue->getOutgoingCount()
                                  << " messages, " << queue->getQueuedBytes()
                                  << " bytes waiting): it is dropped";
        dropClient(id, DropReason::SendFailed);
    }
}
} // namespace kv::session
