/*
 * Loads uncompressed BMP files of 8, 24 or 32 bits per pixel into a 2D texture, always as three
 * bytes per pixel. describe and load each parse the headers through readHeader, so both need the
 * stream at the start of the file. load then moves strictly forward through the palette and any
 * gap to the pixel rows, and fills the locked texture from its last row up. Bad input ends in
 * texturefile::refuse and a false or null result.
 */
#include "ENGINE/RendPCDX8/BmpTextureHandler.h"

#include "foundation/ByteOrder.h"
#include "io/Stream.h"

#include <cstring>
#include <vector>

namespace vesk::tyr3::rend
{
namespace
{
constexpr const char* bmpWhat = "BMP file refused";
// The 14-byte file header and the 40-byte information header: readHeader consumes these 54 bytes,
// and load counts its position from there.
constexpr u32 bmpHeadersEnd = 14 + 40;
} // namespace

const std::string& BmpTextureHandler::getExtension()
{
    static const std::string extension = "BMP";
    return extension;
}

bool BmpTextureHandler::readHeader(io::Stream& stream, BmpHeader& h)
{
    u8 b[bmpHeadersEnd];
    if (!texturefile::readExact(stream, b, sizeof b))
        return texturefile::refuse(bmpWhat, "headers are short");
    if (b[0] != 'B' || b[1] != 'M') return texturefile::refuse(bmpWhat, "no BM signature");
    h.dataOffset = readLE32(b + 10);
    const u8* info = b + 14;
    h.infoSize = readLE32(info);
    h.width = i32(readLE32(info + 4));
    h.height = i32(readLE32(info + 8));
    h.bitCount = readLE16(info + 14);
    h.compression = readLE32(info + 16);
    h.coloursUsed = readLE32(info + 32);
    // load subtracts 40 from this size to skip a longer header, so a smaller value must not get
    // through.
    if (h.infoSize < 40) return texturefile::refuse(bmpWhat, "information header is too small");
    if (h.compression != 0) return texturefile::refuse(bmpWhat, "compressed bitmaps are not supported");
    if (h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32)
        return texturefile::refuse(bmpWhat, std::to_string(h.bitCount) + " bits per pixel are not supported");
    // A negative height, which marks a top-down bitmap, is refused here, so load can take the rows
    // as bottom-up.
    if (h.width <= 0 || h.height <= 0 || h.width > 65536 || h.height > 65536)
        return texturefile::refuse(bmpWhat, "width or height is out of range");
    if (h.bitCount == 8 && (h.coloursUsed > 256)) return texturefile::refuse(bmpWhat, "palette is too large");
    // A colour count of 0 stands for 256, so an 8-bit file with a 40-byte header needs its pixels
    // at 14 + 40 + 1024 = 1078 or later. The sum is 64-bit so that a huge header size cannot wrap.
    const u64 paletteEnd =
        14ull + h.infoSize + (h.bitCount == 8 ? (h.coloursUsed ? h.coloursUsed : 256) * 4ull : 0);
    if (h.dataOffset < paletteEnd) return texturefile::refuse(bmpWhat, "pixel data overlaps the headers");
    return true;
}

TextureDescription* BmpTextureHandler::describe(io::Stream& stream)
{
    BmpHeader h;
    if (!readHeader(stream, h)) return nullptr;
    return makeTextureDescription2D(TF_RGB_888, 0, u32(h.width), u32(h.height));
}

bool BmpTextureHandler::load(io::Stream& stream, IBase* object)
{
    ITexture2D* texture = queryInterfaceAs<ITexture2D>(object);
    if (!texture) return texturefile::refuse(bmpWhat, "the texture is not a 2D texture");
    BmpHeader h;
    if (!readHeader(stream, h)) return false;
    const u32 width = u32(h.width), height = u32(h.height);
    if (width != texture->getWidth() || height != texture->getHeight())
        return texturefile::refuse(bmpWhat, "its size differs from the texture's");
    // The palette of an 8-bit file (blue, green, red, unused), then the rows.
    u8 palette[256 * 4] = {};
    u32 position = bmpHeadersEnd;
    if (h.infoSize > 40)
    {
        if (h.infoSize - 40 > stream.bytesLeft() || !stream.skip(h.infoSize - 40))
            return texturefile::refuse(bmpWhat, "information header is short");
        position += h.infoSize - 40;
    }
    if (h.bitCount == 8)
    {
        const u32 entries = h.coloursUsed ? h.coloursUsed : 256;
        if (!texturefile::readExact(stream, palette, entries * 4))
            return texturefile::refuse(bmpWhat, "palette is short");
        position += entries * 4;
    }
    // Cannot go below zero, since readHeader checked dataOffset against the same sum. With 16
    // colours and pixels at 1078, position is 118 and the gap 960.
    const u32 gap = h.dataOffset - position;
    if (gap > stream.bytesLeft() || (gap && !stream.skip(gap)))
        return texturefile::refuse(bmpWhat, "pixel data is short");
    const u32 stride = h.rowStride();
    // Checked before the lock, so a truncated file leaves the texture untouched.
    if (u64(stride) * height > stream.bytesLeft()) return texturefile::refuse(bmpWhat, "pixel data is short");
    LockInfo info;
    if (!texture->lock(nullptr, TF_RGB_888, 0, &info, 0)) return texturefile::refuse(bmpWhat, "lock failed");
    // A pitch too small for a row skips the loop but still reaches the unlock below.
    bool read = u32(info.pitch) >= width * 3;
    std::vector<u8> row(stride);
    for (u32 r = 0; read && r < height; ++r)
    {
        read = texturefile::readExact(stream, row.data(), stride);
        // Rows are stored bottom-up; pixels are blue, green, red like the texture's.
        u8* out = static_cast<u8*>(info.bits) + size_t(height - 1 - r) * u32(info.pitch);
        for (u32 x = 0; read && x < width; ++x)
        {
            // The palette has 256 zeroed entries, so any index byte stays in bounds and one past
            // the file's colours gives black. For 32-bit pixels the fourth byte is dropped.
            const u8* in = h.bitCount == 8 ? palette + row[x] * 4 : row.data() + x * (h.bitCount / 8u);
            std::memcpy(out + x * 3, in, 3);
        }
    }
    // Unlocked before read is tested, so a failed read does not leave the texture locked.
    const bool unlocked = texture->unlock(0);
    if (!read) return texturefile::refuse(bmpWhat, "pixel data is short");
    if (unlocked) texturefile::generateMipmaps(texture);
    return unlocked;
}
} // namespace vesk::tyr3::rend
