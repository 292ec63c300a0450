// The game server's members of the console object "game": they reach the current game's
// server interface and do nothing (answering false or 0) while the current game is no
// server.
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "session/SessionModule.h"
#include "session/server/GameServer.h"

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;

// Looked up afresh on each call instead of being stored, so the members follow a change of the
// current game. The cast gives null both for no game and for a game of another class.
GameServer* server()
{
    return dynamic_cast<GameServer*>(kv::game::currentGameObject());
}
// Handed to the server's members as their active condition. Their bodies still test server()
// themselves, so they do not rely on it for the pointer.
bool hasServer()
{
    return server() != nullptr;
}

// The registrations below name this object, so it has to be declared ahead of them.
KV_CONSOLE_OBJECT(serverGameObject, sessionConsoleMethods, "Game", ConsoleAccess::Full);

// The address may be left out. Port, password and mode cannot be given from the console: they are
// fixed to DefaultPort, an empty password and 0.
KV_CONSOLE_METHOD(serverGameObject, "startServer",
                  [](vesk::tyr3::io::ConsoleArgCount given, const std::string& address)
                  {
                      // The count tells whether an address was typed, since the function receives
                      // a string in either case.
                      return server() && server()->startServer(given.count >= 1 ? address : "",
                                                               GameServer::DefaultPort, "", 0);
                  },
                  {.minArguments = 0, .active = &hasServer});
// The test of server() comes first, so without a server the answer is false and nothing is called.
KV_CONSOLE_METHOD(serverGameObject, "spawnObject",
                  [](const std::string& templateName)
                  { return server() && server()->spawnObject(templateName); },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setTeam",
                  [](i32 team)
                  {
                      if (GameServer* s = server()) s->setTeam(team);
                  },
                  {.active = &hasServer});
// The answer tells whether there was a server to disconnect, not how the disconnect went. The
// pointer is kept in a local, so the result does not depend on what the current game is
// afterwards.
KV_CONSOLE_METHOD(serverGameObject, "disconnect",
                  []
                  {
                      GameServer* s = server();
                      if (s) s->disconnect();
                      return s != nullptr;
                  },
                  {.active = &hasServer});
// Registered with exactArguments, unlike the other methods here.
KV_CONSOLE_METHOD(serverGameObject, "killPlayer",
                  [](i32 playerId) { return server() && server()->killPlayer(playerId); },
                  {.active = &hasServer, .exactArguments = true});
KV_CONSOLE_METHOD(serverGameObject, "suicide",
                  []
                  {
                      if (GameServer* s = server()) s->suicide(-1);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setTeamRatio",
                  [](f32 red, f32 blue)
                  {
                      // Both shares are handed over in one call, so the server gets the two sides
                      // of the ratio together.
                      if (GameServer* s = server()) s->setTeamRatio(red, blue);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setNrOfRounds",
                  [](i32 rounds)
                  {
                      if (GameServer* s = server()) s->setNrOfRounds(rounds);
                  },
                  {.active = &hasServer});

// Properties read without an argument and written with one.
#define KV_SERVER_PROPERTY(name, Type, getter, setter)                                                       \
    KV_CONSOLE_PROPERTY(                                                                                     \
        serverGameObject, name, [] { return server() ? Type(server()->getter()) : Type(); },                 \
        [](Type v)                                                                                           \
        {                                                                                                    \
            if (GameServer* s = server()) s->setter(v);                                                      \
        },                                                                                                   \
        {.active = &hasServer})

// As an example of the macro: read without an argument, this calls getPacketDropRatio and converts
// the result to f32; with 0.1 it calls setPacketDropRatio(0.1). Without a server, reading gives 0
// and writing does nothing.
KV_SERVER_PROPERTY("packetDropRatio", f32, getPacketDropRatio, setPacketDropRatio);
// A bool property reads false when switched off and also when there is no server, so the value
// alone does not tell the two apart.
KV_SERVER_PROPERTY("spawnPlayers", bool, getSpawnPlayers, setSpawnPlayers);
KV_SERVER_PROPERTY("spawnWaves", bool, getSpawnWaves, setSpawnWaves);
KV_SERVER_PROPERTY("forcePlayerToTeam", bool, getForcePlayerToTeam, setForcePlayerToTeam);
KV_SERVER_PROPERTY("autoBalanceTeam", bool, getAutoBalanceTeam, setAutoBalanceTeam);
KV_SERVER_PROPERTY("spawnDelay", f32, getSpawnDelay, setSpawnDelay);
KV_SERVER_PROPERTY("timeToNextWave", f32, getTimeToNextWave, setTimeToNextWave);
KV_SERVER_PROPERTY("spawnWaveTime", f32, getSpawnWaveTime, setSpawnWaveTime);
KV_SERVER_PROPERTY("delayBeforeStartingGame", f32, getDelayBeforeStartingGame, setDelayBeforeStartingGame);
KV_SERVER_PROPERTY("roundDelayBeforeStartingGame", f32, getRoundDelayBeforeStartingGame,
                   setRoundDelayBeforeStartingGame);
// The number is passed on unchanged; keeping it within its range is left to the setter.
KV_SERVER_PROPERTY("timeBeforeRestartMap", f32, getTimeBeforeRestartMap, setTimeBeforeRestartMap);
// A float on the console; the server keeps the whole-number part.
KV_CONSOLE_PROPERTY(
    serverGameObject, "scoreLimit", [] { return server() ? f32(server()->getScoreLimit()) : 0.0f; },
    [](f32 v)
    {
        // The cast drops the fraction towards zero: 99.9 sets 99 and -0.5 sets 0. This conversion
        // is the reason the property is written out instead of using the macro, which hands the
        // setter the console's own type.
        if (GameServer* s = server()) s->setScoreLimit(i32(v));
    },
    {.active = &hasServer});
KV_SERVER_PROPERTY("drawDebug", bool, getDrawDebug, setDrawDebug);
KV_SERVER_PROPERTY("autoSpawnBots", bool, getAutoSpawnBots, setAutoSpawnBots);
KV_SERVER_PROPERTY("damageForBeingOutSideWorld", f32, getDamageForBeingOutSideWorld,
                   setDamageForBeingOutSideWorld);
// 0 switches it off, any other value on; it reads 1.0 or 0.0.
KV_CONSOLE_PROPERTY(
    serverGameObject, "debugDamage", [] { return server() && server()->getDebugDamage() ? 1.0f : 0.0f; },
    [](f32 v)
    {
        // Any nonzero value switches it on, so 0.5 and -1 do as well as 1.
        if (GameServer* s = server()) s->setDebugDamage(v != 0.0f);
    },
    {.active = &hasServer});
KV_CONSOLE_PROPERTY(
    serverGameObject, "materialToGiveDamage",
    [] { return server() ? i32(server()->getMaterialToGiveDamage()) : 0; },
    [](i32 v)
    {
        // The console works with an i32 but the server takes a u8, so the low eight bits are what
        // arrives: 300 becomes 44.
        if (GameServer* s = server()) s->setMaterialToGiveDamage(vesk::tyr3::u8(v));
    },
    {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setStatsGatheringEnabled",
                  [](i32 connectionId, bool on)
                  {
                      // The range is tested before the number is narrowed to a byte. Without that,
                      // 256 would become 0 and change the setting of another connection. A number
                      // outside 0 to 255 is ignored.
                      if (GameServer* s = server(); s && connectionId >= 0 && connectionId < 256)
                          s->setStatsGatheringEnabled(vesk::tyr3::u8(connectionId), on);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "getStatsGatheringEnabled",
                  [](i32 connectionId)
                  {
                      GameServer* s = server();
                      // False also covers a missing server and an id outside 0 to 255, so it does
                      // not prove that the connection exists.
                      return s && connectionId >= 0 && connectionId < 256 &&
                             s->getStatsGatheringEnabled(vesk::tyr3::u8(connectionId));
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setGodMode",
                  [](bool on)
                  {
                      if (GameServer* s = server()) s->setGodMode(on);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setMajorVictory",
                  [](f32 share)
                  {
                      // The share goes to the server as typed, with no check or scaling here; the
                      // same holds for the minor victory.
                      if (GameServer* s = server()) s->setMajorVictory(share);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setMinorVictory",
                  [](f32 share)
                  {
                      if (GameServer* s = server()) s->setMinorVictory(share);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setMinNrOfPlayers",
                  [](i32 count)
                  {
                      if (GameServer* s = server()) s->setMinNrOfPlayers(count);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setMaxNameTagDistance",
                  [](f32 distance, f32 scope)
                  {
                      if (GameServer* s = server()) s->setMaxNameTagDistance(distance, scope);
                  },
                  {.active = &hasServer});

// What a saved campaign file sets again: the score and the mission to continue with.
KV_CONSOLE_METHOD(serverGameObject, "setCampaignScores",
                  [](i32 score)
                  {
                      if (GameServer* s = server()) s->setCampaignScores(score);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setMissionNr",
                  [](i32 mission)
                  {
                      // Independent of setCampaignScores: each of the two sets its own value, and
                      // neither call here requires the other first.
                      if (GameServer* s = server()) s->setMissionNr(mission);
                  },
                  {.active = &hasServer});

// The connection class: the server keeps CTLanT1 whatever is set, a client tells its server.
IRidezurezirGame* netGame()
{
    // Wider than server(): it asks for the interface that server and client share, so it also
    // answers while the current game is a client.
    return netGameOf(kv::game::currentGameObject());
}
// The active condition of connectionType, which has to be available on a client too; hasServer
// would hide it there.
bool hasNetGame()
{
    return netGame() != nullptr;
}
// Written out because the macro is tied to server() and hasServer. Without a game it reads
// CTNumTypes, the end marker of the enumeration and no usable class. The type names are given as
// text for the console.
KV_CONSOLE_PROPERTY(
    serverGameObject, "connectionType",
    [] { return netGame() ? netGame()->getConnectionType() : vesk::tyr3::net::CTNumTypes; },
    [](ConnectionType type)
    {
        if (IRidezurezirGame* g = netGame()) g->setConnectionType(type);
    },
    {.active = &hasNetGame, .returnType = "ConnectionType", .argumentTypes = {"ConnectionType"}});
} // namespace
} // namespace kv::session
