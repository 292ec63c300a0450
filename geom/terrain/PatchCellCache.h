// The drawable data of the patch terrain's cells. A cell has no stored vertices: each frame
// the drawing asks the cache of the cell's level of detail for the cell's entry, which keeps
// the cell's vertices and owns a small vertex and index buffer sized for the level's largest
// pattern. An entry is refilled from a pattern and the height map only when the cell's
// pattern changes or the entry went to another cell; its own buffers are written when it is
// drawn alone (the terrain draws most cells through tile batches that copy the vertices).
// Entries are found by the cell's unwrapped position, so the wrapped copies of one cell in
// view keep an entry each. Entries unused for more than five frames are recycled, least
// recently used first; the cache grows by one entry when none is free.
//
//   caches[l].advanceFrame();                        // once per drawn frame
//   PatchCellCacheEntry* e = caches[l].lookup(cell, x, z, l);
//   e->fill(pattern, heights, mask, tileX, tileZ, tileScale, detailScale);
//   e->draw();
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class VertexBlock;
class IndexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class IHeightMap;
class PatchCellGeometry;
class PatchCellCache;
struct PatchCellCacheEntry;

// Engine vertex format of a terrain vertex: position and two 2-D texture sets (28 bytes).
constexpr u32 TerrainVertexFormat = 0x2401;

struct TerrainVertex
{
    float x, y, z;
    float tu0, tv0;
    float tu1, tv1;
};
static_assert(sizeof(TerrainVertex) == 28);

// One 16 x 16-sample cell of the terrain: its bounds (world units) and its cache entries.
struct PatchCell
{
    Vec3 centre;
    float radius = 0.0f;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    // One entry per level of detail, and the level asked for last.
    PatchCellCacheEntry* entries[4] = {};
    i32 lastLevel = 0;
};

// The render buffers of one entry.
struct TerrainBlock
{
    TerrainBlock() = default;
    ~TerrainBlock();
    TerrainBlock(const TerrainBlock&) = delete;
    TerrainBlock& operator=(const TerrainBlock&) = delete;

    rend::VertexBlock* vertices = nullptr;
    rend::IndexBlock* indexes = nullptr;
};

// A vertex and an index block of these capacities (buffers left null without a renderer).
std::unique_ptr<TerrainBlock> makeTerrainBlock(u32 vertexCount, u32 indexCount);

struct PatchCellCacheEntry
{
    // Builds the pattern for this entry's cell: vertices at the cell's unwrapped position,
    // heights from the wrapped samples. True when the entry holds a pattern afterwards.
    bool fill(const PatchCellGeometry* pattern, IHeightMap& heights, u32 wrapMask, u32 tileOriginX,
              u32 tileOriginZ, float tileScale, float detailScale);
    // Draws the triangles filled, writing its buffers first when they are behind; false when
    // there are none, no buffers or the buffers cannot be written.
    bool draw();

    PatchCellCache* cache = nullptr;
    PatchCellCacheEntry* next = nullptr;     // towards the most recently used
    PatchCellCacheEntry* previous = nullptr; // towards the least recently used
    u32 lastUsedFrame = 0;
    PatchCell* owner = nullptr;
    std::unique_ptr<TerrainBlock> block;
    u32 triangleCount = 0;
    const PatchCellGeometry* geometry = nullptr;
    i32 cellX = 0, cellZ = 0;
    PatchCellCacheEntry* nextInTile = nullptr;
    i32 level = 0;
    u32 code = 0;
    // The vertices of the pattern filled (those of geometry), and a number that changes with
    // every fill that builds them, so that a copy of them knows when it is behind.
    std::vector<TerrainVertex> vertices;
    u64 fillSerial = 0;
    bool blockWritten = false;
};

// The vertices of a pattern for cell (cellX, cellZ): out gets one per pattern vertex.
// False (a log line) when the pattern's detail coordinates straddle zero; the vertices are
// written all the same.
bool buildCellVertices(const PatchCellGeometry& pattern, IHeightMap& heights, i32 cellX, i32 cellZ,
                       u32 wrapMask, u32 tileOriginX, u32 tileOriginZ, float tileScale, float detailScale,
                       std::vector<TerrainVertex>& out);

// Entries by unwrapped cell position: an open-addressed table (linear probing, kept at most
// half full) that a frame's many look-ups of wrapped copies find without a list walk.
class CellPlaceTable
{
public:
    PatchCellCacheEntry* find(i32 x, i32 z) const;
    // Sets the entry of (x, z), replacing any.
    void set(i32 x, i32 z, PatchCellCacheEntry* e);
    // Takes (x, z) out when it holds e.
    void erase(i32 x, i32 z, const PatchCellCacheEntry* e);
    void clear();
    size_t size() const { return count; }

private:
    struct Slot
    {
        u64 key = 0;
        PatchCellCacheEntry* entry = nullptr; // null: free
    };
    static u64 keyOf(i32 x, i32 z) { return u64(u32(x)) << 32 | u32(z); }
    size_t home(u64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1); }
    void grow();

    std::vector<Slot> slots;
    size_t count = 0;
};

class PatchCellCache
{
public:
    PatchCellCache() = default;
    ~PatchCellCache();
    PatchCellCache(const PatchCellCache&) = delete;
    PatchCellCache& operator=(const PatchCellCache&) = delete;

    // Empties the cache, sets the frame to 6 and makes count entries of the level (0 .. 3).
    void init(u32 cellSize, u32 count, i32 level);
    void advanceFrame() { ++frame; }
    u32 getFrame() const { return frame; }
    // The entry of cell (x, z) at the level, recorded in the cell's slot for it.
    PatchCellCacheEntry* lookup(PatchCell& cell, i32 x, i32 z, i32 level);
    size_t getEntryCount() const { return entries.size(); }
    // Least recently used first.
    PatchCellCacheEntry* getFront() const { return front; }

private:
    PatchCellCacheEntry* newEntry();
    void unbookEntries();
    void unlink(PatchCellCacheEntry* e);
    void pushFront(PatchCellCacheEntry* e);
    void pushBack(PatchCellCacheEntry* e);
    bool isFree(const PatchCellCacheEntry* e) const { return e->lastUsedFrame + 5 < frame; }

    PatchCellCacheEntry* front = nullptr;
    PatchCellCacheEntry* back = nullptr;
    std::vector<std::unique_ptr<PatchCellCacheEntry>> entries;
    // The entry holding each unwrapped cell position.
    CellPlaceTable byPlace;
    u32 cellSize = 16;
    u32 frame = 0;
    i32 level = 0;
};
} // namespace vesk::tyr3::geom
