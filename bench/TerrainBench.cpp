// The terrain's hot paths on a 1024 x 1024 height map of rolling hills: the ray walk of the
// height map beside the plain alternative (marching the segment in quarter-sample steps and
// asking the surface height at each), and the vertices of one frame of cells (a 33 x 33
// cell view, most of it at coarse levels of detail) beside writing every sample of the same
// area at full detail, and the water's work in one frame (collecting the cells the view sees
// and handing over their kept colour streams) beside working the colours of those cells out
// again every frame.
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/PatchCellCache.h"
#include "geom/terrain/PatchCellGeometry.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/TerrainCell.h"
#include "geom/terrain/Water.h"
#include "world/NullTerrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
// Times three pairs of terrain and water work, each pair reading the same input. The height map,
// the ray list and the water scene are function statics, built on first use and kept for later
// benchmarks, so these must leave them unchanged or their partners measure something else. Each
// benchmark also reports a counter of hits, vertices or cells, which shows how much work lies
// behind its time.
constexpr i32 Side = 1024;

HeightMap& hills()
{
    static RefPtr<HeightMap> map = []
    {
        RefPtr<HeightMap> m(new HeightMap);
        std::vector<u16> data(size_t(Side) * Side);
        // Rows run along z. The waves keep every value between 20000 - 8300 = 11700 and 20000 +
        // 8300 = 28300, which fits a u16 and leaves room for rays to start above and end below.
        for (i32 z = 0; z < Side; ++z)
            for (i32 x = 0; x < Side; ++x)
                data[size_t(z) * Side + size_t(x)] =
                    u16(20000 + 8000 * std::sin(x * 0.031f) * std::cos(z * 0.017f) +
                        300 * std::sin(x * 0.9f + z));
        m->assign(Side, data);
        return m;
    }();
    return *map;
}

struct BenchRay
{
    Vec3 start, delta;
};

const std::vector<BenchRay>& rays()
{
    static const std::vector<BenchRay> list = []
    {
        // The fixed seed repeats the same list on every run of one build.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(100.0f, 900.0f), dir(-60.0f, 60.0f);
        std::vector<BenchRay> r;
        // Each ray falls from 32000, above the highest sample, to 2000, below the lowest. In x and
        // z it stays between 40 and 960, inside the 1024 samples, so it has ground beneath it all
        // the way.
        for (int i = 0; i < 256; ++i)
            r.push_back({Vec3(pos(rng), 32000.0f, pos(rng)), Vec3(dir(rng), -30000.0f, dir(rng))});
        return r;
    }();
    return list;
}

float surfaceAt(HeightMap& m, float x, float z)
{
    // Splits the position into a cell and a fraction: x = 12.25 gives column 12 and 0.25. The four
    // corner samples include column ix + 1 and row iz + 1, so callers should stay at least one
    // cell short of the far edges.
    const i32 ix = i32(std::floor(x)), iz = i32(std::floor(z));
    return cellPlane(ix, iz, x - float(ix), z - float(iz), float(m.getSample(ix, iz)),
                     float(m.getSample(ix + 1, iz)), float(m.getSample(ix, iz + 1)),
                     float(m.getSample(ix + 1, iz + 1)))
        .height;
}

void BM_TerrainRay_HeightMapWalk(benchmark::State& state)
{
    HeightMap& m = hills();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const BenchRay& r = rays()[i++ % rays().size()];
        Vec3 hit;
        hits += m.intersectRay(r.start, r.start + r.delta, r.delta, hit);
        benchmark::DoNotOptimize(hit);
    }
    // kAvgIterations divides the total by the iterations, so this is hits per ray.
    state.counters["hit share"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerrainRay_HeightMapWalk);

void BM_TerrainRay_PlainMarch(benchmark::State& state)
{
    HeightMap& m = hills();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const BenchRay& r = rays()[i++ % rays().size()];
        // Only the horizontal length sets the step count. A delta of (30, -30000, 40) has length
        // 50 and takes 200 steps, each a quarter sample across and 150 down. The minimum of one
        // keeps a nearly vertical ray from dividing by zero steps.
        const float length = std::sqrt(r.delta.x * r.delta.x + r.delta.z * r.delta.z);
        const int steps = std::max(1, int(length * 4));
        Vec3 hit;
        for (int s = 1; s <= steps; ++s)
        {
            const Vec3 p = r.start + r.delta * (float(s) / float(steps));
            // The first point at or under the surface ends the march, so the hit can lie up to one
            // step past the true crossing.
            if (p.y <= surfaceAt(m, p.x, p.z))
            {
                hit = p;
                ++hits;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit share"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerrainRay_PlainMarch);

// The levels of a 33 x 33 cell view around its centre, as the drawing chooses them.
i32 benchLevel(i32 dx, i32 dz)
{
    // The level grows with the squared cell distance n = dx * dx + dz * dz, at about 0.059 * n.
    // Level 1 starts at n = 17, level 2 at 34 and level 3 at 51; the corner, n = 512, would give
    // 30 and is clamped to 3. The clamp also keeps the result a valid index into the four
    // patterns.
    const float d2 = float(dx * dx + dz * dz) * 16.0f * 16.0f * 16.0f;
    return i32(std::clamp(std::floor(3.0f * 1.2f * d2 / (500.0f * 500.0f)), 0.0f, 3.0f));
}

void BM_TerrainFrame_CellPatterns(benchmark::State& state)
{
    HeightMap& m = hills();
    std::vector<std::unique_ptr<PatchCellGeometry>> patterns(4);
    // One pattern per level, built before the timed loop and indexed by level, so a frame pays
    // only for filling vertices.
    for (i32 l = 0; l < 4; ++l)
    {
        patterns[size_t(l)] = std::make_unique<PatchCellGeometry>();
        patterns[size_t(l)]->build(cellCode(l, 0));
    }
    std::vector<TerrainVertex> vertices;
    size_t written = 0;
    for (auto _ : state)
    {
        for (i32 dz = -16; dz <= 16; ++dz)
            for (i32 dx = -16; dx <= 16; ++dx)
            {
                // Cells 16 to 48 on both axes, 33 * 33 = 1089 a frame. The vector is reused from
                // cell to cell, so its size has to be added up before the next call.
                buildCellVertices(*patterns[size_t(benchLevel(dx, dz))], m, 32 + dx, 32 + dz, 63, 0, 0,
                                  1.0f / 64, 0.5f, vertices);
                written += vertices.size();
                benchmark::DoNotOptimize(vertices.data());
            }
    }
    state.counters["vertices"] = benchmark::Counter(double(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerrainFrame_CellPatterns);

void BM_TerrainFrame_FullDetail(benchmark::State& state)
{
    HeightMap& m = hills();
    // 33 cells of 16 samples plus the closing edge make 529 a side, 279841 vertices in all.
    // Allocating them here keeps that cost out of the timing.
    std::vector<TerrainVertex> vertices(size_t(33 * 16 + 1) * size_t(33 * 16 + 1));
    for (auto _ : state)
    {
        size_t k = 0;
        // Samples 256 to 784 inclusive, the ground under cells 16 to 48 of the pattern benchmark.
        // Both bounds must change together with the buffer size, since k is not checked.
        for (i32 z = 16 * 16; z <= 16 * 16 + 33 * 16; ++z)
            for (i32 x = 16 * 16; x <= 16 * 16 + 33 * 16; ++x)
                vertices[k++] = {float(x), float(m.getSample(x, z)), float(z),       0,
                                 0,        float(x) * 0.5f,          float(z) * 0.5f};
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = double(vertices.size());
}
BENCHMARK(BM_TerrainFrame_FullDetail);

// A water over a world of 16384 (64 x 64 cells) on the stand-in ground (flat at 10, below
// the water at 70: every cell wet), seen from the middle looking along +z, 3000 far.
struct BenchWater
{
    // Declared before the water, which is given a raw pointer to it, and therefore destroyed after
    // it.
    RefPtr<PatchTerrain> terrainTemplate{new PatchTerrain};
    Water water;
    RefPtr<rend::IRenderView> view;

    BenchWater()
    {
        terrainTemplate->setWorldSize(16384.0f);
        water.init(terrainTemplate.get(), 70.0f, 0.0f);
        classRegistry().registerModule(rend::rendererModule());
        view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        // A failed create leaves the view null; both water benchmarks test for that and skip with
        // an error.
        if (!view) return;
        view->setFarPlane(3000.0f);
        // The last row is the camera's position: the middle of the world, 30 above the water
        // level.
        view->setCameraMatrix(
            Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(8192, 100, 8192, 1)));
    }
};

BenchWater& benchWater()
{
    static BenchWater w;
    return w;
}

void BM_WaterFrame_KeptColours(benchmark::State& state)
{
    BenchWater& w = benchWater();
    if (!w.view)
    {
        state.SkipWithError("no render view");
        return;
    }
    size_t cells = 0;
    for (auto _ : state)
    {
        w.water.cull(w.view.get());
        u32 sum = 0;
        // Reading one colour per cell stands for handing the stream over; the sum gives the
        // optimiser a result it cannot drop.
        for (const VisibleWaterCell& v : w.water.getVisibleCells())
            sum += v.cell->colours.front();
        cells += w.water.getVisibleCells().size();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WaterFrame_KeptColours);

void BM_WaterFrame_ColoursEachFrame(benchmark::State& state)
{
    BenchWater& w = benchWater();
    if (!w.view)
    {
        state.SkipWithError("no render view");
        return;
    }
    ITerrain& ground = currentTerrainInterface();
    std::vector<u32> colours(WaterGridVertices);
    size_t cells = 0;
    for (auto _ : state)
    {
        // The same cull as in the other water benchmark, so the difference between the two times
        // comes from the colours.
        w.water.cull(w.view.get());
        for (const VisibleWaterCell& v : w.water.getVisibleCells())
        {
            // The translation row of the cell's transform gives the world position its grid starts
            // from.
            const Vec3 origin = v.transform.rows[3].xyz();
            // i steps along z and j along x, 16 units apart: i = 2, j = 3 asks for the ground at
            // origin x + 48, z + 32.
            for (u32 i = 0; i < WaterGridSide; ++i)
                for (u32 j = 0; j < WaterGridSide; ++j)
                    colours[i * WaterGridSide + j] = w.water.colourAt(
                        ground.getHeight(origin.x + 16.0f * float(j), origin.z + 16.0f * float(i)));
            benchmark::DoNotOptimize(colours.data());
        }
        cells += w.water.getVisibleCells().size();
    }
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WaterFrame_ColoursEachFrame);
} // namespace

BENCHMARK_MAIN();
