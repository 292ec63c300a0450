// The infantry fire builder's plans for 32, 64, 128 and 256 soldier bots: each bot gets the
// plan of a fire-while-moving order (close in on the target, aim and fire three-shot bursts
// with a rifle), the interpreter runs it for a second of frames (30 steps), and the plan and
// its records are freed. The plan's statements and conditions come from their classes' fixed
// pools, beside the same trees allocated from the system heap (`heap` 1). The leaves run
// their own steps (no drive or aim entries are bound), so the figure is the plan machinery's:
// building, interpreting and freeing.
#include "PlanTestDoubles.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/planbuilders/BBPFireInfantery.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr int StepsPerPlan = 30;

// A builder that assembles the plan of the order it is given.
class OrderBuilder final : public BBPFireInfantery
{
public:
    using BBPFireInfantery::BBPFireInfantery;
    BAPStatement* assemble(IBot* bot, const InfantryFireOrder& order)
    {
        *orderEntry(bot) = order;
        return assembleFirePlan(bot, false);
    }
};

// A part of the given kind: the builder reads only its presence (here the control part).
class KindPart final : public AiPlugInComponent
{
public:
    KindPart(AiUnitEntry* entry, i32 type) : AiPlugInComponent(entry), type(type) {}
    i32 getType() const override { return type; }
    void update(f32) override {}
    i32 type;
};

// A soldier bot with a rifle and a mobile part; it owns the records of its plan.
class SoldierBot final : public plantest::PlanBot
{
public:
    ~SoldierBot() override { clearOwnedList(nodes); }
    PlanNodeList* getPlanNodes() override { return &nodes; }
    PlanNodeList nodes;
};

struct Soldier
{
    Soldier()
    {
        armament = new plantest::FakeArmament(own.object);
        own.object->file(armament);
        own.object->file(new plantest::FakePhysical(own.object));
        own.object->file(new plantest::SteadyMobile(own.object, Vec3(0.0f, 0.0f, 1.0f)));
        own.object->file(new KindPart(own.object, i32(AiPlugInType::ControlInfo)));
        rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        rifle.weaponTemplate.minRange = 1.0f;
        rifle.weaponTemplate.maxRange = 300.0f;
        rifle.weaponTemplate.weaponFire = PlayerInputMap(io::c_PIFire);
        rifle.weapon.setMagazines({30, 30});
        rifle.weapon.ready = true;
        rifle.weapon.heats = false;
        armament->weapons[0] = &rifle.weapon;
        bot.vehicle = own.handle;
    }
    plantest::ObjectScope own;
    plantest::FakeArmament* armament = nullptr;
    plantest::TestWeapon rifle;
    SoldierBot bot;
};

class FirePlanWorld final : public aitest::AiFixture
{
public:
    explicit FirePlanWorld(int bots) : builder(7, bots)
    {
        for (i32 type = 0; type < BAPStatementTypeCount; ++type)
            interpreter.allowType(BAPStatementType(type), BLLFull);
        target.object->file(new plantest::FakePhysical(target.object));
        target.object->position = Vec3(0.0f, 0.0f, 60.0f);
        target.object->side = 2;
        for (int i = 0; i < bots; ++i)
        {
            soldiers.push_back(std::make_unique<Soldier>());
            Soldier& s = *soldiers.back();
            s.own.object->position = Vec3(f32(i % 16) * 3.0f, 0.0f, f32(i / 16) * 3.0f);
            s.bot.interpreter = &interpreter;
            s.bot.memory.handle = target.handle;
            s.bot.memory.worldSample = target.object->position;
        }
        order.targetHandle = target.handle;
        order.weaponSlot = 0;
        order.shotCount = 3;
        order.followTarget = true;
        order.moveWhileAiming = true;
        order.arrivalRadius = 2.0f;
    }

    // One plan per bot, run for a second of frames, then freed; the statements run.
    i64 frame()
    {
        i64 steps = 0;
        for (auto& s : soldiers)
        {
            BAPStatement* plan = builder.assemble(&s->bot, order);
            for (int k = 0; plan && k < StepsPerPlan; ++k, ++steps)
            {
                bool ok = true, finished = false;
                interpreter.execute(plan, &s->bot, &ok, &finished);
                if (finished) break;
            }
            deleteStatement(plan);
            clearOwnedList(s->bot.nodes);
        }
        return steps;
    }

    void TestBody() override {}

    BAPInterpreter interpreter{BAPStatementTypeCount};
    OrderBuilder builder;
    plantest::ObjectScope target;
    std::vector<std::unique_ptr<Soldier>> soldiers;
    InfantryFireOrder order;
};

void BM_InfantryFirePlans(benchmark::State& state)
{
    const int bots = int(state.range(0));
    const bool heap = state.range(1) != 0;
    AiFixedPool::setClassesOnHeap(heap);
    {
        FirePlanWorld world(bots);
        i64 steps = 0;
        for (auto _ : state)
            steps += world.frame();
        state.counters["bots"] = bots;
        state.counters["steps_per_plan"] = state.iterations() ? double(steps) / double(state.iterations() * bots) : 0.0;
        // Seconds per bot (the figure's suffix: u for microseconds).
        state.counters["time_per_bot"] =
            benchmark::Counter(double(bots), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    AiFixedPool::setClassesOnHeap(false);
    state.SetLabel(heap ? "system heap" : "fixed pools");
}
BENCHMARK(BM_InfantryFirePlans)
    ->ArgNames({"bots", "heap"})
    ->ArgsProduct({{32, 64, 128, 256}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
