// The light-map samples of one traced geometry, the same for meshes and terrains: blocks of
// samples (a mesh has one, a terrain one per lit tile), fetched in batches, their light values
// stored back batch by batch, and the receiver's light maps completed by finish.
//
//   TraceSampler sampler(receiver);
//   for (u32 b = 0; b < sampler.getBlockCount(); ++b)
//       while (u32 n = sampler.fetchSamples(b, 1024, samples)) { light(samples, n); sampler.storeSamples(); }
//   sampler.finish();
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"
#include "tools/raytracer/LightmapReceiver.h"

#include <vector>

namespace vesk::tyr3::geom
{
class ILightmapSamples;
class ILightmapSampler;
struct LightmapSample;
struct LightSample;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::tool
{
// One light-map texel as the tracer sees it: position and normal in object space, the light
// value written back.
struct TraceSample
{
    Vec3 position;
    Vec3 normal;
    f32 light = 0.0f;
    // Set when the sample got its value without tracing.
    bool done = false;
};

class TraceSampler
{
public:
    // Asks the receiver for its samples; isValid is false when it gives none.
    explicit TraceSampler(const LightmapReceiver& receiver);
    ~TraceSampler();
    TraceSampler(const TraceSampler&) = delete;
    TraceSampler& operator=(const TraceSampler&) = delete;

    bool isValid() const { return mesh || terrain; }
    u32 getBlockCount();
    // Samples of the block, its box (object space) written to box; 0 for a block outside.
    u32 getBlockInfo(u32 block, BoundingBox& box);
    // Up to maxCount samples of the block from where the last call stopped.
    u32 fetchSamples(u32 block, u32 maxCount, TraceSample* out);
    // Hands the light values of the last fetched batch to the geometry.
    void storeSamples();
    // Completes the geometry's light maps (once); the samples go back to the geometry.
    bool finish();

private:
    LightmapReceiver receiver;
    geom::ILightmapSamples* mesh = nullptr;
    geom::ILightmapSampler* terrain = nullptr;
    // The last batch in the geometry's own form, and where its results come from.
    std::vector<geom::LightmapSample> meshBatch;
    std::vector<geom::LightSample> terrainBatch;
    TraceSample* lastOut = nullptr;
    u32 lastCount = 0;
};
} // namespace vesk::tyr3::tool
