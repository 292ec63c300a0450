// The name-tag distances of the application and its name-tag drawer.
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MenuService.h"

#include <algorithm>

namespace kv
{
// The smaller value wins, so the running game can lower a request but not raise it: 50 asked with
// a game limit of 30 gives 30. Without a game the values pass unchanged.
void Setup::setNameTagDistance(f32 distance, f32 scope)
{
    if (IGameService* game = currentGame())
    {
        distance = std::min(distance, game->getNameTagDistance());
        scope = std::min(scope, game->getNameTagDistanceScope());
    }
    if (nameTags) nameTags->setTagDistances(distance, scope);
}

void Setup::applyServerNameTagLimits()
{
    // Feeding the drawer's own distances back can shrink them but not widen them again.
    if (nameTags) setNameTagDistance(nameTags->getTagDistance(), nameTags->getScopeDistance());
}

void Setup::saveGameState(const std::string&, i32, i32, i32, i32, i32, i32) {}

void Setup::saveGameStateWithId(const std::string&, i32, i32, i32, i32, i32) {}
} // namespace kv
