/*
 * Decides whether a spawn group can be used, where it lies and which of its points a spawn takes.
 * Availability and the random choice share one test per point, so on a server an available group
 * has a point to offer for the same forAI. Elsewhere the active flag alone decides availability.
 */
#include "game/SpawnGroup.h"

#include "foundation/Random.h"
#include "game/Game.h"
#include "game/KVSpawnPoint.h"

namespace kv::game
{
using vesk::tyr3::queryInterfaceAs;

bool isServerGame()
{
    IGame* game = currentGameObject();
    return game && game->queryInterface(GameServerIID) != nullptr;
}

bool isSpawnPointUsable(ISpawnPoint* point, bool forAI, i32 team)
{
    // Only the game's own spawn points apply a team and AI rule; another kind counts as usable if
    // it is a world object.
    if (auto* own = dynamic_cast<KVSpawnPointObject*>(point)) return own->isUsable(forAI, team);
    return queryInterfaceAs<IObject>(point) != nullptr;
}

bool SpawnGroup::isAvailable(bool forAI)
{
    if (!active) return false;
    if (!isServerGame()) return true;
    if (forAI ? onlyForHuman : onlyForAI) return false;
    for (ISpawnPoint* point : spawnPoints)
        if (isSpawnPointUsable(point, forAI, team)) return true;
    return false;
}

const Vec3& SpawnGroup::getPosition()
{
    if (positionDirty && isServerGame()) updatePosition();
    return position;
}

void SpawnGroup::updatePosition()
{
    Vec3 sum;
    u32 count = 0;
    for (ISpawnPoint* point : spawnPoints)
        if (IObject* o = queryInterfaceAs<IObject>(point))
        {
            sum = sum + o->getAbsoluteMatrix()->rows[3].xyz();
            ++count;
        }
    // Points at x 10 and 30 give 20. A single point needs no scaling, and an empty group must not
    // divide by zero.
    position = count > 1 ? sum * (1.0f / float(count)) : sum;
    positionDirty = false;
}

ISpawnPoint* SpawnGroup::getRandomSpawnPoint(bool forAI)
{
    std::vector<ISpawnPoint*> usable;
    for (ISpawnPoint* point : spawnPoints)
        if (isSpawnPointUsable(point, forAI, team)) usable.push_back(point);
    if (usable.empty()) return nullptr;
    return usable[std::size_t(vesk::tyr3::crtRand()) % usable.size()];
}
} // namespace kv::game
