// The engine texture formats: their sizes and channel counts, their device formats and
// names, and the length-prefixed strings of the renderer's files.
//
// Formats are the TextureFormat codes (RendererTypes.h); pixel layouts follow the device's:
// TF_RGB_888 is blue, green, red in memory, TF_ARGB_8888 the little-endian word 0xAARRGGBB.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"

#include <iosfwd>
#include <string>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
// "RGB 888" ... "DXT5"; "Unknown format" for codes without a display name.
std::ostream& writeTextureFormatName(std::ostream& out, u32 format);
std::string textureFormatName(u32 format);

// Bits per pixel (4 for DXT1); 0 and an error line for a code without a size.
u32 textureFormatBitsPerPixel(u32 format);
// Colour channels; 0 for codes without them.
u32 textureFormatChannelCount(u32 format);
// Whether the code is one of the DXT formats.
bool isCompressedTextureFormat(u32 format);

// Bytes of one row of `width` pixels (of one row of 4x4 blocks for DXT) and the rows of a
// level `height` pixels high (block rows for DXT); 0 for codes without a size.
u32 textureRowBytes(u32 format, u32 width);
u32 textureRowCount(u32 format, u32 height);

// A u32 length (below 1,000,000) and that many characters; false leaves out unchanged.
bool readLengthPrefixedString(io::Stream& stream, std::string& out);

// The device format of a code (FmtUnknown for codes without one) and back (0 for device
// formats outside the table).
u32 toD3DFormat(u32 format);
u32 fromD3DFormat(u32 d3dFormat);
// Whether a device format holds pixels of that code exactly.
bool isSameFormat(u32 format, u32 d3dFormat);
// "TF_RGB_888" ...; "TF_NOT_SUPPORTED" for codes without a name.
std::string getFormatName(u32 format);
} // namespace vesk::tyr3::rend
