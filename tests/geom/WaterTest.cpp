// The water of a patch terrain without a device: the shared grid (indexes and vertex
// layouts), the water shader's name, the colours by depth, which cells are dry, the colours
// of a cell in vertex order, the cells a view sees (repeating beyond the edges) and the
// "Water" colour members of the console.
#include "GeometryTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "geom/terrain/Water.h"
#include "world/NullTerrain.h"

#include <bit>
#include <cmath>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
float waterTestFloat(const std::vector<u8>& bytes, size_t offset)
{
    return std::bit_cast<float>(readLE32(&bytes[offset]));
}

TEST(WaterGrid, TheIndexesListTwoTrianglesPerQuadInTheirOrder)
{
    const std::vector<u16> indexes = waterGridIndexes();
    ASSERT_EQ(indexes.size(), 1536u);
    // Quad (row r, column c): (r+1,c+1) (r,c+1) (r+1,c)  (r+1,c) (r,c+1) (r,c), vertex a*17+b.
    const struct
    {
        u32 row, column;
        u16 expected[6];
    } quads[] = {
        {0, 0, {18, 1, 17, 17, 1, 0}},
        {0, 15, {33, 16, 32, 32, 16, 15}},
        {3, 5, {74, 57, 73, 73, 57, 56}},
        {15, 15, {288, 271, 287, 287, 271, 270}},
    };
    for (const auto& q : quads)
        for (u32 k = 0; k < 6; ++k)
            EXPECT_EQ(indexes[(q.row * 16 + q.column) * 6 + k], q.expected[k]) << q.row << "," << q.column;
    // Every vertex of the grid is used, none beyond it.
    const std::set<u16> used(indexes.begin(), indexes.end());
    EXPECT_EQ(used.size(), 289u);
    EXPECT_EQ(*used.rbegin(), 288);
}

TEST(WaterGrid, TheVerticesComeInBothLayouts)
{
    const std::vector<u8> plain = waterGridVertices(false, 7.0f, 9.0f);
    ASSERT_EQ(plain.size(), 289u * 32u);
    const std::vector<u8> pairs = waterGridVertices(true, 0.5f, 3.0f);
    ASSERT_EQ(pairs.size(), 289u * 40u);
    // Vertex (row 2, column 5) = number 39: position (80, 0, 32), normal up.
    const struct
    {
        const std::vector<u8>* bytes;
        u32 stride;
        std::vector<float> expected;
    } cases[] = {
        {&plain, 32, {80, 0, 32, 0, 1, 0, 5, 2}},
        {&pairs, 40, {80, 0, 32, 0, 1, 0, 2.5f, 1, 15, 6}},
    };
    for (const auto& c : cases)
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(waterTestFloat(*c.bytes, 39 * c.stride + k * 4), c.expected[k]) << c.stride << " " << k;
    // The last vertex sits at the far corner.
    EXPECT_EQ(waterTestFloat(plain, 288 * 32), 256.0f);
    EXPECT_EQ(waterTestFloat(plain, 288 * 32 + 8), 256.0f);
}

TEST(WaterGrid, TheShaderIsNamedAfterTheTemplatesFolder)
{
    const std::pair<std::string, std::string> cases[] = {
        {"heightmap", "WaterShader/WaterVarov"},
        {"", "WaterShader/WaterVarov"},
        {"Levels/Isle/heightmap", "Levels/Isle/WaterShader/WaterVarov"},
        {"Levels/Isle\\Maps\\heightmap", "Levels/Isle\\Maps/WaterShader/WaterVarov"},
        {"Levels\\Isle/heightmap", "Levels\\Isle/WaterShader/WaterVarov"},
        {"/heightmap", "/WaterShader/WaterVarov"},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(waterShaderName(file), expected) << file;
}

TEST(WaterColours, DepthBlendsTheColourAndRaisesTheAlpha)
{
    Water water;
    water.setWaterLevel(70.0f);
    // Defaults: deep 0.3 grey, shallow white, alpha full at 1.7, colour deep at 5.
    const struct
    {
        float ground;
        u32 expected;
    } cases[] = {
        {70.0f - 0.85f, 0x7FE0E0E0u}, // alpha 127; 1 - 0.7 * 0.17 = 0.881 -> 224
        {70.0f, 0x00FFFFFFu},         // at the water line
        {65.0f, 0xFF4C4C4Cu},         // 0.3 * 255 = 76.5 -> 76
        {10.0f, 0xFF4C4C4Cu},         // deeper stays at the deep colour
        {80.0f, 0x00FFFFFFu},         // above the water: shallow colour, shallow alpha
    };
    for (const auto& c : cases)
        EXPECT_EQ(water.colourAt(c.ground), c.expected) << c.ground;
    water.waterShallowAlpha = 200;
    water.shallowColor = Vec3(0.2f, 0.4f, 0.6f);
    EXPECT_EQ(water.colourAt(80.0f), 0xC8336699u) << "above the water line";
}

// A 64 x 64 map over a world of 1024 (16 units a sample, heights in metres): land at 100
// for sample columns 0..31, sea floor at 50 for 32..63. Water cells are 16 samples wide and
// start half a cell in (sample 8): column 0 covers samples 8..24 (all land), column 1
// samples 24..40 (the shore), column 2 40..56 (sea), column 3 56..72 (sea, then land again
// past the wrap).
class WaterTerrainTest : public geomtest::GeometryFixture
{
protected:
    WaterTerrainTest() { useTempFiles(); }
    ~WaterTerrainTest() override
    {
        geometry.reset();
        setCurrentTerrain(nullptr);
        classRegistry().setSingletonClass("HeightMap", NullHeightMap::ClassId);
    }

    static std::vector<u16> shoreSamples()
    {
        std::vector<u16> samples(64 * 64);
        for (u32 z = 0; z < 64; ++z)
            for (u32 x = 0; x < 64; ++x)
                samples[z * 64 + x] = x < 32 ? 100 : 50;
        return samples;
    }

    ITerrain* build(const std::vector<u16>& samples)
    {
        files->write("Levels/W/hm.raw", geomtest::heightFileBytes(samples));
        terrainTemplate.reset(new PatchTerrain);
        terrainTemplate->setFileName("Levels/W/hm");
        terrainTemplate->setWorldSize(1024.0f);
        terrainTemplate->setYScale(256.0f);
        IGeometry* g = terrainTemplate->createGeometry();
        if (!g) return nullptr;
        geometry.reset(g);
        return queryInterfaceAs<ITerrain>(g);
    }

    RefPtr<PatchTerrain> terrainTemplate;
    RefPtr<IGeometry> geometry;
    ScopedCurrentTerrain restore{nullptr};
};

TEST_F(WaterTerrainTest, CellsAboveTheWaterAreDryAndTheOthersColouredInVertexOrder)
{
    ITerrain* ground = build(shoreSamples());
    ASSERT_NE(ground, nullptr);
    Water* water = ground->getWater();
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->getCellsPerSide(), 4u);
    for (u32 row = 0; row < 4; ++row)
    {
        EXPECT_TRUE(water->getCell(0, row)->dry) << row;
        EXPECT_TRUE(water->getCell(0, row)->colours.empty());
        for (u32 column = 1; column < 4; ++column)
        {
            const WaterCell* c = water->getCell(column, row);
            EXPECT_FALSE(c->dry) << column << "," << row;
            EXPECT_EQ(c->colours.size(), 289u);
            EXPECT_EQ(c->column, column);
            EXPECT_EQ(c->row, row);
            EXPECT_EQ(c->transform.rows[3], Vec4(256.0f * column + 128, 70, 256.0f * row + 128, 1));
        }
    }
    // The shore cell: grid columns 0..7 lie over land (samples 24..31), 8..16 over the sea
    // floor 20 below the water.
    const WaterCell* shore = water->getCell(1, 2);
    for (u32 i = 0; i < 17; ++i)
        for (u32 j = 0; j < 17; ++j)
            ASSERT_EQ(shore->colours[i * 17 + j], j < 8 ? 0x00FFFFFFu : 0xFF4C4C4Cu) << i << "," << j;
    // Past the wrap the last column reaches land again.
    const WaterCell* wrapped = water->getCell(3, 0);
    EXPECT_EQ(wrapped->colours[7], 0xFF4C4C4Cu);
    EXPECT_EQ(wrapped->colours[8], 0x00FFFFFFu);
}

TEST_F(WaterTerrainTest, OneSampleAtTheWaterLevelMakesACellWet)
{
    std::vector<u16> samples(64 * 64, 100);
    samples[44 * 64 + 44] = 70; // grid point (4, 4) of water cell (2, 2) only
    ITerrain* ground = build(samples);
    ASSERT_NE(ground, nullptr);
    Water* water = ground->getWater();
    ASSERT_NE(water, nullptr);
    for (u32 row = 0; row < 4; ++row)
        for (u32 column = 0; column < 4; ++column)
            EXPECT_EQ(water->getCell(column, row)->dry, !(column == 2 && row == 2)) << column << "," << row;
    // Raised by one the sample is dry like the rest.
    samples[44 * 64 + 44] = 71;
    ground = build(samples);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->getWater()->getCell(2, 2)->dry);
}

TEST_F(WaterTerrainTest, TheViewSeesTheWetCellsInFrontAndTheWaterRepeatsBeyondTheEdge)
{
    ITerrain* ground = build(shoreSamples());
    ASSERT_NE(ground, nullptr);
    Water* water = ground->getWater();
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);
    view->setFarPlane(600.0f);
    // Looking straight down from 500 over (600, 600): a narrow cone around cell (2, 2).
    view->setFieldOfView(10.0f * Math::DegToRad);
    Mat4 camera(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, -1, 0, 0), Vec4(600, 500, 600, 1));
    view->setCameraMatrix(camera);
    water->cull(view.get());
    ASSERT_FALSE(water->getVisibleCells().empty());
    bool seesCentre = false;
    for (const VisibleWaterCell& v : water->getVisibleCells())
    {
        EXPECT_FALSE(v.cell->dry);
        EXPECT_EQ(v.transform.rows[3].y, 70.0f);
        seesCentre = seesCentre || (v.cell == water->getCell(2, 2) && v.transform.rows[3].x == 640.0f);
    }
    EXPECT_TRUE(seesCentre);

    // A negative alpha depth hides the water; a positive one shows it again without a rebuild.
    water->waterAlphaDepth = -1.0f;
    water->cull(view.get());
    EXPECT_TRUE(water->getVisibleCells().empty());
    water->waterAlphaDepth = 1.7f;
    water->cull(view.get());
    EXPECT_FALSE(water->getVisibleCells().empty());

    // Over the dry column nothing shows.
    camera.rows[3] = Vec4(256, 500, 600, 1);
    view->setCameraMatrix(camera);
    view->setFieldOfView(2.0f * Math::DegToRad);
    water->cull(view.get());
    for (const VisibleWaterCell& v : water->getVisibleCells())
        EXPECT_NE(v.transform.rows[3].x, 384.0f - 256.0f) << "the dry column";

    // Beyond the terrain's edge (x < 0) the cells of the far side repeat.
    camera.rows[3] = Vec4(-400, 500, 600, 1);
    view->setCameraMatrix(camera);
    view->setFieldOfView(10.0f * Math::DegToRad);
    water->cull(view.get());
    bool repeated = false;
    for (const VisibleWaterCell& v : water->getVisibleCells())
        repeated = repeated || (v.transform.rows[3].x == -384.0f && v.cell == water->getCell(2, 2));
    EXPECT_TRUE(repeated) << "cell -2 is cell 2 of the row";
}

TEST_F(WaterTerrainTest, TheColourMembersWriteTheWaterAndRebuildItsColours)
{
    ITerrain* ground = build(shoreSamples());
    ASSERT_NE(ground, nullptr);
    Water* water = ground->getWater();
    const WaterCell* sea = water->getCell(2, 1);
    ASSERT_EQ(sea->colours[0], 0xFF4C4C4Cu);

    line("Water.deepColor 0/0/1");
    EXPECT_EQ(sea->colours[0], 0xFF0000FFu) << "rebuilt at once";
    line("Water.Color 0.2/0.4/0.6");
    EXPECT_EQ(water->shallowColor, Vec3(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(line("Water.shallowColor"), line("Water.Color"));

    line("Water.waterShallowAlpha 0.5");
    EXPECT_EQ(water->waterShallowAlpha, 127);
    EXPECT_NEAR(std::stof(line("Water.waterShallowAlpha")), 0.498039f, 1e-5f);
    line("Water.waterShallowAlpha 1");
    EXPECT_EQ(line("Water.waterShallowAlpha"), "1");
    EXPECT_EQ(water->getCell(1, 1)->colours[0], 0xFF336699u) << "land under a wet cell: shallow, alpha 255";

    // The layout switch stores only.
    water->deepColor = Vec3(1, 0, 0);
    line("Water.useATIWin98Fix 1");
    EXPECT_TRUE(water->useATIWin98Fix);
    EXPECT_EQ(sea->colours[0], 0xFF0000FFu) << "no rebuild";
    line("Water.waterColorDepth 5");
    EXPECT_EQ(sea->colours[0], 0xFFFF0000u);

    line("Water.waterAlphaDepth 40");
    EXPECT_EQ(sea->colours[0] >> 24, 127u) << "20 deep of 40";
}
} // namespace
