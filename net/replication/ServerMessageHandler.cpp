#include "net/replication/ServerMessageHandler.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "net/replication/GameStates.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/VoteMessages.h"

namespace vesk::tyr3::net
{
namespace
{
void sendClock(IServerMessageSink& server, u32 connectionId)
{
    ClockSyncMessage clock;
    clock.flag = true;
    clock.clock = f32(server.gameClock());
    server.sendTo(connectionId, clock);
}

bool takeConnectionType(IServerMessageSink& server, u32 connectionId, const ConnectionTypeMessage& m)
{
    NetStreamConnection* link = server.linkOf(connectionId);
    if (!link || !applyConnectionType(*link, m.connectionType, server.maxConnectionType())) return false;
    for (NetStreamConnection* lowered : balancePacketRates(server.clientLinks(), server.bandwidthLimit()))
    {
        PacketRateMessage rate;
        rate.value = u8(std::min(lowered->packetRate, 0xFF));
        server.sendTo(lowered->getConnection(), rate);
    }
    return true;
}

bool checkFiles(IServerMessageSink& server, u32 connectionId, const FileCheckMessage& m)
{
    NetStreamConnection* link = server.linkOf(connectionId);
    if (!link) return false;
    if (m.matches(server.fileCheckValues(), connectionKey(link->getConnectionName())))
    {
        server.fileCheckPassed(connectionId);
        return true;
    }
    KV_LOG_AT(LogWarning) << "Connection " << connectionId << " failed the file check";
    server.disconnect(connectionId, FileCheckFailedReason);
    return true;
}
bool hears(const RadioChatMessage& call, const RadioCaller& caller, const RadioListener& listener)
{
    if (listener.playerId == call.playerId) return false;
    if (call.team) return listener.team == caller.team;
    const Vec3 d = listener.position - caller.position;
    return d.x * d.x + d.y * d.y + d.z * d.z <= RadioRange * RadioRange;
}

void takeVote(IServerMessageSink& server, u32 connectionId, const PollVoteMessage& m)
{
    if (m.kind > u32(PollKind::KickTeamPlayer)) return;
    // The voter is the sending connection's player.
    const i32 voter = server.playerOfConnection(connectionId);
    if (voter >= 0) server.polls().vote(PollKind(m.kind), voter, m.choice);
}

void takeAdminCommand(IServerMessageSink& server, u32 connectionId, const AdminCommandMessage& m)
{
    const u32 address = server.addressOfConnection(connectionId);
    const std::string line = server.remoteAdminGate().admit(
        address, m, server.isRemoteAdminEnabled(),
        [&](const std::string& password) { return server.checkRemoteAdminPassword(password); }, getTime());
    if (!line.empty()) server.runAdminCommand(address, line);
}
} // namespace

void relayRadio(const RadioChatMessage& call, IServerMessageSink& server)
{
    const RadioCaller caller = server.radioCaller(call.playerId);
    for (const RadioListener& listener : server.radioListeners())
    {
        if (!hears(call, caller, listener)) continue;
        if (listener.connectionId < 0)
            server.showRadioLocally(call);
        else if (caller.alive)
            server.sendTo(u32(listener.connectionId), call);
    }
}

bool handleServerMessage(NetMessage& message, u32 connectionId, IServerMessageSink& server)
{
    message.onSent(0, connectionId);
    if (!bindRequestToSender(message, server.playerOfConnection(connectionId))) return false;
    switch (message.getTypeId())
    {
    case PlayerInfoMessage::TypeId:
    {
        const auto& m = static_cast<const PlayerInfoMessage&>(message);
        server.createRemotePlayer(connectionId, m.name, m.team);
        return true;
    }
    case PlayerNameChangeMessage::TypeId:
    {
        const auto& m = static_cast<const PlayerNameChangeMessage&>(message);
        const std::string name = server.renamePlayer(m.playerId, m.name);
        if (name.empty()) return true;
        PlayerNameChangeMessage changed;
        changed.playerId = m.playerId;
        changed.setName(name.c_str());
        server.sendToAll(changed);
        return true;
    }
    case ConnectionTypeMessage::TypeId:
        return takeConnectionType(server, connectionId, static_cast<const ConnectionTypeMessage&>(message));
    case PlayerCreatedAckMessage::TypeId:
        server.playerCreatedAcknowledged(connectionId);
        return true;
    case FileCheckMessage::TypeId:
        return checkFiles(server, connectionId, static_cast<const FileCheckMessage&>(message));
    case VehicleRequestMessage::TypeId:
    {
        const auto& m = static_cast<const VehicleRequestMessage&>(message);
        server.vehicleRequest(m.playerId, m.netId);
        return true;
    }
    case SoldierSignalMessage::TypeId:
        sendClock(server, connectionId);
        return true;
    case SpawnSelectionMessage::TypeId:
    {
        const auto& m = static_cast<const SpawnSelectionMessage&>(message);
        server.selectSpawn(u8(server.playerOfConnection(connectionId)), m.spawnGroup, m.kit);
        return true;
    }
    case ClientReadyMessage::TypeId:
        sendClock(server, connectionId);
        server.clientReady(connectionId);
        return true;
    case TeamChangeMessage::TypeId:
    {
        const auto& m = static_cast<const TeamChangeMessage&>(message);
        if (server.changePlayerTeam(m.playerId, m.team)) server.sendToAll(m);
        return true;
    }
    case PollVoteMessage::TypeId:
        takeVote(server, connectionId, static_cast<const PollVoteMessage&>(message));
        return true;
    case SelfKillRequestMessage::TypeId:
        if (server.gameState() == GameState::Playing)
            server.killPlayerOnRequest(u8(server.playerOfConnection(connectionId)));
        return true;
    case RadioChatMessage::TypeId:
        server.radioCall(static_cast<const RadioChatMessage&>(message));
        return true;
    case AdminCommandMessage::TypeId:
        takeAdminCommand(server, connectionId, static_cast<const AdminCommandMessage&>(message));
        return true;
    case KitSelectionMessage::TypeId:
        server.selectKit(u8(server.playerOfConnection(connectionId)),
                         static_cast<const KitSelectionMessage&>(message).value);
        return true;
    default:
        return false;
    }
}
} // namespace vesk::tyr3::net
