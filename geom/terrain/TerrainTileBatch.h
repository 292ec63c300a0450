// The patch terrain's cells drawn a light-map tile at a time. A batch is one copy of a tile
// (the tile at its unwrapped position): the cells of it in view are put one after the other
// in a kept vertex and index buffer and drawn with one call. The buffers are written again
// only when the batch is given other cells, cells in another order, or cells refilled since;
// a frame that sees the same cells draws the kept buffers as they are. Batches unused for
// more than five frames go back to a spare list whose buffers the next new copy takes.
//
//   batches.advanceFrame();                         // once per drawn frame
//   TerrainTileBatch& b = batches.lookup(tileX, tileZ);
//   if (!b.hold(cells) || !b.draw()) ...            // cells: the copy's entries, in order
#pragma once

#include "foundation/Types.h"
#include "geom/terrain/PatchCellCache.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::geom
{
class TerrainTileBatch
{
public:
    // Holds these cells in this order; the buffers are written only when they held other
    // cells or other fills. Entries without triangles are left out. False (nothing to draw)
    // when the buffers cannot be made or written, or the cells need more than 16-bit indexes.
    bool hold(const std::vector<PatchCellCacheEntry*>& cells);
    // Draws what it holds in one call; false when it holds nothing.
    bool draw();

    u32 getVertexCount() const { return vertexCount; }
    // How often the buffers were written.
    u32 getWriteCount() const { return writeCount; }

private:
    friend class TerrainBatchCache;
    struct Held
    {
        const PatchCellCacheEntry* entry = nullptr;
        u64 fillSerial = 0;
        bool operator==(const Held&) const = default;
    };
    bool write();

    std::vector<Held> held;
    std::vector<Held> asked;
    std::unique_ptr<TerrainBlock> block;
    u32 vertexCapacity = 0, indexCapacity = 0;
    u32 vertexCount = 0, triangleCount = 0;
    u32 writeCount = 0;
    u32 lastUsedFrame = 0;
};

class TerrainBatchCache
{
public:
    // Frees every batch (a terrain loaded again).
    void clear();
    // The next frame: batches idle for more than five frames become spare.
    void advanceFrame();
    // The batch of the tile copy at tile position (x, z), unwrapped.
    TerrainTileBatch& lookup(i32 x, i32 z);
    // How often the buffers of all batches, spare or not, were written.
    u32 getWriteCount() const;

private:
    static u64 placeKey(i32 x, i32 z) { return u64(u32(x)) << 32 | u32(z); }

    std::unordered_map<u64, std::unique_ptr<TerrainTileBatch>> byPlace;
    std::vector<std::unique_ptr<TerrainTileBatch>> spare;
    u32 frame = 6;
};
} // namespace vesk::tyr3::geom
