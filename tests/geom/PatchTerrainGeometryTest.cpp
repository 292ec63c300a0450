// The patch terrain from its level script to its ground: the template's settings and
// script, the console members, loading a height map with its tiles, shadow bits and
// material map, becoming the current terrain, and the ground queries.
#include "GeometryTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "io/MemoryStream.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <sstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::templates;

namespace
{
// Writes small height, material and shadow files, loads them through a PatchTerrain template and
// checks the resulting ground through its interfaces and the console. terrainTemplate writes the
// height file and points the template at it; build then creates the geometry and hands out its
// ITerrain. Other files a test needs must be written before build, because loading happens inside
// createGeometry. The current terrain slot and the class registry are shared by the whole process,
// so the fixture resets both after each test.
class PatchTerrainGeometryTest : public geomtest::GeometryFixture
{
protected:
    PatchTerrainGeometryTest() { useTempFiles(); }
    ~PatchTerrainGeometryTest() override
    {
        // The slot holds a reference of its own, so without this the terrain would outlive the
        // test and be current in the next one. The body runs before the members are destroyed, so
        // geometry still holds its object here.
        setCurrentTerrain(nullptr);
        // Puts the null height map back under the singleton name, so that a later test does not
        // start with the class this one left there.
        classRegistry().setSingletonClass("HeightMap", NullHeightMap::ClassId);
    }

    // A template over the height file "hm" of side n with the given samples.
    RefPtr<PatchTerrain> terrainTemplate(i32 n, const std::vector<u16>& samples, float worldSize)
    {
        // The file on disk carries the .raw extension while the template is given the name without
        // it.
        files->write("Levels/T/hm.raw", geomtest::heightFileBytes(samples));
        RefPtr<PatchTerrain> t(new PatchTerrain);
        t->setFileName("Levels/T/hm");
        t->setWorldSize(worldSize);
        t->setMaterialMap("Levels/T/materialmap");
        t->setTexBaseName("Levels/T/Textures/kv");
        // n serves only this check and is not passed to the template, so a wrong n fails here
        // without changing what gets loaded.
        EXPECT_EQ(samples.size(), size_t(n) * size_t(n));
        return t;
    }

    // Builds the terrain of the template; null when it did not load.
    ITerrain* build(PatchTerrain& t)
    {
        IGeometry* g = t.createGeometry();
        if (!g) return nullptr;
        // The fixture keeps the geometry alive for the returned pointer, which is borrowed. A
        // second build replaces the geometry, so an ITerrain from an earlier build must not be
        // used after it.
        geometry.reset(g);
        return queryInterfaceAs<ITerrain>(g);
    }

    RefPtr<IGeometry> geometry;
    vesk::tyr3::geom::ScopedCurrentTerrain restore{nullptr};
};

TEST_F(PatchTerrainGeometryTest, AFreshTemplateWritesItsSettings)
{
    RefPtr<PatchTerrain> t(new PatchTerrain);
    t->setName("hills");
    // The one setting moved off its default, so the expected text shows a changed value among the
    // defaults.
    t->setWaveHeight(3.0f);
    // The order of the lines counts as much as the values, and an empty file name still leaves the
    // space after its member.
    const std::string expected = "GeometryTemplate.create PatchTerrain hills\n"
                                 "GeometryTemplate.file \n"
                                 "GeometryTemplate.materialMap materialmap\n"
                                 "GeometryTemplate.materialSize 256\n"
                                 "GeometryTemplate.texBaseName kv\n"
                                 "GeometryTemplate.detailTexName detailmap.tga\n"
                                 "GeometryTemplate.detailTexScale 0.5\n"
                                 "GeometryTemplate.texOffsetX 4\n"
                                 "GeometryTemplate.texOffsetY 4\n"
                                 "GeometryTemplate.targetTriCount 5000\n"
                                 "GeometryTemplate.worldSize 4096\n"
                                 "GeometryTemplate.yScale 0.6\n"
                                 "GeometryTemplate.waterLevel 70\n"
                                 "GeometryTemplate.waveHeight 3\n"
                                 "GeometryTemplate.waterTexName Texture/Water\n"
                                 "GeometryTemplate.waterTexScale 0.004/0.012/0.01\n"
                                 "GeometryTemplate.seaFloorLevel 5\n"
                                 "GeometryTemplate.shadowPrecision 4\n"
                                 "GeometryTemplate.cullBackFaces 1\n"
                                 "GeometryTemplate.lodDistance 500\n";
    EXPECT_EQ(t->scriptText(), expected);
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(t->printScript(out.get()));
    // The stream's bytes are compared by length, since nothing here promises a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize()), expected);
    EXPECT_EQ(t->getClassId(), PatchTerrain::ClassId);
}

TEST_F(PatchTerrainGeometryTest, TheScriptRunsBackIntoTheSameTemplate)
{
    // The created template becomes the active one, which is why the following lines need not name
    // it.
    EXPECT_EQ(line("GeometryTemplate.create PatchTerrain hills"), "hills");
    line("GeometryTemplate.file Levels/Hills/heightmap");
    line("GeometryTemplate.worldSize 1024");
    line("GeometryTemplate.waterTexScale 1/2/3");
    line("GeometryTemplate.texBaseName Levels/Hills/Textures/kv");
    line("GeometryTemplate.lodDistance 100");
    line("GeometryTemplate.shadowPrecision 2.5");
    EXPECT_EQ(line("GeometryTemplate.name"), "hills");
    EXPECT_EQ(line("GeometryTemplate.texBaseName"), "Levels/Hills/Textures/kv");
    // Small distances are raised: 100 reads back as 335, while 600 below is kept as given.
    EXPECT_EQ(line("GeometryTemplate.lodDistance"), "335");
    line("GeometryTemplate.lodDistance 600");
    EXPECT_EQ(line("GeometryTemplate.lodDistance"), "600");
    auto* first = static_cast<PatchTerrain*>(templates().getTemplate("hills"));
    ASSERT_NE(first, nullptr);
    // The text is held in a string of its own, so it survives deleteAll; first is not touched
    // after that call.
    const std::string script = first->scriptText();

    templates().deleteAll();
    ASSERT_TRUE(runScript("again.con", script));
    auto* second = static_cast<PatchTerrain*>(templates().getTemplate("hills"));
    ASSERT_NE(second, nullptr);
    // Equal text means each setting that the script writes survived the round trip, including
    // those left at their defaults.
    EXPECT_EQ(second->scriptText(), script);
    EXPECT_EQ(second->getWaterTexScale(), Vec3(1, 2, 3));
    EXPECT_EQ(second->getShadowPrecision(), 2.5f);
}

// The console's answer to a member without its target.
bool refused(const std::string& answer)
{
    // Either wording counts, so the callers do not depend on which of the two a given member
    // answers with.
    return answer == "Method is not active!" || answer == "Unknown object or method!";
}

TEST_F(PatchTerrainGeometryTest, TerrainMembersNeedATerrainTemplate)
{
    // Starts with no active template, so the first refusal comes from the missing target and not
    // from a template of the wrong kind.
    templates().deleteAll();
    EXPECT_TRUE(refused(line("GeometryTemplate.worldSize")));
    EXPECT_EQ(line("GeometryTemplate.create SimpleGeom ball"), "ball");
    EXPECT_TRUE(refused(line("GeometryTemplate.worldSize 5"))) << "not a terrain template";
    EXPECT_EQ(line("GeometryTemplate.create PatchTerrain t"), "t");
    EXPECT_EQ(line("GeometryTemplate.worldSize"), "4096");
    // The null terrain answers the Terrain members and has no water.
    EXPECT_EQ(line("Terrain.textureLodFactor"), "0");
    EXPECT_TRUE(refused(line("Water.deepColor")));
}

TEST_F(PatchTerrainGeometryTest, AGeneratedMapAnswersHeightsWrappedAndRays)
{
    // 64 x 64 samples over 64 units: one unit per sample; raw height 100 * x + 7 * z.
    std::vector<u16> samples(64 * 64);
    // Rows run along x, so sample (3, 5) is at index 5 * 64 + 3. The added 1 keeps sample (0, 0)
    // off raw height 0, which reads as the sea floor. The largest value, 6300 + 441 + 1 = 6742,
    // fits a u16.
    for (i32 z = 0; z < 64; ++z)
        for (i32 x = 0; x < 64; ++x)
            samples[size_t(z * 64 + x)] = u16(100 * x + 7 * z + 1);
    RefPtr<PatchTerrain> t = terrainTemplate(64, samples, 64.0f);
    t->setYScale(2.56f); // k = 0.01
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(getCurrentTerrain(), static_cast<IBase*>(ground)) << "a loaded terrain is current";
    EXPECT_EQ(&currentTerrainInterface(), ground);
    EXPECT_FLOAT_EQ(ground->getSampleSpacing(), 1.0f);
    EXPECT_FLOAT_EQ(ground->getWorldSizeX(), 64.0f);
    for (const auto& [x, z] : {std::pair{3, 5}, {0, 0}, {63, 63}, {10, 40}})
        EXPECT_NEAR(ground->getHeight(float(x), float(z)), samples[size_t(z * 64 + x)] * 0.01f, 1e-3f)
            << x << "," << z;
    // Outside the map the map repeats.
    EXPECT_NEAR(ground->getHeight(-1.0f, 5.0f), samples[size_t(5 * 64 + 63)] * 0.01f, 1e-3f);
    // 67 wraps to 3 and 133 to 5, so the raw height is 300 + 35 + 1 = 336 and the ground is at
    // 3.36.
    EXPECT_NEAR(ground->getHeight(64.0f + 3.0f, 128.0f + 5.0f), samples[size_t(5 * 64 + 3)] * 0.01f, 1e-3f);
    // A plane: the normal is the same on both triangles of a cell.
    Vec3 n1, n2;
    // The fractions (0.2, 0.7) and (0.7, 0.2) lie on opposite sides of the diagonal that splits
    // the cell.
    ground->getNormal(10.2f, 10.7f, n1);
    ground->getNormal(10.7f, 10.2f, n2);
    // The ground rises 1 per unit along x and 0.07 along z, so the normal is (-1, 1, -0.07)
    // divided by its length; 0.0049 is 0.07 squared.
    const Vec3 expected = Vec3(-1.0f, 1.0f, -0.07f) * (1.0f / std::sqrt(1.0f + 1.0f + 0.0049f));
    EXPECT_NEAR(n1.x, expected.x, 1e-4f);
    EXPECT_NEAR(n1.y, expected.y, 1e-4f);
    EXPECT_NEAR(n2.z, expected.z, 1e-4f);
    // The slope is the angle between the normal and straight up, in radians: here acos(0.706),
    // about 0.787.
    EXPECT_NEAR(ground->getSlope(10.5f, 10.5f), std::acos(expected.y), 1e-4f);

    // A segment falling onto the ground hits it; the depth is below the surface.
    auto* hit = queryInterfaceAs<ITerrainIntersect>(ground);
    ASSERT_NE(hit, nullptr);
    const float groundAt = ground->getHeight(20.25f, 30.5f);
    Vec3 normal, point;
    float facing = 0, depth = 0;
    // The second vector is a displacement and not an end point: the segment starts 5 above the
    // ground and ends 5 below it.
    ASSERT_TRUE(hit->intersectSegment(false, Mat4::identity(), Vec3(20.25f, groundAt + 5, 30.5f),
                                      Vec3(0, -10, 0), normal, point, facing, depth, nullptr));
    EXPECT_NEAR(point.y, groundAt, 1e-3f);
    EXPECT_NEAR(point.x, 20.25f, 1e-3f);
    // Negative because the segment runs against the ground normal.
    EXPECT_LT(facing, 0.0f);
    // The depth is measured along the normal and not straight down: 5 units below sloping ground
    // with normal.y 0.706 is about 3.53 from the plane.
    EXPECT_NEAR(depth, -5.0f * normal.y, 1e-2f);
    // Moving up through the ground: the hit is not reported as a collision.
    EXPECT_FALSE(hit->intersectSegment(false, Mat4::identity(), Vec3(20.25f, groundAt - 5, 30.5f),
                                       Vec3(0, 10, 0), normal, point, facing, depth, nullptr));
    // Ending above the ground: no collision either.
    EXPECT_FALSE(hit->intersectSegment(false, Mat4::identity(), Vec3(20.25f, groundAt + 5, 30.5f),
                                       Vec3(0, -2, 0), normal, point, facing, depth, nullptr));
}

TEST_F(PatchTerrainGeometryTest, FlatGroundAndTheSeaFloor)
{
    RefPtr<PatchTerrain> t = terrainTemplate(64, std::vector<u16>(64 * 64, 1000), 256.0f);
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    // 1000 * 0.6 / 256 = 2.34375. The world size spreads the samples 4 units apart but does not
    // scale the height.
    EXPECT_FLOAT_EQ(ground->getHeight(17.3f, 99.9f), 1000 * 0.6f / 256);
    Vec3 n;
    ground->getNormal(1, 2, n);
    EXPECT_EQ(n, Vec3(0, 1, 0));
    EXPECT_EQ(ground->getSlope(5, 5), 0.0f);
    EXPECT_FLOAT_EQ(ground->getHeightAbove(Vec3(3, 10, 3)), 10 - 1000 * 0.6f / 256);

    RefPtr<PatchTerrain> sea = terrainTemplate(64, std::vector<u16>(64 * 64, 0), 256.0f);
    ITerrain* bottom = build(*sea);
    ASSERT_NE(bottom, nullptr);
    // Raw height 0 is replaced by the template's sea floor level, whose default is 5.
    EXPECT_EQ(bottom->getHeight(10, 10), 5.0f) << "the sea floor level, not 0";
    EXPECT_EQ(bottom->getHeightAndNormal(10, 10, n), 5.0f);
    EXPECT_EQ(n, Vec3(0, 1, 0));
}

TEST_F(PatchTerrainGeometryTest, DimensionsFollowIntegerDivision)
{
    RefPtr<PatchTerrain> t = terrainTemplate(256, std::vector<u16>(256 * 256, 10), 1000.0f);
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    // The cast relies on the ground having come from a PatchTerrain, which creates this class.
    auto* terrain = static_cast<PatchTerrainGeometry*>(ground);
    EXPECT_EQ(ground->getSampleSpacing(), 3.0f) << "1000 / 256 with integer division";
    // A cell spans 16 samples and a tile 64, so 256 samples give 16 cells and 4 tiles a side.
    EXPECT_EQ(terrain->getCellsPerSide(), 16u);
    EXPECT_EQ(terrain->getTilesPerSide(), 4u);
    EXPECT_FLOAT_EQ(terrain->getHeightScale(), 0.6f / 256);
    auto* g = queryInterfaceAs<IGeometry>(ground);
    ASSERT_NE(g, nullptr);
    // Half of the template's 1000, although 256 samples at spacing 3 span only 768.
    EXPECT_EQ(g->getRadius(), 500.0f);
    EXPECT_EQ(g->getTemplate(), static_cast<IGeometryTemplate*>(t.get()));
    // The box reaches up to the largest raw value, 65535, which is about 153.6 here, and not to
    // the map's own height of 10.
    EXPECT_NEAR(g->getBoundingBox().max.y, 65535 * 0.6f / 256, 1e-3f);
    EXPECT_EQ(ground->getTextureLodFactor(), 1900.0f);
    EXPECT_EQ(ground->getShadowAmbient(), Vec3(10, 10, 10));
    EXPECT_EQ(ground->getShadowStaticObjectsCullBox(), Vec3(5, 5, 5));
    ASSERT_NE(ground->getWater(), nullptr);
    EXPECT_EQ(ground->getWaterLevel(0, 0), 70.0f);
    // The terrain passes the level on to its water object, so both must agree afterwards.
    ground->setWaterLevel(12.0f);
    EXPECT_EQ(ground->getWater()->getWaterLevel(), 12.0f);
}

TEST_F(PatchTerrainGeometryTest, BrokenHeightMapsLeaveNoTerrain)
{
    testsupport::LogCapture log;
    RefPtr<PatchTerrain> missing(new PatchTerrain);
    missing->setFileName("Levels/T/none");
    EXPECT_EQ(missing->createGeometry(), nullptr);
    RefPtr<PatchTerrain> small = terrainTemplate(32, std::vector<u16>(32 * 32, 10), 32.0f);
    EXPECT_EQ(small->createGeometry(), nullptr) << "smaller than one tile";
    // 10 / 64 is 0 in integer division, so the samples would have no spacing.
    RefPtr<PatchTerrain> tiny = terrainTemplate(64, std::vector<u16>(64 * 64, 10), 10.0f);
    EXPECT_EQ(tiny->createGeometry(), nullptr) << "below one unit per sample";
    // Three failed loads must leave the slot alone; the null terrain still answers.
    EXPECT_EQ(currentTerrainInterface().getHeight(0, 0), NullTerrain::GroundHeight);
}

TEST_F(PatchTerrainGeometryTest, TheMaterialMapPacksTwoTexelsABye)
{
    // A 4 x 4 material map over a world of 64: texels 16 units wide.
    std::string materials;
    // The bytes run from 0x10 to 0x1f. The expected materials are 0 to 15, so the high nibble must
    // be dropped on loading.
    for (int i = 0; i < 16; ++i)
        materials.push_back(char(0x10 + i)); // low nibble = i
    files->write("Levels/T/materialmap.raw", materials);
    RefPtr<PatchTerrain> t = terrainTemplate(64, std::vector<u16>(64 * 64, 10), 64.0f);
    t->setMaterialSize(4);
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getMaterial(1, 1), 0);
    EXPECT_EQ(ground->getMaterial(17, 0), 1);
    // 40 / 16 is column 2 and 20 / 16 is row 1, so the texel is 1 * 4 + 2 = 6.
    EXPECT_EQ(ground->getMaterial(40, 20), 6);
    EXPECT_EQ(ground->getMaterial(64, 64), 15) << "the far edge reads the last texel";
    // Outside the world the material is 0; unlike the heights, the material map does not repeat.
    EXPECT_EQ(ground->getMaterial(-0.1f, 10), 0);
    EXPECT_EQ(ground->getMaterial(10, 64.5f), 0);

    t->setMaterialSize(3);
    testsupport::LogCapture log;
    EXPECT_EQ(t->createGeometry(), nullptr) << "an odd side with a material file";
    // Side 4 needs 16 bytes, one per texel, and this file has 15.
    files->write("Levels/T/materialmap.raw", materials.substr(0, 15));
    t->setMaterialSize(4);
    EXPECT_EQ(t->createGeometry(), nullptr) << "a file of the wrong size";
}

TEST_F(PatchTerrainGeometryTest, ASegmentHitReportsTheGroundsMaterial)
{
    // A 4 x 4 material map (texel i holds material i, 16 units wide) over a flat world of 64.
    std::string materials;
    for (int i = 0; i < 16; ++i)
        materials.push_back(char((i << 4) | i));
    files->write("Levels/T/materialmap.raw", materials);
    RefPtr<PatchTerrain> t = terrainTemplate(64, std::vector<u16>(64 * 64, 2560), 64.0f);
    t->setMaterialSize(4);
    t->setYScale(25.6f); // k = 0.1: the ground at 256
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    auto* hit = queryInterfaceAs<ITerrainIntersect>(ground);
    ASSERT_NE(hit, nullptr);
    const struct
    {
        float x, z;
        // slot is the value the material variable holds going in, expected the one it must hold
        // coming out.
        u32 slot, expected;
    } cases[] = {
        {40, 20, 1, 6},  // texel (2, 1)
        {20, 50, 7, 13}, // texel (1, 3)
        {40, 20, 0, 6},  // asking to skip material 90 drops no ground hit
        {1, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        Vec3 normal, point;
        float facing = 0, depth = 0;
        u32 material = c.slot;
        // The segment falls from 260 to 250 and so crosses the ground at 256. The material
        // argument is read and written, which is why each case starts from a fresh copy.
        EXPECT_TRUE(hit->intersectSegment(false, Mat4::identity(), Vec3(c.x, 260, c.z), Vec3(0, -10, 0),
                                          normal, point, facing, depth, &material))
            << c.x << "," << c.z;
        EXPECT_EQ(material, c.expected) << c.x << "," << c.z;
    }
}

TEST_F(PatchTerrainGeometryTest, TexturedTilesReadTheirShadowBitsInOrder)
{
    // 256 samples: 4 x 4 tiles; an offset of 1 textures tiles 1 and 2 on each axis.
    RefPtr<io::MemoryStream> lsb(io::newMemoryStream());
    // The records lie back to back in one file. Each has its own width, so a tile's width later
    // tells which record it was given.
    for (u32 w : {2u, 3u, 4u, 5u})
    {
        ShadowBits bits;
        bits.init(w, 1);
        // One run covers the whole row: its length is w, with the shadow flag set in the same
        // word.
        bits.editRuns(0) = {u16(w | ShadowRunBit)};
        ASSERT_TRUE(bits.write(*lsb));
    }
    // The file sits in the directory of the texture base name. The length is passed because the
    // data is binary and may hold zeros.
    files->write("Levels/T/Textures/LightmapShadowBits.lsb",
                 std::string(reinterpret_cast<const char*>(lsb->getBuffer()), lsb->getSize()));
    RefPtr<PatchTerrain> t = terrainTemplate(256, std::vector<u16>(256 * 256, 10), 256.0f);
    t->setTexOffsetX(1);
    t->setTexOffsetY(1);
    ITerrain* ground = build(*t);
    ASSERT_NE(ground, nullptr);
    auto* terrain = static_cast<PatchTerrainGeometry*>(ground);
    // Records go to the textured tiles with x running fastest: (1, 1), (2, 1), (1, 2), (2, 2). Any
    // other order would give these tiles each other's shadows.
    EXPECT_EQ(terrain->getTile(1, 1)->shadowBits.getWidth(), 2u);
    EXPECT_EQ(terrain->getTile(2, 1)->shadowBits.getWidth(), 3u);
    EXPECT_EQ(terrain->getTile(1, 2)->shadowBits.getWidth(), 4u);
    EXPECT_EQ(terrain->getTile(2, 2)->shadowBits.getWidth(), 5u);
    // Tiles in the untextured rim take no record, so they keep width 0 and do not shift the ones
    // after them.
    EXPECT_EQ(terrain->getTile(0, 0)->shadowBits.getWidth(), 0u);
    EXPECT_EQ(terrain->getTile(3, 3)->shadowBits.getWidth(), 0u);
    // A tile is 64 samples wide, so tile 3 starts at 192 and tile 2 at 128.
    EXPECT_EQ(terrain->getTile(3, 2)->originX, 192u);
    EXPECT_EQ(terrain->getTile(3, 2)->originZ, 128u);
}

TEST_F(PatchTerrainGeometryTest, ANewTerrainStaysCurrentWhenTheOldOneGoes)
{
    RefPtr<PatchTerrain> t = terrainTemplate(64, std::vector<u16>(64 * 64, 10), 64.0f);
    // Created without build, because the test must drop each reference itself at a chosen moment.
    IGeometry* first = t->createGeometry();
    ASSERT_NE(first, nullptr);
    IGeometry* second = t->createGeometry();
    ASSERT_NE(second, nullptr);
    IBase* current = getCurrentTerrain();
    EXPECT_EQ(current, queryInterfaceAs<ITerrain>(second));
    // The first terrain is no longer in the slot, so its going must not empty the slot that now
    // holds the second.
    first->release();
    EXPECT_EQ(getCurrentTerrain(), current);
    second->release();
    EXPECT_EQ(getCurrentTerrain(), current) << "the slot's reference keeps it";
    // Drops the slot's reference, the last one this test knows of.
    setCurrentTerrain(nullptr);
}

TEST(TerrainLight, ABlockOfWhiteTexelsIsAlmostFullyBright)
{
    // A BC1 block: two little-endian 5:6:5 colours, white then black, followed by 2-bit indexes,
    // all 0 here, which pick the first colour.
    const u8 white[8] = {0xff, 0xff, 0x00, 0x00, 0, 0, 0, 0};
    // The channels are shifted up without filling the low bits, so white is 31 * 8 = 248 and 63 *
    // 4 = 252, and the brightness is about 250.4 instead of 255.
    EXPECT_NEAR(bc1BlockBrightness(white), 0.30f * 248 + 0.59f * 252 + 0.11f * 248, 1e-3f);
    // Index 1 everywhere picks c1, black.
    const u8 black[8] = {0xff, 0xff, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55};
    EXPECT_NEAR(bc1BlockBrightness(black), 0.0f, 1e-3f);
    // Index 2: floor((2 * 248 + 0) / 3) = 165 red and blue, floor(2 * 252 / 3) = 168 green.
    const u8 third[8] = {0xff, 0xff, 0x00, 0x00, 0xaa, 0xaa, 0xaa, 0xaa};
    EXPECT_NEAR(bc1BlockBrightness(third), 0.30f * 165 + 0.59f * 168 + 0.11f * 165, 1e-3f);
}
} // namespace
