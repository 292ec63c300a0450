/*
 * Answers questions about engine texture format codes: device format, names, bits, channels and
 * row sizes. The facts sit in two constant tables and a few switches, so there is no state and no
 * order of calls to keep. Row sizes are worked out by turning the code into a device format first
 * and leaving the arithmetic to the platform helpers. A code outside the tables gets a neutral
 * answer, such as 0 or a fixed text.
 */
#include "ENGINE/RendPCDX8/TextureFormats.h"

#include "foundation/Log.h"
#include "io/SizedString.h"
#include "platform/d3d8/Formats.h"

#include <ostream>
#include <sstream>

namespace vesk::tyr3::rend
{
namespace
{
namespace d3d = platform::d3d8;

struct FormatRow
{
    // FmtUnknown marks a code without a device format; fromD3DFormat skips such rows.
    u32 d3dFormat;
    // Null for a code without an engine name, such as the depth formats; getFormatName then falls
    // back.
    const char* name;
};

// Indexed by engine code 0-19.
const FormatRow formatTable[] = {
    {d3d::FmtUnknown, nullptr},
    {d3d::FmtR8G8B8, "TF_RGB_888"},
    {d3d::FmtA8R8G8B8, "TF_ARGB_8888"},
    {d3d::FmtX8R8G8B8, "TF_XRGB_8888"},
    {d3d::FmtA4R4G4B4, "TF_ARGB_4444"},
    {d3d::FmtA1R5G5B5, "TF_ARGB_1555"},
    {d3d::FmtR5G6B5, "TF_RGB_565"},
    {d3d::FmtX1R5G5B5, "TF_RGB_555"},
    {d3d::FmtA8, "TF_A_8"},
    {d3d::FmtL8, "TF_L_8"},
    {d3d::FmtP8, "TF_P_8"},
    {d3d::FmtUnknown, nullptr},
    {d3d::FmtDXT1, "TF_S3TC1"},
    {d3d::FmtDXT2, "TF_S3TC2"},
    {d3d::FmtDXT3, "TF_S3TC3"},
    {d3d::FmtDXT4, "TF_S3TC4"},
    {d3d::FmtDXT5, "TF_S3TC5"},
    {d3d::FmtD24S8, nullptr},
    {d3d::FmtD16, nullptr},
    {d3d::FmtD32, nullptr},
};
constexpr u32 formatTableSize = sizeof formatTable / sizeof formatTable[0];

// Uses the same codes as formatTable but ends at 16 (DXT5), so codes 17 to 19 must be stopped by
// the bound check before the lookup.
const char* const formatDisplayNames[] = {
    nullptr, "RGB 888", "ARGB 8888", "XRGB 8888", "ARGB 4444", "ARGB 1555", "RGB 565", "RGB 555", "Alpha 8",
    "Lum 8", "Pal 8",   nullptr,     "DXT1",      "DXT2",      "DXT3",      "DXT4",    "DXT5"};
} // namespace

std::ostream& writeTextureFormatName(std::ostream& out, u32 format)
{
    if (format < sizeof formatDisplayNames / sizeof formatDisplayNames[0] && formatDisplayNames[format])
        return out << formatDisplayNames[format];
    return out << "Unknown format";
}

std::string textureFormatName(u32 format)
{
    std::ostringstream out;
    writeTextureFormatName(out, format);
    return out.str();
}

// DXT sizes are averages over a 4x4 block: DXT1 packs 16 pixels into 8 bytes, 64 / 16 = 4 bits,
// and the others use 16 bytes, which gives 8.
u32 textureFormatBitsPerPixel(u32 format)
{
    switch (format)
    {
    case TF_RGB_888:
        return 24;
    case TF_ARGB_8888:
    case TF_XRGB_8888:
    case TF_D24S8:
    case TF_D32:
        return 32;
    case TF_ARGB_4444:
    case TF_ARGB_1555:
    case TF_RGB_565:
    case TF_RGB_555:
    case TF_D16:
        return 16;
    case TF_A_8:
    case TF_L_8:
    case TF_P_8:
    case TF_S3TC2:
    case TF_S3TC3:
    case TF_S3TC4:
    case TF_S3TC5:
        return 8;
    case TF_S3TC1:
        return 4;
    default:
        KV_LOG_ERROR << "Unknown format: " << textureFormatName(format);
        return 0;
    }
}

// TF_XRGB_8888 counts its unused byte as a fourth channel, while the depth codes fall through to
// 0.
u32 textureFormatChannelCount(u32 format)
{
    switch (format)
    {
    case TF_RGB_888:
    case TF_RGB_565:
    case TF_RGB_555:
        return 3;
    case TF_ARGB_8888:
    case TF_XRGB_8888:
    case TF_ARGB_4444:
    case TF_ARGB_1555:
    case TF_S3TC1:
    case TF_S3TC2:
    case TF_S3TC3:
    case TF_S3TC4:
    case TF_S3TC5:
        return 4;
    case TF_A_8:
    case TF_L_8:
    case TF_P_8:
        return 1;
    default:
        return 0;
    }
}

// Relies on the five DXT codes being consecutive, as rows 12 to 16 of formatTable are.
bool isCompressedTextureFormat(u32 format)
{
    return format >= TF_S3TC1 && format <= TF_S3TC5;
}

u32 textureRowBytes(u32 format, u32 width)
{
    return platform::d3d8::formatPitch(d3d::Format(toD3DFormat(format)), width);
}

u32 textureRowCount(u32 format, u32 height)
{
    return toD3DFormat(format) == d3d::FmtUnknown
               ? 0
               : platform::d3d8::formatRows(d3d::Format(toD3DFormat(format)), height);
}

bool readLengthPrefixedString(io::Stream& stream, std::string& out)
{
    return io::streamReadSizedString(&stream, out);
}

u32 toD3DFormat(u32 format)
{
    return format < formatTableSize ? formatTable[format].d3dFormat : u32(d3d::FmtUnknown);
}

u32 fromD3DFormat(u32 d3dFormat)
{
    // Starts at 1 because 0 is the answer for failure. The FmtUnknown test keeps the empty row 11
    // from matching.
    for (u32 code = 1; code < formatTableSize; ++code)
        if (formatTable[code].d3dFormat == d3dFormat && d3dFormat != d3d::FmtUnknown) return code;
    return 0;
}

// An unknown device format maps back to 0, so it matches code 0 but not code 11.
bool isSameFormat(u32 format, u32 d3dFormat)
{
    return fromD3DFormat(d3dFormat) == format;
}

std::string getFormatName(u32 format)
{
    if (format < formatTableSize && formatTable[format].name) return formatTable[format].name;
    return "TF_NOT_SUPPORTED";
}
} // namespace vesk::tyr3::rend
