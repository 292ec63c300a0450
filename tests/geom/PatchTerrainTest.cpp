// The PatchTerrain template's interfaces and settings, the patch bounds from the height map,
// the patch and water-block records, and the terrain level the water measures from.
#include "geom/terrain/PatchTerrain.h"
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"
#include "geom/templates/NullHeightMap.h"
#include "world/NullTerrain.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace vesk::tyr3::geom
{
namespace
{
// A height map of one height everywhere that records the samples asked for.
class FlatHeights final : public RefCounted<IHeightMap>
{
public:
    explicit FlatHeights(i32 height) : height(height) {}
    IBase* queryInterface(u32 iid) override
    {
        // Hands out this without adding a reference, so callers must not release what they get.
        return iid == IBase::IID || iid == IHeightMap::IID ? this : nullptr;
    }
    void unload() override {}
    bool intersectRay(const Vec3&, const Vec3&, const Vec3&, Vec3&) override { return false; }
    i32 getWidth() override { return 16; }
    i32 getHeight() override { return 16; }
    i32 getSample(i32 x, i32 z) override
    {
        // Coordinates are recorded just as they arrive, so a caller that failed to wrap them would
        // show up in the set.
        asked.insert({x, z});
        ++calls;
        return x == bumpX && z == bumpZ ? bump : height;
    }
    u16* getData() override { return nullptr; }

    i32 height;
    // With -1 no wrapped coordinate matches, so the bump stays off until a test places it.
    i32 bumpX = -1, bumpZ = -1, bump = 0;
    std::set<std::pair<i32, i32>> asked;
    // Counts repeated requests too, while asked keeps each position once; the difference between
    // them shows the wrapping.
    int calls = 0;
};
} // namespace

TEST(PatchTerrainTemplate, AnswersItsInterfacesWithoutAddingReferences)
{
    RefPtr<PatchTerrain> t(new PatchTerrain);
    IBase* asTemplate = t->queryInterface(IGeometryTemplate::IID);
    EXPECT_NE(asTemplate, nullptr);
    // Plain pointer comparison works because these interfaces answer with the same IBase address.
    EXPECT_EQ(t->queryInterface(IBase::IID), asTemplate);
    EXPECT_EQ(t->queryInterface(ITerrainTemplate::IID), asTemplate);
    IBase* writer = t->queryInterface(IConScriptWriter::IID);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->queryInterface(IGeometryTemplate::IID), asTemplate) << "the writer part forwards";
    EXPECT_EQ(t->queryInterface(12345), nullptr);
    EXPECT_EQ(t->queryInterface(2), nullptr);
    writer->addRef();
    // release returns the references left. The addRef through the writer made two, so 1 remains,
    // held by t; a separate count on the writer would give 0 here.
    EXPECT_EQ(t->release(), 1u) << "the writer part counts on the template";
    t->addRef();
    EXPECT_EQ(writer->release(), 1u);
}

TEST(TerrainPatchBounds, TheLastRowAndColumnWrapAtTheMapEdge)
{
    RefPtr<FlatHeights> map(new FlatHeights(0));
    TerrainPatch patch;
    ASSERT_TRUE(computePatchBounds(patch, *map, 0, 0, 1.0f, 1.0f, 16));
    // 16 cells a side need 17 sample points, so 289 requests fall on 256 different samples.
    EXPECT_EQ(map->calls, 17 * 17);
    EXPECT_EQ(map->asked.size(), 16u * 16u) << "x and z 16 wrap to 0";
    EXPECT_TRUE(map->asked.contains({0, 0}));
    EXPECT_FALSE(map->asked.contains({16, 0}));
    EXPECT_EQ(patch.maxCorner, Vec3(16, 0, 16)) << "the point keeps its unwrapped place";

    // Patches left of and above the origin repeat the map.
    map->asked.clear();
    // Patch -1 covers x from -16 to 0 and patch -2 covers z from -32 to -16. A plain % keeps the
    // negative sign in C++, so the wrap has to correct it.
    ASSERT_TRUE(computePatchBounds(patch, *map, -1, -2, 1.0f, 1.0f, 16));
    for (const auto& [x, z] : map->asked)
    {
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 16);
        EXPECT_GE(z, 0);
        EXPECT_LT(z, 16);
    }
    EXPECT_EQ(patch.minCorner, Vec3(-16, 0, -32));
}

TEST(TerrainPatchBounds, AFlatPatchGetsHalfItsDiagonalAsRadius)
{
    RefPtr<FlatHeights> map(new FlatHeights(3));
    TerrainPatch patch;
    ASSERT_TRUE(computePatchBounds(patch, *map, 1, 2, 2.0f, 0.5f, 64));
    // Patch (1, 2) starts at 1 * 16 * 2 = 32 and 2 * 16 * 2 = 64, and height 3 scaled by 0.5 gives
    // 1.5.
    EXPECT_EQ(patch.minCorner, Vec3(32, 1.5f, 64));
    EXPECT_EQ(patch.maxCorner, Vec3(64, 1.5f, 96));
    EXPECT_EQ(patch.centre, Vec3(48, 1.5f, 80));
    // The patch is 32 units wide, so half its diagonal is 16 * sqrt(2), about 22.6.
    EXPECT_FLOAT_EQ(patch.radius, 8.0f * 2.0f * std::sqrt(2.0f));
    EXPECT_EQ(patch.highestY, 1.5f);
    EXPECT_EQ(patch.lowestY, 1.5f);
    EXPECT_TRUE(patch.valid);
}

TEST(TerrainPatchBounds, BelowZeroTheMaximumStaysAtZeroAndTheRadiusGrows)
{
    RefPtr<FlatHeights> map(new FlatHeights(4));
    TerrainPatch patch;
    // The scale of -1 turns height 4 into -4. The maximum starts at 0 and no sample lifts it, so
    // the box runs from -4 to 0.
    ASSERT_TRUE(computePatchBounds(patch, *map, 0, 0, 1.0f, -1.0f, 16));
    EXPECT_EQ(patch.highestY, 0.0f);
    EXPECT_EQ(patch.lowestY, -4.0f);
    EXPECT_EQ(patch.centre.y, -2.0f);
    // The half extents are 8, 2 and 8: 64 + 4 + 64 = 132, the same as 128 + 4.
    EXPECT_FLOAT_EQ(patch.radius, std::sqrt(128.0f + 4.0f));
}

TEST(TerrainPatchBounds, OnePeakSetsTheTopAndAMapWithoutSizeIsRefused)
{
    RefPtr<FlatHeights> map(new FlatHeights(2));
    map->bumpX = 5;
    map->bumpZ = 7;
    map->bump = 10;
    TerrainPatch patch;
    ASSERT_TRUE(computePatchBounds(patch, *map, 0, 0, 1.0f, 1.0f, 16));
    EXPECT_EQ(patch.highestY, 10.0f);
    EXPECT_EQ(patch.lowestY, 2.0f);
    // The centre lies midway between lowest and highest, (2 + 10) / 2 = 6, wherever the peak
    // stands in the patch.
    EXPECT_EQ(patch.centre, Vec3(8, 6, 8));

    TerrainPatch untouched;
    // A marker value: it must survive the refused call, which shows that the patch is not written
    // before the size is checked.
    untouched.radius = 7.0f;
    testsupport::LogCapture log;
    // The last argument is the map size; with 0 there is nothing to wrap the coordinates by.
    EXPECT_FALSE(computePatchBounds(untouched, *map, 0, 0, 1.0f, 1.0f, 0));
    EXPECT_EQ(untouched.radius, 7.0f);
    EXPECT_FALSE(untouched.valid);
    EXPECT_FALSE(log.texts().empty());
}

TEST(TerrainRecords, ResetsClearTheCountersAndPlacementMovesTheBlock)
{
    TerrainPatch patch;
    patch.centre = Vec3(1, 2, 3);
    patch.radius = 4.0f;
    patch.highestY = 5.0f;
    patch.lowestY = -5.0f;
    patch.minCorner = Vec3(-1, -1, -1);
    patch.maxCorner = Vec3(9, 9, 9);
    patch.a = patch.b = patch.c = patch.d = patch.e = patch.f = patch.g = 7;
    resetPatchRecord(patch);
    EXPECT_EQ(patch.minCorner, Vec3());
    EXPECT_EQ(patch.maxCorner, Vec3());
    EXPECT_EQ(patch.a + patch.b + patch.c + patch.d + patch.e + patch.f + patch.g, 0u);
    // The reset also marks the record valid, while the centre, radius and height range keep their
    // values.
    EXPECT_TRUE(patch.valid);
    EXPECT_EQ(patch.centre, Vec3(1, 2, 3));
    EXPECT_EQ(patch.radius, 4.0f);
    EXPECT_EQ(patch.highestY, 5.0f);

    WaterBlock block;
    block.first = block.second = block.third = block.fourth = 9;
    resetWaterBlock(block);
    EXPECT_EQ(block.first + block.second + block.third + block.fourth, 0u);
    Mat4 turned;
    turned.setRotationY(30.0f);
    // Starting from a rotated matrix shows that placement rewrites the whole matrix and not only
    // its translation.
    block.world = turned;
    placeWaterBlock(block, 3, 4, Vec3(10, 20, 30), 1.5f, 99);
    EXPECT_EQ(block.first, 3u);
    EXPECT_EQ(block.second, 4u);
    EXPECT_EQ(block.third, 0u);
    Mat4 expected = Mat4::identity();
    // The position goes into the last row, as row vectors are used; the other rows are those of
    // the identity.
    expected.rows[3] = Vec4(10, 20, 30, 1);
    EXPECT_EQ(block.world, expected);
}

TEST(TerrainRecords, TheWaterMeasuresFromTheCurrentTerrain)
{
    rend::ITerrainLevelSource* source = rend::getTerrainLevelSource();
    ASSERT_NE(source, nullptr) << "the geometry library installs the terrain level";
    // With an empty slot the null terrain stands in, so the source still has a level to return.
    setCurrentTerrain(nullptr);
    EXPECT_EQ(source->getTerrainLevel(0.0f, 0.0f), NullTerrain::GroundHeight);
}
} // namespace vesk::tyr3::geom
