// The strategic map: one full pass over 1,000 AI objects beside a plain one-loop tally of the
// same objects into a per-cell array, and the resumable blur of a 64 x 64 layer beside a plain
// 3 x 3 mean that tests the bounds of every neighbour.
#include "FakeSAI.h"
#include "StrategicBenchObjects.h"
#include "ai/strategic/SAIMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kvbench::ScatteredObjects;

namespace
{
constexpr i32 ObjectCount = 1000;

ScatteredObjects makeObjects()
{
    return ScatteredObjects(ObjectCount, [](i32 i, StrategicMapObject& o) {
        o.side = 1 + i % 2;
        o.typeMask = (1u << ITUnit) | (1u << (i % 3 == 0 ? ITSoldier : ITGround)) | (i % 7 == 0 ? 1u << ITAir : 0u);
        o.mobile = i % 4 != 0;
        o.maxSpeed = f32(i % 30);
    });
}

// Side 1 against side 2.
using Side = aitest::FakeSAI;

// Ours: one complete pass (all 25 stages) on a map of n x n cells.
void BM_MapPass(benchmark::State& state)
{
    const i32 n = i32(state.range(0));
    ScatteredObjects world = makeObjects();
    Side side;
    SAIMap map(1, n, n, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr);
    map.setWorld(&world);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.update(side, 1000.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_MapPass)->Arg(1)->Arg(64);

// Plain: one loop adding each object's strength and presence to its cell, nothing else.
void BM_PlainTally(benchmark::State& state)
{
    const i32 n = i32(state.range(0));
    ScatteredObjects world = makeObjects();
    std::vector<f32> strength(size_t(n * n)), balance(size_t(n * n));
    for (auto _ : state)
    {
        std::fill(strength.begin(), strength.end(), 0.0f);
        std::fill(balance.begin(), balance.end(), 0.0f);
        for (const StrategicMapObject& o : world.objects)
        {
            const i32 c = i32(o.position.x / 4096.0f * f32(n)), r = i32(o.position.z / 4096.0f * f32(n));
            f32 t = 0.0f;
            for (f32 s : o.strengths)
                t += s;
            strength[size_t(r * n + c)] += t;
            balance[size_t(r * n + c)] += o.side == 1 ? 1.0f : -1.0f;
        }
        benchmark::DoNotOptimize(strength.data());
        benchmark::DoNotOptimize(balance.data());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_PlainTally)->Arg(1)->Arg(64);

MapLayer filledLayer()
{
    MapLayer layer(64, 64);
    for (size_t i = 0; i < layer.size(); ++i)
        layer[i] = f32((i * 37) % 11);
    return layer;
}

// Ours: the map's blur of a 64 x 64 layer with a far deadline.
void BM_Blur64(benchmark::State& state)
{
    const MapLayer source = filledLayer();
    MapLayer out(64, 64);
    for (auto _ : state)
    {
        i32 row = 0;
        benchmark::DoNotOptimize(blur(source, out, INT64_MAX, row));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_Blur64);

// Plain: every cell the mean of its neighbours that lie on the layer, bounds tested each time.
void BM_PlainMean64(benchmark::State& state)
{
    const MapLayer source = filledLayer();
    MapLayer out(64, 64);
    for (auto _ : state)
    {
        for (i32 r = 0; r < 64; ++r)
            for (i32 c = 0; c < 64; ++c)
            {
                f32 sum = 0.0f;
                i32 count = 0;
                for (i32 y = r - 1; y <= r + 1; ++y)
                    for (i32 x = c - 1; x <= c + 1; ++x)
                        if (x >= 0 && y >= 0 && x < 64 && y < 64)
                        {
                            sum += source[size_t(y * 64 + x)];
                            ++count;
                        }
                out[size_t(r * 64 + c)] = sum / f32(count);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_PlainMean64);
} // namespace
BENCHMARK_MAIN();
