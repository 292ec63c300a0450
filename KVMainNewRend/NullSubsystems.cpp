// The current game slot and the null subsystems' answers that log.
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/NetworkService.h"
#include "KVMainNewRend/services/ToolService.h"

#include "foundation/Log.h"

namespace kv
{
using vesk::tyr3::LogLog;

namespace
{
// Returns a reference to the pointer itself, so setCurrentGame can replace it through the same
// function that reads it.
IGameService*& currentGameSlot()
{
    static IGameService* game = nullptr;
    return game;
}
} // namespace

IGameService* currentGame()
{
    return currentGameSlot();
}

IPlayer* firstLocalPlayer(const std::vector<u32>& localPlayerIds)
{
    IGameService* game = currentGame();
    // The empty test comes before front(), which is undefined on an empty vector.
    return game && !localPlayerIds.empty() ? game->getPlayer(localPlayerIds.front()) : nullptr;
}

// Takes ownership of the game: the one it replaces is deleted, and null just ends the current one.
void setCurrentGame(IGameService* game)
{
    IGameService*& slot = currentGameSlot();
    // Setting the same game again must stop here, or the delete below would destroy the game still
    // in use.
    if (slot == game) return;
    IGameService* previous = slot;
    // The slot changes before the delete, so code run by the old game's destructor no longer finds
    // it through currentGame().
    slot = game;
    delete previous;
}

HostResult NullNetworkService::hostGame(const GameServerStart&)
{
    KV_LOG_AT(LogLog) << "No game server in this build: the server is not started";
    return HostResult::NoGame;
}

bool NullNetworkService::createGameClient()
{
    KV_LOG_AT(LogLog) << "No game client in this build: nothing to join with";
    return false;
}

bool NullToolService::buildArchives(const std::string&, bool, bool)
{
    KV_LOG_AT(LogLog) << "makeArchive: archive building is not part of this build";
    return false;
}
} // namespace kv
