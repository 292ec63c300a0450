// The geometry's record pools beside operator new: the records of each pool (StandardMesh and
// AnimatedMesh instances, skeleton collision geometries, particles, particle systems) taken
// and given back as the game churns them, a pool's capacity at a time (every other record
// given back first, then the rest), and the same sizes from operator new and delete (which
// serves sizes under 257 bytes from the program's small-object pools), and from a pool of the
// same size reached through its MemoryPool interface. The argument is the pool's number; the
// benchmarks of one number read as the ratio of the two.
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "geom/templates/GeometryPools.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
// Made at the first benchmark, once every class registration of the static initialisers ran.
bool poolsStarted()
{
    static const bool started = []
    {
        memoryModule()->init();
        classRegistry().registerModule(memoryModule());
        classRegistry().setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        return createGeometryPools();
    }();
    return started;
}

const char* poolName(GeometryPool p)
{
    static const char* const names[] = {"StandardMesh", "AnimatedMesh", "SkeletonCollision", "Particle",
                                        "ParticleSystem"};
    return names[std::size_t(p)];
}

template <class Take, class Give> void churn(benchmark::State& state, GeometryPool pool, Take take, Give give)
{
    const std::size_t size = geometryPoolRecordSize(pool);
    std::vector<void*> records(geometryPoolCapacity(pool));
    for (auto _ : state)
    {
        for (void*& r : records)
            r = take(size);
        benchmark::DoNotOptimize(records.data());
        for (std::size_t i = 0; i < records.size(); i += 2)
            give(records[i], size);
        for (std::size_t i = 1; i < records.size(); i += 2)
            give(records[i], size);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
    state.SetLabel(std::string(poolName(pool)) + ", " + std::to_string(size) + " bytes");
}
} // namespace

static void BM_GeometryPoolRecords(benchmark::State& state)
{
    const GeometryPool pool = GeometryPool(state.range(0));
    if (!poolsStarted() || !geometryPool(pool))
    {
        state.SkipWithError("the geometry pools could not be made");
        return;
    }
    churn(
        state, pool,
        [pool](std::size_t n) { return takeGeometryRecord(pool, n, n, alignof(std::max_align_t)); },
        [pool](void* p, std::size_t n) { giveGeometryRecord(pool, p, n, n, alignof(std::max_align_t)); });
}
BENCHMARK(BM_GeometryPoolRecords)->DenseRange(0, i64(GeometryPool::Count) - 1);

static void BM_NewRecords(benchmark::State& state)
{
    poolsStarted(); // operator new served as in the program
    churn(
        state, GeometryPool(state.range(0)), [](std::size_t n) { return ::operator new(n); },
        [](void* p, std::size_t) { ::operator delete(p); });
}
BENCHMARK(BM_NewRecords)->DenseRange(0, i64(GeometryPool::Count) - 1);

static void BM_MemoryPoolInterfaceRecords(benchmark::State& state)
{
    const GeometryPool pool = GeometryPool(state.range(0));
    const u32 size = u32(geometryPoolRecordSize(pool));
    MemoryPool* plain =
        poolsStarted() ? createMemoryPool(size, size * geometryPoolCapacity(pool), false, 0) : nullptr;
    if (!plain)
    {
        state.SkipWithError("no pool could be made");
        return;
    }
    churn(
        state, pool, [plain](std::size_t n) { return plain->allocate(u32(n)); },
        [plain](void* p, std::size_t) { plain->free(p); });
    plain->release();
}
BENCHMARK(BM_MemoryPoolInterfaceRecords)->DenseRange(0, i64(GeometryPool::Count) - 1);

BENCHMARK_MAIN();
