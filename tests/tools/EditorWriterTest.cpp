// The editor's script writer over a small test world: a bundle with a not-saveable child, a
// separate-file template with a child, a LOD object with four levels and a selector, and an
// emitter. The files are compared byte for byte with the expected texts, then loaded back.
#include "EditorTestSupport.h"

#include "foundation/StringHashSet.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <set>

#include <filesystem>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// The test world's templates, in list order: A1, A (not saveable), B, tank (A, B), gun,
// turret (separate file: gun), lod0 .. lod3, tree (LOD object of lod0 .. lod3), puff, smoke
// (emitting puff).
const char* const TestWorld = R"(ObjectTemplate.create SimpleObject A1
ObjectTemplate.create Bundle A
ObjectTemplate.addTemplate A1
ObjectTemplate.isNotSaveable 1
ObjectTemplate.create SimpleObject B
ObjectTemplate.create Bundle tank
ObjectTemplate.hasCollisionPhysics 1
ObjectTemplate.addTemplate A
ObjectTemplate.addTemplate B
ObjectTemplate.create SimpleObject gun
ObjectTemplate.create Bundle turret
ObjectTemplate.saveInSeparateFile 1
ObjectTemplate.addTemplate gun
ObjectTemplate.create SimpleObject lod0
ObjectTemplate.create SimpleObject lod1
ObjectTemplate.create SimpleObject lod2
ObjectTemplate.create SimpleObject lod3
LodSelectorTemplate.create DistanceSelector TreeSelector
LodSelectorTemplate.addLodDistance 50
ObjectTemplate.create LodObject tree
ObjectTemplate.hasCollisionPhysics 1
ObjectTemplate.addTemplate lod0
ObjectTemplate.addTemplate lod1
ObjectTemplate.addTemplate lod2
ObjectTemplate.addTemplate lod3
ObjectTemplate.lodSelector TreeSelector
ObjectTemplate.create SimpleObject puff
ObjectTemplate.create Emitter smoke
ObjectTemplate.template puff
Object.create tank 10/0/5
Object.name tank1
Object.create turret 20/0/5
Object.create tree 30/1/5
Object.rotation 90/0/0
)";

// object/turret.con: the separate template and its child under tree headers.
const char* const TurretFile = "\n\nrem *** turret ***\n"
                               "ObjectTemplate.create Bundle turret\n"
                               "ObjectTemplate.saveInSeparateFile 1\n"
                               "rem -------------------------------------\n"
                               "ObjectTemplate.addTemplate gun\n"
                               "rem -------------------------------------\n"
                               "\n\nrem *** gun ***\n"
                               "ObjectTemplate.create SimpleObject gun\n";

// ObjectTemplates.con: the banner and the run line, then every other template in list order
// under block headers (A is not saveable; gun is in turret's file).
const char* const TemplatesFile = "rem\nrem *** Templates in separate files ***\nrem\n"
                                  "run object/turret.con\n"
                                  "rem\nrem *** A1 ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject A1\n"
                                  "rem\nrem *** B ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject B\n"
                                  "rem\nrem *** tank ***\nrem\n"
                                  "ObjectTemplate.create Bundle tank\n"
                                  "ObjectTemplate.hasCollisionPhysics 1\n"
                                  "rem -------------------------------------\n"
                                  "ObjectTemplate.addTemplate A\n"
                                  "ObjectTemplate.addTemplate B\n"
                                  "rem -------------------------------------\n"
                                  "rem\nrem *** lod0 ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject lod0\n"
                                  "rem\nrem *** lod1 ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject lod1\n"
                                  "rem\nrem *** lod2 ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject lod2\n"
                                  "rem\nrem *** lod3 ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject lod3\n"
                                  "rem\nrem *** tree ***\nrem\n"
                                  "ObjectTemplate.create LodObject tree\n"
                                  "ObjectTemplate.hasCollisionPhysics 1\n"
                                  "rem -------------------------------------\n"
                                  "ObjectTemplate.addTemplate lod0\n"
                                  "ObjectTemplate.addTemplate lod1\n"
                                  "ObjectTemplate.addTemplate lod2\n"
                                  "ObjectTemplate.addTemplate lod3\n"
                                  "rem -------------------------------------\n"
                                  "ObjectTemplate.lodSelector TreeSelector\n"
                                  "rem\nrem *** puff ***\nrem\n"
                                  "ObjectTemplate.create SimpleObject puff\n"
                                  "rem\nrem *** smoke ***\nrem\n"
                                  "ObjectTemplate.create Emitter smoke\n"
                                  "ObjectTemplate.template puff\n"
                                  "ObjectTemplate.startRotation CRD_NONE/1/0/0\n";

// Objects.con: the objects without collision first (turret), then those with it, each in id
// order, under block headers with their names.
const char* const ObjectsFile = "rem\nrem ***  ***\nrem\n"
                                "Object.create turret \n"
                                "Object.absolutePosition 20/0/5\n"
                                "rem\nrem *** tank1 ***\nrem\n"
                                "Object.create tank \n"
                                "Object.name tank1\n"
                                "Object.absolutePosition 10/0/5\n"
                                "rem\nrem ***  ***\nrem\n"
                                "Object.create tree \n"
                                "Object.absolutePosition 30/1/5\n"
                                "Object.rotation 90/0/0\n";

// writeTemplateTree of tank: the bundle, no header or text for A, A's child, then B.
const char* const TankTree = "\n\nrem *** tank ***\n"
                             "ObjectTemplate.create Bundle tank\n"
                             "ObjectTemplate.hasCollisionPhysics 1\n"
                             "rem -------------------------------------\n"
                             "ObjectTemplate.addTemplate A\n"
                             "ObjectTemplate.addTemplate B\n"
                             "rem -------------------------------------\n"
                             "\n\nrem *** A1 ***\n"
                             "ObjectTemplate.create SimpleObject A1\n"
                             "\n\nrem *** B ***\n"
                             "ObjectTemplate.create SimpleObject B\n";

// Runs TestWorld in the constructor, so each test body starts from the same templates and objects
// and adds its own with further script lines.
class EditorWriterTest : public editortest::EditorFixture
{
protected:
    EditorWriterTest() { lines(TestWorld); }

    // Gives the text that writeTemplateTree makes for one template, with a fresh set of written
    // names on each call. The root's own name goes into the set first and the root is written all
    // the same, as TankTree shows: the set holds back references, not the template asked for.
    std::string tree(const char* name)
    {
        RefPtr<io::MemoryStream> out(io::newMemoryStream());
        StringHashSet written;
        written.insert(name);
        editor().writeTemplateTree(*out, templates().findTemplate(name), written);
        // The string is built from the buffer and its size, so nothing depends on a terminating
        // zero in the stream.
        return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    }
};

TEST_F(EditorWriterTest, SavedFilesAreTheExpectedBytesAndLoadBack)
{
    // Both prefixes lead to the level folder here: the two files are read back below as
    // Objects.con and ObjectTemplates.con, while turret's own file lands in the object/ folder
    // under it.
    ASSERT_TRUE(editor().saveAllTemplatesAndObjects("level/Objects.con", "object/ObjectTemplates.con"));
    EXPECT_EQ(savedLevelFile("object/turret.con"), TurretFile);
    EXPECT_EQ(savedLevelFile("ObjectTemplates.con"), TemplatesFile);
    EXPECT_EQ(savedLevelFile("Objects.con"), ObjectsFile);
    EXPECT_EQ(tree("tank"), TankTree);

    // A, not saveable, is left to the scripts that make it; everything else comes back.
    std::vector<std::string> names = templateNames();
    // A is in the list because TestWorld makes it, so the find can't return end(), which erase
    // must not be given.
    names.erase(std::find(names.begin(), names.end(), "A"));
    const std::vector<std::string> objects = objectSummary();
    // The load has to replace the old world, not add to it. If the old templates stayed, A would
    // still be in the loaded list, and if the old objects stayed, the multiset below would hold
    // each of them twice.
    ASSERT_TRUE(
        editor().loadAllTemplatesAndObjects("Objects.con", "level/", "ObjectTemplates.con", "object/"));
    std::vector<std::string> loaded = templateNames();
    // Both lists are sorted because the load changes the order: the run line for turret.con comes
    // first in the templates file, so turret and gun are made ahead of A1.
    std::sort(names.begin(), names.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, names);
    std::vector<std::string> again = objectSummary();
    // The objects file puts turret, which has no collision, ahead of tank1, so the id order after
    // the load differs from the one before. A multiset ignores that order but still counts
    // duplicates, which a set would hide.
    EXPECT_EQ(std::multiset<std::string>(again.begin(), again.end()),
              std::multiset<std::string>(objects.begin(), objects.end()));
    // A load must leave nothing active, or a later script line that sets a property would change
    // the last thing loaded.
    EXPECT_EQ(manager().getActiveObject(), nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);

    // Saved again, the files are the same.
    ASSERT_TRUE(editor().saveAllObjects("level/Objects.con", false, false, false));
    // The bytes match although turret is now made before tank1: objects without collision are
    // written first in any case, and tank1 still comes before tree among the rest.
    EXPECT_EQ(savedLevelFile("Objects.con"), ObjectsFile);
}

} // namespace

namespace
{
// The names of the "rem *** NAME ***" lines of a text, in order.
std::vector<std::string> headers(const std::string& text)
{
    std::vector<std::string> names;
    const std::string open = "rem *** ", close = " ***\n";
    // Works on both header styles, since only the "rem *** " line is looked for and the bare "rem"
    // lines of a block header don't match. The stars of the opening can't be taken for the close,
    // because a space and not a line end follows them. An unnamed object's "rem ***  ***" gives an
    // empty name: the close starts right where the opening ends, so the length is 0.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        const std::size_t end = text.find(close, at);
        // An opening without a close after it ends the scan, as no later one could have a close
        // either.
        if (end == std::string::npos) break;
        names.push_back(text.substr(at + open.size(), end - at - open.size()));
    }
    return names;
}

TEST_F(EditorWriterTest, ReferencesAreWrittenOnceAtTheirFirstPlace)
{
    // Adds a bundle that refers to two templates TestWorld already has, B and the separate-file
    // turret, and an emitter that is given no template to emit.
    lines("ObjectTemplate.create Bundle second\nObjectTemplate.addTemplate B\nObjectTemplate.addTemplate "
          "turret\n"
          "ObjectTemplate.create Emitter quiet");
    // One set serves all three roots, and it starts empty. Writing tank enters B, so second, which
    // comes later, gets its own header but no second copy of B. With the roots in another order B
    // would move to whichever bundle came first.
    StringHashSet written;
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    for (const char* name : {"tank", "second", "quiet"})
        editor().writeTemplateTree(*out, templates().findTemplate(name), written);
    const std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    // B only under tank; turret lives in its own file; an emitter without template alone.
    EXPECT_EQ(headers(text), (std::vector<std::string>{"tank", "A1", "B", "second", "quiet"}));
    // The calls to tree() don't see the set above. They show that LOD levels are followed as
    // children, and that an emitter's template is followed too, though it is set with
    // ObjectTemplate.template and not addTemplate.
    EXPECT_EQ(headers(tree("tree")), (std::vector<std::string>{"tree", "lod0", "lod1", "lod2", "lod3"}));
    EXPECT_EQ(headers(tree("smoke")), (std::vector<std::string>{"smoke", "puff"}));
}

TEST_F(EditorWriterTest, SaveTemplateToFileSplitsByFileClass)
{
    // One bundle with a part for each of the three files. shell is no child of cannon: it is
    // reached only through barrel's projectileTemplate.
    lines(R"(ObjectTemplate.create Projectile shell
ObjectTemplate.create FireArms barrel
ObjectTemplate.projectileTemplate shell
ObjectTemplate.create Spring spring1
ObjectTemplate.create SimpleObject wheel
ObjectTemplate.create Bundle cannon
ObjectTemplate.saveInSeparateFile 1
ObjectTemplate.addTemplate barrel
ObjectTemplate.addTemplate spring1
ObjectTemplate.addTemplate wheel
ObjectTemplate.addTemplate tree
)");
    // The second argument leaves no trace in the result: the folder is named after the template,
    // SavedObjects/cannon/.
    ASSERT_TRUE(editor().saveTemplateToFile("cannon", "ignored"));
    const std::string objects = readUser("SavedObjects/cannon/Objects.con");
    const std::string physics = readUser("SavedObjects/cannon/Physics.con");
    const std::string weapons = readUser("SavedObjects/cannon/Weapons.con");
    // Within a file the order follows the references and not the template list: shell was created
    // before barrel, yet comes after it in the weapons file. The LOD levels follow tree into the
    // objects file.
    EXPECT_EQ(headers(objects),
              (std::vector<std::string>{"cannon", "wheel", "tree", "lod0", "lod1", "lod2", "lod3"}));
    EXPECT_EQ(headers(physics), std::vector<std::string>{"spring1"});
    EXPECT_EQ(headers(weapons), (std::vector<std::string>{"barrel", "shell"}));
    // The LOD selector follows its LOD object's levels in the objects file, without a header.
    const std::size_t selector = objects.find("LodSelectorTemplate.create DistanceSelector TreeSelector");
    // This has to be an ASSERT: npos is larger than any offset, so the comparison below would pass
    // if the selector were missing.
    ASSERT_NE(selector, std::string::npos);
    EXPECT_GT(selector, objects.find("rem *** lod3 ***"));

    // Two ways to be refused: wheel exists but isn't marked saveInSeparateFile, and no template is
    // called nothing. turret is marked, so it is saved; neither it nor gun is a spring, which
    // leaves its physics file with no text.
    EXPECT_FALSE(editor().saveTemplateToFile("wheel", "")) << "not a separate-file template";
    EXPECT_FALSE(editor().saveTemplateToFile("nothing", ""));
    EXPECT_TRUE(editor().saveTemplateToFile("turret", ""));
    EXPECT_EQ(readUser("SavedObjects/turret/Physics.con"), "") << "written empty";
}

TEST_F(EditorWriterTest, ASeparateFileThatCannotBeWrittenFailsTheSave)
{
    // A folder with the file's name stands in the way, so turret.con can't be opened for writing.
    std::filesystem::create_directories(tmp / "user/Kv2031/Levels/Test/object/turret.con");
    testsupport::LogCapture log;
    EXPECT_FALSE(editor().saveAllTemplates("object/ObjectTemplates.con"));
    // Without the turret's run line a load would lose it: the templates file is not written.
    EXPECT_FALSE(tmp.exists("user/Kv2031/Levels/Test/ObjectTemplates.con"));
    EXPECT_FALSE(log.texts(LogError).empty());
}

TEST_F(EditorWriterTest, NamesThatCouldBreakALineAreNotWritten)
{
    // Made through the manager, since a script line couldn't carry the line break. Written as it
    // is, the name would end its create line early and leave "Object.create tank" as a command of
    // its own.
    ASSERT_NE(templates().createTemplateByTypeName("SimpleObject", "two words\nObject.create tank"), nullptr);
    ASSERT_NE(templates().createTemplateByTypeName("SimpleObject", "v_variable"), nullptr);
    testsupport::LogCapture log;
    // A name that is left out doesn't fail the save. It costs one logged error, hence the two
    // below, and the other templates are still written.
    EXPECT_TRUE(editor().saveAllTemplates("object/ObjectTemplates.con"));
    const std::string saved = savedLevelFile("ObjectTemplates.con");
    EXPECT_EQ(saved.find("two words"), std::string::npos);
    EXPECT_EQ(saved.find("v_variable"), std::string::npos);
    EXPECT_EQ(log.texts(LogError).size(), 2u);
}

TEST_F(EditorWriterTest, AssemblyFilesTakeOnlyAssemblyParts)
{
    lines("ObjectTemplate.create Projectile shell\nObjectTemplate.create FireArms barrel\n"
          "ObjectTemplate.create SimpleObject hull\nObjectTemplate.create Bundle boat\n"
          "ObjectTemplate.saveInSeparateFile 1\nObjectTemplate.addTemplate "
          "barrel\nObjectTemplate.addTemplate hull");
    // A null template is refused, and so is hull, which isn't marked saveInSeparateFile.
    EXPECT_FALSE(editor().saveAssemblyTemporary(nullptr));
    EXPECT_FALSE(editor().saveAssemblyTemporary(templates().findTemplate("hull")));
    ASSERT_TRUE(editor().saveAssemblyTemporary(templates().findTemplate("boat")));
    const std::string text = readUser("Objects/Assembly/boat/Temporary.txt");
    // barrel, a FireArms, is left out of the file although it is a child of boat; the plain object
    // hull stays in.
    EXPECT_EQ(headers(text), (std::vector<std::string>{"boat", "hull"}));
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. The
    // tree headers used elsewhere would begin with two blank lines instead.
    EXPECT_EQ(text.rfind("rem\nrem *** boat ***\nrem\n", 0), 0u) << "block headers";
}

TEST_F(EditorWriterTest, SaveTemplateWritesBackToItsSourceFile)
{
    // A template takes its source file from the script the console is running when the template is
    // created. The name must therefore be set before the lines run, and is cleared afterwards so
    // that nothing made later is tied to Raft.con.
    console.setCurrentScriptFile("Objects/Boats/Raft.con");
    lines("ObjectTemplate.create Bundle raft\nObjectTemplate.saveInSeparateFile "
          "1\nObjectTemplate.addTemplate B");
    console.setCurrentScriptFile("");
    ASSERT_TRUE(editor().saveTemplate(templates().findTemplate("raft")));
    EXPECT_EQ(headers(readUser("Objects/Boats/Raft.con")), (std::vector<std::string>{"raft", "B"}));
    // turret was made by the fixture's own lines, outside any script file this test names, so it
    // goes to Objects/ under its own name.
    ASSERT_TRUE(editor().saveTemplate(templates().findTemplate("turret")));
    EXPECT_EQ(headers(readUser("Objects/turret.con")), (std::vector<std::string>{"turret", "gun"}));
    // tank has no saveInSeparateFile mark, so there is no file of its own to write back to.
    EXPECT_FALSE(editor().saveTemplate(templates().findTemplate("tank")));
    EXPECT_FALSE(editor().saveTemplate(nullptr));
}

// ---- the used-template collection

class UsedTemplatesTest : public editortest::EditorFixture
{
protected:
    // A template made while the named script file runs, marked used.
    void usedTemplate(const std::string& name, const std::string& file, bool used = true)
    {
        // Only the name is set; the file itself isn't run, so a template can point to a script
        // that doesn't exist.
        console.setCurrentScriptFile(file);
        lines("ObjectTemplate.create SimpleObject " + name);
        console.setCurrentScriptFile("");
        if (used) templates().findTemplate(name)->setFlags(TemplateFlags::TemplateHasBeenUsed, 0);
    }
};

// The scripts below each try one rule of the copier, and the expected text holds their sections in
// the order in which the templates were made.
TEST_F(UsedTemplatesTest, CopiesTheScriptsOfUsedTemplatesIntoOneFile)
{
    // Four.con has four blank lines between its commands and Five.con five. Blank lines are
    // dropped from the output, but the fifth in a row stops the copy, so b.two is missing from the
    // result while a.two is there.
    writeData("Objects/Test/Four.con", "a.one 1\n\n\n\n\na.two 2\n");
    writeData("Objects/Test/Five.con", "b.one 1\n\n\n\n\n\nb.two 2\n");
    // The lines end in CR LF, and the CR stays part of the line. A blank line is then not empty,
    // so even six in a row don't stop the copy, and each copied command ends in CR CR LF. Both
    // comment lines, rem and REMARK, are dropped.
    writeData("Objects/Test/Cr.con",
              "rem gone\r\nREMARK gone too\r\nc.one 1\r\n\r\n\r\n\r\n\r\n\r\n\r\nc.two 2\r\n");
    // The include is replaced by Sub.inc's lines under a working path line of their own, and the
    // path is written again after each include, the bare one too. That explains the two path lines
    // in a row before i.two. The last line has no line end and is still copied with one.
    writeData("Objects/Test/Inc.con", "i.one 1\ninclude Sub.inc\ninclude\ni.two 2");
    // The line of 5000 characters is over the limit of 4095: it is dropped with an error, and the
    // copy goes on with s.two.
    writeData("Objects/Test/Sub.inc", "s.one 1\n" + std::string(5000, 'x') + "\ns.two 2\n");
    // The inner include is refused with an error, so l.one appears once, and l.two follows after a
    // fresh path line.
    writeData("Objects/Test/Loop.con", "l.one 1\ninclude Loop.con\nl.two 2\n");
    usedTemplate("four", "Objects/Test/Four.con");
    usedTemplate("five", "Objects/Test/Five.con");
    // The same path as Four.con's in other letter case: it counts as the same file, so a.one is
    // copied only once.
    usedTemplate("again", "objects/test/FOUR.con");
    // This template, level and missing add no section to the expected text, and none of them makes
    // the save fail.
    usedTemplate("unused", "Objects/Test/Unused.con", false);
    usedTemplate("cr", "Objects/Test/Cr.con");
    usedTemplate("level", "Kv2031/Levels/Test/Objects.con");
    usedTemplate("inc", "Objects/Test/Inc.con");
    usedTemplate("loop", "Objects/Test/Loop.con");
    usedTemplate("missing", "Objects/Test/Missing.con");

    testsupport::LogCapture log;
    ASSERT_TRUE(editor().saveAllUsedTemplates("Kv2031/Used.con"));
    const std::string wd = "console.workingPath Objects/Test/\r\n";
    // The closing line sets the working path back to empty, so the path of the last script doesn't
    // carry over to what runs after this file.
    EXPECT_EQ(readUser("Kv2031/Used.con"), wd + "a.one 1\r\na.two 2\r\n" +         // four blank lines pass
                                               wd + "b.one 1\r\n" +                // the fifth ends the copy
                                               wd + "c.one 1\r\r\nc.two 2\r\r\n" + // CR lines never end it
                                               wd + "i.one 1\r\n" + wd + "s.one 1\r\ns.two 2\r\n" + wd + wd +
                                               "i.two 2\r\n" + wd + "l.one 1\r\n" + wd + "l.two 2\r\n" +
                                               "console.workingPath \"\"\r\n");
    bool longLine = false, cycle = false;
    // Each flag stays true once any message has matched, so the order of the messages and other
    // errors in the log, such as one for a missing file, don't matter.
    for (const std::string& text : log.texts(LogError))
    {
        longLine =
            longLine || text.find("Objects/Test/Sub.inc line 2 is longer than 4095") != std::string::npos;
        cycle = cycle || text.find("Objects/Test/Loop.con includes itself") != std::string::npos;
    }
    EXPECT_TRUE(longLine);
    EXPECT_TRUE(cycle);
    // A path that climbs out with ".." is refused.
    EXPECT_FALSE(editor().saveAllUsedTemplates("../Used.con"));
}
} // namespace

namespace
{
// The object writer's kinds: editor-made root objects only, one kind per file, vehicles of
// the collision map only when saveVehicles is on.
class ObjectKindsTest : public editortest::EditorFixture
{
protected:
    // Makes one named object of each kind. rock and jeep have collision and raft doesn't, which
    // separates the two maps the writer goes through. The names matter because the test reads them
    // back from the headers.
    ObjectKindsTest()
    {
        lines(R"(ObjectTemplate.create SimpleObject rock
ObjectTemplate.hasCollisionPhysics 1
ObjectTemplate.create SpawnPoint point
ObjectTemplate.create ObjectSpawner spawner
ObjectTemplate.create ControlPoint hill
ObjectTemplate.create PlayerControlObject jeep
ObjectTemplate.hasCollisionPhysics 1
ObjectTemplate.create PlayerControlObject raft
Object.create rock 1/0/0
Object.name rock1
Object.create point 2/0/0
Object.name point1
Object.create spawner 3/0/0
Object.name spawner1
Object.create hill 4/0/0
Object.name hill1
Object.create jeep 5/0/0
Object.name jeep1
Object.create raft 6/0/0
Object.name raft1
)");
        // Made without Object.create, so it isn't the editor's. A fatal assertion can't be used in
        // a constructor, so a null result is only stepped over here and is caught at the start of
        // the test.
        world::PlayerObject* loose = makeObject("loose");
        if (loose) loose->init();
    }
};

TEST_F(ObjectKindsTest, EachKindGoesToItsOwnFile)
{
    // With no kind chosen the plain objects are written. raft1 is among them even with vehicles
    // off, because the switch only holds back vehicles with collision; jeep1 needs it on. A chosen
    // kind replaces the plain objects, and choosing two at once writes nothing, since no object is
    // both kinds.
    struct
    {
        bool spawnPoints, objectSpawners, controlPoints, vehicles;
        std::vector<std::string> written;
    } cases[] = {
        {false, false, false, false, {"raft1", "rock1"}},
        {false, false, false, true, {"raft1", "rock1", "jeep1"}},
        {true, false, false, false, {"point1"}},
        {false, true, false, false, {"spawner1"}},
        {false, false, true, false, {"hill1"}},
        {true, true, false, false, {}},
    };
    // Without this check, a loose that was never made would pass as one that was rightly left out
    // of each file.
    ASSERT_NE(manager().findObjectByName("loose"), nullptr);
    for (const auto& c : cases)
    {
        // This is the shared editor's own setting; the fixture's destructor puts the old value
        // back.
        editor().saveVehicles = c.vehicles;
        // Each case writes to the same Kinds.con, so the file has to be replaced each time; text
        // left from the case before would show up as extra names.
        ASSERT_TRUE(
            editor().saveAllObjects("level/Kinds.con", c.spawnPoints, c.objectSpawners, c.controlPoints));
        std::vector<std::string> written = headers(savedLevelFile("Kinds.con"));
        // The order within one map is the id order; only the maps' order is fixed here.
        EXPECT_EQ(std::multiset<std::string>(written.begin(), written.end()),
                  std::multiset<std::string>(c.written.begin(), c.written.end()))
            << c.spawnPoints << c.objectSpawners << c.controlPoints << c.vehicles;
    }
}
} // namespace
