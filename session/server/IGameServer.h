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
#include "foundation/MathTypes.h"
#include "foundation/StringHelpers.h"
#include "net/replication/GameServerScope.h"
#include "net/replication/NetGame.h"
#include "net/replication/NetStreamConnection.h"

#include <string>
#include <vector>

namespace kv::game
{
class IGame;
}
namespace vesk::tyr3::world
{
class IObject;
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
    // The player leaves the game for good: killed, out of his vehicle, the camera made with him
    // destroyed, then forgotten and released.
    virtual bool removePlayer(vesk::tyr3::IPlayer* player) = 0;
    // A soldier on foot swaps his kit for a fresh one of his team's kit index.
    virtual void changeKit(vesk::tyr3::IPlayer* player, u8 kitIndex) = 0;
    // A living player moves to a new point of his chosen spawn group.
    virtual bool redeployPlayer(vesk::tyr3::IPlayer* player) = 0;
    // A hit on the target's armour from the attacker (player id and team; -1 for none); true
    // when it counted in the attacker's statistics.
    virtual bool damageObject(vesk::tyr3::world::IObject* target, f32 damage, i32 attackerId, i32 attackerTeam,
                              i32 weaponTemplateId, const vesk::tyr3::Vec3& position, i32 extra, bool kickBack) = 0;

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

    // ---- kicks, bans and the ban list (the list lives in the transport)
    // The player's client (the connection of that id) is told, his player removed and the
    // client dropped with reason 21. False, and nothing done, when no client has the id: an
    // id outside 0 to 255 names none.
    virtual bool kickPlayer(i32 playerId) = 0;
    virtual void kickPlayerByName(const std::string& name) = 0;
    // As a kick, with reason 22, after the client's host joined the ban list.
    virtual bool banPlayer(i32 playerId) = 0;
    virtual void banPlayerByName(const std::string& name) = 0;
    // Each change saves the ban list; nothing without a transport.
    virtual void addAddressToBanList(const std::string& address) = 0;
    virtual void removeAddressFromBanList(const std::string& address) = 0;
    virtual void clearBanList() = 0;
    // False without a transport.
    virtual bool getBanList(std::vector<std::string>& addresses) = 0;
    // Every address followed by a line feed.
    virtual std::string listBannedAddresses() = 0;
    virtual void setBanTime(f32 value) = 0;
    // -1 without a transport.
    virtual f32 getBanTime() = 0;

    // ---- votes (kind 0 map, 1 kick player, 2 kick team player)
    virtual void setVoteMajority(u32 kind, f32 share) = 0;
    virtual f32 getVoteMajority(u32 kind) = 0;
    virtual void setVoteEnabled(u32 kind, bool on) = 0;
    virtual bool getVoteEnabled(u32 kind) = 0;
    virtual void setVotingTime(f32 seconds) = 0;
    virtual f32 getVotingTime() = 0;
    // Voter and choice are player ids (map choices the map list's indexes).
    virtual bool voteMap(i32 voterId, i32 choice) = 0;
    virtual bool voteKickPlayer(i32 voterId, i32 playerId) = 0;
    virtual bool voteKickTeamPlayer(i32 voterId, i32 playerId) = 0;
    // The local player's votes; false without one.
    virtual bool localVoteMap(i32 choice) = 0;
    virtual bool localVoteKickPlayer(i32 playerId) = 0;
    virtual bool localVoteKickTeamPlayer(i32 playerId) = 0;
    virtual bool voteKickPlayerByName(const std::string& name) = 0;
    virtual bool voteKickTeamPlayerByName(const std::string& name) = 0;
    // Counts the polls down and carries out those that ran out.
    virtual void updatePolls(f32 seconds) = 0;
    // The level at that index of the map list (none outside it), or of that name, is run.
    virtual void changeMapByIndex(i32 index) = 0;
    virtual void changeMapByName(const std::string& level) = 0;

    // ---- campaign
    // "save/<profile>/<campaign>/campaign.con" for the local player; nothing on a dedicated
    // server.
    virtual void saveCampaign(const std::string& profile) = 0;

protected:
    ~IGameServer() override = default;
};

// The game object's server interface, or null (no game, or a client).
IGameServer* gameServerOf(kv::game::IGame* game);
// The game object's shared interface, or null.
IRidezurezirGame* netGameOf(kv::game::IGame* game);
} // namespace kv::session
