// The trace of the light-map samples of objects (RayTracer::trace*).
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "tools/raytracer/LampLights.h"
#include "tools/raytracer/LightmapReceiver.h"
#include "tools/raytracer/LightmapTrace.h"
#include "tools/raytracer/RayTracer.h"
#include "tools/raytracer/TraceSampler.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
constexpr u32 CharMessage = 0x102;

// Raises a flag and nothing more. The trace tests the flag between batches, so it stops at a point
// where the sampler and the tiles are in a known state.
std::int64_t onWindowMessage(std::uint32_t message, std::uint64_t, std::int64_t)
{
    if (message == CharMessage) traceProgress().abort = true;
    return 0;
}

// The window's typed characters abort the trace while this lives.
struct AbortOnTyping
{
    AbortOnTyping()
    {
        if (kv::theSetup && kv::theSetup->window) kv::theSetup->window->setMessageHandler(&onWindowMessage);
    }
    // Runs on every way out of the trace once the guard exists. The setup and its window are
    // tested again because either may have gone in the meantime.
    ~AbortOnTyping()
    {
        if (kv::theSetup && kv::theSetup->window) kv::theSetup->window->removeMessageHandler(&onWindowMessage);
    }
    // A copy would remove the handler while the first guard still relies on it.
    AbortOnTyping(const AbortOnTyping&) = delete;
    AbortOnTyping& operator=(const AbortOnTyping&) = delete;
};

// The trace runs inside one long call, so it calls this once per batch to let waiting window
// messages, typed characters among them, be handled.
void pumpWindowMessages()
{
    if (kv::theSetup) kv::theSetup->pumpMessages();
}

// The owner is a required output of the search and is dropped here. A null object gives null
// geometry.
IBase* tracedGeometry(world::IObject* object)
{
    world::IObject* owner = nullptr;
    return object ? world::findObjectGeometry(object, &owner) : nullptr;
}

// Prefers the template's name, then the object's own, and gives an empty string for null. It is
// used for the progress display only; the ignore lists compare the real names.
std::string displayName(world::IObject* object)
{
    if (world::IObjectTemplate* t = object ? object->getTemplate() : nullptr) return t->getName();
    return object ? object->getName() : std::string();
}

// Falls back to the default Vec3 when the manager, the camera or its position is missing, so
// callers need no test.
Vec3 cameraPosition()
{
    world::IObjectManager* manager = world::objectManager();
    world::IObject* camera = manager ? manager->getCamera() : nullptr;
    const Vec3* p = camera ? camera->getAbsolutePosition() : nullptr;
    return p ? *p : Vec3();
}

// The first block whose x-z box holds the point (y within +-9999), else block 0.
u32 findNearestBlock(TraceSampler& sampler, const Vec3& point)
{
    // Edges belong to the box and the first match wins: a point on the border shared by blocks 2
    // and 3 gives 2. With no blocks at all the result is still 0, so the caller must check it
    // against the count.
    for (u32 b = 0, count = sampler.getBlockCount(); b < count; ++b)
    {
        BoundingBox box;
        sampler.getBlockInfo(b, box);
        if (point.x >= box.min.x && point.x <= box.max.x && point.z >= box.min.z && point.z <= box.max.z &&
            point.y >= -9999.0f && point.y <= 9999.0f)
            return b;
    }
    return 0;
}
} // namespace

// Works in two passes: it first gathers the objects to trace, then traces them. The manager's
// container is thus not being walked while a trace runs, which may delete objects. The result is
// true only if every gathered object was traced; an empty list also gives true.
bool RayTracer::traceAllObjects()
{
    TraceProgress& progress = traceProgress();
    progress.abort = false;
    world::IObjectManager* manager = world::objectManager();
    std::vector<world::IObject*> objects;
    if (manager && manager->getObjects())
        for (const auto& [id, object] : *manager->getObjects())
        {
            // Built here only to find out whether the object can be traced. The second pass builds
            // it again, since earlier traces may have changed the scene.
            TraceRecord record;
            if (!buildTraceRecord(object, record)) continue;
            if (!findLightmapReceiver(tracedGeometry(object)).isLightmapEnabled()) continue;
            if (ignoreObjects.contains(object->getName())) continue;
            if (world::IObjectTemplate* t = object->getTemplate(); t && ignoreTemplates.contains(t->getName()))
                continue;
            objects.push_back(object);
        }
    progress.objectIndex = 0;
    progress.objectCount = u32(objects.size());
    bool all = true;
    // The manager can be used untested in this loop, because the list has entries only if there
    // was a manager.
    for (world::IObject* object : objects)
    {
        // An object deleted by an earlier trace's script is no longer in the manager.
        TraceRecord record;
        const bool alive = manager->getObjectById(object->getObjectId()) == object;
        if (!alive || !buildTraceRecord(object, record) || !traceRecord(record)) all = false;
        // Counts failed objects too, so the index in the progress display keeps step with the
        // list.
        ++progress.objectIndex;
        // Tested right after the trace, since the next traceRecord clears the flag on entry and
        // would lose the request to stop the whole run.
        if (progress.abort)
        {
            all = false;
            break;
        }
    }
    return all;
}

bool RayTracer::traceActiveObject()
{
    world::IObjectManager* manager = world::objectManager();
    return traceSingle(manager ? manager->getActiveObject() : nullptr);
}

bool RayTracer::traceObject(const std::string& name)
{
    world::IObjectManager* manager = world::objectManager();
    return traceSingle(manager ? manager->findObjectByName(name) : nullptr);
}

// Zero for both counters replaces what an earlier traceAllObjects left, so the progress display
// does not show a stale place in a list. A null object, or one with no record, gives false without
// starting a trace.
bool RayTracer::traceSingle(world::IObject* object)
{
    traceProgress().objectCount = 0;
    traceProgress().objectIndex = 0;
    TraceRecord record;
    return object && buildTraceRecord(object, record) && traceRecord(record);
}

// Traces one object: check the settings, prepare lights and shadow tiles, then fetch samples in
// batches, draw one tile per sample and light, read the tiles back and store the light values. The
// refusals come before the sampler is made. An aborted trace still completes the light maps
// through finish and returns its result.
bool RayTracer::traceRecord(const TraceRecord& record)
{
    TraceProgress& progress = traceProgress();
    progress.abort = false;
    const LightmapReceiver receiver = findLightmapReceiver(tracedGeometry(record.object));
    if (!receiver.isLightmapEnabled()) return false;
    // Keeps the division below away from zero and makes perRow at least 1.
    if (blockSize == 0 || blockSize > RayTracerTextureSize)
    {
        KV_LOG_ERROR << "ray tracer: blockSize " << blockSize << " is outside 1.." << RayTracerTextureSize;
        return false;
    }

    // Lamps first: a trace that is refused must not reach the sampler, whose release writes.
    ScopedLampLights lamps(*this, record.object);
    // Taken once the lamps object is in place and treated as fixed from here on: the batch size
    // and the tile index k both depend on it.
    const u32 lightCount = u32(lights.size());
    const u32 pixTotal = blockSize * blockSize;
    // Whole tiles only; a remainder at the edge stays unused. With a texture size of 1024 and a
    // blockSize of 16, perRow is 64 and there are 4096 tiles.
    const u32 perRow = RayTracerTextureSize / blockSize;
    const u32 tiles = perRow * perRow;
    if (lightCount == 0)
    {
        KV_LOG_ERROR << "ray tracer: no light to trace with";
        return false;
    }
    // One sample needs a tile for every light. This test keeps batchMax at 1 or more; at 0,
    // fetchSamples would deliver nothing.
    if (lightCount > tiles)
    {
        KV_LOG_ERROR << "ray tracer: " << lightCount << " lights do not fit " << tiles << " tiles";
        return false;
    }
    const bool needShadows = std::any_of(lights.begin(), lights.end(),
                                         [](const RayTracerLight& l) { return l.selfShadowing || l.objectShadows; });
    std::unique_ptr<IShadowTiles> shadowTiles;
    if (needShadows)
    {
        // A maker that was set from outside takes the place of the card's tiles.
        shadowTiles = shadowTilesMaker ? shadowTilesMaker(*this) : makeCardShadowTiles(*this);
        if (!shadowTiles)
        {
            KV_LOG_ERROR << "ray tracer: no shadow tiles (run RayTracer.init first)";
            return false;
        }
        // Skipped while the casters still have their tree, so a run over many objects can reuse
        // it.
        if (!casters.hasTree()) collectCasterObjects();
    }

    TraceSampler sampler(receiver);
    if (!sampler.isValid()) return false;
    AbortOnTyping abortOnTyping;

    const Vec3 camera = cameraPosition();
    const u32 blockCount = sampler.getBlockCount();
    // Turns the one-based setting into an index. A start beyond the last block leaves the range
    // empty: no sample is traced, but finish still runs.
    u32 firstBlock = startLightmap > 0 ? startLightmap - 1 : 0;
    u32 endBlock = blockCount;
    if (onlyNearest)
    {
        // The block boxes are in object space, hence the camera relative to the object's position.
        // The min below leaves an empty range when there are no blocks.
        firstBlock = findNearestBlock(sampler, camera - record.position);
        endBlock = std::min(firstBlock + 1, blockCount);
    }
    // Covers only the blocks in the chosen range, so the progress reaches its total even when the
    // trace starts late or takes a single block.
    u32 total = 0;
    BoundingBox box;
    for (u32 b = firstBlock; b < endBlock; ++b)
        total += sampler.getBlockInfo(b, box);
    u32 left = total;

    const double t0 = getTime();
    const bool identity = record.worldMatrix == Mat4::identity();
    // With 1024 tiles and 3 lights a batch holds 341 samples and uses 1023 tiles.
    const u32 batchMax = tiles / lightCount;
    std::vector<TraceSample> samples(batchMax + 1);
    std::vector<Vec3> points(batchMax + 1), normals(batchMax + 1);
    std::vector<f32> cosines(std::size_t(batchMax) * lightCount + 1);
    std::vector<bool> drawn(cosines.size());
    std::vector<u32> black;
    const std::string objectName = displayName(record.object);

    for (u32 b = firstBlock; b < endBlock && !progress.abort; ++b)
    {
        u32 remaining = sampler.getBlockInfo(b, box);
        while (remaining > 0)
        {
            // The sampler goes on from where the last fetch stopped. An empty fetch ends the block
            // even if samples were still expected, which prevents an endless loop.
            const u32 n = sampler.fetchSamples(b, batchMax, samples.data());
            if (n == 0 || progress.abort) break;
            pumpWindowMessages();
            const double tb = getTime();
            // Asked once per batch, before any tile is drawn. On false the cosines are still
            // computed, but no tile is drawn.
            const bool drawing = needShadows && shadowTiles->beginBatch();
            bool rendered = false;
            // Each sample's place and normal in the world, once for all lights; a sample beyond
            // the shadow distance from the camera takes the ambient light alone.
            for (u32 i = 0; i < n; ++i)
            {
                TraceSample& sample = samples[i];
                sample.done = false;
                Vec3& p = points[i];
                p = sample.position + sample.normal * sampleOffset;
                normals[i] = sample.normal;
                if (!identity)
                {
                    // p is both source and destination, so the source is copied before the
                    // transform writes to it.
                    const Vec3 local = p;
                    record.worldMatrix.transformPoint(local, p);
                    record.worldMatrix.rotateVector(sample.normal, normals[i]);
                }
                // Compares squares to save the root: with a limit of 50, a sample 60 away gives
                // 3600 > 2500 and is done at once.
                if (shadowsNearCamera >= 0.0f &&
                    (camera - p).lengthSquared() > shadowsNearCamera * shadowsNearCamera)
                {
                    sample.light = ambientIntensity;
                    sample.done = true;
                }
            }
            for (u32 j = 0; j < lightCount; ++j)
            {
                RayTracerLight& light = lights[j];
                for (u32 i = 0; i < n; ++i)
                {
                    if (samples[i].done) continue;
                    // Ordered by light, then by sample: with n = 100, light 2 and sample 5 use
                    // 205. The stride is the fetched n, not batchMax, so a short batch is packed
                    // tightly; the read-back loop must use the same formula.
                    const u32 k = j * n + i;
                    const Vec3& p = points[i];
                    Vec3 target;
                    cosines[k] = cosineTerm(light, p, normals[i], target);
                    // The vector is reused from batch to batch, so an old flag has to be cleared
                    // before the test that may skip the drawing.
                    drawn[k] = false;
                    if (light.shadowIntensity == 0.0f || !drawing || !shadowMatters(light, cosines[k])) continue;
                    shadowTiles->drawTile(k, i, p, target, light, record, lamps.getLampObjects());
                    drawn[k] = rendered = true;
                }
            }
            // Both counters are unsigned; the min stops them from wrapping if the geometry
            // delivers more samples than it announced.
            remaining -= std::min(remaining, n);
            left -= std::min(left, n);

            if (needShadows)
            {
                // This rate runs from the start of the trace and gives the time left: 2000 samples
                // in 4 seconds is 500 per second, so 6000 more need 12 seconds. The
                // samplesPerSecond value below covers the current batch alone.
                const double t = getTime();
                const u32 done = total - left;
                const double rate = t > t0 ? done / (t - t0) : 0.0;
                ProgressValues values;
                values.total = total;
                values.done = done;
                values.objectName = objectName;
                values.objectIndex = progress.objectIndex;
                values.objectCount = progress.objectCount;
                values.block = b;
                values.blockCount = blockCount;
                values.onlyNearest = onlyNearest;
                values.secondsLeft = rate > 0.0 ? (total - done) / rate : 0.0;
                const double t2 = getTime();
                values.samplesPerSecond = t2 > tb ? n / (t2 - tb) : 0.0;
                shadowTiles->showProgress(progressLines(values));
            }

            // With every sample beyond the shadow distance the values are already set, so the
            // batch is stored without a read-back.
            if (std::all_of(samples.begin(), samples.begin() + n, [](const TraceSample& s) { return s.done; }))
            {
                sampler.storeSamples();
                continue;
            }
            if (needShadows && !drawing) continue; // logged by the tiles; the batch stays unwritten
            bool read = true;
            // When nothing was drawn, black may still hold an earlier batch; the drawn flags keep
            // those values from being used.
            if (rendered)
            {
                read = shadowTiles->readBack(lightCount * n, black);
                if (!read)
                {
                    // Never the stale contents of the copy: the batch stays unwritten.
                    KV_LOG_ERROR << "ray tracer: batch of " << n << " samples of block " << b << " not written";
                    continue;
                }
            }
            for (u32 i = 0; i < n; ++i)
            {
                TraceSample& sample = samples[i];
                if (sample.done) continue;
                // Starts at the ambient light, and the lights are applied to it one after another
                // in list order.
                f32 acc = ambientIntensity;
                for (u32 j = 0; j < lightCount; ++j)
                {
                    const u32 k = j * n + i;
                    f32 s = 0.0f;
                    // s stays 0 for a pair without a tile. Otherwise the tile's count is weighed
                    // against its pixel total, 256 for a blockSize of 16.
                    if (drawn[k] && k < black.size()) shadowFactor(black[k], pixTotal, s);
                    acc = applyLight(acc, lights[j], cosines[k], s, ambientIntensity);
                }
                // clamp does not remove a NaN, so a value that is not finite becomes 0 first.
                sample.light = std::isfinite(acc) ? std::clamp(acc, 0.0f, 1.0f) : 0.0f;
            }
            sampler.storeSamples();
        }
        if (onlyNearest) break;
    }
    // There are no tiles when no light asked for shadows.
    if (shadowTiles) shadowTiles->endTrace();
    // Called here for its result. The sampler's destructor calls finish again, which then finds
    // nothing left to complete.
    return sampler.finish();
}
} // namespace vesk::tyr3::tool
