// The console objects "Object" and "ObjectTemplate" over the editor: the sample level's
// create lines, the texts of objects and templates, the missing-template message, saving and
// loading a level's objects, the ground and camera operations, and that no member of the
// two objects is registered twice.
#include "EditorTestSupport.h"

#include "console/ConsoleRegistry.h"
#include "support/LogCapture.h"
#include "support/ShippedData.h"
#include "world/IObjectManager.h"
#include "world/ObjectRotation.h"

#include <map>
#include <sstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using editortest::FakeGeometry;

namespace
{
class ObjectConsoleTest : public editortest::EditorFixture
{
protected:
    ObjectConsoleTest()
    {
        templates().setActiveTemplate(nullptr);
        manager().setActiveObject(nullptr);
    }

    void makeTemplate(const std::string& name, const char* type = "SimpleObject")
    {
        lines(std::string("ObjectTemplate.create ") + type + " " + name +
              "\nObjectTemplate.hasCollisionPhysics 1");
    }

    // Runs text as the script file name of the level folder.
    bool runLevelScript(const std::string& name, const std::string& text)
    {
        writeData(std::string(editortest::LevelFolder) + name, text);
        std::string result;
        return console.run(std::string(editortest::LevelFolder) + name, io::ScriptArguments{}, result);
    }

    IObject* active() { return manager().getActiveObject(); }

    static std::string idText(IObject* o) { return "id" + std::to_string(o->getObjectId()); }

    // An error, or a line at the log file's level (a refused call, a faulty script line).
    static bool logged(const testsupport::LogCapture& log, const std::string& part)
    {
        for (int level : {LogError, LogLog})
            for (const std::string& text : log.texts(level))
                if (text.find(part) != std::string::npos) return true;
        return false;
    }
};

// ---- the sample level's lines

struct PlacedCase
{
    const char* createLine;
    Vec3 position;
    Vec3 rotation; // of the "Object.rotation" line after it, else zero
};

// Where the world's own create put these: at the line's position, turned by the rotation line.
const PlacedCase sampleLines[] = {
    {"Object.create SampleTerrain 0/0/0", {0, 0, 0}, {0, 0, 0}},
    {"Object.create House 250/20.00/262", {250, 20, 262}, {0, 0, 0}},
    {"Object.create House 232/20.12/236", {232, 20.12f, 236}, {90, 0, 0}},
    {"Object.create Tank 268/20.00/244", {268, 20, 244}, {30, 0, 0}},
    {"Object.create Crate 258/20.00/250", {258, 20, 250}, {0, 0, 0}},
    {"Object.create Crate 259.5/20.00/250.4", {259.5f, 20, 250.4f}, {15, 0, 0}},
    {"Object.create Crate 258.6/20.00/251", {258.6f, 20, 251}, {40, 0, 0}},
    {"Object.create Pine 238/20.00/268", {238, 20, 268}, {0, 0, 0}},
    {"Object.create Pine 266/20.00/270", {266, 20, 270}, {0, 0, 0}},
    {"Object.create Birch 274/20.00/256", {274, 20, 256}, {0, 0, 0}},
    {"Object.create Pine 226/20.00/250", {226, 20, 250}, {0, 0, 0}},
    {"Object.create Birch 244/20.00/230", {244, 20, 230}, {0, 0, 0}},
    {"Object.create Pine 280/20.00/238", {280, 20, 238}, {0, 0, 0}},
    {"Object.create Boat 180/14.25/170", {180, 14.25f, 170}, {270, 0, 0}},
    {"Object.create Plane 172/22.20/210", {172, 22.2f, 210}, {0, 0, 0}},
    {"Object.create Car 272/21.00/234", {272, 21, 234}, {90, 0, 0}},
    {"Object.create SampleCamera 238/29/221", {238, 29, 221}, {25, 6, 0}},
    {"Object.create Team1Base 216/22.64/216", {216, 22.64f, 216}, {0, 0, 0}},
    {"Object.create Team1Spawn 214/23.30/212", {214, 23.3f, 212}, {45, 0, 0}},
    {"Object.create Team1Spawn 218/23.74/210", {218, 23.74f, 210}, {45, 0, 0}},
    {"Object.create Team1Spawn 210/23.24/218", {210, 23.24f, 218}, {45, 0, 0}},
    {"Object.create Team2Base 296/24.62/296", {296, 24.62f, 296}, {0, 0, 0}},
    {"Object.create Team2Spawn 298/26.64/302", {298, 26.64f, 302}, {225, 0, 0}},
    {"Object.create Team2Spawn 302/26.57/294", {302, 26.57f, 294}, {225, 0, 0}},
    {"Object.create Team2Spawn 294/25.74/300", {294, 25.74f, 300}, {225, 0, 0}},
    {"Object.create YardPoint 256/20.00/256", {256, 20, 256}, {0, 0, 0}},
    {"Object.create YardSpawn 246/21.00/246", {246, 21, 246}, {45, 0, 0}},
    {"Object.create YardSpawn 264/21.00/256", {264, 21, 256}, {270, 0, 0}},
    {"Object.create TankSpawner 256/20.50/240", {256, 20.5f, 240}, {0, 0, 0}},
    {"Object.create YardAmmunition 256/20.00/256", {256, 20, 256}, {0, 0, 0}},
};

// The create and rotation lines of the sample level's scripts, in order.
std::vector<std::string> sampleObjectLines()
{
    std::vector<std::string> out;
    for (const char* file : {"StaticObjects.con", "Camera.con", "conquest.con"})
    {
        std::istringstream text(testsupport::shippedText(std::string("Kv2031/Levels/Sample/") + file));
        for (std::string line; std::getline(text, line);)
        {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("Object.create ", 0) == 0 || line.rfind("Object.rotation ", 0) == 0)
                out.push_back(line);
        }
    }
    return out;
}

TEST_F(ObjectConsoleTest, TheSampleLevelsObjectsStandWhereTheirLinesPutThem)
{
    const std::vector<std::string> script = sampleObjectLines();
    // The table holds every create line of the shipped scripts, in their order.
    std::vector<std::string> creates;
    for (const std::string& line : script)
        if (line.rfind("Object.create ", 0) == 0) creates.push_back(line);
    ASSERT_EQ(creates.size(), std::size(sampleLines));
    for (std::size_t i = 0; i < creates.size(); ++i)
        ASSERT_EQ(creates[i], sampleLines[i].createLine);

    std::map<std::string, bool> made;
    for (const PlacedCase& c : sampleLines)
    {
        std::istringstream words(c.createLine);
        std::string verb, name;
        words >> verb >> name;
        if (!made[name]) makeTemplate(name);
        made[name] = true;
    }
    // A camera turned away from the level: nothing may be placed in front of it.
    if (IObject* camera = manager().getCamera()) camera->setAbsolutePosition(Vec3(-500, -500, -500));

    std::vector<IObject*> placed;
    for (const std::string& line : script)
    {
        lines(line);
        if (line.rfind("Object.create ", 0) == 0) placed.push_back(active());
    }
    ASSERT_EQ(placed.size(), std::size(sampleLines));
    for (std::size_t i = 0; i < placed.size(); ++i)
    {
        const PlacedCase& c = sampleLines[i];
        ASSERT_NE(placed[i], nullptr) << c.createLine;
        Mat4 want = Mat4::identity();
        want.rows[3] = Vec4(c.position.x, c.position.y, c.position.z, 1);
        setObjectRotation(want, c.rotation);
        const Mat4& got = *placed[i]->getAbsoluteMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got.rows[r][k], want.rows[r][k], 1e-4f)
                    << c.createLine << " row " << r << " col " << k;
        EXPECT_TRUE(placed[i]->flags & ObjectFlags::IsSaveable) << c.createLine;
    }
}

TEST_F(ObjectConsoleTest, ACreateWithoutPositionStandsInFrontOfTheCamera)
{
    makeTemplate("crate");
    IObject* camera = manager().getCamera();
    ASSERT_NE(camera, nullptr);
    Mat4 view = Mat4::identity();
    view.rows[3] = Vec4(10, 2, 5, 1);
    camera->setAbsoluteMatrix(view);

    ASSERT_NE(line("Object.create CRATE"), "NoObject");
    IObject* o = active();
    ASSERT_NE(o, nullptr);
    const float r = o->getRadius();
    EXPECT_EQ(*o->getAbsolutePosition(), Vec3(10, 2, 5 + 3 * r));

    // A position without a rotation: rotation zero.
    ASSERT_NE(line("Object.create crate 1/2/3"), "NoObject");
    EXPECT_EQ(*active()->getAbsolutePosition(), Vec3(1, 2, 3));
    const Mat4& m = *active()->getAbsoluteMatrix();
    EXPECT_NEAR(m.rows[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.rows[2].z, 1.0f, 1e-6f);
    EXPECT_EQ(templates().getActiveTemplate(), templates().findTemplate("crate"));
}

// ---- texts

TEST_F(ObjectConsoleTest, TextsOfObjectsAndTemplates)
{
    EXPECT_EQ(line("Object.active"), "NoObject");
    EXPECT_EQ(line("ObjectTemplate.active"), "NoObjectTemplate");
    EXPECT_EQ(line("Object.create"), "NoObject") << "no active template";
    EXPECT_EQ(active(), nullptr);

    lines("ObjectTemplate.create Bundle T\nObjectTemplate.create SimpleObject Tree\n"
          "ObjectTemplate.create SimpleObject tower");
    ASSERT_NE(line("Object.create T 1/0/0"), "NoObject");
    IObject* unnamed = active();
    lines("Object.hasCollision 1");
    ASSERT_NE(line("Object.create tree 2/0/0"), "NoObject");
    lines("Object.name oak\nObject.hasCollision 1");
    IObject* oak = active();
    const std::string id = std::to_string(unnamed->getObjectId());

    struct
    {
        std::string line;
        std::string text;
    } cases[] = {
        {"Object.active", "oak"},
        {"Object.info", "\"oak\" with ID " + std::to_string(oak->getObjectId()) +
                            " of template \"Tree\" of primitive SimpleObject"},
        {"Object.info id" + id, "\"Untitled\" with ID " + id + " of template \"T\" of primitive Bundle"},
        {"Object.info ID" + id, "\"Untitled\" with ID " + id + " of template \"T\" of primitive Bundle"},
        {"Object.info nothing", "No object"},
        {"Object.list", "id" + id + "\noak\n"},
        {"Object.listObjectsOfTemplate T",
         "\"Untitled\" with ID " + id + " of template \"T\" of primitive Bundle\n"},
        {"ObjectTemplate.active", "Tree"},
        {"ObjectTemplate.info", "\"Tree\" of primitive SimpleObject"},
        {"ObjectTemplate.info t", "\"T\" of primitive Bundle"},
        {"ObjectTemplate.type T", "Bundle"},
        {"ObjectTemplate.type nothing", "No object template"},
        {"ObjectTemplate.info nothing", "No object template"},
        {"ObjectTemplate.list", "T\nTree\ntower\n"},
        {"ObjectTemplate.list T", "T\nTree\ntower\n"},
        {"ObjectTemplate.list tR", "Tree\n"},
        {"ObjectTemplate.list x", ""},
        {"Object.getGroundPos 3/50/4", "3/10/4"},
        {"Object.setObjectToGround oak", "2/10/0"},
        {"Object.setObjectToGround", "Too few arguments, the min no of arguments is 1!"},
        {"Object.getGroundPos", "Too few arguments, the min no of arguments is 1!"},
        {"Object.defaultSaveFile", "level/Objects.con"},
        {"ObjectTemplate.defaultSaveFile", "object/ObjectTemplates.con"},
        {"Object.deleteAll", ""},
        {"Object.active", "NoObject"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.line), c.text) << c.line;
}

TEST_F(ObjectConsoleTest, ObjectArgumentsReadIdsInAnyCase)
{
    makeTemplate("crate");
    ASSERT_NE(line("Object.create crate"), "NoObject");
    IObject* a = active();
    const std::string text = line("Object.active");
    EXPECT_EQ(text, idText(a));
    manager().setActiveObject(nullptr);
    EXPECT_EQ(line("Object.active ID" + std::to_string(a->getObjectId())), "");
    EXPECT_EQ(active(), a);
    EXPECT_EQ(line("Object.active " + text), "");
    EXPECT_EQ(active(), a);

    // A name that begins with the id prefix is read as an id: "Idaho" is id 0, no object.
    lines("Object.name Idaho");
    EXPECT_EQ(line("Object.info Idaho"), "No object");
    EXPECT_EQ(line("Object.active Idaho"), "");
    EXPECT_EQ(active(), nullptr);

    // An object without a template is not selected; an object off the collision map is found.
    PlayerObject* loose = makeObject("loose");
    ASSERT_NE(loose, nullptr);
    loose->init();
    loose->setFlags(ObjectFlags::IsInGrid, ObjectFlags::HasCollision);
    manager().setActiveObject(a);
    EXPECT_EQ(line("Object.active loose"), "");
    EXPECT_EQ(active(), a);
    EXPECT_NE(line("Object.info id" + std::to_string(loose->getObjectId())), "No object");
}

TEST_F(ObjectConsoleTest, AMissingTemplateIsLoggedFromScriptsOnly)
{
    testsupport::LogCapture log;
    EXPECT_EQ(line("Object.create nothing 1/2/3"), "NoObject");
    EXPECT_EQ(line("ObjectTemplate.info nothing"), "No object template");
    EXPECT_TRUE(log.texts(LogError).empty()) << "typed at the console: no message";

    ASSERT_TRUE(runLevelScript("Missing.con", "rem first line\nObject.create missing 1/2/3\n"));
    const std::vector<std::string> errors = log.texts(LogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ObjectTemplate:missing not found. object.create fails!", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("Missing.con line 2"), std::string::npos) << errors[0];
    EXPECT_EQ(active(), nullptr);
}

TEST_F(ObjectConsoleTest, UnreadablePositionsAndRotationsMakeNothing)
{
    makeTemplate("crate");
    for (const char* text : {"Object.create crate a/b/c", "Object.create crate 1/2/3 x/0/0"})
    {
        testsupport::LogCapture log;
        const std::size_t before = manager().getObjects()->size();
        line(text);
        EXPECT_EQ(manager().getObjects()->size(), before) << text;
        EXPECT_TRUE(logged(log, "is not a")) << text;
    }
}

// ---- operations

TEST_F(ObjectConsoleTest, DeletingTheActiveObjectLeavesNone)
{
    makeTemplate("crate");
    ASSERT_NE(line("Object.create crate 1/0/0"), "NoObject");
    IObject* first = active();
    ASSERT_NE(line("Object.create crate 2/0/0"), "NoObject");
    EXPECT_EQ(line("Object.delete " + idText(first)), "");
    EXPECT_TRUE(first->isRemoved());
    EXPECT_NE(active(), nullptr) << "another object's delete keeps the active one";
    EXPECT_EQ(line("Object.delete"), "");
    EXPECT_EQ(active(), nullptr);
    EXPECT_EQ(line("Object.delete"), "") << "nothing active: nothing happens";
    manager().processRemovals();
    EXPECT_EQ(line("Object.list"), "");
}

TEST_F(ObjectConsoleTest, TheCameraMovesThreeRadiiBehindTheActiveObject)
{
    makeTemplate("crate");
    ASSERT_NE(line("Object.create crate 10/4/20"), "NoObject");
    IObject* o = active();
    RefPtr<FakeGeometry> geometry(new FakeGeometry);
    o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry.get()));
    const float r = o->getRadius();
    ASSERT_GT(r, 0.0f);

    IObject* camera = manager().getCamera();
    ASSERT_NE(camera, nullptr);
    Mat4 view = Mat4::identity();
    // A forward row twice too long, and a turn that the move keeps.
    view.rows[0] = Vec4(0, 0, -1, 0);
    view.rows[2] = Vec4(2, 0, 0, 0);
    view.rows[3] = Vec4(-7, -7, -7, 1);
    camera->setAbsoluteMatrix(view);
    editor().moveCameraToActiveObject();
    const Mat4& moved = *camera->getAbsoluteMatrix();
    EXPECT_NEAR(moved.rows[3].x, 10 - 3 * r, 1e-4f);
    EXPECT_NEAR(moved.rows[3].y, 4, 1e-4f);
    EXPECT_NEAR(moved.rows[3].z, 20, 1e-4f);
    EXPECT_EQ(moved.rows[2].x, 2.0f) << "the camera's rotation is not changed";

    // And back: the object three radii in front of the camera, unturned.
    editor().moveActiveObjectToCamera();
    const Mat4& placed = *o->getAbsoluteMatrix();
    EXPECT_NEAR(placed.rows[3].x, 10 - 3 * r + 2 * 3 * r, 1e-4f);
    EXPECT_EQ(placed.rows[0].x, 1.0f);
    o->setComponent(ComponentId::Geometry, nullptr);
}

TEST_F(ObjectConsoleTest, StartAndStopSendTheirMessages)
{
    // An object spawner counts what it is told; any object answers without failing.
    makeTemplate("crate");
    ASSERT_NE(line("Object.create crate 1/0/0"), "NoObject");
    EXPECT_EQ(line("Object.start"), "");
    EXPECT_EQ(line("Object.stop nothing"), "");
    EXPECT_EQ(line("Object.start " + idText(active())), "");
}

// ---- saving and loading

TEST_F(ObjectConsoleTest, SaveAllThenLoadAllGivesTheSameObjects)
{
    makeTemplate("rock");
    makeTemplate("crate");
    lines("Object.create rock 1/2/3\nObject.name first\nObject.create crate 4/5/6\nObject.rotation 90/0/0\n"
          "Object.create rock 7/8/9");
    const std::string listed = line("Object.list");
    const std::vector<std::string> summary = objectSummary();
    ASSERT_EQ(summary.size(), 3u);

    ASSERT_EQ(line("Object.saveAll"), "1");
    EXPECT_NE(savedLevelFile("Objects.con").find("Object.create crate"), std::string::npos);
    ASSERT_EQ(line("Object.loadAll"), "1");
    EXPECT_EQ(objectSummary(), summary);
    EXPECT_EQ(line("Object.list").size(), listed.size()) << "same objects, new ids";
    EXPECT_EQ(line("Object.active"), "NoObject");
}

TEST_F(ObjectConsoleTest, LoadAllReadsObjectsConWhileSaveAllFollowsTheDefault)
{
    makeTemplate("rock");
    lines("Object.create rock 1/2/3");
    ASSERT_EQ(line("Object.saveAll"), "1");
    EXPECT_EQ(line("Object.defaultSaveFile level/Other.con"), "");
    EXPECT_EQ(line("Object.defaultSaveFile"), "level/Other.con");
    lines("Object.create rock 4/5/6");
    ASSERT_EQ(line("Object.saveAll"), "1");
    EXPECT_NE(savedLevelFile("Other.con").find("4/5/6"), std::string::npos);
    EXPECT_EQ(savedLevelFile("Objects.con").find("4/5/6"), std::string::npos);

    ASSERT_EQ(line("Object.loadAll"), "1");
    EXPECT_EQ(objectSummary(), std::vector<std::string>{" rock 1/2/3"}) << "read from Objects.con";
    ASSERT_EQ(line("Object.loadAll Other.con"), "1");
    EXPECT_EQ(objectSummary().size(), 2u);

    // Names that leave the level folder are refused; nothing goes.
    EXPECT_EQ(line("Object.saveAll ../x.con"), "0");
    EXPECT_EQ(line("Object.loadAll ../x.con"), "0");
    EXPECT_EQ(objectSummary().size(), 2u);
}

TEST_F(ObjectConsoleTest, ADamagedObjectsFileKeepsWhatLoaded)
{
    makeTemplate("rock");
    lines("Object.create rock 1/2/3");
    // Cut in the middle of a line, with a bad position and a missing template before it.
    writeData(std::string(editortest::LevelFolder) + "Objects.con",
              "Object.create rock 4/5/6\nObject.create rock x/y/z\nObject.create ghost 1/1/1\n"
              "Object.create rock 7/8/9\nObject.create ro");
    testsupport::LogCapture log;
    line("Object.loadAll");
    EXPECT_EQ(objectSummary(), (std::vector<std::string>{" rock 4/5/6", " rock 7/8/9"}));
    EXPECT_TRUE(logged(log, "x/y/z")) << "the bad position";
    EXPECT_TRUE(logged(log, "ObjectTemplate:ghost not found")) << "the missing template";

    // A file that is not there changes nothing.
    EXPECT_EQ(line("Object.loadAll Gone.con"), "0");
    EXPECT_EQ(objectSummary().size(), 2u);
}

TEST_F(ObjectConsoleTest, TemplatesLoadFromObjectTemplatesConWhileSaveAllFollowsTheDefault)
{
    makeTemplate("rock");
    ASSERT_EQ(line("ObjectTemplate.saveAll"), "1");
    EXPECT_NE(savedLevelFile("ObjectTemplates.con").find("rock"), std::string::npos);
    EXPECT_EQ(line("ObjectTemplate.defaultSaveFile object/Other.con"), "");
    makeTemplate("bush");
    ASSERT_EQ(line("ObjectTemplate.saveAll"), "1");
    EXPECT_NE(savedLevelFile("Other.con").find("bush"), std::string::npos);
    ASSERT_EQ(line("ObjectTemplate.loadAll"), "1");
    EXPECT_EQ(templateNames(), std::vector<std::string>{"rock"});
    EXPECT_EQ(line("ObjectTemplate.active"), "NoObjectTemplate");
}

TEST_F(ObjectConsoleTest, TheActiveTemplateIsTheEditorsPlacementTemplate)
{
    makeTemplate("rock");
    makeTemplate("bush");
    EXPECT_EQ(line("ObjectTemplate.active rock"), "");
    EXPECT_EQ(line("ObjectTemplate.active"), "rock");
    EXPECT_EQ(editor2().placementTemplate, templates().findTemplate("rock"));
    EXPECT_EQ(line("ObjectTemplate.active nothing"), "");
    EXPECT_EQ(line("ObjectTemplate.active"), "NoObjectTemplate");
    EXPECT_EQ(line("Object.create"), "NoObject");
}

// ---- registration

// Members of a template class answer only while such a template is active; with nothing
// selected, each name of the two objects has one member that answers.
TEST_F(ObjectConsoleTest, NoMemberOfObjectOrObjectTemplateIsRegisteredTwice)
{
    std::map<std::string, int> answering;
    for (io::ConsoleMethod* m : io::consoleRegistry().getMethodList())
    {
        std::string object = m->getObjectName();
        for (char& ch : object)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if ((object == "object" || object == "objecttemplate") && m->isActive())
            ++answering[object + "." + m->getMethodName()];
    }
    for (const auto& [name, count] : answering)
        EXPECT_EQ(count, 1) << name;
    for (const char* member :
         {"object.create", "object.active", "object.info", "object.saveAll", "object.getGroundPos",
          "object.defaultSaveFile", "objecttemplate.active", "objecttemplate.create", "objecttemplate.type",
          "objecttemplate.loadAll", "objecttemplate.defaultSaveFile"})
        EXPECT_EQ(answering[member], 1) << member;
}

TEST_F(ObjectConsoleTest, TheMembersArePrivileged)
{
    std::string result;
    console.executeLine("Object.list", result, io::ConsoleAccess::EndUser);
    EXPECT_EQ(result, "Unauthorised method!");
    console.executeLine("ObjectTemplate.info", result, io::ConsoleAccess::EndUser);
    EXPECT_EQ(result, "Unauthorised method!");
}
} // namespace

// ---- the editor's other lists and the entry points

namespace
{
class EditorListTest : public editortest::EditorFixture
{
};

TEST_F(EditorListTest, MeshesTexturesAndVehiclesAreListedOneALine)
{
    writeData("mesh/crate.msh", "x");
    writeData("mesh/bb", "x");
    writeData("texture/bark.dds", "x");
    EXPECT_EQ(editor().listMeshes(), "bb\ncrate\n");
    EXPECT_EQ(editor().listTextures(), "bark.dds\n");

    lines("ObjectTemplate.create PlayerControlObject jeep\nObjectTemplate.create SimpleObject rock\n"
          "ObjectTemplate.create PlayerControlObject boat");
    EXPECT_EQ(editor().listAllVehicles(), "jeep\nboat\n");
}

TEST_F(EditorListTest, EntryPointsAreShownWhateverTheFlagAndAMissingSphereIsLoggedOnce)
{
    lines("ObjectTemplate.create EntryPoint door\nObjectTemplate.createInvisible 1\n"
          "Object.create door 1/0/0\nObject.create door 2/0/0");
    IObject* last = manager().getActiveObject();
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->flags & ObjectFlags::IsVisible);
    testsupport::LogCapture log;
    EXPECT_FALSE(editor().setShowEntryPoints(false));
    EXPECT_FALSE(editor().showEntryPoints);
    EXPECT_TRUE(last->flags & ObjectFlags::IsVisible);
    std::size_t missing = 0;
    for (const std::string& text : log.texts(LogWarning))
        if (text.find("dummySphere") != std::string::npos) ++missing;
    EXPECT_LE(missing, 1u);
    EXPECT_TRUE(editor().setShowEntryPoints(true));
    EXPECT_TRUE(editor().showEntryPoints);
    editor().showEntryPoints = false;
}
} // namespace
