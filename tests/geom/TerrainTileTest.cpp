// Shadow bits of the terrain tiles: the texel lookup over runs, the record format, records
// that do not hold together, and where the shadow-bit file lives.
#include "geom/terrain/TerrainTile.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
// The size is passed along with the pointer because records contain zero bytes, at which a string
// built from the pointer alone would end.
std::string shadowStreamBytes(io::MemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.getBuffer()), s.getSize());
}

// Writing leaves the position behind the last byte, so the stream is rewound before a reader gets
// it.
RefPtr<io::MemoryStream> shadowStream(const std::string& bytes)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    s->write(bytes.data(), u32(bytes.size()));
    s->seek(0, 0);
    return s;
}

// Builds a record field by field, low byte first. Each call returns the object itself, so calls
// chain and `b` is taken at the end.
struct ShadowRecordBytes
{
    std::string b;
    ShadowRecordBytes& u32v(u32 v)
    {
        // The value 6 becomes the bytes 06 00 00 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(char((v >> (8 * i)) & 0xff));
        return *this;
    }
    // Takes a u32 so that `3 | ShadowRunBit` passes without a cast; bits above the low 16 are
    // dropped.
    ShadowRecordBytes& u16v(u32 v)
    {
        b.push_back(char(v & 0xff));
        b.push_back(char((v >> 8) & 0xff));
        return *this;
    }
};

// The third word is 2 for three runs, one less than their number. The runs cover texels 0-1, 2-4
// and 5, which adds up to the width of 6.
TEST(TerrainShadowBits, RunsGiveTheBitsOfARow)
{
    // One row of width 6: (2, lit), (3, shadow), (1, lit).
    const std::string record = ShadowRecordBytes().u32v(6).u32v(1).u32v(2).u16v(2).u16v(3 | ShadowRunBit).u16v(1).b;
    ShadowBits bits;
    ASSERT_TRUE(bits.read(*shadowStream(record)));
    EXPECT_EQ(bits.getWidth(), 6u);
    EXPECT_EQ(bits.getRowCount(), 1u);
    const bool expected[6] = {false, false, true, true, true, false};
    for (u32 x = 0; x < 6; ++x)
        EXPECT_EQ(bits.isShadowed(x, 0), expected[x]) << x;
    EXPECT_FALSE(bits.isShadowed(6, 0)) << "outside the row";
    EXPECT_FALSE(bits.isShadowed(0, 1)) << "outside the rows";

    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(bits.write(*out));
    EXPECT_EQ(shadowStreamBytes(*out), record) << "written back as read";
}

TEST(TerrainShadowBits, ATileWithoutBitsIsOneZeroWord)
{
    ShadowBits none;
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(none.write(*out));
    EXPECT_EQ(shadowStreamBytes(*out), std::string(4, '\0'));
    ShadowBits back;
    // Filled beforehand, so the read has to clear an existing size and not merely leave a new
    // object alone.
    back.init(4, 4);
    out->seek(0, 0);
    ASSERT_TRUE(back.read(*out));
    EXPECT_EQ(back.getWidth(), 0u);
    EXPECT_EQ(back.getRowCount(), 0u);
}

TEST(TerrainShadowBits, SeveralRowsRoundTrip)
{
    ShadowBits bits;
    bits.init(10, 3);
    // The runs of each row add up to the width of 10: 10, then 4 + 6, then 1 + 1 + 1 + 7. The OR
    // gives a type wider than u16, hence the casts inside the braces.
    bits.editRuns(0) = {10};
    bits.editRuns(1) = {u16(4 | ShadowRunBit), 6};
    bits.editRuns(2) = {1, u16(1 | ShadowRunBit), 1, u16(7 | ShadowRunBit)};
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(bits.write(*out));
    out->seek(0, 0);
    ShadowBits back;
    ASSERT_TRUE(back.read(*out));
    for (u32 r = 0; r < 3; ++r)
        EXPECT_EQ(back.getRuns(r), bits.getRuns(r)) << r;
    // Row 1 is shadowed in texels 0-3, so 3 and 4 straddle the edge of its run; texel 9 ends the
    // last run of row 2.
    EXPECT_TRUE(back.isShadowed(3, 1));
    EXPECT_FALSE(back.isShadowed(4, 1));
    EXPECT_TRUE(back.isShadowed(9, 2));
}

TEST(TerrainShadowBits, BrokenRecordsAreRefused)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // A width of 6 with no rows is refused, while a lone zero width is a valid record without
    // bits.
    const Case cases[] = {
        {"runs short of the width", ShadowRecordBytes().u32v(6).u32v(1).u32v(0).u16v(5).b},
        {"runs past the width", ShadowRecordBytes().u32v(6).u32v(1).u32v(1).u16v(5).u16v(5).b},
        {"a count beyond the file", ShadowRecordBytes().u32v(6).u32v(1).u32v(0x40000000).u16v(6).b},
        {"rows beyond the file", ShadowRecordBytes().u32v(6).u32v(1000).u32v(0).u16v(6).b},
        {"a huge width", ShadowRecordBytes().u32v(0x7fffffff).u32v(1).u32v(0).u16v(6).b},
        {"no rows", ShadowRecordBytes().u32v(6).u32v(0).b},
        {"cut inside the runs", ShadowRecordBytes().u32v(6).u32v(2).u32v(0).u32v(0).u16v(6).b},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a message from an earlier case cannot satisfy the log check
        // below.
        testsupport::LogCapture log;
        ShadowBits bits;
        EXPECT_FALSE(bits.read(*shadowStream(c.bytes)));
        EXPECT_EQ(bits.getWidth(), 0u);
        EXPECT_FALSE(bits.isShadowed(0, 0));
        EXPECT_FALSE(log.texts().empty());
    }
}

// The name is cut at its last '/' if it has one, otherwise at its last '\'. Without either, the
// whole name serves as the folder.
TEST(TerrainShadowBits, TheFileLivesInTheFolderOfTheTextures)
{
    EXPECT_EQ(shadowBitsFileName("Textures/ground"), "Textures\\LightmapShadowBits.lsb");
    EXPECT_EQ(shadowBitsFileName("Levels\\Hills\\Textures\\kv"),
              "Levels\\Hills\\Textures\\LightmapShadowBits.lsb");
    EXPECT_EQ(shadowBitsFileName("a\\b/c\\kv"), "a\\b\\LightmapShadowBits.lsb") << "the last '/' first";
    EXPECT_EQ(shadowBitsFileName("kv"), "kv\\LightmapShadowBits.lsb");
}

TEST(TerrainTiles, AnUntexturedTileKeepsItsOrigin)
{
    TerrainTile tile;
    // The two values differ, so a swap of X and Z would show.
    tile.setupTile(128, 64, "");
    EXPECT_EQ(tile.originX, 128u);
    EXPECT_EQ(tile.originZ, 64u);
    EXPECT_EQ(tile.texture, nullptr);
}
} // namespace
