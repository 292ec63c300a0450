// The sample level's committed search maps, loaded as its AI script declares them: paths
// across the level keep to the land map's free cells round the south-west lake, and a boat's
// path across the lake keeps to the sea map's; the tank's map leaves out gaps it does not fit.
#include "AiTestSupport.h"

#include "ai/pathfinding/SearchMapManager.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
namespace fs = std::filesystem;

constexpr u32 Soldier = 0, Tank = 1, Boat = 2;

class SampleSearchMapsTest : public aitest::AiFixture
{
protected:
    SampleSearchMapsTest() : saved(searchMapDimensions())
    {
        setSearchMapDimensionBits(9, 32, 9); // the 512 m sample terrain
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        // Without a current game the maps are read from Pathfinding/ under the data root.
        const fs::path shipped = fs::path(KV_DATA_DIR) / "Kv2031/Levels/Sample/Pathfinding";
        for (const auto& entry : fs::directory_iterator(shipped))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            writeData("Pathfinding/" + entry.path().filename().string(),
                      std::string(std::istreambuf_iterator<char>(in), {}));
        }
        maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
        maps.addSearchMap("Sea", true, 1.5f, 90.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
        maps.addSearchType("Soldier", 0, 0);
        maps.addSearchType("Tank", 0, 2);
        maps.addSearchType("Boat", 1, 0);
        maps.numAStarResources(1);
    }
    ~SampleSearchMapsTest() override
    {
        setSearchMapDimensionBits(saved.bitsX, saved.bitsY, saved.bitsZ);
        setSearchMapDimensionScales(saved.scaleX, saved.scaleY, saved.scaleZ);
    }

    std::vector<MapPos> path(u32 vehicle, MapPos from, MapPos to)
    {
        u32 resource = 0;
        EXPECT_TRUE(maps.acquireAStarResource(resource));
        std::vector<MapPos> out(4096);
        u16 count = 0;
        const bool found =
            maps.searchLocalPath(resource, vehicle, from, to, 1.0f, u32(out.size()), out.data(), count);
        maps.releaseAStarResource(resource);
        if (!found) return {};
        out.resize(count);
        return out;
    }

    SearchMapManager maps;

private:
    SearchMapDimensions saved;
};

TEST_F(SampleSearchMapsTest, PathsKeepToTheirMapsFreeCells)
{
    ASSERT_TRUE(maps.loadMaps());
    EXPECT_EQ(maps.validateMaps(), "");
    const struct
    {
        u32 vehicle;
        MapPos from, to;
        int straightLineBlocked; // -1: either
    } cases[] = {
        {Soldier, {216, 0, 216}, {296, 0, 296}, -1}, // team 1's base to team 2's, past the houses
        {Soldier, {216, 0, 216}, {100, 0, 80}, 1},   // beyond the lake
        {Tank, {216, 0, 216}, {100, 0, 80}, 1},
        {Boat, {90, 0, 200}, {150, 0, 130}, -1}, // across the lake
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "vehicle " << c.vehicle << " to " << c.to.x << "/" << c.to.z);
        ASSERT_TRUE(maps.isFree(c.vehicle, c.from));
        ASSERT_TRUE(maps.isFree(c.vehicle, c.to));
        if (c.straightLineBlocked >= 0)
        {
            EXPECT_EQ(!maps.traceFreeLine(c.vehicle, mapPosToVec2(c.from), mapPosToVec2(c.to), nullptr),
                      c.straightLineBlocked == 1);
        }
        const std::vector<MapPos> points = path(c.vehicle, c.from, c.to);
        ASSERT_GE(points.size(), 2u);
        // Points are cell centres of the level the search stepped on (cells of up to 4 m).
        EXPECT_LE(std::abs(points.front().x - c.from.x), 4);
        EXPECT_LE(std::abs(points.front().z - c.from.z), 4);
        EXPECT_LE(std::abs(points.back().x - c.to.x), 4);
        EXPECT_LE(std::abs(points.back().z - c.to.z), 4);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const MapPos p{points[i].x, 0, points[i].z};
            EXPECT_TRUE(maps.isFree(c.vehicle, p)) << "point " << i << " at " << p.x << "/" << p.z;
            if (i > 0)
            {
                EXPECT_TRUE(maps.traceFreeLine(c.vehicle, mapPosToVec2(points[i - 1]),
                                               mapPosToVec2(points[i]), nullptr))
                    << "leg " << i;
            }
        }
    }
    // The house at (232, 236) and the birch at (244, 230) leave a gap of 6 m, which a soldier
    // walks through; the tank's map, of 4 m cells, closes it, and the tank goes round the birch.
    const auto throughTheGap = [](const std::vector<MapPos>& points)
    {
        for (size_t i = 1; i < points.size(); ++i)
        {
            const MapPos& a = points[i - 1];
            const MapPos& b = points[i];
            // A leg that crosses z 231 between the house's east wall and the birch's trunk.
            if ((a.z <= 231) != (b.z <= 231) && std::min(a.x, b.x) >= 236 && std::max(a.x, b.x) <= 243) return true;
        }
        return false;
    };
    const MapPos south{238, 0, 222}, north{240, 0, 248};
    const std::vector<MapPos> walked = path(Soldier, south, north);
    const std::vector<MapPos> driven = path(Tank, south, north);
    ASSERT_GE(walked.size(), 2u);
    ASSERT_GE(driven.size(), 2u);
    EXPECT_TRUE(throughTheGap(walked));
    EXPECT_FALSE(throughTheGap(driven));
    EXPECT_FALSE(maps.traceFreeLine(Tank, Vec2(239.5f, 226.0f), Vec2(239.5f, 236.0f), nullptr));
    EXPECT_TRUE(maps.traceFreeLine(Soldier, Vec2(239.5f, 226.0f), Vec2(239.5f, 236.0f), nullptr));
    // The lake's middle is water for the land map and the only water deep enough for boats.
    EXPECT_FALSE(maps.isFree(Soldier, {120, 0, 170}));
    EXPECT_TRUE(maps.isFree(Boat, {120, 0, 170}));
    EXPECT_FALSE(maps.isFree(Boat, {256, 0, 256}));
}
} // namespace
