// The game server's simulation frame on the sample level's ground: 64 players, each walking
// a sample soldier, queue one input a frame (throttle and a turn, every fourth holding
// fire); the frame takes the inputs through the players' queues and actions, steps the world
// and runs the players' tree passes. Beside it the plain alternative: the same soldiers
// handed the same input directly, then the world's physics pass. Both in microseconds per
// frame.
#include "ServerTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/classes/KVClassModule.h"
#include "geom/animation/AnimationModule.h"
#include "geom/animation/AnimationStateMachine.h"
#include "input/PlayerInputSnapshot.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/VehiclePhysicsModule.h"

#include "SampleGround.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
constexpr int PlayerCount = 64;
constexpr f32 Tick = 1.0f / 30.0f;

// The physics, animation and game classes beside the fixture's world, with their singletons.
void startSoldierModules()
{
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        for (ClassModule* m : {world::physics::physicsModule(), world::vehiclePhysicsModule(),
                               geom::animationModule(), static_cast<ClassModule*>(kv::game::kvClassModule())})
        {
            registry.registerModule(m);
            std::vector<SingletonListEntry> singletons;
            m->getSingletonList(singletons);
            for (const SingletonListEntry& s : singletons)
                registry.setSingletonClass(s.name, s.classId);
            m->init();
        }
        geom::AnimationStateMachine::init();
        return true;
    }();
    (void)started;
}

// The fixture's server with 64 players in sample soldiers on the sample ground.
class FrameBenchServer final : public servertest::ServerFixture
{
public:
    FrameBenchServer()
    {
        startSoldierModules();
        RefPtr<io::FileManager> files(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
        RefPtr<io::Win32FileSystem> root(classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        root->setBaseDirectory(KV_DATA_DIR);
        files->setRoot(root.get());
        io::setFileManager(files.get());
        std::string result;
        console.run("Animations/Soldier/SoldierStates.con", io::ScriptArguments{}, result);
        for (const char* l : {"ObjectTemplate.create Camera bench_eye", "ObjectTemplate.create SimpleObject bench_part",
                              "ObjectTemplate.create KVSoldier bench_soldier", "ObjectTemplate.hasMobilePhysics 1",
                              "ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.hasResponsePhysics 1",
                              "ObjectTemplate.createSkeleton Animations/Soldier/Soldier.ske",
                              "ObjectTemplate.addTemplate bench_part",
                              "ObjectTemplate.bindToSkeletonPart Bip01_Head 0",
                              "ObjectTemplate.addTemplate bench_eye",
                              "ObjectTemplate.setAnimationState 0 Lb_Stand",
                              "ObjectTemplate.setAnimationState 1 Ub_StandAim",
                              "ObjectTemplate.setTurnLeftRightAngle 60 60",
                              "ObjectTemplate.setPointUpDownAngle 80 80"})
            line(l);
        auto* ground = new benchsample::SampleGround;
        geom::setCurrentTerrain(ground);
        ground->release();
        server->setMaxNrOfPlayers(PlayerCount);
        server->setServerGameMode(kv::session::GameServer::HostingGameMode);
        server->setGameState(kv::game::GameState::Playing);
        world::IObjectTemplate* t = templates().findTemplate("bench_soldier");
        for (int i = 0; i < PlayerCount && t; ++i)
        {
            KVPlayer* p = player(server->createPlayer("Bench" + std::to_string(i), 1 + i % 2, nullptr, Vec3(), false));
            world::IObject* soldier = t->createObject();
            if (!p || !soldier) break;
            auto* feet = new benchsample::Feet;
            soldier->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(feet));
            feet->release();
            const f32 x = 200.0f + f32(i % 8) * 8.0f, z = 200.0f + f32(i / 8) * 8.0f;
            soldier->setAbsolutePosition(Vec3(x, geom::currentTerrainInterface().getHeight(x, z) + 0.9f, z));
            soldier->init();
            server->enterVehicle(p, soldier, 0);
            p->setSecondaryObject(soldier);
            p->setAlive(true);
            ids.push_back(p->getPlayerId());
            if (soldiers.empty()) start = *soldier->getAbsolutePosition();
            soldiers.push_back(soldier);
            inputs.push_back(walking(i % 4 == 0));
        }
    }
    ~FrameBenchServer() override { geom::setCurrentTerrain(nullptr); }
    void TestBody() override {}

    static io::PlayerInputSnapshot walking(bool firing)
    {
        io::PlayerInputSnapshot input;
        input.mappedMask = (u64(1) << io::c_PIThrottle) | (u64(1) << io::c_PIMouseLookX) | (u64(1) << io::c_PIFire);
        input.values[io::c_PIThrottle] = 1.0f;
        input.values[io::c_PIMouseLookX] = 0.5f;
        input.values[io::c_PIFire] = firing ? 1.0f : 0.0f;
        return input;
    }

    std::vector<i32> ids;
    std::vector<world::IObject*> soldiers;
    std::vector<io::PlayerInputSnapshot> inputs;
    Vec3 start;
    kv::session::GameServer* game() { return server; }
};

void reportPerFrame(benchmark::State& state, std::size_t players)
{
    state.counters["players"] = double(players);
    state.counters["us_per_frame"] = benchmark::Counter(double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}

void BM_ServerFrame_QueuedInputs(benchmark::State& state)
{
    FrameBenchServer bench;
    kv::session::GameServer* server = bench.game();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < bench.ids.size(); ++i)
            server->addPlayerInput(bench.ids[i], bench.inputs[i]);
        server->applyBufferedInputs(1);
        for (auto& [id, queue] : server->getPlayerInputQueues())
            if (queue) queue->clear();
        server->simulateFrame(Tick);
    }
    reportPerFrame(state, bench.soldiers.size());
    // The players who drive their soldiers, and how far the first soldier walked.
    int seated = 0;
    for (std::size_t i = 0; i < bench.ids.size(); ++i)
        seated += KVPlayer::from(server->getPlayer(bench.ids[i]))->getVehicle() == bench.soldiers[i] ? 1 : 0;
    state.counters["seated"] = seated;
    state.counters["walked_m"] = (*bench.soldiers[0]->getAbsolutePosition() - bench.start).length();
}
BENCHMARK(BM_ServerFrame_QueuedInputs)->Unit(benchmark::kMicrosecond);

// The plain alternative: each soldier handed its input, then the physics pass.
void BM_ServerFrame_DirectInputsAndPhysics(benchmark::State& state)
{
    FrameBenchServer bench;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < bench.soldiers.size(); ++i)
            bench.soldiers[i]->handleInput(nullptr, &bench.inputs[i], Tick);
        world::physics::runPhysicsPass(Tick);
    }
    reportPerFrame(state, bench.soldiers.size());
    state.counters["walked_m"] = (*bench.soldiers[0]->getAbsolutePosition() - bench.start).length();
}
BENCHMARK(BM_ServerFrame_DirectInputsAndPhysics)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
