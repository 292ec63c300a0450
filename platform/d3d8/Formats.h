// Pixel formats of the graphics layer: sizes, pitches and conversions to and from 32-bit ARGB.
//
// Textures keep their pixels in the Direct3D layout of their format (what a lock hands out);
// the device converts them to 32-bit ARGB, or uploads compressed blocks as they are, when it
// hands them to OpenGL. The D3DX helpers use the same conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/Types.h"

namespace platform::d3d8
{

struct FormatInfo
{
    bool known = false;         // a format this layer can hold in memory
    bool compressed = false;    // 4x4 blocks
    bool depth = false;         // depth / stencil format
    uint32_t bytesPerPixel = 0; // uncompressed formats
    uint32_t bytesPerBlock = 0; // compressed formats: 8 (DXT1) or 16
};

FormatInfo formatInfo(Format format);
// Bytes of one row of pixels (or one row of 4x4 blocks) at this width.
uint32_t formatPitch(Format format, uint32_t width);
// Rows of pixels (or rows of blocks) at this height.
uint32_t formatRows(Format format, uint32_t height);
// Bytes of a whole level; 0 when the format is unknown or the size overflows 32 bits.
uint64_t formatLevelBytes(Format format, uint32_t width, uint32_t height);
// Whether the texture path accepts the format (P8 needs a palette at conversion).
bool isTextureFormat(Format format);
bool isRenderTargetFormat(Format format);
bool isDepthFormat(Format format);

// One row of pixels of an uncompressed format to ARGB words (0xAARRGGBB). P8 reads the palette
// (256 entries); without one, P8 gives opaque black. False for formats that cannot be decoded.
bool decodeRow(Format format, const uint8_t* src, uint32_t width, uint32_t* argb,
               const PaletteEntry* palette = nullptr);
// ARGB words to one row of an uncompressed format. P8 is not encodable (false).
bool encodeRow(Format format, const uint32_t* argb, uint32_t width, uint8_t* dst);

// Decompresses a DXT level (blocks of `format`, rows of blocks at `pitch` bytes) into ARGB
// words, width x height, rows tightly packed. False for non-DXT formats.
bool decompressDxt(Format format, const uint8_t* blocks, uint32_t pitch, uint32_t width, uint32_t height,
                   uint32_t* argb);

// Decodes any format the layer holds (compressed included) into tight ARGB rows.
bool decodeImage(Format format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                 uint32_t* argb, const PaletteEntry* palette = nullptr);

} // namespace platform::d3d8
