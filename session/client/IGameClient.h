// IGameClient (120002): the game client's own operations after those it shares with the
// game server (IRidezurezirGame, 120003): connecting and leaving, votes, the packet rate,
// prediction switches, network statistics, chat and radio, the replay of predicted actions,
// remote administration, kit requests and the wait for a restarting server.
//
//   auto* client = gameClientOf(kv::game::currentGameObject());
//   if (client && client->connect("127.0.0.1", 14567, "", 10.0f) == ConnectOk) ...
#pragma once

#include "session/server/IGameServer.h"

namespace vesk::tyr3::net
{
class BitStream;
struct ConnectionStatistics;
} // namespace vesk::tyr3::net

namespace kv::session
{
// The results of connect.
enum ConnectResult : i32
{
    ConnectFailed = 0,
    ConnectOk = 1,
    ConnectWrongPassword = 2,
    ConnectVersionTooOld = 3,
    ConnectRefused = 4,
    ConnectServerFull = 5,
};

class IGameClient : public IRidezurezirGame
{
public:
    static constexpr u32 IID = 120002;

    using IRidezurezirGame::disconnect;
    // Leaves the server and shows the menu page (0: page 1) unless waiting for the server.
    virtual void disconnect(i32 menuPage) = 0;
    // The menus' disconnect clears the quiet-disconnect flag.
    virtual void clearQuietDisconnect() = 0;

    // ---- the local player's requests
    virtual void suicide() = 0;
    virtual void setAlwaysInScope(u8 connectionId, u16 networkId) = 0;
    virtual void enableGhosting(u8 connectionId) = 0;
    virtual bool voteMap(u8 map) = 0;
    virtual bool voteKickPlayerByName(const std::string& name) = 0;
    virtual bool voteKickPlayer(u8 playerId) = 0;
    virtual bool voteKickTeamPlayerByName(const std::string& name) = 0;
    virtual bool voteKickTeamPlayer(u8 playerId) = 0;

    // ---- connection
    virtual void setPacketRate(f32 packetsPerSecond) = 0;
    virtual f32 getPacketRate() = 0;
    virtual i32 connect(const std::string& host, i32 port, const std::string& password,
                        f32 timeoutSeconds) = 0;
    virtual void setClientsidePrediction(bool on) = 0;
    virtual bool getClientsidePrediction() = 0;
    virtual void setClientsideSleepingPhysics(bool on) = 0;
    virtual bool getClientsideSleepingPhysics() = 0;
    virtual void setClientsideSleepingPhysicsDist(f32 metres) = 0;
    virtual f32 getClientsideSleepingPhysicsDist() = 0;
    virtual bool getNetworkStatistics(vesk::tyr3::net::ConnectionStatistics& out) = 0;
    virtual void setNetworkStatsGatheringEnabled(bool on) = 0;
    virtual bool getNetworkStatsGatheringEnabled() = 0;
    virtual const std::string& getClientId() = 0;

    // ---- chat and radio
    virtual void sendTeamChat(const std::string& text) = 0;
    virtual void sendChat(const std::string& text) = 0;
    virtual void sendLocalRadio(u16 radioId) = 0;
    virtual void sendTeamRadio(u16 radioId) = 0;

    // ---- prediction, administration, kits
    // After the server's correction of the local player's object: replays the actions it has
    // not applied yet. True.
    virtual bool replayPredictedActions(vesk::tyr3::net::BitStream* stream, u16 networkId,
                                        i32 acknowledgedTick, i32 flag, f32 tickSeconds) = 0;
    virtual bool execRemoteCommand(const std::string& command) = 0;
    virtual void requestKit(i32 player, i32 kit) = 0;
    virtual void stopWaitingForServer() = 0;

protected:
    ~IGameClient() override = default;
};

// The game object's client interface, or null (no game, or a server).
IGameClient* gameClientOf(kv::game::IGame* game);
} // namespace kv::session
