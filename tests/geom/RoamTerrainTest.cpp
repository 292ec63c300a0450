// The RoamTerrain: its template and script, loading patches with their error trees and
// kinds, ground queries, the per-frame tessellation (refinement near the camera within the
// threshold, crack-free neighbours, the threshold feedback, the pool limit), the water
// tiles, the console members of the current terrain's template and a headless frame.
#include "MeshTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/LightmapSampler.h"
#include "geom/terrain/RoamTerrain.h"
#include "geom/terrain/RoamTerrainGeometry.h"
#include "io/MemoryStream.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
TEST(RoamTerrainTemplate, DefaultsAndFixedAnswers)
{
    RefPtr<RoamTerrain> t(new RoamTerrain);
    EXPECT_EQ(t->getWorldSize(), 4096.0f);
    EXPECT_EQ(t->getTargetTriCount(), 5000);
    EXPECT_EQ(t->getYScale(), 0.6f);
    EXPECT_EQ(t->getMaterialSize(), 256);
    EXPECT_EQ(t->getWaterLevel(), 70.0f);
    EXPECT_EQ(t->getSeaFloorLevel(), 5.0f);
    EXPECT_EQ(t->getDetailTexScale(), 0.5f);
    EXPECT_EQ(t->getTexBaseName(), "kv");
    EXPECT_EQ(t->getDetailTexName(), "detailmap.tga");
    EXPECT_EQ(t->getMaterialMap(), "material.map");
    EXPECT_EQ(t->getWaterTexScale(), Vec3(0.004f, 0.012f, 0.01f));
    EXPECT_EQ(t->getClassId(), 0x8a769efdu);

    // The world size is cut towards zero, not rounded down: -2.5 becomes -2, where a floor would
    // give -3.
    for (const auto& [in, out] : {std::pair{4095.9f, 4095.0f}, {-2.5f, -2.0f}, {1024.0f, 1024.0f}})
    {
        t->setWorldSize(in);
        EXPECT_EQ(t->getWorldSize(), out) << in;
    }
    // A fixed answer: 3 goes in and 0 still comes back.
    t->setShadowPrecision(3.0f);
    EXPECT_EQ(t->getShadowPrecision(), 0.0f);

    // The cast names the base through which the IBase pointer is taken. The comparisons below are
    // by address, so they need the same path that queryInterface uses.
    IBase* self = static_cast<ITerrainTemplate*>(t.get());
    for (u32 id : {1u, 2u, 0x17701fffu, 0x5a64ab1eu})
        EXPECT_EQ(t->queryInterface(id), self) << std::hex << id;
    IBase* writer = t->queryInterface(0x3709a4ff);
    ASSERT_NE(writer, nullptr);
    // This id is answered with another IBase pointer of the template, so equal pointers cannot be
    // used to tell whether two interfaces belong to one object.
    EXPECT_NE(writer, self);
    for (u32 id : {0u, 3u, 0x5fc276feu, 0x492fe0feu})
        EXPECT_EQ(t->queryInterface(id), nullptr) << std::hex << id;
}

TEST(RoamTerrainTemplate, TheScriptOpensWithItsThreeLinesAndKeepsTheRest)
{
    RefPtr<RoamTerrain> t(new RoamTerrain);
    t->setName("hills");
    t->setFileName("maps/hills");
    t->setTargetTriCount(7000);
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(t->printScript(out.get()));
    const std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    // Comparing everything before materialMap also fixes what comes fourth: a line added or moved
    // ahead of it would fail here.
    EXPECT_EQ(text.substr(0, text.find("GeometryTemplate.materialMap")),
              "GeometryTemplate.create RoamTerrain hills\n"
              "GeometryTemplate.file maps/hills\n"
              "GeometryTemplate.targetTriCount 7000\n");
    // Numbers are printed without trailing zeros, and the parts of a vector are joined by slashes.
    EXPECT_NE(text.find("GeometryTemplate.worldSize 4096\n"), std::string::npos);
    EXPECT_NE(text.find("GeometryTemplate.waterTexScale 0.004/0.012/0.01\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(t->printScript(nullptr));
}

// The threshold moves by half the relative miss of the node count: 10000 nodes against 5000 give
// 0.06 * 1.5 = 0.09, and no nodes give 0.06 * 0.5 = 0.03. It never falls below 0.0005, so 0.0008,
// which would halve to 0.0004, stops there. On target it stays as it is.
TEST(RoamTessellationRules, ThresholdFeedbackAndMorphRamp)
{
    struct FeedbackCase
    {
        float variance;
        i32 nodes, target;
        float next;
    };
    for (const FeedbackCase& c : {FeedbackCase{0.06f, 10000, 5000, 0.09f},
                                  {0.06f, 0, 5000, 0.03f},
                                  {0.0008f, 0, 5000, 0.0005f},
                                  {0.06f, 5000, 5000, 0.06f}})
        EXPECT_NEAR(RoamTerrainGeometry::nextFrameVariance(c.variance, c.nodes, c.target), c.next, 1e-6f)
            << c.nodes;
    // The morph weight climbs from 0 to 1 over the first 0.001 above the threshold: 0.0005 above
    // gives 0.5. Below the threshold it is held at 0, and past the ramp at 1.
    struct MorphCase
    {
        float above, morph;
    };
    for (const MorphCase& c : {MorphCase{-1e-6f, 0.0f}, {0.0005f, 0.5f}, {0.001001f, 1.0f}, {0.5f, 1.0f}})
        EXPECT_NEAR(RoamTerrainGeometry::morphWeight(0.06f + c.above, 0.06f), c.morph, 1e-3f) << c.above;
}

// The cases fit distance / 2000 * (levels - 2), cut to a whole number and held between 0 and
// levels - 2. With 9 levels, 285 gives 0.9975 and so level 0, while 286 gives 1.001 and so level
// 1. With two levels or fewer only level 0 is left.
TEST(RoamPatchTextures, TheLevelFollowsTheDistanceUpToTheSecondSmallest)
{
    struct LevelCase
    {
        float distance;
        u32 levels;
        u32 level;
    } cases[] = {{0.0f, 9, 0},    {285.0f, 9, 0},  {286.0f, 9, 1},  {600.0f, 9, 2},
                 {1999.0f, 9, 6}, {2000.0f, 9, 7}, {9e9f, 9, 7},    {-5.0f, 9, 0},
                 {1500.0f, 2, 0}, {1500.0f, 1, 0}, {1500.0f, 0, 0}, {1000.0f, 4, 1}};
    for (const LevelCase& c : cases)
        EXPECT_EQ(RoamTerrainGeometry::patchTextureLevel(c.distance, 2000.0f, c.levels), c.level)
            << c.distance << " with " << c.levels << " levels";
    // A full distance of 0 must answer level 0 instead of dividing by it.
    EXPECT_EQ(RoamTerrainGeometry::patchTextureLevel(1000.0f, 0.0f, 9), 0u) << "no distance to divide by";
}

TEST(RoamWaterTiles, ScrollOffsetsAndTheNineVerticesOfATile)
{
    RoamWater water;
    RoamScale scale;
    scale.cellSize = 2.0f;
    scale.heightScale = 0.5f;
    ASSERT_TRUE(water.setup(16, 30.0f, scale));
    // A capacity of 0 is refused. The setup is then repeated so that the rest of the test starts
    // from a successful one.
    EXPECT_FALSE(water.setup(0, 30.0f, scale));
    ASSERT_TRUE(water.setup(16, 30.0f, scale));
    // One step of 1 from a fresh setup, so each offset below equals that layer's scroll rate. The
    // second layer runs backwards in y.
    water.beginFrame(1.0f);
    EXPECT_NEAR(water.getNormalMapOffset().x, 0.0075f, 1e-7f);
    EXPECT_NEAR(water.getNormalMapOffset().y, 0.00075f, 1e-7f);
    EXPECT_NEAR(water.getLayer1Offset().x, 0.01125f, 1e-7f);
    EXPECT_NEAR(water.getLayer1Offset().y, 0.00075f, 1e-7f);
    EXPECT_NEAR(water.getLayer2Offset().x, 0.006f, 1e-7f);
    EXPECT_NEAR(water.getLayer2Offset().y, -0.00375f, 1e-7f);

    // Tile (-1, 2) covers x from -128 to 0 and z from 256 to 384 (64 samples of 2 units).
    RoamWater::ColourVertex colour[9];
    RoamWater::LightingVertex lighting[9];
    u16 indexes[24];
    water.setEye(Vec3(0, 100, 0));
    // The 9 is the number of the tile's first vertex and is added to each index: the first
    // triangle (3, 1, 0) is written as 12, 10, 9.
    water.fillTile({-1, 2}, 9, colour, lighting, indexes);
    EXPECT_EQ(colour[0].position, Vec3(-128, 30, 256));
    EXPECT_EQ(colour[8].position, Vec3(0, 30, 384));
    EXPECT_EQ(colour[5].position, Vec3(0, 30, 320));
    // Vertex 4 is the middle of the tile, (-64, 30, 320). The eye at (0, 100, 0) minus that point
    // gives (64, 70, -320).
    EXPECT_EQ(lighting[4].toEye, Vec3(64, 70, -320));
    EXPECT_EQ((std::vector<u16>(indexes, indexes + 6)), (std::vector<u16>{12, 10, 9, 13, 10, 12}));
    EXPECT_EQ((std::vector<u16>(indexes + 18, indexes + 24)), (std::vector<u16>{16, 14, 13, 17, 14, 16}));

    for (i32 i = 0; i < 20; ++i)
        water.addTile(i, 0);
    EXPECT_EQ(water.getTileCount(), 16) << "no more tiles than the capacity";
    // Starting a frame empties the tile list, so tiles have to be added again for each frame.
    water.beginFrame(0.0f);
    EXPECT_EQ(water.getTileCount(), 0);
}

// Fixture for tests that load a terrain from a height file. roamTemplate writes the file and sets
// up a template, build creates the terrain and keeps it in the fixture, and TearDown drops it
// again.
class RoamTerrainTest : public meshtest::StandardMeshTest
{
protected:
    void TearDown() override
    {
        // The terrain is released first. The current terrain and the HeightMap class are global,
        // so they are set back here and the next test does not meet the ones left by this test.
        geometry.reset();
        setCurrentTerrain(nullptr);
        classRegistry().setSingletonClass("HeightMap", NullHeightMap::ClassId);
        StandardMeshTest::TearDown();
    }

    // A template over an n x n map with the samples; one world unit a sample unless worldSize.
    RefPtr<RoamTerrain> roamTemplate(i32 n, const std::vector<u16>& samples, float worldSize = 0.0f)
    {
        writeFile("Levels/R/hm.raw", geomtest::heightFileBytes(samples));
        RefPtr<RoamTerrain> t(new RoamTerrain);
        // The name is given without the .raw extension of the file written above.
        t->setFileName("Levels/R/hm");
        t->setWorldSize(worldSize > 0.0f ? worldSize : float(n));
        // The height scale is the y scale divided by 256: 2.56 / 256 = 0.01.
        t->setYScale(2.56f); // 0.01 units a raw unit
        t->setTexBaseName("Levels/R/Textures/kv");
        // Raw heights are unsigned, so no ground lies below either level. A test that wants water
        // or sea floor raises them itself.
        t->setWaterLevel(0.0f);
        t->setSeaFloorLevel(-1.0f);
        return t;
    }

    // Returns null when the template creates nothing, so callers assert on the result. The pointer
    // is only a view of what the fixture holds and must not be used after the next build. The cast
    // holds because a RoamTerrain template makes a RoamTerrainGeometry.
    RoamTerrainGeometry* build(RoamTerrain& t)
    {
        IGeometry* g = t.createGeometry();
        if (!g) return nullptr;
        // The new terrain already exists when the old one is let go, so during a second build both
        // are alive for a moment.
        geometry.reset(g);
        return static_cast<RoamTerrainGeometry*>(queryInterfaceAs<ITerrain>(g));
    }

    RefPtr<IGeometry> geometry;
    ScopedCurrentTerrain restore{nullptr};
};

TEST_F(RoamTerrainTest, LoadingCutsTheMapIntoPatchesAndAnswersTheGround)
{
    std::vector<u16> samples(512 * 512);
    for (i32 z = 0; z < 512; ++z)
        for (i32 x = 0; x < 512; ++x)
            samples[size_t(z * 512 + x)] = u16(3 * x + 5 * z);
    RefPtr<RoamTerrain> t = roamTemplate(512, samples, 4096.0f);
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(getCurrentTerrain(), static_cast<IBase*>(static_cast<ITerrain*>(terrain)));
    // 4096 units over 512 samples make 8 units a cell, and 512 samples in patches of 64 make 8
    // patches a side.
    EXPECT_EQ(terrain->getScale().cellSize, 8.0f);
    EXPECT_EQ(terrain->getPatchesPerSide(), 8);
    EXPECT_EQ(terrain->getSampleSpacing(), 8.0f);
    EXPECT_EQ(t->getTransform().rows[0].x, 8.0f);
    EXPECT_EQ(t->getTransform().rows[1].y, 0.01f);
    EXPECT_EQ(t->getTransform().rows[2].z, 8.0f);
    // At a sample the sample times the height scale; -cellSize reads the last column.
    EXPECT_NEAR(terrain->getHeight(8.0f * 10, 8.0f * 20), (3 * 10 + 5 * 20) * 0.01f, 1e-4f);
    // Column -1 wraps round to column 511, giving 3 * 511 * 0.01 = 15.33.
    EXPECT_NEAR(terrain->getHeight(-8.0f, 0.0f), 3 * 511 * 0.01f, 1e-4f);
    // The point is over sample (10, 20), where the ground is (30 + 100) * 0.01 = 1.3.
    EXPECT_NEAR(terrain->getHeightAbove(Vec3(80, 10, 160)), 10 - 1.3f, 1e-4f);
    // Without a light map every point is unshadowed.
    EXPECT_EQ(terrain->getLightAt(Vec3()), 255.0f);
    EXPECT_EQ(terrain->getLightAt(Vec3(2000, 5, -300)), 255.0f);
    EXPECT_EQ(terrain->getWater(), nullptr);
    EXPECT_EQ(terrain->getMaterial(3, 4), 0);

    auto* hit = queryInterfaceAs<ITerrainIntersect>(static_cast<ITerrain*>(terrain));
    ASSERT_NE(hit, nullptr);
    // Taken between samples, so the segment test and the height query have to agree on the
    // interpolated ground.
    const float ground = terrain->getHeight(100.5f, 200.25f);
    Vec3 normal, point;
    float facing = 0, depth = 0;
    // The second vector is the direction and length of the segment, not its end: it runs from 3
    // above the ground to 3 below.
    ASSERT_TRUE(hit->intersectSegment(false, Mat4::identity(), Vec3(100.5f, ground + 3, 200.25f),
                                      Vec3(0, -6, 0), normal, point, facing, depth, nullptr));
    EXPECT_NEAR(point.y, ground, 1e-2f);

    testsupport::LogCapture log;
    auto* sampling = queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain));
    ASSERT_NE(sampling, nullptr);
    // Asking for light samples yields null and exactly one log line.
    EXPECT_EQ(sampling->sampleLight(), nullptr);
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "LightSampling not supported on RoamTerrain, change to PatchTerrain in Terrain.con"}));
}

TEST_F(RoamTerrainTest, FlatGroundHasAnUprightNormalAndNoError)
{
    RefPtr<RoamTerrain> t = roamTemplate(128, std::vector<u16>(128 * 128, 500));
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    Vec3 n;
    // The second point is outside the map on both axes, where the ground repeats.
    for (const auto& [x, z] : {std::pair{3.2f, 7.9f}, {-40.0f, 300.5f}, {127.5f, 0.1f}})
    {
        EXPECT_NEAR(terrain->getHeight(x, z), 5.0f, 1e-5f);
        terrain->getNormal(x, z, n);
        EXPECT_EQ(n, Vec3(0, 1, 0));
    }
    EXPECT_EQ(terrain->getSlope(1, 1), 0.0f);
    const RoamPatch& p = terrain->getPatch(1, 1);
    // One byte a node. The root of the tree is at index 1, which is why other tests read the error
    // of a whole half patch there.
    ASSERT_EQ(p.leftVarianceData.size(), 4096u);
    EXPECT_EQ(std::count(p.leftVarianceData.begin(), p.leftVarianceData.end(), 0), 4096);
}

TEST_F(RoamTerrainTest, PatchesAreSeaFloorShoreOrDry)
{
    // Raw 100 units = 1 world unit. Patch (0,0) at 0 (below a floor of 1), patch (1,0) dry
    // at 50, the patches of row 1 at 2 (shore under water at 3).
    std::vector<u16> samples(128 * 128, 200);
    // Only the rows of patch row 0 are overwritten. Row 1 keeps 200 raw, which is 2 units and lies
    // between the floor at 1 and the water at 3.
    for (i32 z = 0; z < 64; ++z)
        for (i32 x = 0; x < 128; ++x)
            samples[size_t(z * 128 + x)] = x < 64 ? 0 : 5000;
    RefPtr<RoamTerrain> t = roamTemplate(128, samples);
    t->setSeaFloorLevel(1.0f);
    t->setWaterLevel(3.0f);
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getPatch(0, 0).kind, RoamSeaFloor);
    // A sea floor patch gets no error tree and no texture, so code that walks the patches must
    // check for both.
    EXPECT_TRUE(terrain->getPatch(0, 0).leftVarianceData.empty());
    EXPECT_EQ(terrain->getPatch(0, 0).texture, nullptr);
    EXPECT_EQ(terrain->getPatch(1, 0).kind, RoamDry);
    EXPECT_EQ(terrain->getPatch(0, 1).kind, RoamShore);
    EXPECT_EQ(terrain->getPatch(1, 1).kind, RoamShore);

    // A fill brush over patch (1, 1) in world units refreshes its error trees only.
    auto* edit = queryInterfaceAs<IEditableHeightMap>(static_cast<ITerrain*>(terrain));
    ASSERT_NE(edit, nullptr);
    const u8 before = terrain->getPatch(1, 1).leftVarianceData[1];
    // A copy, not a reference: it has to keep the values from before the edit.
    const std::vector<u8> other = terrain->getPatch(0, 1).leftVarianceData;
    // The brush covers 74 to 94 on both axes, well inside patch (1, 1), which starts at 64. Raw
    // 30000 is 300 units.
    edit->fillRect(64 + 10, 64 + 10, 20, 20, 30000);
    EXPECT_EQ(terrain->getHeight(64 + 15, 64 + 15), 300.0f);
    EXPECT_GT(terrain->getPatch(1, 1).leftVarianceData[1], before);
    EXPECT_EQ(terrain->getPatch(0, 1).leftVarianceData, other) << "untouched";
}

TEST_F(RoamTerrainTest, ErrorTreesHoldTheHighByteOfTheLargestErrorBelowEachNode)
{
    // One patch at 5000 with a spike of 0x1000 on both roots' hypotenuse midpoint (32, 32).
    std::vector<u16> samples(64 * 64, 5000);
    // The flat ground around it predicts 5000 here, so the error is 0x1000 = 4096, whose high byte
    // is 16. Half of it, 2048, gives the 8 checked for node 2.
    samples[size_t(32 * 64 + 32)] = 5000 + 0x1000;
    RefPtr<RoamTerrain> t = roamTemplate(64, samples);
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    const RoamPatch& p = terrain->getPatch(0, 0);
    EXPECT_EQ(p.leftVarianceData[1], 16);
    EXPECT_EQ(p.rightVarianceData[1], 16);
    // Node 2 (apex (32,32), corners (0,0) and (0,64)) has the spike as a corner: its subtree's
    // largest error is half the spike, at the midpoint between the spike and a flat corner.
    EXPECT_EQ(p.leftVarianceData[2], 8);
}

using RoamLeaf = std::array<RoamCorner, 3>;

// Every leaf of the frame in map samples.
std::vector<RoamLeaf> roamFrameLeaves(RoamTerrainGeometry& terrain)
{
    // Leaves come in samples relative to their patch. Adding the patch's origin puts them all in
    // one system, without which corners shared across a patch border would not match.
    std::vector<RoamLeaf> all;
    for (RoamPatch* p : terrain.getVisiblePatches())
    {
        std::vector<RoamLeaf> leaves;
        terrain.collectLeaves(*p, leaves);
        for (RoamLeaf& l : leaves)
        {
            for (RoamCorner& c : l)
            {
                c.x += p->originX;
                c.z += p->originZ;
            }
            all.push_back(l);
        }
    }
    return all;
}

float roamHypotenuse(const RoamLeaf& l)
{
    // Corner 0 is the apex, so the hypotenuse runs from corner 1 to corner 2.
    const float dx = float(l[1].x - l[2].x), dz = float(l[1].z - l[2].z);
    return std::sqrt(dx * dx + dz * dz);
}

// No leaf corner lies inside another leaf's edge: the mesh has no T-junctions (cracks).
void expectNoCracks(const std::vector<RoamLeaf>& leaves)
{
    std::set<std::pair<i32, i32>> corners;
    for (const RoamLeaf& l : leaves)
        for (const RoamCorner& c : l)
            corners.insert({c.x, c.z});
    // Counted and checked once at the end, so a broken mesh gives one failure and not one for each
    // crack.
    size_t cracks = 0;
    for (const RoamLeaf& l : leaves)
        for (i32 e = 0; e < 3; ++e)
        {
            const RoamCorner a = l[size_t(e)], b = l[size_t((e + 1) % 3)];
            // Edges run along an axis or at 45 degrees, so dividing by the longer span lands
            // exactly on samples: from (0, 0) to (64, 64) there are 64 steps.
            const i32 steps = std::max(std::abs(b.x - a.x), std::abs(b.z - a.z));
            // Starts at 1 and stops before the last step, because the ends of an edge are corners
            // themselves and would always be found.
            for (i32 s = 1; s < steps; ++s)
                cracks += corners.count({a.x + (b.x - a.x) * s / steps, a.z + (b.z - a.z) * s / steps});
        }
    EXPECT_EQ(cracks, 0u);
}

TEST_F(RoamTerrainTest, FlatGroundSplitsOnlyWithinTheThresholdRadiusOfTheCamera)
{
    RefPtr<RoamTerrain> t = roamTemplate(256, std::vector<u16>(256 * 256, 100));
    t->setTargetTriCount(20000);
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    // Errors are 0: ratio = 1 / d^2, so triangles split within 64 samples at 1 / 64^2.
    const float threshold = 1.0f / 4096.0f;
    // Set right before the frame, because tessellateFrame replaces it with the next frame's value
    // when it is done.
    terrain->setFrameVariance(threshold);
    const Vec3 camera(100.0f, 50.0f, 90.0f);
    // Without a frustum nothing is culled.
    terrain->tessellateFrame(camera, nullptr);
    EXPECT_FALSE(terrain->poolExhausted());
    const std::vector<RoamLeaf> leaves = roamFrameLeaves(*terrain);
    ASSERT_FALSE(leaves.empty());
    size_t small = 0;
    for (const RoamLeaf& l : leaves)
    {
        const float mx = float(l[1].x + l[2].x) / 2, mz = float(l[1].z + l[2].z) / 2;
        const float d2 = (mx - camera.x) * (mx - camera.x) + (mz - camera.z) * (mz - camera.z);
        // Around the camera the ground is refined to single samples.
        bool close = true;
        // Only leaves with all three corners within 16 samples of the camera count as close, since
        // a large leaf may have just one corner there.
        for (const RoamCorner& c : l)
            close = close && (float(c.x) - camera.x) * (float(c.x) - camera.x) +
                                     (float(c.z) - camera.z) * (float(c.z) - camera.z) <
                                 16.0f * 16.0f;
        if (close)
        {
            // The smallest leaf has legs of 1 and a hypotenuse of 1.41. The next size up has 2, so
            // 1.5 separates them.
            EXPECT_LT(roamHypotenuse(l), 1.5f) << l[0].x << "," << l[0].z;
        }
        if (roamHypotenuse(l) < 1.5f)
        {
            ++small;
            // The limit is wider than the split radius of 64 because splitting a triangle can
            // force its neighbour to split too, which keeps the mesh free of cracks.
            EXPECT_LT(std::sqrt(d2), 96.0f) << "fine leaves stay near the camera";
        }
    }
    EXPECT_GT(small, 0u) << "the ground under the camera is refined to single samples";
    expectNoCracks(leaves);
    // The map has only 4 x 4 patches, so 64 positions mean that it is repeated around the camera.
    EXPECT_EQ(terrain->getVisiblePatches().size(), 64u) << "8 x 8 positions around the camera";
    // The feedback: few nodes against a target of 20000 lower the threshold to its floor.
    EXPECT_EQ(terrain->getFrameVariance(), 0.0005f);
}

TEST_F(RoamTerrainTest, RoughGroundStaysCrackFreeAndAFrameBehindTheMapKeepsItsCamera)
{
    std::vector<u16> samples(128 * 128);
    // A fixed seed gives the same ground on each run, so a failure can be repeated.
    u32 seed = 12345;
    for (u16& s : samples)
    {
        seed = seed * 1103515245u + 12345u;
        // Keeps 15 bits, so heights run from 0 to 32767 raw, or about 327 units.
        s = u16((seed >> 8) & 0x7fff);
    }
    RefPtr<RoamTerrain> t = roamTemplate(128, samples);
    t->setTargetTriCount(20000);
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    terrain->setFrameVariance(5.0f);
    terrain->tessellateFrame(Vec3(40, 0, 70), nullptr);
    EXPECT_FALSE(terrain->poolExhausted());
    const std::vector<RoamLeaf> first = roamFrameLeaves(*terrain);
    // An unsplit patch yields two leaves, one for each of its root triangles.
    EXPECT_GT(first.size(), 16u * 2u) << "rough ground splits";
    expectNoCracks(first);
    const float variance = terrain->getFrameVariance();
    // The first frame has changed the threshold. Without setting it again, the second frame would
    // differ for that reason alone.
    terrain->setFrameVariance(5.0f);
    // x = -5 is off the map, so the frame is built from the last camera that was on it and gives
    // the same number of leaves.
    terrain->tessellateFrame(Vec3(-5, 0, 70), nullptr);
    const std::vector<RoamLeaf> second = roamFrameLeaves(*terrain);
    ASSERT_EQ(second.size(), first.size()) << "the camera stays at (40, 70)";
    EXPECT_GT(variance, 0.0f);
}

TEST_F(RoamTerrainTest, AnExhaustedPoolStopsTheFrameAndRaisesTheThreshold)
{
    RefPtr<RoamTerrain> t = roamTemplate(128, std::vector<u16>(128 * 128, 100));
    t->setTargetTriCount(1); // 20 nodes
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    terrain->setFrameVariance(0.001f);
    terrain->tessellateFrame(Vec3(64, 0, 64), nullptr);
    EXPECT_TRUE(terrain->poolExhausted());
    EXPECT_LE(terrain->getUsedTriangles(), 20);
    // Running out raises the threshold, so the next frame asks for fewer splits.
    EXPECT_GT(terrain->getFrameVariance(), 0.001f);
    // Stopping in the middle of a frame must still leave whole triangles that meet without gaps.
    expectNoCracks(roamFrameLeaves(*terrain));

    t->setTargetTriCount(1 << 30);
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr) << "a huge target is held to what the pool can hold";
    EXPECT_EQ(terrain->getTargetTriangles(), RoamTerrainGeometry::MaxTargetTriCount);
}

TEST_F(RoamTerrainTest, TrianglesOutsideTheFrustumAreNeitherSplitNorListed)
{
    RefPtr<RoamTerrain> t = roamTemplate(128, std::vector<u16>(128 * 128, 100));
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    // One plane keeping only x < 0: every patch is outside.
    Frustum f;
    for (Plane& p : f.worldPlanes)
    {
        p.normal = Vec3(0, 1, 0);
        // A point is inside a plane when the normal times the point plus d is negative. Here y -
        // 1000000 < 0 lets all the ground through, so only plane 0 decides.
        p.d = -1e6f;
    }
    f.worldPlanes[0].normal = Vec3(1, 0, 0);
    // x + 1000 < 0 keeps only what lies left of -1000, and no patch around the camera reaches that
    // far.
    f.worldPlanes[0].d = 1000.0f;
    terrain->setFrameVariance(0.01f);
    terrain->tessellateFrame(Vec3(64, 0, 64), &f);
    EXPECT_TRUE(terrain->getVisiblePatches().empty());
    // Keeping x < 64 (world units = samples here): the left column of positions.
    f.worldPlanes[0].d = -64.0f;
    // The empty frame before has moved the threshold, so it is set again.
    terrain->setFrameVariance(0.01f);
    terrain->tessellateFrame(Vec3(64, 0, 64), &f);
    ASSERT_FALSE(terrain->getVisiblePatches().empty());
    for (RoamPatch* p : terrain->getVisiblePatches())
        EXPECT_LE(p->originX, 64) << p->gridX;
}

TEST_F(RoamTerrainTest, TheConsoleReachesTheCurrentTerrainsTemplate)
{
    // Either answer counts as refused, so the test does not depend on whether the console finds no
    // such method or finds it inactive.
    const auto refused = [](const std::string& a)
    { return a == "Method is not active!" || a == "Unknown object or method!"; };
    EXPECT_TRUE(refused(line("Terrain.waterTexScale"))) << "no terrain loaded";
    EXPECT_TRUE(refused(line("Terrain.detailTexScale")));
    EXPECT_EQ(line("Terrain.textureLodFactor"), "0") << "the null terrain answers";
    EXPECT_EQ(line("GeometryTemplate.create RoamTerrain hills"), "hills");
    writeFile("Levels/R/hm.raw", geomtest::heightFileBytes(std::vector<u16>(64 * 64, 7)));
    line("GeometryTemplate.file Levels/R/hm");
    line("GeometryTemplate.worldSize 256");
    // The lookup is by name, and the cast is valid only because "hills" was created as a
    // RoamTerrain above.
    auto* t = static_cast<RoamTerrain*>(
        queryInterfaceAs<ITerrainTemplate>(geomtest::templates().getTemplate("hills")));
    ASSERT_NE(t, nullptr);
    // Building makes this the current terrain. From here on the Terrain commands reach its
    // template.
    ASSERT_NE(build(*t), nullptr);
    line("Terrain.waterTexScale 1/2/3");
    EXPECT_EQ(t->getWaterTexScale(), Vec3(1, 2, 3));
    // Both console names read the same field of the same template.
    EXPECT_EQ(line("GeometryTemplate.waterTexScale"), line("Terrain.waterTexScale"));
    line("Terrain.detailTexScale 0.25");
    EXPECT_EQ(t->getDetailTexScale(), 0.25f);
    line("Terrain.detailTexName rock.tga");
    EXPECT_EQ(t->getDetailTexName(), "rock.tga");
}

TEST_F(RoamTerrainTest, AFrameDrawsHeadlessWithWater)
{
    std::vector<u16> samples(128 * 128, 1000);
    // One row at 30 units stands out of the water at 12, while the rest of the ground lies 2 units
    // below it.
    for (i32 x = 0; x < 128; ++x)
        samples[size_t(40 * 128 + x)] = 3000;
    RefPtr<RoamTerrain> t = roamTemplate(128, samples);
    t->setWaterLevel(12.0f); // the 10-unit ground is shore
    RoamTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);
    Mat4 camera = Mat4::identity();
    camera.rows[3] = Vec4(64, 30, 10, 1);
    view->setCameraMatrix(camera);
    view->setFarPlane(500.0f);
    renderer->beginScene();
    geometry->render(view.get(), nullptr);
    renderer->endScene();
    EXPECT_FALSE(terrain->getVisiblePatches().empty());
    // Each drawn patch knows its distance from the camera (64, 10) to its middle.
    for (const RoamPatch* p : terrain->getVisiblePatches())
    {
        // 32 is half a patch at one unit a sample, and height plays no part. For the patch at (0,
        // 0), dx = -32 and dz = 22, which gives about 38.8.
        const float dx = float(p->originX) + 32.0f - 64.0f, dz = float(p->originZ) + 32.0f - 10.0f;
        EXPECT_NEAR(p->distance, std::sqrt(dx * dx + dz * dz), 1e-3f) << p->originX << " " << p->originZ;
    }
    EXPECT_GT(terrain->getRoamWater().getTileCount(), 0);
    EXPECT_GT(terrain->getUsedTriangles(), 0);

    // The lighting pass's light cube follows the light direction.
    RoamWater& water = terrain->getRoamWater();
    auto* cube = queryInterfaceAs<rend::ICubeTexture>(water.getLightCube());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getSize(), 64u);
    // The counter tells whether the cube was filled again, so the checks below compare against it
    // and need no pixels.
    const u32 fills = water.getLightCubeFills();
    water.setLightDirection(water.getLightDirection());
    EXPECT_EQ(water.getLightCubeFills(), fills) << "the same direction fills nothing";
    water.setLightDirection(Vec3(0, 1, 0));
    EXPECT_EQ(water.getLightCubeFills(), fills + 1);
    EXPECT_EQ(water.getLightDirection(), Vec3(0, 1, 0));
}

TEST_F(RoamTerrainTest, AMissingOrUnusableMapGivesNoTerrain)
{
    // Takes the messages logged by the failed loads.
    testsupport::LogCapture log;
    RefPtr<RoamTerrain> t(new RoamTerrain);
    t->setFileName("Levels/R/none");
    EXPECT_EQ(t->createGeometry(), nullptr);
    // 32 samples a side, where a patch needs 64.
    writeFile("Levels/R/small.raw", geomtest::heightFileBytes(std::vector<u16>(32 * 32, 1)));
    t->setFileName("Levels/R/small");
    EXPECT_EQ(t->createGeometry(), nullptr) << "smaller than one patch";
    // A failed load must not leave a terrain behind as the current one.
    EXPECT_EQ(queryInterfaceAs<IGeometry>(getCurrentTerrain()), nullptr);
}
} // namespace
