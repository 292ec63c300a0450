/*
 * Translates search grids and strategic cells to and from byte streams through ByteSource and
 * ByteSink. The readers collect what they decode in local vectors and hand it over in one step
 * near the end, replaceBlocks for a grid and a vector move for cells, so an early return has
 * touched nothing of the caller's. The grid writer compacts first, then stores a shared block as
 * an index and a private block as its full words. Reader and writer mirror each other field by
 * field, so a change of layout has to be made in both.
 */
#include "ai/pathfinding/SearchMapFormat.h"

#include "foundation/Log.h"

#include <cstring>

namespace vesk::tyr3::ai
{
namespace
{
bool readU32(ByteSource& in, u32& value)
{
    u8 b[4];
    if (in.read(b, 4) != 4) return false;
    // Joining bytes by shifts gives the same result on any host byte order: the bytes 2C 01 00 00
    // become 0x2C + 0x01 * 256 = 300. After a short read value keeps what it had.
    value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    return true;
}

bool writeU32(ByteSink& out, u32 value)
{
    const u8 b[4] = {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
    return out.write(b, 4) == 4;
}

void encodeCell(const StrategicCell& cell, u8* b)
{
    b[0] = u8(cell.links);
    b[1] = u8(cell.links >> 8);
    b[2] = u8(cell.links >> 16);
    b[3] = u8(cell.links >> 24);
    std::memcpy(b + 4, cell.offsets, 8);
    // The visit marks are transient.
    b[12] = u8(cell.flags & 0xF0u);
    // The caller reuses one uninitialised buffer for its records, so the spare bytes must be set
    // here or stack contents would reach the file.
    b[13] = b[14] = b[15] = 0;
}

// A file longer than what it says it holds is taken as far as it reads, with one line.
void noteBytesLeft(ByteSource& in, const std::string& line)
{
    // Asking for one more byte is enough to tell whether the file goes on. Both readers call this
    // after the new contents are in place, so extra bytes do not fail a read.
    u8 extra = 0;
    if (in.read(&extra, 1) == 1) KV_LOG_AT(LogLog) << line;
}

StrategicCell decodeCell(const u8* b)
{
    StrategicCell cell;
    cell.links = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    std::memcpy(cell.offsets, b + 4, 8);
    // Masked on reading as well, so a record with low bits set still yields clear visit marks:
    // 0x93 becomes 0x90.
    cell.flags = u8(b[12] & 0xF0u);
    return cell;
}
} // namespace

bool readGridFrom(SearchGrid& grid, ByteSource& in, const std::string& what)
{
    // The array order is the file order and must stay the same as the order of writes in
    // writeGridTo.
    const u32 own[5] = {u32(grid.getLog2BlocksX()), u32(grid.getLog2BlocksZ()), u32(grid.getBlockShift()),
                        u32(grid.getCellShift()), u32(grid.getLog2BitsPerCell())};
    for (const u32 expected : own)
    {
        u32 value = 0;
        if (!readU32(in, value))
        {
            KV_LOG_ERROR << "Search grid " << what << ": the file ends inside its header";
            return false;
        }
        if (value != expected)
        {
            KV_LOG_ERROR << "Search grid " << what << ": made for another map size or cell size";
            return false;
        }
    }
    u32 sharedCount = 0;
    if (!readU32(in, sharedCount))
    {
        KV_LOG_ERROR << "Search grid " << what << ": the file ends inside its header";
        return false;
    }
    // No shared blocks at all is a grid whose blocks are all private.
    if (sharedCount > MaxSharedBlocks)
    {
        KV_LOG_ERROR << "Search grid " << what << ": " << sharedCount << " shared blocks (0 to "
                     << MaxSharedBlocks << " allowed)";
        return false;
    }
    // The count was checked against MaxSharedBlocks above, so a damaged header cannot ask for a
    // huge allocation here.
    std::vector<u32> fills(sharedCount);
    for (u32& fill : fills)
        if (!readU32(in, fill))
        {
            KV_LOG_ERROR << "Search grid " << what << ": the file ends inside its shared blocks";
            return false;
        }
    const size_t entryCount = size_t(grid.getBlocksX()) * size_t(grid.getBlocksZ());
    const u32 words = u32(grid.getWordsPerBlock());
    std::vector<i32> entries(entryCount);
    // Words of the private blocks, in table order. With 4 words a block, the entries 0, -1, 2, -1
    // leave 8 words here: the first four belong to entry 1, the last four to entry 3.
    std::vector<u32> privateWords;
    std::vector<u8> block(size_t(words) * 4);
    for (size_t i = 0; i < entryCount; ++i)
    {
        u32 index = 0;
        if (!readU32(in, index))
        {
            KV_LOG_ERROR << "Search grid " << what << ": the file ends at block " << i << " of "
                         << entryCount;
            return false;
        }
        // The unsigned word 0xFFFFFFFF turns into -1, which says that the block's own words
        // follow. Other negative values are taken the same way. With a sharedCount of 3, the
        // indices 0 to 2 pass and 3 is refused.
        const i32 shared = i32(index);
        if (shared >= 0 && u32(shared) >= sharedCount)
        {
            KV_LOG_ERROR << "Search grid " << what << ": block " << i << " names shared block " << shared
                         << " of " << sharedCount;
            return false;
        }
        entries[i] = shared < 0 ? -1 : shared;
        if (shared >= 0) continue;
        if (in.read(block.data(), u32(block.size())) != block.size())
        {
            KV_LOG_ERROR << "Search grid " << what << ": the file ends inside block " << i;
            return false;
        }
        for (u32 w = 0; w < words; ++w)
        {
            const u8* b = block.data() + 4 * w;
            privateWords.push_back(u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24));
        }
    }
    // This is the first call that changes the grid; everything read so far sits in the three
    // vectors.
    if (!grid.replaceBlocks(fills, entries, privateWords))
    {
        KV_LOG_ERROR << "Search grid " << what << ": its blocks could not be put in place";
        return false;
    }
    noteBytesLeft(in, "Search grid " + what + ": bytes after its last block are ignored");
    return true;
}

bool writeGridTo(SearchGrid& grid, ByteSink& out)
{
    // Has to come before the header, because the shared count and the block table are both written
    // from the layout that compaction leaves behind.
    grid.compact({0, 0, 0}, {0, 0, 0});
    bool ok = writeU32(out, u32(grid.getLog2BlocksX())) && writeU32(out, u32(grid.getLog2BlocksZ())) &&
              writeU32(out, u32(grid.getBlockShift())) && writeU32(out, u32(grid.getCellShift())) &&
              writeU32(out, u32(grid.getLog2BitsPerCell())) && writeU32(out, grid.getSharedCount());
    // Writes just the first word of each shared block, which relies on a shared block holding the
    // same word throughout.
    for (u32 s = 0; ok && s < grid.getSharedCount(); ++s)
        ok = writeU32(out, grid.getSharedBlock(s)[0]);
    const i32 words = grid.getWordsPerBlock();
    std::vector<u8> bytes(size_t(words) * 4);
    for (i32 bz = 0; ok && bz < grid.getBlocksZ(); ++bz)
        for (i32 bx = 0; ok && bx < grid.getBlocksX(); ++bx)
        {
            const u32* block = grid.getBlock(bx, bz);
            const i32 shared = grid.sharedIndexOf(block);
            // A private block's negative index goes out unchanged and tells the reader to expect
            // the block's words next.
            ok = writeU32(out, u32(shared));
            if (!ok || shared >= 0) continue;
            for (i32 w = 0; w < words; ++w)
            {
                u8* b = bytes.data() + 4 * w;
                b[0] = u8(block[w]);
                b[1] = u8(block[w] >> 8);
                b[2] = u8(block[w] >> 16);
                b[3] = u8(block[w] >> 24);
            }
            ok = out.write(bytes.data(), u32(bytes.size())) == bytes.size();
        }
    return ok;
}

bool readStrategicCellsFrom(ByteSource& in, i32 cellsX, i32 cellsZ, std::vector<StrategicCell>& cells,
                            const std::string& what)
{
    u32 x = 0, z = 0;
    if (!readU32(in, x) || !readU32(in, z))
    {
        KV_LOG_ERROR << "Strategic map " << what << ": the file ends inside its header";
        return false;
    }
    if (x != u32(cellsX) || z != u32(cellsZ))
    {
        KV_LOG_ERROR << "Strategic map " << what << ": " << x << " by " << z << " cells, the map has "
                     << cellsX << " by " << cellsZ;
        return false;
    }
    // Sized from the map, not from the file, once the two have been found equal. A map of 32 by 32
    // cells needs 8 + 1024 * 16 = 16392 bytes.
    std::vector<StrategicCell> read(size_t(cellsX) * size_t(cellsZ));
    u8 record[16];
    for (StrategicCell& cell : read)
    {
        if (in.read(record, 16) != 16)
        {
            KV_LOG_ERROR << "Strategic map " << what << ": the file ends inside its cells";
            return false;
        }
        cell = decodeCell(record);
    }
    cells = std::move(read);
    noteBytesLeft(in, "Strategic map " + what + ": bytes after its last cell are ignored");
    return true;
}

bool writeStrategicCellsTo(ByteSink& out, i32 cellsX, i32 cellsZ, const std::vector<StrategicCell>& cells)
{
    // Tested before the first byte goes out, since the header would otherwise announce a different
    // number of records than follows. Nothing is logged here; writeStrategicMapFiles logs for both
    // kinds of failure.
    if (cells.size() != size_t(cellsX) * size_t(cellsZ)) return false;
    if (!writeU32(out, u32(cellsX)) || !writeU32(out, u32(cellsZ))) return false;
    u8 record[16];
    for (const StrategicCell& cell : cells)
    {
        encodeCell(cell, record);
        if (out.write(record, 16) != 16) return false;
    }
    return true;
}
} // namespace vesk::tyr3::ai
