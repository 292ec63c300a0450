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

GameServer* server()
{
    return dynamic_cast<GameServer*>(kv::game::currentGameObject());
}
bool hasServer()
{
    return server() != nullptr;
}

KV_CONSOLE_OBJECT(serverGameObject, sessionConsoleMethods, "Game", ConsoleAccess::Full);

KV_CONSOLE_METHOD(serverGameObject, "startServer",
                  [](vesk::tyr3::io::ConsoleArgCount given, const std::string& address)
                  {
                      return server() && server()->startServer(given.count >= 1 ? address : "",
                                                               GameServer::DefaultPort, "", 0);
                  },
                  {.minArguments = 0, .active = &hasServer});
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
KV_CONSOLE_METHOD(serverGameObject, "disconnect",
                  []
                  {
                      GameServer* s = server();
                      if (s) s->disconnect();
                      return s != nullptr;
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "killPlayer",
                  [](i32 playerId) { return server() && server()->killPlayer(playerId); },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "suicide",
                  []
                  {
                      if (GameServer* s = server()) s->suicide(-1);
                  },
                  {.active = &hasServer});
KV_CONSOLE_METHOD(serverGameObject, "setTeamRatio",
                  [](f32 red, f32 blue)
                  {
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

KV_SERVER_PROPERTY("packetDropRatio", f32, getPacketDropRatio, setPacketDropRatio);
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
KV_SERVER_PROPERTY("timeBeforeRestartMap", f32, getTimeBeforeRestartMap, setTimeBeforeRestartMap);
// A float on the console; the server keeps the whole-number part.
KV_CONSOLE_PROPERTY(
    serverGameObject, "scoreLimit", [] { return server() ? f32(server()->getScoreLimit()) : 0.0f; },
    [](f32 v)
    {
        if (GameServer* s = server()) s->setScoreLimit(i32(v));
    },
    {.active = &hasServer});
} // namespace
} // namespace kv::session
