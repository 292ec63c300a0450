// Test doubles of the avoidance, roam and take-cover behaviours' tests: builders that record
// what they are handed, a bot with an approach entry, potential obstacles, danger events and
// contacts, and a fixture of small object grids around a bot of side 1.
#pragma once

#include "FireTestSupport.h"

#include "AIInterfaces/ICoverPlanBuilder.h"
#include "AIInterfaces/IRoamPlanBuilder.h"
#include "ai/AiObjectGrid.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace covertest
{
using namespace firetest;

class RecordingAvoidBuilder final : public BBPAvoidCollisionBase
{
public:
    RecordingAvoidBuilder() : BBPAvoidCollisionBase(9, "RecordingAvoidBuilder", firetest::BotCount) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    void setAvoidTarget(IBot* bot, const Vec3& at, AiHandle h, const Vec3& vector, f32 time) override
    {
        ++calls;
        target = at;
        obstacle = h;
        relative = vector;
        avoidTime = time;
        enable(bot);
    }
    int calls = 0;
    Vec3 target, relative;
    AiHandle obstacle = NoAiHandle;
    f32 avoidTime = -1.0f;
};

class RecordingRoamBuilder final : public PlanBuilderBase, public IRoamPlanBuilder
{
public:
    explicit RecordingRoamBuilder(i32 kind) : PlanBuilderBase(10, "RecordingRoamBuilder", firetest::BotCount), kind(kind) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    i32 getVehicleKind() override { return kind; }
    void setRoamPosition(IBot* bot, const Vec3& at) override
    {
        ++calls;
        position = at;
        enable(bot);
    }
    void setRoamTarget(AiHandle h, IBot* bot) override
    {
        ++calls;
        target = h;
        enable(bot);
    }
    i32 kind;
    int calls = 0;
    Vec3 position;
    AiHandle target = NoAiHandle;
};

class RecordingCoverBuilder final : public PlanBuilderBase, public ICoverPlanBuilder
{
public:
    RecordingCoverBuilder() : PlanBuilderBase(11, "RecordingCoverBuilder", firetest::BotCount) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    void setCoverTargetPosition(IBot* bot, const Vec3& at, const Vec3& s, AiHandle c) override
    {
        ++calls;
        threatIsObject = false;
        threatPosition = at;
        spot = s;
        cover = c;
        enable(bot);
    }
    void setCoverTargetObject(IBot* bot, AiHandle h, const Vec3& s, AiHandle c) override
    {
        ++calls;
        threatIsObject = true;
        threat = h;
        spot = s;
        cover = c;
        if (lookupAiHandle(h))
            enable(bot);
        else
            disable(bot);
    }
    int calls = 0;
    bool threatIsObject = false;
    AiHandle threat = NoAiHandle;
    Vec3 threatPosition, spot;
    AiHandle cover = NoAiHandle;
};

class CoverBot final : public FireBot
{
public:
    using FireBot::FireBot;
    ~CoverBot() override
    {
        for (DangerEventRecord& r : dangers)
            delete r.event;
        for (ContactRecord* c : contacts)
            delete c;
    }
    AiHandle getApproachEntry() override { return approach; }
    bool addPotentialObstacle(AiHandle h) override
    {
        obstacles.push_back(h);
        return true;
    }
    i32 getLinkValue() override { return link; }
    bool isModifierId(u32 id, u8 b) override
    {
        return ordered && b == orderBehaviour && std::find(orderObjects.begin(), orderObjects.end(), id) != orderObjects.end();
    }
    bool hasObstacle(AiHandle h) const { return std::find(obstacles.begin(), obstacles.end(), h) != obstacles.end(); }

    DangerEvent* addEvent(const Vec3& at, f32 value, f32 time, u8 flag = 1, f32 decay = 0.0f)
    {
        auto* e = new DangerEvent;
        e->position = at;
        e->values.fill(value);
        e->time = time;
        e->flag = flag;
        e->decay = decay;
        dangers.push_back({e, 0});
        return e;
    }

    AiHandle approach = NoAiHandle;
    std::vector<AiHandle> obstacles;
    i32 link = 0;
};

// A bot of side 1 in a vehicle at the origin, the side's unit grid and the side-0 object grid
// over [-512, 512]^2, and the units the test adds (filed in the grids by add).
class GridFixture : public FireFixture
{
protected:
    GridFixture()
    {
        world.grids = {&objects0, &units0, &objects1, &units1};
        cbot.vehicle = own.handle;
        cbot.side = 1;
    }
    // A unit of side 2 with Physical (radius) and, when it moves, Mobile components, filed in
    // the side's unit grid.
    FireEntry* unit(const Vec3& at, f32 radius, const Vec3* velocity, AiHandle* handle = nullptr)
    {
        targets.push_back(std::make_unique<Filed>());
        Filed& t = *targets.back();
        t->position = at;
        t->add<TestPhysical>(CSTHeavyArmour)->radius = radius;
        if (velocity) t->add<TestMobile>()->velocity = *velocity;
        units1.insertOrUpdate(t.handle);
        if (handle) *handle = t.handle;
        return t.entry;
    }

    AiObjectGrid objects0{0, 16, 16, -512.0f, -512.0f, 1024.0f, 1024.0f};
    AiObjectGrid units0{0, 16, 16, -512.0f, -512.0f, 1024.0f, 1024.0f};
    AiObjectGrid objects1{1, 16, 16, -512.0f, -512.0f, 1024.0f, 1024.0f};
    AiObjectGrid units1{1, 16, 16, -512.0f, -512.0f, 1024.0f, 1024.0f};
    CoverBot cbot;
};
} // namespace covertest
