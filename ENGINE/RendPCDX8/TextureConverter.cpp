/*
 * Converts a rectangle of pixels from one texture format to another on the CPU.
 * convertTexturePixels packs its arguments into a TextureConversion and hands it to convert, which
 * tries a plain copy first, then block decoding for the two DXT sources, then conversion row by
 * row. canConvert names the accepted pairs while convertRow and decodeBlocks hold the pixel rules,
 * so a new pair needs changes on both sides. No state is kept between calls; results go straight
 * into the caller's destination memory.
 */
#include "ENGINE/RendPCDX8/TextureConverter.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/ByteOrder.h"

#include <cstring>

namespace vesk::tyr3::rend
{
namespace
{
bool isWideArgb(u32 format)
{
    return format == TF_ARGB_8888 || format == TF_XRGB_8888;
}

// One row of width pixels; false for a pair without a rule.
bool convertRow(u32 from, const u8* s, u32 to, u8* d, u32 width)
{
    switch (from)
    {
    case TF_RGB_565:
        if (to == TF_RGB_565)
        {
            std::memcpy(d, s, size_t(width) * 2);
            return true;
        }
        if (to != TF_RGB_888 && !isWideArgb(to)) return false;
        for (u32 x = 0; x < width; ++x, s += 2)
        {
            u16 w = readLE16(s);
            // Channels move to the top of their byte and the low bits stay 0, so white 0xFFFF
            // becomes 0xF8, 0xFC, 0xF8. The u8 cast drops the green bits that share the low byte
            // with blue.
            u8 b = u8(s[0] << 3), g = u8((w >> 3) & 0xFC), r = u8(s[1] & 0xF8);
            if (to == TF_RGB_888)
            {
                d[0] = b, d[1] = g, d[2] = r;
                d += 3;
            }
            else
            {
                d[0] = b, d[1] = g, d[2] = r, d[3] = 0xFF;
                d += 4;
            }
        }
        return true;
    case TF_RGB_888:
        if (to == TF_RGB_888)
        {
            std::memcpy(d, s, size_t(width) * 3);
            return true;
        }
        for (u32 x = 0; x < width; ++x, s += 3)
            switch (to)
            {
            case TF_ARGB_8888:
            case TF_XRGB_8888:
                // The 24-bit source holds blue, green, red in that byte order; the missing alpha
                // is filled in as opaque.
                writeLE32(d, 0xFF000000u | u32(s[2]) << 16 | u32(s[1]) << 8 | s[0]);
                d += 4;
                break;
            case TF_RGB_565:
                // Low bits are cut, not rounded: red 200, green 100, blue 50 become 25, 25, 6,
                // packed as 0xCB26.
                writeLE16(d, u32(s[2] >> 3) << 11 | u32(s[1] >> 2) << 5 | u32(s[0] >> 3));
                d += 2;
                break;
            case TF_RGB_555:
                writeLE16(d, u32(s[2] >> 3) << 10 | u32(s[1] >> 3) << 5 | u32(s[0] >> 3));
                d += 2;
                break;
            default:
                return false;
            }
        return true;
    case TF_ARGB_8888:
    case TF_XRGB_8888:
        for (u32 x = 0; x < width; ++x, s += 4)
            switch (to)
            {
            case TF_ARGB_8888:
            case TF_XRGB_8888:
                // The fourth byte is copied as it is, also when either side is the X format.
                std::memcpy(d, s, 4);
                d += 4;
                break;
            case TF_ARGB_4444:
                writeLE16(d,
                          u32(s[3] >> 4) << 12 | u32(s[2] >> 4) << 8 | u32(s[1] >> 4) << 4 | u32(s[0] >> 4));
                d += 2;
                break;
            case TF_ARGB_1555:
                // One bit of alpha remains: 127 gives 0, 128 gives 1.
                writeLE16(d,
                          u32(s[3] >> 7) << 15 | u32(s[2] >> 3) << 10 | u32(s[1] >> 3) << 5 | u32(s[0] >> 3));
                d += 2;
                break;
            case TF_RGB_888:
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                d += 3;
                break;
            case TF_RGB_565: // alpha dropped: a 16-bit device format for a 32-bit lock
                writeLE16(d, u32(s[2] >> 3) << 11 | u32(s[1] >> 2) << 5 | u32(s[0] >> 3));
                d += 2;
                break;
            default:
                return false;
            }
        return true;
    case TF_L_8:
        if (to == TF_P_8 || to == TF_A_8)
        {
            // These formats all take one byte per pixel, so the values carry over unchanged.
            std::memcpy(d, s, width);
            return true;
        }
        for (u32 x = 0; x < width; ++x, ++s)
            switch (to)
            {
            case TF_ARGB_8888:
                // The luminance goes into alpha too: 0x80 becomes 0x80808080.
                d[0] = d[1] = d[2] = d[3] = *s;
                d += 4;
                break;
            case TF_RGB_565:
                writeLE16(d, u32(*s >> 3) << 11 | u32(*s >> 2) << 5 | u32(*s >> 3));
                d += 2;
                break;
            default:
                return false;
            }
        return true;
    case TF_A_8:
        if (to == TF_P_8 || to == TF_L_8)
        {
            std::memcpy(d, s, width);
            return true;
        }
        for (u32 x = 0; x < width; ++x, ++s)
            switch (to)
            {
            case TF_ARGB_8888:
                // An alpha-only pixel becomes white with that alpha: 0x80 gives 0x80FFFFFF.
                writeLE32(d, u32(*s) << 24 | 0xFFFFFFu);
                d += 4;
                break;
            case TF_ARGB_4444:
                // Only the upper four alpha bits survive, since the OR covers the lower four with
                // the white colour bits: 0xA5 gives 0xAFFF.
                writeLE16(d, u32(*s) << 8 | 0x0FFFu);
                d += 2;
                break;
            default:
                return false;
            }
        return true;
    default:
        return false;
    }
}

// Channels are 0 to 255 but held as u32, so the weighted sums in decodeColourBlock do not
// overflow.
struct BlockColour
{
    u32 r, g, b;
};

BlockColour expand565(u32 c)
{
    // Expands as convertRow does for 565 sources, low bits 0: a full 5-bit channel gives 248, full
    // green 252.
    return {((c >> 11) << 3) & 0xFF, (((c >> 5) & 63) << 2) & 0xFF, ((c & 31) << 3) & 0xFF};
}

// Decodes the colour half of a DXT block (8 bytes) into 16 colours, row-major.
void decodeColourBlock(const u8* block, BlockColour out[16])
{
    u32 c0 = readLE16(block), c1 = readLE16(block + 2), indices = readLE32(block + 4);
    BlockColour palette[4] = {expand565(c0), expand565(c1), {}, {}};
    // The order of the two raw 16-bit end colours selects the palette: the first one larger means
    // two blends at one and two thirds, otherwise there is one midpoint and black.
    if (c0 > c1)
    {
        // Integer division cuts the fraction: ends of 248 and 0 give 165 here and 82 for the next
        // entry.
        palette[2] = {(2 * palette[0].r + palette[1].r) / 3, (2 * palette[0].g + palette[1].g) / 3,
                      (2 * palette[0].b + palette[1].b) / 3};
        palette[3] = {(palette[0].r + 2 * palette[1].r) / 3, (palette[0].g + 2 * palette[1].g) / 3,
                      (palette[0].b + 2 * palette[1].b) / 3};
    }
    else
    {
        palette[2] = {(palette[0].r + palette[1].r) / 2, (palette[0].g + palette[1].g) / 2,
                      (palette[0].b + palette[1].b) / 2};
        palette[3] = {0, 0, 0};
    }
    // Two index bits per pixel, the first pixel lowest: pixel 5, the second in the second row,
    // uses bits 10 and 11.
    for (u32 i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

void writeDecodedPixel(u32 to, u8* d, const BlockColour& c, u32 alpha)
{
    // No format is refused here; whatever is not listed is written as 565, so convert has to check
    // the destination before decoding.
    switch (to)
    {
    case TF_RGB_888:
        d[0] = u8(c.b), d[1] = u8(c.g), d[2] = u8(c.r);
        break;
    case TF_ARGB_8888:
        d[0] = u8(c.b), d[1] = u8(c.g), d[2] = u8(c.r), d[3] = u8(alpha);
        break;
    default: // TF_RGB_565
        writeLE16(d, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        break;
    }
}

// DXT1 and DXT3 sources. Blocks past the right or bottom edge of a level smaller than a
// block are clipped, so that 1x1 and 2x2 levels decode too.
bool decodeBlocks(const TextureConversion& c, bool withAlpha)
{
    const u32 w = u32(c.width), h = u32(c.height);
    // Rounded up so that a partial block counts: a width of 2 needs one block, a width of 5 needs
    // two.
    const u32 blocksWide = (w + 3) / 4, blocksHigh = (h + 3) / 4;
    const u32 bytesPerPixel = c.destinationFormat == TF_RGB_888   ? 3
                              : c.destinationFormat == TF_RGB_565 ? 2
                                                                  : 4;
    const u32 blockBytes = withAlpha ? 16 : 8;
    auto* dst = static_cast<u8*>(c.destinationBits);
    // Clears the padding behind each row as well, so the destination must span pitch times height
    // bytes.
    std::memset(dst, 0, size_t(c.destinationPitch) * h);
    const auto* src = static_cast<const u8*>(c.sourceBits);
    // Source blocks lie one after the other without padding, and src moves a whole block on even
    // when part of it is clipped.
    for (u32 by = 0; by < blocksHigh; ++by)
        for (u32 bx = 0; bx < blocksWide; ++bx, src += blockBytes)
        {
            BlockColour colours[16];
            // In a DXT3 block the 8 alpha bytes come before the colour half.
            decodeColourBlock(withAlpha ? src + 8 : src, colours);
            u64 alphaBits = withAlpha ? u64(readLE32(src)) | u64(readLE32(src + 4)) << 32 : 0;
            // The second condition of each loop does the clipping: with a width of 5 the second
            // block writes only its first column.
            for (u32 y = 0; y < 4 && by * 4 + y < h; ++y)
                for (u32 x = 0; x < 4 && bx * 4 + x < w; ++x)
                {
                    u32 i = 4 * y + x;
                    // Each pixel has 4 alpha bits, pixel 0 lowest. They move to the upper half of
                    // the byte, so 8 becomes 128; DXT1 pixels get 255.
                    u32 alpha = withAlpha ? u32((alphaBits >> (4 * i)) & 15) << 4 : 0xFF;
                    writeDecodedPixel(c.destinationFormat,
                                      dst + size_t(by * 4 + y) * u32(c.destinationPitch) +
                                          (bx * 4 + x) * bytesPerPixel,
                                      colours[i], alpha);
                }
        }
    return true;
}
} // namespace

IBase* TextureConverter::queryInterface(u32 id)
{
    return id == IBase::IID || id == ITextureConverter::IID ? this : nullptr;
}

bool TextureConverter::canConvert(u32 from, u32 to)
{
    // Identical formats are listed only where a row rule or the 32-bit copy handles them. L_8 to
    // L_8, for one, works in convert only through the plain copy with equal pitches.
    switch (from)
    {
    case TF_RGB_565:
        return to == TF_RGB_565 || to == TF_RGB_888 || to == TF_ARGB_8888 || to == TF_XRGB_8888;
    case TF_RGB_888:
        return to == TF_RGB_888 || to == TF_ARGB_8888 || to == TF_XRGB_8888 || to == TF_RGB_565 ||
               to == TF_RGB_555;
    case TF_ARGB_8888:
    case TF_XRGB_8888:
        return to == TF_ARGB_8888 || to == TF_ARGB_4444 || to == TF_ARGB_1555 || to == TF_RGB_888 ||
               to == TF_RGB_565;
    case TF_L_8:
        return to == TF_ARGB_8888 || to == TF_RGB_565 || to == TF_P_8 || to == TF_A_8;
    case TF_A_8:
        return to == TF_ARGB_8888 || to == TF_ARGB_4444 || to == TF_P_8 || to == TF_L_8;
    case TF_S3TC1:
        return to == TF_RGB_888 || to == TF_ARGB_8888 || to == TF_RGB_565;
    case TF_S3TC3:
        return to == TF_ARGB_8888;
    default:
        return false;
    }
}

bool TextureConverter::convert(TextureConversion* c)
{
    if (!c || c->width <= 0 || c->height <= 0 || !c->sourceBits || !c->destinationBits) return false;
    if (isCompressedTextureFormat(c->destinationFormat)) c->rowPath = 0;
    // The whole block is copied at once, padding included, which is right only when both sides
    // have the same pitch.
    if (c->sourceFormat == c->destinationFormat && c->sourcePitch == c->destinationPitch && c->rowPath == 0)
    {
        std::memcpy(c->destinationBits, c->sourceBits, size_t(c->sourcePitch) * u32(c->height));
        return true;
    }
    if (c->sourceFormat == TF_S3TC1)
    {
        // The source pitch counts blocks per row.
        if (c->sourcePitch != (c->width + 3) / 4 || !canConvert(TF_S3TC1, c->destinationFormat)) return false;
        // decodeBlocks assumes 4 bytes per pixel for any destination it does not know, so the
        // format test above must come first.
        return decodeBlocks(*c, false);
    }
    if (c->sourceFormat == TF_S3TC3)
    {
        if (c->destinationFormat != TF_ARGB_8888) return false;
        return decodeBlocks(*c, true);
    }
    // canConvert does not list the X format as a destination for 32-bit sources, yet convertRow
    // can write it, so that pair is let through here.
    if (!canConvert(c->sourceFormat, c->destinationFormat) &&
        !(isWideArgb(c->sourceFormat) && c->destinationFormat == TF_XRGB_8888))
        return false;
    const auto* s = static_cast<const u8*>(c->sourceBits);
    auto* d = static_cast<u8*>(c->destinationBits);
    // Source and destination advance by their own pitches, so the two paddings may differ.
    for (i32 y = 0; y < c->height; ++y, s += c->sourcePitch, d += c->destinationPitch)
        if (!convertRow(c->sourceFormat, s, c->destinationFormat, d, u32(c->width))) return false;
    return true;
}

bool convertTexturePixels(ITextureConverter& converter, u32 width, u32 height, u32 sourceFormat,
                          const void* source, i32 sourcePitch, u32 destinationFormat, void* destination,
                          i32 destinationPitch)
{
    TextureConversion c;
    c.width = i32(width);
    c.height = i32(height);
    c.sourceFormat = sourceFormat;
    // A DXT source's pitch is given in blocks per row.
    c.sourcePitch = isCompressedTextureFormat(sourceFormat) ? i32((width + 3) / 4) : sourcePitch;
    c.sourceBits = source;
    c.destinationFormat = destinationFormat;
    c.destinationPitch = destinationPitch;
    c.destinationBits = destination;
    // Compares the pitches as passed in, not the block count stored above for a DXT source.
    // Pitches of 1024 and 1280 set it, which rules out the plain copy.
    c.rowPath = sourcePitch != destinationPitch ? 1 : 0;
    return converter.convert(&c);
}
} // namespace vesk::tyr3::rend
