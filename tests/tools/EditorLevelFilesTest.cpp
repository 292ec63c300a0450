// The editor's saved files as the level loader takes them: the saved objects in place of the
// level script's objects of the kinds the objects file holds, the saved templates less those
// that exist, a cut file run up to the cut, and saves that cannot be written.
#include "EditorTestSupport.h"

#include "game/LevelEdits.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include <algorithm>
#include <filesystem>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Makes one template for each kind of object that the tests tell apart, and brings together the
// two sides under test: the editor, which saves into the per-user copy of the level folder, and
// levelEdits(), which merges those saved files into a level's own script. Objects made by the
// tests use the template names set up here.
class EditorLevelFilesTest : public editortest::EditorFixture
{
protected:
    EditorLevelFilesTest()
    {
        lines("ObjectTemplate.create SimpleObject rock\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.create SpawnPoint spawn\nObjectTemplate.create ControlPoint point\n"
              "ObjectTemplate.create ObjectSpawner spawner\nObjectTemplate.create PlayerControlObject car\n"
              "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.create Camera eye\n"
              // A vehicle without collision physics: it sits in the no-collision grid.
              "ObjectTemplate.create PlayerControlObject boat\n");
    }
    static std::string level(const std::string& name) { return std::string(editortest::LevelFolder) + name; }
    // Writes below user/, where the editor's saves go. The level's own script is laid down with
    // writeData instead, so a test can have both copies side by side.
    void writeUserLevelFile(const std::string& name, const std::string& text) const
    {
        tmp.write("user/" + level(name), text);
    }
    // Takes warnings and errors alike, so a test fixes the text of a message but not which of the
    // two it is.
    static bool logged(const testsupport::LogCapture& log, const std::string& part)
    {
        for (int kind : {LogWarning, LogError})
            for (const std::string& text : log.texts(kind))
                if (text.find(part) != std::string::npos) return true;
        return false;
    }
    // Runs the level's own script through levelEdits(), which decides by itself whether a saved
    // Objects.con takes the place of part of it. The tests call it the same way with and without
    // that file.
    static bool runObjectScript()
    {
        return kv::game::levelEdits().runObjectScript(editortest::LevelFolder, level("StaticObjects.con"));
    }
};

TEST_F(EditorLevelFilesTest, WriterAndLoaderAgreeOnTheKindsTheObjectsFileHolds)
{
    // Seven templates, each without and with vehicles, give fourteen rounds. The switch is part of
    // the question, as both the writer and objectsFileHolds depend on it.
    for (bool vehicles : {false, true})
        for (const char* name : {"rock", "spawn", "point", "spawner", "car", "boat", "eye"})
        {
            // One object at a time is also what makes the text search below exact: "Object.create
            // spawn" is the beginning of "Object.create spawner" and would match the wrong kind if
            // both were in the file.
            manager().removeAllObjects();
            editor().saveVehicles = vehicles;
            lines(std::string("Object.create ") + name + " 1/0/1");
            ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false)) << name;
            // Taken from the file just written and not from a fixed list. The test asks that the
            // writer and objectsFileHolds agree; if they did not, a load could lose objects of a
            // kind or make them twice.
            const bool written =
                savedLevelFile("Objects.con").find(std::string("Object.create ") + name) != std::string::npos;
            EXPECT_EQ(editor().objectsFileHolds(templates().findTemplate(name)), written)
                << name << (vehicles ? " with vehicles" : "");
        }
}

TEST_F(EditorLevelFilesTest, TheSavedObjectsStandInForTheScriptsOwnOfTheKindsTheFileHolds)
{
    writeData(level("StaticObjects.con"), "rem The level's own.\nObject.create rock 1/0/1\nObject.name own\n"
                                          "rem still the rock's\nObject.rotation 10/0/0\n"
                                          "Object.create car 5/0/5\nObject.name ownCar\n"
                                          "Object.create spawn 6/0/6\nObject.create rock 3/0/3\n");
    // Without saved objects the script runs as it is.
    ASSERT_TRUE(runObjectScript());
    // Each entry is name, template and position. An object without a name begins with a space.
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{"own rock 1/0/1", "ownCar car 5/0/5", " spawn 6/0/6",
                                                         " rock 3/0/3"}));
    // The second run must start from an empty level, or the objects of the first would be counted
    // with it.
    manager().removeAllObjects();

    // With them: the saved rocks first, the script's car and spawn point, no rock of its own.
    writeUserLevelFile("Objects.con", "rem\nrem *** saved ***\nrem\nObject.create rock \nObject.name saved\n"
                                      "Object.absolutePosition 2/0/2\n");
    testsupport::LogCapture log;
    ASSERT_TRUE(runObjectScript());
    // Both rocks of the script are left out, the first together with its name and rotation lines.
    // If those lines ran on their own they would meet whatever object is active then, here the
    // saved rock. The name ownCar still goes to the car.
    EXPECT_EQ(objectSummary(),
              (std::vector<std::string>{"saved rock 2/0/2", "ownCar car 5/0/5", " spawn 6/0/6"}));
    EXPECT_TRUE(log.texts(LogWarning).empty()) << "the left-out lines run nothing";
}

TEST_F(EditorLevelFilesTest, ASavedFileCutInsideALineRunsWhatComesBeforeTheCut)
{
    // This rock must not appear in the result: even a cut file of saved objects replaces the
    // script's own rocks.
    writeData(level("StaticObjects.con"), "Object.create rock 1/0/1\n");
    // Cut inside a number: run, the line would put the rock at x 1 in place of 12.
    writeUserLevelFile("Objects.con",
                       "Object.create rock 7/0/7\nObject.name first\nObject.create rock 8/0/8\n"
                       "Object.absolutePosition 1");
    testsupport::LogCapture log;
    ASSERT_TRUE(runObjectScript());
    // The second rock keeps 8/0/8 from its create line, because the last line, which has no line
    // end, is not run. The three lines before it count in full.
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{"first rock 7/0/7", " rock 8/0/8"}));
    EXPECT_TRUE(logged(log, level("Objects.con") + " line 4 is cut short"));
}

TEST_F(EditorLevelFilesTest, TheSavedTemplatesAddOnlyThoseNotMadeYet)
{
    writeUserLevelFile(
        "ObjectTemplates.con",
        "rem\nrem *** Templates in separate files ***\nrem\nrun object/car.con\nrun object/boat.con\n"
        "rem\nrem *** rock ***\nrem\nObjectTemplate.create SimpleObject rock\n"
        "ObjectTemplate.hasCollisionPhysics 0\n"
        "rem\nrem *** stone ***\nrem\nObjectTemplate.create SimpleObject stone\n"
        "ObjectTemplate.hasCollisionPhysics 1\n");
    // Makes a template of another name on purpose. If the file were run although car exists,
    // carTwice would turn up among the names.
    writeUserLevelFile("object/car.con", "ObjectTemplate.create SimpleObject carTwice\n");
    writeUserLevelFile("object/boat.con", "ObjectTemplate.create SimpleObject boat\n");
    // The saved block for rock sets hasCollisionPhysics to 0 while the level's rock has 1, so
    // running any of that block would change this text.
    const std::string rockBefore = editor().printScript(templates().findTemplate("rock"));
    testsupport::LogCapture log;
    kv::game::levelEdits().loadSavedTemplates(editortest::LevelFolder);
    const std::vector<std::string> names = templateNames();
    for (const char* made : {"stone", "boat"})
        EXPECT_NE(std::find(names.begin(), names.end(), made), names.end()) << made;
    EXPECT_EQ(std::find(names.begin(), names.end(), "carTwice"), names.end())
        << "car exists: its file is not run";
    EXPECT_EQ(editor().printScript(templates().findTemplate("rock")), rockBefore)
        << "the level's own rock stays";
    // Skipping what exists is normal here: a saved file that repeats the level's templates must
    // load without a warning or an error.
    EXPECT_TRUE(log.texts(LogWarning).empty());
    EXPECT_TRUE(log.texts(LogError).empty());
}

TEST_F(EditorLevelFilesTest, ASaveThatCannotBeWrittenLeavesThePreviousFilesWhole)
{
    // With saveInSeparateFile the tower goes to a file of its own, so one save makes three files
    // that belong together: the objects, the templates with a run line, and object/tower.con.
    lines("ObjectTemplate.create SimpleObject tower\nObjectTemplate.saveInSeparateFile 1\n"
          "Object.create rock 1/0/1\nObject.create tower 2/0/2");
    ASSERT_TRUE(editor().saveAllTemplatesAndObjects("level/Objects.con", "object/ObjectTemplates.con"));
    // The texts of the good save, against which the files are compared after each failed one.
    const std::string objects = savedLevelFile("Objects.con"),
                      templatesFile = savedLevelFile("ObjectTemplates.con"),
                      tower = savedLevelFile("object/tower.con");
    ASSERT_NE(templatesFile.find("run object/tower.con"), std::string::npos);
    // Changes the level after the good save. Without a new object and template a save that wrongly
    // went through would produce the same text, and the comparisons below would not notice.
    lines("Object.create rock 5/0/5\nObjectTemplate.create SimpleObject hut");

    // The separate templates' folder is a file; then no file may grow.
    const std::filesystem::path folder = std::filesystem::path(tmp.path()) / "user" / level("object");
    // With a plain file in place of the folder, object/tower.con cannot be made. The other two
    // files could be written, and the test asks that they are not changed either.
    std::filesystem::remove_all(folder);
    tmp.write("user/" + level("object"), "not a folder");
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(editor().saveAllTemplatesAndObjects("level/Objects.con", "object/ObjectTemplates.con"));
        EXPECT_TRUE(logged(log, "is left as it was"));
    }
    EXPECT_EQ(savedLevelFile("ObjectTemplates.con"), templatesFile);
    EXPECT_EQ(savedLevelFile("Objects.con"), objects);
    // Puts the folder and the tower's file back, so that the second failure starts from the same
    // three good files as the first.
    std::filesystem::remove(folder);
    tmp.write("user/" + level("object/tower.con"), tower);
    {
        // One byte more than the tower's file: a file of that size still fits and a longer one
        // does not. This reaches a failure while writing, where the case before failed on the
        // folder. The limit ends with this block.
        testsupport::FileSizeLimit limit(tower.size() + 1);
        EXPECT_FALSE(editor().saveAllTemplatesAndObjects("level/Objects.con", "object/ObjectTemplates.con"));
    }
    EXPECT_EQ(savedLevelFile("ObjectTemplates.con"), templatesFile);
    EXPECT_EQ(savedLevelFile("Objects.con"), objects);
    EXPECT_EQ(savedLevelFile("object/tower.con"), tower);
}
} // namespace
