// A bot of side 1 controlling a test vehicle for the reduced-detail move entries: a real AI
// unit on a 2 x 2 x 4 object with a physics node, its Mobile, Physical and ControlInfo
// plug-ins, a view of it whose soldier pose the test sets, ground that can slope and water,
// a search map, and the AI clock at a frame time of 0.05.
//
//   class MyTest : public lodtest::LodVehicleWorld {};
//   place({100, 0.75f, 100}, 1, 0);              // facing +x
//   entry.execute(move, &bot, &ok, &finished);   // then transform(), node->getRestCounter()
#pragma once

#include "AiGeometryTestSupport.h"
#include "PathfindingTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/MapPos.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "input/PlayerInputSnapshot.h"
#include "world/PhysicsInterfaces.h"

#include <cmath>
#include <deque>
#include <functional>
#include <vector>

namespace lodtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

constexpr f32 Lod = 0.75f;

// Ground rising by slope per unit of x from height base at x = 0; water at a set level.
class SlopeGround final : public geom::NullTerrain
{
public:
    float getHeight(float x, float) override { return base + slope * x; }
    float getHeightAndNormal(float x, float z, Vec3& normal) override
    {
        getNormal(x, z, normal);
        return getHeight(x, z);
    }
    void getNormal(float, float, Vec3& normal) override
    {
        const f32 len = std::sqrt(slope * slope + 1.0f);
        normal = Vec3(-slope / len, 1.0f / len, 0.0f);
    }
    f32 base = 0.0f;
    f32 slope = 0.0f;
};

// The bot's object as its side sees it, over a real unit, with the pose the test sets.
struct UnitView final : AiUnitEntry
{
    i32 getKind() const override { return 0; }
    i32 getSide() const override { return 1; }
    Vec3 getPosition() const override { return unit->getPosition(); }
    Mat4 getTransform() const override { return unit->getTransform(); }
    AiUnit* getUnit() const override { return unit; }
    i32 getPose() const override { return pose; }
    AiPlugInComponent* getComponent(i32 i) const override { return own()->getComponent(i); }
    AiShapePart* getShapePart() override { return own()->getShapePart(); }
    AiMovementPart* getMovementPart() override { return own()->getMovementPart(); }
    AiUnitEntry* own() const { return lookupAiHandle(unit->getEntry(1)); }

    AiUnit* unit = nullptr; // not owned
    i32 pose = AiSoldierPoseNone;
};

class LodBot final : public plantest::PlanBot
{
public:
    AiUnitList& collectNearbyObjects() override { return nearby; }
    u32 getRouteWaypointCount() override { return u32(route.size()); }
    i32 getRouteWaypointStart() override { return route.empty() ? -1 : 0; }
    MapPos* getRouteWaypoint(i32 i) override
    {
        return i >= 0 && size_t(i) < route.size() ? &route[size_t(i)] : nullptr;
    }
    f32 getDangerAll() override { return threat; }
    void requestPose(u32 pose) override { poses.push_back(pose); }

    AiUnitList nearby;
    std::deque<MapPos> route;
    f32 threat = 0.0f;
    std::vector<u32> poses;
};

// A bot at side 1 controlling a 2 x 2 x 4 object at (100, 0.75, 100) facing +z, with a Mobile
// plug-in (maxSpeed 20, turnRadius 5, lodHeight 0.75, search map 0) and an awake physics node,
// over a 256 x 256 search map of free cells but those the test blocks; frame time 0.05.
class LodVehicleWorld : public aitest::AiGeometryFixture
{
protected:
    LodVehicleWorld() : savedDimensions(searchMapDimensions()), savedRandom(globalRandomGenerator.getState())
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(maps.addSearchMap("Water", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps.addSearchType("Boat", 0, 0));
        fillMap();

        mobile = new MobilePlugIn;
        mobile->maxSpeed = 20.0f;
        mobile->turnRadius = 5.0f;
        mobile->vehicleNumber = 0;
        control = new ControlInfoPlugIn;
        control->driveTurnControl = PlayerInputMap(io::c_PIYaw);
        control->driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        vehicleTemplate.addPlugIn(new PhysicalPlugIn);
        vehicleTemplate.addPlugIn(mobile);
        vehicleTemplate.addPlugIn(control);

        body = object({100.0f, Lod, 100.0f}, {2.0f, 2.0f, 4.0f});
        node = new aitest::TestPhysicsNode;
        node->setOwner(body);
        body->setComponent(world::ComponentId::PhysicsNode, node);
        node->release();
        node->wakeUp();
        unit = attach(vehicleTemplate, body, 1);
        view = new UnitView;
        view->unit = unit;
        bot.vehicle = aiHandleTable()->insert(view);
        bot.getInputs().mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);

        IAIMain* ai = aiMainInterface();
        EXPECT_NE(ai, nullptr);
        if (ai) ai->advanceClock(0.05f);
    }
    ~LodVehicleWorld() override
    {
        aiHandleTable()->release(bot.vehicle);
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
        globalRandomGenerator.setState(savedRandom);
    }

    // Puts the object at p facing the horizontal direction (x, z).
    void place(const Vec3& p, f32 x = 0.0f, f32 z = 1.0f)
    {
        const f32 len = std::sqrt(x * x + z * z);
        Mat4 m = Mat4::identity();
        m[0] = Vec4(z / len, 0.0f, -x / len, 0.0f);
        m[2] = Vec4(x / len, 0.0f, z / len, 0.0f);
        m[3] = Vec4(p, 1.0f);
        body->setAbsoluteMatrix(m);
    }
    Mat4 transform() const { return unit->getTransform(); }
    Vec3 position() const { return unit->getPosition(); }
    Vec3 forward() const { return transform()[2].xyz(); }
    Vec3 up() const { return transform()[1].xyz(); }
    void block(const std::function<bool(i32, i32)>& blocked)
    {
        isBlocked = blocked;
        fillMap();
    }
    void setInputs(f32 value)
    {
        for (f32& v : bot.getInputs().values)
            v = value;
    }
    f32 input(io::PlayerInputId id) { return bot.getInputs().values[id]; }
    SearchMapManager maps;
    AITemplate vehicleTemplate{"lodvehicle"};
    MobilePlugIn* mobile;       // owned by the template
    ControlInfoPlugIn* control; // owned by the template
    world::IObject* body;
    aitest::TestPhysicsNode* node; // owned by the body
    AiUnit* unit;
    UnitView* view; // owned by the handle table
    LodBot bot;
    RefPtr<SlopeGround> slopeGround{new SlopeGround};
    geom::ScopedCurrentTerrain installedSlope{slopeGround.get()};

private:
    // Every cell set anew: blocked or free.
    void fillMap()
    {
        SearchMap& map = *maps.getSearchMapEntry(0)->searchMap;
        pathtest::fillPyramid(map, isBlocked);
        for (i32 level = map.getMinLevel(); level <= map.getMaxLevel(); ++level)
        {
            for (i32 z = 0; z < 256; ++z)
                for (i32 x = 0; x < 256; ++x)
                    map.getLevel(level)->set({x, 0, z}, isBlocked(x, z) ? 1 : 0);
            map.getLevel(level)->compact({0, 0, 0}, {0, 0, 0});
        }
        maps.getStrategicMap(0)->buildStrategicMap();
    }
    std::function<bool(i32, i32)> isBlocked = [](i32, i32) { return false; };
    SearchMapDimensions savedDimensions;
    i32 savedRandom;
};
} // namespace lodtest
