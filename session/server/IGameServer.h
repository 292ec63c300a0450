// The interfaces of the current game object beside its Game interface (120000):
// IRidezurezirGame (120003), the operations the game server and the game client share, so
// that console members such as "game.setTeam" work on whichever is current; and
// IGameServer (120001), the server's own operations. IGameServer is also the scope
// interface the descriptor registry asks the current game for.
//
//   auto* server = gameServerOf(kv::game::currentGameObject());
//   if (server) server->spawnObject("Tank");
#pragma once

#include "foundation/IBase.h"
#include "foundation/StringHelpers.h"
#include "net/replication/GameServerScope.h"
#include "net/replication/NetGame.h"
#include "net/replication/NetStreamConnection.h"

#include <string>

namespace kv::game
{
class IGame;
}

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;
using vesk::tyr3::net::ConnectionType;

// It begins with the net game operations the messages call (the same interface id).
class IRidezurezirGame : public vesk::tyr3::net::INetGame
{
public:
    static constexpr u32 IID = 120003;

    // ---- connection
    // No effect on a server.
    virtual void setConnectionType(ConnectionType type) = 0;
    virtual ConnectionType getConnectionType() = 0;
    // The transport's simulated packet-drop ratio; 0 without a transport.
    virtual f32 getPacketDropRatio() = 0;
    virtual void setPacketDropRatio(f32 ratio) = 0;
    // The transport's clock; 0 without a transport.
    virtual i32 getTransportClock() = 0;
    virtual bool isJoined() = 0;
    virtual void disconnect() = 0;
    virtual std::string* getStateName() = 0;
    virtual vesk::tyr3::StringHistory* getMessageHistory() = 0;
    // ---- the local player
    virtual void setTeam(i32 team) = 0;

protected:
    ~IRidezurezirGame() override = default;
};

class IGameServer : public vesk::tyr3::net::IGameServerScope
{
public:
    static constexpr u32 IID = 120001;

    // ---- players and objects
    virtual bool killPlayer(i32 playerId) = 0;
    virtual bool spawnObject(const std::string& templateName) = 0;
    virtual bool removePlayer(vesk::tyr3::IPlayer* player) = 0;
    // A soldier on foot swaps his kit for a fresh one of his team's kit index.
    virtual void changeKit(vesk::tyr3::IPlayer* player, u8 kitIndex) = 0;
    // A living player moves to a new point of his chosen spawn group.
    virtual bool redeployPlayer(vesk::tyr3::IPlayer* player) = 0;

    // ---- scope
    // The object's tree goes to the connection's client whatever its owner (a player's own
    // vehicle).
    virtual void setAlwaysInScope(u8 connectionId, u16 networkId) = 0;

    // ---- chat and radio (player id -1: the server itself)
    // False for an empty text.
    virtual bool sendChat(i32 playerId, const std::string& text, bool teamOnly) = 0;
    virtual void sendRadio(i32 playerId, u16 radioMessage, bool teamOnly) = 0;

    // ---- settings the clients are sent at once
    virtual void setAllowNoseCam(bool on) = 0;
    virtual bool getAllowNoseCam() = 0;
    virtual void setExternalViews(bool on) = 0;
    virtual bool getExternalViews() = 0;
    // The text before "_ClientID_<id>" in a client's id (may be empty).
    virtual void setClientIdPrefix(const std::string& prefix) = 0;
    virtual const std::string& getClientIdPrefix() = 0;

    // ---- start: the transport on the address and port, then the level
    virtual bool startServer(const std::string& address, i32 port, const std::string& password, i32 mode) = 0;
    virtual i32 getServerPort() = 0;

    // ---- level (the level path reads through the Game interface)
    virtual void setGameLevelPath(const std::string& path) = 0;
    virtual const std::string& getGameModeScript() = 0;
    virtual void setGameModeScript(const std::string& script) = 0;

    // ---- spawning
    virtual void setSpawnPlayers(bool on) = 0;
    virtual bool getSpawnPlayers() = 0;
    virtual void setTimeToNextWave(f32 seconds) = 0;
    virtual f32 getTimeToNextWave() = 0;
    // Sets both wave periods.
    virtual void setSpawnWaveTime(f32 seconds) = 0;
    virtual f32 getSpawnWaveTime() = 0;
    virtual void setSpawnWaves(bool on) = 0;
    virtual bool getSpawnWaves() = 0;
    virtual void setSpawnDelay(f32 seconds) = 0;
    virtual f32 getSpawnDelay() = 0;

    // ---- teams
    virtual void setForcePlayerToTeam(bool on) = 0;
    virtual bool getForcePlayerToTeam() = 0;
    virtual void setTeamRatio(f32 red, f32 blue) = 0;
    // Scales the maximum number of players by the factor.
    virtual void setPlayerScale(f32 factor) = 0;
    // Sets both delays.
    virtual void setDelayBeforeStartingGame(f32 seconds) = 0;
    virtual f32 getDelayBeforeStartingGame() = 0;
    virtual void setRoundDelayBeforeStartingGame(f32 seconds) = 0;
    virtual f32 getRoundDelayBeforeStartingGame() = 0;
    virtual void setScoreLimit(i32 limit) = 0;
    virtual i32 getScoreLimit() = 0;
    virtual void setAutoBalanceTeam(bool on) = 0;
    virtual bool getAutoBalanceTeam() = 0;

    // ---- rounds
    // 1 to 30 seconds; both copies.
    virtual void setTimeBeforeRestartMap(f32 seconds) = 0;
    virtual f32 getTimeBeforeRestartMap() = 0;
    // Sets both round counters.
    virtual void setNrOfRounds(i32 rounds) = 0;

    // ---- bandwidth
    virtual void setBandwidthChokeLimit(i32 bytesPerSecond) = 0;
    virtual i32 getBandwidthChokeLimit() = 0;
    // CTNumTypes is ignored; clients above the new maximum are lowered to it.
    virtual bool setMaxAllowedConnectionType(ConnectionType type) = 0;
    virtual ConnectionType getMaxAllowedConnectionType() = 0;

protected:
    ~IGameServer() override = default;
};

// The game object's server interface, or null (no game, or a client).
IGameServer* gameServerOf(kv::game::IGame* game);
// The game object's shared interface, or null.
IRidezurezirGame* netGameOf(kv::game::IGame* game);
} // namespace kv::session
