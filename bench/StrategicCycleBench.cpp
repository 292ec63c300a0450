// One full strategic cycle of one side with 64 units over 16 areas (a 4 x 4 grid of 1 km
// squares, each linked to its neighbours; a balanced strategy, so the distribution offers,
// recruits and orders units) beside a plain loop that tallies the same units into the areas by rectangle. The
// cycle's counter frame_share_pct is its cost as a share of a 33 ms frame when the cycle is
// spread over frames.
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IAISettings.h"
#include "NullBot.h"
#include "StrategicBenchObjects.h"
#include "ai/AILifecycle.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "ai/strategic/Strategy.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kvbench::ScatteredObjects;

namespace
{
constexpr i32 UnitCount = 64;
constexpr i32 AreaSide = 4;
constexpr f32 AreaSize = 1024.0f;

class Bot final : public aitest::NullBot
{
public:
    explicit Bot(u32 index) : index(index) {}
    u32 getIndex() const override { return index; }
    AiHandle getVehicleHandle() override { return AiHandle(index); }
    BotOrder* getOrder() override { return order.get(); }
    void setOrder(BotOrder* o) override { order.reset(o); }
    u32 index;
    std::unique_ptr<BotOrder> order;
};

ScatteredObjects makeUnits()
{
    return ScatteredObjects(UnitCount, [](i32 i, StrategicMapObject& o) {
        o.side = i % 4 == 0 ? 2 : 1;
        o.rootPlayerControl = true;
        o.baseValue = 1.0f;
    });
}

// AI time moves a minute on every reading, so the unit update's gate is always open.
struct Clock final : SAIClock
{
    f32 getTime() override { return time += 60.0f; }
    f32 getFrameTime() override { return 0.033f; }
    f32 time = 0.0f;
};

struct Setup
{
    Setup()
    {
        shutdownAI();
        startAI();
        getAISettingsSetup()->setNSides(2);
        getAISettingsSetup()->setMaxNBots(UnitCount);
        StrategicAreaManager& areas = *StrategicAreaManager::getInstance();
        for (i32 i = 0; i < AreaSide * AreaSide; ++i)
        {
            const Pos2 corner(f32(i % AreaSide) * AreaSize, f32(i / AreaSide) * AreaSize);
            areas.addArea(std::make_unique<StrategicArea>(std::string(1, char('A' + i)), corner,
                                                          Pos2(corner.x + AreaSize / 2, corner.y + AreaSize / 2), 1.0f));
        }
        for (i32 i = 0; i < AreaSide * AreaSide; ++i)
            for (i32 j : {i - 1, i + 1, i - AreaSide, i + AreaSide})
                if (j >= 0 && j < AreaSide * AreaSide && (j / AreaSide == i / AreaSide || j % AreaSide == i % AreaSide))
                    areas.getArea(i)->addNeighbour(areas.getArea(j));
        strategy.setAggression(0.5f);
        strategy.setNumberOfDefences(2);
        sai = createSAI(1, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f);
        sai->addStrategy(&strategy);
        sai->setClock(&clock);
        sai->setWorld(&units);
        for (i32 i = 0; i < UnitCount; ++i)
        {
            bots.push_back(std::make_unique<Bot>(u32(i)));
            if (units.objects[size_t(i)].side == 1) sai->addUnit(bots.back().get());
        }
    }
    ~Setup()
    {
        sai.reset();
        shutdownAI();
    }
    ScatteredObjects units = makeUnits();
    Clock clock;
    Strategy strategy{"Balanced"};
    std::vector<std::unique_ptr<Bot>> bots;
    std::unique_ptr<SAI> sai;
};

void BM_FullCycle(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state)
    {
        do
            setup.sai->update(1.0f);
        while (setup.sai->getStage() != SAI::FirstStage);
    }
    state.counters["cycle_us"] =
        benchmark::Counter(f64(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frame_share_pct"] = benchmark::Counter(f64(state.iterations()) * 0.033 / 100.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullCycle)->Unit(benchmark::kMicrosecond);

// The plain alternative: every unit against every area's rectangle, summing strengths.
void BM_PlainTally(benchmark::State& state)
{
    ScatteredObjects units = makeUnits();
    std::array<f32, AreaSide * AreaSide> sums{};
    for (auto _ : state)
    {
        sums.fill(0.0f);
        for (i32 a = 0; a < AreaSide * AreaSide; ++a)
        {
            const f32 x0 = f32(a % AreaSide) * AreaSize, z0 = f32(a / AreaSide) * AreaSize;
            for (const StrategicMapObject& o : units.objects)
                if (o.position.x >= x0 && o.position.x <= x0 + AreaSize && o.position.z >= z0 &&
                    o.position.z <= z0 + AreaSize)
                    for (f32 s : o.strengths)
                        sums[size_t(a)] += s;
        }
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_PlainTally)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
