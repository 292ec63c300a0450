// Doubles for the move actions, drive routine and soldier entries: a view of an object with
// shape and movement parts the test sets, a bot whose route the test scripts, and a fixture
// with a small hand-made search map (256 x 256 cells of 1.0; the test blocks cells).
#pragma once

#include "PathfindingTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/MapPos.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/plan/BAPMoveActions.h"

#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace movetest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

struct MoveShape final : AiShapePart
{
    Vec3 getLocalOffset() override { return {}; }
    f32 getRadius() override { return radius; }
    f32 getOutline(std::vector<Vec2>&) override { return radius; }
    void getLocalBox(Vec3& min, Vec3& max) override
    {
        min = boxMin;
        max = boxMax;
    }
    f32 radius = 1.0f;
    Vec3 boxMin{-1.5f, 0.0f, -3.0f};
    Vec3 boxMax{1.5f, 2.0f, 3.0f};
};

struct MoveMotion final : AiMovementPart
{
    Vec3 getVelocity() override { return velocity; }
    f32 getSpeed() override { return velocity.length(); }
    f32 getCommandedSpeed() override { return 0.0f; }
    bool acceptsPosition(const Vec3&) override { return false; }
    u32 getMovementFlags() override { return 0; }
    i32 getSearchMap() override { return 0; }
    f32 getMovementValue() override { return 0.0f; }
    f32 getMaxSpeed() override { return maxSpeed; }
    f32 getTurnRadius() override { return turnRadius; }
    bool getLastValidPosition(Vec3& out) override
    {
        if (hasLastValid) out = lastValid;
        return hasLastValid;
    }
    Vec3 velocity;
    f32 maxSpeed = 4.0f;
    f32 turnRadius = 5.0f;
    Vec3 getRotationVelocity() override { return rotationVelocity; }
    bool hasLastValid = false;
    Vec3 lastValid;
    Vec3 rotationVelocity;
};

// An object at a position facing along axes' row 2 (+z by default), own side (resolved).
struct MoveView final : AiUnitEntry
{
    i32 getKind() const override { return 0; }
    Vec3 getPosition() const override { return position; }
    Mat4 getTransform() const override
    {
        Mat4 m = axes;
        m[3] = Vec4(position, 1.0f);
        return m;
    }
    AiShapePart* getShapePart() override { return hasShape ? &shape : nullptr; }
    AiMovementPart* getMovementPart() override { return hasMotion ? &motion : nullptr; }
    i32 getPose() const override { return pose; }
    AiUnit* getUnit() const override { return unit; }
    // Faces the horizontal direction (x, z).
    void face(f32 x, f32 z)
    {
        const f32 len = std::sqrt(x * x + z * z);
        axes = Mat4::identity();
        axes[2] = Vec4(x / len, 0.0f, z / len, 0.0f);
        axes[0] = Vec4(z / len, 0.0f, -x / len, 0.0f);
    }

    Vec3 position;
    Mat4 axes = Mat4::identity();
    MoveShape shape;
    MoveMotion motion;
    bool hasShape = true;
    bool hasMotion = true;
    i32 pose = 0;
    AiUnit* unit = nullptr; // not owned
};

// A bot whose route requests are recorded and whose route is the waypoint list the test gives.
class RouteBot : public plantest::PlanBot
{
public:
    struct Request
    {
        Vec3 target;
        u32 kind;
        f32 radius;
    };
    bool requestRoute(const Vec3* target, u32 kind, f32 radius) override
    {
        requests.push_back({*target, kind, radius});
        destination = Vec2(target->x, target->z);
        return acceptRequests;
    }
    bool advanceRoute() override
    {
        ++advances;
        return false;
    }
    bool followRoute(bool* onLastLeg, MapPos* waypoint) override
    {
        *onLastLeg = isOnLastLeg();
        if (route.empty()) return false;
        *waypoint = route.front();
        return true;
    }
    bool isOnLastLeg() override { return route.size() == 1; }
    Vec2* getRouteTarget() override { return &destination; }
    f32 getVehicleRadius() override { return waypointRadius; }
    f32 getDangerAll() override { return threat; }
    void getPotentialObstacles(AiHandleList& out) override
    {
        out.insert(out.end(), obstacles.begin(), obstacles.end());
    }
    void requestPose(u32 pose) override { poses.push_back(pose); }
    f32 setSenseValue(f32 value) override { return senseValue = value; }

    std::vector<Request> requests;
    bool acceptRequests = true;
    std::deque<MapPos> route;
    Vec2 destination;
    i32 advances = 0;
    f32 waypointRadius = 0.5f;
    f32 threat = 0.0f;
    std::vector<AiHandle> obstacles;
    std::vector<u32> poses;
    f32 senseValue = 0.5f;
};

// What an entry answered for one update, from the flags the caller passed.
struct EntryStep
{
    bool handled, ok, finished;
};
inline EntryStep runEntry(BAPInterpreterEntry& entry, BAPStatement* statement, IBot* bot, bool ok = true,
                          bool finished = false)
{
    EntryStep s{};
    s.ok = ok;
    s.finished = finished;
    s.handled = entry.execute(statement, bot, &s.ok, &s.finished);
    return s;
}

// A bot controlling a view over a 256 x 256 search map of free cells but those the test
// blocks; the shared generator is put back afterwards.
class MoveFixture : public aitest::AiFixture
{
protected:
    // bits: the map's cells per side are 1 << bits (all free beyond the first 256 x 256).
    explicit MoveFixture(i32 bits = 8)
        : savedDimensions(searchMapDimensions()), savedRandom(globalRandomGenerator.getState())
    {
        setSearchMapDimensionBits(bits, 32, bits);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps.addSearchType("Soldier", 0, 0));
        fill();
        own = addView({100.5f, 0.0f, 100.5f});
        bot.vehicle = handles.front();
    }
    ~MoveFixture() override
    {
        for (AiHandle h : handles)
            aiHandleTable()->release(h);
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
        globalRandomGenerator.setState(savedRandom);
    }
    // Blocks the cells and rebuilds the map.
    void block(const std::function<bool(i32, i32)>& blocked)
    {
        isBlocked = blocked;
        fill();
    }
    MoveView* addView(const Vec3& position)
    {
        auto* view = new MoveView;
        view->position = position;
        lastHandle = aiHandleTable()->insert(view);
        handles.push_back(lastHandle);
        return view;
    }

    SearchMapManager maps;
    RouteBot bot;
    MoveView* own = nullptr;
    AiHandle lastHandle = NoAiHandle;
    std::vector<AiHandle> handles;

private:
    void fill()
    {
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, isBlocked);
        maps.getStrategicMap(0)->buildStrategicMap();
    }
    std::function<bool(i32, i32)> isBlocked = [](i32, i32) { return false; };
    SearchMapDimensions savedDimensions;
    i32 savedRandom;
};

// A move statement of the direction type heading for a fixed goal; no plan builds one.
class DirectionStatement final : public BAPAMoveToBase
{
public:
    DirectionStatement(const bool* finish, const Vec2& goal)
        : BAPAMoveToBase(Vec3(), 0, 0, new plantest::AnswerCondition(finish), 0, 1), goal(goal)
    {
    }
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    const Vec2* getTarget2d() override { return &goal; }
    const Vec2* getTargetArea(Vec2*, Vec2*, IBot*) override { return &goal; }
    const Vec2* getWaypoint(bool* valid) override
    {
        *valid = true;
        return &goal;
    }
    f32 getArrivalRadius() override { return 0.5f; }
    bool updatePath(IBot*, bool) override { return false; }
    bool usesPathFinding() override { return true; }
    Vec2 goal;
};

// A vehicle at (110, 90) facing +z whose ControlInfo steers with PIYaw and drives with
// PIThrottle, driven by a bot that drives every input; the test presets the inputs to Unset
// and sees which the entry wrote.
class DrivenVehicleFixture : public MoveFixture
{
protected:
    static constexpr f32 Unset = 0.7f;

    DrivenVehicleFixture()
    {
        controlPlugIn = new ControlInfoPlugIn;
        controlPlugIn->driveTurnControl = PlayerInputMap(io::c_PIYaw);
        controlPlugIn->driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        vehicleTemplate.addPlugIn(controlPlugIn);
        unit = AiUnitFactory::create(&vehicleTemplate, 0, nullptr);
        own->unit = unit;
        bot.getInputs().mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);
        bot.waypointRadius = 0.5f;
        own->position = {110.0f, 0.0f, 90.0f};
    }
    ~DrivenVehicleFixture() override { unit->release(); }
    void preset()
    {
        for (f32& v : bot.getInputs().values)
            v = Unset;
    }
    f32 input(io::PlayerInputId id) { return bot.getInputs().values[id]; }
    bool untouched()
    {
        for (f32 v : bot.getInputs().values)
            if (v != Unset) return false;
        return true;
    }

    AITemplate vehicleTemplate{"vehicle"};
    ControlInfoPlugIn* controlPlugIn; // owned by the template
    AiUnit* unit;
};
} // namespace movetest
