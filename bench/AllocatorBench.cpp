// The small-object allocator (global operator new/delete over the pools) against the
// plain C heap and against tcmalloc (the distribution's libtcmalloc_minimal, loaded into
// this run and called through tc_malloc/tc_free; scripts/install-deps.sh installs it):
// many small allocations and frees, on the main thread and on four threads at once.
#include "foundation/Allocator.h"
#include "foundation/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <dlfcn.h>

using namespace vesk::tyr3;

namespace
{
// The program starts the pools from the memory module's init hook on the main thread; here
// a static initialiser does it, before any benchmark thread exists.
bool startPools()
{
    memoryModule()->init();
    return true;
}
const bool poolsStarted = startPools();

bool poolsInUse()
{
    void* p = ::operator new(24);
    bool pooled = poolsStarted && globalAllocator().ownsBlock(p);
    ::operator delete(p);
    return pooled;
}

// tcmalloc's own entry points, from the library loaded beside the C heap (not in its place).
struct Tcmalloc
{
    void* (*allocate)(std::size_t) = nullptr;
    void (*release)(void*) = nullptr;
};
const Tcmalloc& tcmalloc()
{
    static const Tcmalloc entry = []
    {
        Tcmalloc t;
        void* library = dlopen("libtcmalloc_minimal.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return t;
        t.allocate = reinterpret_cast<void* (*)(std::size_t)>(dlsym(library, "tc_malloc"));
        t.release = reinterpret_cast<void (*)(void*)>(dlsym(library, "tc_free"));
        return t;
    }();
    return entry;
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

// The churn through tcmalloc, skipped where the library is missing.
void tcmallocChurn(benchmark::State& state)
{
    const Tcmalloc& tc = tcmalloc();
    if (!tc.allocate || !tc.release)
    {
        state.SkipWithError("libtcmalloc_minimal.so.4 is not installed (scripts/install-deps.sh)");
        return;
    }
    churn(state, tc.allocate, tc.release);
}

static void BM_TcmallocMallocFree(benchmark::State& state)
{
    tcmallocChurn(state);
}
BENCHMARK(BM_TcmallocMallocFree)
    ->Args({1000, 16})
    ->Args({1000, 32})
    ->Args({1000, 64})
    ->Args({1000, 128})
    ->Args({1000, 200})
    ->Args({50000, 24});

// Four threads churning at once: operator new (the pools serve the main thread only), the C
// heap and tcmalloc.
static void BM_NewDelete4Threads(benchmark::State& state)
{
    churn(
        state, [](std::size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); });
}
BENCHMARK(BM_NewDelete4Threads)
    ->Args({1000, 16})
    ->Args({1000, 64})
    ->Args({1000, 200})
    ->Threads(4)
    ->UseRealTime();

static void BM_HeapMallocFree4Threads(benchmark::State& state)
{
    churn(
        state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_HeapMallocFree4Threads)
    ->Args({1000, 16})
    ->Args({1000, 64})
    ->Args({1000, 200})
    ->Threads(4)
    ->UseRealTime();

static void BM_TcmallocMallocFree4Threads(benchmark::State& state)
{
    tcmallocChurn(state);
}
BENCHMARK(BM_TcmallocMallocFree4Threads)
    ->Args({1000, 16})
    ->Args({1000, 64})
    ->Args({1000, 200})
    ->Threads(4)
    ->UseRealTime();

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
