// The translucency sorter with 10,000 particles of 20 systems at random depths: their adds
// and the frame's sorted walk (the drawers only count), beside a plain std::sort of the same
// keys with the same tie rule. Microseconds per frame.
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::rend;

namespace
{
constexpr int Systems = 20;
constexpr int Particles = 10000;

struct CountingDrawer final : ITranslucentDrawer
{
    void draw(TranslucencySorter& sorter) override
    {
        drawn += sorter.getBatchParticleCount();
        sorter.clearBatch();
        ++batches;
    }
    void add(TranslucencySorter&) override {}
    u64 drawn = 0, batches = 0;
};

std::vector<float> depthKeys()
{
    std::vector<float> keys(Particles);
    u32 seed = 12345;
    for (float& k : keys)
    {
        seed = seed * 1664525u + 1013904223u;
        k = TranslucencySorter::depthKey(float(seed >> 8) / float(1u << 24) * 300.0f, 300.0f);
    }
    return keys;
}
} // namespace

static void BM_TranslucencySorter_10000Particles(benchmark::State& state)
{
    const std::vector<float> keys = depthKeys();
    std::vector<CountingDrawer> drawers(Systems);
    std::vector<TranslucentItem> items(Particles);
    for (int i = 0; i < Particles; ++i)
        items[size_t(i)].drawer = &drawers[size_t(i % Systems)];
    // No renderer: no blocks and no shaders; the state cache without a device.
    initStates(nullptr);
    setSceneOpen(true);
    TranslucencySorter sorter(nullptr);
    sorter.init();
    for (auto _ : state)
    {
        for (int i = 0; i < Particles; ++i)
        {
            items[size_t(i)].flags = 1u | (TranslucentParticle << 1);
            sorter.add(&items[size_t(i)], keys[size_t(i)]);
        }
        sorter.drawAll(nullptr);
    }
    sorter.shutdown();
    setSceneOpen(false);
    u64 drawn = 0;
    for (const CountingDrawer& d : drawers)
        drawn += d.drawn;
    if (drawn != u64(state.iterations()) * Particles) state.SkipWithError("not every particle was drawn");
    state.SetItemsProcessed(state.iterations() * Particles);
}
BENCHMARK(BM_TranslucencySorter_10000Particles)->Unit(benchmark::kMicrosecond);

// The plain alternative: the keys and their add order in a vector, one std::sort (far first,
// the newest of equal keys first), one pass.
static void BM_StdSortOfTheSameKeys(benchmark::State& state)
{
    const std::vector<float> keys = depthKeys();
    struct Entry
    {
        float key;
        int order;
    };
    std::vector<Entry> entries(Particles);
    u64 sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < Particles; ++i)
            entries[size_t(i)] = {keys[size_t(i)], i};
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b)
                  { return a.key != b.key ? a.key > b.key : a.order > b.order; });
        for (const Entry& e : entries)
            sum += u64(e.order);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Particles);
}
BENCHMARK(BM_StdSortOfTheSameKeys)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
