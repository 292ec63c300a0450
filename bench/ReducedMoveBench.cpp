// One move update of the same tank at full, medium and light detail, side by side: the full
// entry steps the route and drives through the land-vehicle drive and the tank's drive control
// (search-map room, obstacles, terrain normals under both tracks); the medium entry moves the
// tank kinematically toward its waypoint with a turn-limited heading and puts it on the ground;
// the light entry carries it toward its path's first waypoint. Every update starts from the
// same place (the reset is part of each measure) with its waypoint 100 units ahead.
#include "ReducedMoveTestSupport.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "ai/BAPConConstant.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/EntryReducedMove.h"
#include "ai/plan/EntryVehicleMove.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class TankWorld final : public lodtest::LodVehicleWorld
{
public:
    TankWorld()
    {
        bot.route = {{100, 0, 200}};
        move = new BAPAMoveToDirect(&bot, Vec3(100.0f, 0.0f, 200.0f), 0, 0, new BAPConFalse, 0, 1, false);
    }
    ~TankWorld() override { deleteStatement(move); }
    void TestBody() override {}

    // One update from the start place; false when the entry did not move the tank on.
    bool update(BAPInterpreterEntry& entry)
    {
        place({100.0f, lodtest::Lod, 100.0f});
        bool ok = true, finished = false;
        entry.execute(move, &bot, &ok, &finished);
        return ok && !finished;
    }

    BAPAMoveToDirect* move;
};

void runUpdates(benchmark::State& state, BAPInterpreterEntry& entry)
{
    TankWorld w;
    if (!w.update(entry))
    {
        state.SkipWithError("the entry did not move the tank");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(w.update(entry));
}

void BM_TankMoveUpdate_FullDetail(benchmark::State& state)
{
    EntryTankMoveTo entry;
    runUpdates(state, entry);
}
BENCHMARK(BM_TankMoveUpdate_FullDetail);

void BM_TankMoveUpdate_MediumDetail(benchmark::State& state)
{
    EntryMoveToMedium entry;
    runUpdates(state, entry);
}
BENCHMARK(BM_TankMoveUpdate_MediumDetail);

void BM_TankMoveUpdate_LightDetail(benchmark::State& state)
{
    EntryMoveToLight entry;
    runUpdates(state, entry);
}
BENCHMARK(BM_TankMoveUpdate_LightDetail);
} // namespace

BENCHMARK_MAIN();
