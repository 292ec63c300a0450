/*
 * Prepares a server world in a playing round for the spawner and control point tests. A global
 * environment registers the class modules once, and each fixture then initialises them again,
 * renews the spawn point manager and installs its recording hooks. The helpers make objects
 * through script lines and pick up the manager's active object.
 */
#include "SpawnerPointTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/KVSpawnPointManager.h"
#include "game/classes/KVClassModule.h"
#include "world/IObjectManager.h"
#include "world/SimpleObject.h"
#include "world/SpawnPointManager.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/VehiclePhysicsModule.h"

#include <gtest/gtest.h>

namespace ruletest
{
namespace
{
// Before any fixture starts the world: the physics modules give vehicles their nodes.
class RuleEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(world::physics::physicsModule());
        registry.registerModule(world::vehiclePhysicsModule());
        world::physics::physicsModule()->init();
        world::vehiclePhysicsModule()->init();
        registry.registerModule(kv::game::kvClassModule());
    }
};
// GoogleTest takes ownership of the environment and deletes it. Adding it from a static
// initialiser puts it in place before the tests run.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RuleEnvironment);
} // namespace

RuleFixture::RuleFixture()
{
    world::physics::physicsModule()->init();
    world::vehiclePhysicsModule()->init();
    kv::game::kvClassModule()->init();
    // A new manager for each fixture keeps the groups and teams of an earlier test out of this
    // one.
    world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
    game->server = true;
    game->setGameState(kv::game::GameState::Playing);
    // The hooks point at a member of this fixture, so the destructor has to clear them before
    // rules is destroyed.
    kv::game::setRuleObjectGame(&rules);
    manager().initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
    lines("ObjectTemplate.create SimpleObject soldier_body");
}

RuleFixture::~RuleFixture()
{
    // Objects read their templates and the hooks while they go: objects first.
    manager().setActiveObject(nullptr);
    manager().removeAllObjects();
    kv::game::setRuleObjectGame(nullptr);
    world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
}

worldtest::FakePlayer* RuleFixture::playerAt(i32 team, const Vec3& p)
{
    auto* player = new worldtest::FakePlayer(nextPlayerId++, team);
    player->vehicle = place("soldier_body", p);
    players().addPlayer(player);
    return player;
}

void RuleFixture::vehicleTemplate(const std::string& name, const std::string& extra)
{
    // The extra lines come last, so they act on the template just created and can overrule the
    // values above.
    lines("ObjectTemplate.create PlayerControlObject " + name +
          "\nObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 10\nObjectTemplate.hitPoints 10"
          "\nObjectTemplate.hpLostWhileCriticalDamage 0\nObjectTemplate.hpLostWhileUpSideDown 0\n" +
          extra);
}

IObject* RuleFixture::place(const std::string& templateName, const Vec3& p)
{
    lines("Object.create " + templateName);
    IObject* o = manager().getActiveObject();
    if (o) o->setAbsolutePosition(p);
    return o;
}

world::IArmor* RuleFixture::armorOf(IObject* o)
{
    return interfaceCast<world::IArmor>(o->getComponent(world::ComponentId::Armor, world::IArmor::IID));
}

void RuleFixture::wreck(IObject* o)
{
    struct ServerWorld final : world::ISimpleObjectGame
    {
        bool isServer() override { return true; }
    } serverWorld;
    // The damage is dealt with server hooks in place for this one call: 100 points against the 10
    // of a vehicleTemplate vehicle. The old hooks must go back, because serverWorld ends with this
    // function.
    world::ISimpleObjectGame* saved = world::simpleObjectGame();
    world::setSimpleObjectGame(&serverWorld);
    armorOf(o)->damage(100.0f);
    world::setSimpleObjectGame(saved);
}

IObject* RuleFixture::live(i32 id)
{
    // An id of -1 stands for no object and is caught before the cast would turn it into
    // 4294967295. An object that is found but already removed counts as gone.
    IObject* o = id == -1 ? nullptr : manager().getObjectById(u32(id));
    return o && !o->isRemoved() ? o : nullptr;
}
} // namespace ruletest
