/*
 * Gives the tracer one way to reach the light-map samples of a mesh or a terrain; at most one of
 * the two pointers is set. A fetch copies a batch into the caller's array and remembers that
 * array, and a store copies the light values back into the geometry's own batch and hands it over.
 * Stores therefore belong after their fetch, and finish comes last.
 */
#include "tools/raytracer/TraceSampler.h"

#include "geom/mesh/MeshInterfaces.h"
#include "geom/terrain/LightmapSampler.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::tool
{
TraceSampler::TraceSampler(const LightmapReceiver& r) : receiver(r)
{
    if (r.kind == LightmapReceiver::Kind::Mesh && r.mesh)
        mesh = r.mesh->createLightmapSamples();
    else if (r.kind == LightmapReceiver::Kind::Terrain && r.terrain)
        terrain = r.terrain->sampleLight();
}

// Covers a caller that leaves early; after an explicit finish it does nothing.
TraceSampler::~TraceSampler()
{
    finish();
}

u32 TraceSampler::getBlockCount()
{
    if (mesh) return 1;
    return terrain ? terrain->getTileCount() : 0;
}

u32 TraceSampler::getBlockInfo(u32 block, BoundingBox& box)
{
    box = BoundingBox{};
    if (terrain) return terrain->getTile(block, box);
    if (!mesh || block != 0) return 0;
    // The mesh's one record carries the number of valid samples in its first word.
    geom::LightmapSample info;
    mesh->getInfo(&info, 0);
    u32 count = 0;
    // Copies the bits unchanged, since the field is a float but holds an integer.
    std::memcpy(&count, &info.position.x, sizeof count);
    return count;
}

u32 TraceSampler::fetchSamples(u32 block, u32 maxCount, TraceSample* out)
{
    // The caller's array must stay alive and in place until storeSamples has read it.
    lastOut = out;
    lastCount = 0;
    if (!out || maxCount == 0) return 0;
    if (mesh)
    {
        if (block != 0) return 0;
        meshBatch.assign(maxCount, geom::LightmapSample{});
        // The min keeps the copy inside both arrays, whatever count the geometry returns.
        lastCount = std::min(mesh->getSamples(0, maxCount, meshBatch.data()), maxCount);
        for (u32 i = 0; i < lastCount; ++i)
            out[i] = TraceSample{meshBatch[i].position, meshBatch[i].normal};
    }
    else if (terrain)
    {
        terrainBatch.assign(maxCount, geom::LightSample{});
        lastCount = std::min(terrain->getSamples(block, maxCount, terrainBatch.data()), maxCount);
        for (u32 i = 0; i < lastCount; ++i)
            out[i] = TraceSample{terrainBatch[i].position, terrainBatch[i].normal};
    }
    return lastCount;
}

void TraceSampler::storeSamples()
{
    if (!lastOut) return;
    if (mesh)
    {
        for (u32 i = 0; i < lastCount; ++i)
            meshBatch[i].light = lastOut[i].light;
        // Takes no arguments: the results lie in the vector getSamples filled, which must not be
        // resized between fetch and store.
        mesh->setResults();
    }
    else if (terrain)
    {
        for (u32 i = 0; i < lastCount; ++i)
            terrainBatch[i].light = lastOut[i].light;
        terrain->setSampleResults();
    }
}

bool TraceSampler::finish()
{
    bool result = false;
    if (mesh)
        result = receiver.mesh->lightmapFinished(mesh);
    else if (terrain)
        result = receiver.terrain->releaseSampler(terrain);
    // Makes a second finish harmless and isValid false.
    mesh = nullptr;
    terrain = nullptr;
    return result;
}
} // namespace vesk::tyr3::tool
