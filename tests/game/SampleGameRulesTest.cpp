// The sample level's game rules: its objects script, loaded as a level loads it, makes the
// tank spawner, the yard's control point and the spawn point templates, and the spawn
// groups of both teams, without an error.
#include "GameTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameTemplates.h"
#include "game/classes/KVClassModule.h"
#include "support/LogCapture.h"
#include "support/ShippedData.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"

using namespace vesk::tyr3;
using namespace kv::game;

namespace
{
class SampleGameRulesTest : public gametest::GameFixture
{
protected:
    SampleGameRulesTest()
    {
        // Other tests of this program may have registered the module already.
        if (std::string known; !classRegistry().getClassName(ClassIds::PlayerControlObject, known))
            classRegistry().registerModule(kvClassModule());
        kvClassModule()->init();
        // Starts without the spawn groups that an earlier test may have made.
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
    }
    ~SampleGameRulesTest() override
    {
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
        if (world::ObjectTemplateManager* m = world::objectTemplateManager())
        {
            // Cleared first, so the manager is not left with an active template that has just been
            // removed.
            m->setActiveTemplate(nullptr);
            m->removeAllTemplates();
        }
    }

    template <class T> T* templateAs(const std::string& name)
    {
        // Gives null both for an unknown name and for a template of another class. The cast relies
        // on castTo having answered for T's own class id.
        world::IObjectTemplate* t = world::objectTemplateManager()->findTemplate(name);
        return t ? static_cast<T*>(t->castTo(T::ClassId)) : nullptr;
    }
};

TEST_F(SampleGameRulesTest, TheObjectsScriptMakesTheSpawnerControlPointAndSpawnGroups)
{
    const std::string rules = testsupport::shippedText("Kv2031/Levels/Sample/objects/GameRules.con");
    ASSERT_FALSE(rules.empty());
    // The sample's script runs inside the fixture's Test level beside an empty Init.con, so what
    // is found afterwards comes from this script.
    const std::string level = "Kv2031/Levels/Test/";
    writeData(level + "Init.con", "");
    writeData(level + "objects/GameRules.con", rules);
    // Must exist before the level loads, because any line logged while loading fails the test.
    testsupport::LogCapture log;
    ASSERT_TRUE(game->loadLevel(level, "", "host"));
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    auto* spawner = templateAs<ObjectSpawnerTemplate>("TankSpawner");
    ASSERT_NE(spawner, nullptr);
    // Each name ends with a line feed, and the same tank is listed twice.
    EXPECT_EQ(spawner->getObjectTemplateNames(), "Tank\nTank\n");
    EXPECT_EQ(spawner->getSpawnTemplates().count(1), 1u);
    EXPECT_TRUE(spawner->teamOnVehicle);

    auto* yard = templateAs<ControlPointTemplate>("YardPoint");
    ASSERT_NE(yard, nullptr);
    // The control point refers to its spawn group by number: 3 is the group that YardSpawn belongs
    // to in the table below.
    EXPECT_EQ(yard->getSpawnGroupId(), 3);
    EXPECT_EQ(yard->objectSpawnerId, 1);
    EXPECT_EQ(yard->areaValueTeam1, 100u);
    EXPECT_EQ(yard->areaValueTeam2, 100u);

    KVSpawnPointManager* spawns = getSpawnPointManager();
    ASSERT_NE(spawns, nullptr);
    const struct
    {
        const char* spawnTemplate;
        u32 group;
        // The yard's group starts with team 0, belonging to neither team 1 nor team 2.
        i32 team;
    } groups[] = {{"Team1Spawn", 1, 1}, {"Team2Spawn", 2, 2}, {"YardSpawn", 3, 0}};
    for (const auto& g : groups)
    {
        SCOPED_TRACE(g.group);
        auto* point = templateAs<KVSpawnPoint>(g.spawnTemplate);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->getGroup(), i32(g.group));
        // The template's group number alone is not enough: the manager must hold a group of that
        // number with the right team.
        ASSERT_NE(spawns->getGroup(g.group), nullptr);
        EXPECT_EQ(spawns->getGroup(g.group)->team, g.team);
    }
}
} // namespace
