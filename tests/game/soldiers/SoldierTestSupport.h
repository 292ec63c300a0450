// The soldier tests' fixture: the sample soldier's states and template loaded, soldiers
// spawned standing on flat ground, players that can be bots, a recording game server
// and a stand-in vehicle position.
#pragma once

#include "CollisionTestSupport.h"
#include "GameObjectTestSupport.h"

#include "game/soldier/KVSoldier.h"
#include "game/weapons/WeaponGame.h"
#include "geom/animation/AnimationStateMachine.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "support/PlayerControlStub.h"
#include "world/NetworkableInfoManager.h"
#include "world/PlayerManager.h"
#include "world/SimpleObject.h"
#include "world/physics/PhysicsPass.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace soldiertest
{
using namespace vesk::tyr3;
using namespace gameobjecttest;
using kv::game::KVSoldier;

constexpr float Step = 1.0f / 30.0f;
constexpr i32 PIYaw = 0, PIThrottle = 3, PIMouseLookX = 4, PIAction = 9, PILie = 28, PICrouch = 29;

// A player that can be a bot and be on a team.
class TestPlayer final : public world::Player
{
public:
    void setBot(bool on) override { bot = on; }
    bool isBot() override { return bot; }
    i32 getTeam() override { return team; }
    bool getStateFlag() override { return stateFlag; }

    i32 team = -1;
    bool stateFlag = false;

private:
    bool bot = false;
};

class KVSoldierTest : public GameObjectFixture
{
protected:
    KVSoldierTest() : terrain(new physicstest::FlatTerrain(0.0f, 7, -100.0f)), scoped(terrain)
    {
        terrain->release();
    }
    void SetUp() override
    {
        useShippedData();
        testsupport::LogCapture log;
        ASSERT_TRUE(runShipped("Animations/Soldier/SoldierStates.con"));
        ASSERT_TRUE(runShipped("Objects/Soldiers/Soldier.con"));
        ASSERT_TRUE(log.texts().empty()) << log.texts().front();
    }
    void TearDown() override
    {
        for (IPlayer* p : players)
            p->release();
    }

    // The sample soldier standing on the ground at (x, 0, z); its feet are the collision
    // points the physics tests (the first five of its mesh).
    KVSoldier* spawn(float x = 0.0f, float z = 0.0f)
    {
        auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
        if (!s) return nullptr;
        auto* cube = new physicstest::CubeGeometry(Vec3(0.25f, 0.9f, 0.25f));
        s->setComponent(world::ComponentId::Geometry, cube);
        cube->release();
        const float feet = -0.9f;
        cube->vertices = {{0, feet, 0, 0},          {0.2f, feet, 0.2f, 0},   {-0.2f, feet, 0.2f, 0},
                          {0.2f, feet, -0.2f, 0},   {-0.2f, feet, -0.2f, 0}, {0.25f, 0.9f, 0.25f, 0},
                          {-0.25f, 0.9f, -0.25f, 0}};
        s->setAbsolutePosition(Vec3(x, 0.9f, z));
        s->init();
        return s;
    }
    TestPlayer* player(bool bot)
    {
        auto* p = new TestPlayer;
        p->setBot(bot);
        players.push_back(p);
        return p;
    }
    static io::PlayerInputSnapshot input(std::initializer_list<std::pair<i32, float>> values)
    {
        io::PlayerInputSnapshot in;
        for (auto [id, value] : values)
        {
            in.mappedMask |= u64(1) << id;
            in.values[id] = value;
        }
        return in;
    }
    // One simulation step and one frame of the soldier.
    static void step(KVSoldier* s, const io::PlayerInputSnapshot& in, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            s->handleInput(nullptr, &in, Step);
            world::physics::runPhysicsPass(Step);
            s->frameUpdate(Step);
            s->prepareDraw(Step, 0.0f);
        }
    }
    static i32 stateId(const char* name) { return geom::AnimationStateMachine::get()->getStateId(name); }
    static Vec3 position(KVSoldier* s) { return *s->getAbsolutePosition(); }
    static Vec3 facing(KVSoldier* s) { return s->getAbsoluteMatrix()->rows[2].xyz(); }

    physicstest::FlatTerrain* terrain;
    geom::ScopedCurrentTerrain scoped;
    std::vector<IPlayer*> players;
};

// The server's damage entry as the soldier's collisions reach it.
class RecordingGame final : public world::ISimpleObjectGame
{
public:
    RecordingGame() : previous(world::simpleObjectGame()) { world::setSimpleObjectGame(this); }
    ~RecordingGame() override { world::setSimpleObjectGame(previous); }
    bool isServer() override { return server; }
    void damageObject(world::IObject* target, float amount, i32, i32, i32, const Vec3& at, i32, bool) override
    {
        damages.push_back({target, amount, at});
    }

    struct Damage
    {
        world::IObject* target;
        float amount;
        Vec3 at;
    };
    bool server = false;
    std::vector<Damage> damages;

private:
    world::ISimpleObjectGame* previous;
};

// The game's server (or, with server off, client) side as weapons, kits and vehicles ask
// it; installed while it lives.
class ServerGameHooks final : public kv::game::WeaponGame
{
public:
    ServerGameHooks() { kv::game::setWeaponGame(this); }
    ~ServerGameHooks() override { kv::game::setWeaponGame(nullptr); }
    bool isServer() override { return server; }
    void releaseSpawned(world::IObject* o) override { released.push_back(o); }
    void registerNetworkable(world::INetworkable* n) override { registered.push_back(n); }
    void unregisterNetworkable(world::INetworkable* n) override { unregistered.push_back(n); }

    bool server = true;
    std::vector<world::IObject*> released;
    std::vector<world::INetworkable*> registered;
    std::vector<world::INetworkable*> unregistered;
};

// A vehicle position: an object that answers the player-control interface.
class FakeSeat final : public world::PlayerObject, public testsupport::PlayerControlStub
{
public:
    FakeSeat() : PlayerObject(nullptr) {}
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
        return PlayerObject::queryInterface(iid);
    }
};
} // namespace soldiertest
