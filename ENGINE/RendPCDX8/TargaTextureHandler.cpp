/*
 * Decodes Targa pictures into locked 2D textures and writes textures back as uncompressed Targa.
 * Both describe and load parse the header through readHeader, so each needs the stream at the
 * start of the file; readHeader leaves it at the colour map of a colour-mapped file, or else at
 * the pixels. The pixel readers place rows through TargaTarget, which hides the file's row order,
 * and so serve both a temporary index buffer and texture memory. Refusals go through
 * texturefile::refuse, whose result is handed on as the failure.
 */
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"

#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/ByteOrder.h"
#include "io/Stream.h"

#include <cstring>
#include <vector>

namespace vesk::tyr3::rend
{
namespace
{
constexpr const char* targaWhat = "Targa file refused";

// Where decoded rows go: row 0 is the top row of the picture.
struct TargaTarget
{
    u8* bits;
    u32 pitch;
    u32 width, height, bytesPerPixel;
    bool topDown; // the file stores the top row first
    // In a bottom-up file of height 4, file row 0 lands in target row 3 and file row 3 in target
    // row 0. The pitch may exceed the row's pixel bytes, so rows are stepped by pitch.
    u8* row(u32 fileRow) const { return bits + size_t(topDown ? fileRow : height - 1 - fileRow) * pitch; }
};

bool readTargaPixels(io::Stream& stream, const TargaTarget& t)
{
    const u32 rowBytes = t.width * t.bytesPerPixel;
    // The product is taken in 64 bits so that large pictures can't wrap it, and a short file is
    // refused before any row is written.
    if (u64(rowBytes) * t.height > stream.bytesLeft())
        return texturefile::refuse(targaWhat, "pixel data is short");
    for (u32 r = 0; r < t.height; ++r)
        if (!texturefile::readExact(stream, t.row(r), rowBytes))
            return texturefile::refuse(targaWhat, "pixel data is short");
    return true;
}

// Run-length packets; a run that would pass the last pixel is clipped there.
bool readTargaRlePixels(io::Stream& stream, const TargaTarget& t)
{
    const u64 total = u64(t.width) * t.height;
    u64 done = 0;
    u8 pixel[4];
    while (done < total)
    {
        u8 packet = 0;
        if (!texturefile::readExact(stream, &packet, 1))
            return texturefile::refuse(targaWhat, "run-length data is short");
        const bool run = packet >= 128;
        // The top bit marks a run and the low seven bits hold the count less one: 130 repeats one
        // pixel 3 times, while 2 is followed by 3 separate pixels.
        const u32 count = run ? packet - 127u : packet + 1u;
        if (run && !texturefile::readExact(stream, pixel, t.bytesPerPixel))
            return texturefile::refuse(targaWhat, "run-length data is short");
        // The second condition keeps a packet from writing past the picture when its count is
        // larger than the pixels left.
        for (u32 i = 0; i < count && done < total; ++i, ++done)
        {
            // The position comes from the running pixel count, so a packet may cross a row end:
            // with width 10, pixel 23 is column 3 of file row 2.
            u8* out = t.row(u32(done / t.width)) + (done % t.width) * t.bytesPerPixel;
            if (run)
                std::memcpy(out, pixel, t.bytesPerPixel);
            else if (!texturefile::readExact(stream, out, t.bytesPerPixel))
                return texturefile::refuse(targaWhat, "run-length data is short");
        }
    }
    return true;
}

bool readTargaImage(io::Stream& stream, const TargaHeader& header, const TargaTarget& target)
{
    return header.runLength() ? readTargaRlePixels(stream, target) : readTargaPixels(stream, target);
}

u32 colourMapEntryBytes(const TargaHeader& header)
{
    // Rounds up to whole bytes, so 15 bits take 2 bytes and 24 bits take 3.
    return (header.colourMapEntryBits + 7u) / 8u;
}

// The file's colour map as 256 entries of blue, green, red.
bool readColourMap(io::Stream& stream, const TargaHeader& header, u8 palette[768])
{
    const u32 entryBytes = colourMapEntryBytes(header);
    std::vector<u8> entries(size_t(header.colourMapLength) * entryBytes);
    if (!texturefile::readExact(stream, entries.data(), u32(entries.size())))
        return texturefile::refuse(targaWhat, "colour map is short");
    // Indices the file's map doesn't cover stay black.
    std::memset(palette, 0, 768);
    // Entries start at colourMapFirst, so with a first index of 16 the first stored entry goes to
    // palette byte 48. Only three bytes are copied, which drops the fourth byte of a 32-bit entry.
    // The target stays within 768 bytes because readHeader limits first plus length to 256.
    for (u32 i = 0; i < header.colourMapLength; ++i)
        std::memcpy(palette + (header.colourMapFirst + i) * 3, entries.data() + size_t(i) * entryBytes, 3);
    return true;
}

bool skipBytes(io::Stream& stream, u32 count)
{
    // The length is compared with what is left before skipping, and a count of 0 succeeds without
    // touching the stream.
    return count == 0 || (count <= stream.bytesLeft() && stream.skip(count));
}
} // namespace

const std::string& TargaTextureHandler::getExtension()
{
    static const std::string extension = "TGA";
    return extension;
}

bool TargaTextureHandler::readHeader(io::Stream& stream, TargaHeader& h)
{
    u8 b[18];
    if (!texturefile::readExact(stream, b, sizeof b))
        return texturefile::refuse(targaWhat, "header is short");
    h.idLength = b[0];
    h.colourMapType = b[1];
    h.imageType = b[2];
    h.colourMapFirst = readLE16(b + 3);
    h.colourMapLength = readLE16(b + 5);
    h.colourMapEntryBits = b[7];
    // Sizes are taken as signed, so a stored 0x8000 or more turns negative and is refused below
    // along with zero.
    h.width = i16(readLE16(b + 12));
    h.height = i16(readLE16(b + 14));
    h.pixelDepth = b[16];
    h.descriptor = b[17];
    const u8 t = h.imageType;
    if (t != 1 && t != 2 && t != 3 && t != 9 && t != 10 && t != 11)
        return texturefile::refuse(targaWhat, "image type " + std::to_string(t) + " is not supported");
    if (h.width <= 0 || h.height <= 0)
        return texturefile::refuse(targaWhat, "width or height is not positive");
    if (h.colourMapped())
    {
        // The range check lets a map starting at 16 hold at most 240 entries, which is what keeps
        // readColourMap inside its palette.
        if (h.colourMapType != 1 || h.pixelDepth != 8 ||
            (h.colourMapEntryBits != 24 && h.colourMapEntryBits != 32) ||
            u32(h.colourMapFirst) + h.colourMapLength > 256)
            return texturefile::refuse(targaWhat,
                                       "colour map is not 8-bit indices into 24 or 32-bit entries");
    }
    else if (fileFormat(h) == 0)
        return texturefile::refuse(targaWhat,
                                   "pixel depth " + std::to_string(h.pixelDepth) + " is not supported");
    // The image id, and a colour map of a file that does not use one, are skipped.
    if (!skipBytes(stream, h.idLength)) return texturefile::refuse(targaWhat, "image id is short");
    // A colour-mapped file's own map is left in the stream, for load to read or skip.
    if (!h.colourMapped() && h.colourMapType == 1 &&
        !skipBytes(stream, u32(h.colourMapLength) * colourMapEntryBytes(h)))
        return texturefile::refuse(targaWhat, "colour map is short");
    return true;
}

u32 TargaTextureHandler::fileFormat(const TargaHeader& h)
{
    // Apart from colour mapping, the pixel depth alone picks the format; the image type plays no
    // part. The 0 for other depths is what makes readHeader refuse the file.
    if (h.colourMapped()) return TF_P_8;
    switch (h.pixelDepth)
    {
    case 8:
        return TF_L_8;
    case 16:
        return TF_RGB_555;
    case 24:
        return TF_RGB_888;
    case 32:
        return TF_ARGB_8888;
    default:
        return 0;
    }
}

TextureDescription* TargaTextureHandler::describe(io::Stream& stream)
{
    TargaHeader header;
    if (!readHeader(stream, header)) return nullptr;
    // A raw file must hold all its pixels (a run-length file is checked as it is read).
    const u64 mapBytes =
        header.colourMapped() ? u64(header.colourMapLength) * colourMapEntryBytes(header) : 0;
    // A colour-mapped file must hold its map as well as its pixels: 64 by 64 at 8 bits with 256
    // three-byte entries needs 768 + 4096 = 4864 bytes after the header and image id.
    if (!header.runLength() &&
        mapBytes + u64(header.width) * u64(header.height) * (header.pixelDepth / 8u) > stream.bytesLeft())
    {
        texturefile::refuse(targaWhat, "pixel data is short");
        return nullptr;
    }
    return makeTextureDescription2D(fileFormat(header), 0, u32(header.width), u32(header.height));
}

bool TargaTextureHandler::load(io::Stream& stream, IBase* object)
{
    ITexture2D* texture = queryInterfaceAs<ITexture2D>(object);
    if (!texture) return texturefile::refuse(targaWhat, "the texture is not a 2D texture");
    TargaHeader header;
    if (!readHeader(stream, header)) return false;
    const u32 width = u32(header.width), height = u32(header.height);
    // A picture smaller than the texture (sizes raised to powers of two) fills its top left.
    if (width > texture->getWidth() || height > texture->getHeight())
        return texturefile::refuse(targaWhat, "it is larger than the texture");
    const u32 format = fileFormat(header);
    const u32 textureFormat = texture->getFormat();
    LockInfo info;
    bool read = false;
    if (header.colourMapped() && (textureFormat == TF_RGB_888 || textureFormat == TF_RGB_565))
    {
        // This path writes just the picture's own pixels and clears nothing around them, so the
        // sizes must match exactly.
        if (width != texture->getWidth() || height != texture->getHeight())
            return texturefile::refuse(targaWhat, "its size differs from the texture's");
        // Indices through the palette into the texture's own format.
        u8 filePalette[768];
        // The file's map is read even when a replacement palette is set, because the stream has to
        // move past it to reach the indices.
        if (!readColourMap(stream, header, filePalette)) return false;
        const u8* entries = palette ? palette : filePalette;
        std::vector<u8> indices(size_t(width) * height);
        if (!readTargaImage(stream, header, {indices.data(), width, width, height, 1, header.topDown()}))
            return false;
        // Locking waits until all indices are decoded, so the failures above can return without an
        // unlock.
        if (!texture->lock(nullptr, textureFormat, 0, &info, 0))
            return texturefile::refuse(targaWhat, "lock failed");
        for (u32 y = 0; y < height; ++y)
        {
            u8* out = static_cast<u8*>(info.bits) + size_t(y) * u32(info.pitch);
            for (u32 x = 0; x < width; ++x)
            {
                const u8* e = entries + indices[size_t(y) * width + x] * 3;
                // Palette entries are blue, green, red. For TF_RGB_565 the low bits are cut off:
                // blue 8, green 4, red 16 become 1, 1 and 2, packed as 0x1021.
                if (textureFormat == TF_RGB_888)
                    std::memcpy(out + x * 3, e, 3);
                else
                    writeLE16(out + x * 2, u32(e[2] >> 3) << 11 | u32(e[1] >> 2) << 5 | u32(e[0] >> 3));
            }
        }
        read = true;
    }
    else
    {
        // The lock asks for the file's own format, so the rows can be read straight into the
        // locked memory. Grey into a TF_A_8 texture is the exception: the same bytes are then
        // taken as alpha.
        const u32 lockFormat = format == TF_L_8 && textureFormat == TF_A_8 ? u32(TF_A_8) : format;
        if (header.colourMapped() &&
            !skipBytes(stream, u32(header.colourMapLength) * colourMapEntryBytes(header)))
            return texturefile::refuse(targaWhat, "colour map is short");
        const u32 bytesPerPixel = header.pixelDepth / 8u;
        if (!texture->lock(nullptr, lockFormat, 0, &info, 0))
            return texturefile::refuse(targaWhat, "lock failed");
        // A pitch too small for one file row would let the reader run over into the next row, so
        // the texture is unlocked and the file refused.
        if (u32(info.pitch) < width * bytesPerPixel)
        {
            texture->unlock(0);
            return texturefile::refuse(targaWhat, "the lock is smaller than the file");
        }
        // Clears the full texture height first, so the area beyond a smaller picture is zero
        // instead of old content.
        std::memset(info.bits, 0, size_t(texture->getHeight()) * u32(info.pitch));
        read = readTargaImage(
            stream, header,
            {static_cast<u8*>(info.bits), u32(info.pitch), width, height, bytesPerPixel, header.topDown()});
    }
    // Both paths arrive here with the texture locked, so it is unlocked even when decoding failed.
    // Mipmaps are generated only after a complete read and a successful unlock.
    const bool unlocked = texture->unlock(0);
    if (!read) return false;
    if (unlocked && !(texture->getFlags() & TexFlagNoMipmaps)) texturefile::generateMipmaps(texture);
    return unlocked;
}

bool TargaTextureHandler::save(io::Stream& stream, IBase* object)
{
    ITexture2D* texture = queryInterfaceAs<ITexture2D>(object);
    if (!texture) return false;
    const u32 format = texture->getFormat();
    const u32 width = texture->getWidth(), height = texture->getHeight();
    u8 header[18] = {};
    switch (format)
    {
    case TF_P_8:
        // The colour map is declared as 256 entries of 24 bits, matching the 768 ramp bytes
        // written after the header.
        header[1] = 1;
        header[2] = 1;
        writeLE16(header + 5, 256);
        header[7] = 24;
        break;
    case TF_RGB_888:
    case TF_RGB_565:
    case TF_ARGB_8888:
    case TF_XRGB_8888:
    case TF_L_8:
        header[2] = 2;
        break;
    default:
        return false;
    }
    // readHeader takes sizes as signed 16-bit values, so a larger one would be refused on loading.
    if (width > 0x7FFF || height > 0x7FFF) return false;
    const u32 channels = textureFormatChannelCount(format);
    writeLE16(header + 12, width);
    writeLE16(header + 14, height);
    header[16] = u8(channels * 8);
    LockInfo info;
    if (!texture->lock(nullptr, format, 0, &info, TextureLockReadOnly)) return false;
    // Later writes depend on this flag, so after the first failure nothing more is written, yet
    // control still reaches the unlock at the end.
    bool written = stream.write(header, sizeof header) == sizeof header;
    if (format == TF_P_8)
    {
        // A grey ramp stands for the palette.
        u8 ramp[768];
        for (u32 i = 0; i < 256; ++i)
            ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = u8(i);
        written = written && stream.write(ramp, sizeof ramp) == sizeof ramp;
    }
    std::vector<u8> row(size_t(width) * channels);
    // Rows go out from the last to the first because the descriptor byte stays 0, which topDown
    // reads as bottom-up.
    for (u32 y = height; written && y-- > 0;)
    {
        const u8* in = static_cast<const u8*>(info.bits) + size_t(y) * u32(info.pitch);
        if (format == TF_RGB_565)
            for (u32 x = 0; x < width; ++x)
            {
                // Widens each 16-bit pixel to blue, green, red by moving its 5, 6 and 5 bits to
                // the top of a byte. The low bits stay 0, so 0xFFFF becomes 248, 252, 248.
                const u8* p = in + x * 2;
                const u16 w = readLE16(p);
                row[x * 3] = u8(p[0] << 3);
                row[x * 3 + 1] = u8((w >> 3) & 0xFC);
                row[x * 3 + 2] = u8(p[1] & 0xF8);
            }
        else
            std::memcpy(row.data(), in, row.size());
        written = stream.write(row.data(), u32(row.size())) == row.size();
    }
    const bool unlocked = texture->unlock(0);
    return unlocked && written;
}
} // namespace vesk::tyr3::rend
