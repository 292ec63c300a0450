// The small-object allocator (global operator new/delete over the pools) against the
// plain C heap: many small allocations and frees on the main thread.
#include "foundation/Allocator.h"
#include "foundation/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace vesk::tyr3;

namespace
{
// The program starts the pools from the memory module's init hook on the main thread.
bool startPools()
{
    memoryModule()->init();
    return true;
}

bool poolsInUse()
{
    static bool started = startPools();
    (void)started;
    void* p = ::operator new(24);
    bool pooled = globalAllocator().ownsBlock(p);
    ::operator delete(p);
    return pooled;
}

template <class Alloc, class Free> void churn(benchmark::State& state, Alloc alloc, Free release)
{
    const std::size_t count = std::size_t(state.range(0));
    const std::size_t size = std::size_t(state.range(1));
    std::vector<void*> blocks(count);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < count; ++i)
            blocks[i] = alloc(size + (i & 7));
        benchmark::DoNotOptimize(blocks.data());
        // Free every other block, then the rest: interleaved reuse as the engine does.
        for (std::size_t i = 0; i < count; i += 2)
            release(blocks[i]);
        for (std::size_t i = 1; i < count; i += 2)
            release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(count));
}
} // namespace

static void BM_PooledNewDelete(benchmark::State& state)
{
    if (!poolsInUse())
    {
        state.SkipWithError("operator new is not served by the pools (sanitizer build?)");
        return;
    }
    churn(
        state, [](std::size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}
BENCHMARK(BM_PooledNewDelete)
    ->Args({1000, 16})
    ->Args({1000, 32})
    ->Args({1000, 64})
    ->Args({1000, 128})
    ->Args({1000, 200})
    ->Args({50000, 24});

static void BM_HeapMallocFree(benchmark::State& state)
{
    churn(
        state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_HeapMallocFree)
    ->Args({1000, 16})
    ->Args({1000, 32})
    ->Args({1000, 64})
    ->Args({1000, 128})
    ->Args({1000, 200})
    ->Args({50000, 24});

// Short strings and list nodes, the pools' everyday customers.
static void BM_PooledSmallStrings(benchmark::State& state)
{
    if (!poolsInUse())
    {
        state.SkipWithError("operator new is not served by the pools (sanitizer build?)");
        return;
    }
    for (auto _ : state)
    {
        std::vector<std::string> v;
        v.reserve(256);
        for (int i = 0; i < 256; ++i)
            v.emplace_back("a string longer than the inline buffer");
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_PooledSmallStrings);

BENCHMARK_MAIN();
