// The texture file handlers on memory textures: files built byte by byte as image tools
// write them load with the right formats, sizes, levels and pixels; damaged files are
// refused with a log line.
#include "RendererTestSupport.h"
#include "TextureFileTestSupport.h"

#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/BmpTextureHandler.h"
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "support/TextureFiles.h"

#include <cstring>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace tf = testsupport::texturefiles;
using Bytes = std::vector<u8>;

// A picture of w x h pixels of n bytes, every byte different.
Bytes picture(u32 w, u32 h, u32 n, u8 seed = 1)
{
    Bytes p(size_t(w) * h * n);
    // Steps of 7 modulo 256 pass through all 256 values before one returns, so a picture longer
    // than 256 bytes repeats with that period. The seed shifts the sequence and tells levels of
    // equal size apart.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = u8(seed + i * 7);
    return p;
}

// What describeAndLoad found out. If the description is refused, the fields keep their defaults
// and there is no texture; if only the load fails, the described values and the texture remain.
struct Loaded
{
    bool described = false;
    u32 kind = 0, format = 0, levels = 0, width = 0, height = 0, depth = 0;
    bool loaded = false;
    RefPtr<MemoryTexture2D> texture;
    // Level bytes, tightly packed.
    Bytes level(u32 l) const
    {
        LockInfo info;
        // A missing texture or a failed lock gives an empty vector, which then differs from any
        // expected picture.
        if (!texture || !texture->lock(nullptr, texture->getFormat(), l, &info, 0)) return {};
        // Each side halves per level and stops at 1: 128 becomes 1 at level 7. Without the lower
        // bound a 4 x 2 texture would have height 0 at level 2.
        u32 w = std::max(1u, texture->getWidth() >> l), h = std::max(1u, texture->getHeight() >> l);
        u32 bytes = textureRowBytes(texture->getFormat(), w) * textureRowCount(texture->getFormat(), h);
        return Bytes(static_cast<u8*>(info.bits), static_cast<u8*>(info.bits) + bytes);
    }
};

// Goes to IBase by way of ITexture2D; the overload for volumes goes by way of IVolumeTexture.
IBase* base(MemoryTexture2D* t)
{
    return static_cast<ITexture2D*>(t);
}
IBase* base(MemoryTexture3D* t)
{
    return static_cast<IVolumeTexture*>(t);
}

// Describes the file, makes a memory texture of the description (in `format` when given)
// and loads the file into it.
Loaded describeAndLoad(ITextureHandler& handler, const Bytes& file, u32 format = 0)
{
    Loaded r;
    io::MemoryStream* s = streamOf(file);
    if (TextureDescription* d = handler.describe(*s))
    {
        // The values are copied out before the description is released.
        r.described = true;
        r.kind = d->getKind();
        r.format = d->getFormat();
        r.levels = d->getLevels();
        r.width = d->getWidth();
        r.height = d->getHeight();
        r.depth = d->getDepth();
        d->release();
        r.texture.reset(new MemoryTexture2D);
        // A description with 0 levels, as Targa and BMP files give, still needs a texture of one
        // level. r.format keeps the file's own format even when `format` overrides the texture's.
        if (r.texture->create(r.width, r.height, r.levels ? r.levels : 1, format ? format : r.format))
        {
            // describe has already read from this stream, so load needs it rewound to the start of
            // the file.
            s->seek(0, 0);
            r.loaded = handler.load(*s, base(r.texture.get()));
        }
    }
    s->release();
    return r;
}

// The picture's rows with a pixel layout changed per pixel.
Bytes mapPixels(const Bytes& p, u32 n, u32 outN, void (*f)(const u8*, u8*))
{
    // Each n-byte pixel becomes outN bytes: 16 bytes of 4-byte pixels mapped to 3 bytes give 12.
    Bytes out(p.size() / n * outN);
    for (size_t i = 0; i < p.size() / n; ++i)
        f(&p[i * n], &out[i * outN]);
    return out;
}

class TextureFiles : public ::testing::Test
{
protected:
    // Googletest calls this before each test, so the registration has to bear being repeated
    // within one process.
    void SetUp() override { registerRendererModule(); }
    // The handlers are members of the fixture: tests pass them by reference or address and do not
    // release them.
    TargaTextureHandler targa;
    DdsTextureHandler dds;
    BmpTextureHandler bmp;
    CubeTextureHandler cube;
    RtxTextureHandler rtx;
};
} // namespace

TEST_F(TextureFiles, TargaTrueColourAndGreyRawAndRunLength)
{
    struct Case
    {
        u8 type, depth;
        bool topDown;
        u32 format;
    };
    // Types 2 and 3 are raw true colour and raw grey, 10 and 11 their run-length forms. Every case
    // expects the same top-first picture back, so the loader has to turn bottom-up rows round.
    const Case cases[] = {
        {2, 24, false, TF_RGB_888}, {2, 24, true, TF_RGB_888},    {10, 24, false, TF_RGB_888},
        {10, 24, true, TF_RGB_888}, {2, 32, false, TF_ARGB_8888}, {10, 32, true, TF_ARGB_8888},
        {2, 16, false, TF_RGB_555}, {10, 16, false, TF_RGB_555},  {3, 8, false, TF_L_8},
        {3, 8, true, TF_L_8},       {11, 8, false, TF_L_8},       {11, 8, true, TF_L_8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " depth " << int(c.depth)
                                          << (c.topDown ? " top-down" : " bottom-up"));
        tf::TgaSpec spec;
        spec.imageType = c.type;
        spec.depth = c.depth;
        spec.width = 5;
        spec.height = 3;
        spec.topDown = c.topDown;
        // Pixels 3 to 6 are then overwritten with one value. At 5 pixels a row, 3 and 4 end the
        // first row while 5 and 6 begin the second.
        spec.pixels = picture(5, 3, c.depth / 8);
        // Runs, some crossing a row end, for the run-length files.
        std::memset(spec.pixels.data() + 3 * (c.depth / 8), 0x55, 4 * (c.depth / 8));
        Loaded r = describeAndLoad(targa, tf::tgaFile(spec));
        ASSERT_TRUE(r.described);
        EXPECT_EQ(r.kind, u32(IID_ITexture2D));
        EXPECT_EQ(r.format, c.format);
        // A Targa file describes itself with 0 levels, and describeAndLoad turns that into a
        // texture of one level.
        EXPECT_EQ(r.levels, 0u);
        EXPECT_EQ(r.width, 5u);
        EXPECT_EQ(r.height, 3u);
        ASSERT_TRUE(r.loaded);
        EXPECT_EQ(r.level(0), spec.pixels);
    }
}

TEST_F(TextureFiles, TargaColourMapsAndImageIds)
{
    // Entry i takes the three bytes from i * 3. The values fall by one per byte, so entry 0 is
    // 255, 254, 253 and entry 1 is 252, 251, 250.
    Bytes palette(256 * 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = u8(255 - i);
    // Twelve indices for a 4 x 3 image. 255 and 254 reach the end of the palette, and the five 7s
    // run from the second row into the third.
    const Bytes indices = {0, 1, 2, 3, 255, 254, 7, 7, 7, 7, 7, 9};
    // Type 1 is a raw colour-mapped image and type 9 its run-length form; both have to decode to
    // the same pixels.
    for (u8 type : {u8(1), u8(9)})
    {
        SCOPED_TRACE(int(type));
        tf::TgaSpec spec{type, 8, 4, 3, false, "an image id", palette, 24, indices};
        const Bytes file = tf::tgaFile(spec);
        Loaded asRgb = describeAndLoad(targa, file, TF_RGB_888);
        // The description reports the indexed format of the file, although the texture was made as
        // TF_RGB_888.
        EXPECT_EQ(asRgb.format, u32(TF_P_8));
        ASSERT_TRUE(asRgb.loaded);
        Bytes expected;
        for (u8 i : indices)
            expected.insert(expected.end(), palette.begin() + i * 3, palette.begin() + i * 3 + 3);
        EXPECT_EQ(asRgb.level(0), expected);

        Loaded as565 = describeAndLoad(targa, file, TF_RGB_565);
        ASSERT_TRUE(as565.loaded);
        Bytes level = as565.level(0);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            const u8* e = &palette[indices[i] * 3];
            // Entries are stored blue, green, red, so e[2] fills the top five bits, e[1] the
            // middle six and e[0] the low five. Entry 7 is 234, 233, 232: 29 << 11 | 58 << 5 | 29
            // gives 0xEF5D.
            u32 word = u32(e[2] >> 3) << 11 | u32(e[1] >> 2) << 5 | u32(e[0] >> 3);
            // The texture holds each 16-bit word low byte first. The shift binds tighter than the
            // or, so the second byte becomes the high half.
            EXPECT_EQ(level[i * 2] | level[i * 2 + 1] << 8, int(word)) << i;
        }

        // With no format given the texture is TF_P_8, and the indices arrive without a palette
        // lookup.
        Loaded asIndices = describeAndLoad(targa, file);
        ASSERT_TRUE(asIndices.loaded);
        EXPECT_EQ(asIndices.level(0), indices);
    }
    // 32-bit entries, a short colour map starting at entry 0: the first three bytes count.
    Bytes palette32 = {10, 20, 30, 0xFF, 40, 50, 60, 0xFF};
    // The pixels are indices 1 and 0, so the second entry comes out first: 40, 50, 60 and then 10,
    // 20, 30.
    tf::TgaSpec small{1, 8, 2, 1, true, "", palette32, 32, {1, 0}};
    Loaded r = describeAndLoad(targa, tf::tgaFile(small), TF_RGB_888);
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.level(0), (Bytes{40, 50, 60, 10, 20, 30}));
}

TEST_F(TextureFiles, TargaGreyIntoAlphaAndSaving)
{
    tf::TgaSpec grey{3, 8, 4, 2, false, "", {}, 24, picture(4, 2, 1)};
    // Grey values go unchanged into a texture that has only alpha.
    Loaded alpha = describeAndLoad(targa, tf::tgaFile(grey), TF_A_8);
    ASSERT_TRUE(alpha.loaded);
    EXPECT_EQ(alpha.level(0), grey.pixels);

    // A picture larger than the texture is refused; a smaller one fills its top left.
    LogCapture log;
    RefPtr<MemoryTexture2D> other(new MemoryTexture2D);
    // The picture is 4 x 2, so it is two pixels too wide for this texture although the height
    // fits.
    ASSERT_TRUE(other->create(2, 2, 1, TF_L_8));
    io::MemoryStream* s = streamOf(tf::tgaFile(grey));
    EXPECT_FALSE(targa.load(*s, base(other.get())));
    s->release();
    EXPECT_TRUE(log.contains("Targa file refused"));
    RefPtr<MemoryTexture2D> larger(new MemoryTexture2D);
    ASSERT_TRUE(larger->create(8, 4, 1, TF_L_8));
    s = streamOf(tf::tgaFile(grey));
    EXPECT_TRUE(targa.load(*s, base(larger.get())));
    s->release();

    // TF_RGB_565 is written as a 24-bit bottom-up file.
    RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
    ASSERT_TRUE(t->create(2, 2, 1, TF_RGB_565));
    LockInfo info;
    ASSERT_TRUE(t->lock(nullptr, TF_RGB_565, 0, &info, 0));
    // Red and green form the top row, blue and white the bottom one. On saving, a full 5-bit
    // channel becomes 0xF8 and a full 6-bit channel 0xFC: the bits are shifted up and the low ones
    // stay 0.
    const u16 words[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::memcpy(info.bits, words, 8);
    io::MemoryStream* out = io::newMemoryStream();
    ASSERT_TRUE(targa.save(*out, base(t.get())));
    Bytes file(out->getBuffer(), out->getBuffer() + out->getSize());
    out->release();
    // An 18-byte header and four pixels of 3 bytes. Targa rows have no padding, so the 6-byte rows
    // follow each other directly.
    ASSERT_EQ(file.size(), 18u + 4 * 3);
    // Header byte 2 is the image type (2 is raw true colour), byte 16 the bits per pixel and byte
    // 17 the descriptor, where 0 means a bottom-left origin and no alpha bits.
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17], 0);
    // The bottom row (blue, white) comes first.
    EXPECT_EQ(Bytes(file.begin() + 18, file.end()),
              (Bytes{0xF8, 0x00, 0x00, 0xF8, 0xFC, 0xF8, 0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00}));

    // A colour-mapped texture is written with a grey ramp; an ARGB texture reads back the same.
    RefPtr<MemoryTexture2D> indexed(new MemoryTexture2D);
    ASSERT_TRUE(indexed->create(2, 1, 1, TF_P_8));
    out = io::newMemoryStream();
    ASSERT_TRUE(targa.save(*out, base(indexed.get())));
    // The header, 256 palette entries of 3 bytes and two index bytes.
    EXPECT_EQ(out->getSize(), 18u + 768 + 2);
    // Header byte 1 tells that a colour map follows. Entry 200 starts 600 bytes into the map, and
    // in a grey ramp its first byte is 200.
    EXPECT_EQ(out->getBuffer()[1], 1);
    EXPECT_EQ(out->getBuffer()[18 + 3 * 200], 200);
    out->release();

    RefPtr<MemoryTexture2D> argb(new MemoryTexture2D);
    ASSERT_TRUE(argb->create(3, 2, 1, TF_ARGB_8888));
    ASSERT_TRUE(argb->lock(nullptr, TF_ARGB_8888, 0, &info, 0));
    // All four bytes of a pixel differ, so a lost alpha channel or swapped colours would show
    // after the round trip.
    Bytes pixels = picture(3, 2, 4);
    std::memcpy(info.bits, pixels.data(), pixels.size());
    out = io::newMemoryStream();
    ASSERT_TRUE(targa.save(*out, base(argb.get())));
    Bytes saved(out->getBuffer(), out->getBuffer() + out->getSize());
    out->release();
    Loaded back = describeAndLoad(targa, saved);
    ASSERT_TRUE(back.loaded);
    EXPECT_EQ(back.format, u32(TF_ARGB_8888));
    EXPECT_EQ(back.level(0), pixels);

    RefPtr<MemoryTexture2D> dxt(new MemoryTexture2D);
    // Block-compressed pixels cannot be saved as Targa; save has to return false.
    ASSERT_TRUE(dxt->create(4, 4, 1, TF_S3TC1));
    out = io::newMemoryStream();
    EXPECT_FALSE(targa.save(*out, base(dxt.get())));
    out->release();
}

TEST_F(TextureFiles, DdsBlocksAndPixelsWithAndWithoutMipLevels)
{
    // The DDS handler takes the number of levels to skip and the mipmap filter from the manager.
    // Here it starts with skip 0 and no filter, so files first load exactly as stored.
    ScopedTextureManager manager;
    struct Case
    {
        const char* what;
        tf::DdsSpec spec;
        u32 format, levels;
    };
    // Makes a level of compressed data as a flat row of bytes: DXT1 blocks take 8 bytes, DXT3 and
    // DXT5 blocks 16.
    auto blocks = [](u32 count, u32 size, u8 seed) { return picture(count * size, 1, 1, seed); };
    tf::DdsSpec dxt1;
    dxt1.fourCC = "DXT1";
    dxt1.width = dxt1.height = 8;
    dxt1.mipCount = 4;
    // A block covers 4 x 4 pixels, so the 8 x 8 level has four blocks. The 4, 2 and 1 pixel levels
    // take one whole block each.
    dxt1.levels = {blocks(4, 8, 1), blocks(1, 8, 2), blocks(1, 8, 3), blocks(1, 8, 4)};
    tf::DdsSpec dxt3 = dxt1;
    dxt3.fourCC = "DXT3";
    dxt3.levels = {blocks(4, 16, 1), blocks(1, 16, 2), blocks(1, 16, 3), blocks(1, 16, 4)};
    tf::DdsSpec dxt5 = dxt3;
    dxt5.fourCC = "DXT5";
    // A mip count of 0 in the file still means one level, which the case below expects in the
    // description.
    dxt5.mipCount = 0;
    dxt5.levels = {blocks(4, 16, 5)};
    tf::DdsSpec argb;
    argb.width = 4;
    argb.height = 2;
    argb.mipCount = 3;
    // The sides shrink separately: 4 x 2, then 2 x 1, then 1 x 1 with the height held at 1.
    argb.levels = {picture(4, 2, 4, 1), picture(2, 1, 4, 2), picture(1, 1, 4, 3)};
    tf::DdsSpec rgb565;
    rgb565.bitCount = 16;
    // Masks for red, green and blue in turn; the 0 in the fourth says there is no alpha.
    rgb565.masks[0] = 0xF800, rgb565.masks[1] = 0x7E0, rgb565.masks[2] = 0x1F, rgb565.masks[3] = 0;
    rgb565.width = rgb565.height = 2;
    rgb565.levels = {picture(2, 2, 2)};
    const Case cases[] = {{"DXT1 with levels", dxt1, TF_S3TC1, 4},
                          {"DXT3 with levels", dxt3, TF_S3TC3, 4},
                          {"DXT5 without levels", dxt5, TF_S3TC5, 1},
                          {"ARGB with levels", argb, TF_ARGB_8888, 3},
                          {"RGB 565", rgb565, TF_RGB_565, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Loaded r = describeAndLoad(dds, tf::ddsFile(c.spec));
        ASSERT_TRUE(r.described);
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.levels, c.levels);
        EXPECT_EQ(r.width, c.spec.width);
        EXPECT_EQ(r.height, c.spec.height);
        ASSERT_TRUE(r.loaded);
        for (u32 l = 0; l < c.spec.levels.size(); ++l)
            EXPECT_EQ(r.level(l), c.spec.levels[l]) << "level " << l;
    }

    // One level and a filter: the texture's further levels are generated.
    manager->setMipmapFilter(RefPtr<AverageMipmapFilter>(new AverageMipmapFilter).get());
    tf::DdsSpec single = argb;
    single.mipCount = 0;
    single.levels = {picture(4, 2, 4, 1)};
    io::MemoryStream* s = streamOf(tf::ddsFile(single));
    RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
    // Three levels in the texture against one in the file: levels 1 and 2 have to come from the
    // filter.
    ASSERT_TRUE(t->create(4, 2, 3, TF_ARGB_8888));
    ASSERT_TRUE(dds.load(*s, base(t.get())));
    s->release();
    LockInfo l1;
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 1, &l1, 0));
    const Bytes& p = single.levels[0];
    // A row is 16 bytes, so offsets 0, 4, 16 and 20 are the first channel of the top left 2 x 2
    // pixels. Their values 1, 29, 113 and 141 add up to 284, and the average is 71.
    EXPECT_EQ(static_cast<u8*>(l1.bits)[0], (p[0] + p[4] + p[16] + p[20]) / 4);
}

TEST_F(TextureFiles, DdsSkipsTopLevels)
{
    ScopedTextureManager manager;
    manager->setSkipMipmaps(1);
    // 128 x 128 DXT1 with 8 levels: one level is skipped; the texture starts at 64 x 64.
    tf::DdsSpec spec;
    spec.fourCC = "DXT1";
    spec.width = spec.height = 128;
    spec.mipCount = 8;
    for (u32 l = 0; l < 8; ++l)
    {
        u32 side = std::max(1u, 128u >> l);
        // Side 64 gives 16 * 16 = 256 blocks. Side 2 would give 0 by integer division, so at least
        // one block is kept.
        u32 blocks = std::max(1u, side / 4) * std::max(1u, side / 4);
        // A seed per level makes the first bytes of the levels differ, so loading the wrong level
        // is noticed.
        spec.levels.push_back(picture(blocks * 8, 1, 1, u8(l * 3)));
    }
    // describe already reports the reduced size, and the texture is made from it. The skip count
    // therefore has to stay the same between describe and load.
    Loaded r = describeAndLoad(dds, tf::ddsFile(spec));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.width, 64u);
    EXPECT_EQ(r.levels, 7u);
    EXPECT_EQ(r.level(0), spec.levels[1]);
    EXPECT_EQ(r.level(6), spec.levels[7]); // the 1x1 level takes one 8-byte block

    // A file of width 64 is never reduced; a DXT file stops at a 4-pixel side.
    tf::DdsSpec narrow = spec;
    narrow.width = narrow.height = 64;
    narrow.mipCount = 7;
    // Dropping the 128-pixel level leaves seven, starting at 64, which matches the new mip count.
    narrow.levels.erase(narrow.levels.begin());
    EXPECT_EQ(describeAndLoad(dds, tf::ddsFile(narrow)).width, 64u);
    // Ten skips are asked for, but 128 reaches a side of 4 after five. Levels 5, 6 and 7 remain,
    // so the width is 4 and the first level loaded is the file's level 5.
    manager->setSkipMipmaps(10);
    Loaded capped = describeAndLoad(dds, tf::ddsFile(spec));
    EXPECT_EQ(capped.width, 4u);
    EXPECT_EQ(capped.levels, 3u);
    ASSERT_TRUE(capped.loaded);
    EXPECT_EQ(capped.level(0), spec.levels[5]);
}

TEST_F(TextureFiles, DdsVolumesAndRefusals)
{
    tf::DdsSpec volume;
    volume.width = volume.height = volume.depth = 2;
    volume.mipCount = 2;
    // Level 0 holds two slices of 2 x 2 pixels at 4 bytes, 32 bytes in all. Level 1 is a single
    // pixel of 4 bytes, which makes the 36 bytes compared below.
    volume.levels = {picture(2, 2, 4 * 2, 1), picture(1, 1, 4, 9)};
    io::MemoryStream* s = streamOf(tf::ddsFile(volume));
    TextureDescription* d = dds.describe(*s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getKind(), u32(IID_IVolumeTexture));
    EXPECT_EQ(d->getDepth(), 2u);
    d->release();
    RefPtr<MemoryTexture3D> v(new MemoryTexture3D);
    ASSERT_TRUE(v->create(2, 2, 2, 2, TF_ARGB_8888));
    s->seek(0, 0);
    ASSERT_TRUE(dds.load(*s, base(v.get())));
    // The memory volume keeps its levels one after another, so both are checked in one comparison.
    EXPECT_EQ(Bytes(v->getBits(), v->getBits() + 36),
              [&]
              {
                  Bytes all = volume.levels[0];
                  all.insert(all.end(), volume.levels[1].begin(), volume.levels[1].end());
                  return all;
              }());
    s->release();

    LogCapture log;
    tf::DdsSpec dxt2;
    dxt2.fourCC = "DXT2";
    dxt2.width = dxt2.height = 4;
    dxt2.levels = {picture(16, 1, 1)};
    // DXT2 is recognised when described but refused when loaded, and the log names the format.
    Loaded premultiplied = describeAndLoad(dds, tf::ddsFile(dxt2));
    EXPECT_TRUE(premultiplied.described);
    EXPECT_FALSE(premultiplied.loaded);
    EXPECT_TRUE(log.contains("DXT2"));
}

TEST_F(TextureFiles, BitmapsOf8And24And32Bits)
{
    // 3 pixels wide: 24-bit rows are padded to 12 bytes.
    Bytes pixels = picture(3, 2, 3);
    Loaded r24 = describeAndLoad(bmp, tf::bmpFile({24, 3, 2, {}, pixels}));
    ASSERT_TRUE(r24.loaded);
    EXPECT_EQ(r24.format, u32(TF_RGB_888));
    EXPECT_EQ(r24.levels, 0u);
    EXPECT_EQ(r24.level(0), pixels);

    Bytes pixels32 = picture(2, 2, 4);
    // The texture is still 24-bit: the first three bytes of each pixel are kept and the fourth is
    // dropped.
    Loaded r32 = describeAndLoad(bmp, tf::bmpFile({32, 2, 2, {}, pixels32}));
    ASSERT_TRUE(r32.loaded);
    EXPECT_EQ(r32.level(0),
              mapPixels(pixels32, 4, 3, [](const u8* in, u8* out) { std::memcpy(out, in, 3); }));

    // Three entries of four bytes, of which the fourth is not used.
    Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    Loaded r8 = describeAndLoad(bmp, tf::bmpFile({8, 3, 2, palette, {0, 1, 2, 2, 1, 0}, 6}));
    ASSERT_TRUE(r8.loaded);
    // Unlike an indexed Targa file, an 8-bit BMP loads as colours by default. The second row has
    // indices 2, 1, 0 and so gives 7, 8, 9, then 4, 5, 6, then 1, 2, 3.
    EXPECT_EQ(r8.level(0), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9, 4, 5, 6, 1, 2, 3}));

    struct Refusal
    {
        const char* what;
        Bytes file;
    };
    Bytes compressed = tf::bmpFile({24, 2, 2, {}, picture(2, 2, 3)});
    // Offset 30 is the compression field of the BMP header; a value other than 0 means the rows
    // are not plain pixels.
    compressed[30] = 1;
    // A negative height is how a BMP file marks rows stored top first.
    const Refusal refusals[] = {{"top-down rows", tf::bmpFile({24, 2, -2, {}, picture(2, 2, 3)})},
                                {"16 bits", tf::bmpFile({16, 2, 2, {}, picture(2, 2, 2)})},
                                {"compression", compressed}};
    for (const Refusal& f : refusals)
    {
        SCOPED_TRACE(f.what);
        // A fresh capture per case, so that a message from an earlier refusal cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_FALSE(describeAndLoad(bmp, f.file).described);
        EXPECT_TRUE(log.contains("BMP file refused"));
    }
}

TEST_F(TextureFiles, CubeMapTextFiles)
{
    ScopedTextureManager manager;
    tf::TgaSpec face{2, 24, 4, 4, false, "", {}, 24, picture(4, 4, 3)};
    // Only the first face exists in the manager. The description is nevertheless expected to
    // succeed, with the format and width of this face.
    manager->files["texture/px.tga"] = tf::tgaFile(face);
    // Faces count by position, not by key: an unknown key and an empty one still fill places 2 and
    // 3. The text also mixes line endings, puts blanks after an equals sign and has no newline at
    // the end.
    const std::string text =
        "[CubeMap]\r\npx=   texture/px.tga\r\nnx=b.tga\nanything=c.tga\n=d.tga\npz=e.tga\nnz=f.tga";
    Loaded r = describeAndLoad(cube, Bytes(text.begin(), text.end()));
    ASSERT_TRUE(r.described);
    EXPECT_EQ(r.kind, u32(IID_ICubeTexture));
    EXPECT_EQ(r.format, u32(TF_RGB_888));
    EXPECT_EQ(r.width, 4u);
    EXPECT_FALSE(r.loaded); // a memory texture is no cube

    std::array<std::string, 6> names;
    io::MemoryStream* s = streamOf(Bytes(text.begin(), text.end()));
    ASSERT_TRUE(CubeTextureHandler::readFaceNames(*s, names));
    s->release();
    EXPECT_EQ(names[0], "texture/px.tga");
    EXPECT_EQ(names[3], "d.tga");
    EXPECT_EQ(names[5], "f.tga");

    // In turn: a section name in the wrong case, a line without an equals sign, only two faces,
    // and a name of 5000 characters.
    const std::string refused[] = {"[cubemap]\na=1\nb=2\nc=3\nd=4\ne=5\nf=6\n",
                                   "[CubeMap]\na=1\nb=2\nc3\nd=4\ne=5\nf=6\n", "[CubeMap]\na=1\nb=2\n",
                                   "[CubeMap]\na=" + std::string(5000, 'x') + "\nb=2\nc=3\nd=4\ne=5\nf=6\n"};
    for (const std::string& bad : refused)
    {
        LogCapture log;
        io::MemoryStream* b = streamOf(Bytes(bad.begin(), bad.end()));
        EXPECT_FALSE(CubeTextureHandler::readFaceNames(*b, names));
        b->release();
        EXPECT_TRUE(log.contains("Cube map file refused"));
    }
}

TEST_F(TextureFiles, RtxVolumeDumps)
{
    RefPtr<MemoryTexture3D> v(new MemoryTexture3D);
    // Width 4, height 2, depth 2 and two levels: 16 bytes for level 0 and 2 x 1 x 1 = 2 bytes for
    // level 1.
    ASSERT_TRUE(v->create(4, 2, 2, 2, TF_L_8));
    Bytes content = picture(4 * 2 * 2 + 2, 1, 1);
    std::memcpy(v->getBits(), content.data(), content.size());
    io::MemoryStream* out = io::newMemoryStream();
    ASSERT_TRUE(rtx.save(*out, base(v.get())));
    Bytes file(out->getBuffer(), out->getBuffer() + out->getSize());
    out->release();
    // Header words, then level 0 (16 bytes in a 16-byte chunk), level 1 (2 bytes in 8).
    Bytes expected;
    // After the leading number and the format come width, height, depth and level count, each as a
    // 32-bit word: 24 bytes in all.
    for (u32 w : {500006u, u32(TF_L_8), 4u, 2u, 2u, 2u})
        tf::put32(expected, w);
    expected.insert(expected.end(), content.begin(), content.begin() + 16);
    expected.insert(expected.end(), content.begin() + 16, content.end());
    // Level 1 has 2 bytes, so 6 zero bytes fill its chunk up to 8. The whole file is 24 + 16 + 8 =
    // 48 bytes.
    expected.resize(expected.size() + 6, 0);
    EXPECT_EQ(file, expected);

    io::MemoryStream* s = streamOf(file);
    TextureDescription* d = rtx.describe(*s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getKind(), u32(IID_IVolumeTexture));
    EXPECT_EQ(d->getLevels(), 2u);
    d->release();
    RefPtr<MemoryTexture3D> back(new MemoryTexture3D);
    ASSERT_TRUE(back->create(4, 2, 2, 2, TF_L_8));
    // describe has moved the position, and load reads the header again from the start.
    s->seek(0, 0);
    ASSERT_TRUE(rtx.load(*s, base(back.get())));
    s->release();
    EXPECT_EQ(Bytes(back->getBits(), back->getBits() + content.size()), content);

    // A 2D texture is no RTX texture; a volume of another size is refused.
    RefPtr<MemoryTexture2D> flat(new MemoryTexture2D);
    ASSERT_TRUE(flat->create(4, 4, 1, TF_L_8));
    out = io::newMemoryStream();
    EXPECT_FALSE(rtx.save(*out, base(flat.get())));
    out->release();
    LogCapture log;
    RefPtr<MemoryTexture3D> other(new MemoryTexture3D);
    // Width 2 against 4 in the file; format, height, depth and level count all agree, so the
    // refusal rests on the width alone.
    ASSERT_TRUE(other->create(2, 2, 2, 2, TF_L_8));
    s = streamOf(file);
    EXPECT_FALSE(rtx.load(*s, base(other.get())));
    s->release();
    EXPECT_TRUE(log.contains("RTX file refused"));
}

// Every valid file cut short at each length, and with its size fields damaged, is refused
// with a log line and without touching memory it does not own.
TEST_F(TextureFiles, DamagedFilesAreRefused)
{
    tf::TgaSpec raw{2, 24, 4, 4, false, "", {}, 24, picture(4, 4, 3)};
    tf::TgaSpec rle = raw;
    rle.imageType = 10;
    Bytes palette(768, 7);
    tf::TgaSpec mapped{1, 8, 4, 4, false, "", palette, 24, picture(4, 4, 1)};
    tf::DdsSpec dxt;
    dxt.fourCC = "DXT1";
    dxt.width = dxt.height = 8;
    dxt.mipCount = 2;
    // 8 x 8 pixels take four blocks of 8 bytes, and the 4 x 4 level takes one.
    dxt.levels = {picture(32, 1, 1), picture(8, 1, 1)};
    Bytes rtxFile;
    for (u32 w : {500006u, u32(TF_L_8), 2u, 2u, 2u, 1u})
        tf::put32(rtxFile, w);
    // One level of 2 x 2 x 2 pixels at one byte fills a chunk of 8 exactly, so there is no
    // padding.
    rtxFile.resize(rtxFile.size() + 8, 3);
    struct Kind
    {
        const char* what;
        ITextureHandler* handler;
        Bytes file;
        const char* refusal;
    };
    const Kind kinds[] = {{"raw Targa", &targa, tf::tgaFile(raw), "Targa file refused"},
                          {"run-length Targa", &targa, tf::tgaFile(rle), "Targa file refused"},
                          {"colour-mapped Targa", &targa, tf::tgaFile(mapped), "Targa file refused"},
                          {"DDS", &dds, tf::ddsFile(dxt), "DDS file refused"},
                          {"BMP", &bmp, tf::bmpFile({24, 4, 4, {}, picture(4, 4, 3)}), "BMP file refused"},
                          {"RTX", &rtx, rtxFile, "RTX file refused"}};
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.what);
        // The intact file has to load first, or the refusals below would prove nothing. File byte
        // 2 equal to 1 marks the colour-mapped Targa, which is loaded as RGB. RTX is exempt
        // because describeAndLoad only makes 2D textures.
        ASSERT_TRUE(
            describeAndLoad(*k.handler, k.file, k.handler == &targa && k.file[2] == 1 ? u32(TF_RGB_888) : 0u)
                .loaded ||
            k.handler == &rtx);
        // Cuts run from an empty file to one that lacks only its last byte, so each header field
        // and each data block is broken off somewhere.
        for (size_t cut = 0; cut < k.file.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            LogCapture log;
            Bytes shortened(k.file.begin(), k.file.begin() + cut);
            // Into a texture of the full file's size, so that only the data is missing.
            RefPtr<MemoryTexture2D> t2(new MemoryTexture2D);
            RefPtr<MemoryTexture3D> t3(new MemoryTexture3D);
            // The DDS file is 8 x 8 and the Targa and BMP files are 4 x 4.
            const u32 side = k.handler == &dds ? 8 : 4;
            ASSERT_TRUE(t2->create(side, side, 2, k.handler == &dds ? TF_S3TC1 : TF_RGB_888));
            ASSERT_TRUE(t3->create(2, 2, 2, 1, TF_L_8));
            io::MemoryStream* s = streamOf(shortened);
            IBase* target = k.handler == &rtx ? base(t3.get()) : base(t2.get());
            // load is called without describe, so it has to find the missing data by itself.
            EXPECT_FALSE(k.handler->load(*s, target));
            s->release();
            EXPECT_TRUE(log.contains(k.refusal));
        }
    }

    // Sizes far beyond the file or the texture.
    struct Damage
    {
        const char* what;
        ITextureHandler* handler;
        Bytes file;
    };
    Bytes wideTga = tf::tgaFile(raw);
    // Bytes 12 and 13 are the width, low byte first: 0x7FFF is 32767 pixels.
    wideTga[12] = 0xFF, wideTga[13] = 0x7F;
    Bytes negativeTga = tf::tgaFile(raw);
    // Sets the high byte of the height: 4 becomes 0x8004, which is 32772 unsigned and negative as
    // a signed 16-bit value.
    negativeTga[15] = 0x80;
    Bytes badType = tf::tgaFile(raw);
    badType[2] = 4;
    Bytes badDepth = tf::tgaFile(raw);
    badDepth[16] = 12;
    Bytes hugeDds = tf::ddsFile(dxt);
    // In a DDS file the height is at offset 12, the width at 16 and the format code at 84, counted
    // from the start of the file.
    tf::set32(hugeDds, 16, 0x7FFFFFFF);
    Bytes zeroDds = tf::ddsFile(dxt);
    tf::set32(zeroDds, 12, 0);
    Bytes unknownDds = tf::ddsFile(dxt);
    tf::set32(unknownDds, 84, 0x41414141);
    Bytes hugeBmp = tf::bmpFile({24, 4, 4, {}, picture(4, 4, 3)});
    tf::set32(hugeBmp, 18, 0x7FFFFFFF);
    Bytes overlapBmp = tf::bmpFile({24, 4, 4, {}, picture(4, 4, 3)});
    // The pixel data would begin at byte 20, inside the headers, which take up the first 54 bytes.
    tf::set32(overlapBmp, 10, 20);
    Bytes hugeRtx = rtxFile;
    // The width is the third word. 0x40000000 * 2 * 2 is exactly 2 to the power 32, so a size
    // computed in 32 bits would wrap to 0 and seem to fit.
    tf::set32(hugeRtx, 8, 0x40000000);
    Bytes levelsRtx = rtxFile;
    // The last header word is the level count; a 2 x 2 x 2 volume comes down to one pixel after
    // two levels.
    tf::set32(levelsRtx, 20, 40);
    const Damage damages[] = {{"Targa width", &targa, wideTga},      {"Targa height", &targa, negativeTga},
                              {"Targa type", &targa, badType},       {"Targa depth", &targa, badDepth},
                              {"DDS width", &dds, hugeDds},          {"DDS height", &dds, zeroDds},
                              {"DDS format", &dds, unknownDds},      {"BMP width", &bmp, hugeBmp},
                              {"BMP data offset", &bmp, overlapBmp}, {"RTX width", &rtx, hugeRtx},
                              {"RTX levels", &rtx, levelsRtx}};
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.what);
        LogCapture log;
        io::MemoryStream* s = streamOf(d.file);
        TextureDescription* description = d.handler->describe(*s);
        // A check that does not end the test, so an unexpected description is still released on
        // the next line.
        EXPECT_EQ(description, nullptr);
        if (description) description->release();
        s->seek(0, 0);
        RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
        ASSERT_TRUE(t->create(4, 4, 1, TF_RGB_888));
        EXPECT_FALSE(d.handler->load(*s, base(t.get())));
        s->release();
        // These cases only ask for some message, since the wording may depend on which field is
        // refused.
        EXPECT_FALSE(log.texts().empty());
    }

    // A run that passes the last pixel is clipped there.
    Bytes overrun = tf::tgaFile({11, 8, 2, 2, true, "", {}, 24, {0x10, 0x20, 0x30, 0x40}});
    // Keeps only the 18 header bytes; the encoded pixels are replaced by a single run.
    overrun.resize(18);
    // The high bit of 0xFF marks a run and the low seven bits hold its length minus one: 127 + 1 =
    // 128. The image has only four pixels, so the other 124 are dropped and the file still loads.
    overrun.insert(overrun.end(), {0xFF, 0x42}); // a run of 128 grey pixels
    Loaded clipped = describeAndLoad(targa, overrun);
    ASSERT_TRUE(clipped.loaded);
    EXPECT_EQ(clipped.level(0), (Bytes{0x42, 0x42, 0x42, 0x42}));
}
} // namespace vesk::tyr3::rend::test
