/*
 * Serves the terrain template: it creates the terrain geometry from its settings, writes those
 * settings out as script text and passes lightmap merging on to the current terrain. The free
 * functions below work on the records of patches and water blocks. Patch bounds are taken from the
 * height map, with heights repeating beyond the map while positions run on.
 */
#include "geom/terrain/PatchTerrain.h"

#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplate.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace vesk::tyr3::geom
{
namespace
{
constexpr i32 PatchCells = 16;

// Coordinates outside the map repeat it (negative ones too).
i32 wrapPatchSample(i64 v, u32 size)
{
    // The second remainder lifts negative results: with size 1024, -1 gives 1023 and 1024 gives 0.
    // A size of 0 would divide by zero, so callers must rule it out.
    const i64 n = i64(size);
    return i32(((v % n) + n) % n);
}
} // namespace

// No reference is added here; a caller that keeps the pointer has to add its own, as
// createGeometry does for its result.
IBase* PatchTerrain::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IGeometryTemplate::IID:
    case ITerrainTemplate::IID:
        return static_cast<ITerrainTemplate*>(this);
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

// Returns null when memory runs out or loading fails, and the RefPtr then lets go of the half-made
// terrain. cullBackFaces is set before loading, so it stays true even after a failure.
IGeometry* PatchTerrain::createGeometry()
{
    RefPtr<PatchTerrainGeometry> terrain(new (std::nothrow) PatchTerrainGeometry(*this));
    if (!terrain) return nullptr;
    // No adapter of ours needs the front faces drawn from behind.
    cullBackFaces = true;
    // Its files (height map, tiles, material map) are the level's content: a damaged one
    // leaves the level without this terrain.
    ContentFileScope reading(getFileName());
    if (!terrain->load())
    {
        KV_LOG_ERROR << "PatchTerrain " << name << ": the terrain could not be loaded";
        return nullptr;
    }
    auto* g = queryInterfaceAs<IGeometry>(static_cast<ITerrain*>(terrain.get()));
    // This reference belongs to the caller and keeps the geometry alive once the RefPtr is gone.
    g->addRef();
    return g;
}

// Does nothing when the terrain offers no light sampling or no sampler. A sampler obtained must go
// back to the object that gave it.
void PatchTerrain::mergeLightmaps(float scale, float threshold)
{
    auto* sampling = queryInterfaceAs<ILightSampling>(getCurrentTerrain());
    if (!sampling) return;
    ILightmapSampler* sampler = sampling->sampleLight();
    if (!sampler) return;
    sampler->mergeLightmaps(scale, threshold);
    sampling->releaseSampler(sampler);
}

// Each setting becomes one line, such as "GeometryTemplate.texOffsetX 0", after the create line
// that names the template. The three water scales share one value, separated by slashes.
std::string PatchTerrain::scriptText()
{
    std::string s;
    const auto line = [&s](const char* key, const std::string& value)
    { s += std::string("GeometryTemplate.") + key + " " + value + "\n"; };
    line("create PatchTerrain", name);
    line("file", fileName);
    line("materialMap", materialMap);
    line("materialSize", std::to_string(materialSize));
    line("texBaseName", texBaseName);
    line("detailTexName", detailTexName);
    line("detailTexScale", floatText(detailTexScale));
    line("texOffsetX", std::to_string(texOffsetX));
    line("texOffsetY", std::to_string(texOffsetY));
    line("targetTriCount", std::to_string(targetTriCount));
    line("worldSize", floatText(worldSize));
    line("yScale", floatText(yScale));
    line("waterLevel", floatText(waterLevel));
    line("waveHeight", floatText(waveHeight));
    line("waterTexName", waterTexName);
    line("waterTexScale",
         floatText(waterTexScale.x) + "/" + floatText(waterTexScale.y) + "/" + floatText(waterTexScale.z));
    line("seaFloorLevel", floatText(seaFloorLevel));
    // Written as well so that a saved terrain keeps them.
    line("shadowPrecision", floatText(shadowPrecision));
    line("cullBackFaces", cullBackFaces ? "1" : "0");
    line("lodDistance", floatText(lodDistance));
    return s;
}

bool PatchTerrain::printScript(io::Stream* out)
{
    return world::writeScriptText(out, scriptText());
}

// On failure the patch is left untouched. The loops cover 17 x 17 samples, as the far row and
// column are shared with the next patch.
bool computePatchBounds(TerrainPatch& patch, IHeightMap& heights, i32 px, i32 pz, float horizontalScale,
                        float verticalScale, u32 mapSize)
{
    if (mapSize == 0)
    {
        KV_LOG_ERROR << "Terrain patch bounds: the height map has no size";
        return false;
    }
    const float most = 3.4028235e38f;
    Vec3 low(most, most, most), high(0.0f, 0.0f, 0.0f);
    std::vector<Vec3> points;
    points.reserve(size_t(PatchCells + 1) * (PatchCells + 1));
    // Widened to 64 bits before multiplying, so large patch numbers do not overflow.
    const i64 x0 = i64(PatchCells) * px, z0 = i64(PatchCells) * pz;
    for (i64 z = z0; z <= z0 + PatchCells; ++z)
        for (i64 x = x0; x <= x0 + PatchCells; ++x)
        {
            // Only the sample is wrapped: for px -1 and map size 1024, x = -16 reads column 1008
            // but keeps its position at -16. Samples below zero count as zero.
            const i32 sample = heights.getSample(wrapPatchSample(x, mapSize), wrapPatchSample(z, mapSize));
            const Vec3 p(float(x) * horizontalScale, float(std::max(sample, 0)) * verticalScale,
                         float(z) * horizontalScale);
            points.push_back(p);
            for (int i = 0; i < 3; ++i)
            {
                low[i] = std::min(low[i], p[i]);
                high[i] = std::max(high[i], p[i]);
            }
        }
    const Vec3 centre = (low + high) * 0.5f;
    // Needs a second pass over the kept points, as the centre is known only after the first. A
    // flat patch 0 at height 0 and scale 1 has centre (8, 0, 8) and radius sqrt(128), about 11.3.
    float radiusSquared = 0.0f;
    for (const Vec3& p : points)
        radiusSquared = std::max(radiusSquared, (p - centre).lengthSquared());
    patch.centre = centre;
    patch.radius = std::sqrt(radiusSquared);
    patch.highestY = high.y;
    patch.lowestY = low.y;
    patch.minCorner = low;
    patch.maxCorner = high;
    patch.valid = true;
    return true;
}

// Centre, radius and the height range keep their former values; computePatchBounds sets those.
void resetPatchRecord(TerrainPatch& patch)
{
    patch.minCorner = Vec3(0.0f, 0.0f, 0.0f);
    patch.maxCorner = Vec3(0.0f, 0.0f, 0.0f);
    patch.a = patch.b = 0;
    patch.valid = true;
    patch.c = patch.d = patch.e = patch.f = patch.g = 0;
}

// The world matrix is not reset; it holds its last placement until placeWaterBlock writes it.
void resetWaterBlock(WaterBlock& block)
{
    block.first = block.second = block.third = block.fourth = 0;
}

void placeWaterBlock(WaterBlock& block, u32 first, u32 second, const Vec3& position, float, u32)
{
    block.first = first;
    block.second = second;
    block.world.setIdentity();
    // The fourth row carries the translation, so the identity has to be set first or it would wipe
    // the position.
    block.world.rows[3] = Vec4(position, 1.0f);
}
} // namespace vesk::tyr3::geom
