/*
 * Turns cell patterns and a height map into drawable vertices, and hands a limited set of buffers
 * from cell to cell. Data runs from lookup, which picks an entry and strips its pattern when it
 * changes cell, through fill, which builds vertices in memory, to draw, which uploads them when
 * first needed. The use list, the place table and the owning cell's entries array all refer to an
 * entry, and lookup keeps the three in step. The frame number decides which entries may be taken
 * over, so it has to advance between drawn frames.
 */
#include "geom/terrain/PatchCellCache.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/PatchCellGeometry.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
u32 gTerrainBlockCounter = 0;
// Shared by all entries, so two fills never get the same number; an entry showing 0 has not been
// filled.
u64 gFillSerial = 0;

std::string cellCacheBookingText(i32 level)
{
    return "Vertices: " + std::to_string(CellVertexCapacity[level]) +
           " Indices: " + std::to_string(CellIndexCapacity[level]);
}

u32 cellCacheBookedBytes(i32 level)
{
    // An index takes two bytes: level 1 books 97 * 28 + 432 * 2 = 3580 bytes.
    return CellVertexCapacity[level] * u32(sizeof(TerrainVertex)) + CellIndexCapacity[level] * 2;
}

} // namespace

std::unique_ptr<TerrainBlock> makeTerrainBlock(u32 vertexCount, u32 indexCount)
{
    auto block = std::make_unique<TerrainBlock>();
    rend::IRenderer* r = rend::getRenderer();
    // Without a renderer the caller still gets a block, with null buffers; fill and draw test for
    // them.
    if (!r) return block;
    std::string name = "tb:";
    name.append(std::to_string(gTerrainBlockCounter++));
    r->beginBlockCluster(name, 0, 0, "");
    block->vertices = r->createVertexBlock(rend::BF_OwnStatic, TerrainVertexFormat, vertexCount);
    block->indexes = r->createIndexBlock(rend::BF_OwnStatic, 0, indexCount);
    r->endBlockCluster();
    return block;
}

TerrainBlock::~TerrainBlock()
{
    if (indexes) indexes->release();
    if (vertices) vertices->release();
}

bool buildCellVertices(const PatchCellGeometry& pattern, IHeightMap& heights, i32 cellX, i32 cellZ,
                       u32 wrapMask, u32 tileOriginX, u32 tileOriginZ, float tileScale, float detailScale,
                       std::vector<TerrainVertex>& out)
{
    const CellGridVertex* grid = nullptr;
    const u32 n = pattern.getVertices(grid);
    out.resize(n);
    // Heights come from the wrapped cell, positions from the unwrapped one, and the base is the
    // difference. With wrapMask 63, cell -1 wraps to 63: wrappedX is 1008 and baseX -1024, so grid
    // x 3 reads sample 1011 and lands at -13. The mask has to be a power of two less one.
    const i32 wrappedX = i32(u32(cellX) & wrapMask) * CellSize,
              wrappedZ = i32(u32(cellZ) & wrapMask) * CellSize;
    const float baseX = float(cellX * CellSize - wrappedX), baseZ = float(cellZ * CellSize - wrappedZ);
    // The detail coordinates are offset by the extreme nearest zero so that they stay small.
    float minU = 1000000.0f, maxU = -1000000.0f, minV = 1000000.0f, maxV = -1000000.0f;
    for (u32 i = 0; i < n; ++i)
    {
        const float u = (float(wrappedX + grid[i].x) + baseX) * detailScale;
        const float v = (float(wrappedZ + grid[i].z) + baseZ) * detailScale;
        minU = std::min(minU, u), maxU = std::max(maxU, u);
        minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    bool sound = true;
    // Cells begin at multiples of 16, so zero can fall on a cell's border, giving a product of 0,
    // but not inside it. An empty pattern leaves the starting extremes, whose product is negative,
    // and so returns false too.
    if (maxU * minU < 0.0f)
    {
        KV_LOG_ERROR << "algorithm error, must fix!";
        sound = false;
    }
    // With detail coordinates 4 to 8 the offset is 4 and the result 0 to 4; with -8 to -4 it is -4
    // and the result -4 to 0.
    const float offsetU = minU >= 0.0f ? minU : maxU, offsetV = minV >= 0.0f ? minV : maxV;
    for (u32 i = 0; i < n; ++i)
    {
        const i32 sx = wrappedX + grid[i].x, sz = wrappedZ + grid[i].z;
        TerrainVertex& v = out[i];
        v.x = float(sx) + baseX;
        v.y = float(heights.getSample(sx, sz));
        v.z = float(sz) + baseZ;
        // Tile coordinates use the wrapped sample, so the tile origin must be in wrapped samples
        // as well. Both are made float first, since subtracting the unsigned origin directly would
        // wrap round below zero.
        v.tu0 = (float(sx) - float(tileOriginX)) * tileScale;
        v.tv0 = (float(sz) - float(tileOriginZ)) * tileScale;
        v.tu1 = v.x * detailScale - offsetU;
        v.tv1 = v.z * detailScale - offsetV;
        if (v.tu1 < -40.0f || v.tu1 > 40.0f)
            KV_LOG_ERROR << "f1 value:" << v.tu1 << " f1Before:" << v.x * detailScale
                         << " xCellWrap:" << (u32(cellX) & wrapMask) << " CELL_SIZE:" << CellSize;
        if (v.tv1 < -40.0f || v.tv1 > 40.0f) KV_LOG_ERROR << "f2 value:" << v.tv1;
    }
    return sound;
}

// Patterns are compared by address, so a pattern rebuilt in place is not noticed while an entry
// holds it. The vertices stay in memory here; clearing blockWritten makes the next draw upload
// them.
bool PatchCellCacheEntry::fill(const PatchCellGeometry* pattern, IHeightMap& heights, u32 wrapMask,
                               u32 tileOriginX, u32 tileOriginZ, float tileScale, float detailScale)
{
    // Filled only with buffers, so the pattern held needs no look at them.
    if (pattern && pattern == geometry) return true;
    if (!block || !block->vertices || !block->indexes)
    {
        KV_LOG_ERROR << (block && block->vertices ? "indexBlock not created" : "vertexBlock not created");
        return false;
    }
    // Cleared before the pattern is checked, so a refused one leaves an entry that draws nothing
    // instead of the previous pattern.
    triangleCount = 0;
    geometry = nullptr;
    blockWritten = false;
    fillSerial = ++gFillSerial;
    if (!pattern) return false;
    const u16* indexList = nullptr;
    const u32 m = pattern->getIndexList(indexList);
    const CellGridVertex* grid = nullptr;
    const u32 n = pattern->getVertices(grid);
    // A pattern larger than this level's buffers is refused rather than overrun them.
    if (n == 0 || m == 0 || n > block->vertices->getVertexCount() || m > block->indexes->getIndexCount())
        return false;
    buildCellVertices(*pattern, heights, cellX, cellZ, wrapMask, tileOriginX, tileOriginZ, tileScale,
                      detailScale, vertices);
    triangleCount = m / 3;
    geometry = pattern;
    return true;
}

bool PatchCellCacheEntry::draw()
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r || !block || !block->vertices || !block->indexes || triangleCount == 0 || !geometry) return false;
    if (!blockWritten)
    {
        // Indexes are not copied by fill but read from the pattern here, so the pattern must
        // outlive the entry's use of it.
        const u16* indexList = nullptr;
        const u32 m = geometry->getIndexList(indexList);
        // A buffer that cannot be written leaves the entry empty: nothing stale is drawn.
        if (!block->vertices->write(vertices.data(), 0, u32(vertices.size() * sizeof(TerrainVertex))))
        {
            KV_LOG_ERROR << "terrain cell: the vertex block could not be written";
            triangleCount = 0;
            // With geometry null, the next fill cannot return early and builds again, which gives
            // the upload another try.
            geometry = nullptr;
            return false;
        }
        if (!block->indexes->write(indexList, 0, m * 2))
        {
            KV_LOG_ERROR << "terrain cell: the index block could not be written";
            triangleCount = 0;
            geometry = nullptr;
            return false;
        }
        blockWritten = true;
    }
    r->setVertexBlock(block->vertices, 0);
    r->setIndexBlock(block->indexes, 0);
    r->drawIndexedPrimitive(rend::PK_TriangleList, 0, triangleCount);
    return true;
}

// Probing ends because set keeps at least half the slots free, so a free slot is always reached.
PatchCellCacheEntry* CellPlaceTable::find(i32 x, i32 z) const
{
    if (slots.empty()) return nullptr;
    const u64 key = keyOf(x, z);
    const size_t mask = slots.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask)
    {
        const Slot& s = slots[i];
        if (!s.entry) return nullptr;
        if (s.key == key) return s.entry;
    }
}

void CellPlaceTable::set(i32 x, i32 z, PatchCellCacheEntry* e)
{
    // Tested before probing: 64 slots take 32 entries, and the 33rd doubles the table. An empty
    // table starts at 64, and doubling keeps the size a power of two, as the masks need.
    if ((count + 1) * 2 > slots.size()) grow();
    const u64 key = keyOf(x, z);
    const size_t mask = slots.size() - 1;
    size_t i = home(key);
    while (slots[i].entry && slots[i].key != key)
        i = (i + 1) & mask;
    if (!slots[i].entry) ++count;
    slots[i] = {key, e};
}

// The slot is left alone if another entry has since taken the position. Just blanking it would cut
// the probe run, and find would miss entries stored beyond the gap.
void CellPlaceTable::erase(i32 x, i32 z, const PatchCellCacheEntry* e)
{
    if (slots.empty()) return;
    const u64 key = keyOf(x, z);
    const size_t mask = slots.size() - 1;
    size_t i = home(key);
    while (slots[i].entry && slots[i].key != key)
        i = (i + 1) & mask;
    if (!slots[i].entry || slots[i].entry != e) return;
    // Later slots of the run move back into the gap unless their home lies in (gap, slot].
    size_t gap = i;
    for (size_t j = (i + 1) & mask; slots[j].entry; j = (j + 1) & mask)
    {
        const size_t h = home(slots[j].key);
        // The second form serves runs that pass the table's end: with gap 62, slot 1 and home 63,
        // the entry stays.
        const bool staysAfterGap = gap <= j ? (gap < h && h <= j) : (gap < h || h <= j);
        if (staysAfterGap) continue;
        slots[gap] = slots[j];
        gap = j;
    }
    slots[gap] = Slot{};
    --count;
}

void CellPlaceTable::clear()
{
    slots.clear();
    count = 0;
}

// Slots are placed anew because home depends on the table size; set counts the entries again from
// zero.
void CellPlaceTable::grow()
{
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    count = 0;
    for (const Slot& s : old)
        if (s.entry) set(i32(u32(s.key >> 32)), i32(u32(s.key)), s.entry);
}

PatchCellCache::~PatchCellCache()
{
    unbookEntries();
}

// Must run while level still has the value the entries were booked with, since text and size
// derive from it.
void PatchCellCache::unbookEntries()
{
    for (const auto& e : entries)
        if (e->block)
            MemoryStatistics::removeMemory("PatchTerrain", "PatchCellCache", cellCacheBookingText(level),
                                           cellCacheBookedBytes(level));
}

// Entries are held by pointer, so their addresses survive growth of the vector. A new one has
// lastUsedFrame 0 and goes to the front, which keeps the list in order of last use.
PatchCellCacheEntry* PatchCellCache::newEntry()
{
    auto e = std::make_unique<PatchCellCacheEntry>();
    e->cache = this;
    e->level = level;
    e->block = makeTerrainBlock(CellVertexCapacity[level], CellIndexCapacity[level]);
    MemoryStatistics::addMemory("PatchTerrain", "PatchCellCache", cellCacheBookingText(level),
                                cellCacheBookedBytes(level));
    entries.push_back(std::move(e));
    PatchCellCacheEntry* made = entries.back().get();
    pushFront(made);
    return made;
}

// Destroys all entries, so cells that went through lookup must have their entries pointers reset
// before they are used again. Starting at frame 6 makes new entries free at once, as 0 + 5 < 6.
void PatchCellCache::init(u32 size, u32 count, i32 entryLevel)
{
    unbookEntries();
    entries.clear();
    byPlace.clear();
    front = back = nullptr;
    cellSize = size;
    level = std::clamp(entryLevel, 0, 3);
    frame = 6;
    for (u32 i = 0; i < count; ++i)
        newEntry();
}

// Each conditional picks the pointer to change: the neighbour's link, or the list's end where
// there is no neighbour.
void PatchCellCache::unlink(PatchCellCacheEntry* e)
{
    (e->previous ? e->previous->next : front) = e->next;
    (e->next ? e->next->previous : back) = e->previous;
    e->next = e->previous = nullptr;
}

void PatchCellCache::pushFront(PatchCellCacheEntry* e)
{
    e->previous = nullptr;
    e->next = front;
    (front ? front->previous : back) = e;
    front = e;
}

void PatchCellCache::pushBack(PatchCellCacheEntry* e)
{
    e->next = nullptr;
    e->previous = back;
    (back ? back->next : front) = e;
    back = e;
}

// Tries the cell's own pointer first, then the place table, which finds the entry of another
// wrapped copy. The list is ordered by last use, so if the front entry is not free, none is. An
// entry used in frame 10 becomes free in frame 16.
PatchCellCacheEntry* PatchCellCache::lookup(PatchCell& cell, i32 x, i32 z, i32 entryLevel)
{
    const i32 l = std::clamp(entryLevel, 0, 3);
    cell.lastLevel = l;
    const auto holds = [&](const PatchCellCacheEntry* e)
    { return e && e->owner == &cell && e->cellX == x && e->cellZ == z && e->level == l; };
    PatchCellCacheEntry* e = cell.entries[l];
    if (!holds(e))
    {
        PatchCellCacheEntry* found = byPlace.find(x, z);
        if (holds(found))
        {
            e = found;
        }
        else
        {
            // The cell's idle entry moves with it; otherwise the least recently used idle one
            // or a new one.
            if (!e || !isFree(e)) e = front && isFree(front) ? front : newEntry();
            // Must come before cellX and cellZ change. A new entry still says (0, 0), and passing
            // e keeps it from removing that cell's real entry.
            byPlace.erase(e->cellX, e->cellZ, e);
            // The former owner must forget the entry, or its pointer would lead to another cell's
            // data.
            if (e->owner && e->owner != &cell && e->owner->entries[l] == e) e->owner->entries[l] = nullptr;
            e->owner = &cell;
            e->cellX = x;
            e->cellZ = z;
            e->level = l;
            e->geometry = nullptr;
            e->triangleCount = 0;
            byPlace.set(x, z, e);
        }
        cell.entries[l] = e;
    }
    // Moved once per frame at most; further look-ups in the same frame leave the order alone.
    if (e->lastUsedFrame != frame)
    {
        e->lastUsedFrame = frame;
        unlink(e);
        pushBack(e);
    }
    return e;
}
} // namespace vesk::tyr3::geom
