// The local map: a search map seen from one level up, with its level costs and its tasks.
#include "ai/pathfinding/SearchGrid.h"

#include "ai/pathfinding/PathfindingTasks.h"

#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
// Defined here because the unique_ptr needs the complete LocalMapTasks, from PathfindingTasks.h,
// to delete it.
LocalMap::~LocalMap() = default;

std::unique_ptr<LocalMap> LocalMap::create(SearchMap* searchMap, i32 minLevel)
{
    if (!searchMap)
    {
        KV_LOG_ERROR << "Local map: no search map";
        return nullptr;
    }
    const i32 maxLevel = searchMap->getMaxLevel();
    if (minLevel < searchMap->getMinLevel() || minLevel > maxLevel || maxLevel - minLevel > MaxLevelSpan)
    {
        KV_LOG_ERROR << "Local map of " << searchMap->getName() << ": level " << minLevel
                     << " does not fit the levels " << searchMap->getMinLevel() << " to " << maxLevel
                     << " (at most " << MaxLevelSpan << " levels apart)";
        return nullptr;
    }
    return std::unique_ptr<LocalMap>(new LocalMap(searchMap, minLevel));
}

LocalMap::LocalMap(SearchMap* map, i32 minLevel_)
    : searchMap(map), minLevel(minLevel_), maxLevel(map->getMaxLevel()), tasks(std::make_unique<LocalMapTasks>())
{
    // Costs start at level 0 even when minLevel is higher, so a level number is the index: a
    // maxLevel of 3 gives 3, 2, 1, 0.
    for (i32 level = 0; level <= maxLevel; ++level)
        levelCost.push_back(u32(maxLevel - level));
    // Both requests point back at this map, so it must stay at its address while they are in use.
    tasks->localRequest.localMap = this;
    tasks->strategicRequest.localMap = this;
}

void LocalMap::setLocalLevelCost(const std::vector<u32>& values)
{
    // A short list changes the lowest levels only and leaves the rest; surplus values are ignored.
    const size_t n = std::min(values.size(), levelCost.size());
    std::copy_n(values.begin(), n, levelCost.begin());
}

i32 largestFreeLevel(const LocalMap& localMap, MapPos& position)
{
    // Coarsest level first, so the first free cell found is the largest.
    for (i32 level = localMap.getMaxLevel(); level >= localMap.getMinLevel(); --level)
    {
        if (localMap.getLevel(level)->get({position.x, 0, position.z}) != 0) continue;
        position.y = 0;
        if (level > 0)
        {
            // Masks off the low bits to reach the cell's corner, then adds half a side: at level
            // 3, x = 13 becomes 8 + 4 = 12.
            const i32 cell = -(1 << level);
            position.x = (position.x & cell) + (1 << (level - 1));
            position.z = (position.z & cell) + (1 << (level - 1));
        }
        return level;
    }
    // No level is free here, and position is left as it came.
    return -1;
}
} // namespace vesk::tyr3::ai
