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
#include "geom/terrain/ShadowBits.h"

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
