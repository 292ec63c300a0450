// The game server's messages as they really travel: each one is built as its net message
// class and queued on the message stream (chat lines on the chat stream) of the client's
// connection. A connection without a real message or chat stream takes nothing.
//
//   EndpointServerMessages messages(server);
//   messages.postTeamChange(connectionId, playerId, team);
#pragma once

#include "session/server/ServerServices.h"

namespace vesk::tyr3::net
{
class ChatManager;
class NetMessageManager;
} // namespace vesk::tyr3::net

namespace kv::session
{
class GameServer;

class EndpointServerMessages final : public ServerMessages
{
public:
    explicit EndpointServerMessages(GameServer& server) : server(server) {}

    void postPlayerInfo(u8 connectionId, vesk::tyr3::IPlayer* player, u8 flag) override;
    void postPlayerLeft(u8 connectionId, u8 playerId) override;
    void postPlayerName(u8 connectionId, u8 playerId, const std::string& name) override;
    void postMultiSpawn(u8 connectionId, u32 templateId, u16 firstId, i32 count) override;
    void postObjectDestroyed(u8 connectionId, u16 networkId) override;
    void postObjectCreated(u8 connectionId, u32 templateId, u16 networkId, bool placed,
                           const vesk::tyr3::Vec3& position, const vesk::tyr3::Vec3& rotation) override;
    void postControlObject(u8 connectionId, u8 playerId, u16 networkId) override;
    void postPacketRate(u8 connectionId, u8 packetsPerSecond) override;
    void postGameState(u8 connectionId, i32 state) override;
    void postTeamChange(u8 connectionId, u8 playerId, u8 team) override;
    void postChat(u8 connectionId, i32 playerId, const std::string& text, bool teamOnly) override;
    bool post(u8 connectionId, const vesk::tyr3::net::NetMessage& message) override;

private:
    vesk::tyr3::net::NetMessageManager* messagesOf(u8 connectionId);
    vesk::tyr3::net::ChatManager* chatOf(u8 connectionId);

    GameServer& server;
};
} // namespace kv::session
