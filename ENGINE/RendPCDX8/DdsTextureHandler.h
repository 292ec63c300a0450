// DdsTextureHandler ("vesk.tyr3.rend.TextureHandler.DDS", extension "DDS"): reads DDS files
// of DXT1, DXT3 and DXT5 blocks or uncompressed 16, 24 and 32-bit pixels, 2D or volume,
// with or without mip levels. A 2D file larger than its texture gives up its top levels
// (the texture manager's skipMipmaps); a single-level file gets generated mip levels.
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

namespace vesk::tyr3::rend
{
// The fields of the 128-byte header that the handler uses.
struct DdsHeader
{
    u32 flags = 0;
    u32 height = 0, width = 0, depth = 0;
    u32 levels = 1; // the file's mip-map count (0 read as 1), at most the full chain
    u32 fourCC = 0;
    u32 bitCount = 0;
    u32 greenMask = 0;
    u32 format = 0; // engine format
    bool isVolume() const { return (flags & 0x800000) != 0 && depth >= 1; }
};

class DdsTextureHandler final : public TextureHandlerBase
{
public:
    const std::string& getExtension() override;
    bool canSave() override { return false; }
    bool load(io::Stream& stream, IBase* texture) override;
    bool save(io::Stream&, IBase*) override { return false; }
    TextureDescription* describe(io::Stream& stream) override;

    // Reads and checks magic and header; false (with a log line) for a file it cannot use.
    static bool readHeader(io::Stream& stream, DdsHeader& header);
    // FourCC first, then bit count and green mask; 0 when unsupported.
    static u32 ddsPixelFormatToTextureFormat(u32 fourCC, u32 bitCount, u32 greenMask);
    // Bytes of level `level` of the file (one 2D level, or one slice of a volume level).
    static u64 levelBytes(const DdsHeader& header, u32 level);

private:
    bool load2D(io::Stream& stream, const DdsHeader& header, ITexture2D* texture);
    bool loadVolume(io::Stream& stream, const DdsHeader& header, IVolumeTexture* texture);
};
} // namespace vesk::tyr3::rend
