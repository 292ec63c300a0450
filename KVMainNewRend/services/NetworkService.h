// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `SessionHosting` (session/SessionHosting.cpp).
//
// The network and the game session as the shell starts them: the networkable information
// manager and the socket layer at start-up, the game server of a hosted game, the game
// client of a join and the players they make. The session library registers its
// implementation; without it the start-up goes on without a network, no server is
// started and every join fails.
//
//   if (!networkSession().createSocketLayer()) return false;
//   if (networkSession().hostGame(start) == HostResult::Started) ...
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// Everything the server start hands to a new game server, resolved by Setup::startServer.
struct GameServerStart
{
    i32 gameTimeSeconds = 0;
    i32 scoreLimit = 0;
    i32 maxPlayers = 32; // at most MaxServerPlayers
    std::string levelPath;
    std::string gameModeScript;
    f32 localNameTagDistance = 75.0f;
    f32 localNameTagDistanceScope = 300.0f;
    i32 numberOfRounds = 5;
    f32 spawnTime = 20.0f;
    f32 spawnDelay = 3.0f;
    f32 soldierFriendlyFire = 1.0f; // fractions
    f32 vehicleFriendlyFire = 1.0f;
    f32 gameStartDelay = 20.0f;
    f32 ticketRatio = 1.0f;
    f32 redTeamRatio = 1.0f;
    f32 blueTeamRatio = 1.0f;
    bool freeCamera = false;
    std::string address;
    i32 port = 14567;
    std::string password;
    i32 bandwidthChokeLimit = 0;
    i32 maxAllowedConnectionType = 5;
    bool allowNoseCam = true;
    bool externalViews = true;
    f32 nameTagDistance = 50.0f;
    f32 nameTagDistanceScope = 300.0f;
    bool autoBalanceTeams = false;
    f32 kickBack = 0.0f;
    f32 kickBackOnSplash = 0.0f;
    f32 soldierFriendlyFireOnSplash = 1.0f; // fractions
    f32 vehicleFriendlyFireOnSplash = 1.0f;
    i32 maxPlayersPerAddress = 4; // 0: any number
    bool exemptLocalAddresses = false;
    // Remote administration on with this password; empty: off.
    std::string remoteAdminPassword;
};

enum class HostResult
{
    NoGame,            // no game object could be made or its init failed
    NoServerInterface, // the game object made is no game server
    LevelNotLoaded,    // the level cannot be played (its Init.con is missing or damaged)
    PortInUse,         // another program holds the server's address and port
    PortNotOpened,     // the server's address and port could not be opened otherwise
    Started,
};

class INetworkService
{
public:
    virtual ~INetworkService() = default;
    // ---- start-up; false stops the start-up
    virtual bool createNetworkableInfoManager() = 0;
    virtual bool createSocketLayer() = 0;

    // ---- hosting
    // Makes the game server the current game and hands it the start values, in the order
    // the server start gives them.
    virtual HostResult hostGame(const GameServerStart& start) = 0;
    // The running game server ends the round for a level change; false without one.
    virtual bool endRoundForLevelChange() = 0;
    // The running game server's banned addresses; false without a game server.
    virtual bool getBanList(std::vector<std::string>& addresses) = 0;

    // ---- joining
    // Makes the game client the current game; false when none can be made.
    virtual bool createGameClient() = 0;
    // The current game client connects: 1 connected, 2 a password is asked for, 3 and 5
    // refusals, anything else a failure (also without a game client).
    virtual i32 connect(const std::string& host, i32 port, const std::string& password, f32 timeout) = 0;

    // ---- players
    // A player of the current game seen through the view; -1 when none is made.
    virtual i32 createPlayer(const std::string& name, i32 team, vesk::tyr3::rend::IRenderView* view) = 0;
    // The player manager makes the player the local one and stamps its timed flag.
    virtual void makeLocalPlayer(i32 playerId) = 0;
};

class NullNetworkService final : public INetworkService
{
public:
    bool createNetworkableInfoManager() override { return true; }
    bool createSocketLayer() override { return true; }
    HostResult hostGame(const GameServerStart& start) override;
    bool endRoundForLevelChange() override { return false; }
    bool getBanList(std::vector<std::string>&) override { return false; }
    bool createGameClient() override;
    i32 connect(const std::string&, i32, const std::string&, f32) override { return 0; }
    i32 createPlayer(const std::string&, i32, vesk::tyr3::rend::IRenderView*) override { return -1; }
    void makeLocalPlayer(i32) override {}
};

using NetworkSessionSlot = SubsystemSlot<INetworkService, NullNetworkService>;
inline INetworkService& networkSession()
{
    return NetworkSessionSlot::get();
}
} // namespace kv
