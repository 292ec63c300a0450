// The game server's handling of the messages its clients send. Every request is first bound
// to the sending connection's own player (bindRequestToSender), so a client can only speak
// for himself; the game server's operations are reached through IServerMessageSink, which
// the game server implements.
//
//   while (NetMessage* m = manager.popIncomingMessage())
//   {
//       handleServerMessage(*m, connectionId, *this);
//       destroyNetMessage(m);
//   }
#pragma once

#include "foundation/MathTypes.h"
#include "net/replication/JoinSequence.h"
#include "net/replication/Poll.h"
#include "net/replication/RemoteAdmin.h"

#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class RadioChatMessage;

// A player who may hear a radio call: a client's player, or the server's own local player
// (connection -1).
struct RadioListener
{
    i32 connectionId = -1;
    u8 playerId = 0;
    i32 team = 0;
    Vec3 position;
};

// The caller of a radio call as the server knows him.
struct RadioCaller
{
    bool alive = false;
    i32 team = 0;
    Vec3 position;
};

// The largest distance at which a local radio call is heard.
constexpr f32 RadioRange = 70.0f;

// What the message handling asks of the game server.
class IServerMessageSink
{
public:
    virtual ~IServerMessageSink() = default;

    // ---- sending
    // Queues a copy of the message for the connection's client.
    virtual void sendTo(u32 connectionId, const NetMessage& message) = 0;
    // Queues a copy of the message for every client.
    virtual void sendToAll(const NetMessage& message) = 0;
    // Queues the connection for disconnection with the reason code.
    virtual void disconnect(u32 connectionId, u32 reason) = 0;

    // ---- connections
    // The id of the connection's player; -1 while it has none.
    virtual i32 playerOfConnection(u32 connectionId) = 0;
    // The host address of the connection's client (its four bytes as one value); 0 unknown.
    virtual u32 addressOfConnection(u32 connectionId) = 0;
    // The connection's stream set, or null.
    virtual NetStreamConnection* linkOf(u32 connectionId) = 0;
    // The stream sets of every client.
    virtual std::vector<NetStreamConnection*> clientLinks() = 0;
    // The best connection type the server grants.
    virtual i32 maxConnectionType() = 0;
    // Bytes per second shared by all clients; 0: no limit.
    virtual u32 bandwidthLimit() = 0;
    // The server's own check values of its program, objects archive and level archive.
    virtual const FileCheckValues& fileCheckValues() = 0;
    // The server's game clock in seconds.
    virtual f64 gameClock() = 0;

    // ---- the join
    // A joining client's player: its name (control characters removed) and wanted team.
    virtual void createRemotePlayer(u32 connectionId, const char* name, u8 team) = 0;
    // The client created its local player: the server notes the time unless it counts the
    // connection as joined already.
    virtual void playerCreatedAcknowledged(u32 connectionId) = 0;
    // The client passed the file check: the server sends it the game description.
    virtual void fileCheckPassed(u32 connectionId) = 0;
    // The client answered the global ids: the server notes it and sets the player's timed
    // ready flag.
    virtual void clientReady(u32 connectionId) = 0;

    // ---- the player's requests (always the sender's own player)
    // The name the player gets under the server's naming rules; empty: refused.
    virtual std::string renamePlayer(u8 playerId, const char* wanted) = 0;
    // False when the player may not change to that team.
    virtual bool changePlayerTeam(u8 playerId, u8 team) = 0;
    // Group 0 clears the choice; the kit is kept only with a group.
    virtual void selectSpawn(u8 playerId, u8 spawnGroup, u8 kit) = 0;
    virtual void selectKit(u8 playerId, u8 kit) = 0;
    // The player asks the server to act on the object netId with his control object.
    virtual void vehicleRequest(u8 playerId, u16 netId) = 0;

    // ---- votes, suicide, radio and remote admin
    virtual ServerPolls& polls() = 0;
    virtual i32 gameState() = 0;
    // The player dies at his own request: score event 6, then kill kind 4 to every client.
    virtual void killPlayerOnRequest(u8 playerId) = 0;
    // A client's radio call (its player id the sender's): the server relays it and hands it
    // to its AI (sendRadio).
    virtual void radioCall(const RadioChatMessage& call) = 0;
    virtual RadioCaller radioCaller(u8 playerId) = 0;
    // Every joined client's player, and the server's local player when it has one.
    virtual std::vector<RadioListener> radioListeners() = 0;
    // Shows a call on the server's own screen (team or local radio display).
    virtual void showRadioLocally(const RadioChatMessage& call) = 0;
    virtual RemoteAdminGate& remoteAdminGate() = 0;
    virtual bool isRemoteAdminEnabled() = 0;
    // The game's constant-time compare with its remote-admin password.
    virtual bool checkRemoteAdminPassword(const std::string& password) = 0;
    // Runs one admitted console line, sent from the address (a host's bytes), on the server's
    // console.
    virtual void runAdminCommand(u32 address, const std::string& line) = 0;
};

// Relays a radio call, whose player id is the caller's: shown on the server when its local
// player hears it, then sent to every listener but the caller who hears it (a team call his
// team, a local call those within RadioRange), unless the caller is dead.
void relayRadio(const RadioChatMessage& call, IServerMessageSink& server);

// Handles one message received from the connection's client; false when it was dropped
// (a type the server does not act on, or a request for a player the sender does not have).
bool handleServerMessage(NetMessage& message, u32 connectionId, IServerMessageSink& server);
} // namespace vesk::tyr3::net
