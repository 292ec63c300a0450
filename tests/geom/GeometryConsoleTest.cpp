/*
 * Drives the GeometryTemplate and Object.geometry console members one line at a time and checks
 * the answer text, the log and the files that saveAll writes. Most template members act on the
 * active template, and a successful create makes its new template the active one, so the order of
 * lines within a test matters. Tests that save call useTempFiles() first; usePerUserFolder() then
 * redirects the saves to a second folder. Saved files are ordinary scripts, which lets one test
 * run its own output again.
 */
#include "GeometryTestSupport.h"

#include "geom/templates/SimpleGeom.h"
#include "world/CompositeObject.h"
#include "world/IObjectManager.h"

#include <filesystem>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::GeometryFixture;
using geomtest::templates;

namespace
{
class GeometryConsoleTest : public GeometryFixture
{
protected:
    // Reads from the temporary game folder. Once a per-user folder is in use, new saves land there
    // instead and have to be read through that folder.
    std::string savedFile(const std::string& name) { return files->read(name); }
};

// Expected save of one sphere template, shared by two tests and compared byte for byte. The shader
// line keeps its trailing space although the shader is empty, and type and scale appear although
// the tests never set them.
const char* const ballLines = "rem\n"
                              "rem *** Ball ***\n"
                              "rem\n"
                              "GeometryTemplate.create SimpleGeom Ball\n"
                              "GeometryTemplate.type Sphere\n"
                              "GeometryTemplate.shader \n"
                              "GeometryTemplate.color 0.5/0.5/0.5\n"
                              "GeometryTemplate.scale 1/1/1\n";

TEST_F(GeometryConsoleTest, ABallWithAColourSavesToTheExactLines)
{
    useTempFiles();
    // create answers with the name of the template that is now active, which is how a script can
    // tell that it worked.
    EXPECT_EQ(line("GeometryTemplate.create SimpleGeom Ball"), "Ball");
    line("GeometryTemplate.color 0.5/0.5/0.5");
    EXPECT_EQ(line("GeometryTemplate.saveAll out.con"), "1");
    EXPECT_EQ(savedFile("out.con"), ballLines);
    // Without a name the file is "GeometryTemplates.con".
    EXPECT_EQ(line("GeometryTemplate.saveAll"), "1");
    EXPECT_EQ(savedFile("GeometryTemplates.con"), ballLines);
}

TEST_F(GeometryConsoleTest, WithAPerUserFolderTheSaveGoesThereAndTheInstallKeepsItsFile)
{
    useTempFiles();
    // Puts a file in the game folder under the very name saved below, so an overwrite of it would
    // show.
    files->write("Saved/Templates.con", "rem shipped\n");
    const testsupport::TempDir& home = usePerUserFolder();
    line("GeometryTemplate.create SimpleGeom Ball");
    line("GeometryTemplate.color 0.5/0.5/0.5");
    EXPECT_EQ(line("GeometryTemplate.saveAll Saved/Templates.con"), "1");
    EXPECT_EQ(home.read("Saved/Templates.con"), ballLines);
    // The save went to the per-user folder under the same relative name, and the file in the game
    // folder still has its old text.
    EXPECT_EQ(savedFile("Saved/Templates.con"), "rem shipped\n");
    EXPECT_EQ(line("GeometryTemplate.saveAll user:/Saved/Again.con"), "1")
        << "a per-user name is the same file";
    EXPECT_EQ(home.read("Saved/Again.con"), ballLines);
}

TEST_F(GeometryConsoleTest, ASavedFileBuildsTheSameTemplatesAgain)
{
    useTempFiles();
    // Names are created out of order and in mixed case, so the order in the saved file has to come
    // from sorting: a plain byte comparison would put Zeta before alpha.
    ASSERT_TRUE(runScript("a.con", "GeometryTemplate.create SimpleGeom Zeta\n"
                                   "GeometryTemplate.type plane\n"
                                   "GeometryTemplate.shader Shaders/Grass\n"
                                   "GeometryTemplate.scale 2/0.5/3\n"
                                   "GeometryTemplate.create SimpleGeom alpha\n"
                                   "GeometryTemplate.color 0.1/0.2/0.3\n"
                                   "GeometryTemplate.create TestMesh mesh\n"));
    ASSERT_EQ(line("GeometryTemplate.saveAll first.con"), "1");
    const std::string first = savedFile("first.con");
    // alpha before mesh before Zeta: names in order without regard to case.
    EXPECT_LT(first.find("*** alpha ***"), first.find("*** mesh ***"));
    EXPECT_LT(first.find("*** mesh ***"), first.find("*** Zeta ***"));
    EXPECT_NE(
        first.find("rem\nrem *** mesh ***\nrem\nrem Geometry template doesn't support saving to console!\n"),
        std::string::npos);

    // The old templates have to go first, since creating a name that is already taken yields no
    // template.
    line("GeometryTemplate.deleteAll");
    EXPECT_EQ(line("GeometryTemplate.active"), "No geometry template");
    // The mesh entry in the saved text consists of rem lines alone, so running the script creates
    // nothing for it.
    ASSERT_TRUE(runScript("again.con", first));
    ASSERT_EQ(line("GeometryTemplate.saveAll second.con"), "1");
    // The kind that cannot save itself is not made again; the others come back the same.
    std::string expected = first;
    // Cuts the mesh entry out of the first save. The length comes from the same text, so search
    // and removal cover the same four lines.
    expected.erase(
        expected.find("rem\nrem *** mesh ***"),
        std::string("rem\nrem *** mesh ***\nrem\nrem Geometry template doesn't support saving to console!\n")
            .size());
    EXPECT_EQ(savedFile("second.con"), expected);
    // Finds Zeta under a lower-case name: the lookup ignores case.
    auto* zeta = interfaceCast<ISimpleGeomTemplate>(
        templates().getTemplate("zeta")->queryInterface(ISimpleGeomTemplate::IID));
    EXPECT_EQ(zeta->getType(), SimpleGeomPlane);
    EXPECT_EQ(zeta->getShader(), "Shaders/Grass");
}

TEST_F(GeometryConsoleTest, ATemplateThatCannotWriteItsLinesFailsTheSave)
{
    useTempFiles();
    line("GeometryTemplate.create SimpleGeom Ball");
    EXPECT_EQ(line("GeometryTemplate.create TestBroken broken"), "broken");
    testsupport::LogCapture log;
    // One failing template turns the whole answer into 0, but saveAll carries on and still writes
    // the others.
    EXPECT_EQ(line("GeometryTemplate.saveAll out.con"), "0");
    EXPECT_TRUE(log.contains("broken could not write"));
    // The other templates are still written.
    EXPECT_NE(savedFile("out.con").find("GeometryTemplate.create SimpleGeom Ball\n"), std::string::npos);
}

TEST_F(GeometryConsoleTest, SavingNoTemplatesMakesAnEmptyFile)
{
    useTempFiles();
    EXPECT_EQ(line("GeometryTemplate.saveAll empty.con"), "1");
    // With nothing to save the file is still created, which is checked apart from its content.
    EXPECT_TRUE(files->exists("empty.con"));
    EXPECT_EQ(savedFile("empty.con"), "");
}

TEST_F(GeometryConsoleTest, SaveAllRefusesPathsOutsideTheGameFolders)
{
    useTempFiles();
    line("GeometryTemplate.create SimpleGeom Ball");
    // The first path climbs straight out, the second enters a folder and then climbs two levels,
    // ending one above the start, and the third names a drive.
    for (const char* path : {"../escape.con", "a/../../escape.con", "c:escape.con"})
    {
        // A fresh capture for each path, so the message for an earlier path cannot satisfy the
        // check for a later one.
        testsupport::LogCapture log;
        EXPECT_EQ(line(std::string("GeometryTemplate.saveAll ") + path), "0") << path;
        EXPECT_TRUE(log.contains("saveAll refused")) << path;
    }
    // The parent of the game folder is where both climbing paths would have ended up.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files->path()).parent_path() / "escape.con"));
}

TEST_F(GeometryConsoleTest, ActiveNameAndPrintScriptFollowTheActiveTemplate)
{
    EXPECT_EQ(line("GeometryTemplate.active"), "No geometry template");
    line("GeometryTemplate.create SimpleGeom first");
    line("GeometryTemplate.create SimpleGeom second");
    EXPECT_EQ(line("GeometryTemplate.name"), "second");
    // Setting answers with an empty string, and the name matches without regard to case; asking
    // afterwards gives the name as it was created.
    EXPECT_EQ(line("GeometryTemplate.active FIRST"), "");
    EXPECT_EQ(line("GeometryTemplate.active"), "first");
    EXPECT_EQ(line("GeometryTemplate.printScript"), "GeometryTemplate.create SimpleGeom first\n"
                                                    "GeometryTemplate.type Sphere\n"
                                                    "GeometryTemplate.shader \n"
                                                    "GeometryTemplate.color 1/1/1\n"
                                                    "GeometryTemplate.scale 1/1/1\n");
    // An unknown name does not keep the previous template: it leaves none active, and printScript
    // then has nothing to print.
    EXPECT_EQ(line("GeometryTemplate.active nothing"), "");
    EXPECT_EQ(line("GeometryTemplate.active"), "No geometry template");
    EXPECT_EQ(line("GeometryTemplate.printScript"), "");
    // A duplicate name answers no template and leaves none active.
    EXPECT_EQ(line("GeometryTemplate.create SimpleGeom First"), "No geometry template");
    // The failed create also drops the active template, so later lines in a script would have no
    // target rather than change the older one.
    EXPECT_EQ(line("GeometryTemplate.active"), "No geometry template");
}

TEST_F(GeometryConsoleTest, KindMembersNeedATargetOfTheirKind)
{
    // No active template: the per-kind members have no target.
    EXPECT_NE(line("GeometryTemplate.color 1/0/0").find("Unknown object or method"), std::string::npos);
    line("GeometryTemplate.create TestMesh mesh");
    // A template is active here but is of another kind; type belongs to SimpleGeom, so the console
    // reports it as unknown, just as with no template at all.
    EXPECT_NE(line("GeometryTemplate.type Box").find("Unknown object or method"), std::string::npos);
    line("GeometryTemplate.create SimpleGeom ball");
    EXPECT_EQ(line("GeometryTemplate.type PLANE"), "");
    EXPECT_EQ(line("GeometryTemplate.type"), "Plane");
    // An unrecognised type name gives no error text and falls back to Sphere instead of keeping
    // the Plane set before.
    EXPECT_EQ(line("GeometryTemplate.type Cube"), "");
    EXPECT_EQ(line("GeometryTemplate.type"), "Sphere");
    EXPECT_EQ(line("GeometryTemplate.tesselation"), "40/40");
    {
        testsupport::LogCapture log;
        // Both numbers are held within 2 to 256: 1 is raised to 2 and 300 is lowered to 256, with
        // a note in the log.
        line("GeometryTemplate.tesselation 1/300");
        EXPECT_TRUE(log.contains("clamped"));
    }
    EXPECT_EQ(line("GeometryTemplate.tesselation"), "2/256");
    EXPECT_EQ(line("GeometryTemplate.scale 1/2/3"), "");
    EXPECT_EQ(line("GeometryTemplate.scale"), "1/2/3");
    EXPECT_EQ(line("GeometryTemplate.reloadShader"), "");
}

TEST_F(GeometryConsoleTest, ObjectGeometryMembersActOnTheCurrentObjectsGeometry)
{
    auto* o = new world::PlayerObject(nullptr);
    // The Object.geometry members find their target through the active object, so this has to come
    // before any of those lines.
    world::objectManager()->setActiveObject(o);
    // An object without geometry: the members have no target.
    EXPECT_NE(line("Object.geometry.template").find("Unknown object or method"), std::string::npos);
    EXPECT_NE(line("Object.geometry.scale").find("Unknown object or method"), std::string::npos);

    line("GeometryTemplate.create SimpleGeom ball");
    // Gives the object its own geometry built from the template. The changes below go to that
    // geometry, which is why the template's colour is still 1/1/1 at the end.
    ASSERT_TRUE(setObjectGeometry(o, "ball"));
    EXPECT_EQ(line("Object.geometry.template"), "ball");
    EXPECT_EQ(line("Object.geometry.scale 2/2/2"), "");
    EXPECT_EQ(line("Object.geometry.scale"), "2/2/2");
    EXPECT_EQ(line("Object.geometry.color 0/0.5/1"), "");
    EXPECT_EQ(line("Object.geometry.color"), "0/0.5/1");
    EXPECT_EQ(line("Object.geometry.type box"), "");
    EXPECT_EQ(line("Object.geometry.type"), "Box");
    EXPECT_EQ(line("Object.geometry.shader Shaders/Red"), "");
    EXPECT_EQ(line("Object.geometry.shader"), "Shaders/Red");
    EXPECT_EQ(line("Object.geometry.tesselation 8/6"), "");
    EXPECT_EQ(line("Object.geometry.tesselation"), "8/6");
    // The template itself is untouched.
    EXPECT_EQ(line("GeometryTemplate.color"), "1/1/1");
    // No RefPtr in this test holds the object, so the test ends its life itself.
    o->destroy();
}
} // namespace
