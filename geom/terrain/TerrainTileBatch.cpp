/*
 * Joins the cells of one tile copy into a single vertex and index buffer and keeps it for as long
 * as the same cells come back. The cache hands out a batch by place and stamps it with the frame;
 * hold then compares the cells with those written last and calls write only on a difference, and
 * draw sends the result. Idle batches pass to the spare list with their buffers, so lookup can
 * reuse them for another place.
 */
#include "geom/terrain/TerrainTileBatch.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Log.h"
#include "geom/terrain/PatchCellGeometry.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
// Buffers grow in steps of these, so that a batch rarely makes them again.
constexpr u32 VertexStep = 1024, IndexStep = 4096;

// The next multiple of step: 1025 vertices in steps of 1024 give 2048, while 0 stays 0.
u32 roundedUp(u32 n, u32 step)
{
    return (n + step - 1) / step * step;
}
} // namespace

// Cells are compared by entry and fill serial, since an entry refilled in place keeps its address
// but has other vertices.
bool TerrainTileBatch::hold(const std::vector<PatchCellCacheEntry*>& cells)
{
    const auto drawn = [](const PatchCellCacheEntry* e) { return e && e->geometry && e->triangleCount > 0; };
    // Most frames give the cells held: they are compared as they come, gathered only when
    // they differ.
    size_t matched = 0;
    bool same = true;
    for (const PatchCellCacheEntry* e : cells)
    {
        if (!drawn(e)) continue;
        if (matched == held.size() || !(held[matched] == Held{e, e->fillSerial}))
        {
            same = false;
            break;
        }
        ++matched;
    }
    // The count catches a list that merely ends early: A, B against held A, B, C matches 2 of 3
    // and is written again. Held cells without triangles are not taken as a finished write either.
    if (same && matched == held.size() && (triangleCount > 0 || held.empty())) return true;
    asked.clear();
    for (const PatchCellCacheEntry* e : cells)
        if (drawn(e)) asked.push_back({e, e->fillSerial});
    held.swap(asked);
    if (write()) return true;
    // Forgetting the cells makes the next call with them try the write again, and the zero counts
    // keep draw from using half-written buffers.
    held.clear();
    vertexCount = triangleCount = 0;
    return false;
}

// Works from held, in two rounds over it: the first sums the sizes, the second copies. The counts
// stay zero until both buffers are written, so a failure on the way leaves nothing to draw.
bool TerrainTileBatch::write()
{
    vertexCount = triangleCount = 0;
    u32 vertices = 0, indexes = 0;
    for (const Held& h : held)
    {
        const u16* list = nullptr;
        vertices += u32(h.entry->vertices.size());
        indexes += h.entry->geometry->getIndexList(list);
    }
    if (indexes == 0) return true;
    // Exactly 65536 vertices still fit, as the highest index is then 65535.
    if (vertices > 65536)
    {
        KV_LOG_ERROR << "terrain tile: " << vertices << " vertices are more than 16-bit indexes reach";
        return false;
    }
    if (!block || vertices > vertexCapacity || indexes > indexCapacity)
    {
        // The old buffers are freed before larger ones are made; the capacities never shrink, so a
        // smaller set of cells reuses the block.
        block.reset();
        vertexCapacity = std::max(vertexCapacity, roundedUp(vertices, VertexStep));
        indexCapacity = std::max(indexCapacity, roundedUp(indexes, IndexStep));
        block = makeTerrainBlock(vertexCapacity, indexCapacity);
    }
    if (!block->vertices || !block->indexes) return false;
    void* vertexData = nullptr;
    if (!block->vertices->lock(&vertexData, 0, vertices * u32(sizeof(TerrainVertex))) || !vertexData)
    {
        KV_LOG_ERROR << "terrain tile: the vertex block could not be written";
        return false;
    }
    auto* vertexOut = static_cast<TerrainVertex*>(vertexData);
    for (const Held& h : held)
        vertexOut = std::copy(h.entry->vertices.begin(), h.entry->vertices.end(), vertexOut);
    if (!block->vertices->unlock(true))
    {
        KV_LOG_ERROR << "terrain tile: the vertex block could not be written";
        return false;
    }
    void* indexData = nullptr;
    if (!block->indexes->lock(&indexData, 0, indexes * 2) || !indexData)
    {
        KV_LOG_ERROR << "terrain tile: the index block could not be written";
        return false;
    }
    auto* indexOut = static_cast<u16*>(indexData);
    // Each cell's indexes count from its own first vertex. If the first cell has 25 vertices,
    // index 0 of the second becomes 25. The cells must therefore run in the same order as in the
    // vertex copy.
    u32 base = 0;
    for (const Held& h : held)
    {
        const u16* list = nullptr;
        const u32 m = h.entry->geometry->getIndexList(list);
        for (u32 i = 0; i < m; ++i)
            *indexOut++ = u16(list[i] + base);
        base += u32(h.entry->vertices.size());
    }
    block->indexes->unlock();
    vertexCount = vertices;
    triangleCount = indexes / 3;
    ++writeCount;
    return true;
}

// Expects a successful hold before it; the indexes already carry their cell's offset, so one call
// covers all cells.
bool TerrainTileBatch::draw()
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r || !block || !block->vertices || !block->indexes || triangleCount == 0) return false;
    r->setVertexBlock(block->vertices, 0);
    r->setIndexBlock(block->indexes, 0);
    r->drawIndexedPrimitive(rend::PK_TriangleList, 0, triangleCount);
    return true;
}

void TerrainBatchCache::clear()
{
    byPlace.clear();
    spare.clear();
}

void TerrainBatchCache::advanceFrame()
{
    ++frame;
    for (auto it = byPlace.begin(); it != byPlace.end();)
    {
        // A batch last used in frame 10 stays through frame 15 and becomes spare in frame 16.
        if (it->second->lastUsedFrame + 5 < frame)
        {
            TerrainTileBatch& b = *it->second;
            // The cells are forgotten because the batch may serve another place next; the block
            // and its capacities stay for reuse.
            b.held.clear();
            b.vertexCount = b.triangleCount = 0;
            spare.push_back(std::move(it->second));
            it = byPlace.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Spare batches count too, so the sum does not drop when a batch goes idle.
u32 TerrainBatchCache::getWriteCount() const
{
    u32 n = 0;
    for (const auto& [place, batch] : byPlace)
        n += batch->getWriteCount();
    for (const auto& batch : spare)
        n += batch->getWriteCount();
    return n;
}

// Stamping the frame here is what keeps a batch from going idle. The reference survives later
// lookups, because the map holds pointers and the batch itself does not move.
TerrainTileBatch& TerrainBatchCache::lookup(i32 x, i32 z)
{
    std::unique_ptr<TerrainTileBatch>& slot = byPlace[placeKey(x, z)];
    if (!slot)
    {
        if (spare.empty())
        {
            slot = std::make_unique<TerrainTileBatch>();
        }
        else
        {
            slot = std::move(spare.back());
            spare.pop_back();
        }
    }
    slot->lastUsedFrame = frame;
    return *slot;
}
} // namespace vesk::tyr3::geom
