// Sensing and the memory update of 64 bots among 200 AI units (two sides on a 600 m square,
// no ground), in microseconds per bot per frame, with the share of a 33 ms frame that all
// 64 bots take. The goal for the whole server frame with 64 players is a quarter of a core
// at 30 Hz (8.3 ms of every 33 ms).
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
    const double perBot = seconds / double(state.iterations()) / BotCount;
    state.counters["us_per_bot_per_frame"] = perBot * 1e6;
    state.counters["share_of_33ms_for_64_bots"] = perBot * BotCount / FrameSeconds;
}
BENCHMARK(BM_SensingAndMemoryBudgeted)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
