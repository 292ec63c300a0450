// The spawner files of a small test level: soldier spawns, object spawners and control
// points, each kind's objects and templates in files of their own under the level's "temp/".
#include "EditorTestSupport.h"

#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include <filesystem>

using namespace vesk::tyr3;

namespace
{
// The test level's templates in list order: flag (a plain object, listed before the control
// point that holds it), point (the game's spawn point), spawner, hill (control point holding
// flag).
const char* const SpawnerLevel = R"(ObjectTemplate.create SimpleObject flag
ObjectTemplate.create SpawnPoint point
ObjectTemplate.create ObjectSpawner spawner
ObjectTemplate.create ControlPoint hill
ObjectTemplate.addTemplate flag
ObjectTemplate.create SimpleObject rock
ObjectTemplate.hasCollisionPhysics 1
Object.create point 1/0/0
Object.name point1
Object.create spawner 3/0/0
Object.name spawner1
Object.create hill 4/0/0
Object.name hill1
Object.create rock 5/0/0
Object.name rock1
)";

class EditorSpawnerFilesTest : public editortest::EditorFixture
{
protected:
    bool saved(const std::string& name) const
    {
        return std::filesystem::exists(tmp / ("user/" + std::string(editortest::LevelFolder) + name));
    }
    // Templates and objects gone, then the two files of one kind run on their own.
    void loadKindAlone(const std::string& templates, const std::string& objects)
    {
        ASSERT_TRUE(editor().loadAllTemplates(templates, "level/")) << templates;
        ASSERT_TRUE(editor().loadAllObjects(objects, "level/")) << objects;
    }
};

TEST_F(EditorSpawnerFilesTest, SaveAllSpawnersWritesSixFilesThatEachLoadOnTheirOwn)
{
    lines(SpawnerLevel);
    ASSERT_TRUE(editor().saveAllSpawners());

    const std::string soldiers = savedLevelFile("temp/SoldierSpawns.con");
    EXPECT_NE(soldiers.find("point1"), std::string::npos);
    EXPECT_EQ(soldiers.find("rock1"), std::string::npos);
    EXPECT_EQ(soldiers.find("spawner1"), std::string::npos);
    const std::string soldierTemplates = savedLevelFile("temp/SoldierSpawnTemplates.con");
    EXPECT_NE(soldierTemplates.find("ObjectTemplate.create SpawnPoint point"), std::string::npos);
    EXPECT_EQ(soldierTemplates.find("spawner"), std::string::npos);
    EXPECT_NE(savedLevelFile("temp/ObjectSpawns.con").find("spawner1"), std::string::npos);
    EXPECT_NE(savedLevelFile("temp/ObjectSpawnTemplates.con").find("ObjectSpawner spawner"),
              std::string::npos);
    EXPECT_NE(savedLevelFile("temp/ControlPoints.con").find("hill1"), std::string::npos);
    // flag was listed before hill, yet the control-point file carries it too.
    const std::string hillTemplates = savedLevelFile("temp/ControlPointTemplates.con");
    EXPECT_NE(hillTemplates.find("ControlPoint hill"), std::string::npos);
    EXPECT_NE(hillTemplates.find("SimpleObject flag"), std::string::npos);

    const struct
    {
        const char *templates, *objects, *object;
    } kinds[] = {
        {"temp/SoldierSpawnTemplates.con", "temp/SoldierSpawns.con", "point1"},
        {"temp/ObjectSpawnTemplates.con", "temp/ObjectSpawns.con", "spawner1"},
        {"temp/ControlPointTemplates.con", "temp/ControlPoints.con", "hill1"},
    };
    for (const auto& kind : kinds)
    {
        loadKindAlone(kind.templates, kind.objects);
        EXPECT_NE(manager().findObjectByName(kind.object), nullptr) << kind.objects;
        EXPECT_EQ(manager().findObjectByName("rock1"), nullptr) << kind.objects;
    }
    EXPECT_NE(world::objectTemplateManager()->findTemplate("flag"), nullptr);
}

TEST_F(EditorSpawnerFilesTest, ObjectsTheEditorDidNotMakeAndMissingKindsAreHandled)
{
    lines("ObjectTemplate.create SpawnPoint point\nObject.create point 1/0/0\nObject.name placed");
    world::PlayerObject* loose = makeObject("loose");
    ASSERT_NE(loose, nullptr);
    loose->init();
    ASSERT_TRUE(editor().saveAllSpawners());
    const std::string soldiers = savedLevelFile("temp/SoldierSpawns.con");
    EXPECT_NE(soldiers.find("placed"), std::string::npos);
    EXPECT_EQ(soldiers.find("loose"), std::string::npos);
    // No control point: both of its files exist and are empty.
    EXPECT_TRUE(saved("temp/ControlPoints.con"));
    EXPECT_EQ(savedLevelFile("temp/ControlPoints.con"), "");
    EXPECT_TRUE(saved("temp/ControlPointTemplates.con"));
    EXPECT_EQ(savedLevelFile("temp/ControlPointTemplates.con"), "");
}

TEST_F(EditorSpawnerFilesTest, SaveSpawnersWritesOnlyTheChosenKinds)
{
    lines(SpawnerLevel);
    EXPECT_TRUE(editor().saveSpawners(false, false, false));
    EXPECT_FALSE(saved("temp/SoldierSpawns.con"));
    EXPECT_FALSE(saved("temp/ObjectSpawnTemplates.con"));

    EXPECT_TRUE(editor().saveSpawners(false, true, false));
    EXPECT_TRUE(saved("temp/ObjectSpawns.con"));
    EXPECT_TRUE(saved("temp/ObjectSpawnTemplates.con"));
    EXPECT_FALSE(saved("temp/SoldierSpawns.con"));
    EXPECT_FALSE(saved("temp/ControlPoints.con"));
}

TEST_F(EditorSpawnerFilesTest, AFailedWriteFailsTheWholeSave)
{
    lines(SpawnerLevel);
    // A folder where the file should go: that one write fails, the others are still made.
    std::filesystem::create_directories(
        tmp / ("user/" + std::string(editortest::LevelFolder) + "temp/ObjectSpawns.con/blocked"));
    EXPECT_FALSE(editor().saveAllSpawners());
    EXPECT_TRUE(saved("temp/ControlPointTemplates.con"));
    EXPECT_FALSE(editor().saveSpawnTemplates("../Outside.con", true, false, false));
}
} // namespace
