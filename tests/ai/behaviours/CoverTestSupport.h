// Test doubles of the avoidance, roam and take-cover behaviours' tests: builders that record
// what they are handed, a bot with an approach entry, potential obstacles, danger events and
// contacts, and a fixture of small object grids around a bot of side 1.
#pragma once

#include "FireTestSupport.h"

#include "AIInterfaces/ICoverPlanBuilder.h"
#include "AIInterfaces/IRoamPlanBuilder.h"
#include "PathfindingTestSupport.h"

#include "ai/AiCoverInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/pathfinding/SearchMapManager.h"

#include <algorithm>
#include <functional>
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

class CoverBot final : public firetest::FireBot
{
public:
    using firetest::FireBot::FireBot;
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

// A cover part: its value and the faces of its AI mesh.
class TestCover final : public AiCoverComponentBase
{
public:
    explicit TestCover(AiUnitEntry* e) : AiCoverComponentBase(e) {}
    void update(f32) override {}
    f32 getCoverValue() const override { return value; }
    u32 getFaceCount() const override { return u32(centres.size()); }
    Vec3 getFaceCentre(u32 i) const override { return i < centres.size() ? centres[i] : Vec3(); }
    Vec3 getFaceNormal(u32 i) const override { return i < normals.size() ? normals[i] : Vec3(); }
    f32 value = 1.0f;
    std::vector<Vec3> centres, normals;
};

// A bot of side 1 standing at (100, 0, 100) in a 2 x 2 x 2 vehicle of search type 0 over a
// 256 x 256 search map of free cells of 1.0 but those the test blocks, the cover objects the
// test adds (4 x 2 x 4, radius 2) and the threats it remembers.
class CoverFixture : public GridFixture
{
protected:
    CoverFixture() : savedDimensions(searchMapDimensions())
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps.addSearchType("Soldier", 0, 0));
        block([](i32, i32) { return false; });
        own->position = Vec3(100.0f, 0.0f, 100.0f);
        TestPhysical* physical = own->get<TestPhysical>();
        physical->box.min = Vec3(-1.0f, 0.0f, -1.0f);
        physical->box.max = Vec3(1.0f, 2.0f, 1.0f);
        fillRiseCurve();
        fillSigmoidCurve();
    }
    ~CoverFixture() override
    {
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
    }
    void block(const std::function<bool(i32, i32)>& blocked)
    {
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, blocked);
        maps.getStrategicMap(0)->buildStrategicMap();
    }
    // A cover object the world offers as a candidate, with the faces given.
    FireEntry* coverAt(const Vec3& at, f32 value, AiHandle* handle = nullptr, u32 faces = 0)
    {
        targets.push_back(std::make_unique<Filed>());
        Filed& t = *targets.back();
        t->position = at;
        t->side = 0;
        TestPhysical* physical = t->add<TestPhysical>(CSTInfantry);
        physical->radius = 2.0f;
        physical->box.min = Vec3(-2.0f, 0.0f, -2.0f);
        physical->box.max = Vec3(2.0f, 2.0f, 2.0f);
        TestCover* part = t->add<TestCover>();
        part->value = value;
        for (u32 i = 0; i < faces; ++i)
        {
            part->centres.push_back(Vec3(0.0f, 1.0f, 2.0f));
            part->normals.push_back(Vec3(0.0f, 0.0f, -1.0f));
        }
        world.covers.push_back(t.handle);
        if (handle) *handle = t.handle;
        return t.entry;
    }
    // A hostile soldier of side 2 the bot remembers, of the strength against every type.
    FireEntry* threatAt(const Vec3& at, f32 strength, AiHandle* handle = nullptr)
    {
        AiHandle h;
        FireEntry* e = unit(at, 0.5f, nullptr, &h);
        e->add<TestUnit>()->strengths.fill(strength);
        cbot.remember(h, at);
        if (handle) *handle = h;
        return e;
    }

    SearchMapManager maps;
    RecordingCoverBuilder builder;

private:
    SearchMapDimensions savedDimensions;
};
} // namespace covertest
