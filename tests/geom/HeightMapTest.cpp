// The height map: file formats by size, the low-byte file, wrapped samples, saving, the
// brushes and ray hits; and the one cell split that every ground query shares.
#include "GeometryTestSupport.h"

#include "geom/terrain/HeightMap.h"
#include "geom/terrain/TerrainCell.h"

#include <cmath>
#include <random>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::heightFileBytes;

namespace
{
// A brush of the given side whose every sample is value.
RefPtr<HeightMap> uniformMap(i32 side, u16 value)
{
    // The sides are widened to size_t before they are multiplied, so the sample count is not
    // worked out in 32-bit signed arithmetic.
    RefPtr<HeightMap> m(new HeightMap);
    m->assign(side, std::vector<u16>(size_t(side) * size_t(side), value));
    return m;
}

// The temporary file manager is put in place in the constructor, so relative names such as "a.raw"
// in the tests land in a folder of the test's own. gtest builds a new fixture for each test, so
// map starts out fresh each time.
class HeightMapTest : public geomtest::GeometryFixture
{
protected:
    HeightMapTest() { useTempFiles(); }
    RefPtr<HeightMap> map{new HeightMap};
};

struct FormatCase
{
    const char* what;
    std::string main;
    // An empty string means that no low file is written at all, so this table cannot describe a
    // low file that exists with no bytes in it.
    std::string low; // empty: no "_d.raw"
    i32 side;        // 0: refused
    std::vector<u16> samples;
};

TEST_F(HeightMapTest, TheFileSizeChoosesTheFormat)
{
    // An 8-bit sample is the high byte of the height, so 0x12 reads as 0x1200 and a low byte of
    // 0x05 turns 0x0100 into 0x0105. Eight bytes could only be 2 x 2 at 16 bits, since 8 is no
    // square. Twelve bytes are refused because neither 12 nor 12 / 2 = 6 is a square.
    const FormatCase cases[] = {
        {"one byte", std::string(1, char(0x12)), "", 1, {0x1200}},
        {"two bytes", std::string("\x34\x12", 2), "", 1, {0x1234}},
        {"8-bit 2x2", std::string("\x01\x02\x03\x04", 4), "", 2, {0x100, 0x200, 0x300, 0x400}},
        {"8-bit with low bytes",
         std::string("\x01\x02\x03\x04", 4),
         std::string("\x05\x06\x07\x08", 4),
         2,
         {0x105, 0x206, 0x307, 0x408}},
        {"low file of another size is ignored",
         std::string("\x01\x02\x03\x04", 4),
         std::string("\x05", 1),
         2,
         {0x100, 0x200, 0x300, 0x400}},
        {"16-bit 2x2 is not taken as 8-bit", heightFileBytes({1, 2, 3, 0xffff}), "", 2, {1, 2, 3, 0xffff}},
        {"empty", "", "", 0, {}},
        {"not square", std::string(3, 'a'), "", 0, {}},
        {"12 bytes", std::string(12, 'a'), "", 0, {}},
    };
    // One map object takes the cases in turn, so a refused file must also drop what the case
    // before it loaded: "empty" follows a good 2 x 2 map and still expects a width of 0.
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        files->write("Levels/t/hm.raw", c.main);
        if (!c.low.empty()) files->write("Levels/t/hm_d.raw", c.low);
        testsupport::LogCapture log;
        EXPECT_EQ(map->load("Levels/t/hm"), c.side != 0);
        EXPECT_EQ(map->getWidth(), c.side);
        EXPECT_EQ(map->getHeight(), c.side);
        // Samples are listed row by row, so index 3 of a 2 x 2 map is (1, 1). Refused cases list
        // no samples, which keeps the loop from dividing by a side of 0.
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(map->getSample(i32(i) % c.side, i32(i) / c.side), c.samples[i]) << i;
        if (c.side == 0)
        {
            EXPECT_TRUE(log.contains("is not a valid heightmap"));
        }
        // The next case must not find this low file. Removing a file that was never written is no
        // error, so cases without one pass through here too.
        std::filesystem::remove(*files / "Levels/t/hm_d.raw");
    }
}

// A map read as 8-bit samples without its low bytes (a 16-bit map cut to half its length
// reads so) is taken as before and named in one line; the other forms say nothing.
TEST_F(HeightMapTest, AnEightBitMapWithoutItsLowBytesIsNamedInOneLine)
{
    // Sixteen samples make 32 bytes. The first 16 of them are again a square number, so the cut
    // file is a valid 4 x 4 map of 8-bit samples, and the width of 4 expected below holds for
    // every case.
    const std::string sixteen = heightFileBytes({1, 2, 3, 0xffff, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const struct
    {
        const char* what;
        std::string main;
        std::string low;
        int lines;
    } cases[] = {
        {"16-bit 4x4", sixteen, "", 0},
        {"16-bit 4x4 cut to half", sixteen.substr(0, 16), "", 1},
        {"8-bit with its low bytes", std::string(16, 'a'), std::string(16, 'b'), 0},
        {"8-bit with a low file of another size", std::string(16, 'a'), std::string(4, 'b'), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        files->write("Levels/t/Heightmap.raw", c.main);
        if (!c.low.empty()) files->write("Levels/t/Heightmap_d.raw", c.low);
        testsupport::LogCapture log;
        EXPECT_TRUE(map->load("Levels/t/Heightmap"));
        EXPECT_EQ(map->getWidth(), 4);
        int named = 0;
        // The conditional takes in the whole && expression, so a message counts only when it has
        // the LogLog level and also names the main file. Other messages do not disturb the count.
        for (const auto& m : log.messages())
            named += m.level == LogLog && m.text.find("Levels/t/Heightmap.raw") != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, c.lines);
        std::filesystem::remove(*files / "Levels/t/Heightmap_d.raw");
    }
}

TEST_F(HeightMapTest, AMissingFileEmptiesTheMap)
{
    // A good map is loaded first, so that the failed load has samples and a size to clear.
    files->write("a.raw", heightFileBytes({7, 8, 9, 10}));
    ASSERT_TRUE(map->load("a"));
    testsupport::LogCapture log;
    EXPECT_FALSE(map->load("missing"));
    EXPECT_TRUE(log.contains("HeightMap::load, missing.raw does not exist"));
    EXPECT_EQ(map->getWidth(), 0);
    EXPECT_EQ(map->getData(), nullptr);
    EXPECT_EQ(map->getSample(1, 1), 0);
    // Brushes on the empty map do nothing (and touch no freed memory).
    RefPtr<HeightMap> brush = uniformMap(2, 5);
    map->add(0, 0, brush.get());
    map->fillRect(0, 0, 4, 4, 3);
    Vec3 hit;
    // The ray runs from y = 10 to y = -10 and would cross flat ground at height 0. The miss shows
    // that an empty map has no ground, although getSample answers 0 for it.
    EXPECT_FALSE(map->intersectRay(Vec3(0.5f, 10, 0.5f), Vec3(0.5f, -10, 0.5f), Vec3(0, -20, 0), hit));
}

TEST_F(HeightMapTest, SamplesWrapInBothDirections)
{
    std::vector<u16> data(64 * 64);
    for (i32 z = 0; z < 64; ++z)
        for (i32 x = 0; x < 64; ++x)
            data[size_t(z * 64 + x)] = u16(z * 1000 + x);
    files->write("wrap.raw", heightFileBytes(data));
    ASSERT_TRUE(map->load("wrap"));
    // The wrap has to give 63 for -1, where the C++ remainder -1 % 64 is -1. In the last check 130
    // and 129 are two whole widths further on, which leaves column 2 of row 1, or 1002.
    EXPECT_EQ(map->getSample(-1, -1), 63 * 1000 + 63);
    EXPECT_EQ(map->getSample(64, 3), 3 * 1000);
    EXPECT_EQ(map->getSample(5, -64), 5);
    EXPECT_EQ(map->getSample(130, 129), 1000 + 2);
}

TEST_F(HeightMapTest, SavedMapsLoadBackTheSame)
{
    std::vector<u16> data(16);
    // Both bytes vary from sample to sample and the largest value, 61502, fits, so a lost or
    // swapped byte shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = u16(i * 4099 + 17);
    ASSERT_TRUE(map->assign(4, data));

    // The first flag chooses 8-bit samples and the second the "_d.raw" file beside them. Only the
    // last of the three saves loses data.
    ASSERT_TRUE(map->save("s16", false, false));
    EXPECT_EQ(files->read("s16.raw"), heightFileBytes(data));
    ASSERT_TRUE(map->save("s8", true, true));
    EXPECT_EQ(files->read("s8.raw").size(), 16u);
    ASSERT_TRUE(map->save("hi", true, false));
    EXPECT_FALSE(files->exists("hi_d.raw"));

    RefPtr<HeightMap> back(new HeightMap);
    for (const char* name : {"s16", "s8"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(back->load(name));
        EXPECT_EQ(std::vector<u16>(back->getData(), back->getData() + 16), data);
    }
    ASSERT_TRUE(back->load("hi"));
    // data[1] is 4116 (0x1014); without its low byte it comes back as 0x1000.
    EXPECT_EQ(back->getSample(1, 0), data[1] & 0xff00) << "high bytes only";
}

TEST_F(HeightMapTest, BrushesSaturateAndWrapAcrossTheEdge)
{
    ASSERT_TRUE(map->assign(8, std::vector<u16>(64, 1000)));
    // A 5-wide brush row at x = 6 covers columns 6, 7, 0, 1, 2 (the first row of an 8 x 8
    // brush, the rest zero).
    RefPtr<HeightMap> wide(new HeightMap);
    std::vector<u16> wideData(64, 0);
    for (int c = 0; c < 5; ++c)
        wideData[size_t(c)] = u16(100 * (c + 1));
    ASSERT_TRUE(wide->assign(8, wideData));
    // The position drops its fraction: 6.9 starts the brush at column 6. Rounded to 7, it would
    // leave column 6 at 1000.
    map->add(6.9f, 2.0f, wide.get());
    EXPECT_EQ(map->getSample(6, 2), 1100);
    EXPECT_EQ(map->getSample(7, 2), 1200);
    EXPECT_EQ(map->getSample(0, 2), 1300);
    EXPECT_EQ(map->getSample(1, 2), 1400);
    EXPECT_EQ(map->getSample(2, 2), 1500);
    EXPECT_EQ(map->getSample(3, 2), 1000);
    EXPECT_EQ(map->getSample(6, 3), 1000) << "the brush's other rows are zero";

    // The calls below build on each other, so their order matters. Sample (1, 1) goes from 1000 to
    // 66000, held at 65535, then to 535, and then to 0 instead of below it.
    RefPtr<HeightMap> big = uniformMap(2, 65000);
    map->add(0, 0, big.get());
    EXPECT_EQ(map->getSample(0, 0), 65535);
    map->subtract(0, 0, big.get());
    EXPECT_EQ(map->getSample(1, 1), 535);
    map->subtract(0, 0, big.get());
    EXPECT_EQ(map->getSample(1, 1), 0);
    map->addScaled(0, 0, big.get(), 1.0f / 64); // trunc(1015.625)
    EXPECT_EQ(map->getSample(1, 0), 1015);
    map->subtractScaled(0, 0, big.get(), 1.0f / 256); // trunc(253.90625)
    // The scaled brush value is truncated before it is subtracted: 1015 - 253 = 762. Truncating
    // the difference, 761.09, would give 761.
    EXPECT_EQ(map->getSample(1, 0), 762);
    EXPECT_EQ(map->getSample(5, 5), 1000);

    // Half weight towards 3000 from 1000: 2000.
    RefPtr<HeightMap> half = uniformMap(1, 32768);
    map->blendToward(5, 5, half.get(), 3000.0f);
    EXPECT_EQ(map->getSample(5, 5), 2000);
}

TEST_F(HeightMapTest, FillCoversFractionalExtentsAndWraps)
{
    ASSERT_TRUE(map->assign(8, std::vector<u16>(64, 0)));
    // A width of 1.5 from column 7 touches two columns, 7 and 0, while a depth of exactly 1 stays
    // in row 7. The value is truncated, not rounded, so 42.9 writes 42.
    map->fillRect(7.0f, 7.0f, 1.5f, 1.0f, 42.9f);
    EXPECT_EQ(map->getSample(7, 7), 42);
    EXPECT_EQ(map->getSample(0, 7), 42) << "the partial sample wraps to column 0";
    EXPECT_EQ(map->getSample(1, 7), 0);
    EXPECT_EQ(map->getSample(7, 0), 0);
    map->fillRect(0, 0, 100.0f, 100.0f, 7.0f);
    EXPECT_EQ(map->getSample(3, 5), 7);
    // The value must be held to the range while it is still a float, because C++ leaves the
    // conversion of an out-of-range float to an integer undefined.
    map->fillRect(0, 0, 1.0f, 1.0f, 1e9f);
    EXPECT_EQ(map->getSample(0, 0), 65535) << "held to the sample range";
}

TEST_F(HeightMapTest, SmoothingReadsTheMapBeforeItChanges)
{
    ASSERT_TRUE(map->assign(4, std::vector<u16>(16, 900)));
    RefPtr<HeightMap> full = uniformMap(4, 65535);
    // The brush reaches the border samples too. They keep 900 only if their neighbours are taken
    // from the opposite edge and not read as 0.
    map->smooth(0, 0, full.get(), 1.0f);
    for (i32 i = 0; i < 16; ++i)
        EXPECT_EQ(map->getSample(i % 4, i / 4), 900) << "a uniform map stays as it was";

    // One peak of 900 in a flat 0 map: every mean of its neighbourhood is 100, read from the
    // map before smoothing; at strength 0.5031 the neighbours rise by 50.31 and the peak falls
    // by 402.48.
    std::vector<u16> peak(16, 0);
    // Index 5 is (1, 1) in a map 4 wide. Its 3 x 3 neighbourhood has a mean of 900 / 9 = 100, so
    // the peak becomes 900 - 402.48 = 497.52, stored as 497. A pass row by row that read its own
    // results would count neighbours already raised and end higher. The neighbourhood of (3, 3)
    // wraps to columns and rows 2, 3 and 0, misses the peak and stays 0.
    peak[5] = 900;
    ASSERT_TRUE(map->assign(4, peak));
    map->smooth(0, 0, full.get(), 0.5031f);
    EXPECT_EQ(map->getSample(1, 1), 497);
    EXPECT_EQ(map->getSample(0, 0), 50);
    EXPECT_EQ(map->getSample(2, 2), 50);
    EXPECT_EQ(map->getSample(3, 3), 0);
}

// The surface height at (x, z) from the shared cell split.
float surfaceHeight(HeightMap& m, float x, float z)
{
    // Flooring keeps the fractions passed on within 0 to 1 for negative positions too, where a
    // plain cast would round towards zero and pick the wrong cell.
    const i32 ix = i32(std::floor(x)), iz = i32(std::floor(z));
    return cellPlane(ix, iz, x - ix, z - iz, float(m.getSample(ix, iz)), float(m.getSample(ix + 1, iz)),
                     float(m.getSample(ix, iz + 1)), float(m.getSample(ix + 1, iz + 1)))
        .height;
}

TEST_F(HeightMapTest, RaysHitTheSurfaceWhereItIs)
{
    // A bumpy 32 x 32 map.
    std::vector<u16> data(32 * 32);
    // The fixed seed makes the heights repeatable, since the standard defines this generator's
    // output. They lie in 1000 to 1399, so a ray from 1500 down to 300 starts above the ground and
    // ends below it.
    std::mt19937 rng(7);
    for (u16& v : data)
        v = u16(1000 + rng() % 400);
    ASSERT_TRUE(map->assign(32, data));

    std::uniform_real_distribution<float> pos(2.0f, 30.0f), dir(-12.0f, 12.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        const Vec3 start(pos(rng), 1500.0f, pos(rng));
        Vec3 d(dir(rng), -1200.0f, dir(rng));
        const Vec3 end = start + d;
        // Rays ending near or past the border are left out, so that the slow search and
        // intersectRay both stay on ground inside the map.
        if (end.x < 0.5f || end.x > 30.5f || end.z < 0.5f || end.z > 30.5f) continue;
        // The first crossing by fine steps, refined by halving.
        float lo = 0.0f, hi = -1.0f;
        // A step lowers the ray by 1200 / 4000 = 0.3 and moves it at most 0.003 cells along each
        // axis. When the loop breaks, lo is the last step above the ground and hi the first at or
        // below it.
        for (int s = 1; s <= 4000; ++s)
        {
            const float t = s / 4000.0f;
            const Vec3 p = start + d * t;
            if (p.y <= surfaceHeight(*map, p.x, p.z))
            {
                hi = t;
                break;
            }
            lo = t;
        }
        ASSERT_GT(hi, 0.0f) << "every ray ends below the ground";
        // Each round moves lo or hi to the middle, whichever keeps lo above the ground and hi at
        // or below it. Thirty halvings go past what a float can tell apart.
        for (int k = 0; k < 30; ++k)
        {
            const float mid = 0.5f * (lo + hi);
            const Vec3 p = start + d * mid;
            (p.y <= surfaceHeight(*map, p.x, p.z) ? hi : lo) = mid;
        }
        const Vec3 expected = start + d * hi;
        Vec3 hit;
        ASSERT_TRUE(map->intersectRay(start, end, d, hit)) << i;
        EXPECT_NEAR(hit.x, expected.x, 1e-2f) << i;
        EXPECT_NEAR(hit.z, expected.z, 1e-2f) << i;
        // The height is compared with the surface at the hit's own x and z, not with expected.y:
        // neighbouring samples differ by up to 399, so the 0.01 allowed sideways could already
        // mean about 4 in height.
        EXPECT_NEAR(hit.y, surfaceHeight(*map, hit.x, hit.z), 0.5f) << i;
        ++hits;
    }
    // Guards against the test passing because the border check above skipped nearly every ray.
    EXPECT_GT(hits, 200);
}

// The ground is flat at 500 on a map 16 wide, so crossings can be worked out by hand. The last ray
// reaches 500 at 4/9 of its way, at x = 25.6: samples wrap there, but a ray finds no ground beyond
// the edge.
TEST_F(HeightMapTest, RaysFromBelowOrStraightDown)
{
    ASSERT_TRUE(map->assign(16, std::vector<u16>(256, 500)));
    Vec3 hit;
    // Straight down: only the cell under the start.
    ASSERT_TRUE(map->intersectRay(Vec3(3.25f, 900, 4.75f), Vec3(3.25f, 100, 4.75f), Vec3(0, -800, 0), hit));
    EXPECT_FLOAT_EQ(hit.x, 3.25f);
    EXPECT_FLOAT_EQ(hit.y, 500.0f);
    EXPECT_FLOAT_EQ(hit.z, 4.75f);
    // Upward through the surface: never.
    EXPECT_FALSE(map->intersectRay(Vec3(3, 100, 3), Vec3(9, 900, 5), Vec3(6, 800, 2), hit));
    EXPECT_FALSE(map->intersectRay(Vec3(3.5f, 100, 3.5f), Vec3(3.5f, 900, 3.5f), Vec3(0, 800, 0), hit));
    // Along the diagonal of flat ground from above.
    ASSERT_TRUE(map->intersectRay(Vec3(2, 700, 2), Vec3(10, 300, 10), Vec3(8, -400, 8), hit));
    // The ray falls 400 over 8 cells and reaches 500 halfway, at (6, 6). It runs exactly through
    // cell corners and along the edge shared by both triangles, where a strict comparison on each
    // side could miss it.
    EXPECT_NEAR(hit.x, 6.0f, 1e-3f);
    EXPECT_NEAR(hit.z, 6.0f, 1e-3f);
    // Leaving the map before reaching the ground.
    EXPECT_FALSE(map->intersectRay(Vec3(14, 900, 8), Vec3(40, 0, 8), Vec3(26, -900, 0), hit));
}

TEST(TerrainCellSplit, BothDiagonalsAgreeOnHeightsAndPickTheirTriangle)
{
    // Corners h00 = 0, h10 = 10, h01 = 20, h11 = 60.
    struct Case
    {
        // Whether ix + iz is even or odd chooses the diagonal. The cell at -1 is odd as well,
        // which a test for a remainder of 1 would get wrong, since -1 % 2 is -1 in C++.
        i32 ix, iz;
        float u, v;
        bool first;
        float height, slopeX, slopeZ;
    };
    // On a shared edge both triangles give the same height, 30 for the even case at (0.5, 0.5),
    // but their slopes differ. The table therefore fixes which one owns the edge: the first in
    // even cells, the second in odd ones.
    const Case cases[] = {
        // Even cell: first triangle {(0,0), (0,1), (1,1)} for u <= v; A = h11 - h01, B = h01 - h00.
        {0, 0, 0.25f, 0.5f, true, 0 + 40 * 0.25f + 20 * 0.5f, 40, 20},
        {0, 0, 0.5f, 0.25f, false, 10 * 0.5f + 50 * 0.25f, 10, 50},
        {2, 4, 0.5f, 0.5f, true, 40 * 0.5f + 20 * 0.5f, 40, 20}, // on the diagonal
        // Odd cell: first triangle {(0,0), (1,0), (0,1)} for u + v < 1.
        {1, 0, 0.25f, 0.25f, true, 10 * 0.25f + 20 * 0.25f, 10, 20},
        {-1, 0, 0.75f, 0.75f, false, 60 - 40 * 0.25f - 50 * 0.25f, 40, 50},
        {0, 3, 0.25f, 0.75f, false, 60 - 40 * 0.75f - 50 * 0.25f, 40, 50}, // on the anti-diagonal
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ix << "," << c.iz << " " << c.u << "," << c.v);
        EXPECT_EQ(inFirstCellTriangle(c.ix, c.iz, c.u, c.v), c.first);
        // The corner heights go in as h00, h10, h01, h11, with x changing first. Swapping the
        // middle two would exchange the slopes.
        const CellPlane p = cellPlane(c.ix, c.iz, c.u, c.v, 0, 10, 20, 60);
        EXPECT_FLOAT_EQ(p.height, c.height);
        EXPECT_FLOAT_EQ(p.slopeX, c.slopeX);
        EXPECT_FLOAT_EQ(p.slopeZ, c.slopeZ);
    }
}
} // namespace
