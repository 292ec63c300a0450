// The soldier's lowest-ground search of the take-cover builder: 625 grid points behind a
// soldier on the sample level's ground, one search-map query per point and one terrain height
// per free point, as a share of a 33 ms frame; beside the same scan over plain arrays of
// free flags and heights (what the map and ground queries cost on top of the loop).
#include "SampleGround.h"

#include "ai/AiWorld.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/planbuilders/BBPTakeCoverInfantry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr double FrameSeconds = 1.0 / 30.0;

// A 256 x 256 open map on the sample ground, a soldier at (200, 128) and a threat east of it.
struct LowGroundScene
{
    LowGroundScene()
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
        maps.addSearchType("Soldier", 0, 0);
        SearchMap& map = *maps.getSearchMapEntry(0)->searchMap;
        for (i32 level = map.getMinLevel(); level <= map.getMaxLevel(); ++level)
        {
            map.getLevel(level)->makeUnique({0, 0, 0}, {0, 0, 0});
            map.getLevel(level)->compact({0, 0, 0}, {0, 0, 0});
        }
        maps.getStrategicMap(0)->buildStrategicMap();
        soldier = Vec3(200.0f, world.getGroundHeight(200.0f, 128.0f), 128.0f);
        box = BBPTakeCoverInfantry::searchBox(soldier, soldier + Vec3(50.0f, 0.0f, 0.0f), 256.0f, 256.0f);
    }

    RefPtr<IBase> ground{new benchsample::SampleGround};
    geom::ScopedCurrentTerrain installed{ground.get()};
    SearchMapManager maps;
    AiWorld world;
    Vec3 soldier;
    BBPTakeCoverInfantry::GroundBox box{};
};

void BM_LowestFreeGround(benchmark::State& state)
{
    LowGroundScene scene;
    double seconds = 0.0;
    Vec3 spot;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        spot = BBPTakeCoverInfantry::lowestFreeGround(scene.maps, 0, scene.world, scene.soldier, scene.box);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(spot);
    }
    const double perSearch = seconds / double(state.iterations());
    state.counters["us_per_search"] = perSearch * 1e6;
    state.counters["share_of_33ms"] = perSearch / FrameSeconds;
    state.counters["points"] = double(((scene.box.x1 - scene.box.x0 + 3) / 4) * ((scene.box.z1 - scene.box.z0 + 3) / 4));
}
BENCHMARK(BM_LowestFreeGround);

// The plain alternative: the same 625 points read from arrays filled beforehand.
void BM_LowestGroundPlainArrays(benchmark::State& state)
{
    LowGroundScene scene;
    std::vector<u8> free;
    std::vector<f32> heights;
    for (i32 z = scene.box.z0; z < scene.box.z1; z += 4)
        for (i32 x = scene.box.x0; x < scene.box.x1; x += 4)
        {
            free.push_back(scene.maps.isFree2D(0, Vec2(f32(x), f32(z))) ? 1 : 0);
            heights.push_back(scene.world.getGroundHeight(f32(x), f32(z)));
        }
    for (auto _ : state)
    {
        f32 lowest = scene.soldier.y;
        size_t best = heights.size();
        for (size_t k = 0; k < heights.size(); ++k)
            if (free[k] && heights[k] < lowest)
            {
                lowest = heights[k];
                best = k;
            }
        benchmark::DoNotOptimize(best);
    }
    state.counters["points"] = double(heights.size());
}
BENCHMARK(BM_LowestGroundPlainArrays);
} // namespace

BENCHMARK_MAIN();
