// The land-vehicle drive with a goal behind the vehicle (a rectangle query, the room ahead and
// the potential obstacles along it) with 0, 10 and 50 obstacles around the vehicle, beside a
// plain steer straight at the goal (the side angle, reflected for a goal behind). And one tank
// drive-control update (2 tracks x 20 terrain normals) on the sample level's ground beside the
// same update on the flat null terrain.
#include "NullBot.h"
#include "SampleGround.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/LandVehicleDrive.h"
#include "ai/plan/VehicleDriveControl.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
struct BenchShape final : AiShapePart
{
    Vec3 getLocalOffset() override { return {}; }
    f32 getRadius() override { return radius; }
    f32 getOutline(std::vector<Vec2>&) override { return radius; }
    f32 radius = 1.0f;
};

struct BenchMotion final : AiMovementPart
{
    Vec3 getVelocity() override { return {0.0f, 0.0f, 1.0f}; }
    f32 getSpeed() override { return 1.0f; }
    f32 getCommandedSpeed() override { return 0.0f; }
    bool acceptsPosition(const Vec3&) override { return true; }
    u32 getMovementFlags() override { return 0; }
    i32 getSearchMap() override { return 0; }
    f32 getMovementValue() override { return 0.0f; }
    f32 getTurnRadius() override { return 6.0f; }
};

struct BenchView final : AiUnitEntry
{
    Vec3 getPosition() const override { return position; }
    Mat4 getTransform() const override
    {
        Mat4 m = Mat4::identity();
        m[3] = Vec4(position, 1.0f);
        return m;
    }
    AiShapePart* getShapePart() override { return &shape; }
    AiMovementPart* getMovementPart() override { return &motion; }
    Vec3 position;
    BenchShape shape;
    BenchMotion motion;
};

class BenchBot final : public aitest::NullBot
{
public:
    AiHandle getVehicleHandle() override { return vehicle; }
    void getPotentialObstacles(AiHandleList& out) override
    {
        out.insert(out.end(), obstacles.begin(), obstacles.end());
    }
    AiHandle vehicle = NoAiHandle;
    std::vector<AiHandle> obstacles;
};

// A 256 x 256 open map, a vehicle at its middle facing +z and obstacles scattered around it.
struct DriveScene
{
    explicit DriveScene(int obstacleCount)
    {
        createAiHandleTable();
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
        maps.addSearchType("Tank", 0, 0);
        SearchMap& map = *maps.getSearchMapEntry(0)->searchMap;
        for (i32 level = map.getMinLevel(); level <= map.getMaxLevel(); ++level)
        {
            map.getLevel(level)->makeUnique({0, 0, 0}, {0, 0, 0});
            map.getLevel(level)->compact({0, 0, 0}, {0, 0, 0});
        }
        maps.getStrategicMap(0)->buildStrategicMap();
        auto* own = new BenchView;
        own->position = {128.5f, 0.0f, 128.5f};
        vehicle = own;
        bot.vehicle = aiHandleTable()->insert(own);
        std::mt19937 random(7);
        std::uniform_real_distribution<f32> around(-20.0f, 20.0f);
        for (int i = 0; i < obstacleCount; ++i)
        {
            auto* o = new BenchView;
            o->position = {128.5f + around(random), 0.0f, 128.5f + around(random)};
            bot.obstacles.push_back(aiHandleTable()->insert(o));
        }
        move = new BAPAMoveToDirect(&bot, Vec3(128.5f, 0.0f, 100.0f), 0, 0, nullptr, 0, 1, false);
    }
    ~DriveScene()
    {
        deleteStatement(move);
        aiHandleTable()->release(bot.vehicle);
        for (AiHandle h : bot.obstacles)
            aiHandleTable()->release(h);
        destroyAiHandleTable();
    }

    SearchMapManager maps;
    BenchBot bot;
    BenchView* vehicle = nullptr;
    BAPAMoveToDirect* move = nullptr;
};

void BM_DriveLandVehicle(benchmark::State& state)
{
    DriveScene scene(int(state.range(0)));
    const Vec2 behind(0.1f, -0.995f);
    f32 drive = 0, steer = 0, motion = 0;
    for (auto _ : state)
    {
        scene.move->driveState = DMDrive;
        driveLandVehicle(&scene.bot, scene.vehicle, &behind, scene.move, &drive, &steer, &motion);
        benchmark::DoNotOptimize(steer);
    }
    state.counters["obstacles"] = f64(state.range(0));
    state.counters["state"] = f64(scene.move->driveState);
}
BENCHMARK(BM_DriveLandVehicle)->Arg(0)->Arg(10)->Arg(50);

// The plain alternative: steer straight at the goal, reflecting the side angle for a goal behind.
void BM_SteerStraightAtGoal(benchmark::State& state)
{
    DriveScene scene(0);
    const Vec2 behind(0.1f, -0.995f);
    for (auto _ : state)
    {
        const Mat4 m = scene.vehicle->getTransform();
        const Vec2 f(m[2].x, m[2].z);
        const Vec2 s(f.y, -f.x);
        f32 steer = 1.5707964f - std::acos(std::clamp(s.dot(behind), -1.0f, 1.0f));
        if (f.dot(behind) < 0.0f) steer = (steer > 0.0f ? 3.1415927f : -3.1415927f) - steer;
        benchmark::DoNotOptimize(steer);
    }
}
BENCHMARK(BM_SteerStraightAtGoal);

// One tank update at (268, 244) rolling at 5 along +z: the steering stays proportional, so
// both tracks sample the ground. Arg 1: the sample ground; 0: the null terrain.
void BM_TankDriveControl(benchmark::State& state)
{
    fillSigmoidCurve();
    RefPtr<IBase> ground(state.range(0) ? static_cast<IBase*>(new benchsample::SampleGround) : nullptr);
    geom::ScopedCurrentTerrain installed(ground.get());
    ControlInfoPlugIn plugIn;
    plugIn.driveTurnControl = PlayerInputMap(io::c_PIYaw);
    plugIn.driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
    AiControlInfoInstance control(nullptr, &plugIn);
    BenchView tank;
    tank.position = {268.0f, 0.0f, 244.0f};
    tank.shape.radius = 3.0f;
    io::PlayerInputSnapshot inputs;
    inputs.mappedMask = ~u64(0);
    const Vec2 ahead(0.0f, 1.0f);
    for (auto _ : state)
    {
        tankDriveControl(&tank, &control, &tank.motion, &tank.shape, inputs, &ahead, 10.0f, 1.0f, 0.2f, 1.0f,
                         30.0f);
        benchmark::DoNotOptimize(inputs.values[io::c_PIThrottle]);
    }
}
BENCHMARK(BM_TankDriveControl)->ArgName("sampleGround")->Arg(1)->Arg(0);
} // namespace

BENCHMARK_MAIN();
