/*
 * Stores, looks up and serialises run-length coded shadow rows. Rows come either from read, which
 * checks a record fully before keeping it, or from init followed by edits through editRuns.
 * isShadowed walks a row's runs, and write puts the rows out in the layout read expects. Whoever
 * edits runs must keep each row's lengths adding up to the width, since write does not check this
 * and read refuses such a record.
 */
#include "geom/terrain/ShadowBits.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "io/Stream.h"

namespace vesk::tyr3::geom
{
namespace
{
bool readShadowU32(io::Stream& in, u32& value)
{
    u8 b[4];
    if (in.read(b, 4) != 4) return false;
    value = readLE32(b);
    return true;
}

bool writeShadowU32(io::Stream& out, u32 value)
{
    u8 b[4];
    writeLE32(b, value);
    return out.write(b, 4) == 4;
}
} // namespace

void ShadowBits::clear()
{
    width = 0;
    rows.clear();
}

void ShadowBits::init(u32 newWidth, u32 rowCount)
{
    clear();
    width = newWidth;
    // One run per row is the least a record can express, as the file stores only the number of
    // further runs. Its length of 0 covers no texel, so lookups give false until runs are edited.
    rows.assign(rowCount, std::vector<u16>(1, u16(0)));
}

bool ShadowBits::isShadowed(u32 x, u32 row) const
{
    if (row >= rows.size() || x >= width) return false;
    u32 total = 0;
    for (u16 run : rows[row])
    {
        // total is where the run ends. With runs 3 clear and 2 shadowed, x = 2 stops at the first
        // (3 > 2) and x = 3 at the second (5 > 3). Runs of length 0 are passed over.
        total += run & ShadowRunLengthMask;
        if (total > x) return (run & ShadowRunBit) != 0;
    }
    return false;
}

bool ShadowBits::read(io::Stream& in)
{
    clear();
    u32 w = 0, rowCount = 0;
    if (!readShadowU32(in, w))
    {
        KV_LOG_ERROR << "LightmapShadowBits: the file ended before a tile's record";
        return false;
    }
    // An empty tile is a valid record of one word, with no row count after it.
    if (w == 0) return true;
    // Each row takes at least 6 bytes, a 4-byte count and one 2-byte run, so an oversized row
    // count is refused before memory is allocated for it.
    if (!readShadowU32(in, rowCount) || w > MaxShadowBitsSide || rowCount == 0 ||
        rowCount > MaxShadowBitsSide || u64(rowCount) * 6 > in.bytesLeft())
    {
        KV_LOG_ERROR << "LightmapShadowBits: a tile's record of " << w << " x " << rowCount
                     << " does not fit the file";
        return false;
    }
    std::vector<u32> counts(rowCount);
    // Starts at rowCount for the one run each row has beyond its stored count; 64 bits keep the
    // sum of the counts from wrapping.
    u64 runs = rowCount;
    for (u32& c : counts)
    {
        if (!readShadowU32(in, c))
            return (KV_LOG_ERROR << "LightmapShadowBits: the run counts end early", false);
        runs += c;
    }
    if (runs * 2 > in.bytesLeft())
    {
        KV_LOG_ERROR << "LightmapShadowBits: a tile's runs reach past the end of the file";
        return false;
    }
    std::vector<std::vector<u16>> read(rowCount);
    for (u32 r = 0; r < rowCount; ++r)
    {
        std::vector<u8> bytes(size_t(counts[r] + 1) * 2);
        if (in.read(bytes.data(), u32(bytes.size())) != bytes.size())
        {
            KV_LOG_ERROR << "LightmapShadowBits: the runs end early";
            return false;
        }
        u32 total = 0;
        read[r].resize(counts[r] + 1);
        for (size_t i = 0; i < read[r].size(); ++i)
        {
            read[r][i] = readLE16(&bytes[i * 2]);
            total += read[r][i] & ShadowRunLengthMask;
        }
        // A run holds at most 8191 texels, so a row of the full 8192 needs at least two.
        if (total != w)
        {
            KV_LOG_ERROR << "LightmapShadowBits: row " << r << " covers " << total << " of " << w
                         << " texels";
            return false;
        }
    }
    // Members are set only once all rows have passed, so a failure leaves the bits empty, never
    // half read.
    width = w;
    rows = std::move(read);
    return true;
}

bool ShadowBits::write(io::Stream& out) const
{
    if (!writeShadowU32(out, width)) return false;
    if (width == 0) return true;
    if (!writeShadowU32(out, u32(rows.size()))) return false;
    for (const auto& row : rows)
        if (!writeShadowU32(out, row.empty() ? 0 : u32(row.size() - 1))) return false;
    for (const auto& row : rows)
    {
        std::vector<u8> bytes(row.size() * 2);
        for (size_t i = 0; i < row.size(); ++i)
            writeLE16(&bytes[i * 2], row[i]);
        if (out.write(bytes.data(), u32(bytes.size())) != bytes.size()) return false;
    }
    return true;
}

} // namespace vesk::tyr3::geom
