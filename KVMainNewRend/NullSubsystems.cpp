// The current game slot and the null subsystems' answers that log.
#include "KVMainNewRend/Game.h"
#include "KVMainNewRend/NetworkSession.h"
#include "KVMainNewRend/ToolHandler.h"

#include "foundation/Log.h"

namespace kv
{
using vesk::tyr3::LogLog;

namespace
{
Game*& currentGameSlot()
{
    static Game* game = nullptr;
    return game;
}
} // namespace

Game* currentGame()
{
    return currentGameSlot();
}

void setCurrentGame(Game* game)
{
    Game*& slot = currentGameSlot();
    if (slot == game) return;
    Game* previous = slot;
    slot = game;
    delete previous;
}

HostResult NullNetworkSession::hostGame(const GameServerStart&)
{
    KV_LOG_AT(LogLog) << "No game server in this build: the server is not started";
    return HostResult::NoGame;
}

bool NullNetworkSession::createGameClient()
{
    KV_LOG_AT(LogLog) << "No game client in this build: nothing to join with";
    return false;
}

bool NullToolHandler::buildArchives(const std::string&, bool, bool)
{
    KV_LOG_AT(LogLog) << "makeArchive: archive building is not part of this build";
    return false;
}
} // namespace kv
