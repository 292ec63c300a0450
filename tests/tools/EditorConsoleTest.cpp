// The "Editor" console object: its layers (the editor's table of 128 records), its file
// members and its argument counts.
#include "EditorTestSupport.h"

#include "foundation/Random.h"
#include "world/IObjectManager.h"

#include <functional>

using namespace vesk::tyr3;

namespace
{
using tool::Editor;

// The layer table and the active layer at start, put back afterwards.
class EditorConsoleTest : public editortest::EditorFixture
{
protected:
    // The initialiser list copies the table and the active layer before the body resets them. The
    // active name and index are static members of Editor, so a change left behind would be seen by
    // other tests in the same process.
    EditorConsoleTest()
        : savedLayers(editor().layers), savedName(Editor::activeLayerName),
          savedIndex(Editor::activeLayerIndex)
    {
        editor().layers = {};
        editor().layers[0].name = "main";
        Editor::activeLayerName = "None";
        Editor::activeLayerIndex = -1;
    }
    // Runs after a failed assertion too, so a test that stops halfway still puts the layers back.
    ~EditorConsoleTest() override
    {
        editor().layers = savedLayers;
        Editor::activeLayerName = savedName;
        Editor::activeLayerIndex = savedIndex;
    }

    struct LineCase
    {
        const char* line;
        std::string text;
    };
    // Each console line and the text it answers.
    void expectLines(std::initializer_list<LineCase> cases)
    {
        // The lines run in the given order on one editor, so a line sees the state that the lines
        // above it left. Moving or dropping a case can change later answers.
        for (const LineCase& c : cases)
            EXPECT_EQ(line(c.line), c.text) << c.line;
    }

private:
    std::array<tool::EditorLayer, Editor::LayerCount> savedLayers;
    std::string savedName;
    i32 savedIndex;
};

// Each case starts from a table with main alone and no active layer, runs its steps straight on
// the editor, and then compares the listing, the active name and the active index.
TEST_F(EditorConsoleTest, LayerEdgeCases)
{
    const struct
    {
        const char* what;
        std::function<void(Editor&)> steps;
        // The listing is compared only when a case gives one. The case that fills the table does
        // without it and relies on the active name and index, and on the checks after the loop.
        std::string listed, active;
        i32 activeId;
    } cases[] = {
        {"at start", [](Editor&) {}, "0 main \n", "None", -1},
        {"a new layer", [](Editor& e) { e.createNewLayer("roads"); }, "0 main \n1 roads is active\n", "roads",
         1},
        {"main again, an existing or empty name",
         [](Editor& e)
         {
             // Asking for roads a second time must not take another record: the listing still has
             // two lines, and roads stays at index 1.
             e.createNewLayer("main");
             e.createNewLayer("roads");
             e.createNewLayer("roads");
             e.createNewLayer("");
         },
         "0 main \n1 roads is active\n", "roads", 1},
        {"the 128th layer fills record 127, the next does nothing",
         [](Editor& e)
         {
             // Main holds record 0, so l1 to l127 take records 1 to 127 and the table of 128 is
             // full. The last call, for l128, finds no free record and leaves l127 active.
             for (int i = 1; i <= 128; ++i)
                 e.createNewLayer(std::string("l").append(std::to_string(i)));
         },
         "", "l127", 127},
        {"setActiveLayerId outside the table or on a free record",
         [](Editor& e)
         {
             // Valid indexes run from 0 to 127, so -1 and 128 lie just outside at either end.
             // Index 5 is inside, but its record has no name. After these three calls index 1 is
             // still active.
             e.createNewLayer("roads");
             e.setActiveLayerId(-1);
             e.setActiveLayerId(128);
             e.setActiveLayerId(5);
         },
         "0 main \n1 roads is active\n", "roads", 1},
        {"a hidden active layer",
         [](Editor& e)
         {
             // Hidden and active are separate marks: hiding the active layer does not make another
             // one active.
             e.createNewLayer("roads");
             e.hideLayer("roads");
         },
         "0 main \n1 roads is hidden is active\n", "roads", 1},
        {"main is neither removed nor renamed; others are",
         [](Editor& e)
         {
             e.createNewLayer("roads");
             e.createNewLayer("trees");
             // The order of arguments in renameLayer is the new name first, then the old one:
             // roads becomes paths. The last step makes main active, so the expected state does
             // not depend on what removing trees, the layer made last, does to the active mark.
             e.removeLayer("main");
             e.renameLayer("x", "main");
             e.renameLayer("paths", "roads");
             e.removeLayer("trees");
             e.setActiveLayer("main");
         },
         "0 main is active\n1 paths \n", "main", 0},
        {"after deleteAllLayers main takes record 0 again",
         [](Editor& e)
         {
             e.createNewLayer("roads");
             // Record 0 is freed along with the others, which is why main can be made anew there.
             // Made this way it also becomes active, unlike at the start, where main exists and
             // the active index is -1.
             e.deleteAllLayers();
             e.createNewLayer("main");
         },
         "0 main is active\n", "main", 0},
    };
    for (const auto& c : cases)
    {
        // The cases share one editor and the static active layer, so without this reset the layers
        // of one case would show up in the next.
        editor().layers = {};
        editor().layers[0].name = "main";
        Editor::activeLayerName = "None";
        Editor::activeLayerIndex = -1;
        c.steps(editor());
        const std::string listed = editor().listLayers();
        if (!c.listed.empty())
        {
            EXPECT_EQ(listed, c.listed) << c.what;
        }
        EXPECT_EQ(Editor::activeLayerName, c.active) << c.what;
        EXPECT_EQ(Editor::activeLayerIndex, c.activeId) << c.what;
    }
    // The last case left main in record 0, so the 128 names again reach record 127 with l127 and
    // have no room for l128. This looks at the table and the listing themselves, which the case in
    // the loop left out.
    for (int i = 1; i <= 128; ++i)
        editor().createNewLayer(std::string("l").append(std::to_string(i)));
    EXPECT_EQ(editor().layers[127].name, "l127");
    EXPECT_EQ(editor().listLayers().find("l128"), std::string::npos);
}

TEST_F(EditorConsoleTest, LayerMembersTakeTheirDefaults)
{
    // Called without a name, hideLayer and showLayer act on the active layer, and renameLayer with
    // one argument renames it. The active name is kept apart from the table, so after the rename
    // getActiveLayer still answers roads until paths is made active. Without an argument
    // setActiveLayer goes to main and setActiveLayerId to 0. A missing or unreadable argument is
    // answered with a message, and the active id is still 0 afterwards.
    expectLines({
        {"Editor.listLayers", "0 main \n"},
        {"Editor.getActiveLayer", "None"},
        {"Editor.getActiveLayerId", "-1"},
        {"Editor.createNewLayer roads", ""},
        {"Editor.getActiveLayerId", "1"},
        {"Editor.hideLayer", ""},
        {"Editor.listLayers", "0 main \n1 roads is hidden is active\n"},
        {"Editor.showLayer", ""},
        {"Editor.renameLayer paths", ""},
        {"Editor.getActiveLayer", "roads"},
        {"Editor.setActiveLayer paths", ""},
        {"Editor.listLayers", "0 main \n1 paths is active\n"},
        {"Editor.setActiveLayer", ""},
        {"Editor.getActiveLayer", "main"},
        {"Editor.setActiveLayerId 1", ""},
        {"Editor.setActiveLayerId", ""},
        {"Editor.getActiveLayerId", "0"},
        {"Editor.createNewLayer", "Too few arguments, the min no of arguments is 1!"},
        {"Editor.setActiveLayerId many",
         "editor.setActiveLayerId: argument 1 \"many\" is not a int; the call is refused"},
        {"Editor.getActiveLayerId", "0"},
    });
}

TEST_F(EditorConsoleTest, FileMembersForwardToTheEditor)
{
    lines("ObjectTemplate.create SpawnPoint point\nObject.create point 1/0/0\nObject.name placed\n"
          "ObjectTemplate.create SimpleObject rock\nObject.create rock 2/0/0\nObject.name stone");
    // Creating from the console leaves an active object and template. Both are cleared so that the
    // getters have nothing to name and answer NoObjectTemplate here and NoObject at the end.
    manager().setActiveObject(nullptr);
    templates().setActiveTemplate(nullptr);
    // The same member reads or sets by its argument count: saveVehicles alone answers the value,
    // while with a 1 it sets it and answers nothing. The calls with too few arguments are stopped
    // by the count.
    expectLines({
        {"Editor.saveSpawners 1 0", "Too few arguments, the min no of arguments is 3!"},
        {"Editor.saveAllUsedTemplates", "Too few arguments, the min no of arguments is 1!"},
        {"Editor.saveSpawners 1 0 0", ""},
        {"Editor.saveAllSpawners", "1"},
        {"Editor.saveVehicles", "0"},
        {"Editor.saveVehicles 1", ""},
        {"Editor.saveVehicles", "1"},
        {"Editor.getActiveObjectTemplate", "NoObjectTemplate"},
        {"Editor.saveFolderToArchive Missing 1 1", "0"},
    });
    // The spawn point's object was written to its own file in the level's temp folder by the
    // spawner saves above.
    EXPECT_NE(savedLevelFile("temp/SoldierSpawns.con").find("placed"), std::string::npos);

    // With no argument saveAllObjects writes to the file named here. The leading level/ stands for
    // the current level's folder, so the result is read back as Other.con.
    Editor::objectsSaveFile = "level/Other.con";
    EXPECT_EQ(line("Editor.saveAllObjects"), "1");
    EXPECT_NE(savedLevelFile("Other.con").find("stone"), std::string::npos);
    EXPECT_EQ(line("Editor.getActiveObject"), "NoObject");
}

TEST_F(EditorConsoleTest, ObjectEditorMembersReadAndSetItsSettings)
{
    manager().setActiveObject(nullptr);
    // A member without an argument reads and with one sets, so most settings are read, set and
    // read again. With no active object, setState MOVE leaves the state at SELECT. The answers of
    // three flags end in a space, and a range is written as two numbers with a slash, as in
    // 0.8/1.2.
    expectLines({
        {"Editor.getState", "SELECT"},
        {"Editor.setState MOVE", ""},
        {"Editor.getState", "SELECT"},
        {"Editor.ShowEntryPoints", "0"},
        {"Editor.isStrafing", "1"},
        {"Editor.setStrafing 0", ""},
        {"Editor.isStrafing", "0"},
        {"Editor.getRotatingAxisYPR", "1 1 1 "},
        {"Editor.setRotatingAxisYPR 1 0 1", ""},
        {"Editor.getRotatingAxisYPR", "1 0 1 "},
        {"Editor.setPositionAxisDUR 0 0 1", ""},
        {"Editor.getPositionAxisDUR", "0 0 1 "},
        {"Editor.setPositionAxisDUR 0 0", "Too few arguments, the min no of arguments is 3!"},
        {"Editor.fixToGroundHeight", "0"},
        {"Editor.fixToGroundHeight 1.5", ""},
        {"Editor.fixToGroundHeight", "1.5"},
        {"Editor.fixToGround 1", ""},
        {"Editor.fixToGround", "1"},
        {"Editor.randScaleHeight", "0.8/1.2"},
        {"Editor.randColorMax", "0.55/0.55/0.55"},
        {"Editor.randOffset", "-0.5"},
        {"Editor.enableRandPosition", "0"},
        {"Editor.enableRandTilt", "1"},
        {"Editor.randScaleWidth 1/1", ""},
        {"Editor.randScaleWidth", "1/1"},
        {"Editor.randPosVariance 3", ""},
        {"Editor.randPosVariance", "3"},
        {"Editor.enableRandColor 0", ""},
        {"Editor.enableRandColor", "0"},
    });
    // Looks past the console: setStrafing 0 must have reached the object editor itself and not
    // just the text that isStrafing answers.
    EXPECT_FALSE(editor2().strafing);
}

TEST_F(EditorConsoleTest, MoveAndRandomizeThroughTheConsole)
{
    lines("ObjectTemplate.create SimpleObject rock\nObject.create rock 1/2/3\nObject.name stone\n"
          "ObjectTemplate.create SimpleObject empty");
    // This object does not come from a console line but from the fixture, and moveAllObjects is
    // expected to leave it where it is. Its position is read first, as the test does not assume
    // where it starts.
    world::PlayerObject* loose = makeObject("loose");
    ASSERT_NE(loose, nullptr);
    loose->init();
    const Vec3 looseAt = loose->getAbsoluteMatrix()->rows[3].xyz();
    EXPECT_EQ(line("Editor.moveAllObjects 10/0/-1"), "");
    // Row 3 of the absolute matrix holds the position.
    const Vec3 stoneAt = manager().findObjectByName("stone")->getAbsoluteMatrix()->rows[3].xyz();
    // The stone goes from 1/2/3 by 10/0/-1 to 11/2/2. Small whole numbers are exact as floats, so
    // plain equality will do.
    EXPECT_EQ(std::vector<float>({stoneAt.x, stoneAt.y, stoneAt.z}), std::vector<float>({11, 2, 2}));
    const Vec3 looseNow = loose->getAbsoluteMatrix()->rows[3].xyz();
    EXPECT_EQ(std::vector<float>({looseNow.x, looseNow.y, looseNow.z}),
              std::vector<float>({looseAt.x, looseAt.y, looseAt.z}));

    // A template without objects draws nothing.
    const i32 state = globalRandomGenerator.getState();
    EXPECT_EQ(line("Editor.randAllObjectsOfTemplate empty"), "");
    EXPECT_EQ(globalRandomGenerator.getState(), state);
    // The template rock has one object, the stone, so this call must draw and the state must
    // differ.
    EXPECT_EQ(line("Editor.randAllObjectsOfTemplate rock"), "");
    EXPECT_NE(globalRandomGenerator.getState(), state);
}
} // namespace
