/*
 * Describes pixel formats and converts between them and 32-bit ARGB texels with alpha in the top
 * byte. formatInfo() holds the sizes and kinds that the pitch, row and byte calculations build on.
 * decodeImage() is the general way in: it passes compressed formats to decompressDxt(), which
 * works in blocks of 4x4 texels, and the others line by line to decodeRow(). encodeRow() goes the
 * other way for uncompressed colour formats without a palette. No state is kept between calls, and
 * the caller supplies buffers large enough for the size and pitch it passes.
 */
#include "platform/d3d8/Formats.h"

#include <cstring>

namespace platform::d3d8
{

// A format without a case comes back with the defaults of FormatInfo; callers test known before
// they rely on the sizes. A new format needs its entry here and, to be converted, a case in the
// row functions too.
FormatInfo formatInfo(Format format)
{
    FormatInfo info;
    auto plain = [&](uint32_t bytes)
    {
        info.known = true;
        info.bytesPerPixel = bytes;
    };
    switch (format)
    {
    case FmtR8G8B8:
        plain(3);
        break;
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
        plain(4);
        break;
    case FmtR5G6B5:
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
    case FmtA4R4G4B4:
    case FmtX4R4G4B4:
    case FmtA8L8:
        plain(2);
        break;
    case FmtA8:
    case FmtL8:
    case FmtP8:
    case FmtA4L4:
    case FmtR3G3B2:
        plain(1);
        break;
    case FmtDXT1:
        // Compressed formats are sized per block of 4x4 texels: 8 bytes of colour here, and 8 more
        // for alpha in the formats below.
        info.known = info.compressed = true;
        info.bytesPerBlock = 8;
        break;
    case FmtDXT2:
    case FmtDXT3:
    case FmtDXT4:
    case FmtDXT5:
        info.known = info.compressed = true;
        info.bytesPerBlock = 16;
        break;
    // Depth formats have a size like the others, and the depth mark is what keeps
    // isTextureFormat() from accepting them.
    case FmtD16:
    case FmtD16Lockable:
        plain(2);
        info.depth = true;
        break;
    case FmtD24S8:
    case FmtD24X8:
    case FmtD32:
        plain(4);
        info.depth = true;
        break;
    default:
        break;
    }
    return info;
}

// Bytes from one row to the next, without padding. For compressed formats a row is a row of
// blocks, rounded up: a DXT1 width of 10 takes 3 blocks, 24 bytes, while R5G6B5 takes 20.
uint32_t formatPitch(Format format, uint32_t width)
{
    FormatInfo info = formatInfo(format);
    if (info.compressed) return ((width + 3) / 4) * info.bytesPerBlock;
    return width * info.bytesPerPixel;
}

// Counts rows as formatPitch() does, so the two multiply to the level's size. A height of 10 is 3
// rows of blocks when compressed.
uint32_t formatRows(Format format, uint32_t height)
{
    return formatInfo(format).compressed ? (height + 3) / 4 : height;
}

uint64_t formatLevelBytes(Format format, uint32_t width, uint32_t height)
{
    if (!formatInfo(format).known) return 0;
    // The product is formed in 64 bits so that a size past 32 bits is noticed and turned into 0,
    // the same answer as for an unknown format.
    uint64_t bytes = uint64_t(formatPitch(format, width)) * formatRows(format, height);
    return bytes > 0xFFFFFFFFull ? 0 : bytes;
}

bool isTextureFormat(Format format)
{
    FormatInfo info = formatInfo(format);
    return info.known && !info.depth;
}

bool isRenderTargetFormat(Format format)
{
    // Narrower than isTextureFormat(): 24-bit, luminance, alpha, palette and compressed formats
    // can be textures but not targets.
    switch (format)
    {
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
    case FmtR5G6B5:
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
    case FmtA4R4G4B4:
    case FmtX4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool isDepthFormat(Format format)
{
    return formatInfo(format).depth;
}

namespace
{

// The channels are not masked; a value above 255 would spill into the channel above it.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
// Repeating the top bits at the bottom stretches the range to its full width: 31 becomes 255 and
// 16 becomes 132, where a plain shift would stop at 248.
inline uint32_t expand5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}
// The same for six bits: 63 becomes 255 and 32 becomes 130.
inline uint32_t expand6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}
// Put together byte by byte, so the result depends neither on the processor's byte order nor on
// the alignment of the pointer.
inline uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline void write16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void write32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// The weights add up to 256, so the shift divides by their sum, and 128 rounds. White stays 255
// and pure red gives 77.
inline uint32_t luminance(uint32_t c)
{
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

} // namespace

bool decodeRow(Format format, const uint8_t* src, uint32_t width, uint32_t* out, const PaletteEntry* palette)
{
    // The 32-bit formats first, outside the per-texel switch.
    if (format == FmtA8R8G8B8 || format == FmtX8R8G8B8)
    {
        // The X format's top byte carries no alpha, so it is forced to opaque; for the A format
        // the mask of 0 changes nothing.
        const uint32_t alpha = format == FmtX8R8G8B8 ? 0xFF000000u : 0u;
        for (uint32_t x = 0; x < width; ++x)
            out[x] = read32(src + x * 4) | alpha;
        return true;
    }
    for (uint32_t x = 0; x < width; ++x)
    {
        uint32_t v;
        switch (format)
        {
        case FmtR8G8B8:
            // Texels are stored blue first, hence the reversed indices.
            v = argb(255, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
            break;
        case FmtA8R8G8B8:
            v = read32(src + x * 4);
            break;
        case FmtX8R8G8B8:
            v = read32(src + x * 4) | 0xFF000000u;
            break;
        case FmtR5G6B5:
        {
            uint32_t p = read16(src + x * 2);
            v = argb(255, expand5(p >> 11), expand6((p >> 5) & 63), expand5(p & 31));
            break;
        }
        case FmtX1R5G5B5:
        case FmtA1R5G5B5:
        {
            uint32_t p = read16(src + x * 2);
            // One bit of alpha becomes 0 or 255; the X format ignores the bit and is opaque.
            uint32_t a = (format == FmtX1R5G5B5 || (p & 0x8000)) ? 255 : 0;
            v = argb(a, expand5((p >> 10) & 31), expand5((p >> 5) & 31), expand5(p & 31));
            break;
        }
        case FmtA4R4G4B4:
        case FmtX4R4G4B4:
        {
            uint32_t p = read16(src + x * 2);
            // Multiplying by 17 repeats the four bits: 15 becomes 255 and 8 becomes 136.
            uint32_t a = format == FmtX4R4G4B4 ? 255 : (p >> 12) * 17;
            v = argb(a, ((p >> 8) & 15) * 17, ((p >> 4) & 15) * 17, (p & 15) * 17);
            break;
        }
        case FmtA8L8:
        {
            uint32_t p = read16(src + x * 2);
            v = argb(p >> 8, p & 0xFF, p & 0xFF, p & 0xFF);
            break;
        }
        case FmtA8:
            // An alpha-only texel decodes with black colour.
            v = argb(src[x], 0, 0, 0);
            break;
        case FmtL8:
            v = argb(255, src[x], src[x], src[x]);
            break;
        case FmtA4L4:
        {
            uint32_t l = (src[x] & 15) * 17;
            v = argb((src[x] >> 4) * 17, l, l, l);
            break;
        }
        case FmtR3G3B2:
        {
            uint32_t p = src[x];
            // Three bits are scaled by 255 / 7, multiplying first to keep precision: 4 gives 145.
            // Two bits need just a factor of 85, as 3 * 85 is 255.
            v = argb(255, ((p >> 5) & 7) * 255 / 7, ((p >> 2) & 7) * 255 / 7, (p & 3) * 85);
            break;
        }
        case FmtP8:
        {
            // Without a palette the indices cannot be looked up and the row comes out opaque
            // black, still as a success. With one, the flags byte of the entry serves as alpha.
            if (!palette)
            {
                v = 0xFF000000u;
            }
            else
            {
                const PaletteEntry& e = palette[src[x]];
                v = argb(e.flags, e.red, e.green, e.blue);
            }
            break;
        }
        default:
            return false;
        }
        out[x] = v;
    }
    return true;
}

// The inverse of decodeRow(), dropping low bits without rounding or dithering. Values that came
// from the same colour format survive the round trip: 16 in five bits decodes to 132, and 132 >> 3
// is 16 again.
bool encodeRow(Format format, const uint32_t* in, uint32_t width, uint8_t* dst)
{
    for (uint32_t x = 0; x < width; ++x)
    {
        uint32_t c = in[x];
        uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        switch (format)
        {
        case FmtR8G8B8:
            dst[x * 3] = uint8_t(b);
            dst[x * 3 + 1] = uint8_t(g);
            dst[x * 3 + 2] = uint8_t(r);
            break;
        case FmtA8R8G8B8:
            write32(dst + x * 4, c);
            break;
        case FmtX8R8G8B8:
            write32(dst + x * 4, c | 0xFF000000u);
            break;
        case FmtR5G6B5:
            write16(dst + x * 2, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            break;
        case FmtX1R5G5B5:
        case FmtA1R5G5B5:
        {
            // A single bit of alpha is set from 128 upwards, and for the X format regardless of
            // the input.
            uint32_t top = (format == FmtX1R5G5B5 || a >= 128) ? 0x8000 : 0;
            write16(dst + x * 2, top | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        }
        case FmtA4R4G4B4:
        case FmtX4R4G4B4:
        {
            uint32_t a4 = format == FmtX4R4G4B4 ? 15 : a >> 4;
            write16(dst + x * 2, (a4 << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            break;
        }
        case FmtA8L8:
            // Colour is reduced to its weighted brightness, so the hue is lost.
            write16(dst + x * 2, (a << 8) | luminance(c));
            break;
        case FmtA8:
            dst[x] = uint8_t(a);
            break;
        case FmtL8:
            dst[x] = uint8_t(luminance(c));
            break;
        case FmtA4L4:
            dst[x] = uint8_t(((a >> 4) << 4) | (luminance(c) >> 4));
            break;
        case FmtR3G3B2:
            dst[x] = uint8_t(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6));
            break;
        // Palette, compressed and depth formats cannot be written here.
        default:
            return false;
        }
    }
    return true;
}

namespace
{

// Colour part of a DXT block: four ARGB colours and the 2-bit indices.
void dxtColors(const uint8_t* block, bool allowTransparent, uint32_t colors[4])
{
    uint32_t c0 = read16(block), c1 = read16(block + 2);
    uint32_t r0 = expand5(c0 >> 11), g0 = expand6((c0 >> 5) & 63), b0 = expand5(c0 & 31);
    uint32_t r1 = expand5(c1 >> 11), g1 = expand6((c1 >> 5) & 63), b1 = expand5(c1 & 31);
    colors[0] = argb(255, r0, g0, b0);
    colors[1] = argb(255, r1, g1, b1);
    // The order of the two stored 16-bit colours selects the mode. If the first is larger, or the
    // format has its own alpha, two colours are blended in thirds: red 255 and 0 give 170 and 85.
    if (c0 > c1 || !allowTransparent)
    {
        colors[2] = argb(255, (2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
        colors[3] = argb(255, (r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
    }
    else
    {
        // Otherwise there is one colour halfway between, and index 3 means transparent black.
        colors[2] = argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colors[3] = 0;
    }
}

void decodeDxtBlock(Format format, const uint8_t* block, uint32_t out[16])
{
    // In DXT2 to DXT5 the first 8 bytes hold alpha and the colour part follows. DXT1 has the
    // colour part alone, and it alone may use the transparent mode.
    const uint8_t* colorBlock = format == FmtDXT1 ? block : block + 8;
    uint32_t colors[4];
    dxtColors(colorBlock, format == FmtDXT1, colors);
    // Two bits per texel, row by row with the first texel in the lowest bits; texel 5 uses bits 10
    // and 11.
    uint32_t indices = read32(colorBlock + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = colors[(indices >> (2 * i)) & 3];
    if (format == FmtDXT2 || format == FmtDXT3)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Explicit alpha, four bits per texel with the even texel in the low half. Texel 5 is
            // the high half of byte 2, and a value of 8 becomes 136.
            uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i] = (out[i] & 0x00FFFFFFu) | ((a * 17) << 24);
        }
    }
    else if (format == FmtDXT4 || format == FmtDXT5)
    {
        uint32_t a[8];
        a[0] = block[0];
        a[1] = block[1];
        // Here too the order of the end values selects the mode. With 70 and 0, six steps between
        // them are filled in: 60, 50, 40, 30, 20 and 10.
        if (a[0] > a[1])
        {
            for (int i = 1; i < 7; ++i)
                a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
        }
        else
        {
            // In the other order there are four steps, 10 to 40 for the ends 0 and 50, and the
            // last two places are fixed at 0 and 255.
            for (int i = 1; i < 5; ++i)
                a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
            a[6] = 0;
            a[7] = 255;
        }
        // The sixteen 3-bit indices fill 48 bits and cross byte borders (texel 5 takes bits 15 to
        // 17), so the six bytes are joined into one number first.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
        {
            uint32_t index = uint32_t(bits >> (3 * i)) & 7;
            out[i] = (out[i] & 0x00FFFFFFu) | (a[index] << 24);
        }
    }
}

} // namespace

bool decompressDxt(Format format, const uint8_t* blocks, uint32_t pitch, uint32_t width, uint32_t height,
                   uint32_t* out)
{
    // The pitch is the distance between rows of blocks, not of texels; the output is packed at
    // width texels per line.
    FormatInfo info = formatInfo(format);
    if (!info.compressed) return false;
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
    {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx)
        {
            uint32_t texels[16];
            decodeDxtBlock(format, blocks + size_t(by) * pitch + size_t(bx) * info.bytesPerBlock, texels);
            for (uint32_t y = 0; y < 4; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    uint32_t px = bx * 4 + x, py = by * 4 + y;
                    // Blocks at the right and bottom edges may reach past the image. For 10x6
                    // texels there are 3x2 blocks, and the last column keeps 2 of its 4 texels per
                    // line; the rest must not be written.
                    if (px < width && py < height) out[size_t(py) * width + px] = texels[y * 4 + x];
                }
            }
        }
    }
    return true;
}

bool decodeImage(Format format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                 uint32_t* out, const PaletteEntry* palette)
{
    if (formatInfo(format).compressed) return decompressDxt(format, src, pitch, width, height, out);
    for (uint32_t y = 0; y < height; ++y)
    {
        // The format is the same for each row, so an unsupported one is refused on the first,
        // before anything is written.
        if (!decodeRow(format, src + size_t(y) * pitch, width, out + size_t(y) * width, palette))
            return false;
    }
    return true;
}

} // namespace platform::d3d8
