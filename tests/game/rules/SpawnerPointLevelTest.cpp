// A test level with a control point and the vehicle spawner linked to it, loaded by the
// game and stepped by the object manager as the server steps its world: the spawner makes
// its team's vehicle, a player who stands in the point takes it, the point's spawn group
// and spawner change sides, the capture scores, and the next vehicle is the taker's.
#include "SpawnerPointTestSupport.h"

#include "game/KVSpawnPointManager.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/ObjectSpawner.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace kv::game;
using namespace ruletest;

namespace
{
constexpr f32 LevelStep = 1.0f / 64.0f;

class SpawnerPointLevelTest : public RuleFixture
{
protected:
    void step(f32 seconds)
    {
        for (int i = 0; i < int(seconds / LevelStep + 0.5f); ++i)
            manager().update(LevelStep, 0, 0);
    }
    template <class T> T* only(const std::vector<IObject*>& objects)
    {
        T* found = nullptr;
        for (IObject* o : objects)
            if (T* t = T::from(o)) found = t;
        return found;
    }
};

TEST_F(SpawnerPointLevelTest, APlayerTakesThePointAndItsVehicles)
{
    const std::string level = "Kv2031/Levels/Test/";
    writeData(level + "Init.con", "");
    writeData(level + "objects/vehicles.con",
              "ObjectTemplate.create PlayerControlObject tank_one\nObjectTemplate.hasArmor 1\n"
              "ObjectTemplate.create PlayerControlObject tank_two\nObjectTemplate.hasArmor 1\n"
              "ObjectTemplate.maxHitPoints 10\nObjectTemplate.hitPoints 10\n"
              "ObjectTemplate.create ObjectSpawner tank_spawner\n"
              "ObjectTemplate.setObjectTemplate 1 tank_one\n"
              "ObjectTemplate.setObjectTemplate 2 tank_two\n"
              "ObjectTemplate.spawnDelay 20\n"
              "ObjectTemplate.create ControlPoint village\n"
              "ObjectTemplate.controlPointName Village\n"
              "ObjectTemplate.spawnGroupId 4\n"
              "ObjectTemplate.objectSpawnerId 5\n"
              "ObjectTemplate.loseControlWhenNotClose 0\n");
    writeData(level + "GameTypes/Conquest.con", "SpawnPointManager.group 4\n"
                                                "SpawnPointManager.groupTeam 2\n");
    writeData(level + "StaticObjects.con", "Object.create village\n"
                                           "Object.absolutePosition 100/0/100\n"
                                           "Object.create tank_spawner\n"
                                           "Object.absolutePosition 120/0/100\n"
                                           "Object.setOSId 5\n"
                                           "Object.setTeam 2\n");
    game->setGameState(GameState::BeforeRound);
    ASSERT_TRUE(game->loadLevel(level, "GameTypes/Conquest.con", "host"));
    game->setGameState(GameState::Playing);

    auto* spawner = only<KVObjectSpawner>(
        [&]
        {
            std::vector<IObject*> all;
            for (const auto& [id, o] : *manager().getObjectSpawners())
                all.push_back(o);
            return all;
        }());
    auto* point = only<KVControlPoint>(*manager().getControlPoints());
    ASSERT_TRUE(spawner && point);
    EXPECT_EQ(spawner->getBaseTeam(), 2u);

    // Before anyone comes, team 2's tank stands at the spawner.
    step(LevelStep);
    IObject* first = live(spawner->getLastSpawnedId());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTemplate()->getName(), "tank_two");
    EXPECT_EQ(*first->getAbsolutePosition(), Vec3(120, 0, 100));

    worldtest::FakePlayer* taker = playerAt(1, Vec3(104, 0, 100));
    step(5.1f);
    EXPECT_EQ(point->getTeam(), 1);
    EXPECT_TRUE(point->isActive());
    EXPECT_EQ(rules.captures, (std::vector<Capture>{Capture{0, 1, point->getControlPointId()}}));
    EXPECT_EQ(rules.scores, (std::vector<std::pair<i32, i32>>{{taker->getPlayerId(), 1}}));
    EXPECT_EQ(getSpawnPointManager()->getGroup(4)->team, 1);
    EXPECT_EQ(spawner->getTeam(), 1u);
    EXPECT_TRUE(spawner->isActive());

    // Team 2's tank is destroyed on the spot; a full delay later its wreck goes and team
    // 1's tank comes.
    const i32 firstId = i32(first->getObjectId());
    wreck(first);
    step(20.0f);
    EXPECT_EQ(spawner->getLastSpawnedId(), firstId);
    EXPECT_TRUE(rules.removed.empty());
    step(LevelStep * 2);
    EXPECT_EQ(rules.removed, std::vector<u32>{u32(firstId)});
    IObject* second = live(spawner->getLastSpawnedId());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTemplate()->getName(), "tank_one");
}
} // namespace
