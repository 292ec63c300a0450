// Search-map generation on a small level of our own: a 256 x 256 ground with a steep hill,
// a lake with an island, two boxes (one with an AI mesh, one cut at the slice heights) and
// a spawn point on the main land; creation, loading and validation through the manager.
#include "AiTestSupport.h"
#include "PathfindingTestSupport.h"
#include "AIInterfaces/AiEnumerations.h"

#include "ai/AITemplate.h"
#include "ai/CoverPlugIn.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/pathfinding/AiMeshManager.h"
#include "ai/pathfinding/ObjectRasteriser.h"
#include "ai/pathfinding/Raster.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "support/LogCapture.h"
#include "support/MeshGeometryStub.h"
#include "support/TestPaths.h"
#include "world/NullTerrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using testsupport::MeshGeometryStub;

namespace
{
// Builds search maps over a synthetic 256 x 256 world and compares cells, written files, returned
// messages and logs with values worked out from the shapes placed in it. The base fixture sets the
// grid size, installs the ground as the current terrain and stands two boxes on it; one group of
// tests goes through SearchMapManager, and a derived fixture runs chosen generation steps directly
// on a SearchMap. A further fixture adds AI parts to objects and reads from the object images
// which of them were drawn. World units and level-0 cells coincide, so a wall at x 95 is looked up
// in cell 95. Files are expected under the user folder of the temporary directory, which the tests
// also damage on purpose to check failing loads.
const std::string LevelFolder = "Levels/Test/Pathfinding/";

// Ground at 10 with water at 8: a cone hill at (60, 60) (slope 56 degrees), a lake of
// ground 5 over [150, 250) x [130, 250) and an island of ground 10 in it around (200, 190).
class TestGround final : public geom::NullTerrain
{
public:
    static bool inHill(f32 x, f32 z) { return std::hypot(x - 60.0f, z - 60.0f) < 20.0f; }
    static bool onIsland(f32 x, f32 z) { return std::hypot(x - 200.0f, z - 190.0f) < 15.0f; }
    // The lake bounds are half open, so cells 150 to 249 are in and 250 is out; island cells are
    // excluded here and therefore get the ordinary ground height.
    static bool inLake(f32 x, f32 z) { return x >= 150 && x < 250 && z >= 130 && z < 250 && !onIsland(x, z); }

    float getWorldSizeX() override { return 256.0f; }
    float getWorldSizeZ() override { return 256.0f; }
    float getHeight(float x, float z) override
    {
        // The cone meets the surrounding ground without a step: the height is 10 at radius 20 and
        // rises to 40 at the centre.
        if (inHill(x, z)) return 10.0f + 1.5f * (20.0f - std::hypot(x - 60.0f, z - 60.0f));
        return inLake(x, z) ? 5.0f : 10.0f;
    }
    // The angle is in radians, constant over the whole cone: atan(1.5) is about 0.98, well above
    // the 30 degrees (0.52) that most maps here use as their limit.
    float getSlope(float x, float z) override { return inHill(x, z) ? std::atan(1.5f) : 0.0f; }
    // One level serves the whole world: land at 10 stays dry, while the lake bed at 5 lies 3 under
    // water.
    float getWaterLevel(float, float) override { return 8.0f; }
};

// The AI mesh of one geometry: a level quad at height 1 reaching past the box.
class TestAiMeshes final : public IAiMeshManager
{
public:
    explicit TestAiMeshes(geom::IGeometry* owner) : owner(owner)
    {
        // Both corners of the box have y 1, so it is flat; replacing its faces with two triangles
        // that share the diagonal 0-5 leaves a single level quad.
        quad->faces = {{{0, 1, 5}, 0}, {{0, 5, 4}, 0}};
    }
    geom::ICollisionMeshData* getAIMesh(const std::string&) override { return nullptr; }
    geom::ICollisionMeshData* getAIMeshForGeometry(geom::IGeometry* g) override
    {
        // The geometry is matched by address, so any other geometry, box B's included, gets null
        // and has no AI mesh.
        return g == owner ? static_cast<geom::ICollisionMeshData*>(quad.get()) : nullptr;
    }
    bool releaseAIMeshes() override { return true; }

    geom::IGeometry* owner;
    RefPtr<MeshGeometryStub> quad{MeshGeometryStub::box(Vec3(-6, 1, -4), Vec3(6, 1, 4))};
};

// Sets the global grid dimensions for one test and puts the earlier ones back afterwards. Eight
// bits in x and z give 2^8 = 256 cells a side, the size TestGround reports.
struct ScopedDimensions
{
    // The old dimensions are saved in the initialiser list, before the body overwrites them.
    ScopedDimensions() : saved(searchMapDimensions()) { setSearchMapDimensionBits(8, 32, 8); }
    ~ScopedDimensions() { setSearchMapDimensionBits(saved.bitsX, saved.bitsY, saved.bitsZ); }
    SearchMapDimensions saved;
};

// The order of the members matters: dimensions is built first and destroyed last, so the grid size
// holds for as long as the ground and the terrain scope exist, and ground comes before
// scopedGround, which takes its pointer and is destroyed ahead of it.
class SearchMapGenerationTest : public aitest::AiServerFixture
{
protected:
    SearchMapGenerationTest()
    {
        server->setGameLevelPath("Levels/Test/");
        // Both boxes stand on ground 10 and cover x 95 to 105; box A covers z 97 to 103 and box B
        // z 157 to 163. The cell coordinates in the tests follow from these numbers.
        boxA = placeBox("BoxA", Vec3(100, 10, 100));
        boxB = placeBox("BoxB", Vec3(100, 10, 160));
    }
    ~SearchMapGenerationTest() override
    {
        // Children (made after their parents) first.
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            (*o)->release();
    }

    // Creates an object carrying a 10 x 4 x 6 box whose base is at local y 0. The object is
    // entered in objects at once, so the destructor releases it; callers must not release it
    // themselves.
    world::IObject* placeBox(const std::string& name, const Vec3& at)
    {
        world::PlayerObject* o = makeObject(name);
        objects.push_back(o);
        o->setAbsolutePosition(at);
        RefPtr<MeshGeometryStub> g(MeshGeometryStub::box(Vec3(-5, 0, -3), Vec3(5, 4, 3)));
        // The cast selects the IGeometry base explicitly. The local reference g ends with the
        // function, after which the component is what keeps the geometry available to geometryOf.
        o->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(g.get()));
        return o;
    }
    geom::IGeometry* geometryOf(world::IObject* o)
    {
        return interfaceCast<geom::IGeometry>(o->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
    }

    // The land map of the level and its one search type, "Soldier".
    void declareLand(SearchMapManager& maps)
    {
        // The slope limit is 30 degrees, 0.5 and 1.5 are the slice heights, and the last two
        // arguments ask for levels 0 to 2. A failing ASSERT in a helper leaves just the helper, so
        // the calling test would carry on with an incomplete manager.
        ASSERT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        ASSERT_TRUE(maps.addSearchType("Soldier", 0, 0));
        // Both points are on the main land. Neither the island nor the inside of a box can be
        // reached from them, which is why those cells are expected to be blocked.
        maps.setMapSpawnPoints(0, {Vec2(20, 20), Vec2(230, 20)});
    }
    // The maps the program writes, in the per-user copy of the level's folder.
    std::string file(const std::string& name) const { return tmp.read("user/" + LevelFolder + name); }
    bool exists(const std::string& name) const { return tmp.exists("user/" + LevelFolder + name); }

    ScopedDimensions dimensions;
    RefPtr<TestGround> ground{new TestGround};
    geom::ScopedCurrentTerrain scopedGround{ground.get()};
    std::vector<world::PlayerObject*> objects;
    world::IObject* boxA = nullptr;
    world::IObject* boxB = nullptr;
};

// Runs in stages that build on each other: create and write the maps, compare the level-0 image,
// reload the files into a second manager, then validate that one before and after damaging a cell.
TEST_F(SearchMapGenerationTest, CreateAllMapsWritesTheLevelFilesAndReloadsThemAlike)
{
    TestAiMeshes meshes(geometryOf(boxA));
    SearchMapManager maps;
    declareLand(maps);
    EXPECT_EQ(maps.createAllMaps(), "Local search map Land created \n\nStrategic search map created for Soldier.\n");
    for (const char* name : {"LandLevel0Map.raw", "LandLevel1Map.raw", "LandLevel2Map.raw", "LandLevel0Map8Bit.raw",
                             "LandLevel1Map8Bit.raw", "LandLevel2Map8Bit.raw", "Soldier.raw", "SoldierInfo.raw"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_FALSE(tmp.exists("data/" + LevelFolder)) << "nothing is written into the install";
    // Each level halves the sides, so level 1 has 256 / 2 = 128 cells a side, at one byte per
    // cell.
    EXPECT_EQ(file("LandLevel1Map8Bit.raw").size(), 128u * 128u);

    // The level-0 image against the golden one.
    const std::string image = file("LandLevel0Map8Bit.raw");
    const std::string goldenPath = std::string(testsupport::testDataDir()) + "/ai/LandLevel0Map8Bit.raw";
    // With KV_WRITE_GOLDEN set, the golden file is replaced before it is read back, so such a run
    // compares the image with itself. The temporary stream closes at the end of the statement,
    // which puts the bytes on disk before the read.
    if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(goldenPath, std::ios::binary) << image;
    std::ifstream goldenFile(goldenPath, std::ios::binary);
    // Stream buffer iterators read the bytes unchanged, without skipping whitespace. The extra
    // parentheses keep the line from being parsed as a function declaration. A golden file that is
    // absent yields an empty string and fails the comparison.
    const std::string golden((std::istreambuf_iterator<char>(goldenFile)), std::istreambuf_iterator<char>());
    // This has to be an ASSERT, because the lookup below indexes the image without a range check.
    ASSERT_EQ(image.size(), 65536u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 64 KB binary strings.
    EXPECT_TRUE(image == golden) << "level 0 differs from " << goldenPath;
    // Rows run along z, so (20, 20) is byte 20 * 256 + 20 = 5140. The cast to u8 matters where
    // char is signed, since 255 would otherwise read as -1.
    const auto at = [&](i32 x, i32 z) { return u8(image[size_t(z) * 256 + size_t(x)]); };
    EXPECT_EQ(at(20, 20), 0) << "open ground";
    EXPECT_EQ(at(60, 60), 255) << "hill";
    EXPECT_EQ(at(180, 150), 255) << "lake";
    EXPECT_EQ(at(200, 190), 255) << "island no spawn point reaches";
    EXPECT_EQ(at(95, 100), 255) << "box A outline (AI mesh)";
    EXPECT_EQ(at(100, 100), 255) << "inside box A: enclosed, no spawn point reaches it";
    // Box A's mesh quad reaches z 104 and box B's wall stands at z 163, so rows 106 and 166 are
    // two and three cells clear of them.
    EXPECT_EQ(at(100, 106), 0) << "beside box A";
    EXPECT_EQ(at(95, 160), 255) << "box B outline (slices)";
    EXPECT_EQ(at(100, 166), 0) << "beside box B";

    // A second manager loads the same maps.
    SearchMapManager second;
    // The file names are formed from the map and search type names, so the second manager needs
    // the same declarations before it can find anything to load.
    declareLand(second);
    ASSERT_TRUE(second.loadMaps());
    for (i32 level = 0; level <= 2; ++level)
        EXPECT_EQ(pathtest::gridCells(*second.getSearchMapEntry(0)->searchMap->getLevel(level)),
                  pathtest::gridCells(*maps.getSearchMapEntry(0)->searchMap->getLevel(level)))
            << "level " << level;
    const std::vector<StrategicCell>& a = second.getStrategicMap(0)->getCells();
    const std::vector<StrategicCell>& b = maps.getStrategicMap(0)->getCells();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].links, b[i].links) << i;
        EXPECT_EQ(0, std::memcmp(a[i].offsets, b[i].offsets, 8)) << i;
        // Just the upper four bits of the flags are compared; the lower four may differ between a
        // created and a loaded map.
        EXPECT_EQ(a[i].flags & 0xF0, b[i].flags & 0xF0) << i;
    }

    // Validation: agreed, then one representative point's cell blocked.
    EXPECT_EQ(second.validateMaps(), "");
    StrategicMap& strategic = *second.getStrategicMap(0);
    const MapPos origin{0, 0, 0};
    // Component 0 is asked for next, so the cell at the origin must have at least one component.
    ASSERT_GT(strategic.componentCount(origin, nullptr), 0);
    const MapPos point = strategic.representativePoint(origin, 0);
    SearchGrid& level0 = *second.getSearchMapEntry(0)->searchMap->getLevel(0);
    level0.makeUnique({point.x, 0, point.z}, {point.x, 0, point.z});
    // One blocked cell is enough: the strategic map still names this point as passable while the
    // local map no longer agrees.
    level0.set({point.x, 0, point.z}, 1);
    EXPECT_EQ(second.validateMaps(), "Land:Soldier is incompatible\n");
}

TEST_F(SearchMapGenerationTest, LoadsOfMissingOrBadFilesFailAndLeaveTheMapsAlone)
{
    SearchMapManager maps;
    declareLand(maps);
    EXPECT_FALSE(maps.loadMaps()) << "nothing written yet";
    EXPECT_EQ(maps.createAllMaps(), "Local search map Land created \n\nStrategic search map created for Soldier.\n");
    // Keeps the first 40 bytes of the level-1 file, so the file can be opened but ends early.
    tmp.write("user/" + LevelFolder + "LandLevel1Map.raw", file("LandLevel1Map.raw").substr(0, 40));

    SearchMapManager second;
    declareLand(second);
    testsupport::LogCapture log;
    EXPECT_FALSE(second.loadSearchMaps());
    EXPECT_TRUE(log.contains("LandLevel1Map.raw"));
    // Creating a search type loads its local map first, so the cut file is reported here as a
    // message instead of a strategic map being built.
    EXPECT_EQ(second.createSearchTypes(0), "Unable to load local map Soldier:Land");
    // A newly declared map is free everywhere, so 128 x 128 zeros at level 1 show that no part of
    // the short file got in.
    const std::vector<u32> free(128 * 128, 0);
    EXPECT_EQ(pathtest::gridCells(*second.getSearchMapEntry(0)->searchMap->getLevel(1)), free) << "unchanged";
}

TEST_F(SearchMapGenerationTest, ALoadThatFailsKeepsNoneOfTheMapsLoadedBeforeTheFailure)
{
    SearchMapManager maps;
    declareLand(maps);
    EXPECT_EQ(maps.createAllMaps(), "Local search map Land created \n\nStrategic search map created for Soldier.\n");
    const std::vector<u32> level0 = pathtest::gridCells(*maps.getSearchMapEntry(0)->searchMap->getLevel(0));
    const std::vector<u32> free(level0.size(), 0);
    // Without blocked cells in the written level 0, the comparison with an all-free grid below
    // could not tell a discarded load from a kept one.
    ASSERT_NE(level0, free) << "the level has blocked cells";

    // The levels load and the strategic map's info file fails (a foreign header); then a level
    // fails after the levels below it loaded.
    for (const char* damaged : {"SoldierInfo.raw", "LandLevel2Map.raw"})
    {
        // Overwrites the first four bytes and keeps the length, so the header is what fails and
        // not the size. The damage to SoldierInfo.raw stays in place for the second round, which
        // must still log the level-2 file by name.
        tmp.write("user/" + LevelFolder + damaged, std::string("XXXX") + file(damaged).substr(4));
        SearchMapManager second;
        declareLand(second);
        // Taken before the load, so the check after it shows that the strategic map kept its
        // declared size.
        const size_t cellsBefore = second.getStrategicMap(0)->getCells().size();
        testsupport::LogCapture log;
        EXPECT_FALSE(second.loadMaps()) << damaged;
        EXPECT_TRUE(log.contains(damaged));
        EXPECT_EQ(pathtest::gridCells(*second.getSearchMapEntry(0)->searchMap->getLevel(0)), free)
            << "level 0 loaded before the failure is put back: " << damaged;
        EXPECT_EQ(second.getStrategicMap(0)->getCells().size(), cellsBefore) << damaged;
    }
}

TEST_F(SearchMapGenerationTest, StrategicMapsAreBuiltOnlyWhenEveryLocalMapLoads)
{
    SearchMapManager maps;
    for (const char* name : {"First", "Second", "Third"})
        ASSERT_TRUE(maps.addSearchMap(name, false, 1.0f, 30.0f, 0.0f, 0.5f, 1.5f, false, 0, 1));
    // The second argument is the index of the local map: A uses First, B uses Second and C uses
    // Third.
    ASSERT_TRUE(maps.addSearchType("A", 0, 0));
    ASSERT_TRUE(maps.addSearchType("B", 1, 0));
    ASSERT_TRUE(maps.addSearchType("C", 2, 0));
    maps.mapObjectsRendering(false);
    // Vehicles 0 and 2 get their local maps written; Second is left without files, in the middle
    // of the list.
    for (u32 v : {0u, 2u})
        EXPECT_EQ(maps.createSearchMaps(v), "Local search map for " + maps.getVehicleName(v) + ":" +
                                                maps.getVehicleLocalMapName(v) + " created");
    // First loads without trouble, yet A must not be written either: the failure of one local map
    // stops the strategic maps of the others too.
    EXPECT_EQ(maps.createAllSearchTypes(),
              "Unable to load local map Second that is necessary for the generation of the strategic map.");
    for (const char* name : {"A.raw", "B.raw", "C.raw"})
        EXPECT_FALSE(exists(name)) << name;

    // Supplies the local map that was lacking together with B's strategic map, after which the
    // same call for every type succeeds.
    EXPECT_EQ(maps.createMaps(1), "Loading maps for B\nLocal search map for B:Second created\n"
                                  "Strategic search map created for B:B\n");
    EXPECT_EQ(maps.createAllSearchTypes(), "Strategic search map created for A.\nStrategic search map created for "
                                           "B.\nStrategic search map created for C.\n");
}

TEST_F(SearchMapGenerationTest, AFailedWriteIsReportedNeverCreated)
{
    // An ordinary file takes the path where the folder belongs, so no map file can be opened
    // beneath it.
    tmp.write("user/Levels/Test/Pathfinding", "a file in the folder's place");
    SearchMapManager maps;
    declareLand(maps);
    testsupport::LogCapture log;
    EXPECT_EQ(maps.createAllSearchMaps(), "Local search map Land could not be written \n");
    EXPECT_EQ(maps.createSearchMaps(0), "Local search map for Soldier:Land could not be written");
    EXPECT_TRUE(log.contains("could not be opened for writing"));
    // With no maps declared, creation has nothing to report and loading counts as a success.
    SearchMapManager empty;
    EXPECT_EQ(empty.createAllSearchMaps(), "");
    EXPECT_TRUE(empty.loadSearchMaps());
}

// Generation straight on a map: one level-0 pass with chosen steps and brush.
class GenerateTest : public SearchMapGenerationTest
{
protected:
    std::unique_ptr<SearchMap> generate(i32 minLevel, f32 slopeDegrees, u32 steps, f32 brush,
                                        const std::vector<Vec2>& spawns = {})
    {
        auto map = SearchMap::create("Gen", ground.get(), false, 1.0f, slopeDegrees, minLevel, 2);
        const f32 slices[2] = {0.5f, 1.5f};
        // With no spawn points given, the Flooding step has nothing to start from and leaves the
        // map as it is. The final false means that this is not the structure pass.
        map->generate(makeBrushDisc(brush), spawns, slices, 2, steps, false);
        return map;
    }
    // Cells hold 0 or 1, so their sum is the number of blocked cells.
    static u32 blockedCount(const SearchGrid& grid)
    {
        u32 n = 0;
        for (const u32 v : pathtest::gridCells(grid))
            n += v;
        return n;
    }
};

TEST_F(GenerateTest, LandscapeFloodingAndLevels)
{
    using namespace GenerationStep;
    // Flat ground has slope 0, so a slope equal to the limit is expected to block: 256 * 256 =
    // 65536 cells.
    EXPECT_EQ(blockedCount(*generate(0, 0.0f, Landscape, 0.0f)->getLevel(0)), 65536u) << "slope 0 blocks all";

    auto plain = generate(0, 30.0f, Landscape, 0.0f);
    const u32 landscape = blockedCount(*plain->getLevel(0));
    EXPECT_EQ(plain->getLevel(0)->get({60, 0, 60}), 1u);
    EXPECT_EQ(plain->getLevel(0)->get({200, 0, 190}), 0u) << "island";
    EXPECT_EQ(blockedCount(*generate(0, 30.0f, Landscape | Flooding, 0.0f)->getLevel(0)), landscape)
        << "no spawn points: flooding changes nothing";
    // Flooding blocks what the spawn points cannot reach. The point (-5, 3) lies outside the world
    // and must do no harm, while (20, 200) is land joined to (20, 20) and stays free.
    auto flooded = generate(0, 30.0f, Landscape | Flooding, 0.0f, {Vec2(20, 20), Vec2(-5, 3)});
    EXPECT_EQ(flooded->getLevel(0)->get({200, 0, 190}), 1u) << "unreached island";
    EXPECT_EQ(flooded->getLevel(0)->get({20, 0, 200}), 0u);

    // Radians set afterwards: 30 radians means no slope blocks.
    auto steep = SearchMap::create("Gen", ground.get(), false, 1.0f, 30.0f, 0, 2);
    // create takes degrees but setMaxSlope takes radians. The hill's 0.98 radians would exceed the
    // 30 degrees given above, yet lies far below 30 radians, so its centre becomes free.
    steep->setMaxSlope(30.0f);
    const f32 slices[2] = {0.5f, 1.5f};
    steep->generate(makeBrushDisc(0.0f), {}, slices, 2, Landscape, false);
    EXPECT_EQ(steep->getLevel(0)->get({60, 0, 60}), 0u);

    // A coarser cell is blocked when any of its four finer cells is.
    for (i32 level = 1; level <= 2; ++level)
        for (i32 z = 0; z < 256; z += 1 << level)
            for (i32 x = 0; x < 256; x += 1 << level)
            {
                // Every level is addressed in level-0 coordinates, so the finer neighbour is half
                // a cell away. At level 2 h is 2, and the cell at (4, 8) combines the level-1
                // cells at x 4 and 6 and z 8 and 10.
                const i32 h = 1 << (level - 1);
                const SearchGrid& below = *plain->getLevel(level - 1);
                const u32 any = below.get({x, 0, z}) | below.get({x + h, 0, z}) | below.get({x, 0, z + h}) |
                                below.get({x + h, 0, z + h});
                ASSERT_EQ(plain->getLevel(level)->get({x, 0, z}), any) << level << ": " << x << "," << z;
            }
}

TEST_F(GenerateTest, ABlockWithAFailingCellStampsTheBrushAtItsFirstCell)
{
    // The hill's first failing 4 x 4 block: with minLevel 2 and a one-cell brush only the
    // block's first cell is blocked at level 0.
    auto one = generate(2, 30.0f, GenerationStep::Landscape, 0.0f);
    SearchMap& map = *one;
    std::unique_ptr<SearchMap> plain = generate(0, 30.0f, GenerationStep::Landscape, 0.0f);
    for (i32 z = 0; z < 256; z += 4)
        for (i32 x = 0; x < 256; x += 4)
        {
            bool fails = false;
            for (i32 i = 0; i < 4; ++i)
                for (i32 j = 0; j < 4; ++j)
                    fails = fails || plain->getLevel(0)->get({x + j, 0, z + i}) != 0;
            // The map built at level 0 serves as the reference: a 4 x 4 block is blocked at level
            // 2 exactly when at least one of its 16 cells fails there.
            ASSERT_EQ(map.getLevel(2)->get({x, 0, z}), fails ? 1u : 0u) << x << "," << z;
        }
    // A plus brush around the block's first cell reaches one cell into the block before it.
    auto plus = generate(2, 30.0f, GenerationStep::Landscape, 1.0f);
    // A failing block that starts at x 56 also stamps cell 55, which belongs to the block starting
    // at 52, so more level-2 cells end up blocked.
    EXPECT_GT(blockedCount(*plus->getLevel(2)), blockedCount(*map.getLevel(2)));
}

TEST_F(GenerateTest, ObjectImagesAreWrittenAtThePowerOfTwoAboveTheExtents)
{
    RefPtr<MeshGeometryStub> wide(MeshGeometryStub::box(Vec3(0, 0, 0), Vec3(64, 3, 10)));
    world::IObject* o = placeBox("Wide", Vec3(20, 10, 20));
    // Replaces the geometry that placeBox installed; the image size follows from this wider box.
    o->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(wide.get()));
    generate(0, 30.0f, GenerationStep::Objects | GenerationStep::ObjectImages, 0.0f);
    const std::string image = tmp.read("user/ObjectImages/Wide8BitPow2.raw");
    // An extent of exactly 64 gives 128, not 64. Box A's longest side is 10, which gives 16; the
    // images are square in both cases.
    ASSERT_EQ(image.size(), 128u * 128u);
    // Pixel (0, 0) is the minimum corner of the box, and outline pixels hold 127 here, unlike the
    // 255 of a blocked cell in the map images.
    EXPECT_EQ(u8(image[0]), 127) << "outline corner";
    EXPECT_EQ(u8(image[5 * 128 + 30]), 0) << "inside";
    EXPECT_EQ(tmp.read("user/ObjectImages/BoxA8BitPow2.raw").size(), 16u * 16u);

    // A name that would leave the folder writes no image.
    objects.back()->setName("../Escape");
    // The capture starts after the first generation, so the message it must contain comes from the
    // renamed object.
    testsupport::LogCapture log;
    generate(0, 30.0f, GenerationStep::ObjectImages, 0.0f);
    EXPECT_TRUE(log.contains("not written"));
    EXPECT_FALSE(tmp.exists("data/Escape8BitPow2.raw") || tmp.exists("user/Escape8BitPow2.raw"));
}
// Marks a unit as mobile.
class MobileInstance final : public AiPlugInInstance
{
public:
    using AiPlugInInstance::AiPlugInInstance;
    AiPlugInType getType() const override { return AiPlugInType::Mobile; }
    AiPlugInComponent* createComponent(AiHandle, bool) override { return nullptr; }
    void initialize() override {}
};

// Object trees whose AI parts choose what the object pass draws: each object that is drawn
// leaves its object image.
class ObjectTreeTest : public GenerateTest
{
protected:
    // plugIn (owned by the part's template) joins the part's AI template.
    world::IObject* part(const std::string& name, world::IObject* parent, u32 informationTypes, bool mobile = false,
                         AITemplatePlugIn* plugIn = nullptr)
    {
        // All parts share one spot, which does no harm when the outcome is read from image files
        // named after each object. Tests that look at cells move their part elsewhere.
        world::IObject* o = placeBox(name, Vec3(30, 10, 30));
        if (parent) parent->addChild(o);
        // A part with no information types that is not mobile stays a plain object with no AI unit
        // at all.
        if (informationTypes == 0 && !mobile) return o;
        templatesOfUnits.push_back(std::make_unique<AITemplate>(name));
        // A bit mask, in which each IT constant is a bit position; callers pass 1u << constant.
        templatesOfUnits.back()->informationTypes = informationTypes;
        if (plugIn) templatesOfUnits.back()->addPlugIn(plugIn);
        AiUnit* unit = AiUnitFactory::create(templatesOfUnits.back().get(), 0, o);
        if (mobile) unit->setInstance(new MobileInstance(unit));
        o->setComponent(world::ComponentId::AiUnitPart, unit);
        // Gives up the reference from create once the object holds the unit as a component.
        unit->release();
        return o;
    }
    bool drawn(const std::string& name) const
    {
        return tmp.exists("user/ObjectImages/" + name + "8BitPow2.raw");
    }

    std::vector<std::unique_ptr<AITemplate>> templatesOfUnits;
};

TEST_F(ObjectTreeTest, AiPartsStopTreesAndDeferStructures)
{
    world::IObject* hiddenTop = part("HiddenTop", nullptr, 0);
    // The order of these two calls matters: Hidden is added before AfterHidden, and a child marked
    // ITNoRender also keeps the sibling after it from being drawn, though not the parent above.
    part("Hidden", hiddenTop, 1u << ITNoRender);
    part("AfterHidden", hiddenTop, 0);
    world::IObject* parentOnly = part("ParentOnly", nullptr, 1u << ITNoChildRender);
    part("ChildOfParentOnly", parentOnly, 0);
    world::IObject* carrier = part("Carrier", nullptr, 0);
    // A mobile part is skipped together with what hangs below it, so Rider is left out although it
    // has no AI part of its own; Carrier is still drawn.
    world::IObject* mover = part("Mover", carrier, 0, true);
    part("Rider", mover, 0);
    generate(0, 30.0f, GenerationStep::ObjectImages, 0.0f);
    const struct
    {
        const char* name;
        bool drawn;
    } cases[] = {{"HiddenTop", true},  {"Hidden", false}, {"AfterHidden", false}, {"ParentOnly", true},
                 {"ChildOfParentOnly", false}, {"Carrier", true}, {"Mover", false}, {"Rider", false}};
    for (const auto& c : cases)
        EXPECT_EQ(drawn(c.name), c.drawn) << c.name;
}

TEST_F(ObjectTreeTest, StructuresAreDrawnLastWithoutTheBrush)
{
    world::IObject* structure = part("Structure", nullptr, 1u << ITStructure);
    structure->setAbsolutePosition(Vec3(40, 10, 220));
    const auto outlineWidth = [&](bool structurePass) {
        auto map = SearchMap::create("Gen", ground.get(), false, 1.0f, 30.0f, 0, 2);
        const f32 slices[2] = {0.5f, 1.5f};
        map->generate(makeBrushDisc(2.0f), {}, slices, 2, GenerationStep::Objects, structurePass);
        // The cells blocked on the row through the structure's middle, left of its centre.
        u32 n = 0;
        // The west wall is at x 40 - 5 = 35. A brush of 2 widens it to 33 to 37, five cells;
        // without the brush cell 35 remains. The walls at z 217 and 223 reach rows 219 and 221 at
        // most with that brush, so they add nothing to row 220.
        for (i32 x = 30; x < 40; ++x)
            n += map->getLevel(0)->get({x, 0, 220});
        return n;
    };
    EXPECT_EQ(outlineWidth(false), 5u) << "a brush of 2 around the outline";
    EXPECT_EQ(outlineWidth(true), 1u) << "the outline alone";
}
TEST_F(ObjectTreeTest, DeferredStructuresGetPassagesAlongTheirCoverPolygons)
{
    world::IObject* structure = part("Gate", nullptr, 1u << ITStructure, false, new CoverPlugIn);
    structure->setAbsolutePosition(Vec3(40, 10, 220));
    // One upright polygon of its polygon geometry across the west wall at local z = -1: the
    // Cover instance of its AI part learns it as a cover face.
    auto* geometry = dynamic_cast<MeshGeometryStub*>(geometryOf(structure));
    ASSERT_NE(geometry, nullptr);
    // In world terms the polygon spans x 34 to 36 at z 219 and so crosses the wall at x 35. It has
    // to be set before initialize, which is when the Cover instance picks it up.
    geometry->polygons = {{{-6, 0, -1}, {-4, 0, -1}, {-4, 4, -1}, {-6, 4, -1}}};
    AiUnit::of(structure)->initialize();
    std::vector<CoverPolygon> polygons;
    ASSERT_TRUE(coverPolygonsOf(structure, polygons));
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].vertices, geometry->polygons[0]);
    // The sign is left open, because either side of the upright face may be its front.
    EXPECT_NEAR(std::fabs(polygons[0].normal.z), 1.0f, 1e-5f);
    EXPECT_NEAR(polygons[0].coverPoint.x, -5.0f, 1e-5f) << "the face's centre";
    EXPECT_NEAR(polygons[0].coverPoint.z, -1.0f, 1e-5f);
    // Emptied so that the next call starts from a clean list; objects.front() is box A, which has
    // no AI unit.
    polygons.clear();
    EXPECT_FALSE(coverPolygonsOf(objects.front(), polygons)) << "no AI part";

    auto map = SearchMap::create("Gen", ground.get(), false, 1.0f, 30.0f, 0, 2);
    const f32 slices[2] = {0.5f, 1.5f};
    map->generate(makeBrushDisc(2.0f), {}, slices, 2, GenerationStep::Objects | GenerationStep::ObjectImages, true);
    const SearchGrid& level0 = *map->getLevel(0);
    // Cell (35, 219) is local (-5, -1), where the polygon cuts the wall; (35, 221) is the same
    // wall two cells further on and stays blocked.
    EXPECT_EQ(level0.get({35, 0, 219}), 0u) << "the passage";
    EXPECT_EQ(level0.get({35, 0, 221}), 1u) << "the wall beside it";
    const std::string image = tmp.read("user/ObjectImages/Gate8BitPow2.raw");
    ASSERT_EQ(image.size(), 16u * 16u);
    // Image rows count from the box's minimum, local z -3, so row 2 is z -1, where the passage
    // runs, and row 4 is z 1. Column 0 is the west wall.
    EXPECT_EQ(u8(image[2 * 16 + 0]), 0) << "wall pixel cleared by the passage";
    EXPECT_EQ(u8(image[4 * 16 + 0]), 127);
}
TEST_F(ObjectTreeTest, ScaleRenderHalvesTheBrush)
{
    part("Scaled", nullptr, 1u << ITScaleRender)->setAbsolutePosition(Vec3(40, 10, 220));
    auto map = SearchMap::create("Gen", ground.get(), false, 1.0f, 30.0f, 0, 2);
    const f32 slices[2] = {0.5f, 1.5f};
    map->generate(makeBrushDisc(2.0f), {}, slices, 2, GenerationStep::Objects, false);
    u32 n = 0;
    for (i32 x = 30; x < 40; ++x)
        n += map->getLevel(0)->get({x, 0, 220});
    // The halved brush reaches one cell to each side of the wall at x 35, blocking 34 to 36, where
    // the full brush blocks five cells.
    EXPECT_EQ(n, 3u) << "the 3 x 3 half of the 5 x 5 disc";
}

TEST_F(GenerateTest, TriangleRemovalFreesTheCellsUnderASurface)
{
    // A deck over the lake: the water under it is passable.
    world::IObject* deck = placeBox("Deck", Vec3(180, 10, 150));
    RefPtr<MeshGeometryStub> g(MeshGeometryStub::box(Vec3(-5, 0, -3), Vec3(5, 4, 3)));
    // The removal step finds surfaces by casting rays, so the stub must be told to answer them.
    g->answersRays = true;
    deck->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(g.get()));
    // Landscape blocks the lake cells and TriangleRemoval then frees those beneath a surface. The
    // Objects step is left out, so the deck draws no outline of its own.
    auto map = generate(0, 30.0f, GenerationStep::Landscape | GenerationStep::TriangleRemoval, 0.0f);
    const SearchGrid& level0 = *map->getLevel(0);
    EXPECT_EQ(level0.get({180, 0, 150}), 0u) << "under the deck";
    EXPECT_EQ(level0.get({175, 0, 147}), 0u) << "the deck's first cell";
    // The deck is 10 long, from 175 to 185, and covers cells 175 to 184: its first cell is freed
    // and the one at its far edge is not.
    EXPECT_EQ(level0.get({185, 0, 150}), 1u) << "a ray beyond the deck misses";
    EXPECT_EQ(level0.get({170, 0, 150}), 1u) << "water beside it";
}
} // namespace
