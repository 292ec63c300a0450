// Texture formats, the converter, memory textures, the mip-map filter and the texture
// module's classes: everything of the texture code that needs no device.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/TextureConverter.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "foundation/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "platform/d3d8/Types.h"

#include <cstring>
#include <vector>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;

// Drives the texture classes on plain memory and compares what comes back with values worked out
// by hand. Pixels go in as byte lists, either through convertRow, which wraps a single row in a
// TextureConversion, or straight into TextureConverter::convert for blocks; bytesToWord then turns
// the result bytes into a little-endian number for comparison. The texture and filter tests write
// through locks instead and measure pointers against getBits, so they depend on how the levels are
// laid out. The registry test must register the module before it creates a class by id or name.
u32 bytesToWord(const std::vector<u8>& b, size_t at, u32 size)
{
    u32 v = 0;
    for (u32 i = 0; i < size; ++i)
        v |= u32(b[at + i]) << (8 * i);
    return v;
}

// Converts one row of pixels through a fresh converter.
std::vector<u8> convertRow(u32 from, std::vector<u8> source, u32 to, u32 width, bool* ok = nullptr)
{
    // The buffer has room for four bytes per pixel, the widest destination the callers ask for,
    // and is cut to the destination pitch at the end. One RGB_565 pixel starts with 4 bytes and
    // comes back as 2. After a failed conversion the bytes are still returned, so a caller has to
    // look at ok.
    TextureConverter converter;
    std::vector<u8> out(size_t(width) * 4, 0xCD);
    TextureConversion c;
    c.width = i32(width);
    c.height = 1;
    c.sourceFormat = from;
    // With a single row the whole source is the pitch: two ARGB pixels give 8 bytes.
    c.sourcePitch = i32(source.size());
    c.sourceBits = source.data();
    c.destinationFormat = to;
    c.destinationPitch = i32(textureRowBytes(to, width));
    c.destinationBits = out.data();
    c.rowPath = 1;
    bool result = converter.convert(&c);
    if (ok) *ok = result;
    out.resize(size_t(c.destinationPitch));
    return out;
}
} // namespace

TEST(TextureFormats, SizesChannelsNamesAndDeviceFormats)
{
    struct Row
    {
        u32 format, bits, channels, d3dFormat;
        const char* name;
    };
    // Block formats count their bits over the 16 pixels of a 4x4 block: DXT1 has 8 bytes, 64 bits,
    // so 4 per pixel; DXT3 and DXT5 have 16 bytes and so 8. The depth formats keep their size and
    // device mapping but have no channels and no name of their own.
    const Row rows[] = {
        {TF_RGB_888, 24, 3, d3d::FmtR8G8B8, "TF_RGB_888"},
        {TF_ARGB_8888, 32, 4, d3d::FmtA8R8G8B8, "TF_ARGB_8888"},
        {TF_XRGB_8888, 32, 4, d3d::FmtX8R8G8B8, "TF_XRGB_8888"},
        {TF_ARGB_4444, 16, 4, d3d::FmtA4R4G4B4, "TF_ARGB_4444"},
        {TF_ARGB_1555, 16, 4, d3d::FmtA1R5G5B5, "TF_ARGB_1555"},
        {TF_RGB_565, 16, 3, d3d::FmtR5G6B5, "TF_RGB_565"},
        {TF_RGB_555, 16, 3, d3d::FmtX1R5G5B5, "TF_RGB_555"},
        {TF_A_8, 8, 1, d3d::FmtA8, "TF_A_8"},
        {TF_L_8, 8, 1, d3d::FmtL8, "TF_L_8"},
        {TF_P_8, 8, 1, d3d::FmtP8, "TF_P_8"},
        {TF_S3TC1, 4, 4, d3d::FmtDXT1, "TF_S3TC1"},
        {TF_S3TC3, 8, 4, d3d::FmtDXT3, "TF_S3TC3"},
        {TF_S3TC5, 8, 4, d3d::FmtDXT5, "TF_S3TC5"},
        {TF_D16, 16, 0, d3d::FmtD16, "TF_NOT_SUPPORTED"},
        {TF_D24S8, 32, 0, d3d::FmtD24S8, "TF_NOT_SUPPORTED"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(textureFormatBitsPerPixel(r.format), r.bits);
        EXPECT_EQ(textureFormatChannelCount(r.format), r.channels);
        EXPECT_EQ(toD3DFormat(r.format), r.d3dFormat);
        // Mapping back as well catches two formats that share a device format, because one of them
        // could not return to itself.
        EXPECT_EQ(fromD3DFormat(r.d3dFormat), r.format);
        EXPECT_TRUE(isSameFormat(r.format, r.d3dFormat));
        EXPECT_EQ(getFormatName(r.format), r.name);
    }
    EXPECT_EQ(getFormatName(11), "TF_NOT_SUPPORTED");
    EXPECT_EQ(fromD3DFormat(d3d::FmtV8U8), 0u);
    // An unmapped device format turns into 0, so it counts as the same as format 0.
    EXPECT_TRUE(isSameFormat(0, d3d::FmtV8U8));
    // Equal bit counts are not enough: the two layouts differ in whether the top byte is alpha.
    EXPECT_FALSE(isSameFormat(TF_ARGB_8888, d3d::FmtX8R8G8B8));
    EXPECT_EQ(textureFormatChannelCount(11), 0u);
    LogCapture log;
    // A value without a known size answers 0 and logs; the capture has to exist before this call
    // to see the message.
    EXPECT_EQ(textureFormatBitsPerPixel(20), 0u);
    EXPECT_TRUE(log.contains("Unknown format: Unknown format"));
}

TEST(TextureFormats, LengthPrefixedStrings)
{
    // Builds a stream whose length field need not agree with the characters after it, then rewinds
    // it so that reading starts at the length. The caller releases the stream.
    auto streamOf = [](u32 length, u32 characters)
    {
        io::MemoryStream* s = io::newMemoryStream();
        s->writeU32(length);
        std::string text(characters, 'x');
        if (characters) s->write(text.data(), characters);
        s->seek(0, 0);
        return s;
    };
    // 999999 characters are read and 1000000 are refused although the stream holds them, so the
    // limit is on the length field. Length 10 with 4 characters fails because the stream ends
    // early, and length 0 succeeds and empties the string.
    struct Case
    {
        u32 length, characters;
        bool ok;
        // Expected size of the string afterwards; 5 in the failing cases is the old "hello" left
        // in place.
        size_t size;
    } cases[] = {{0, 0, true, 0},
                 {3, 3, true, 3},
                 {999999, 999999, true, 999999},
                 {1000000, 1000000, false, 5},
                 {0xFFFFFFFFu, 0, false, 5},
                 {10, 4, false, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        io::MemoryStream* s = streamOf(c.length, c.characters);
        std::string out = "hello";
        EXPECT_EQ(readLengthPrefixedString(*s, out), c.ok);
        EXPECT_EQ(out.size(), c.size);
        s->release();
    }
    // Fewer than four length bytes.
    io::MemoryStream* s = io::newMemoryStream();
    // The length itself cannot be read here, and the string must stay as it was.
    s->write("ab", 2);
    s->seek(0, 0);
    std::string out = "kept";
    EXPECT_FALSE(readLengthPrefixedString(*s, out));
    EXPECT_EQ(out, "kept");
    s->release();
}

TEST(TextureConverter, PixelRules)
{
    // Source bytes are in memory order, blue first and alpha last.
    struct Case
    {
        const char* what;
        u32 from;
        std::vector<u8> source;
        u32 to;
        u32 expected; // the destination pixel as a little-endian value
    };
    // Narrowing keeps the high bits of a channel. For 888 to 565, red 0x30 gives 6, green 0x20
    // gives 8 and blue 0x10 gives 2, so 6 << 11 | 8 << 5 | 2 is 0x3102. Widening fills the low
    // bits with zeros, which is why 565 white becomes 0xF8FCF8 and not 0xFFFFFF. RGB sources get
    // alpha 0xFF, whereas L8 copies its value into alpha and A8 sets the colour to white.
    const Case cases[] = {
        {"8888 to 1555", TF_ARGB_8888, {0x00, 0x00, 0xFF, 0x80}, TF_ARGB_1555, 0xFC00},
        {"888 to 565", TF_RGB_888, {0x10, 0x20, 0x30}, TF_RGB_565, 0x3102},
        {"888 to 555",
         TF_RGB_888,
         {0x10, 0x20, 0x30},
         TF_RGB_555,
         (0x30u >> 3) << 10 | (0x20u >> 3) << 5 | 0x10u >> 3},
        {"888 to 8888", TF_RGB_888, {0x10, 0x20, 0x30}, TF_ARGB_8888, 0xFF302010},
        {"8888 to 4444", TF_ARGB_8888, {0x1F, 0x2F, 0x3F, 0x4F}, TF_ARGB_4444, 0x4321},
        {"8888 to 888", TF_ARGB_8888, {1, 2, 3, 4}, TF_RGB_888, 0x030201},
        {"8888 to 565 (alpha dropped)", TF_ARGB_8888, {0x10, 0x20, 0x30, 0x80}, TF_RGB_565, 0x3102},
        {"X8888 to 565", TF_XRGB_8888, {0xFF, 0xFF, 0xFF, 0x00}, TF_RGB_565, 0xFFFF},
        {"X8888 to X8888", TF_XRGB_8888, {1, 2, 3, 4}, TF_XRGB_8888, 0x04030201},
        {"565 to 888", TF_RGB_565, {0xFF, 0xFF}, TF_RGB_888, 0xF8FCF8},
        {"565 to 8888", TF_RGB_565, {0x1F, 0x00}, TF_ARGB_8888, 0xFF0000F8},
        {"L8 to 8888 (alpha too)", TF_L_8, {0x80}, TF_ARGB_8888, 0x80808080},
        {"L8 to 565", TF_L_8, {0xFF}, TF_RGB_565, 0xFFFF},
        {"A8 to 8888 (white)", TF_A_8, {0x40}, TF_ARGB_8888, 0x40FFFFFF},
        {"A8 to 4444", TF_A_8, {0x40}, TF_ARGB_4444, 0x4FFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool ok = false;
        std::vector<u8> out = convertRow(c.from, c.source, c.to, 1, &ok);
        ASSERT_TRUE(ok);
        // The division leaves no remainder because the destinations in the table are 16, 24 or 32
        // bits wide; a 4-bit format would give 0 bytes here.
        EXPECT_EQ(bytesToWord(out, 0, textureFormatBitsPerPixel(c.to) / 8), c.expected);
    }
    TextureConverter converter;
    // Both are 16-bit layouts, yet there is no rule between them. In the same way DXT5 has none to
    // ARGB while DXT3 does.
    EXPECT_FALSE(converter.canConvert(TF_RGB_565, TF_RGB_555));
    EXPECT_FALSE(converter.canConvert(TF_S3TC5, TF_ARGB_8888));
    EXPECT_TRUE(converter.canConvert(TF_S3TC3, TF_ARGB_8888));
    // Starts as true so that the failure has to come from the conversion.
    bool ok = true;
    convertRow(TF_RGB_565, {0, 0}, TF_RGB_555, 1, &ok);
    EXPECT_FALSE(ok);
    // The same layout is one block copy.
    std::vector<u8> same = convertRow(TF_ARGB_8888, {9, 8, 7, 6, 5, 4, 3, 2}, TF_ARGB_8888, 2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(same, (std::vector<u8>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(TextureConverter, DxtBlocks)
{
    TextureConverter converter;
    // c0 (pure red 0xF800) > c1 (pure blue 0x001F): four colours; row 0 takes indices 0-3.
    const u8 block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    // The index byte 0xE4 is 11 10 01 00 in binary and is read from the low end, so the four
    // pixels of row 0 take colours 0, 1, 2 and 3.
    std::vector<u8> out(4 * 4 * 4);
    TextureConversion c{4, 4, TF_S3TC1, 1, block, TF_ARGB_8888, 16, out.data()};
    ASSERT_TRUE(converter.convert(&c));
    // Colours 2 and 3 are mixed by thirds: 0xF8 is 248, so 2 * 248 / 3 = 165 = 0xA5 and 248 / 3 =
    // 82 = 0x52. The end points keep zero low bits, 0xF8 instead of 0xFF.
    const u32 expected[4] = {0xFFF80000, 0xFF0000F8, 0xFFA50052, 0xFF5200A5};
    for (u32 x = 0; x < 4; ++x)
        EXPECT_EQ(bytesToWord(out, x * 4, 4), expected[x]) << x;
    EXPECT_EQ(bytesToWord(out, 16, 4), expected[0]); // row 1: indices 0
    // The pitch of a DXT1 source counts blocks per row.
    c.sourcePitch = 8;
    // One block covers the four pixels, so the right pitch is 1; the 8 bytes that the block takes
    // are refused.
    EXPECT_FALSE(converter.convert(&c));
    // To a format without a rule the conversion fails (the destination is not "cleared and fine").
    TextureConversion to555{4, 4, TF_S3TC1, 1, block, TF_RGB_555, 8, out.data()};
    EXPECT_FALSE(converter.convert(&to555));
    // c0 <= c1: colour 3 is black.
    const u8 black[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    TextureConversion third{4, 4, TF_S3TC1, 1, black, TF_RGB_888, 12, out.data()};
    // The index bytes are 0xFF, so every pixel takes colour 3. The 24-bit destination has no
    // alpha, so the check is on the colour alone.
    ASSERT_TRUE(converter.convert(&third));
    EXPECT_EQ(bytesToWord(out, 0, 3), 0u);
    // A 2x2 level decodes the corner of its one block.
    std::vector<u8> small(2 * 2 * 4, 0xCD);
    TextureConversion corner{2, 2, TF_S3TC1, 1, block, TF_ARGB_8888, 8, small.data()};
    ASSERT_TRUE(converter.convert(&corner));
    // Byte 4 is pixel (1, 0), which has index 1 and so is blue, as in the full block.
    EXPECT_EQ(bytesToWord(small, 4, 4), expected[1]);

    // DXT3: explicit 4-bit alpha, then the colour half.
    u8 dxt3[16] = {0x21, 0x43, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    std::vector<u8> argb(4 * 4 * 4);
    TextureConversion c3{4, 4, TF_S3TC3, 0, dxt3, TF_ARGB_8888, 16, argb.data()};
    ASSERT_TRUE(converter.convert(&c3));
    // The alpha nibbles run from the low end: bytes 0x21 0x43 give 1, 2, 3, 4 for row 0. A nibble
    // goes into the high half of the alpha byte, so 1 becomes 0x10 and not 0x11. Row 1 has alpha 0
    // but keeps its colour.
    EXPECT_EQ(bytesToWord(argb, 0, 4), 0x10F80000u);
    EXPECT_EQ(bytesToWord(argb, 12, 4), 0x40F80000u);
    EXPECT_EQ(bytesToWord(argb, 16, 4), 0x00F80000u);
}

TEST(MemoryTexture, LevelsLieInOneBlock)
{
    RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
    EXPECT_EQ(t->getFormat(), u32(TF_RGB_888));
    // A level count of 0 asks for the whole chain down to 1x1.
    ASSERT_TRUE(t->create(8, 4, 0, TF_ARGB_8888));
    EXPECT_EQ(t->getLevelCount(), 4u); // 8x4, 4x2, 2x1, 1x1
    LockInfo l0, l1, l3;
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 0, &l0, 0));
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 1, &l1, 0));
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 3, &l3, 0));
    // Level 0 takes 8 * 4 * 4 = 128 bytes; levels 1 and 2 add 32 and 8, so level 3 starts at 168.
    // There is no padding between rows or levels.
    EXPECT_EQ(static_cast<u8*>(l1.bits) - t->getBits(), 8 * 4 * 4);
    EXPECT_EQ(l1.pitch, 16);
    EXPECT_EQ(static_cast<u8*>(l3.bits) - t->getBits(), 128 + 32 + 8);
    EXPECT_TRUE(t->unlock(0));
    LockInfo none;
    EXPECT_FALSE(t->lock(nullptr, TF_ARGB_8888, 4, &none, 0));
    // A foreign format is refused rather than answered without memory.
    EXPECT_FALSE(t->lock(nullptr, TF_RGB_888, 0, &none, 0));
    // The same LockInfo went through two refused locks and must still hold no pointer.
    EXPECT_EQ(none.bits, nullptr);
    TextureRect rect{1, 2, 3, 4};
    ASSERT_TRUE(t->lock(&rect, TF_ARGB_8888, 0, &none, 0));
    // The rectangle is left, top, right, bottom. It starts at x 1, y 2, so two rows of 32 bytes
    // and one pixel of 4 make 68.
    EXPECT_EQ(static_cast<u8*>(none.bits) - t->getBits(), 2 * 32 + 4);
    EXPECT_FALSE(t->create(0, 4, 1, TF_ARGB_8888));
    // The size would be 2^42 bytes, which wraps to 0 in 32 bits; a size computed that way would
    // look like an empty texture.
    EXPECT_FALSE(t->create(1u << 20, 1u << 20, 1, TF_ARGB_8888));

    RefPtr<MemoryTexture3D> v(new MemoryTexture3D);
    ASSERT_TRUE(v->create(4, 4, 2, 2, TF_L_8));
    LockInfo vl;
    ASSERT_TRUE(v->lock(nullptr, TF_L_8, 1, &vl, 0));
    // Level 0 is 4 * 4 * 2 = 32 bytes. Halving makes level 1 a single 2x2 slice, so a slice is 2
    // rows of 2 bytes.
    EXPECT_EQ(static_cast<u8*>(vl.bits) - v->getBits(), 32);
    EXPECT_EQ(vl.pitch, 2);
    EXPECT_EQ(vl.slicePitch, 4);
    // A_8 takes as many bytes per pixel as L_8 but is still a foreign format.
    EXPECT_FALSE(v->lock(nullptr, TF_A_8, 0, &vl, 0));
}

TEST(AverageMipmapFilter, LevelsAverageLevelZero)
{
    // 256 x 64 ARGB: at level 7 each block is 128 x 64 (the height clamped) and each channel
    // is the true average of its pixels.
    RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
    ASSERT_TRUE(t->create(256, 64, 9, TF_ARGB_8888));
    LockInfo top;
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 0, &top, 0));
    // Columns 0 to 127 feed the left pixel of level 7 and the rest the right one: 256 >> 7 leaves
    // 2 pixels, and 64 >> 7 would be 0, so the height stays at 1.
    u64 sumLeft[4] = {}, sumRight[4] = {};
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 256; ++x)
            for (u32 c = 0; c < 4; ++c)
            {
                u8 v = u8((x * 7 + y * 13 + c * 31) & 0xFF);
                static_cast<u8*>(top.bits)[y * u32(top.pitch) + x * 4 + c] = v;
                (x < 128 ? sumLeft : sumRight)[c] += v;
            }
    RefPtr<AverageMipmapFilter> filter(new AverageMipmapFilter);
    ASSERT_TRUE(filter->generateMipmaps(t.get()));
    LockInfo l7, l1;
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 7, &l7, 0));
    for (u32 c = 0; c < 4; ++c)
    {
        // The sum is divided once, by 128 * 64 = 8192 pixels, and rounded down. Averaging from
        // level to level would round down at every step and could end lower.
        EXPECT_EQ(static_cast<u8*>(l7.bits)[c], sumLeft[c] / 8192) << c;
        EXPECT_EQ(static_cast<u8*>(l7.bits)[4 + c], sumRight[c] / 8192) << c;
    }
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 1, &l1, 0));
    // This pointer was taken before filtering, so generateMipmaps must write the levels in place
    // and leave level 0 where it was.
    const u8* p = static_cast<u8*>(top.bits);
    u32 expected = (p[0] + p[4] + p[top.pitch] + p[top.pitch + 4]) / 4;
    EXPECT_EQ(static_cast<u8*>(l1.bits)[0], expected);

    // 16-bit formats are not filtered.
    RefPtr<MemoryTexture2D> rgb565(new MemoryTexture2D);
    ASSERT_TRUE(rgb565->create(4, 4, 3, TF_RGB_565));
    // Green in 565 spans both bytes, so averaging byte by byte would mix channels.
    EXPECT_FALSE(filter->generateMipmaps(rgb565.get()));

    // One level of one texture into a level of another.
    RefPtr<MemoryTexture2D> grey(new MemoryTexture2D), small(new MemoryTexture2D);
    ASSERT_TRUE(grey->create(4, 4, 1, TF_L_8));
    ASSERT_TRUE(small->create(2, 2, 1, TF_L_8));
    LockInfo g;
    ASSERT_TRUE(grey->lock(nullptr, TF_L_8, 0, &g, 0));
    // Pixel i holds i * 10, at most 150, so no value wraps. The top-left block is pixels 0, 1, 4
    // and 5 and averages to 25; the bottom-right one is 10, 11, 14 and 15 and averages to 125.
    for (u32 i = 0; i < 16; ++i)
        static_cast<u8*>(g.bits)[i] = u8(i * 10);
    ASSERT_TRUE(filter->scaleLevel(grey.get(), 0, small.get(), 1) == false); // small has no level 1
    RefPtr<MemoryTexture2D> two(new MemoryTexture2D);
    ASSERT_TRUE(two->create(4, 4, 2, TF_L_8));
    // Level 1 of a 4x4 texture is 2x2, half the source on both sides.
    ASSERT_TRUE(filter->scaleLevel(grey.get(), 0, two.get(), 1));
    LockInfo out;
    ASSERT_TRUE(two->lock(nullptr, TF_L_8, 1, &out, 0));
    EXPECT_EQ(static_cast<u8*>(out.bits)[0], (0 + 10 + 40 + 50) / 4);
    EXPECT_EQ(static_cast<u8*>(out.bits)[3], (100 + 110 + 140 + 150) / 4);
}

TEST(TextureModule, ClassesComeFromTheRegistry)
{
    registerRendererModule();
    struct Entry
    {
        u32 classId;
        const char* name;
        // Interface ids that createInstance must accept for the class; 1 is in every list.
        std::vector<u32> answers;
    };
    const Entry entries[] = {
        {CLSID_TargaTextureHandler, "vesk.tyr3.rend.TextureHandler.Targa", {1, 500009, 500012}},
        {CLSID_DdsTextureHandler, "vesk.tyr3.rend.TextureHandler.DDS", {1, 500009, 500012}},
        {CLSID_CubeTextureHandler, "vesk.tyr3.rend.TextureHandler.Cube", {1, 500009, 500012}},
        {CLSID_BmpTextureHandler, "vesk.tyr3.rend.TextureHandler.BMP", {1, 500009, 500012}},
        {0x636A6AFE, "vesk.tyr3.rend.TextureHandler.RTX", {1, 500009, 500012}},
        {510012, "vesk.tyr3.rend.TextureConverter.Standard", {1, 500019}},
        {510013, "vesk.tyr3.rend.Texture.Memory.2D", {1, 500004, 500005, 500020}},
        {0x4E01C2FE, "vesk.tyr3.rend.Texture.Memory.3D", {1, 500004, 500006, 500021}},
        {0xCD3279FB, "vesk.tyr3.rend.ScaleFilter.AverageMipmap", {1, 500026, 2}},
    };
    for (const Entry& e : entries)
    {
        SCOPED_TRACE(e.name);
        for (u32 id : e.answers)
        {
            // A new object is made for every id, so the id is checked at creation and again
            // through queryInterface, with the same address both times.
            IBase* object = classRegistry().createInstance(e.classId, id);
            ASSERT_NE(object, nullptr) << id;
            EXPECT_EQ(object->queryInterface(id), object);
            object->release();
        }
        // 500007 is in none of the lists; asking for an interface the class lacks gives null and
        // no object to release.
        EXPECT_EQ(classRegistry().createInstance(e.classId, 500007), nullptr);
        IBase* byName = classRegistry().createInstanceByName(e.name, 1);
        ASSERT_NE(byName, nullptr);
        IBase* outer = byName;
        // An outer object is passed, and the class refuses to be created inside another. byName
        // keeps its own reference and is released afterwards.
        EXPECT_EQ(classRegistry().createInstance(e.classId, 1, outer), nullptr);
        byName->release();
    }
    auto* second = interfaceCast<IScaleFilterClass>(classRegistry().createInstance(0xCD3279FB, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getClassId(), 0xCD3279FBu);
    // The object was entered through id 2, its IScaleFilterClass side, and the filter interface
    // must still be reachable from there.
    EXPECT_NE(second->queryInterface(IScaleFilter::IID), nullptr);
    second->release();

    ITextureHandler* targa = classRegistry().create<ITextureHandler>(CLSID_TargaTextureHandler);
    ASSERT_NE(targa, nullptr);
    EXPECT_EQ(targa->getExtension(), "TGA");
    EXPECT_TRUE(targa->canSave());
    targa->release();
    for (u32 id : {CLSID_DdsTextureHandler, CLSID_BmpTextureHandler, CLSID_CubeTextureHandler})
    {
        ITextureHandler* h = classRegistry().create<ITextureHandler>(id);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->canLoad());
        EXPECT_FALSE(h->canSave());
        io::MemoryStream* s = io::newMemoryStream();
        // The texture is null, so save has to refuse before it looks at it.
        EXPECT_FALSE(h->save(*s, nullptr));
        s->release();
        h->release();
    }
}
} // namespace vesk::tyr3::rend::test
