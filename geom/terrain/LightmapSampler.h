// Light maps of the patch terrain. The editor's light-map generator asks the terrain
// (ILightSampling) for a LightmapSampler, which cuts the terrain into the lit light-map tiles,
// hands out batches of points on the ground (position and smoothed normal), takes the light
// values back in the same order and writes each finished tile as an 8-bit Targa under
// "<texture folder>/lightmaps/". The same object merges finished light maps into the colour
// tiles through the terrain palette and writes every lit tile's shadow bits into
// "LightmapShadowBits.lsb", which the terrain reads back when it loads.
//
//   ILightmapSampler* s = queryInterfaceAs<ILightSampling>(terrain)->sampleLight();
//   for (u32 t = 0; t < s->getTileCount(); ++t)
//       while (u32 n = s->getSamples(t, 256, batch)) { light(batch, n); s->setSampleResults(); if (n < 256)
//       break; }
//   s->mergeLightmaps(1.0f, 0.5f);
//   s->release();
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/IBase.h"
#include "geom/templates/GeometryInterfaces.h"
#include "world/TerrainContracts.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture2D;
class IMemoryTexture2D;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class PatchTerrainGeometry;
class ShadowBits;
struct TerrainTile;

// One point of the ground handed to the light-map generator.
struct LightSample
{
    Vec3 position;
    Vec3 normal;
    // Written by the generator: 0 dark .. 1 fully lit.
    float light = 0.0f;
    u32 callerData[3] = {};
};

class ILightmapSampler : public IBase
{
public:
    static constexpr u32 IID = 0xb19ec2fc;

    // Number of lit light-map tiles.
    virtual u32 getTileCount() = 0;
    // Texels of tile index (0 for an index outside), its box written to bounds.
    virtual u32 getTile(u32 index, BoundingBox& bounds) = 0;
    // Up to count sample points of the tile, from where the last batch stopped; the number
    // written (fewer at the tile's end).
    virtual u32 getSamples(u32 tile, u32 count, LightSample* samples) = 0;
    // Stores the light values of the last batch; a tile whose last texel arrived is written.
    virtual bool setSampleResults() = 0;
    // Bakes the light maps into the colour tiles and writes the shadow-bit file.
    virtual void mergeLightmaps(float scale, float threshold) = 0;
};

struct LightmapTileInfo
{
    BoundingBox bounds;
    u32 width = 1, height = 1;
    // The tile's indexes in file names (0 for the first lit column and row).
    i32 column = 0, row = 0;
    bool done = false;
};

// The lit tiles of one axis of count tiles with a texture offset: [first, end).
void litTileRange(i32 count, i32 offset, i32& first, i32& end);
// A texture base name split at its last '/' (else its last '\\'); a name without either is
// used whole as both parts.
void splitTerrainBaseName(const std::string& name, std::string& folder, std::string& file);
// "<base>CCxRR": the name of a tile's colour texture.
std::string terrainTileName(const std::string& base, i32 column, i32 row);
// The largest power of two not above the value (1 below 2).
u32 lightmapSide(float texels);
// A light value as a light-map byte: clamped to 0 .. 1, then scaled to 0 .. 255.
u8 lightmapByte(float light);

// The terrain palette: 256 entries of (blue, green, red, alpha), 0 .. 1.
using TerrainPalette = std::array<std::array<float, 4>, 256>;
TerrainPalette& terrainPalette();
// Fills the palette from base + ".pal" (a RIFF palette), else base + ".act", else a red ramp.
void loadTerrainPalette(const std::string& base, TerrainPalette& palette);

// The merge of one tile's texels. colour and out hold width x height texels of blue, green,
// red; light holds (width / factor) x (height / factor) bytes. Writes the scaled colours and
// the run-coded shadow bits (bit 1 where the palette entry's luminance is at or below the
// threshold).
void mergeLightmapTexels(const u8* colour, const u8* light, u8* out, u32 width, u32 height, u32 factor,
                         const TerrainPalette& palette, float scale, float threshold, ShadowBits& bits);

class LightmapSampler final : public RefCounted<ILightmapSampler>
{
public:
    explicit LightmapSampler(PatchTerrainGeometry& terrain);
    LightmapSampler(const LightmapSampler&) = delete;
    LightmapSampler& operator=(const LightmapSampler&) = delete;

    IBase* queryInterface(u32 iid) override;
    u32 getTileCount() override { return u32(tiles.size()); }
    u32 getTile(u32 index, BoundingBox& bounds) override;
    u32 getSamples(u32 tile, u32 count, LightSample* samples) override;
    bool setSampleResults() override;
    void mergeLightmaps(float scale, float threshold) override;

    const LightmapTileInfo& getTileInfo(u32 index) const { return tiles[index]; }

private:
    ~LightmapSampler() override;
    void beginTile(u32 index);
    void finishTile();
    // Merges one lit tile into its colour texture; its shadow bits are replaced on success.
    void mergeTile(const std::string& tileName, TerrainTile& tile, float scale, float threshold);
    // The terrain's texture base name when it stays inside the game folders, else empty.
    std::string safeBaseName();

    RefPtr<ITerrain> owner;
    PatchTerrainGeometry& terrain;
    std::vector<LightmapTileInfo> tiles;
    rend::IMemoryTexture2D* texture = nullptr;
    i32 current = -1;
    u32 cursorX = 0, cursorY = 0;
    u32 batchX = 0, batchY = 0, batchSize = 0;
    LightSample* batch = nullptr;
};

// The light sampling a patch terrain answers.
class PatchLightSampling final : public InterfacePart<ILightSampling, PatchTerrainGeometry>
{
public:
    using InterfacePart::InterfacePart;
    bool supportsLightSampling() override { return true; }
    ILightmapSampler* sampleLight() override;
    bool releaseSampler(ILightmapSampler* sampler) override;
};
} // namespace vesk::tyr3::geom
