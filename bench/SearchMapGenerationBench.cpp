// Search-map generation of a 2048^2 map, stage by stage, and its level-0 grid file:
// - clearing the levels and building levels 1..2 from level 0 (every generation does it);
// - the landscape test (16 slope samples a cell) on rolling ground with hills and lakes;
// - flooding from one spawn point over the whole (free) map;
// - the object outlines: 500 box outlines drawn into the cell layer with a brush of 1.5,
//   beside the same cells set without a brush;
// - writing and reading the level-0 grid file (in memory), with its size beside the packed
//   bitmap of the same cells (one bit a cell), and beside a plain copy of that bitmap.
#include "ai/pathfinding/ObjectRasteriser.h"
#include "ai/pathfinding/Raster.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapFormat.h"
#include "world/NullTerrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr i32 Bits = 11;
constexpr i32 Size = 1 << Bits;

// Rolling ground at 10 with steep hills and lakes below water at 8.
class RollingGround final : public geom::NullTerrain
{
public:
    float getHeight(float x, float z) override { return 10.0f + 6.0f * std::sin(x * 0.02f) * std::cos(z * 0.015f); }
    float getSlope(float x, float z) override
    {
        const float dx = 0.12f * std::cos(x * 0.02f) * std::cos(z * 0.015f);
        const float dz = -0.09f * std::sin(x * 0.02f) * std::sin(z * 0.015f);
        return std::atan(std::sqrt(dx * dx + dz * dz)) * 6.0f;
    }
    float getWaterLevel(float, float) override { return 8.0f; }
};

struct Setup
{
    Setup()
    {
        setSearchMapDimensionBits(Bits, 32, Bits);
        map = SearchMap::create("Bench", &ground, false, 1.0f, 30.0f, 0, 2);
    }
    void generate(u32 steps, const std::vector<Vec2>& spawns = {})
    {
        const f32 slices[2] = {0.5f, 1.5f};
        map->generate(brush, spawns, slices, 2, steps, false);
    }
    RollingGround ground;
    std::unique_ptr<SearchMap> map;
    BitImage brush = makeBrushDisc(1.5f);
};

Setup& setup()
{
    static Setup s;
    return s;
}

void BM_ClearAndLevels(benchmark::State& state)
{
    for (auto _ : state)
        setup().generate(0);
    state.counters["cells"] = f64(Size) * Size;
}

void BM_Landscape(benchmark::State& state)
{
    for (auto _ : state)
        setup().generate(GenerationStep::Landscape);
    u64 blocked = 0;
    const SearchGrid& level0 = *setup().map->getLevel(0);
    for (i32 z = 0; z < Size; ++z)
        for (i32 x = 0; x < Size; ++x)
            blocked += level0.get({x, 0, z});
    state.counters["blocked_share"] = f64(blocked) / (f64(Size) * Size);
}

void BM_Flooding(benchmark::State& state)
{
    for (auto _ : state)
        setup().generate(GenerationStep::Flooding, {Vec2(1000, 1000)});
}

// Box outlines of 10 x 6 cells spread over the map.
void outlines(ObjectRasteriser& r, const BitImage* brush)
{
    for (i32 i = 0; i < 500; ++i)
    {
        const f32 x = f32((i * 397) % (Size - 20)) + 10, z = f32((i * 211) % (Size - 20)) + 10;
        const Vec3 c[4] = {{x, 0, z}, {x + 10, 0, z}, {x + 10, 0, z + 6}, {x, 0, z + 6}};
        for (i32 k = 0; k < 4; ++k)
            r.rasteriseSegment(c[k], c[(k + 1) % 4], brush, 1);
    }
}

void BM_ObjectOutlines(benchmark::State& state)
{
    BitImage cells(Size, Size);
    std::vector<world::IObject*> surfaces;
    ObjectRasteriser r(GenerationStep::Objects, cells, surfaces);
    const BitImage brush = makeBrushDisc(1.5f);
    const bool withBrush = state.range(0) != 0;
    for (auto _ : state)
        outlines(r, withBrush ? &brush : nullptr);
    state.counters["cells_set"] = f64(cells.count());
}

struct MemorySink final : ByteSink
{
    std::vector<u8> bytes;
    u32 write(const void* b, u32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const u8*>(b), static_cast<const u8*>(b) + n);
        return n;
    }
};

struct MemorySource final : ByteSource
{
    const std::vector<u8>* bytes = nullptr;
    size_t at = 0;
    u32 read(void* b, u32 n) override
    {
        const size_t take = std::min<size_t>(n, bytes->size() - at);
        std::memcpy(b, bytes->data() + at, take);
        at += take;
        return u32(take);
    }
};

void BM_GridFileWrite(benchmark::State& state)
{
    setup().generate(GenerationStep::Landscape);
    SearchGrid& grid = *setup().map->getLevel(0);
    size_t size = 0;
    for (auto _ : state)
    {
        MemorySink sink;
        sink.bytes.reserve(1 << 20);
        writeGridTo(grid, sink);
        size = sink.bytes.size();
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    state.counters["file_bytes"] = f64(size);
    state.counters["packed_bitmap_bytes"] = f64(Size) * Size / 8;
}

void BM_GridFileRead(benchmark::State& state)
{
    setup().generate(GenerationStep::Landscape);
    MemorySink sink;
    writeGridTo(*setup().map->getLevel(0), sink);
    SearchGrid target("Bench", 0, 0, 6, Bits, Bits);
    for (auto _ : state)
    {
        MemorySource source;
        source.bytes = &sink.bytes;
        benchmark::DoNotOptimize(readGridFrom(target, source, "bench"));
    }
    state.counters["file_bytes"] = f64(sink.bytes.size());
}

// The plain alternative: a copy of the packed bitmap.
void BM_PackedBitmapCopy(benchmark::State& state)
{
    std::vector<u8> bitmap(size_t(Size) * Size / 8, 0x5a), copy(bitmap.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bitmap.data(), bitmap.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["file_bytes"] = f64(bitmap.size());
}
} // namespace

BENCHMARK(BM_ClearAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Landscape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flooding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectOutlines)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackedBitmapCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
