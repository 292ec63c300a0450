/*
 * Maps spawn ids to points and looks up the installed manager. The map holds plain pointers, so a
 * point must be removed before it is destroyed.
 */
#include "world/SpawnPointManager.h"

#include "foundation/ClassRegistry.h"
#include "world/IObject.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldClasses, SpawnPointManager, SpawnPointManager::ClassId,
                  "vesk.tyr3.world.SpawnPointManager.Standard");
} // namespace

bool SpawnPointManager::addSpawnPoint(ISpawnPoint* point)
{
    if (!point || !queryInterfaceAs<IObject>(point)) return false;
    // Removal looks the point up by its id again, so the id must not change while the point is
    // entered.
    spawnPoints[point->getSpawnId()] = point;
    return true;
}

ISpawnPoint* SpawnPointManager::removeSpawnPoint(ISpawnPoint* point)
{
    if (!point) return nullptr;
    auto it = spawnPoints.find(point->getSpawnId());
    // If A and then B were entered under id 7, removing A returns null and leaves B in place.
    if (it == spawnPoints.end() || it->second != point) return nullptr;
    spawnPoints.erase(it);
    return point;
}

ISpawnPoint* SpawnPointManager::findSpawnPoint(u32 spawnId) const
{
    auto it = spawnPoints.find(spawnId);
    return it == spawnPoints.end() ? nullptr : it->second;
}

ISpawnPointManager* spawnPointManager()
{
    return queryInterfaceAs<ISpawnPointManager>(singletons::spawnPointManager);
}
} // namespace vesk::tyr3::world
