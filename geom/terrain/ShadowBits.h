// The shadow bits of a terrain tile: one bit per colour texel saying whether it lies in
// shadow, run-length coded row by row. A run is a 16-bit word: bits 0-12 its length in
// texels, bit 13 the shadow bit. One record in the shadow-bit file: u32 width (0: no bits,
// the record ends), u32 rows, rows x u32 further-run counts, then per row 1 + its count
// u16 runs, little-endian.
//
//   ShadowBits bits;
//   if (bits.read(stream) && bits.isShadowed(column, row)) ...
#pragma once

#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
constexpr u16 ShadowRunLengthMask = 0x1fff;
constexpr u16 ShadowRunBit = 0x2000;
// Largest width and row count a shadow-bit record may give.
constexpr u32 MaxShadowBitsSide = 8192;

class ShadowBits
{
public:
    // Empties the bits, then gives every row one run of length 0 and bit 0.
    void init(u32 width, u32 rows);
    void clear();
    u32 getWidth() const { return width; }
    u32 getRowCount() const { return u32(rows.size()); }
    // The runs of a row, first to last.
    const std::vector<u16>& getRuns(u32 row) const { return rows[row]; }
    std::vector<u16>& editRuns(u32 row) { return rows[row]; }
    // The bit of texel (x, row): the bit of the run that covers x; unshadowed outside.
    bool isShadowed(u32 x, u32 row) const;

    // Reads one record; false (bits cleared, a log line) for a record that does not hold
    // together: sizes beyond MaxShadowBitsSide, counts beyond what the stream holds, runs
    // that do not add up to the width, or an early end.
    bool read(io::Stream& in);
    // Appends one record; false when the stream takes less.
    bool write(io::Stream& out) const;

private:
    u32 width = 0;
    std::vector<std::vector<u16>> rows;
};

} // namespace vesk::tyr3::geom
