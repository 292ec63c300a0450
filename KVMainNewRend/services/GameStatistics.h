// The game's figures on the statistics page (Console.showStats), as the game fills them for
// the shell (IGameService::collectStatistics): the local player's controlled object, the
// clocks and the network lines.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv
{
// The game's figures on the statistics page (Console.showStats).
struct GameStatistics
{
    // The local player's controlled object; only when the game knows the player.
    bool hasControlledObject = false;
    vesk::tyr3::Vec3 position;
    vesk::tyr3::f32 boundingRadius = 0.0f;
    bool disabled = false;
    // Its physics node: awake, and its linear and angular velocity.
    bool hasNode = false, nodeActive = false;
    vesk::tyr3::Vec3 velocity, angularVelocity;
    // The engine below it (template class 38006): its level and gear.
    bool hasEngine = false;
    vesk::tyr3::f32 revolutions = 0.0f;
    vesk::tyr3::i32 gear = 0;
    // The terrain's material under it, when there is a terrain.
    bool hasTerrain = false;
    vesk::tyr3::u32 material = 0;
    // The ghost-active byte of its networkable.
    vesk::tyr3::i32 ghostActive = 0;

    // Clocks: the round's time limit in seconds (the match clock, 0 without one), the
    // game clock and the limit again as the server's second figure.
    bool isServer = false;
    vesk::tyr3::f32 matchClock = 0.0f, secondTime = 0.0f;
    double gameClock = 0.0;

    // The network lines (with showNetworkInfo): the server's connections, at most 16; rates
    // per second, kB = bytes x 0.001; the third figure of each direction is the packets lost.
    struct Connection
    {
        vesk::tyr3::i32 number = 0, ping = 0;
        vesk::tyr3::f32 sentPackets = 0.0f, sentKilobytes = 0.0f, sentLost = 0.0f;
        vesk::tyr3::f32 receivedPackets = 0.0f, receivedKilobytes = 0.0f, receivedLost = 0.0f;
    };
    bool networkInfo = false;
    std::vector<Connection> connections;
    vesk::tyr3::i32 activeNetworkables = 0;
    // The client's link to its server.
    bool isClient = false;
    vesk::tyr3::f32 clientTime = 0.0f;
    Connection clientLink;
    // The local player's soldier: the object he stands on, his special prediction.
    bool hasSoldier = false;
    std::string contactObject;
    bool specialPrediction = false;
};

} // namespace kv
