// The game server's frame at its most players (32, the server's cap) on the sample level's
// ground: 32 test clients joined over loopback, each player walking a sample soldier and
// turning, every fourth holding fire with the sample kit's rifle and every fourth driving
// the sample level's tank in a circle; the actions reach the players' queues as the clients' arrive, and the whole
// server frame runs (inputs, simulation, state changes, one ghost packet per client).
// Paced at 30 frames a second, as the dedicated server runs: the counters give the
// server's time per frame, its share of a core at 30 frames a second, the bytes each client
// receives per second, how far the first soldier walked and the first tank drove, how
// many players moved and how many bullets the firing players launched.
// Beside it the plain alternative: the same soldiers and tanks handed the same input
// directly, then the physics pass, with no client. And the same frame with every player a
// bot whose input record the AI writes: the AI's update (morale and the bots' inputs to
// their players) runs in the server's frame, and its own share is timed apart.
// With 64 players: the frame of 64 players fed their inputs through their queues (no AI),
// beside the same frame with 64 bots of the sample level's AI (sensing, memory, path search,
// decisions and plans), its AI update timed inside the frame, in ms per frame and as a share
// of the 33 ms frame (the goal: at most a quarter).
// And 64 fighting bots: two teams of 32 facing each other across the yard, 40 m apart, every
// eighth soldier with the medic kit: fire plans, cover searches and medics at work, beside the
// same 64 players at the same places fed their inputs without the AI.
#include "BenchUserFolder.h"
#include "LoopbackClientGroup.h"
#include "ServerTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIModule.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BehaviourSelector.h"
#include "ai/LODManager.h"
#include "ai/BotManager.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/PlayerActionQueue.h"
#include "game/classes/KVClassModule.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/networkables/NetworkableMath.h"
#include "game/networkables/SoldierNetworkable.h"
#include "net/replication/GhostSection.h"
#include "world/IArmor.h"
#include "geom/animation/AnimationModule.h"
#include "geom/animation/AnimationStateMachine.h"
#include "input/PlayerInputSnapshot.h"
#include "io/FileManager.h"
#include "io/IoStartup.h"
#include "io/NetworkSettings.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "net/SocketLayer.h"
#include "net/replication/ClientFrameStep.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/server/ServerRuleHooks.h"
#include "world/IObjectManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"
#include "world/physics/VehiclePhysicsModule.h"

#include "SampleGround.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// The server's cap on players (GameServer::setMaxNrOfPlayers).
constexpr int PlayerCount = 32;
constexpr f32 Tick = 1.0f / 30.0f;

// Which players drive a tank (one in four) and which hold fire (another one in four).
bool drives(std::size_t player)
{
    return player % 4 == 2;
}
bool fires(std::size_t player)
{
    return player % 4 == 0;
}

// Point boxes for the sample tank's meshes: its hull and its wheels.
class TankBoxes final : public world::IGeometrySource
{
public:
    bool attachGeometry(world::IObject* o, const std::string& name) override
    {
        if (name != "Tank" && name != "TankWheel") return false;
        auto* box = benchsample::CollisionPoints::box(name == "Tank" ? Vec3(1.5f, 0.4f, 3.4f)
                                                                     : Vec3(0.15f, 0.35f, 0.35f));
        o->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(box));
        box->release();
        return true;
    }
};

// The AI's hooks with its update timed: every call goes to the hooks installed before.
class TimedAiHooks final : public kv::session::ServerRuleHooks
{
public:
    using Hooks = kv::session::ServerRuleHooks;
    TimedAiHooks() : inner(kv::session::serverRuleHooks()) {}

    bool aiActive() override { return inner.aiActive(); }
    void updateAI(f32 frameTime) override
    {
        const f64 t0 = getTime();
        inner.updateAI(frameTime);
        seconds += getTime() - t0;
    }
    void playerLeaving(IPlayer* p) override { inner.playerLeaving(p); }
    void botSpawned(i32 id) override { inner.botSpawned(id); }
    void botEntered(i32 id) override { inner.botEntered(id); }
    void botLeftVehicle(i32 id, world::IObject* v) override { inner.botLeftVehicle(id, v); }
    void botDied(i32 id) override { inner.botDied(id); }
    void removeBot(i32 id) override { inner.removeBot(id); }
    bool godMode() override { return inner.godMode(); }
    void hitReported(world::IObject* t, f32 d, i32 a, i32 w, const Vec3& at) override
    {
        inner.hitReported(t, d, a, w, at);
    }
    world::IObject* vehicleForBot(IPlayer* bot) override { return inner.vehicleForBot(bot); }
    void giveSeatToHuman(IPlayer* human, IPlayer* bot) override { inner.giveSeatToHuman(human, bot); }
    bool botInput(i32 id, io::PlayerInputSnapshot& out) override { return inner.botInput(id, out); }
    i32 wantedBotCount() override { return inner.wantedBotCount(); }
    i32 runningBotCount() override { return inner.runningBotCount(); }
    bool spawnBot(i32 team) override { return inner.spawnBot(team); }
    void addBot(IPlayer* bot, i32 team, const std::string& name) override { inner.addBot(bot, team, name); }
    void roundRestarted() override { inner.roundRestarted(); }
    void projectileHit(world::IObject* p, world::IObject* struck) override { inner.projectileHit(p, struck); }
    void playerKilled(world::IObject* victim, i32 killer, i32 weapon) override
    {
        inner.playerKilled(victim, killer, weapon);
    }
    void radioMessageSent(i32 id, i32 team, u16 message, const Vec3& origin, bool whole) override
    {
        inner.radioMessageSent(id, team, message, origin, whole);
    }
    std::vector<kv::session::ControlPointState> controlPoints() override { return inner.controlPoints(); }
    void heldAreaValues(u32& team1, u32& team2) override { inner.heldAreaValues(team1, team2); }
    kv::session::EntryPointSearch findEntryPoint(i32 team, const Vec3& at, f32 radius) override
    {
        return inner.findEntryPoint(team, at, radius);
    }
    kv::session::EntryPointSearch findEntryPointForPlayer(i32 team, const Vec3& at) override
    {
        return inner.findEntryPointForPlayer(team, at);
    }
    world::IObject* relatedObject(world::IObject* o) override { return inner.relatedObject(o); }
    bool grantsRemoteView(world::IObject* v) override { return inner.grantsRemoteView(v); }

    f64 seconds = 0.0; // spent in the AI's update

private:
    Hooks& inner;
};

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
        // The world's physics singletons were made before the physics classes came: without
        // them the physics pass steps nothing.
        using namespace world::physics;
        if (!physicsSystem()) registry.setSingletonClass("BasicPhysicsSystem", PhysicsClass::PhysicsSystem);
        if (!physicsNodeManager()) registry.setSingletonClass("PhysicsNodeManager", PhysicsClass::PhysicsNodeManager);
        if (!responsePhysicsManager())
            registry.setSingletonClass("ResponsePhysicsManager", PhysicsClass::ResponsePhysicsManager);
        geom::AnimationStateMachine::init();
        registry.registerModule(world::networkableModule());
        world::networkableModule()->init();
        return true;
    }();
    classRegistry().setSingletonClass("NetworkableInfoManager", world::NetworkableInfoManager::ClassId);
    (void)started;
}

// The fixture's server with its most players in sample soldiers on the sample ground: the
// players of `clients` loopback clients, or (none) players the server makes itself. Seated
// soldiers are driven by their players; unseated ones stay in the world's own simulation.
// With tanks, the drivers' soldiers sit in the sample level's tank, which their input drives.
class FrameBenchServer final : public servertest::ServerFixture
{
public:
    // playerCount players (at most PlayerCount with clients); with sampleAi the bots run the
    // sample level's AI (its settings, templates and search maps) on soldiers of its AI
    // template, the teams standing at their bases.
    // With sampleRound the teams stand at their bases whatever their size, and the bots' sides
    // run the level's strategic AI (its strategic areas and strategies). With fighting the
    // teams face each other across the yard and every eighth soldier carries the medic kit.
    FrameBenchServer(int clientCount, bool seat, bool bots = false, bool tanks = false, int playerCount = PlayerCount,
                     bool sampleAi = false, bool sampleRound = false, bool fighting = false)
        : playerCount(playerCount), sampleAi(sampleAi), sampleRound(sampleRound), fighting(fighting)
    {
        startSoldierModules();
        if (bots && sampleAi)
            startSampleAi();
        else if (bots)
            startBots();
        RefPtr<io::FileManager> files(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
        RefPtr<io::Win32FileSystem> root(
            classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        root->setBaseDirectory(KV_DATA_DIR);
        root->setUserDirectory(benchsupport::benchUserFolder());
        files->setRoot(root.get());
        io::setFileManager(files.get());
        if (bots && sampleAi) loadSampleAiScripts();
        std::string result;
        console.run("Animations/Soldier/SoldierStates.con", io::ScriptArguments{}, result);
        line("ObjectTemplate.create Camera bench_eye");
        line("ObjectTemplate.create SimpleObject bench_part");
        // With the sample AI the soldier is named as the AI knows its vehicle type and carries
        // its AI template.
        line(std::string("ObjectTemplate.create KVSoldier ") + soldierName());
        if (sampleAi) line("ObjectTemplate.aiTemplate kv_soldier");
        for (const char* l :
             {"ObjectTemplate.hasMobilePhysics 1",
              "ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.hasResponsePhysics 1",
              "ObjectTemplate.createSkeleton Animations/Soldier/Soldier.ske",
              "ObjectTemplate.addTemplate bench_part", "ObjectTemplate.bindToSkeletonPart Bip01_Head 0",
              "ObjectTemplate.addTemplate bench_part", "ObjectTemplate.bindToSkeletonPart Bip01_L_Calf 0",
              "ObjectTemplate.addTemplate bench_part", "ObjectTemplate.bindToSkeletonPart Bip01_R_Calf 0",
              "ObjectTemplate.addTemplate bench_eye", "ObjectTemplate.setAnimationState 0 Lb_Stand",
              "ObjectTemplate.setAnimationState 1 Ub_StandAim", "ObjectTemplate.setTurnLeftRightAngle 60 60",
              "ObjectTemplate.setPointUpDownAngle 80 80"})
            line(l);
        defineRifle();
        if (tanks) defineTanks();
        auto* ground = new benchsample::SampleGround;
        geom::setCurrentTerrain(ground);
        ground->release();
        net::socketLayer->startup();
        useNetworkedCameras();
        server->setMaxNrOfPlayers(PlayerCount);
        server->setServerGameMode(kv::session::GameServer::HostingGameMode);
        if (clientCount > 0)
        {
            server->startServer("127.0.0.1", 0, "", 0);
            if (!join(clientCount)) return;
        }
        else
            for (int i = 0; i < playerCount; ++i)
            {
                // Beyond the server's 32 places for people, players are made as bots; without the
                // AI their input still comes through their action queues.
                const i32 id = server->createPlayer("Bench" + std::to_string(i), 1 + i % 2, nullptr, Vec3(),
                                                    bots || playerCount > PlayerCount);
                if (bots && ai::getAIMain()) ai::getAIMain()->activateBot(server->getPlayer(id), 1 + i % 2, nullptr);
            }
        std::vector<KVPlayer*> players;
        for (IPlayer* p : world::playerManager()->getPlayers())
            if (KVPlayer* k = KVPlayer::from(p)) players.push_back(k);
        world::IObjectTemplate* t = templates().findTemplate(soldierName());
        int perTeam[3] = {};
        net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
        for (std::size_t i = 0; i < players.size() && t && descriptors; ++i)
        {
            KVPlayer* p = players[i];
            world::IObject* soldier = t->createObject();
            if (!soldier) break;
            auto* feet = benchsample::CollisionPoints::soldierFeet();
            soldier->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(feet));
            feet->release();
            // The soldier's networkable, as its template's networkable info gives one in the game.
            auto* networkable = new net::KVSoldierNetworkable;
            networkable->bind(soldier);
            soldier->setComponent(world::ComponentId::Networkable,
                                  static_cast<net::INetworkable*>(networkable));
            networkable->release();
            f32 x = 200.0f + f32(i % 8) * 8.0f, z = 200.0f + f32(i / 8) * 8.0f;
            if (fighting)
            {
                // Eight abreast, 3 m apart: team 1 west of the yard, team 2 east, their fronts
                // 40 m apart.
                const int team = p->getTeam() == 2 ? 2 : 1, k = perTeam[team]++;
                x = team == 1 ? 236.0f - f32(k / 8) * 3.0f : 276.0f + f32(k / 8) * 3.0f;
                z = 240.0f + f32(k % 8) * 3.0f;
            }
            else if (playerCount > PlayerCount || sampleRound)
            {
                // Six abreast, 6 m apart, behind the team's base: team 1 south-west of the
                // yard, team 2 north-east, about 120 m apart.
                const int team = p->getTeam() == 2 ? 2 : 1, k = perTeam[team]++;
                const f32 corner = team == 1 ? 190.0f : 282.0f;
                x = corner + f32(k % 6) * 6.0f;
                z = corner + f32(k / 6) * 6.0f;
            }
            soldier->setAbsolutePosition(Vec3(x, geom::currentTerrainInterface().getHeight(x, z) + 0.9f, z));
            soldier->init();
            descriptors->registerObject(soldier, 0);
            if (ai::AiUnit* unit = sampleAi ? ai::AiUnit::of(soldier) : nullptr)
            {
                // The soldier's unit on his team's side; the other side knows of him (as its
                // scouts would report him), so the enemy's bots test their sight of him.
                unit->setSide(p->getTeam());
                unit->getEntry(3 - p->getTeam());
            }
            if (seat)
            {
                server->enterVehicle(p, soldier, 0);
                p->setSecondaryObject(soldier);
            }
            world::IObject* tank = tanks && drives(i) ? makeTank(Vec3(x + 4.0f, 0.0f, z)) : nullptr;
            if (tank && seat)
                server->enterVehicle(p, tank, 0);
            else if (tank)
                // Without the server's seating the tank stays in the world's own simulation.
                for (world::IObject* o : {soldier, tank})
                    if (world::IPlayerControlObject* control = world::findPlayerControlObject(o))
                        control->setPlayer(p);
            giveKit(p, soldier, fighting && i % 8 == 3 ? medicKitTemplate : kitTemplate);
            p->setAlive(true);
            players_.push_back(p);
            soldiers.push_back(soldier);
            controlled.push_back(tank ? tank : soldier);
            lastPlaces.push_back(*controlled.back()->getAbsolutePosition());
            paths.push_back(0.0f);
            inputs.push_back(tank ? drivingInput() : walking(fires(i)));
        }
        // Tickets for the whole run: the round starts here without its level's start, and a
        // round whose teams have none is a draw at its first frame, which stops every input.
        if (kv::game::ScoreManager* scores = kv::game::scoreManager())
            for (i32 team : {1, 2}) scores->getTeamScore(team).setTickets(1000000);
        server->setGameState(kv::game::GameState::Playing);
    }
    ~FrameBenchServer() override
    {
        clients.clear();
        if (server) server->stopServer();
        net::socketLayer->shutdown();
        geom::setCurrentTerrain(nullptr);
        if (tankTemplate) world::setObjectGeometrySource(previousGeometrySource);
    }
    void TestBody() override {}

    // The AI module with room for every player as a bot.
    void startBots()
    {
        startAiModule();
        for (const char* l : {"aiSettings.setMaxNBots 32", "aiSettings.setNBehaviours 4", "AI.init 0"})
            line(l);
    }
    void stopBots()
    {
        line("AI.kill");
        if (sampleAi) ai::destroyLODManager();
    }
    const char* soldierName() const { return sampleAi ? "kv_soldier" : "bench_soldier"; }
    // The sample level's AI settings with room for every player as a bot (the level itself
    // allows 8), before the files are read.
    // The AI module once, and a fresh AI (after an earlier run's "AI.kill").
    static void startAiModule()
    {
        static const bool started = []
        {
            classRegistry().registerModule(ai::aiModule());
            return ai::aiModule()->init();
        }();
        (void)started;
        ai::startAI();
    }
    void startSampleAi()
    {
        startAiModule();
        std::ifstream file(std::string(KV_DATA_DIR) + "/Kv2031/Levels/Sample/objects/ai/AISettings.con");
        std::stringstream text;
        text << file.rdbuf();
        std::string settings = text.str();
        const std::string limit = "aiSettings.setMaxNBots 8";
        if (const std::size_t at = settings.find(limit); at != std::string::npos)
            settings.replace(at, limit.size(), "aiSettings.setMaxNBots " + std::to_string(playerCount));
        lines(settings);
    }
    // The sample level's AI templates and its search maps, read from the level's folder.
    void loadSampleAiScripts()
    {
        server->setGameLevelPath("Kv2031/Levels/Sample/");
        std::string result;
        for (const char* script :
             {"Kv2031/Levels/Sample/objects/ai/Templates.con", "Kv2031/Levels/Sample/objects/ai/SearchMaps.con"})
            console.run(script, io::ScriptArguments{}, result);
        if (sampleRound) console.run("Kv2031/Levels/Sample/objects/ai/Strategy.con", io::ScriptArguments{}, result);
    }
    // Each bot ordered to the other team's base, as the console orders it.
    void orderToTheOtherBase()
    {
        ai::BotManager* manager = ai::getAIMain() ? ai::getAIMain()->getBotManager() : nullptr;
        for (u32 i = 0; manager && i < manager->getBotCount(); ++i)
            if (ai::AiBot* bot = manager->getBot(i))
                line(std::string("AI.botMoveTo 5 ") + (bot->getSide() == 1 ? "296/20/296 " : "216/20/216 ") +
                     std::to_string(i));
    }
    // How many bots run each of the sample soldier's behaviours now, by name.
    std::map<std::string, int> activeBehaviours()
    {
        std::map<std::string, int> counts;
        ai::BotManager* manager = ai::getAIMain() ? ai::getAIMain()->getBotManager() : nullptr;
        ai::BehaviourRegistry* names = ai::BehaviourRegistry::getInstance();
        for (u32 i = 0; manager && names && i < manager->getBotCount(); ++i)
        {
            ai::AiBot* bot = manager->getBot(i);
            ai::BehaviourState* state = bot ? bot->getBehaviourState() : nullptr;
            if (state && bot->getActiveBehaviour() && state->getCurrentBehaviourId() >= 0)
                ++counts[names->getBehaviourName(u32(state->getCurrentBehaviourId()))];
        }
        return counts;
    }
    // The players back in their soldiers, alive (the start of the round took the bots out).
    void reseat()
    {
        for (std::size_t i = 0; i < players_.size(); ++i)
        {
            server->enterVehicle(players_[i], soldiers[i], 0);
            players_[i]->setSecondaryObject(soldiers[i]);
            players_[i]->setAlive(true);
        }
    }
    // What the AI's decisions would write: each bot's input record this frame.
    void writeBotInputs()
    {
        ai::BotManager* manager = ai::getAIMain() ? ai::getAIMain()->getBotManager() : nullptr;
        for (std::size_t i = 0; manager && i < players_.size(); ++i)
            if (ai::AiBot* bot = manager->getBotByPlayerId(u32(players_[i]->getPlayerId())))
                for (io::PlayerInputId id : {io::c_PIThrottle, io::c_PIMouseLookX, io::c_PIFire})
                    bot->getInputs().setInput(id, inputs[i].values[id]);
    }

    // The sample scout kit with its rifle in hand, which fires the kit's own bullet: each shot
    // launches one, which flies and hits as the game's do. It reloads by itself from magazines
    // enough for any run, so the firing players keep firing.
    void defineRifle()
    {
        std::string result;
        console.run("Objects/Kits/Weapons.con", io::ScriptArguments{}, result);
        world::IObjectTemplate* rifle = templates().findTemplate("kv_rifle");
        if (auto* t = rifle ? dynamic_cast<kv::game::KVFireArmsTemplate*>(rifle) : nullptr) t->numOfMag = 1000;
        console.run("Objects/Kits/Kits.con", io::ScriptArguments{}, result);
        kitTemplate = templates().findTemplate("kv_scout_kit");
        medicKitTemplate = templates().findTemplate("kv_medic_kit");
    }
    // The kit picked up by the player's soldier, as the server gives it when he spawns.
    void giveKit(KVPlayer* p, world::IObject* soldier, world::IObjectTemplate* kitOf)
    {
        const Vec3& at = *soldier->getAbsolutePosition();
        world::IObject* kit = kitOf ? server->createObjectAt(kitOf, Pos3(at.x, at.y, at.z), Vec3()) : nullptr;
        if (kit) armed += server->pickUp(kit, p, soldier) ? 1 : 0;
    }
    // The soldiers armed, and the bullets launched since `before` (counted outside the timing).
    void reportShots(benchmark::State& state, u64 before) const
    {
        state.counters["armed"] = armed;
        state.counters["shots"] = f64(shotsFired() - before);
    }
    // Bullets the players launched so far (each player counts his own).
    u64 shotsFired() const
    {
        u64 n = 0;
        for (KVPlayer* p : players_)
            for (const auto& [weapon, count] : p->getTotalBulletsFired())
                n += count;
        return n;
    }

    // The sample tank's templates (its meshes as point boxes) and the networkable infos.
    void defineTanks()
    {
        for (const auto& n : world::EngineTypeNames)
            console.setConstant(n.name, std::to_string(n.value));
        for (const auto& g : world::GripNames)
            console.setConstant(g.name, std::to_string(g.value));
        for (u32 i = 0; i < io::PlayerInputCount; ++i)
            if (const char* name = io::playerInputConstantName(i)) console.setConstant(name, std::to_string(i));
        previousGeometrySource = world::objectGeometrySource();
        world::setObjectGeometrySource(&tankBoxes);
        std::string result;
        for (const char* script : {"Objects/NetworkableInfos.con", "Kv2031/Levels/Sample/objects/Tank.con"})
            console.run(script, io::ScriptArguments{}, result);
        tankTemplate = templates().findTemplate("Tank");
    }
    // A tank standing on the ground at (x, z), numbered with its parts.
    world::IObject* makeTank(const Vec3& at)
    {
        world::IObject* tank = tankTemplate ? tankTemplate->createObject() : nullptr;
        net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
        if (!tank || !descriptors) return nullptr;
        tank->setAbsolutePosition(Vec3(at.x, geom::currentTerrainInterface().getHeight(at.x, at.z) + 1.5f, at.z));
        tank->init();
        descriptors->registerObjectTree(tank, 0);
        tanks_.push_back(tank);
        return tank;
    }

    // Full throttle, steering hard right: the tank turns on the spot of its tracks.
    static io::PlayerInputSnapshot drivingInput()
    {
        io::PlayerInputSnapshot input;
        input.mappedMask = (u64(1) << io::c_PIThrottle) | (u64(1) << io::c_PIYaw);
        input.values[io::c_PIThrottle] = 1.0f;
        input.values[io::c_PIYaw] = 1.0f;
        return input;
    }
    static io::PlayerInputSnapshot walking(bool firing)
    {
        io::PlayerInputSnapshot input;
        input.mappedMask =
            (u64(1) << io::c_PIThrottle) | (u64(1) << io::c_PIMouseLookX) | (u64(1) << io::c_PIFire);
        input.values[io::c_PIThrottle] = 1.0f;
        input.values[io::c_PIMouseLookX] = 0.5f;
        input.values[io::c_PIFire] = firing ? 1.0f : 0.0f;
        return input;
    }

    // The clients join and their players are made (the server's frames run meanwhile).
    bool join(int count)
    {
        return group.join(*server, count, [&] { server->update(1, Tick); });
    }
    void stepClients() { group.step(); }
    u64 bytesReceived() const { return group.bytesReceived(); }
    // Each player's action of this frame, as his client's arrive.
    void queueActions()
    {
        ++sequence;
        for (std::size_t i = 0; i < players_.size(); ++i)
            if (kv::game::PlayerActionQueue* queue = players_[i]->getActionBuffer())
            {
                net::PlayerAction action(inputs[i]);
                action.sequence = sequence;
                queue->appendKeepingSequence({action, sequence});
            }
    }
    // Players whose vehicle is the soldier or tank their input drives.
    int seated() const
    {
        int n = 0;
        for (std::size_t i = 0; i < players_.size(); ++i)
            n += players_[i]->getVehicle() == controlled[i] ? 1 : 0;
        return n;
    }
    // Players whose last queued action the server has taken.
    int inputsTaken() const
    {
        int n = 0;
        for (KVPlayer* p : players_)
            if (kv::game::PlayerActionQueue* queue = p->getActionBuffer())
                n += queue->lastTakenSequence == sequence ? 1 : 0;
        return n;
    }
    // 1 while the round still runs: once it ends, the server hands out no input.
    int roundRunning() { return server->getGameState() == kv::game::GameState::Playing ? 1 : 0; }
    int drivingCount() const
    {
        int n = 0;
        for (std::size_t i = 0; i < players_.size(); ++i)
            n += controlled[i] != soldiers[i] && players_[i]->getVehicle() == controlled[i] ? 1 : 0;
        return n;
    }
    // Adds this frame's step of each player's soldier or tank to its path (outside the timing:
    // the players go round in circles, so where they end says little).
    void trackPaths()
    {
        for (std::size_t i = 0; i < controlled.size(); ++i)
        {
            const Vec3 at = *controlled[i]->getAbsolutePosition();
            paths[i] += (at - lastPlaces[i]).length();
            lastPlaces[i] = at;
        }
    }
    // The path of the first walker and of the first tank, and how many players went a metre.
    void reportDistances(benchmark::State& state) const
    {
        state.counters["walked_m"] = paths.empty() ? 0.0 : paths[0];
        for (std::size_t i = 0; i < controlled.size(); ++i)
            if (controlled[i] != soldiers[i])
            {
                state.counters["driven_m"] = paths[i];
                break;
            }
        int moved = 0;
        for (f32 path : paths)
            moved += path > 1.0f ? 1 : 0;
        state.counters["moved"] = moved;
    }

    std::vector<KVPlayer*> players_;
    std::vector<world::IObject*> soldiers;
    std::vector<world::IObject*> tanks_;
    std::vector<world::IObject*> controlled; // what each player's input drives
    std::vector<Vec3> lastPlaces;
    std::vector<f32> paths; // metres each player's soldier or tank went
    std::vector<io::PlayerInputSnapshot> inputs;
    int playerCount;
    bool sampleAi;
    bool sampleRound;
    bool fighting;
    TankBoxes tankBoxes;
    world::IGeometrySource* previousGeometrySource = nullptr;
    world::IObjectTemplate* tankTemplate = nullptr;
    world::IObjectTemplate* kitTemplate = nullptr;
    world::IObjectTemplate* medicKitTemplate = nullptr;
    int armed = 0; // soldiers that picked up the kit

    benchsupport::LoopbackClientGroup group;
    std::vector<std::unique_ptr<servertest::LoopbackClient>>& clients = group.clients;
    // The fixture records the server's messages; the clients need the real ones.
    kv::session::ScopedServerMessages realMessages{nullptr};
    i32 sequence = 0;
    kv::session::GameServer* game() { return server; }
};

void reportPerFrame(benchmark::State& state, std::size_t players)
{
    state.counters["players"] = double(players);
    state.counters["us_per_frame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

// What the clients received, split by where the bytes went: packet headers, each stream's
// sections, and within the ghosts' sections each object's entries (by network id) and the
// net messages by type (a count: their sizes are not marked on the wire).
struct TrafficSplit
{
    static TrafficSplit of(const std::vector<std::unique_ptr<servertest::LoopbackClient>>& clients)
    {
        TrafficSplit t;
        for (const auto& c : clients)
        {
            t.bits += c->bytes * 8;
            t.headerBits += c->headerBits;
            for (std::size_t k = 0; k < t.sectionBits.size(); ++k)
                t.sectionBits[k] += c->sectionBits[k];
            for (const auto& [id, b] : c->ghosts().entryBits)
                t.ghostBits[id] += b;
            for (const auto& [id, n] : c->ghosts().updates)
                t.ghostEntries[id] += n;
            for (u32 type : c->received)
                ++t.messages[type];
        }
        return t;
    }
    // Bytes a client a second of each part since `before`, as counters and a table on stderr.
    void report(benchmark::State& state, const TrafficSplit& before, f64 clientSeconds,
                const std::map<u16, std::string>& labels) const
    {
        auto perClientSecond = [&](u64 now, u64 then) { return f64(now - then) / 8.0 / clientSeconds; };
        const char* const kinds[net::StreamKindCount] = {"actions", "messages", "ghosts", "chat", "events"};
        u64 sections = 0, sectionsBefore = 0;
        for (std::size_t k = 0; k < sectionBits.size(); ++k)
        {
            state.counters[std::string("B/s_") + kinds[k]] = perClientSecond(sectionBits[k], before.sectionBits[k]);
            sections += sectionBits[k];
            sectionsBefore += before.sectionBits[k];
        }
        state.counters["B/s_packet_headers"] = perClientSecond(headerBits, before.headerBits);
        state.counters["B/s_byte_padding"] =
            perClientSecond(bits - headerBits - sections, before.bits - before.headerBits - sectionsBefore);
        // The ghosts' ids by their bytes, the largest first.
        std::vector<std::pair<f64, u16>> ids;
        f64 ghostTotal = 0.0;
        u64 entries = 0;
        for (const auto& [id, b] : ghostBits)
        {
            const auto was = before.ghostBits.find(id);
            const f64 rate = perClientSecond(b, was == before.ghostBits.end() ? 0 : was->second);
            ids.emplace_back(rate, id);
            ghostTotal += rate;
        }
        for (const auto& [id, n] : ghostEntries)
        {
            const auto was = before.ghostEntries.find(id);
            entries += n - (was == before.ghostEntries.end() ? 0 : was->second);
        }
        std::sort(ids.rbegin(), ids.rend());
        state.counters["ghost_ids"] = f64(ids.size());
        state.counters["ghost_entries/client/s"] = f64(entries) / clientSeconds;
        std::fprintf(stderr, "ghost entries: %.0f B/s a client over %zu ids; the largest (id kind: B/s, entries/s):",
                     ghostTotal, ids.size());
        std::map<std::string, std::pair<f64, f64>> byKind; // B/s and entries/s
        for (std::size_t i = 0; i < ids.size(); ++i)
        {
            const auto was = before.ghostEntries.find(ids[i].second);
            const auto now = ghostEntries.find(ids[i].second);
            const u64 n = (now == ghostEntries.end() ? 0 : now->second) -
                          (was == before.ghostEntries.end() ? 0 : was->second);
            const auto label = labels.find(ids[i].second);
            const std::string kind = label == labels.end() ? "other" : label->second;
            byKind[kind].first += ids[i].first;
            byKind[kind].second += f64(n) / clientSeconds;
            if (i < 48)
                std::fprintf(stderr, "%s %u %s: %.0f, %.1f", i % 6 == 0 ? "\n " : "", unsigned(ids[i].second),
                             kind.c_str(), ids[i].first, f64(n) / clientSeconds);
        }
        std::fprintf(stderr, "\nghost entries by kind (B/s, entries/s a client):");
        for (const auto& [kind, v] : byKind)
        {
            std::fprintf(stderr, " %s %.0f, %.1f;", kind.c_str(), v.first, v.second);
            state.counters["B/s_ghosts_" + kind] = v.first;
        }
        std::fprintf(stderr, "\nnet messages a client a second by type:");
        for (const auto& [type, n] : messages)
        {
            const auto was = before.messages.find(type);
            const f64 rate = f64(n - (was == before.messages.end() ? 0 : was->second)) / clientSeconds;
            if (rate > 0.0) std::fprintf(stderr, " %u: %.1f", unsigned(type), rate);
        }
        std::fprintf(stderr, "\n");
    }

    u64 bits = 0, headerBits = 0;
    std::array<u64, net::StreamKindCount> sectionBits{};
    std::map<u16, u64> ghostBits;
    std::map<u16, u64> ghostEntries;
    std::map<u32, u64> messages;
};

// The bits of each part of the soldiers' updates the clients received: the soldier's own
// entry taken apart part by part in its wire order, and what follows it in the update (its
// kit's entries).
struct SoldierFieldBits
{
    static constexpr std::size_t PartCount = 14;
    static constexpr const char* Names[PartCount] = {
        "entry_header", "mask", "position", "rotation", "velocity", "acceleration", "secondary_acceleration",
        "aim2", "aim1", "anim_states", "health", "selected_item", "state_flags", "other_entries"};
    std::array<u64, PartCount> bits{};
    std::array<u64, PartCount> updates{}; // updates that carried the part

    // The update of `soldier` starting at the stream's read position.
    void count(net::BitStream& in, world::IObject* soldier)
    {
        using Part = net::KVSoldierNetworkable;
        u32 at = in.getReadPosition();
        auto took = [&](std::size_t part)
        {
            bits[part] += in.getReadPosition() - at;
            ++updates[part];
            at = in.getReadPosition();
        };
        // Kind, id, first-update flag and size came before.
        bits[0] += GhostWireEntryBits;
        ++updates[0];
        const u32 mask = in.readUInt(Part::MaskBits);
        in.readBool();
        took(1);
        const Vec3 zero;
        const std::pair<u32, std::size_t> vectors[] = {{Part::Position, 2},     {Part::Rotation, 3},
                                                       {Part::Velocity, 4},     {Part::Acceleration, 5},
                                                       {Part::SecondaryAcceleration, 6}};
        for (const auto& [bit, part] : vectors)
            if (mask & bit)
            {
                if (bit == Part::Rotation)
                    in.readQuat(32);
                else
                    in.readRelativePosition(zero, 1.0f);
                took(part);
            }
        for (const auto& [bit, part] : {std::pair<u32, std::size_t>{Part::AimAngle2, 7}, {Part::AimAngle1, 8}})
            if (mask & bit)
            {
                in.readUInt(16);
                took(part);
            }
        const u32 states = geom::AnimationStateMachine::get() ? geom::AnimationStateMachine::get()->getStateCount() : 0;
        if ((mask & (Part::AnimState0 | Part::AnimState1)) && states > 0)
        {
            for (u32 bit : {u32(Part::AnimState0), u32(Part::AnimState1)})
                if (mask & bit) in.readRanged(0, states - 1);
            took(9);
        }
        world::IArmor* armor = net::armorOf(soldier);
        if (armor && (mask & Part::Health))
        {
            in.readRanged(0, u32(std::max(0.0f, armor->getMaxHitPoints())));
            took(10);
        }
        if (mask & Part::SelectedItem)
        {
            in.readUInt(32);
            took(11);
        }
        if (mask & Part::StateFlags)
        {
            in.readUInt(Part::StateFlagBits);
            took(12);
        }
    }
    // Bytes a client a second of each part since `before`, as counters and on stderr; what the
    // soldiers' updates held beyond the parts (entryBits of them all) is their other entries.
    void report(benchmark::State& state, const SoldierFieldBits& before, u64 entryBits, f64 clientSeconds) const
    {
        std::array<u64, PartCount> part{};
        u64 sum = 0;
        for (std::size_t k = 0; k + 1 < PartCount; ++k)
            sum += part[k] = bits[k] - before.bits[k];
        part[PartCount - 1] = entryBits > sum ? entryBits - sum : 0;
        const u64 n = updates[0] - before.updates[0];
        std::fprintf(stderr, "soldier updates by part (B/s a client, share of the updates that carry it):");
        for (std::size_t k = 0; k < PartCount; ++k)
        {
            const f64 rate = f64(part[k]) / 8.0 / clientSeconds;
            state.counters[std::string("B/s_soldier_") + Names[k]] = rate;
            std::fprintf(stderr, "%s %s %.0f, %.2f", k % 5 == 0 ? "\n " : "", Names[k], rate,
                         n && k + 1 < PartCount ? f64(updates[k] - before.updates[k]) / f64(n) : 1.0);
        }
        std::fprintf(stderr, "\n");
    }

    static constexpr u32 GhostWireEntryBits = net::GhostWire::KindBits + net::GhostWire::NetworkIdBits + 1 +
                                              net::GhostWire::UpdateSizeBits;
};

void BM_ServerFrame_32PlayersReplicated(benchmark::State& state)
{
    FrameBenchServer bench(PlayerCount, true, false, true);
    kv::session::GameServer* server = bench.game();
    if (bench.clients.size() != std::size_t(PlayerCount) || bench.soldiers.size() != std::size_t(PlayerCount))
    {
        state.SkipWithError(("the clients did not join: " + std::to_string(bench.clients.size()) + " clients, " +
                             std::to_string(bench.soldiers.size()) + " soldiers")
                                .c_str());
        return;
    }
    if (bench.tanks_.size() != std::size_t(PlayerCount / 4))
    {
        state.SkipWithError("the tanks were not made");
        return;
    }
    std::map<u16, world::IObject*> soldierIds;
    auto networkIdOf = [](world::IObject* object) -> u16
    {
        auto* n = queryInterfaceAs<net::INetworkable>(
            object->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable));
        return n ? n->getNetworkId() : 0;
    };
    for (world::IObject* soldier : bench.soldiers)
        soldierIds[networkIdOf(soldier)] = soldier;
    SoldierFieldBits soldierParts;
    for (auto& client : bench.clients)
        client->ghosts().inspectUpdate = [&](u16 id, net::BitStream& in)
        {
            if (const auto found = soldierIds.find(id); found != soldierIds.end()) soldierParts.count(in, found->second);
        };
    const u64 bytesBefore = bench.bytesReceived();
    const u64 shotsBefore = bench.shotsFired();
    const TrafficSplit trafficBefore = TrafficSplit::of(bench.clients);
    const SoldierFieldBits soldierPartsBefore = soldierParts;
    const f64 began = getTime();
    f64 next = began;
    f64 serverSeconds = 0.0;
    for (auto _ : state)
    {
        bench.queueActions();
        const f64 t0 = getTime();
        server->update(1, Tick);
        const f64 spent = getTime() - t0;
        serverSeconds += spent;
        state.SetIterationTime(spent);
        bench.trackPaths();
        bench.stepClients();
        // 30 frames a second, as the dedicated server paces them.
        next += Tick;
        const f64 left = next - getTime();
        if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<f64>(left));
    }
    const f64 seconds = getTime() - began;
    const f64 perFrame = serverSeconds / f64(state.iterations());
    state.counters["players"] = f64(bench.soldiers.size());
    state.counters["clients"] = f64(bench.clients.size());
    state.counters["seated"] = bench.seated();
    state.counters["driving"] = bench.drivingCount();
    state.counters["inputs_taken"] = bench.inputsTaken();
    state.counters["round_running"] = bench.roundRunning();
    state.counters["us_per_frame"] = perFrame * 1e6;
    state.counters["core_at_30fps"] = perFrame / Tick;
    state.counters["bytes/client/s"] =
        f64(bench.bytesReceived() - bytesBefore) / f64(bench.clients.size()) / seconds;
    std::map<u16, std::string> labels;
    for (world::IObject* soldier : bench.soldiers)
        labels[networkIdOf(soldier)] = "soldier";
    for (world::IObject* tank : bench.tanks_)
        labels[networkIdOf(tank)] = "tank";
    const TrafficSplit traffic = TrafficSplit::of(bench.clients);
    const f64 clientSeconds = f64(bench.clients.size()) * seconds;
    traffic.report(state, trafficBefore, clientSeconds, labels);
    u64 soldierEntryBits = 0;
    for (const auto& [id, b] : traffic.ghostBits)
        if (soldierIds.count(id))
        {
            const auto was = trafficBefore.ghostBits.find(id);
            soldierEntryBits += b - (was == trafficBefore.ghostBits.end() ? 0 : was->second);
        }
    soldierParts.report(state, soldierPartsBefore, soldierEntryBits, clientSeconds);
    for (auto& client : bench.clients)
        client->ghosts().inspectUpdate = nullptr;
    bench.reportDistances(state);
    bench.reportShots(state, shotsBefore);
}
BENCHMARK(BM_ServerFrame_32PlayersReplicated)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The plain alternative: each soldier or tank handed its input (a firing soldier also its
// fire message), then the physics pass.
void BM_ServerFrame_DirectInputsAndPhysics(benchmark::State& state)
{
    FrameBenchServer bench(0, false, false, true);
    const u64 shotsBefore = bench.shotsFired();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < bench.controlled.size(); ++i)
        {
            // The fire input as the server acts on it: the fire message to the soldier.
            if (bench.controlled[i] == bench.soldiers[i] && bench.inputs[i].values[io::c_PIFire] != 0.0f)
                sendObjectAction(bench.soldiers[i], u32(net::ObjectMessage::Fire), bench.players_[i]);
            bench.controlled[i]->handleInput(bench.controlled[i] == bench.soldiers[i] ? nullptr : bench.players_[i],
                                             &bench.inputs[i], Tick);
        }
        world::physics::runPhysicsPass(Tick);
        state.PauseTiming();
        bench.trackPaths();
        state.ResumeTiming();
    }
    reportPerFrame(state, bench.soldiers.size());
    state.counters["driving"] = bench.drivingCount();
    bench.reportDistances(state);
    bench.reportShots(state, shotsBefore);
}
BENCHMARK(BM_ServerFrame_DirectInputsAndPhysics)->Unit(benchmark::kMicrosecond);

// Every player a bot: the AI writes the input records, the server's frame runs the AI's
// update and takes each bot's inputs as a human's. The AI's update is also timed on its own,
// outside the frame's time.
void BM_ServerFrame_32BotsDrivenByTheAI(benchmark::State& state)
{
    FrameBenchServer bench(0, true, true);
    kv::session::GameServer* server = bench.game();
    ai::AIMain* aiMain = ai::getAIMain();
    if (!aiMain || aiMain->getBotCount() != u32(PlayerCount) || bench.soldiers.size() != std::size_t(PlayerCount))
    {
        state.SkipWithError(("the bots were not made: " + std::to_string(aiMain ? aiMain->getBotCount() : 0) + " bots, " +
                             std::to_string(bench.soldiers.size()) + " soldiers")
                                .c_str());
        return;
    }
    bench.reseat();
    const u64 shotsBefore = bench.shotsFired();
    f64 aiSeconds = 0.0;
    for (auto _ : state)
    {
        bench.writeBotInputs();
        // The AI's share, timed apart: the server's frame runs the same update once more, so
        // the probe stays out of the frame's time.
        state.PauseTiming();
        const f64 t0 = getTime();
        aiMain->updateBots(Tick);
        aiSeconds += getTime() - t0;
        bench.trackPaths();
        state.ResumeTiming();
        server->update(1, Tick);
    }
    reportPerFrame(state, bench.soldiers.size());
    state.counters["ai_us_per_frame"] = aiSeconds / f64(state.iterations()) * 1e6;
    state.counters["seated"] = bench.seated();
    state.counters["round_running"] = bench.roundRunning();
    bench.reportDistances(state);
    bench.reportShots(state, shotsBefore);
    bench.stopBots();
}
BENCHMARK(BM_ServerFrame_32BotsDrivenByTheAI)->Unit(benchmark::kMicrosecond);

constexpr int CrowdCount = 64;

void reportShareOfFrame(benchmark::State& state, const char* name, f64 seconds)
{
    const f64 perFrame = seconds / f64(state.iterations());
    state.counters[std::string(name) + "_ms_per_frame"] = perFrame * 1e3;
    state.counters[std::string(name) + "_share_of_33ms"] = perFrame / Tick;
}

// The plain alternative of the AI's frame: the players standing at their bases as the bots
// below, each handed his walking (every fourth firing) input through his action queue as a
// client's would arrive; the whole server frame without the AI.
void runFedPlayers(benchmark::State& state, FrameBenchServer& bench, int count)
{
    kv::session::GameServer* server = bench.game();
    if (bench.soldiers.size() != std::size_t(count))
    {
        state.SkipWithError(("the players were not made: " + std::to_string(bench.soldiers.size())).c_str());
        return;
    }
    bench.reseat(); // the start of the round took the players flagged as bots out
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        bench.queueActions();
        const f64 t0 = getTime();
        server->update(1, Tick);
        seconds += getTime() - t0;
        state.PauseTiming();
        bench.trackPaths();
        state.ResumeTiming();
    }
    reportShareOfFrame(state, "frame", seconds);
    state.counters["players"] = f64(bench.soldiers.size());
    state.counters["inputs_taken"] = bench.inputsTaken();
    bench.reportDistances(state);
}

// 64 players.
void BM_ServerFrame_64PlayersFedTheirInputs(benchmark::State& state)
{
    FrameBenchServer bench(0, true, false, false, CrowdCount);
    runFedPlayers(state, bench, CrowdCount);
}
BENCHMARK(BM_ServerFrame_64PlayersFedTheirInputs)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The server's frames of `count` bots of the sample level's AI in sample soldiers at their
// teams' bases, 40 s of game time at 30 Hz (with ordered, each bot first ordered to the other
// team's base): the AI's whole update (sensing, memory, path search, decisions, plans, the
// strategic cycles, the bots' inputs) in the frame. The AI's own time is taken from inside
// the frame; the behaviours the bots run at the end and the shots they fired show what the AI
// did.
void runSampleAiBots(benchmark::State& state, FrameBenchServer& bench, int count, bool ordered)
{
    kv::session::GameServer* server = bench.game();
    ai::AIMain* aiMain = ai::getAIMain();
    if (!aiMain || aiMain->getBotCount() != u32(count) || bench.soldiers.size() != std::size_t(count))
    {
        state.SkipWithError(("the bots were not made: " + std::to_string(aiMain ? aiMain->getBotCount() : 0) +
                             " bots, " + std::to_string(bench.soldiers.size()) + " soldiers")
                                .c_str());
        return;
    }
    bench.reseat();
    if (ordered) bench.orderToTheOtherBase();
    const u64 shotsBefore = bench.shotsFired();
    TimedAiHooks timed;
    f64 seconds = 0.0;
    {
        kv::session::ScopedServerRuleHooks scoped(&timed);
        for (auto _ : state)
        {
            const f64 t0 = getTime();
            server->update(1, Tick);
            seconds += getTime() - t0;
            state.PauseTiming();
            bench.trackPaths();
            state.ResumeTiming();
        }
    }
    reportShareOfFrame(state, "frame", seconds);
    reportShareOfFrame(state, "ai", timed.seconds);
    state.counters["bots"] = f64(aiMain->getBotCount());
    for (const auto& [name, count] : bench.activeBehaviours())
        state.counters["running_" + name] = count;
    state.counters["alive"] = [&] {
        int n = 0;
        for (KVPlayer* p : bench.players_) n += p->isAlive() ? 1 : 0;
        return n;
    }();
    bench.reportDistances(state);
    bench.reportShots(state, shotsBefore);
    bench.stopBots();
}

// 64 bots (32 a team), each ordered to the other base.
void BM_ServerFrame_64BotsOfTheSampleAI(benchmark::State& state)
{
    FrameBenchServer bench(0, true, true, false, CrowdCount, true);
    runSampleAiBots(state, bench, CrowdCount, true);
}
BENCHMARK(BM_ServerFrame_64BotsOfTheSampleAI)->Iterations(1200)->Unit(benchmark::kMillisecond);

// 64 bots facing each other across the yard, every eighth a medic; no orders: they fight.
void BM_ServerFrame_64BotsFighting(benchmark::State& state)
{
    FrameBenchServer bench(0, true, true, false, CrowdCount, true, false, true);
    runSampleAiBots(state, bench, CrowdCount, false);
}
BENCHMARK(BM_ServerFrame_64BotsFighting)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The same 64 players at the same places without bots.
void BM_ServerFrame_64FightersWithoutBots(benchmark::State& state)
{
    FrameBenchServer bench(0, true, false, false, CrowdCount, false, false, true);
    runFedPlayers(state, bench, CrowdCount);
}
BENCHMARK(BM_ServerFrame_64FightersWithoutBots)->Iterations(1200)->Unit(benchmark::kMillisecond);

constexpr int RoundCount = 32;

// The sample level's round with 16 bots a team: the level's strategic AI sends them to the
// yard (no order of the console).
void BM_ServerFrame_16ATeamOfTheSampleRound(benchmark::State& state)
{
    FrameBenchServer bench(0, true, true, false, RoundCount, true, true);
    runSampleAiBots(state, bench, RoundCount, false);
}
BENCHMARK(BM_ServerFrame_16ATeamOfTheSampleRound)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The same level and 32 players at the same places without bots.
void BM_ServerFrame_16ATeamWithoutBots(benchmark::State& state)
{
    FrameBenchServer bench(0, true, false, false, RoundCount, false, true);
    runFedPlayers(state, bench, RoundCount);
}
BENCHMARK(BM_ServerFrame_16ATeamWithoutBots)->Iterations(1200)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
