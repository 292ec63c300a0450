// What the replication's message handling and the polls ask of the game server, answered
// for one GameServer: the requests of a client always act for the player of the connection
// they arrived on.
//
//   ServerRequests requests(server);
//   net::handleServerMessage(message, connectionId, requests);
#pragma once

#include "net/replication/Poll.h"
#include "net/replication/ServerMessageHandler.h"

namespace kv::session
{
// Declared only, because this header needs no more than a reference to it; code that calls into
// the server needs the full type.
class GameServer;

// One object answers both interfaces, so a poll reached through polls() announces, counts and
// kicks through the same GameServer that the message requests act on. It owns the polls, the admin
// gate and the file check values, while the server is only borrowed.
class ServerRequests final : public vesk::tyr3::net::IServerMessageSink, public vesk::tyr3::net::IPollOwner
{
public:
    using NetMessage = vesk::tyr3::net::NetMessage;
    using NetStreamConnection = vesk::tyr3::net::NetStreamConnection;

    // The server is bound as a reference and can't be changed later, so it must outlive this
    // object.
    explicit ServerRequests(GameServer& server);

    // ---- IServerMessageSink
    void sendTo(u32 connectionId, const NetMessage& message) override;
    void sendToAll(const NetMessage& message) override;
    void disconnect(u32 connectionId, u32 reason) override;
    // The result is wider than the u8 player ids taken by calls such as selectSpawn. Check it
    // before narrowing: -1 would turn into 255, and 256 into 0.
    i32 playerOfConnection(u32 connectionId) override;
    u32 addressOfConnection(u32 connectionId) override;
    NetStreamConnection* linkOf(u32 connectionId) override;
    std::vector<NetStreamConnection*> clientLinks() override;
    i32 maxConnectionType() override;
    u32 bandwidthLimit() override;
    // Hands out a reference, so the values need storage that outlives the call; returning a
    // temporary would leave the caller with a dangling reference.
    const vesk::tyr3::net::FileCheckValues& fileCheckValues() override;
    vesk::tyr3::f64 gameClock() override;
    void createRemotePlayer(u32 connectionId, const char* name, u8 team) override;
    void playerCreatedAcknowledged(u32 connectionId) override;
    void fileCheckPassed(u32 connectionId) override;
    void clientReady(u32 connectionId) override;
    std::string renamePlayer(u8 playerId, const char* wanted) override;
    bool changePlayerTeam(u8 playerId, u8 team) override;
    void selectSpawn(u8 playerId, u8 spawnGroup, u8 kit) override;
    // Game::requestKit: the kit for the next spawn, and the soldier's kit now.
    void selectKit(u8 playerId, u8 kit) override;
    void radioCall(const vesk::tyr3::net::RadioChatMessage& call) override;
    void vehicleRequest(u8 playerId, u16 netId) override;
    // The same polls object is handed out on each call, so what it holds carries over from one
    // request to the next. The reference lasts only as long as this object.
    vesk::tyr3::net::ServerPolls& polls() override { return serverPolls; }
    i32 gameState() override;
    void killPlayerOnRequest(u8 playerId) override;
    vesk::tyr3::net::RadioCaller radioCaller(u8 playerId) override;
    std::vector<vesk::tyr3::net::RadioListener> radioListeners() override;
    void showRadioLocally(const vesk::tyr3::net::RadioChatMessage& call) override;
    vesk::tyr3::net::RemoteAdminGate& remoteAdminGate() override { return adminGate; }
    bool isRemoteAdminEnabled() override;
    bool checkRemoteAdminPassword(const std::string& password) override;
    void runAdminCommand(u32 address, const std::string& line) override;

    // ---- IPollOwner
    void announce(const std::string& text) override;
    void announceFrom(i32 senderId, const std::string& text, bool teamOnly) override;
    u32 mapCount() override;
    // The poll side passes player ids as i32, unlike the u8 ids of the message side, so negative
    // and large values can be expressed here and must not be cut to u8 unchecked.
    bool hasPlayer(i32 playerId) override;
    i32 teamOfPlayer(i32 playerId) override;
    u32 playerCount() override;
    u32 playerCountOfTeam(i32 team) override;
    void changeMap(i32 mapIndex) override;
    void kickPlayer(i32 playerId) override;
    vesk::tyr3::i64 voiceOf(i32 playerId) override;

private:
    GameServer& server;
    // Receives this object as its owner while that object is still under construction. Members are
    // built in declaration order: server is already bound, but adminGate and checkValues don't
    // exist yet, so this step must not lead to calls that use them.
    vesk::tyr3::net::ServerPolls serverPolls{*this};
    vesk::tyr3::net::RemoteAdminGate adminGate;
    vesk::tyr3::net::FileCheckValues checkValues;
};
} // namespace kv::session
