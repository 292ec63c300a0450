// Texture files built byte by byte from the formats' public layouts, as common image tools
// write them: Targa (raw and run-length, colour-mapped, true-colour and grey), DDS (DXT and
// uncompressed, with and without mip levels), Windows bitmaps and RTX dumps. Pixels are
// given top row first; the builders store rows in the file's own order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport::texturefiles
{
using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

struct TgaSpec
{
    uint8_t imageType = 2; // 1, 2, 3, 9, 10, 11
    uint8_t depth = 24;
    uint16_t width = 0, height = 0;
    bool topDown = false;
    std::string id;               // image id field
    std::vector<uint8_t> palette; // colour map entries (3 or 4 bytes each), type 1 and 9
    uint8_t paletteEntryBits = 24;
    std::vector<uint8_t> pixels; // top row first, depth / 8 bytes per pixel
};

// Run-length packets over the whole picture in file order; runs of equal pixels become run
// packets, the rest literal packets, at most 128 pixels each (packets cross rows).
inline Bytes tgaRunLength(const std::vector<uint8_t>& filePixels, uint32_t bytesPerPixel)
{
    Bytes out;
    const size_t count = filePixels.size() / bytesPerPixel;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&filePixels[a * bytesPerPixel], &filePixels[b * bytesPerPixel], bytesPerPixel) ==
               0;
    };
    size_t i = 0;
    while (i < count)
    {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2)
        {
            out.push_back(uint8_t(127 + run));
            out.insert(out.end(), &filePixels[i * bytesPerPixel], &filePixels[(i + 1) * bytesPerPixel]);
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), &filePixels[i * bytesPerPixel], &filePixels[(i + literal) * bytesPerPixel]);
        i += literal;
    }
    return out;
}

inline Bytes tgaFile(const TgaSpec& s)
{
    Bytes b;
    const bool mapped = s.imageType == 1 || s.imageType == 9;
    const uint32_t entryBytes = s.paletteEntryBits / 8;
    b.push_back(uint8_t(s.id.size()));
    b.push_back(mapped ? 1 : 0);
    b.push_back(s.imageType);
    put16(b, 0);
    put16(b, mapped ? uint32_t(s.palette.size() / entryBytes) : 0);
    b.push_back(mapped ? s.paletteEntryBits : 0);
    put16(b, 0);
    put16(b, 0);
    put16(b, s.width);
    put16(b, s.height);
    b.push_back(s.depth);
    b.push_back(uint8_t((s.topDown ? 0x20 : 0) | (s.depth == 32 ? 8 : s.depth == 16 ? 1 : 0)));
    b.insert(b.end(), s.id.begin(), s.id.end());
    if (mapped) b.insert(b.end(), s.palette.begin(), s.palette.end());
    const uint32_t bpp = s.depth / 8, rowBytes = s.width * bpp;
    std::vector<uint8_t> file;
    for (uint32_t r = 0; r < s.height; ++r)
    {
        uint32_t row = s.topDown ? r : s.height - 1 - r;
        file.insert(file.end(), s.pixels.begin() + row * rowBytes, s.pixels.begin() + (row + 1) * rowBytes);
    }
    if (s.imageType >= 9) file = tgaRunLength(file, bpp);
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

struct DdsSpec
{
    std::string fourCC;     // "DXT1" ...; empty for uncompressed
    uint32_t bitCount = 32; // uncompressed
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}; // r, g, b, a
    uint32_t width = 0, height = 0, depth = 0;
    uint32_t mipCount = 0;     // the header field (0: no mip levels)
    std::vector<Bytes> levels; // level data in file order (volume levels hold their slices)
};

inline Bytes ddsFile(const DdsSpec& s)
{
    Bytes b;
    b.insert(b.end(), {'D', 'D', 'S', ' '});
    b.resize(128, 0);
    set32(b, 4, 124);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
    if (s.mipCount) flags |= 0x20000;
    if (s.depth) flags |= 0x800000;
    set32(b, 8, flags);
    set32(b, 12, s.height);
    set32(b, 16, s.width);
    set32(b, 20, uint32_t(s.levels.empty() ? 0 : s.levels[0].size()));
    set32(b, 24, s.depth);
    set32(b, 28, s.mipCount);
    set32(b, 76, 32); // pixel format size
    if (!s.fourCC.empty())
    {
        set32(b, 80, 0x4);
        for (int i = 0; i < 4; ++i)
            b[84 + i] = uint8_t(s.fourCC[i]);
    }
    else
    {
        set32(b, 80, 0x40 | (s.masks[3] ? 0x1 : 0));
        set32(b, 88, s.bitCount);
        for (int i = 0; i < 4; ++i)
            set32(b, 92 + 4 * i, s.masks[i]);
    }
    set32(b, 108, 0x1000 | (s.mipCount ? 0x400008 : 0));
    for (const Bytes& level : s.levels)
        b.insert(b.end(), level.begin(), level.end());
    return b;
}

// A DXT1 block of two colours (565 words) and 16 two-bit indices, row-major.
inline Bytes dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices)
{
    Bytes b;
    put16(b, c0);
    put16(b, c1);
    put32(b, indices);
    return b;
}

struct BmpSpec
{
    uint16_t bitCount = 24;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> palette; // 8-bit: 4 bytes per entry (blue, green, red, 0)
    std::vector<uint8_t> pixels;  // top row first: indices, or blue, green, red (, alpha)
    uint32_t extraGap = 0;        // bytes between the palette and the pixels
};

inline Bytes bmpFile(const BmpSpec& s)
{
    const uint32_t bpp = s.bitCount / 8, rowBytes = uint32_t(s.width) * bpp;
    const uint32_t stride = (rowBytes + 3) & ~3u;
    const uint32_t offset = 14 + 40 + uint32_t(s.palette.size()) + s.extraGap;
    const uint32_t rows = uint32_t(s.height < 0 ? -s.height : s.height);
    Bytes b = {'B', 'M'};
    put32(b, offset + stride * rows);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.height));
    put16(b, 1);
    put16(b, s.bitCount);
    put32(b, 0);
    put32(b, stride * rows);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, uint32_t(s.palette.size() / 4));
    put32(b, 0);
    b.insert(b.end(), s.palette.begin(), s.palette.end());
    b.resize(b.size() + s.extraGap, 0);
    for (uint32_t r = 0; r < rows; ++r)
    {
        uint32_t row = rows - 1 - r;
        b.insert(b.end(), s.pixels.begin() + row * rowBytes, s.pixels.begin() + (row + 1) * rowBytes);
        b.resize(b.size() + (stride - rowBytes), 0);
    }
    return b;
}
} // namespace testsupport::texturefiles
