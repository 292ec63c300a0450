/*
 * Checks the pixel format helpers on small inputs with known results: storage sizes, rows
 * converted to and from 32-bit ARGB, and DXT block decompression. The helpers are free functions
 * fed from local arrays, so no device or window is needed and no test depends on another. Requests
 * a helper does not support are expected to give 0 or false.
 */
#include "platform/d3d8/Formats.h"

#include <gtest/gtest.h>

namespace platform::d3d8
{
namespace
{

TEST(Formats, PitchesAndLevelSizes)
{
    // Rows are packed without padding, so five 3-byte pixels have a pitch of 15. For DXT the pitch
    // covers one row of 4x4 blocks and partial blocks round up: DXT3 at 2x9 is one 16-byte block
    // across and three down, 48 bytes.
    struct Case
    {
        Format format;
        uint32_t width, height, pitch, bytes;
    } cases[] = {
        {FmtR8G8B8, 5, 3, 15, 45}, {FmtA8R8G8B8, 4, 4, 16, 64}, {FmtR5G6B5, 3, 2, 6, 12},
        {FmtP8, 7, 1, 7, 7},       {FmtDXT1, 4, 4, 8, 8},       {FmtDXT1, 1, 1, 8, 8},
        {FmtDXT5, 8, 6, 32, 64},   {FmtDXT3, 2, 9, 16, 48},     {FmtD24S8, 2, 2, 8, 16},
        {FmtUnknown, 4, 4, 0, 0},  {FmtV8U8, 4, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(formatPitch(c.format, c.width), c.pitch) << c.format;
        EXPECT_EQ(formatLevelBytes(c.format, c.width, c.height), c.bytes) << c.format;
    }
    EXPECT_EQ(formatLevelBytes(FmtA8R8G8B8, 0x10000, 0x10000), 0u); // beyond 32 bits
}

// Each format's encoding of a colour decodes to the colour at that format's precision.
TEST(Formats, RowsRoundTripThroughArgb)
{
    // The outputs show what each format drops: alpha 0x7F falls to 0 in a single bit, formats
    // without alpha read back opaque, and A8 returns black.
    struct Case
    {
        Format format;
        uint32_t in, out;
    } cases[] = {
        {FmtA8R8G8B8, 0x80123456u, 0x80123456u}, {FmtX8R8G8B8, 0x00123456u, 0xFF123456u},
        {FmtR8G8B8, 0x40ABCDEFu, 0xFFABCDEFu},   {FmtR5G6B5, 0xFFFF0000u, 0xFFFF0000u},
        {FmtR5G6B5, 0xFF00FF00u, 0xFF00FF00u},   {FmtX1R5G5B5, 0x000000FFu, 0xFF0000FFu},
        {FmtA1R5G5B5, 0x7FFFFFFFu, 0x00FFFFFFu}, {FmtA4R4G4B4, 0x88FF0000u, 0x88FF0000u},
        {FmtX4R4G4B4, 0x0000FF00u, 0xFF00FF00u}, {FmtA8, 0x7F123456u, 0x7F000000u},
        {FmtL8, 0x00FFFFFFu, 0xFFFFFFFFu},       {FmtA8L8, 0x40000000u, 0x40000000u},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[4] = {};
        uint32_t decoded = 0;
        ASSERT_TRUE(encodeRow(c.format, &c.in, 1, bytes)) << c.format;
        ASSERT_TRUE(decodeRow(c.format, bytes, 1, &decoded)) << c.format;
        EXPECT_EQ(decoded, c.out) << c.format;
    }
    uint32_t dummy = 0;
    uint8_t byte = 0;
    EXPECT_FALSE(encodeRow(FmtP8, &dummy, 1, &byte));
    EXPECT_FALSE(decodeRow(FmtDXT1, &byte, 1, &dummy));
}

TEST(Formats, PalettedPixelsReadThePalette)
{
    PaletteEntry palette[256] = {};
    palette[2] = PaletteEntry{10, 20, 30, 40};
    uint8_t row[2] = {2, 0};
    uint32_t out[2];
    ASSERT_TRUE(decodeRow(FmtP8, row, 2, out, palette));
    // The entry's 10, 20, 30, 40 land as red 0x0A, green 0x14, blue 0x1E and alpha 0x28.
    EXPECT_EQ(out[0], 0x280A141Eu);
    EXPECT_EQ(out[1], 0u);
}

TEST(Formats, DxtBlocksDecompress)
{
    // DXT1: colour 0 red, colour 1 blue, c0 > c1: four-colour mode; texel i takes index i % 4.
    uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    uint32_t out[16];
    ASSERT_TRUE(decompressDxt(FmtDXT1, dxt1, 8, 4, 4, out));
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    // Index 2 mixes two thirds of colour 0 with one third of colour 1: red 170 (0xAA), blue 85
    // (0x55).
    EXPECT_EQ(out[2], 0xFFAA0055u);
    EXPECT_EQ(out[3], 0xFF5500AAu);
    // c0 <= c1: three colours and transparent black for index 3.
    uint8_t dxt1a[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0, 0, 0};
    ASSERT_TRUE(decompressDxt(FmtDXT1, dxt1a, 8, 4, 4, out));
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[4], 0xFF0000FFu);
    // DXT3: explicit 4-bit alpha per texel.
    uint8_t dxt3[16] = {0x0F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    ASSERT_TRUE(decompressDxt(FmtDXT3, dxt3, 16, 4, 4, out));
    // The low nibble is the left texel, so 0x0F, 0xF0 give alphas 15, 0, 0, 15, and 15 widens to
    // 255.
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0x00FF0000u);
    EXPECT_EQ(out[3], 0xFFFF0000u);
    // DXT5: alpha endpoints 255 and 0, index 1 everywhere -> alpha 0.
    uint8_t dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    ASSERT_TRUE(decompressDxt(FmtDXT5, dxt5, 16, 4, 4, out));
    EXPECT_EQ(out[5] >> 24, 0u);
    // A 2x2 level still holds one block; only its top-left texels are written.
    uint32_t small[4] = {};
    ASSERT_TRUE(decompressDxt(FmtDXT1, dxt1, 8, 2, 2, small));
    // Element 2 starts the second row because output rows are packed at the level's width; with a
    // stride of 4 it would hold the index 2 mix.
    EXPECT_EQ(small[2], 0xFFFF0000u);
    EXPECT_FALSE(decompressDxt(FmtA8R8G8B8, dxt1, 8, 4, 4, out));
}

} // namespace
} // namespace platform::d3d8
