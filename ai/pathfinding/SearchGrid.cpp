/*
 * Stores map rasters as tables of pointers to bit blocks: uniform areas point at a few shared
 * blocks, while edited areas own private ones taken from a pool. Writers make a block range
 * private, set cells through a position-to-word lookup, then fold blocks that match a shared one
 * back onto it. A search map stacks one such grid per level, the cell side doubling from each
 * level to the next. The process-wide dimensions are read when a map is created and fix its table
 * sizes, so they have to be set first.
 */
#include "ai/pathfinding/SearchGrid.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
SearchMapDimensions& dimensions()
{
    static SearchMapDimensions d;
    return d;
}

// Size and mask of an axis without shifting a 32-bit one by 32.
void setAxis(u32 bits, u32& storedBits, u64& size, u32& mask)
{
    // With 8 bits the size is 256 and the mask 0xFF. With 32 the size is 2^32, which needs the
    // 64-bit field, and the mask comes out as all ones.
    storedBits = std::min(bits, 32u);
    size = u64(1) << storedBits;
    mask = u32(size - 1);
}

constexpr u32 BlocksPerChunk = 4096;
// Cell sides and their negations stay within 32-bit integers.
constexpr i32 MaxLevel = 24;
} // namespace

void setSearchMapDimensionBits(u32 bitsX, u32 bitsY, u32 bitsZ)
{
    SearchMapDimensions& d = dimensions();
    setAxis(bitsX, d.bitsX, d.sizeX, d.maskX);
    setAxis(bitsY, d.bitsY, d.sizeY, d.maskY);
    setAxis(bitsZ, d.bitsZ, d.sizeZ, d.maskZ);
}

void setSearchMapDimensionScales(f32 scaleX, f32 scaleY, f32 scaleZ)
{
    SearchMapDimensions& d = dimensions();
    d.scaleX = scaleX;
    d.scaleY = scaleY;
    d.scaleZ = scaleZ;
    d.invScaleX = 1.0f / scaleX;
    d.invScaleY = 1.0f / scaleY;
    d.invScaleZ = 1.0f / scaleZ;
}

const SearchMapDimensions& searchMapDimensions()
{
    return dimensions();
}

// ---- SearchGrid

SearchGrid::SearchGrid(const std::string& gridName, i32 cellShift_, i32 log2BitsPerCell_, i32 blockShift_,
                       i32 bitsX, i32 bitsZ)
    : name(gridName)
{
    cellShift = cellShift_;
    log2BitsPerCell = log2BitsPerCell_;
    bitsPerCell = 1 << log2BitsPerCell;
    blockShift = blockShift_;
    blockSize = 1 << blockShift;
    // A word holds 2^5 bits, hence the minus 5. One-bit cells, 64 by 64 to a block, give 0 + 2 * 6
    // - 5 = 7, so 128 words; the lower bound of 1 keeps tiny blocks at two words.
    log2WordsPerBlock = std::max(log2BitsPerCell + 2 * (blockShift - cellShift) - 5, 1);
    wordsPerBlock = 1 << log2WordsPerBlock;
    log2BitsPerBlockRow = log2BitsPerCell - cellShift + blockShift;
    // A map smaller than one block still has one block per axis.
    log2BlocksX = std::max(bitsX - blockShift, 0);
    log2BlocksZ = std::max(bitsZ - blockShift, 0);
    blocksX = 1 << log2BlocksX;
    blocksZ = 1 << log2BlocksZ;

    const u32 blockBytes = u32(wordsPerBlock) * u32(sizeof(u32));
    // A null pool is only logged: newPrivateBlock and freePrivateBlock then both use the heap. The
    // pointer must not change while private blocks exist, because it decides how they are freed.
    blockPool = createMemoryPool(blockBytes, blockBytes * BlocksPerChunk, false, 0);
    if (!blockPool) KV_LOG_ERROR << "AI::Allocation failed";

    u32* zeros = new u32[size_t(wordsPerBlock)];
    u32* ones = new u32[size_t(wordsPerBlock)];
    std::fill_n(zeros, wordsPerBlock, 0u);
    std::fill_n(ones, wordsPerBlock, ~0u);
    // The order has to match ZeroBlock and OnesBlock. Every table entry starts on the zero block,
    // so a new grid takes no private blocks until makeUnique.
    sharedBlocks = {zeros, ones};
    blocks.assign(size_t(blocksX) * size_t(blocksZ), zeros);
}

SearchGrid::~SearchGrid()
{
    // Private blocks go first: isShared needs the shared list intact to tell them apart, and the
    // pool has to outlive the blocks returned to it.
    for (u32* block : blocks)
        if (!isShared(block)) freePrivateBlock(block);
    for (u32* block : sharedBlocks)
        delete[] block;
    if (blockPool) blockPool->release();
}

bool SearchGrid::isShared(const u32* block) const
{
    return std::find(sharedBlocks.begin(), sharedBlocks.end(), block) != sharedBlocks.end();
}

i32 SearchGrid::sharedIndexOf(const u32* block) const
{
    // Compares addresses, not contents: a private block full of zeros still gives -1 until compact
    // folds it.
    const auto it = std::find(sharedBlocks.begin(), sharedBlocks.end(), block);
    return it == sharedBlocks.end() ? -1 : i32(it - sharedBlocks.begin());
}

bool SearchGrid::replaceBlocks(const std::vector<u32>& fills, const std::vector<i32>& entries,
                               const std::vector<u32>& privateWords)
{
    const size_t words = size_t(wordsPerBlock);
    // The parts are checked before anything is allocated. With 128-word blocks and a table of
    // four, entries {0, -1, 1, -1} need at least two fills and exactly 256 private words.
    if (entries.size() != blocks.size()) return false;
    size_t privateCount = 0;
    for (const i32 e : entries)
    {
        if (e < 0)
            ++privateCount;
        else if (size_t(e) >= fills.size())
            return false;
    }
    if (privateCount * words != privateWords.size()) return false;

    // The new contents are built beside the old ones, so a failed allocation can leave the grid as
    // it was. Until the swap, both sets of private blocks are allocated.
    std::vector<u32*> newShared;
    std::vector<u32*> newBlocks(blocks.size(), nullptr);
    // Slots not reached yet are null and skipped. Several slots may hold the same shared block, so
    // those are passed over here and deleted once through newShared.
    const auto undo = [&] {
        for (u32* b : newBlocks)
            if (b && std::find(newShared.begin(), newShared.end(), b) == newShared.end()) freePrivateBlock(b);
        for (u32* b : newShared)
            delete[] b;
    };
    for (const u32 fill : fills)
    {
        u32* block = new (std::nothrow) u32[words];
        if (!block)
        {
            undo();
            return false;
        }
        std::fill_n(block, words, fill);
        newShared.push_back(block);
    }
    size_t next = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i] >= 0)
        {
            newBlocks[i] = newShared[size_t(entries[i])];
            continue;
        }
        u32* block = newPrivateBlock();
        if (!block)
        {
            KV_LOG_ERROR << "AI::Allocation failed";
            undo();
            return false;
        }
        std::copy_n(privateWords.begin() + std::ptrdiff_t(next), words, block);
        next += words;
        newBlocks[i] = block;
    }
    // The old blocks go only now that every allocation has succeeded. Pointers obtained earlier
    // from getBlock or getSharedBlock dangle after this.
    for (u32* block : blocks)
        if (!isShared(block)) freePrivateBlock(block);
    for (u32* block : sharedBlocks)
        delete[] block;
    sharedBlocks = std::move(newShared);
    blocks = std::move(newBlocks);
    return true;
}

u32* SearchGrid::newPrivateBlock()
{
    const u32 bytes = u32(wordsPerBlock) * u32(sizeof(u32));
    if (blockPool) return static_cast<u32*>(blockPool->allocate(bytes));
    return new (std::nothrow) u32[size_t(wordsPerBlock)];
}

void SearchGrid::freePrivateBlock(u32* block)
{
    if (blockPool)
        blockPool->free(block);
    else
        delete[] block;
}

u32* SearchGrid::wordOf(const MapPos& p, u32& shift) const
{
    const i32 bx = p.x >> blockShift;
    const i32 bz = p.z >> blockShift;
    const i32 cx = (p.x & (blockSize - 1)) >> cellShift;
    const i32 cz = (p.z & (blockSize - 1)) >> cellShift;
    // Cells are numbered row by row within the block. At level 0 with 64-unit blocks, position
    // (10, 20) is bit 20 * 64 + 10 = 1290, which is word 40, shift 10.
    const u32 bit = ((u32(cz) << (blockShift - cellShift)) + u32(cx)) << log2BitsPerCell;
    shift = bit & 31;
    return blocks[blockIndex(bx, bz)] + (bit >> 5);
}

void SearchGrid::set(const MapPos& position, u32 value)
{
    u32 shift = 0;
    // The word may belong to a shared block, and writing there would change every table entry
    // pointing to it; hence makeUnique before any write.
    u32* word = wordOf(position, shift);
    const u32 mask = ((1u << bitsPerCell) - 1) << shift;
    *word = (*word & ~mask) | ((value << shift) & mask);
}

void SearchGrid::setMax(const MapPos& position, u32 value)
{
    const u32 low = value & ((1u << bitsPerCell) - 1);
    // Compares only the bits a cell can store: in a one-bit grid the value 2 has low part 0 and is
    // never written.
    if (low > get(position)) set(position, value);
}

u32 SearchGrid::get(const MapPos& position) const
{
    u32 shift = 0;
    const u32* word = wordOf(position, shift);
    return (*word >> shift) & ((1u << bitsPerCell) - 1);
}

template <typename Visit>
void SearchGrid::forBlocks(const MapPos& from, const MapPos& to, Visit visit)
{
    const i32 bx0 = (from.x >> blockShift) & (blocksX - 1);
    const i32 bz0 = (from.z >> blockShift) & (blocksZ - 1);
    i32 bx1 = (to.x >> blockShift) & (blocksX - 1);
    i32 bz1 = (to.z >> blockShift) & (blocksZ - 1);
    // Equal start and end blocks also wrap, so from == to covers the whole axis. With four blocks
    // and both ends in block 0 the loop visits 0, 1, 2, 3, 0; the start comes twice, so visit has
    // to tolerate an entry it has already handled.
    if (bx1 <= bx0) bx1 += blocksX;
    if (bz1 <= bz0) bz1 += blocksZ;
    for (i32 bz = bz0; bz <= bz1; ++bz)
        for (i32 bx = bx0; bx <= bx1; ++bx)
            visit(blocks[blockIndex(bx & (blocksX - 1), bz & (blocksZ - 1))]);
}

void SearchGrid::makeUnique(const MapPos& from, const MapPos& to)
{
    forBlocks(from, to, [this](u32*& entry) {
        if (!isShared(entry)) return;
        u32* copy = newPrivateBlock();
        if (!copy)
        {
            KV_LOG_ERROR << "AI::Allocation failed";
            return;
        }
        std::memcpy(copy, entry, size_t(wordsPerBlock) * sizeof(u32));
        entry = copy;
    });
}

void SearchGrid::compact(const MapPos& from, const MapPos& to)
{
    const size_t bytes = size_t(wordsPerBlock) * sizeof(u32);
    forBlocks(from, to, [this, bytes](u32*& entry) {
        if (isShared(entry)) return;
        for (u32* shared : sharedBlocks)
        {
            // The first equal shared block wins; a block of mixed bits matches neither zeros nor
            // ones and stays private.
            if (std::memcmp(entry, shared, bytes) != 0) continue;
            freePrivateBlock(entry);
            entry = shared;
            return;
        }
    });
}

// ---- SearchMap

std::unique_ptr<SearchMap> SearchMap::create(const std::string& name, i32 minLevel, i32 maxLevel)
{
    const SearchMapDimensions& d = searchMapDimensions();
    // A level whose blocks are larger than the map has one block; its cells fit the map.
    const i32 lastLevel = std::min({i32(d.bitsX), i32(d.bitsZ), MaxLevel});
    if (minLevel < 0 || maxLevel < minLevel || maxLevel > lastLevel)
    {
        KV_LOG_ERROR << "Search map " << name << ": levels " << minLevel << " to " << maxLevel
                     << " do not fit a map of " << d.bitsX << " by " << d.bitsZ << " bits";
        return nullptr;
    }
    return std::unique_ptr<SearchMap>(new SearchMap(name, minLevel, maxLevel));
}

std::unique_ptr<SearchMap> SearchMap::create(const std::string& name, geom::ITerrain* terrain, bool naval,
                                             f32 waterDepth, f32 maxSlopeDegrees, i32 minLevel, i32 maxLevel)
{
    std::unique_ptr<SearchMap> map = create(name, minLevel, maxLevel);
    if (!map) return nullptr;
    map->terrain = terrain;
    map->naval = naval;
    map->waterDepth = waterDepth;
    map->maxSlope = maxSlopeDegrees * f32(3.14159265358979323846 / 180.0);
    return map;
}

SearchMap::SearchMap(const std::string& mapName, i32 minLevel_, i32 maxLevel_)
    : name(mapName), minLevel(minLevel_), maxLevel(maxLevel_)
{
    const SearchMapDimensions& d = searchMapDimensions();
    // Blocks are 64 cells a side at every level. On a 256-unit map level 0 has 4 by 4 blocks,
    // while level 3 has one 512-unit block of which 32 by 32 cells lie on the map.
    for (i32 level = minLevel; level <= maxLevel; ++level)
        levels.push_back(std::make_unique<SearchGrid>(name + "Level" + std::to_string(level) + "Map", level, 0,
                                                      level + 6, i32(d.bitsX), i32(d.bitsZ)));
}

SearchGrid* SearchMap::getLevel(i32 level) const
{
    if (level < minLevel || level > maxLevel) return nullptr;
    return levels[size_t(level - minLevel)].get();
}
} // namespace vesk::tyr3::ai
