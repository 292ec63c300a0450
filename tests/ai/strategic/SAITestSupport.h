// The strategic AI's test world: a clock the tests set, unit objects at fixed points, bots
// that die and keep their orders, and three areas in a row (side 1's base, a neutral
// middle, side 2's base) with side 1's strategic AI over them.
#pragma once

#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IAISettings.h"
#include "FakeBots.h"
#include "StrategicTestSupport.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "foundation/Profiler.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace strategictest
{
class TestClock final : public SAIClock
{
public:
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.1f; }
    // Every reading moves the wall clock on by `step`.
    f64 getRealTime() override { return real += step; }
    f32 time = 0.0f;
    f64 real = 100.0;
    f64 step = 0.0;
};

// Unit objects at fixed points, found by handle; no grids.
class UnitWorld final : public StrategicMapWorld
{
public:
    // Every object sits in side 1's grids.
    void collect(i32 sideIndex, bool, std::vector<AiHandle>& out) override
    {
        if (sideIndex == 1)
            for (const auto& entry : objects)
                out.push_back(entry.first);
    }
    bool read(AiHandle handle, StrategicMapObject& out) override
    {
        auto it = objects.find(handle);
        if (it == objects.end()) return false;
        out = it->second;
        return true;
    }
    void setTemperature(AiHandle, f32) override {}
    AiHandle firstOccupant(AiHandle, i32) override { return NoAiHandle; }
    AiHandle nextOccupant(AiHandle, i32) override { return NoAiHandle; }
    i32 getControlPointOwner(i32 index) override { return owners[index]; }
    std::map<AiHandle, StrategicMapObject> objects;
    std::map<i32, i32> owners;
};

class DyingBot final : public aitest::FakeBot
{
public:
    using FakeBot::FakeBot;
    // With `pulse`, as the game's bots: true once more after the bot is alive again.
    bool isDeadOrJustSpawned() override
    {
        if (dead) return latch = true;
        if (!pulse || !latch) return false;
        latch = false;
        return true;
    }
    bool isBodyAlive() override { return !dead; }
    bool setWaitingForSpawn(bool on) override { return waiting = on; }
    BotOrder* getOrder() override { return order.get(); }
    void setOrder(BotOrder* o) override
    {
        order.reset(o);
        ++orders;
    }
    void getSpawnGroupAndKit(u32* group, u32* k) override
    {
        if (group) *group = spawnGroup;
        if (k) *k = kit;
    }
    void setSpawnGroupAndKit(u32 group, u32 k) override
    {
        spawnGroup = group;
        kit = k;
    }
    bool dead = false;
    bool pulse = false, latch = false;
    bool waiting = false;
    std::unique_ptr<BotOrder> order;
    i32 orders = 0;
    u32 spawnGroup = 0;
    u32 kit = 5;
};

class SAIFixture : public StrategicFixture
{
protected:
    SAIFixture()
    {
        clearProfileMarks();
        getAISettingsSetup()->setMaxNBots(16);
        // Side 1's base, the neutral middle, side 2's base; 100 m squares along x.
        for (i32 i = 0; i < 3; ++i)
            areas().addArea(std::make_unique<StrategicArea>(std::string(1, char('A' + i)), Pos2(f32(i) * 200.0f, 0.0f),
                                                            Pos2(f32(i) * 200.0f + 50.0f, 50.0f), 1.0f));
        areas().getArea(0)->setSide(1);
        areas().getArea(2)->setSide(2);
        sai = createSAI(1, 32, 32, 0.0f, 0.0f, 4096.0f, 4096.0f);
        sai->setClock(&clock);
        sai->setWorld(&world);
    }
    ~SAIFixture() override { clearProfileMarks(); }

    // A bot of the side standing in area `area` (its vehicle handle is its id + 100).
    DyingBot& bot(u32 id, i32 area, i32 team = 1)
    {
        auto& b = bots[id];
        b = std::make_unique<DyingBot>(id, u32(team), i32(id));
        b->vehicle = AiHandle(id + 100);
        place(id, area, team);
        return *b;
    }
    void place(u32 id, i32 area, i32 team = 1)
    {
        StrategicMapObject o;
        o.hasUnit = true;
        o.rootPlayerControl = true;
        o.strategicStrengths = {3.0f, 1.0f};
        o.side = team;
        o.strengthType = CSTInfantry;
        o.strengths = {2.0f, 0, 0, 0, 0, 0};
        o.position = Vec3(f32(area) * 200.0f + 50.0f, 0.0f, 50.0f);
        world.objects[AiHandle(id + 100)] = o;
    }
    std::set<i32>& present(i32 area) { return areas().getArea(area)->getPresentUnits(1); }

    TestClock clock;
    UnitWorld world;
    std::map<u32, std::unique_ptr<DyingBot>> bots;
    std::unique_ptr<SAI> sai;
};
} // namespace strategictest
