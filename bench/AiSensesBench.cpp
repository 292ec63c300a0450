// Sensing and the memory update of 64 bots among 200 AI units (two sides on a 600 m square,
// no ground), in microseconds per bot per frame, with the share of a 33 ms frame that all
// 64 bots take. The units' template forgets at the sample level's rate (degeneration 0.05),
// so that sightings are kept: each run checks that the bots remember what they saw. Beside
// it the plain alternative: every bot scanning all units for those in range, without lines
// of sight. The goal for the whole server frame with 64 players is a quarter of a core at
// 30 Hz (8.3 ms of every 33 ms).
#include "WorldTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourSelector.h"

#include "AIInterfaces/IAISettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr int UnitCount = 200;
constexpr int BotCount = 64;
constexpr double FrameSeconds = 1.0 / 30.0;

struct SensingWorld
{
    SensingWorld()
    {
        worldtest::startWorld();
        shutdownAI();
        startAI();
        getAISettingsSetup()->setNSides(2);
        getAISettingsSetup()->setViewDistance(300.0f);
        initAI(0);
        // As the sample level's soldiers: a sighting is kept and fades over time.
        soldier.degeneration = 0.05f;
        soldier.addPlugIn(new UnitPlugIn);
        u32 s = 4711;
        for (int i = 0; i < UnitCount; ++i)
        {
            s = s * 1103515245u + 12345u;
            const f32 x = f32((s >> 8) % 600u);
            s = s * 1103515245u + 12345u;
            const f32 z = f32((s >> 8) % 600u);
            world::PlayerObject* o = new world::PlayerObject(nullptr);
            objects.push_back(o);
            o->setAbsolutePosition(Vec3(x, 0, z));
            AiUnit* unit = AiUnitFactory::create(&soldier, 0, o);
            o->setComponent(world::ComponentId::AiUnitPart, unit);
            units.push_back(unit);
            unit->release();
            unit->initialize();
            unit->setSide(1 + i % 2);
            if (i < BotCount)
            {
                const u32 side = u32(1 + i % 2);
                bots.push_back(std::make_unique<AiBot>(new AiObjectHandle, u32(i), nullptr, 1.0f, 1.0f, 0u, 0.5f,
                                                       nullptr, nullptr, new BehaviourState, nullptr, side, nullptr,
                                                       nullptr));
                bots.back()->setVehicleHandle(unit->getEntry(i32(side)));
            }
        }
    }
    ~SensingWorld()
    {
        bots.clear();
        for (world::PlayerObject* o : objects) o->release();
        shutdownAI();
    }
    AITemplate soldier{"soldier"};
    std::vector<world::PlayerObject*> objects;
    std::vector<AiUnit*> units; // held by their objects
    std::vector<std::unique_ptr<AiBot>> bots;
};

// One AI frame of sensing and memory for every bot, each with budget seconds for each step.
void senseAll(SensingWorld& w, f64 budget)
{
    for (auto& bot : w.bots)
    {
        bot->sense(&budget);
        bot->updateMemory(&budget);
    }
}

// Enemies the bots remember, per bot.
double rememberedPerBot(SensingWorld& w)
{
    size_t known = 0;
    for (auto& bot : w.bots) known += bot->getEnemyKnown().size();
    return double(known) / double(w.bots.size());
}

// The run measured sightings that were kept: false, with the run skipped, when none were.
bool checkRemembered(SensingWorld& w, benchmark::State& state)
{
    const double remembered = rememberedPerBot(w);
    state.counters["enemies_remembered_per_bot"] = remembered;
    if (remembered > 0.0) return true;
    state.SkipWithError("the bots remember nothing: the sightings were refused");
    return false;
}

// Unlimited budgets: every sweep and every memory check run to the end in each frame.
void BM_SensingAndMemoryFullFrame(benchmark::State& state)
{
    SensingWorld w;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        senseAll(w, 1.0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!checkRemembered(w, state)) return;
    const double perBot = seconds / double(state.iterations()) / BotCount;
    state.counters["us_per_bot_per_frame"] = perBot * 1e6;
    state.counters["share_of_33ms_for_64_bots"] = perBot * BotCount / FrameSeconds;
    state.counters["goal_share_whole_server_frame"] = 0.25;
}
BENCHMARK(BM_SensingAndMemoryFullFrame)->Unit(benchmark::kMicrosecond);

// The budgets of the AI update at its default shares (0.2 x 0.875 of a 33 ms frame, split
// evenly between the two steps of the 64 bots).
void BM_SensingAndMemoryBudgeted(benchmark::State& state)
{
    SensingWorld w;
    const f64 budget = 0.2 * FrameSeconds * 0.875 / 2.0 / BotCount;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        senseAll(w, budget);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!checkRemembered(w, state)) return;
    const double perBot = seconds / double(state.iterations()) / BotCount;
    state.counters["us_per_bot_per_frame"] = perBot * 1e6;
    state.counters["share_of_33ms_for_64_bots"] = perBot * BotCount / FrameSeconds;
}
BENCHMARK(BM_SensingAndMemoryBudgeted)->Unit(benchmark::kMicrosecond);

// The plain alternative: every bot looks at every unit of the other side and keeps those in
// range, with no cone, no grid and no line of sight.
void BM_PlainRangeScan(benchmark::State& state)
{
    SensingWorld w;
    const f32 range2 = 300.0f * 300.0f;
    const std::vector<AiUnit*>& units = w.units;
    size_t inRange = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < BotCount; ++b)
        {
            const Vec3 p = units[size_t(b)]->getPosition();
            for (AiUnit* u : units)
                if (u->getSide() != units[size_t(b)]->getSide() && (u->getPosition() - p).lengthSquared() < range2)
                    ++inRange;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(inRange);
    const double perBot = seconds / double(state.iterations()) / BotCount;
    state.counters["us_per_bot_per_frame"] = perBot * 1e6;
    state.counters["share_of_33ms_for_64_bots"] = perBot * BotCount / FrameSeconds;
}
BENCHMARK(BM_PlainRangeScan)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
