/*
 * Checks how the world modules start up and shut down: which singletons exist, the order of the
 * singleton list, what replacing the spawn point manager with an unknown class gives, and where
 * world objects get their memory. The tests run in a fixture that starts the world, and they share
 * one set of modules and pools, so a test that takes part of it down has to bring it back.
 */
#include "WorldTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/PlayerControl.h"
#include "world/WorldConsoleModule.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
using WorldModuleTest = worldtest::WorldFixture;

TEST_F(WorldModuleTest, SingletonsOfBuiltClassesExist)
{
    EXPECT_NE(objectManager(), nullptr);
    EXPECT_NE(objectTemplateManager(), nullptr);
    EXPECT_EQ(objectManager()->queryInterface(IObjectManager::ObjectSideIID), objectManager());
    EXPECT_NE(playerManager(), nullptr);
    // Classes not built yet leave their singleton empty.
    EXPECT_EQ(singletons::basicPhysicsSystem, nullptr);
}

TEST_F(WorldModuleTest, SingletonListHasTheEightWorldNamesInOrder)
{
    std::vector<SingletonListEntry> list;
    worldConsoleModule()->getSingletonList(list);
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"ObjectManager", "ObjectTemplateManager", "PlayerManager",
                                        "BasicPhysicsSystem", "PhysicsNodeManager", "SpawnPointManager",
                                        "ResponsePhysicsManager", "MaterialManager"}));
    EXPECT_NE(worldConsoleModule()->queryInterface(ClassModule::IID), nullptr);
}

TEST_F(WorldModuleTest, ReplacingTheSpawnPointManagerWithAnUnknownClassLeavesNone)
{
    EXPECT_EQ(replaceSpawnPointManager(GameSpawnPointManagerClassId), nullptr);
    EXPECT_EQ(singletons::spawnPointManager, nullptr);
}

TEST_F(WorldModuleTest, ObjectsComeFromTheWorldPoolAndRefuseWithoutIt)
{
    ASSERT_NE(worldObjectPool(), nullptr);
    ASSERT_NE(localMatrixPool(), nullptr);
    testsupport::LogCapture log;
    ASSERT_TRUE(worldModule()->shutdown()); // releases both pools
    // Without the pool both ways of making an object yield null, plain new and the class registry,
    // and each attempt logs one "mem err".
    EXPECT_EQ(new (std::nothrow) PlayerObject(nullptr), nullptr);
    EXPECT_EQ(classRegistry().createInstance(PlayerObject::ClassId, IObject::IID), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"mem err", "mem err"}));
    // The world is started once per process, so the pools have to be made again here or later
    // tests could make no objects.
    ASSERT_TRUE(worldModule()->init());
    EXPECT_NE(makeObject(), nullptr);
}
} // namespace
