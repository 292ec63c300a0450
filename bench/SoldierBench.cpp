// A hundred sample soldiers walking and turning on the sample level's ground (its height
// map, 512 m square): each simulation step hands every soldier its input (throttle and a
// turn), runs the physics pass and the soldiers' animation and body updates. Beside it the
// plain alternative: a hundred bodies of the same shape and physics that are only pushed
// along, so the physics pass alone. Both report microseconds per soldier per step.
#include "BenchUserFolder.h"
#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "game/classes/KVClassModule.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationModule.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/TerrainCell.h"
#include "input/PlayerInputSnapshot.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/IoStartup.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "support/TestPaths.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/VehiclePhysicsModule.h"

#include "SampleGround.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace vesk::tyr3;
using benchsample::CollisionPoints;
using benchsample::SampleGround;

namespace
{
constexpr int SoldierCount = 100;
constexpr float Step = 1.0f / 30.0f;
io::Console& benchConsole()
{
    static io::Console console;
    return console;
}

void line(const std::string& text)
{
    std::string result;
    benchConsole().executeLine(text, result, io::ConsoleAccess::Total);
}

// The world with physics, the animation and game class modules, the soldier states, a
// soldier template and a plain body template, once per process.
void startSoldierWorld()
{
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(io::ioCoreModule());
        registry.registerModule(io::ioClassModule());
        registry.registerModule(world::worldModule());
        registry.registerModule(world::worldTemplatesModule());
        registry.registerModule(world::worldConsoleModule());
        registry.registerModule(world::physics::physicsModule());
        registry.registerModule(world::vehiclePhysicsModule());
        registry.registerModule(geom::animationModule());
        registry.registerModule(kv::game::kvClassModule());
        registry.createSingletons();
        io::currentConsole = &benchConsole();
        io::mainConsole = &benchConsole();
        world::worldModule()->init();
        world::worldTemplatesModule()->init();
        world::worldConsoleModule()->init();
        world::physics::physicsModule()->init();
        world::vehiclePhysicsModule()->init();
        geom::animationModule()->init();
        kv::game::kvClassModule()->init();
        io::defineIoConsoleConstants();

        RefPtr<io::FileManager> files(registry.create<io::FileManager>(io::FileManager::ClassId));
        RefPtr<io::Win32FileSystem> root(registry.create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        root->setBaseDirectory(KV_DATA_DIR);
        root->setUserDirectory(benchsupport::benchUserFolder());
        files->setRoot(root.get());
        io::setFileManager(files.get());
        io::setScriptFileRunner(&io::runScriptFileThroughFileManager);
        geom::AnimationStateMachine::init();
        std::string result;
        benchConsole().run("Animations/Soldier/SoldierStates.con", io::ScriptArguments{}, result);
        for (const char* l : {"ObjectTemplate.create SimpleObject bench_part",
                              "ObjectTemplate.create SimpleObject bench_body",
                              "ObjectTemplate.hasMobilePhysics 1",
                              "ObjectTemplate.hasCollisionPhysics 1",
                              "ObjectTemplate.hasResponsePhysics 1",
                              "ObjectTemplate.create KVSoldier bench_soldier",
                              "ObjectTemplate.hasMobilePhysics 1",
                              "ObjectTemplate.hasCollisionPhysics 1",
                              "ObjectTemplate.hasResponsePhysics 1",
                              "ObjectTemplate.createSkeleton Animations/Soldier/Soldier.ske",
                              "ObjectTemplate.addTemplate bench_part",
                              "ObjectTemplate.bindToSkeletonPart Bip01_Head 0",
                              "ObjectTemplate.addTemplate bench_part",
                              "ObjectTemplate.bindToSkeletonPart Bip01_L_Calf 0",
                              "ObjectTemplate.addTemplate bench_part",
                              "ObjectTemplate.bindToSkeletonPart Bip01_R_Calf 0",
                              "ObjectTemplate.setAnimationState 0 Lb_Stand",
                              "ObjectTemplate.setAnimationState 1 Ub_StandAim",
                              "ObjectTemplate.setTurnLeftRightAngle 60 60",
                              "ObjectTemplate.setPointUpDownAngle 80 80"})
            line(l);
        auto* ground = new SampleGround;
        geom::setCurrentTerrain(ground);
        ground->release();
        return true;
    }();
    (void)started;
}

// A hundred objects of the template on a 10 x 10 grid in the middle of the level, standing
// on the ground.
std::vector<world::IObject*> placeOnGround(const char* templateName)
{
    std::vector<world::IObject*> out;
    world::IObjectTemplate* t = world::objectTemplateManager()->findTemplate(templateName);
    geom::ITerrain& ground = geom::currentTerrainInterface();
    for (int i = 0; i < SoldierCount; ++i)
    {
        world::IObject* o = t ? t->createObject() : nullptr;
        if (!o) break;
        auto* feet = CollisionPoints::soldierFeet();
        o->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(feet));
        feet->release();
        const float x = 200.0f + float(i % 10) * 8.0f, z = 200.0f + float(i / 10) * 8.0f;
        o->setAbsolutePosition(Vec3(x, ground.getHeight(x, z) + 0.9f, z));
        o->init();
        out.push_back(o);
    }
    return out;
}

void clearWorld()
{
    if (world::IObjectManager* m = world::objectManager()) m->removeAllObjects();
}

void reportPerSoldierStep(benchmark::State& state)
{
    state.counters["us_per_soldier_step"] = benchmark::Counter(
        double(state.iterations()) * SoldierCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

void BM_Soldiers_WalkAndTurn(benchmark::State& state)
{
    startSoldierWorld();
    std::vector<world::IObject*> soldiers = placeOnGround("bench_soldier");
    io::PlayerInputSnapshot input;
    input.mappedMask = (u64(1) << 3) | (u64(1) << 4);
    input.values[3] = 1.0f; // throttle
    input.values[4] = 0.5f; // turn
    for (auto _ : state)
    {
        for (world::IObject* o : soldiers)
            o->handleInput(nullptr, &input, Step);
        world::physics::runPhysicsPass(Step);
        for (world::IObject* o : soldiers)
        {
            o->frameUpdate(Step);
            o->prepareDraw(Step, 0.0f);
        }
    }
    reportPerSoldierStep(state);
    clearWorld();
}
BENCHMARK(BM_Soldiers_WalkAndTurn)->Unit(benchmark::kMicrosecond);

// The plain alternative: the same bodies pushed along by their velocity, physics only.
void BM_Soldiers_PhysicsOnlyBodies(benchmark::State& state)
{
    startSoldierWorld();
    std::vector<world::IObject*> bodies = placeOnGround("bench_body");
    for (auto _ : state)
    {
        for (world::IObject* o : bodies)
            if (world::IPhysicsNode* node = world::physics::physicsNodeOf(o))
            {
                const Vec3 v = node->getVelocity();
                node->setVelocity(Vec3(0.0f, v.y, 2.0f));
                node->wakeUp();
            }
        world::physics::runPhysicsPass(Step);
    }
    reportPerSoldierStep(state);
    clearWorld();
}
BENCHMARK(BM_Soldiers_PhysicsOnlyBodies)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
