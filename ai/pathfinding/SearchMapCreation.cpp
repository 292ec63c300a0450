// The search-map manager's map files: loading, generation with writing, and validation.
#include "ai/pathfinding/AiMeshManager.h"
#include "ai/pathfinding/Raster.h"
#include "ai/pathfinding/SearchMapFiles.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "foundation/Log.h"
#include "game/Game.h"

#include <memory>

namespace vesk::tyr3::ai
{
namespace
{
// An AI mesh manager for the call when there is none.
std::unique_ptr<AiMeshManager> meshesForGeneration()
{
    // Null means a manager already exists. Callers keep the result in a named local, because a
    // discarded temporary would be destroyed before generation starts.
    return aiMeshManager() ? nullptr : std::make_unique<AiMeshManager>();
}

// A grid's contents as replaceBlocks takes them back.
struct GridContents
{
    SearchGrid* grid = nullptr;
    // One word per shared block, in shared-list order, so the indexes in entries stay valid when
    // the list is rebuilt.
    std::vector<u32> fills;
    std::vector<i32> entries;
    std::vector<u32> privateWords;
};

GridContents captureGrid(SearchGrid& grid)
{
    GridContents c;
    c.grid = &grid;
    // The first word stands for the whole block. This relies on shared blocks repeating a single
    // word, as the grid's constructor and replaceBlocks fill them.
    for (u32 i = 0; i < grid.getSharedCount(); ++i)
        c.fills.push_back(grid.getSharedBlock(i)[0]);
    const i32 words = grid.getWordsPerBlock();
    // Rows outside, columns inside gives the block table's own order: in a table four blocks wide,
    // block (1, 2) becomes entry 2 * 4 + 1 = 9. Private words are appended in the same order,
    // which is how replaceBlocks consumes them.
    for (i32 bz = 0; bz < grid.getBlocksZ(); ++bz)
        for (i32 bx = 0; bx < grid.getBlocksX(); ++bx)
        {
            const u32* block = grid.getBlock(bx, bz);
            const i32 shared = grid.sharedIndexOf(block);
            c.entries.push_back(shared);
            if (shared < 0) c.privateWords.insert(c.privateWords.end(), block, block + words);
        }
    return c;
}
} // namespace

std::string SearchMapManager::pathfindingDirectory()
{
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!game)
    {
        KV_LOG_AT(LogWarning) << "Search maps: no current game, the files go to Pathfinding/ below the data root";
        return "Pathfinding/";
    }
    // No separator is inserted, so the level path has to end with its own. The trailing slash
    // matters too, since level file names are appended directly.
    return game->getGameLevelPath() + "Pathfinding/";
}

bool SearchMapManager::generateSearchMap(SearchMapEntry& entry, const std::string& directory)
{
    SearchMap& map = *entry.searchMap;
    const BitImage brush = makeBrushDisc(entry.brush);
    // The result is ignored on purpose of control flow: a map whose level files cannot be loaded
    // is still generated and written.
    map.loadLevels(directory);
    const std::vector<Vec2> spawnPoints(entry.spawnPoints.begin(), entry.spawnPoints.end());
    map.generate(brush, spawnPoints, entry.sliceHeights, 2, generationSteps, entry.structurePass);
    const bool written = map.writeLevels(directory);
    // The images do not affect the result: failing to write them only logs a warning, and the
    // caller learns just whether the level files were written.
    const bool imagesWritten = map.writeLevelImages(directory);
    if (!imagesWritten) KV_LOG_AT(LogWarning) << "Search map " << map.getName() << ": level images not written";
    return written;
}

bool SearchMapManager::buildAndWriteStrategicMap(SearchType& type, const std::string& directory)
{
    StrategicMap& strategic = *type.strategicMap;
    // A failed read does not stop the build; only the final write decides the result. Both callers
    // load the search map's levels before coming here.
    readStrategicMapFiles(strategic, directory);
    strategic.buildStrategicMap();
    return writeStrategicMapFiles(strategic, directory);
}

bool SearchMapManager::loadSearchMaps()
{
    const std::string directory = pathfindingDirectory();
    bool ok = true;
    // Stops at the first failure and leaves the maps loaded so far in place; undoing that is left
    // to loadMaps. With no maps the result is true.
    for (size_t i = 0; i < maps.size() && ok; ++i)
        ok = maps[i]->searchMap->loadLevels(directory);
    return ok;
}

bool SearchMapManager::loadSearchTypes()
{
    const std::string directory = pathfindingDirectory();
    bool ok = true;
    for (size_t i = 0; i < types.size() && ok; ++i)
        ok = readStrategicMapFiles(*types[i]->strategicMap, directory);
    return ok;
}

bool SearchMapManager::loadMaps()
{
    // All or nothing: a file that fails puts back every grid and strategic map loaded before it.
    std::vector<GridContents> grids;
    // Runs parallel to types: element i holds the cells of types[i], which the restore loop below
    // depends on.
    std::vector<std::vector<StrategicCell>> strategicCells;
    for (const auto& entry : maps)
        for (i32 level = entry->searchMap->getMinLevel(); level <= entry->searchMap->getMaxLevel(); ++level)
            grids.push_back(captureGrid(*entry->searchMap->getLevel(level)));
    for (const auto& type : types)
    {
        // A strategic map has two parts to save, its info grid and its cell array. The grid joins
        // the common list, so one loop can restore it together with the search-map levels.
        grids.push_back(captureGrid(type->strategicMap->getInfo()));
        strategicCells.push_back(type->strategicMap->getCells());
    }
    // Strategic maps are read only once every search map has loaded. Everything has been captured
    // by this point, so a failure in either half is undone the same way.
    if (loadSearchMaps() && loadSearchTypes()) return true;
    for (const GridContents& c : grids)
        c.grid->replaceBlocks(c.fills, c.entries, c.privateWords);
    for (size_t i = 0; i < types.size(); ++i)
        types[i]->strategicMap->setCells(std::move(strategicCells[i]));
    KV_LOG_AT(LogWarning) << "Search maps: the level's maps did not load; none is used";
    return false;
}

std::string SearchMapManager::createSearchMaps(u32 v)
{
    SearchType* type = typeOf(v);
    // A v without a search type gives an empty report and touches no files.
    if (!type) return {};
    const std::string directory = pathfindingDirectory();
    const auto meshes = meshesForGeneration();
    const std::string label = getVehicleName(v) + ":" + type->entry->searchMap->getName();
    if (!generateSearchMap(*type->entry, directory)) return "Local search map for " + label + " could not be written";
    return "Local search map for " + label + " created";
}

std::string SearchMapManager::createSearchTypes(u32 v)
{
    SearchType* type = typeOf(v);
    if (!type) return {};
    const std::string directory = pathfindingDirectory();
    // The levels are reloaded from their files, so the strategic map is built from what was
    // written to disk, and a load failure ends the call before anything is built.
    if (!type->entry->searchMap->loadLevels(directory))
        return "Unable to load local map " + getVehicleName(v) + ":" + type->entry->searchMap->getName();
    const std::string label = getVehicleName(v) + ":" + type->strategicMap->getName();
    if (!buildAndWriteStrategicMap(*type, directory))
        return "Strategic search map for " + label + " could not be written\n";
    return "Strategic search map created for " + label + "\n";
}

std::string SearchMapManager::createMaps(u32 v)
{
    // Kept as a separate statement because the operands of + may be evaluated in either order, and
    // createSearchTypes needs the level files that this call writes.
    const std::string first = createSearchMaps(v);
    return "Loading maps for " + getVehicleName(v) + "\n" + first + "\n" + createSearchTypes(v);
}

std::string SearchMapManager::createAllSearchMaps()
{
    const std::string directory = pathfindingDirectory();
    // One manager serves the whole loop instead of one per map. A map that fails gets its own line
    // in the report and the remaining maps are still generated.
    const auto meshes = meshesForGeneration();
    std::string report;
    for (const auto& entry : maps)
    {
        const std::string& name = entry->searchMap->getName();
        if (generateSearchMap(*entry, directory))
            report += "Local search map " + name + " created \n";
        else
            report += "Local search map " + name + " could not be written \n";
    }
    return report;
}

std::string SearchMapManager::createAllSearchTypes()
{
    const std::string directory = pathfindingDirectory();
    // All levels are loaded before the first strategic map is built, so one that cannot be loaded
    // ends the call with no strategic file written.
    for (const auto& type : types)
        if (!type->entry->searchMap->loadLevels(directory))
            return "Unable to load local map " + type->entry->searchMap->getName() +
                   " that is necessary for the generation of the strategic map.";
    std::string report;
    for (const auto& type : types)
    {
        const std::string& name = type->strategicMap->getName();
        if (buildAndWriteStrategicMap(*type, directory))
            report += "Strategic search map created for " + name + ".\n";
        else
            report += "Strategic search map for " + name + " could not be written.\n";
    }
    return report;
}

std::string SearchMapManager::createAllMaps()
{
    // Has to finish first: the second step loads the level files written here.
    const std::string first = createAllSearchMaps();
    return first + "\n" + createAllSearchTypes();
}

std::string SearchMapManager::validateMaps()
{
    const SearchMapDimensions& d = searchMapDimensions();
    std::string report;
    for (const auto& type : types)
    {
        const LocalMap& local = *type->localMap;
        const StrategicMap& strategic = *type->strategicMap;
        const SearchGrid& grid = *local.getGrid();
        // Reads the grid of the type's own minLevel, where any nonzero cell counts as blocked.
        // There is no bounds check, so the points passed in must lie on the map.
        const auto blocked = [&](i32 x, i32 z) { return grid.get({x, 0, z}) != 0; };
        bool incompatible = false;
        // First check: the representative point of every component must be on a free cell. The
        // counters are 64-bit because an axis may be 2^32 long, an end that a 32-bit counter could
        // never reach.
        for (u64 z = 0; z < d.sizeZ && !incompatible; z += StrategicMap::CellSize)
            for (u64 x = 0; x < d.sizeX && !incompatible; x += StrategicMap::CellSize)
            {
                const MapPos origin{i32(x), 0, i32(z)};
                const i32 count = strategic.componentCount(origin, nullptr);
                for (i32 c = 0; c < count && !incompatible; ++c)
                {
                    const MapPos point = strategic.representativePoint(origin, c);
                    incompatible = blocked(point.x, point.z);
                }
            }
        // Second check, one sample per grid cell: with minLevel 2 the step is 4, so a 256 by 256
        // map takes 64 * 64 = 4096 samples. A cell assigned to a component must not be blocked; a
        // free cell without a component is not reported.
        const u64 step = u64(1) << local.getMinLevel();
        for (u64 z = 0; z < d.sizeZ && !incompatible; z += step)
            for (u64 x = 0; x < d.sizeX && !incompatible; x += step)
            {
                const MapPos p{i32(x), 0, i32(z)};
                incompatible = strategic.getStrategicCellInfoNo(p) != -1 && blocked(p.x, p.z);
            }
        // The first conflict ends all the loops for this type, so each type adds at most one line,
        // and an empty report means no conflict was found.
        if (incompatible)
            report += type->entry->searchMap->getName() + ":" + strategic.getName() + " is incompatible\n";
    }
    return report;
}
} // namespace vesk::tyr3::ai
