// The votes of the console object "game": on a server the local player votes in the server's
// polls, on a client the vote goes to the server as a message. Inactive without a game.
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "session/SessionModule.h"
#include "session/client/IGameClient.h"
#include "session/server/IGameServer.h"

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;

IGameServer* votingServer()
{
    return gameServerOf(kv::game::currentGameObject());
}
IGameClient* votingClient()
{
    return gameClientOf(kv::game::currentGameObject());
}
bool hasVotingGame()
{
    return votingServer() || votingClient();
}
// Choices travel as one byte.
bool isByteChoice(i32 choice)
{
    return choice >= 0 && choice <= 0xFF;
}

bool consoleVoteMap(i32 choice)
{
    if (IGameServer* s = votingServer()) return s->localVoteMap(choice);
    IGameClient* c = votingClient();
    return c && isByteChoice(choice) && c->voteMap(u8(choice));
}
bool consoleVoteKickPlayer(i32 playerId)
{
    if (IGameServer* s = votingServer()) return s->localVoteKickPlayer(playerId);
    IGameClient* c = votingClient();
    return c && isByteChoice(playerId) && c->voteKickPlayer(u8(playerId));
}
bool consoleVoteKickTeamPlayer(i32 playerId)
{
    if (IGameServer* s = votingServer()) return s->localVoteKickTeamPlayer(playerId);
    IGameClient* c = votingClient();
    return c && isByteChoice(playerId) && c->voteKickTeamPlayer(u8(playerId));
}
bool consoleVoteKickPlayerByName(const std::string& name)
{
    if (IGameServer* s = votingServer()) return s->voteKickPlayerByName(name);
    IGameClient* c = votingClient();
    return c && c->voteKickPlayerByName(name);
}
bool consoleVoteKickTeamPlayerByName(const std::string& name)
{
    if (IGameServer* s = votingServer()) return s->voteKickTeamPlayerByName(name);
    IGameClient* c = votingClient();
    return c && c->voteKickTeamPlayerByName(name);
}

KV_CONSOLE_OBJECT(voteGameObject, sessionConsoleMethods, "Game", ConsoleAccess::Full);
KV_CONSOLE_METHOD(voteGameObject, "voteMap", &consoleVoteMap, {.active = &hasVotingGame});
// Player ids are the number alone: "0x1" is no vote against player 0.
KV_CONSOLE_METHOD(voteGameObject, "voteKickPlayer", &consoleVoteKickPlayer,
                  {.active = &hasVotingGame, .exactArguments = true});
KV_CONSOLE_METHOD(voteGameObject, "voteKickTeamPlayer", &consoleVoteKickTeamPlayer,
                  {.active = &hasVotingGame, .exactArguments = true});
KV_CONSOLE_METHOD(voteGameObject, "voteKickPlayerByName", &consoleVoteKickPlayerByName,
                  {.active = &hasVotingGame});
KV_CONSOLE_METHOD(voteGameObject, "voteKickTeamPlayerByName", &consoleVoteKickTeamPlayerByName,
                  {.active = &hasVotingGame});
} // namespace
} // namespace kv::session
