// Search grids: the copy-on-write bit rasters of the pathfinding maps, the level pyramid of a
// named search map, the view of a pyramid per search type, and the process-wide search-map
// dimensions that bound and convert map positions.
//
//   setSearchMapDimensionBits(8, 32, 8);
//   auto map = SearchMap::create("Tank", 0, 3);          // null when the levels do not fit
//   SearchGrid* level0 = map->getLevel(0);
//   level0->makeUnique({0, 0, 0}, {0, 0, 0});            // every block private
//   level0->set({10, 0, 20}, 1);
//   level0->compact({0, 0, 0}, {0, 0, 0});
//   auto local = LocalMap::create(map.get(), 0);
//
// Grids do not check positions: callers test the map bounds (isInsideMap) first.
// Main thread only.
#pragma once

#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::geom
{
class ITerrain;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class BitImage;

struct SearchMapDimensions
{
    u32 bitsX = 0, bitsY = 0, bitsZ = 0;
    u64 sizeX = 1, sizeY = 1, sizeZ = 1;
    u32 maskX = 0, maskY = 0, maskZ = 0;
    f32 scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f;
    f32 invScaleX = 1.0f, invScaleY = 1.0f, invScaleZ = 1.0f;
};

// Bits above 32 count as 32 (a size of 2^32 and a mask of all ones).
void setSearchMapDimensionBits(u32 bitsX, u32 bitsY, u32 bitsZ);
void setSearchMapDimensionScales(f32 scaleX, f32 scaleY, f32 scaleZ);
const SearchMapDimensions& searchMapDimensions();

// 0 <= x < sizeX and 0 <= z < sizeZ.
inline bool isInsideMap(i32 x, i32 z)
{
    const SearchMapDimensions& d = searchMapDimensions();
    return (u32(x) & ~d.maskX) == 0 && (u32(z) & ~d.maskZ) == 0;
}

class SearchGrid
{
public:
    // Cells of 2^cellShift map units holding 2^log2BitsPerCell bits, in blocks of 2^blockShift
    // map units, over a map of 2^bitsX by 2^bitsZ. Every cell reads 0.
    SearchGrid(const std::string& name, i32 cellShift, i32 log2BitsPerCell, i32 blockShift, i32 bitsX, i32 bitsZ);
    virtual ~SearchGrid();
    SearchGrid(const SearchGrid&) = delete;
    SearchGrid& operator=(const SearchGrid&) = delete;

    // Writes the low bitsPerCell bits of value into the cell's block as it is: make the block
    // private first.
    virtual void set(const MapPos& position, u32 value);
    // As set, only when value is greater than the stored one.
    virtual void setMax(const MapPos& position, u32 value);
    virtual u32 get(const MapPos& position) const;

    // Replaces the shared blocks between the blocks of from and to (each axis inclusive; an
    // end not above the start wraps round the map) by private copies.
    void makeUnique(const MapPos& from, const MapPos& to);
    // Folds the private blocks of that range whose words equal a shared block onto it.
    void compact(const MapPos& from, const MapPos& to);

    // Shared block indexes.
    static constexpr u32 ZeroBlock = 0;
    static constexpr u32 OnesBlock = 1;

    const std::string& getName() const { return name; }
    i32 getWordsPerBlock() const { return wordsPerBlock; }
    i32 getBitsPerCell() const { return bitsPerCell; }
    i32 getBlocksX() const { return blocksX; }
    i32 getBlocksZ() const { return blocksZ; }
    i32 getBlockShift() const { return blockShift; }
    i32 getCellShift() const { return cellShift; }
    // The block table entry (bz << log2BlocksX) + bx, and a shared block.
    const u32* getBlock(i32 bx, i32 bz) const { return blocks[blockIndex(bx, bz)]; }
    const u32* getSharedBlock(u32 index) const { return sharedBlocks[index]; }
    bool isShared(const u32* block) const;
    u32 getSharedCount() const { return u32(sharedBlocks.size()); }
    // The position of the block in the shared list, or -1 for a private block.
    i32 sharedIndexOf(const u32* block) const;
    i32 getLog2BlocksX() const { return log2BlocksX; }
    i32 getLog2BlocksZ() const { return log2BlocksZ; }
    i32 getLog2BitsPerCell() const { return log2BitsPerCell; }
    // Cells per row and per column.
    i32 getCellsX() const { return blocksX << (blockShift - cellShift); }
    i32 getCellsZ() const { return blocksZ << (blockShift - cellShift); }

    // Puts new contents in place: shared blocks filled with fills (none or more), and for
    // every table entry its shared index, or -1 for the next wordsPerBlock words of
    // privateWords. False, with the grid unchanged, when the parts do not fit together or a
    // block cannot be allocated.
    bool replaceBlocks(const std::vector<u32>& fills, const std::vector<i32>& entries,
                       const std::vector<u32>& privateWords);

private:
    size_t blockIndex(i32 bx, i32 bz) const { return (size_t(bz) << log2BlocksX) + size_t(bx); }
    // The cell's word and bit shift.
    u32* wordOf(const MapPos& position, u32& shift) const;
    // Calls visit(entry) for every table entry of the block range of from and to.
    template <typename Visit>
    void forBlocks(const MapPos& from, const MapPos& to, Visit visit);
    u32* newPrivateBlock();
    void freePrivateBlock(u32* block);

    i32 wordsPerBlock = 0;
    i32 log2WordsPerBlock = 0;
    i32 blockSize = 0;
    i32 blockShift = 0;
    i32 blocksX = 0;
    i32 log2BlocksX = 0;
    i32 blocksZ = 0;
    i32 log2BlocksZ = 0;
    i32 log2BitsPerCell = 0;
    i32 bitsPerCell = 0;
    i32 cellShift = 0;
    i32 log2BitsPerBlockRow = 0;
    std::vector<u32*> blocks;
    std::vector<u32*> sharedBlocks;
    std::string name;
    MemoryPool* blockPool = nullptr;
};

// The level pyramid of one named search map: a one-bit grid per level, 1 for a cell that is
// not wholly passable.
class SearchMap
{
public:
    // Null, with a log line, when the levels are negative, out of order, or a level's cells
    // would be larger than the map (maxLevel above bitsX or bitsZ) or above 24.
    static std::unique_ptr<SearchMap> create(const std::string& name, i32 minLevel, i32 maxLevel);
    // The same for a map that generation fills from the terrain (null: the current terrain at
    // generation): the slope is given in degrees and kept in radians.
    static std::unique_ptr<SearchMap> create(const std::string& name, geom::ITerrain* terrain, bool naval,
                                             f32 waterDepth, f32 maxSlopeDegrees, i32 minLevel, i32 maxLevel);

    const std::string& getName() const { return name; }
    i32 getMinLevel() const { return minLevel; }
    i32 getMaxLevel() const { return maxLevel; }
    // The grid of a level in minLevel..maxLevel; null outside.
    SearchGrid* getLevel(i32 level) const;

    // Generation settings.
    geom::ITerrain* getTerrain() const { return terrain; }
    bool isNaval() const { return naval; }
    f32 getWaterDepth() const { return waterDepth; }
    void setWaterDepth(f32 depth) { waterDepth = depth; }
    // Radians.
    f32 getMaxSlope() const { return maxSlope; }
    void setMaxSlope(f32 radians) { maxSlope = radians; }

    // Level files: directory + level grid name + ".raw", lowest level first; each stops at
    // the first failure. Images: the same names + "8Bit.raw".
    bool loadLevels(const std::string& directory);
    bool writeLevels(const std::string& directory);
    bool writeLevelImages(const std::string& directory);

    // Recomputes every level from the terrain, the water, the world objects and the spawn
    // points (x, z); steps are GenerationStep bits. brush is the disc blocked around a
    // failing landscape cell and along object outlines; with structurePass, structures
    // are drawn last without it.
    void generate(const BitImage& brush, const std::vector<Vec2>& spawnPoints, const f32* sliceHeights,
                  i32 sliceCount, u32 steps, bool structurePass);
    u32 getSteps() const { return steps; }

    // Writes value into the cells under the brush's set bits, the brush centred on (x, z);
    // cells outside the map are skipped.
    static void stampGridBrush(SearchGrid& grid, i32 x, i32 z, u32 value, const BitImage& brush);

private:
    // Frees the level-0 cells whose four sample rays all hit the object's surface.
    static void clearUnderSurface(SearchGrid& ground, world::IObject* o, i32 sizeX, i32 sizeZ);

    SearchMap(const std::string& name, i32 minLevel, i32 maxLevel);

    std::string name;
    u32 steps = 7;
    geom::ITerrain* terrain = nullptr;
    bool naval = false;
    f32 waterDepth = 0.0f;
    f32 maxSlope = 0.0f;
    i32 minLevel = 0;
    i32 maxLevel = 0;
    std::vector<std::unique_ptr<SearchGrid>> levels;
};

class StrategicMap;

class TaskScheduler;
struct LocalMapTasks;

// The base of the pathfinding tasks (PathfindingTasks.h): a node of its scheduler's tree.
class Task
{
public:
    Task() = default;
    explicit Task(const char* taskName) : name(taskName) {}
    // Leaves the scheduler's tree.
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void execute() {}
    virtual void finish() {}
    // Takes the task out of its scheduler's tree when it is in one.
    virtual void cancel();

    f64 time = 0.0;
    const char* name = "Task";
    TaskScheduler* scheduler = nullptr;
    Task* followUp = nullptr;
    Task* nextSibling = nullptr;
    Task* firstChild = nullptr;
    f64 delay = 0.0;
    bool nextFrame = false;
};

// One search type's view of a search map: the finest level its vehicles may use and the
// cost of stepping on each level.
class LocalMap : public Task
{
public:
    // Null, with a log line, when there is no search map, minLevel lies outside its levels
    // or the level span maxLevel - minLevel is above 6 (one expansion would need more than
    // the engine's successor slots).
    static std::unique_ptr<LocalMap> create(SearchMap* searchMap, i32 minLevel);
    ~LocalMap() override;

    static constexpr i32 MaxLevelSpan = 6;

    SearchMap* getSearchMap() const { return searchMap; }
    StrategicMap* getStrategicMap() const { return strategicMap; }
    void setStrategicMap(StrategicMap* map) { strategicMap = map; }
    i32 getMinLevel() const { return minLevel; }
    i32 getMaxLevel() const { return maxLevel; }
    // The grid of minLevel: the one every blocked-for-this-vehicle test reads.
    SearchGrid* getGrid() const { return searchMap->getLevel(minLevel); }
    SearchGrid* getLevel(i32 level) const { return searchMap->getLevel(level); }
    u32 getLevelCost(i32 level) const { return levelCost[size_t(level)]; }
    // Copies values[i] for i below both lengths; the rest stay.
    void setLocalLevelCost(const std::vector<u32>& values);
    // The map's own search tasks.
    LocalMapTasks& getTasks() { return *tasks; }

private:
    LocalMap(SearchMap* searchMap, i32 minLevel);

    SearchMap* searchMap = nullptr;
    StrategicMap* strategicMap = nullptr;
    i32 minLevel = 0;
    i32 maxLevel = 0;
    std::vector<u32> levelCost;
    std::unique_ptr<LocalMapTasks> tasks;
};

// The largest level from maxLevel down to the local map's minLevel whose cell at the position
// is free, or -1 (position unchanged). y becomes 0; above level 0 x and z move to the cell's
// centre.
i32 largestFreeLevel(const LocalMap& localMap, MapPos& position);
} // namespace vesk::tyr3::ai
