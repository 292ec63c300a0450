// The HUD minimap node's paint (tiles, world scan, icon layers) with 64 players, 100 vehicles
// and 20 control points, beside the paint of an empty world (the local player alone). The
// counter "allocs/paint" counts operator new calls of a steady paint, once the layers have
// grown (the link wraps operator new for this program).
#include "HudFixtures.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <new>

namespace
{
std::size_t allocationCount = 0;
} // namespace

extern "C" void* __real__Znwm(std::size_t size);
extern "C" void* __real__Znam(std::size_t size);
extern "C" void* __wrap__Znwm(std::size_t size)
{
    ++allocationCount;
    return __real__Znwm(size);
}
extern "C" void* __wrap__Znam(std::size_t size)
{
    ++allocationCount;
    return __real__Znam(size);
}

namespace
{
using namespace hudtest;

// Draws nothing: the quads end at the System, counted.
class CountingSystem : public guitest::TestSystem
{
public:
    bool drawPicture(vesk::quil::Picture*, vesk::quil::QuadRecord*) override
    {
        ++quads;
        return true;
    }
    std::size_t quads = 0;
};

struct Scene
{
    CountingSystem system;
    TestWorld world;
    TestHost host;
    HudNode node{&system, &host};
    std::vector<std::vector<i32>> crews;

    explicit Scene(bool full)
    {
        node.setWorld(&world);
        node.setMapPicture(&system, "map.tga");
        node.setTeam1ControlPointPictures(&system, "conp_north.tga");
        node.setTeam2ControlPointPictures(&system, "conp_west.tga");
        node.setZoomLevel(1.0f);
        node.setViewPosition(0.5f, -0.5f, 0.3f);
        world.localInfo.index = 0;
        world.localInfo.ownObjectIsSoldier = true;
        world.addPlayer(0, 1, 500.0f, 500.0f);
        if (full) fill();
        for (int i = 0; i < 100; ++i)
            node.animate(0.02f);
    }

    void fill()
    {
        // 63 more players, both teams; every fourth sits in a vehicle.
        for (i32 id = 1; id < 64; ++id)
            world.addPlayer(id, 1 + id % 2, 100.0f + 13.0f * f32(id), 200.0f + 11.0f * f32(id), id % 4 != 0);
        crews.resize(100);
        for (i32 i = 0; i < 100; ++i)
        {
            HudVehicle v;
            v.objectId = 1000 + i;
            v.place.x = 50.0f + 9.0f * f32(i);
            v.place.z = 900.0f - 8.0f * f32(i);
            v.alive = true;
            v.type = i % 14;
            v.category = i % 3;
            v.hasControlPart = true;
            v.team = i % 3;
            if (i < 16) crews[std::size_t(i)] = {i * 4};
            world.vehicleList.push_back(v);
        }
        for (std::size_t i = 0; i < 100; ++i)
            world.vehicleList[i].occupants = crews[i];
        for (i32 i = 0; i < 20; ++i)
        {
            HudControlPoint point;
            point.state = i % 3;
            point.big = i % 5 == 0;
            point.radius = 15.0f;
            point.team1Value = point.team2Value = 10;
            point.place.x = 40.0f * f32(i) + 60.0f;
            point.place.z = 500.0f;
            world.pointList.push_back(point);
        }
    }

    void paint()
    {
        vesk::quil::Frame frame{-400.0f + node.x, -300.0f + node.y, node.width, node.height, 0.0f};
        vesk::quil::EffectChain chain;
        node.paint(&system, nullptr, &frame, nullptr, &chain);
    }
};

void runPaint(benchmark::State& state, bool full)
{
    const std::size_t atStart = allocationCount;
    Scene scene(full);
    // The wrap sees the scene's own allocations.
    state.counters["allocs/setup"] = double(allocationCount - atStart);
    // Let the layers grow to their size before counting.
    scene.paint();
    scene.paint();
    scene.system.quads = 0;
    const std::size_t before = allocationCount;
    std::size_t paints = 0;
    for (auto _ : state)
    {
        scene.paint();
        ++paints;
    }
    state.counters["allocs/paint"] = paints ? double(allocationCount - before) / double(paints) : 0.0;
    state.counters["quads/paint"] = paints ? double(scene.system.quads) / double(paints) : 0.0;
}

void BM_HudPaintFullWorld(benchmark::State& state)
{
    runPaint(state, true);
}
BENCHMARK(BM_HudPaintFullWorld);

void BM_HudPaintEmptyWorld(benchmark::State& state)
{
    runPaint(state, false);
}
BENCHMARK(BM_HudPaintEmptyWorld);
} // namespace

BENCHMARK_MAIN();
