// The AI's update of 64 bots with their decision and plan step: every bot drives a vehicle
// of one type that has the idle, move-to, bail-out and fixed move-to behaviours; half of
// them idle where they stand, half move by a waypoint order 300 m away. One frame is the
// whole update (morale, sensing, memory, path search, decision, plan step, inputs to the
// players), in microseconds and as a share of a 33 ms frame. Beside it the same 64 bots whose
// vehicle type has no behaviours (the update without the decisions' work) and the plain
// alternative of the decision: four weighted scores per bot and the highest taken.
#include "AiTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/BotManager.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotOrders.h"
#include "game/KVPlayer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
constexpr int BotCount = 64;
constexpr f32 Tick = 1.0f / 30.0f;
constexpr double FrameSeconds = 1.0 / 30.0;

class DecisionWorld final : public aitest::AiFixture
{
public:
    explicit DecisionWorld(bool withBehaviours)
    {
        tankTemplate->setName("bench_tank");
        lines("aiSettings.setMaxNBots 64\naiSettings.setNBehaviours 4\naiSettings.setNVehiclesTypes 1\n"
              "aiSettings.setVehicle 0 bench_tank\naiSettings.setBehaviour 0 Idle\n"
              "aiSettings.setBehaviour 1 MoveTo\naiSettings.setBehaviour 2 BailOut\n"
              "aiSettings.setBehaviour 3 MoveToFixed\naiSettings.createUCConstant Steady 1\n"
              "aiSettings.createBehaviourModifiers Even\naiSettings.setBehaviourModifier Idle 1\n"
              "aiSettings.setBehaviourModifier MoveTo 1\naiSettings.setBehaviourModifier BailOut 1\n"
              "aiSettings.setBehaviourModifier MoveToFixed 1");
        if (withBehaviours)
            lines("aiSettings.setVehicleBehaviour bench_tank BailOut BBBailOut BBPBailOut 0 0 Steady Even\n"
                  "aiSettings.setVehicleBehaviour bench_tank MoveTo BBMoveTo BBPGotoWaypoint2d 1 0 Steady "
                  "Even\n"
                  "aiSettings.setVehicleBehaviour bench_tank Idle BBIdle BBPIdle2d 1 0 Steady Even\n"
                  "aiSettings.setVehicleBehaviour bench_tank MoveToFixed BBMoveToFixed None 2 0 Steady Even\n"
                  "aiSettings.setVehicleDefaultBehaviour bench_tank Idle");
        line("AI.init 0");
        BotManager* manager = getAIMain() ? getAIMain()->getBotManager() : nullptr;
        for (int i = 0; manager && i < BotCount; ++i)
        {
            IPlayer* p = players().createPlayer(KVPlayer::ClassId, "Bot" + std::to_string(i), -1);
            KVPlayer::from(p)->setTeam(1 + i % 2);
            KVPlayer::from(p)->setAlive(true);
            const Vec3 at(f32(i % 8) * 20.0f, 0.0f, f32(i / 8) * 20.0f);
            bodies.give(p, tankTemplate)->setAbsolutePosition(at);
            if (!manager->addBot(p, u32(1 + i % 2), nullptr, &weights, nullptr)) continue;
            AiBot* bot = manager->getBotByPlayerId(u32(p->getPlayerId()));
            if (bot && i % 2 == 0)
                bot->setOrder(new WaypointOrder(5.0f, 1, {at + Vec3(300.0f, 0.0f, 0.0f)}, -1));
            if (bot) bots.push_back(bot);
        }
    }
    ~DecisionWorld() override { tankTemplate->release(); }
    void TestBody() override {}

    // The bots' behaviour ids in play: how many run each.
    std::array<int, 4> activeCounts() const
    {
        std::array<int, 4> counts{};
        for (AiBot* bot : bots)
            if (const i32 id = bot->getBehaviourState()->getCurrentBehaviourId(); id >= 0 && id < 4)
                ++counts[size_t(id)];
        return counts;
    }

    worldtest::TestBoxTemplate* tankTemplate = new worldtest::TestBoxTemplate;
    aitest::BotBodies bodies;
    // Idle, MoveTo, BailOut, MoveToFixed.
    std::vector<f32> weights{0.5f, 1.0f, 1.0f, 1.0f};
    std::vector<AiBot*> bots;
};

void report(benchmark::State& state, double seconds)
{
    const double perFrame = seconds / double(state.iterations());
    state.counters["us_per_frame_64_bots"] = perFrame * 1e6;
    state.counters["share_of_33ms"] = perFrame / FrameSeconds;
}

void runUpdates(benchmark::State& state, bool withBehaviours)
{
    DecisionWorld w(withBehaviours);
    AIMain* ai = getAIMain();
    if (!ai || w.bots.size() != size_t(BotCount))
    {
        state.SkipWithError(("the bots were not made: " + std::to_string(w.bots.size())).c_str());
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ai->advanceClock(Tick);
        ai->updateBots(Tick);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, seconds);
    const std::array<int, 4> counts = w.activeCounts();
    state.counters["idling"] = counts[0];
    state.counters["moving"] = counts[1];
}

void BM_AiUpdate_64BotsIdlingOrMovingByOrder(benchmark::State& state)
{
    runUpdates(state, true);
}
BENCHMARK(BM_AiUpdate_64BotsIdlingOrMovingByOrder)->Unit(benchmark::kMicrosecond);

void BM_AiUpdate_64BotsWithoutBehaviours(benchmark::State& state)
{
    runUpdates(state, false);
}
BENCHMARK(BM_AiUpdate_64BotsWithoutBehaviours)->Unit(benchmark::kMicrosecond);

// The plain alternative of the decision: per bot four scores times their weights, the
// highest taken.
void BM_PlainDecisionLoop_64Bots(benchmark::State& state)
{
    std::vector<std::array<f32, 4>> scores(BotCount), weights(BotCount, {0.5f, 1.0f, 1.0f, 1.0f});
    for (int i = 0; i < BotCount; ++i)
        scores[size_t(i)] = {1.0f, f32(i % 2), 0.0f, 0.0f};
    std::vector<int> chosen(BotCount);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (size_t b = 0; b < scores.size(); ++b)
        {
            int best = 0;
            f32 bestScore = -1.0f;
            for (int k = 0; k < 4; ++k)
                if (const f32 s = scores[b][size_t(k)] * weights[b][size_t(k)]; s > bestScore)
                {
                    bestScore = s;
                    best = k;
                }
            chosen[b] = best;
        }
        benchmark::DoNotOptimize(chosen.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, seconds);
}
BENCHMARK(BM_PlainDecisionLoop_64Bots)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
