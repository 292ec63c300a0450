// The name-tag distances of the application and its name-tag drawer.
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MenuService.h"

#include <algorithm>

namespace kv
{
void Setup::setNameTagDistance(f32 distance, f32 scope)
{
    if (IGameService* game = currentGame())
    {
        distance = std::min(distance, game->getNameTagDistance());
        scope = std::min(scope, game->getNameTagDistanceScope());
    }
    if (nameTags) nameTags->setTagDistances(distance, scope);
}

void Setup::applyServerNameTagLimits(f32 distance, f32 scope)
{
    nameTagDistance = std::min(nameTagDistance, distance);
    nameTagDistanceScope = std::min(nameTagDistanceScope, scope);
    if (nameTags) nameTags->setTagDistances(nameTagDistance, nameTagDistanceScope);
}
} // namespace kv
