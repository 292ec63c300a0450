// Loading, updating and deleting templates and objects, the duplicate removal of the object
// save, where files go, and what damaged or unwritable files do.
#include "EditorTestSupport.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <filesystem>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Gives each test two templates, rock and bush, that differ in name alone, so that a result can be
// tied to the template and not to its settings. The tests change the level through console lines,
// save or load through the editor, and then look at the objects left, the templates left, the
// files and the log.
class EditorLoadTest : public editortest::EditorFixture
{
protected:
    EditorLoadTest()
    {
        lines("ObjectTemplate.create SimpleObject rock\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.create SimpleObject bush\nObjectTemplate.hasCollisionPhysics 1");
    }

    // Compares the template itself and not its name. After a load has put a new rock in place of
    // the old one, objects of the old rock are not counted here. Objects marked as removed can
    // still be in the map and are passed over.
    i32 countOf(const char* templateName)
    {
        IObjectTemplate* t = templates().findTemplate(templateName);
        i32 n = 0;
        for (const auto& [id, o] : *manager().getObjects())
            if (o->getTemplate() == t && !o->isRemoved()) ++n;
        return n;
    }

    // Searches plain log lines as well as warnings and errors, because some messages looked for
    // here need not be warnings.
    bool logged(const testsupport::LogCapture& log, const std::string& part)
    {
        for (int level : {LogLog, LogWarning, LogError})
            for (const std::string& text : log.texts(level))
                if (text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(EditorLoadTest, DuplicatesCloserThanAThirdOfAUnitAreRemovedBeforeSaving)
{
    // How far the second rock is from the first and how many rocks stay. At 0.25 it goes, at 0.3
    // and 0.31 it stays. In the last case it is 0.2 off on two axes, a distance of about 0.283,
    // and goes. The limit thus lies above 0.283 and no higher than 0.3.
    struct
    {
        const char* second;
        i32 left;
    } cases[] = {{"0.25/0/0", 1}, {"0.31/0/0", 2}, {"0.3/0/0", 2}, {"0/0.2/0.2", 1}};
    for (const auto& c : cases)
    {
        lines(std::string("Object.create rock 0/0/0\nObject.name first\nObject.create rock ") + c.second +
              "\nObject.create bush 0/0/0");
        testsupport::LogCapture log;
        // The removal is part of the save and changes the level itself, not just the file, so the
        // counts are taken from the live objects afterwards.
        ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false)) << c.second;
        EXPECT_EQ(countOf("rock"), c.left) << c.second;
        EXPECT_EQ(countOf("bush"), 1) << "another template at the same place stays";
        // The message names the object that stays, and it must be there exactly when a rock was
        // removed: for 0.25 it is expected, for 0.31 its presence would be an error.
        EXPECT_EQ(logged(log, "a duplicate of \"first\""), c.left == 1) << c.second;
        const std::string saved = savedLevelFile("Objects.con");
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n') > 0, true);
        // Clears the level for the next case, whose first rock would otherwise lie on top of this
        // one's.
        manager().removeAllObjects();
    }
}

TEST_F(EditorLoadTest, TheGamesOwnObjectsAtOnePlaceStayAndAreNotSaved)
{
    // Two soldiers' kits at the origin, made by the game (no saveable mark), beside a rock
    // of the level.
    lines("Object.create bush 0/0/0\nObject.isSaveable 0\nObject.create bush 0/0/0\nObject.isSaveable 0\n"
          "Object.create rock 4/0/0");
    // The two bushes are at distance 0, which for saveable objects would make one of them a
    // duplicate. Setting isSaveable to 0 must take them out of the comparison as well as out of
    // the file.
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    EXPECT_EQ(countOf("bush"), 2) << "an object the game made was removed as a duplicate";
    const std::string saved = savedLevelFile("Objects.con");
    EXPECT_EQ(saved.find("Object.create bush"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Object.create rock"), std::string::npos) << saved;
}

TEST_F(EditorLoadTest, SavesStayInsideTheLevelFolderOfTheCurrentGame)
{
    // The rocks are 0.1 apart, so a save that was accepted would remove one. Two rocks at the end
    // show that a refused save stops before it touches the level.
    lines("Object.create rock 1/2/3\nObject.create rock 1/2/3.1");
    // Steps up out of the folder, also hidden behind level/, an absolute path, a drive, another
    // root, a tab in the name, and a folder with no file name.
    for (const char* name :
         {"../x.con", "level/../../x.con", "/etc/x.con", "c:/x.con", "user:/x.con", "a\tb.con", "level/"})
    {
        testsupport::LogCapture log;
        // Saving objects, saving templates and loading objects must each refuse the same names.
        EXPECT_FALSE(editor().saveAllObjects(name, false, false, false)) << name;
        EXPECT_TRUE(logged(log, "refused")) << name;
        EXPECT_FALSE(editor().saveAllTemplates(name)) << name;
        EXPECT_FALSE(editor().loadAllObjects(name, "")) << name;
    }
    EXPECT_EQ(countOf("rock"), 2) << "a refused save removes nothing";
    // The names with steps upwards could have landed in the test's top folder or in user/, so both
    // are looked at.
    EXPECT_FALSE(tmp.exists("x.con"));
    EXPECT_FALSE(tmp.exists("user/x.con"));

    // Without a game there is no current level for level/ to stand for, so a name that was fine
    // before must now fail. The fixture's pointer is cleared along with the instance, so it does
    // not go on pointing at it.
    kv::game::releaseGameInstance();
    game = nullptr;
    testsupport::LogCapture log;
    EXPECT_FALSE(editor().saveAllObjects("level/Objects.con", false, false, false));
    EXPECT_TRUE(logged(log, "no level is loaded"));
    // This failure also comes before the removal of duplicates.
    EXPECT_EQ(countOf("rock"), 2);
}

TEST_F(EditorLoadTest, FilesGoToThePerUserCopyAndAreReadFromItFirst)
{
    lines("Object.create rock 1/2/3\nObject.name kept");
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    EXPECT_FALSE(tmp.exists("data/Kv2031/Levels/Test/Objects.con")) << "the install copy is not written";
    EXPECT_NE(savedLevelFile("Objects.con").find("Object.name kept"), std::string::npos);
    // The install copy holds a bush and the user copy a rock, so the object found after the load
    // tells which of the two was read.
    writeData("Kv2031/Levels/Test/Objects.con", "Object.create bush 0/0/0\n");
    ASSERT_TRUE(editor().loadAllObjects("Objects.con", "level/"));
    EXPECT_EQ(objectSummary(), std::vector<std::string>{"kept rock 1/2/3"});

    // With the user copy gone, the same call must fall back to the install copy. The rock of the
    // first load goes, as a load replaces the objects and does not add to them.
    std::filesystem::remove(tmp / "user/Kv2031/Levels/Test/Objects.con");
    ASSERT_TRUE(editor().loadAllObjects("Objects.con", "level/"));
    EXPECT_EQ(objectSummary(), std::vector<std::string>{" bush 0/0/0"})
        << "the install copy without a user copy";
}

TEST_F(EditorLoadTest, AnObjectLoadReplacesWhatTheObjectsFileHolds)
{
    // The editor-made objects of both maps go; other objects stay.
    lines("ObjectTemplate.create SimpleObject mark\nObject.create mark 5/0/0\nObject.create rock 1/0/0");
    // An object that did not come from a console line. The load must leave it alone, while the
    // mark and the rock, which the objects file could hold, make way for the file's bush.
    PlayerObject* loose = makeObject("loose");
    ASSERT_NE(loose, nullptr);
    loose->init();
    writeData("Kv2031/Levels/Test/Objects.con", "Object.create bush 2/0/0\n");
    ASSERT_TRUE(editor().loadAllObjects("Objects.con", "level/"));
    // Compares the pointer, so an object removed and made again under the same name would not
    // pass.
    EXPECT_EQ(manager().findObjectByName("loose"), loose);
    EXPECT_EQ(countOf("mark"), 0);
    EXPECT_EQ(countOf("rock"), 0);
    EXPECT_EQ(countOf("bush"), 1);
    // The script's last create would leave the bush active; after a load no object is.
    EXPECT_EQ(manager().getActiveObject(), nullptr);
}

TEST_F(EditorLoadTest, ALoadThatCannotOpenItsScriptChangesNothing)
{
    lines("Object.create rock 1/0/0");
    testsupport::LogCapture log;
    // Each of the three loads has a script that is not there. They must find that out before they
    // clear anything, or a mistyped name would cost the user the level.
    EXPECT_FALSE(editor().loadAllObjects("Missing.con", "level/"));
    EXPECT_FALSE(editor().loadAllTemplates("Missing.con", "object/"));
    EXPECT_FALSE(editor().loadAllTemplatesAndObjects("Objects.con", "level/", "Missing.con", "object/"));
    EXPECT_TRUE(logged(log, "could not open"));
    // The rock and both templates are still there, the templates in the order they were made.
    EXPECT_EQ(countOf("rock"), 1);
    EXPECT_EQ(templateNames(), (std::vector<std::string>{"rock", "bush"}));
}

TEST_F(EditorLoadTest, UpdatingATemplateRunsEachObjectsCreationScriptOnce)
{
    lines("Object.create rock 1/0/0\nObject.create rock 4/0/0\nObject.create bush 9/0/0");
    // Runs the creation script of each of the two rocks once. The old objects stay, so two become
    // four, a pair at each place. A loop that also took in the objects it had just made would give
    // more.
    editor().updateTemplate(templates().findTemplate("rock"));
    EXPECT_EQ(countOf("rock"), 4);
    EXPECT_EQ(countOf("bush"), 1);
    EXPECT_EQ(manager().getActiveObject(), nullptr);
    const std::vector<std::string> objects = objectSummary();
    // The space before the template's name is the missing object name.
    EXPECT_EQ(std::count(objects.begin(), objects.end(), " rock 1/0/0"), 2);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), " rock 4/0/0"), 2);
    // Without a template the call does nothing.
    editor().updateTemplate(nullptr);
    EXPECT_EQ(countOf("rock"), 4);
    // The copies at the same places go with the next save.
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    // The members of a pair are at distance 0, so one of each goes and four become two. The two
    // places are three units apart and do not affect each other.
    EXPECT_EQ(countOf("rock"), 2);
}

TEST_F(EditorLoadTest, DeletingATemplateTakesItsObjectsAndTheActiveMark)
{
    lines("Object.create rock 1/0/0\nObject.create bush 2/0/0");
    IObjectTemplate* bush = templates().findTemplate("bush");
    // The bush is made active so that deleting the rock can be seen to leave the mark alone.
    // Deleting the bush itself then has to clear it, or the manager would keep a template that was
    // taken out.
    templates().setActiveTemplate(bush);
    editor().deleteTemplate(templates().findTemplate("rock"));
    EXPECT_EQ(templates().findTemplate("rock"), nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), bush) << "another template stays active";
    EXPECT_EQ(objectSummary(), std::vector<std::string>{" bush 2/0/0"});
    editor().deleteTemplate(bush);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);
    EXPECT_TRUE(objectSummary().empty());
    // Deleting nothing is allowed and must simply return.
    editor().deleteTemplate(nullptr);
}

// Needs no fixture, as it looks at a newly made editor that has run no console line. It covers the
// values the other tests take as their starting point.
TEST(EditorStateTest, AFreshEditorHasTheMainLayerAndNoScriptBuffer)
{
    const tool::Editor fresh;
    EXPECT_FALSE(fresh.showEntryPoints);
    EXPECT_FALSE(fresh.saveVehicles);
    EXPECT_EQ(fresh.layers.size(), 128u);
    EXPECT_EQ(fresh.layers[0].name, "main");
    EXPECT_FALSE(fresh.layers[0].hidden);
    // Begins at the second record because the first is main. A record without a name counts as
    // free, so 127 layers can still be added.
    EXPECT_TRUE(std::all_of(fresh.layers.begin() + 1, fresh.layers.end(),
                            [](const tool::EditorLayer& l) { return l.name.empty() && !l.hidden; }));
    EXPECT_FALSE(fresh.hasScriptBuffer()) << "made on first use only";
    // These two are static and not part of the fresh editor. The check holds only while tests that
    // change the active layer put it back.
    EXPECT_EQ(tool::Editor::activeLayerName, "None");
    EXPECT_EQ(tool::Editor::activeLayerIndex, -1);
}

TEST_F(EditorLoadTest, PrintScriptOfNothingIsEmpty)
{
    EXPECT_EQ(editor().printScript(nullptr), "");
    lines("Object.create rock 1/2/3\nObject.name r1");
    // The object made last is the active one, so this prints the rock. Its position is written as
    // a line of its own and not on the create line, which ends in a space.
    EXPECT_EQ(editor().printScript(manager().getActiveObject()),
              "Object.create rock \nObject.name r1\nObject.absolutePosition 1/2/3\n");
    EXPECT_EQ(editor().printScript(templates().findTemplate("bush")),
              "ObjectTemplate.create SimpleObject bush\nObjectTemplate.hasCollisionPhysics 1\n");
    // Printing has made the buffer that a fresh editor does not have yet.
    EXPECT_TRUE(editor().hasScriptBuffer());
}

TEST_F(EditorLoadTest, ASaveThatCannotBeWrittenKeepsThePreviousFile)
{
    lines("Object.create rock 1/2/3");
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    const std::string before = savedLevelFile("Objects.con");
    // The bush makes the second save longer than the first. The limit below is one byte above the
    // first file's size, so the new text cannot fit.
    lines("Object.create bush 5/5/5");
    {
        testsupport::FileSizeLimit limit(before.size() + 1);
        testsupport::LogCapture log;
        EXPECT_FALSE(editor().saveAllObjects("level/Objects.con", false, false, false));
        EXPECT_TRUE(logged(log, "could not write"));
    }
    // The earlier file must be whole, neither cut at the limit nor emptied, so the new text may
    // not be written over it before it is complete.
    EXPECT_EQ(savedLevelFile("Objects.con"), before);
}

TEST_F(EditorLoadTest, DamagedFilesLoadWhatTheyCanAndNameTheLine)
{
    // The templates file: a cut property line, a line over 4095 bytes, a file that runs
    // itself; the objects file names a template that is not there.
    const std::string longLine = "ObjectTemplate.create SimpleObject " + std::string(5000, 'x');
    writeData("Kv2031/Levels/Test/ObjectTemplates.con",
              "ObjectTemplate.create SimpleObject stone\nObjectTemplate.hasCollisionPhysics 1\n" + longLine +
                  "\nObjectTemplate.create SimpleObject pebble\nObjectTemplate.hasCollisionPhysics\n"
                  "run object/loop.con\nObjectTemplate.create SimpleObject last\nObjectTemplate.hasColl");
    // The file runs itself by its bare name, which is looked up in its own folder. Without a stop
    // this would never end.
    writeData("Kv2031/Levels/Test/object/loop.con", "run loop.con\n");
    writeData("Kv2031/Levels/Test/Objects.con", "Object.create stone 1/0/0\nObject.create nothing 2/0/0\n"
                                                "Object.absolutePosition 3/0/0\nObject.create pebble 4/0/0\n"
                                                "Object.absolutePosition 4/0/");
    testsupport::LogCapture log;
    // Damage inside the files does not make the load fail: it answers true, and the log tells what
    // was left out.
    EXPECT_TRUE(
        editor().loadAllTemplatesAndObjects("Objects.con", "level/", "ObjectTemplates.con", "object/"));
    // The pebble and last are made although their property lines are broken, as a bad line costs
    // no more than itself. The fixture's rock and bush are gone, replaced by the file's templates.
    EXPECT_EQ(templateNames(), (std::vector<std::string>{"stone", "pebble", "last"}));
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{" stone 1/0/0", " pebble 4/0/0"}));
    EXPECT_TRUE(logged(log, "Kv2031/Levels/Test/ObjectTemplates.con line 3")) << "the long line";
    EXPECT_TRUE(logged(log, "Kv2031/Levels/Test/object/loop.con line 1")) << "the file that runs itself";
    EXPECT_TRUE(logged(log, "Kv2031/Levels/Test/Objects.con line 3")) << "after the missing template";
    EXPECT_TRUE(logged(log, "Kv2031/Levels/Test/Objects.con line 5")) << "the cut vector";
    // Both marks are empty after the load, although the scripts made objects and templates to the
    // end.
    EXPECT_EQ(manager().getActiveObject(), nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);
}

TEST_F(EditorLoadTest, TemplatesThatObjectsStillUseOutliveTheirRemoval)
{
    lines("Object.create rock 1/0/0\nObjectTemplate.create SimpleObject mark\nObject.create mark 5/0/0");
    // Holds a new template named rock and no mark. The load takes the old rock and the mark from
    // the manager while an object of each is still in the level.
    writeData("Kv2031/Levels/Test/ObjectTemplates.con", "ObjectTemplate.create SimpleObject rock\n");
    ASSERT_TRUE(editor().loadAllTemplates("ObjectTemplates.con", "object/"));
    // A single rock, the new one. The object at 1/0/0 goes on using the old one of the same name.
    EXPECT_EQ(templateNames(), std::vector<std::string>{"rock"});
    // The objects keep their old templates: readable, and written as before.
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{" rock 1/0/0", " mark 5/0/0"}));
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    // The mark's object is written with the name of its template although the manager no longer
    // knows it, so saving must read the name from the object's own template and not look it up.
    EXPECT_NE(savedLevelFile("Objects.con").find("Object.create mark"), std::string::npos);

    // Deleting the new template leaves the objects of the old one.
    editor().deleteTemplate(templates().findTemplate("rock"));
    // Objects are matched to the deleted template itself and not to its name. The new rock has
    // none, so the one at 1/0/0 stays.
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{" rock 1/0/0", " mark 5/0/0"}));
}
} // namespace
