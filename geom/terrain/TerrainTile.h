// The light-map tiles of the patch terrain: squares of 64 x 64 height samples, each with its
// colour texture and its shadow bits (one bit per colour texel saying whether it lies in
// shadow, run-length coded row by row). The shadow bits of all lit tiles are kept in one
// file, "LightmapShadowBits.lsb", in the folder of the colour textures: per lit tile, in
// tile order, u32 width (0: no bits, the record ends), u32 rows, rows x u32 further-run
// counts, then per row 1 + its count u16 runs (bits 0-12 length, bit 13 shadow).
//
//   tile.setupTile(64 * x, 64 * z, "Levels/Hills/Textures/kv00x00");
//   tile.readShadowBits(file);           // the next record of the open file
//   bool dark = tile.shadowBits.isShadowed(column, row);
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::geom
{
struct PatchCellCacheEntry;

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

struct TerrainTile
{
    TerrainTile() = default;
    ~TerrainTile();
    TerrainTile(const TerrainTile&) = delete;
    TerrainTile& operator=(const TerrainTile&) = delete;

    // Stores the origin (samples) and, for a name, takes that texture from the texture
    // manager (none for an empty name or an unknown texture).
    void setupTile(u32 x, u32 z, const std::string& textureName);
    bool readShadowBits(io::Stream& in) { return shadowBits.read(in); }
    bool writeShadowBits(io::Stream& out) const { return shadowBits.write(out); }

    u32 originX = 0, originZ = 0;
    rend::ITexture* texture = nullptr; // one reference held
    ShadowBits shadowBits;
    // This frame's drawing: the tile's entries and the list of tiles drawn.
    PatchCellCacheEntry* drawList = nullptr;
    bool listed = false;
    TerrainTile* nextListed = nullptr;
};

// The shadow-bit file of a texture base name: its folder (up to the last '/', else the last
// '\\', else the whole name) + "\\LightmapShadowBits.lsb".
std::string shadowBitsFileName(const std::string& texBaseName);
} // namespace vesk::tyr3::geom
