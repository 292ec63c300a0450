// The terrain editor over a hosted test game whose ground is a RoamTerrain of 64 x 64 samples
// over 64 units (one unit a cell, 0.01 units a raw height unit, the ground rising along x):
// the key commands, camera and brush movement, the Paint, Level and Smooth brushes on the
// height map, the height-map files, Road and Road2 with the road-map image, the rebuild and
// the console object "TerrainEditor".
#include "EditorTestSupport.h"
#include "ToolTestInput.h"

#include "KVMainNewRend/FrameLoop.h"
#include "ai/pathfinding/TerrainRoadMap.h"
#include "geom/templates/GeometryModule.h"
#include "geom/terrain/RoamTerrain.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "tools/terraineditor/TerrainEditor.h"
#include "world/IObject.h"
#include "world/NullTerrain.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using tool::TerrainEditor;

namespace terraintest
{
// The 64 samples and 64 world units give one unit a cell, so a brush at x = 10 starts at sample
// column 10. The sample indices expected in the tests below rest on that equality, and the
// world-size source in the fixture returns the same 64.
constexpr i32 Side = 64;
const std::string Level = editortest::LevelFolder;

// The tools' fake devices: the test sets the mouse's held buttons (mask 1 primary, 2
// secondary) and can take the mouse away.
using tooltest::FakeDevices;

// Packs samples as a .raw file holds them, low byte first: 1000 (0x03E8) becomes E8 03. A ground
// file is therefore 64 x 64 x 2 = 8192 bytes.
std::string sixteenBit(const std::vector<u16>& samples)
{
    std::string bytes;
    for (u16 v : samples)
    {
        bytes += char(v & 0xff);
        bytes += char(v >> 8);
    }
    return bytes;
}

// Raw height 1000 + 8 x: 10 + 0.08 x units.
std::vector<u16> groundSamples()
{
    // Rows run along z, so sample (12, 20) is at index 20 * 64 + 12 = 1292 and holds 1000 + 96 =
    // 1096. The highest value, at x = 63, is 1504, which leaves room in 16 bits for several paint
    // strokes of 255.
    std::vector<u16> samples(Side * Side);
    for (i32 z = 0; z < Side; ++z)
        for (i32 x = 0; x < Side; ++x)
            samples[size_t(z * Side + x)] = u16(1000 + 8 * x);
    return samples;
}

// Each test gets its own files, terrain and height map, but the editor and the character queue are
// shared by the whole process. The constructor and the destructor therefore both clear them, so
// that neither a mode nor a typed key leaks into the next test.
class TerrainEditorTest : public editortest::EditorFixture
{
protected:
    TerrainEditorTest()
    {
        editor().reset();
        editor().setInputDevices(devices.get());
        // The editor asks this function for the world's width, which has to agree with the size
        // given to the terrain below.
        editor().setWorldSizeSource([] { return 64.0f; });
        ai::registerTerrainRoadMap();
        kv::characterQueue().flush();
        writeData(Level + "Ground.raw", sixteenBit(groundSamples()));
        // A brush of 64 samples is 8 x 8. With every sample at 65535, a stroke of strength 1 moves
        // each covered sample by the same 65535 / 256, truncated to 255.
        writeData(Level + "brush8.raw", sixteenBit(std::vector<u16>(64, 65535)));
        // The brush and road markers are game objects, and this template gives the hosted game
        // something to make them from. The tests that count markers depend on it.
        lines("ObjectTemplate.create SimpleObject terrainMarker");
        roam.reset(new geom::RoamTerrain);
        roam->setFileName(Level + "Ground");
        roam->setWorldSize(float(Side));
        // With this scale one raw step is 0.01 units, so raw 1096 stands 10.96 units high.
        roam->setYScale(2.56f);
        roam->setTexBaseName(Level + "Tile");
        roam->setWaterLevel(0.0f);
        roam->setSeaFloorLevel(-1.0f);
        // The level's height map is ours for the test.
        savedHeightMap = geom::heightMapVariable();
        // The variable holds a plain pointer, so this new map belongs to the fixture until the
        // destructor releases it. It has to be in place before the geometry is created, because
        // the tests read the ground's samples back through the same variable.
        geom::heightMapVariable() = static_cast<geom::IHeightMap*>(new geom::HeightMap);
        // Comes last: the height file, the terrain settings and the height map must all be ready
        // by now.
        geometry.reset(roam->createGeometry());
    }
    // Takes things down in reverse. The editor lets go of the devices and the terrain first, then
    // the geometry goes, and only then is the saved height map put back and the fixture's own one
    // released.
    ~TerrainEditorTest() override
    {
        editor().reset();
        editor().setInputDevices(nullptr);
        editor().setWorldSizeSource(nullptr);
        kv::characterQueue().flush();
        geometry.reset();
        geom::setCurrentTerrain(nullptr);
        // Kept aside before the variable is overwritten, otherwise the pointer to release would be
        // lost.
        IBase* ours = geom::heightMapVariable();
        geom::heightMapVariable() = savedHeightMap;
        ours->release();
    }

    static TerrainEditor& editor() { return tool::terrainEditor(); }
    // Looks the map up at every call instead of caching it, so the tests see whichever map is
    // installed at that moment, also after a rebuild.
    static geom::IHeightMap* heights() { return queryInterfaceAs<geom::IHeightMap>(geom::heightMapVariable()); }
    static i32 sample(i32 x, i32 z) { return heights()->getSample(x, z); }

    // One input tick with the buttons held (and the player inputs set).
    void tick(u32 buttons = 0, io::PlayerInputSnapshot player = {}, io::GameInputSnapshot game = {},
              f32 frameTime = 0.1f)
    {
        // The mask is set on every tick, so a button lasts for one tick only: a plain tick() lets
        // go of whatever the tick before held.
        devices->mouse->held = buttons;
        editor().handleInput(player, game, frameTime);
    }
    // Typed characters, each handled by its own frame.
    void type(const std::string& text)
    {
        // The editor takes one character per update, so pushing and updating in turn leaves
        // nothing queued. type("11") therefore steps the edit mode twice.
        for (char c : text)
        {
            kv::characterQueue().push(u8(c));
            editor().update();
        }
    }
    // Enabled, the first tick done, in Edit with the brush corner at (x, z).
    void editAt(f32 x, f32 z)
    {
        // The order matters: the first tick takes over the world camera, the space then enters
        // Edit and puts the brush 150 units ahead of that camera, and only then is there a brush
        // position to move from.
        editor().enable();
        tick();
        type(" ");
        moveBrushTo(x, z);
    }
    // Moves the brush corner by mouse-look inputs from where it is to (x, z).
    void moveBrushTo(f32 x, f32 z)
    {
        // The camera looks along +z with +x right: mouse-look x moves along x, -y along z.
        const Vec3 p = editor().getBrushMatrix().rows[3].xyz();
        io::PlayerInputSnapshot in;
        in.mappedMask = (1u << io::c_PIMouseLookX) | (1u << io::c_PIMouseLookY);
        // A look value of 1 moves the brush 2 units, hence the halving: going from x = 10 to x =
        // 30 takes a value of 10. No button is held during the move, so the way there is not
        // edited.
        in.values[io::c_PIMouseLookX] = (x - p.x) / 2.0f;
        in.values[io::c_PIMouseLookY] = -(z - p.z) / 2.0f;
        tick(0, in);
    }
    // A file of the level folder as the editor wrote it: the per-user copy.
    std::string savedFile(const std::string& name) const { return tmp.read("user/" + Level + name); }

    // Member initialisers run before the constructor body, so the devices exist when the editor is
    // given them. The destructor detaches the editor before this reference is dropped.
    RefPtr<FakeDevices> devices{new FakeDevices};
    RefPtr<geom::RoamTerrain> roam;
    RefPtr<geom::IGeometry> geometry;
    geom::ScopedCurrentTerrain restoreTerrain{nullptr};
    IBase* savedHeightMap = nullptr;
};

void placeCamera(const Vec3& position)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on with the camera
    // where it was.
    world::IObject* camera = world::objectManager()->getCamera();
    ASSERT_NE(camera, nullptr);
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(position, 1.0f);
    camera->setAbsoluteMatrix(m);
}
} // namespace terraintest

using terraintest::TerrainEditorTest;
using terraintest::Side;
using terraintest::Level;
using terraintest::sixteenBit;
using terraintest::groundSamples;
using terraintest::placeCamera;

TEST_F(TerrainEditorTest, EnablingSavesTheQuickSaveAndTakesTheCameraOnTheFirstTick)
{
    ASSERT_NE(geometry.get(), nullptr);
    placeCamera(Vec3(20, 30, -140));
    EXPECT_FALSE(editor().isStarting());
    editor().enable();
    // A file that was not written reads as an empty string, so an empty result stands for no save.
    EXPECT_TRUE(savedFile("teqsave.raw").empty()) << "nothing before the first tick";
    EXPECT_TRUE(editor().isStarting()) << "the world camera is still to be taken";
    tick();
    EXPECT_FALSE(editor().isStarting());
    // Compared inside EXPECT_TRUE, so a mismatch reports one false instead of printing two strings
    // of 8192 bytes.
    EXPECT_TRUE(savedFile("teqsave.raw") == sixteenBit(groundSamples()));
    EXPECT_EQ(editor().getCameraMatrix().rows[3].xyz(), Vec3(20, 30, -140));
    EXPECT_EQ(editor().getBrushWidth(), 8);
    EXPECT_EQ(editor().getBrushMarkers().size(), 64u);
    EXPECT_EQ(editor().getStatusText(1), "MoveCamera");

    // A second enable while on neither saves again nor takes the camera.
    placeCamera(Vec3(1, 2, 3));
    // The world camera has just been moved to (1, 2, 3), so a second take-over would show up in
    // the editor's camera position.
    editor().enable();
    EXPECT_FALSE(editor().isStarting());
    tick();
    EXPECT_EQ(editor().getCameraMatrix().rows[3].xyz(), Vec3(20, 30, -140));

    // Space: Edit with the brush 150 ahead; space again MoveCamera, a third Edit where it was.
    type(" ");
    EXPECT_EQ(editor().getCameraMode(), tool::TerrainEdit);
    // The camera stands at z = -140 and looks along +z, so 150 units ahead is z = 10. The height
    // is still the camera's 30 here; the input tick further down drops the brush to the ground at
    // 10 + 0.08 * 20 = 11.6.
    EXPECT_EQ(editor().getBrushMatrix().rows[3].xyz(), Vec3(20, 30, 10));
    type("  ");
    EXPECT_EQ(editor().getBrushMatrix().rows[3].xyz(), Vec3(20, 30, 10));
    tick();
    EXPECT_EQ(editor().getStatusText(1), "Edit");
    EXPECT_NEAR(editor().getBrushMatrix().rows[3].y, 10.0f + 0.08f * 20.0f, 1e-3f) << "on the ground";
}

TEST_F(TerrainEditorTest, MoveCameraFliesAtTheSpeedOfWalkAndRun)
{
    placeCamera(Vec3(0, 50, 0));
    editor().enable();
    tick();
    struct Case
    {
        bool walk, run;
        f32 speed;
    };
    // The base speed is 20, walk divides it by ten and run multiplies it by ten, so holding both
    // gives 20 again.
    for (const Case& c : {Case{false, false, 20.0f}, Case{true, false, 2.0f}, Case{false, true, 200.0f},
                          Case{true, true, 20.0f}})
    {
        io::PlayerInputSnapshot in;
        in.mappedMask = (1u << io::c_PIThrottle) | (1u << 12) | (1u << 13);
        in.values[io::c_PIThrottle] = 1.0f;
        in.values[12] = c.walk ? 1.0f : 0.0f;
        in.values[13] = c.run ? 1.0f : 0.0f;
        // Read anew for each case, because the camera keeps the distance flown in the earlier
        // ones. Half a second of run covers 200 * 0.5 = 100 units.
        const f32 z = editor().getCameraMatrix().rows[3].z;
        tick(0, in, {}, 0.5f);
        EXPECT_EQ(editor().getMoveSpeed(), c.speed) << c.walk << c.run;
        EXPECT_NEAR(editor().getCameraMatrix().rows[3].z - z, c.speed * 0.5f, 1e-3f) << c.walk << c.run;
    }
    // Forced to the ground, the camera stays cameraHeight above it whatever the throttle.
    editor().forceCameraToGround = true;
    editor().cameraHeight = 3.0f;
    tick();
    // After the four flights the camera is at about z = 121, beyond the 64 units of ground. The
    // expected height is therefore asked of the terrain at the camera's own x and z instead of
    // being worked out from the slope.
    const Vec3 p = editor().getCameraMatrix().rows[3].xyz();
    EXPECT_NEAR(p.y, queryInterfaceAs<geom::ITerrain>(geom::getCurrentTerrain())->getHeight(p.x, p.z) + 3.0f, 1e-3f);
}

TEST_F(TerrainEditorTest, BrushModesChangeOnlyTheSamplesUnderTheBrush)
{
    struct Case
    {
        const char* name;
        i32 consoleMode;
        u32 buttons;
        i32 expectedInside; // at sample (12, 20), raw 1096 before
    };
    // Paint raises by 65535 x strength / 256 (trunc), lowers alike; Level blends to the level
    // 50 as a raw sample; Smooth averages the slope, which is straight: no change inside either.
    const Case cases[] = {
        {"paint raise", 0, 1, 1096 + 255},
        {"paint lower", 0, 2, 1096 - 255},
        {"paint both", 0, 3, 1096},
        {"level", 1, 1, 50},
        {"smooth secondary does nothing", 3, 2, 1096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reloading the file undoes the stroke of the case before, so each case starts from 1096
        // at sample (12, 20).
        ASSERT_TRUE(queryInterfaceAs<geom::IEditableHeightMap>(geom::heightMapVariable())->load(Level + "Ground"));
        editor().reset();
        editor().setInputDevices(devices.get());
        // Set before editAt, whose typed space runs an update, so the mode is settled when the
        // button goes down.
        editor().setEditMode(c.consoleMode);
        // An 8 x 8 brush with its corner here covers x 10 to 17 and z 18 to 25. The columns 9 and
        // 18 and the row 26 checked below are the first ones outside it.
        editAt(10.0f, 18.0f);
        tick(c.buttons);
        EXPECT_EQ(sample(12, 20), c.expectedInside);
        EXPECT_EQ(sample(9, 20), 1000 + 8 * 9) << "left of the footprint";
        EXPECT_EQ(sample(18, 20), 1000 + 8 * 18) << "right of the footprint";
        EXPECT_EQ(sample(12, 26), 1096) << "below the footprint";
    }
}

TEST_F(TerrainEditorTest, LevelPicksTheGroundAtTheBrushCentreAndSmoothFlattensABump)
{
    editor().setEditMode(1);
    editAt(10.0f, 18.0f);
    tick(2);
    // 3 units from the corner (integer halving of 7): x = 13.
    EXPECT_NEAR(editor().brushLevel, 10.0f + 0.08f * 13.0f, 1e-3f);
    // This character only serves to run an update, which refreshes the status texts from the level
    // just picked.
    type("x");
    EXPECT_EQ(editor().getStatusText(0), "11.040000");
    EXPECT_EQ(editor().getStatusText(2), "Level Mode");
    // The picked height goes to the height map as it is (a raw sample of 11).
    tick(1);
    // The picked 11.04 loses its fraction and is stored as raw 11, which is 0.11 units and not 11.
    // The two samples checked are the first and the last corner of the footprint.
    EXPECT_EQ(sample(10, 18), 11);
    EXPECT_EQ(sample(17, 25), 11);

    // A bump of 900 at (30, 30) shrinks under Smooth, its far neighbours stay.
    editor().setEditMode(3);
    auto* map = queryInterfaceAs<geom::IHeightMap>(geom::heightMapVariable());
    // Writes straight into the samples, past the editor. The slope gives 1240 at x = 30, so the
    // bump stands at 2140. The brush moved to (27, 27) covers 27 to 34 both ways, which takes in
    // the bump but not (40, 40).
    map->getData()[30 * Side + 30] = 900 + 1000 + 8 * 30;
    moveBrushTo(27.0f, 27.0f);
    tick(1);
    EXPECT_LT(sample(30, 30), 900 + 1000 + 8 * 30);
    EXPECT_EQ(sample(40, 40), 1000 + 8 * 40);
}

TEST_F(TerrainEditorTest, SnappingEditsAtTheCellCentreAndTheMarkersFollow)
{
    editor().snapToGrid = true;
    editAt(10.7f, 3.2f);
    tick(1);
    // The corner (10.5, 3.5) starts the footprint at sample (10, 3).
    EXPECT_EQ(sample(10, 3), 1000 + 8 * 10 + 255);
    EXPECT_EQ(sample(9, 3), 1000 + 8 * 9);
    EXPECT_NEAR(editor().getBrushMatrix().rows[3].x, 10.7f, 1e-4f) << "the brush keeps its own place";
    // The first marker sits on the first sample of the footprint, so it shows where the snapped
    // stroke lands while the brush matrix keeps the unsnapped 10.7.
    const Vec3 marker = *editor().getBrushMarkers()[0]->getAbsolutePosition();
    EXPECT_NEAR(marker.x, 10.0f, 1e-4f);
    EXPECT_NEAR(marker.z, 3.0f, 1e-4f);
}

TEST_F(TerrainEditorTest, HeightMapFilesGoToThePerUserCopyOfTheLevelFolder)
{
    editAt(10.0f, 18.0f);
    tick(1);
    editor().saveHeightMap("backup");
    EXPECT_FALSE(tmp.exists("data/" + Level + "backup.raw")) << "the install is left as shipped";
    const std::string backup = savedFile("backup.raw");
    const std::string original = sixteenBit(groundSamples());
    // Stops the test on a short file, since the loop below compares at offsets up to 8190 and
    // compare throws when the offset lies past the end.
    ASSERT_EQ(backup.size(), original.size());
    for (i32 z = 0; z < Side; ++z)
        for (i32 x = 0; x < Side; ++x)
        {
            // Two bytes a sample: (10, 18), the first edited one, is at (18 * 64 + 10) * 2 = 2324.
            const size_t at = size_t(z * Side + x) * 2;
            const bool inside = x >= 10 && x < 18 && z >= 18 && z < 26;
            EXPECT_EQ(backup.compare(at, 2, original, at, 2) != 0, inside) << x << "," << z;
        }

    // Export uses the same name and replaces backup.raw, which shrinks from 8192 bytes to 4096: it
    // now holds only the high bytes, and backup_d.raw holds the low ones.
    editor().exportHeightMap("backup");
    const std::string high = savedFile("backup.raw"), low = savedFile("backup_d.raw");
    ASSERT_EQ(high.size(), size_t(Side * Side));
    ASSERT_EQ(low.size(), size_t(Side * Side));
    // The painted sample is 1096 + 255 = 1351, or 0x0547, so the high file has 5 and the low file
    // 0x47 at this place.
    const i32 s = sample(12, 20);
    EXPECT_EQ(u8(high[20 * Side + 12]), u8(s >> 8));
    EXPECT_EQ(u8(low[20 * Side + 12]), u8(s & 0xff));
}

TEST_F(TerrainEditorTest, QuickSaveAndRebuildBringTheSavedGroundBack)
{
    editAt(10.0f, 18.0f);
    tick(1);
    // The first tick's quick save held 1096 here. 'U' replaces it with 1351, the second stroke
    // goes on to 1606, and finding 1351 after 'u' shows that the later save was the one loaded.
    type("U");
    tick(1);
    EXPECT_EQ(sample(12, 20), 1096 + 2 * 255);
    type("u");
    // The rebuild makes a new terrain object instead of refilling the old one, so a pointer to the
    // terrain kept across 'u' no longer names the current one. Both sides are compared as IBase
    // pointers.
    EXPECT_NE(geom::getCurrentTerrain(), static_cast<IBase*>(queryInterfaceAs<geom::ITerrain>(geometry.get())));
    EXPECT_EQ(sample(12, 20), 1096 + 255) << "the ground as 'U' saved it";
    EXPECT_EQ(roam->getFileName(), "user:/" + Level + "teqsave");
    tick(1);
    EXPECT_EQ(sample(12, 20), 1096 + 2 * 255) << "the editor works on the new terrain";
}

TEST_F(TerrainEditorTest, BadFilesAndNamesChangeNothing)
{
    editAt(10.0f, 18.0f);
    // 100 bytes make 50 samples, which is no square. The file after it is a proper square of 128 x
    // 128, but wider than the 64 a brush may have.
    writeData(Level + "broken.raw", std::string(100, 'x'));
    writeData(Level + "huge.raw", std::string(128 * 128 * 2, '\xff'));
    struct Case
    {
        const char* call;
        const char* logged;
    };
    const Case cases[] = {
        {"loadNewBrush broken", "is not a valid heightmap"},
        {"loadNewBrush missing", "does not exist"},
        {"loadNewBrush huge", "at most 64"},
        {"loadNewBrush ../brush8", "refused"},
        {"saveHeightMap ../../escape", "refused"},
        {"exportHeightMap /tmp/x", "refused"},
        {"initRoamTerrain broken", "is not a valid heightmap"},
        {"initRoamTerrain sub\\name", "refused"},
    };
    // Compared by address after each call: a refused initRoamTerrain must leave the very same
    // terrain in place, not an equal one.
    IBase* terrain = geom::getCurrentTerrain();
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message from an earlier call cannot satisfy this one.
        testsupport::LogCapture log;
        line(std::string("terrainEditor.") + c.call);
        EXPECT_TRUE(log.contains(c.logged)) << c.call;
        EXPECT_EQ(editor().getBrushName(), "level/brush8") << c.call;
        EXPECT_EQ(editor().getBrushWidth(), 8) << c.call;
        EXPECT_EQ(geom::getCurrentTerrain(), terrain) << c.call;
    }
    EXPECT_EQ(sample(12, 20), 1096);
}

TEST_F(TerrainEditorTest, KeysCycleTheEditModesAndTheConsoleSetsThem)
{
    editor().enable();
    tick();
    const char* texts[] = {"Level Mode", "Road Mode", "Road2 Mode", "Smooth Mode", "Paint Mode"};
    // The editor starts in Paint, so five presses pass through the other four modes and wrap round
    // to it.
    for (const char* text : texts)
    {
        type("1");
        EXPECT_EQ(editor().getStatusText(2), text);
    }
    EXPECT_EQ(editor().getStatusText(0), "1.000000");
    // The constants have to be defined before the next line can use c_EM_SMOOTH by name.
    tool::defineTerrainEditorConstants();
    line("terrainEditor.setEditMode c_EM_SMOOTH");
    EXPECT_EQ(editor().getStatusText(2), "Paint Mode") << "from the next frame";
    type("x");
    EXPECT_EQ(editor().getStatusText(2), "Smooth Mode");
    // The console's numbers are not positions in the key cycle: Smooth is 3 here although it comes
    // last of the five by key. 4 and -1 fall outside the range and leave the mode as it was.
    for (const char* m : {"4", "-1"})
    {
        line(std::string("terrainEditor.setEditMode ") + m);
        EXPECT_EQ(editor().getEditMode(), tool::TerrainSmooth) << m;
    }
    // One character a frame: Smooth to Paint, the second '1' waits.
    kv::characterQueue().push('1');
    kv::characterQueue().push('1');
    editor().update();
    EXPECT_EQ(editor().getEditMode(), tool::TerrainPaint);
    editor().disable();
    // With the editor off, update must leave the second '1' in the queue, so the pop below still
    // finds it.
    editor().update();
    u8 left = 0;
    EXPECT_TRUE(kv::characterQueue().pop(left)) << "the editor off takes no character";
    EXPECT_EQ(left, '1');
}

TEST_F(TerrainEditorTest, ConsoleMembers)
{
    struct Case
    {
        const char* line;
        const char* result;
    };
    // The side of a brush is the square root of its sample count: 16 samples make a 4 x 4 brush,
    // and the 4 of brush3 make a 2 x 2 one.
    writeData(Level + "brush1.raw", sixteenBit(std::vector<u16>(16, 100)));
    writeData(Level + "brush2.raw", sixteenBit(std::vector<u16>(16, 200)));
    writeData(Level + "brush3.raw", sixteenBit(std::vector<u16>(4, 300)));
    const Case cases[] = {
        {"terrainEditor.isStrafing", "1"},
        {"terrainEditor.setStrafing 0", ""},
        {"terrainEditor.isStrafing", "0"},
        {"terrainEditor.getFixToGround", "1"},
        {"terrainEditor.setFixToGround 0", ""},
        {"terrainEditor.getFixToGround", "0"},
        {"terrainEditor.saveRoadMap", "0"},
        {"terrainEditor.getNoBrushes", "3"},
        {"terrainEditor.loadNewBrush missing", "0"},
        {"terrainEditor.loadNewBrush brush8", "1"},
    };
    // The cases run in order and build on each other: the getters after a setter see its value,
    // and the last load makes brush8 the current brush. saveRoadMap gives 0 because nothing has
    // been marked yet.
    for (const Case& c : cases)
        EXPECT_EQ(line(c.line), c.result) << c.line;
    EXPECT_EQ(editor().getBrushName(), "brush8");
    // Counting has a side effect: it leaves the last numbered brush loaded, so brush3 takes the
    // place of brush8. The count was 3 although brush8.raw exists as well, so a file beyond the
    // gap in the numbers is not included.
    line("terrainEditor.getNoBrushes");
    EXPECT_EQ(editor().getBrushName(), "brush3");
    EXPECT_EQ(editor().getBrushWidth(), 2);
    line("terrainEditor.setBrushStrength 2.5");
    line("terrainEditor.setBrushLevel 7");
    line("terrainEditor.setCameraHeight 4");
    line("terrainEditor.setSnapToGrid 1");
    line("terrainEditor.setForceCameraToGround 1");
    EXPECT_EQ(editor().brushStrength, 2.5f);
    EXPECT_EQ(editor().brushLevel, 7.0f);
    EXPECT_EQ(editor().cameraHeight, 4.0f);
    EXPECT_TRUE(editor().snapToGrid);
    EXPECT_TRUE(editor().forceCameraToGround);
}

TEST_F(TerrainEditorTest, NoBrushFilesCountZeroAndKeepTheName)
{
    // The folder has brush8.raw but no brush1.raw, so the count is 0 and, unlike a count that
    // finds files, it leaves the current brush alone.
    EXPECT_EQ(editor().getNoBrushes(), 0.0f);
    EXPECT_EQ(editor().getBrushName(), "level/brush8");
}

TEST_F(TerrainEditorTest, RoadLevelsTheStrokeAndRoad2MarksTheRoadMap)
{
    editAt(10.0f, 18.0f);
    type("11"); // Road
    // Each tick with the secondary button adds a point, even when the brush has not moved, so two
    // ticks make the two points of a stroke.
    tick(2);
    tick(2);
    ASSERT_EQ(editor().getRoadPoints().size(), 2u);
    EXPECT_EQ(editor().getRoadMarkers().size(), 2u);
    // Road takes the true middle of the footprint, 10 + 3.5 = 13.5, where Level takes 13. The
    // height is 11.08, which ends up as raw 11 below.
    EXPECT_NEAR(editor().getRoadPoints()[0].y, 10.0f + 0.08f * 13.5f, 1e-3f);
    // The brush is moved away before the primary button is pressed, to show that Road works along
    // the recorded points and not at the brush.
    moveBrushTo(30.0f, 18.0f);
    tick(1);
    EXPECT_EQ(sample(12, 20), 11) << "the stroke's footprint levelled to its own height, as a raw sample";
    EXPECT_EQ(sample(32, 20), 1000 + 8 * 32) << "not where the brush is now";
    io::GameInputSnapshot escape;
    escape.mappedMask = 1u << io::c_GIEscape;
    escape.values[io::c_GIEscape] = 1.0f;
    tick(0, {}, escape);
    EXPECT_TRUE(editor().getRoadPoints().empty());
    EXPECT_TRUE(editor().getRoadMarkers().empty());

    type("1"); // Road2
    // Half a unit outside the world on purpose: the mark has to land in column 0 of row 5 and not
    // run over into the end of row 4.
    moveBrushTo(-0.5f, 5.0f);
    tick(2);
    moveBrushTo(40.0f, 5.0f);
    tick(2);
    EXPECT_EQ(editor().getRoad2Markers().size(), 2u);
    EXPECT_EQ(line("terrainEditor.saveRoadMap"), "1");
    const std::string image = savedFile("roadMap8Bit.raw");
    // The side is worked out from the file instead of being taken as 64, because the road map has
    // a size of its own. The next check makes sure that the image is square.
    const i32 side = i32(std::sqrt(double(image.size())));
    ASSERT_EQ(size_t(side * side), image.size());
    std::vector<i32> marked;
    for (size_t i = 0; i < image.size(); ++i)
        if (image[i]) marked.push_back(i32(i));
    // Road2 marks the single cell at the brush corner, not the whole footprint, so two clicks
    // leave exactly two bytes set.
    EXPECT_EQ(marked, (std::vector<i32>{5 * side + 0, 5 * side + 40}));
    EXPECT_EQ(u8(image[size_t(5 * side)]), 255);

    // disable keeps the Road2 markers and the road map; clearRoadMap removes both.
    editor().disable();
    EXPECT_EQ(editor().getRoad2Markers().size(), 2u);
    EXPECT_TRUE(editor().hasRoadMap());
    editor().clearRoadMap();
    EXPECT_TRUE(editor().getRoad2Markers().empty());
}

TEST_F(TerrainEditorTest, OptimizingRoad2MarkersDropsTheCloseOnes)
{
    editAt(10.0f, 18.0f);
    type("111"); // Road2
    for (i32 i = 0; i < 3; ++i)
        tick(2);
    // A copy, because the editor's own list shrinks below. After the optimising only the pointer
    // values are compared, and the dropped objects are not touched.
    const std::vector<world::IObject*> made = editor().getRoad2Markers();
    ASSERT_EQ(made.size(), 3u);
    // Along z the three stand at 1, 3 and 4, so the neighbours are 2 and 1 units apart. Both gaps
    // count as close, and the one left is the middle marker, neither the first nor the last made.
    made[0]->setAbsolutePosition(Vec3(0, 0, 1));
    made[1]->setAbsolutePosition(Vec3(0, 0, 3));
    made[2]->setAbsolutePosition(Vec3(0, 0, 4));
    line("terrainEditor.optimizeRoad2Markers");
    EXPECT_EQ(editor().getRoad2Markers(), (std::vector<world::IObject*>{made[1]}));
}

TEST_F(TerrainEditorTest, WithoutAMouseNothingIsEditedAndTheLogSaysSo)
{
    editAt(10.0f, 18.0f);
    // Taken away only after editAt, so the editor is already in Edit over the ground and the
    // missing mouse alone keeps the stroke from happening.
    devices->withMouse = false;
    testsupport::LogCapture log;
    tick(1);
    EXPECT_TRUE(log.contains("Failed to get mouse device"));
    EXPECT_EQ(sample(12, 20), 1096);
}

TEST_F(TerrainEditorTest, WithoutAnEditableGroundTheSavesDoNothingAndSayNothing)
{
    // Ground.raw exists and the names given are acceptable, so the silence checked below comes
    // from there being no current terrain and not from a refused name or an absent file.
    geom::setCurrentTerrain(nullptr);
    testsupport::LogCapture log;
    line("terrainEditor.saveHeightMap backup");
    line("terrainEditor.exportHeightMap backup");
    line("terrainEditor.initRoamTerrain Ground");
    EXPECT_TRUE(log.texts().empty());
    EXPECT_TRUE(savedFile("backup.raw").empty());
    EXPECT_TRUE(savedFile("backup_d.raw").empty());
}
