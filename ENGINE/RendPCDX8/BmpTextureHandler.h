// BmpTextureHandler ("vesk.tyr3.rend.TextureHandler.BMP", extension "BMP"): reads
// uncompressed bottom-up Windows bitmaps of 8 bits (through their palette), 24 and 32 bits
// into TF_RGB_888 textures.
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

namespace vesk::tyr3::rend
{
struct BmpHeader
{
    u32 dataOffset = 0;
    u32 infoSize = 0;
    i32 width = 0, height = 0;
    u16 bitCount = 0;
    u32 compression = 0;
    u32 coloursUsed = 0;
    // Bytes of one stored row (padded to 4 bytes).
    u32 rowStride() const { return ((u32(width) * bitCount + 31) / 32) * 4; }
};

class BmpTextureHandler final : public TextureHandlerBase
{
public:
    const std::string& getExtension() override;
    bool canSave() override { return false; }
    bool load(io::Stream& stream, IBase* texture) override;
    bool save(io::Stream&, IBase*) override { return false; }
    TextureDescription* describe(io::Stream& stream) override;

    // Reads both headers and checks them; false (with a log line) for a file it cannot use.
    static bool readHeader(io::Stream& stream, BmpHeader& header);
};
} // namespace vesk::tyr3::rend
