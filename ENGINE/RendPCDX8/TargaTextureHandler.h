// TargaTextureHandler ("vesk.tyr3.rend.TextureHandler.Targa", extension "TGA"): reads
// colour-mapped, true-colour and grey Targa files, raw or run-length encoded, of 8, 16, 24
// and 32 bits, rows bottom-up or top-down; writes true-colour and grey files.
//
// Colour-mapped files load into TF_RGB_888 or TF_RGB_565 textures through their palette,
// or as indices into a TF_P_8 texture; an 8-bit grey file loads into a TF_A_8 texture as
// alpha.
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

namespace vesk::tyr3::rend
{
// The fields of the 18-byte header that the handler uses.
struct TargaHeader
{
    u8 idLength = 0;
    u8 colourMapType = 0;
    u8 imageType = 0;
    u16 colourMapFirst = 0;
    u16 colourMapLength = 0;
    u8 colourMapEntryBits = 0;
    i16 width = 0;
    i16 height = 0;
    u8 pixelDepth = 0;
    u8 descriptor = 0;

    bool topDown() const { return (descriptor & 0x20) != 0; }
    bool runLength() const { return imageType >= 9; }
    bool colourMapped() const { return imageType == 1 || imageType == 9; }
};

class TargaTextureHandler final : public TextureHandlerBase
{
public:
    const std::string& getExtension() override;
    bool canSave() override { return true; }
    bool load(io::Stream& stream, IBase* texture) override;
    bool save(io::Stream& stream, IBase* texture) override;
    TextureDescription* describe(io::Stream& stream) override;

    // Reads and checks the header; false (with a log line) when the file is no usable Targa.
    static bool readHeader(io::Stream& stream, TargaHeader& header);
    // The engine format of the file (TF_P_8 for colour-mapped files), 0 when unsupported.
    static u32 fileFormat(const TargaHeader& header);

    // The palette that replaces colour-mapped files' own (768 bytes, blue, green, red), or
    // null; the caller keeps it alive while it is set.
    void setPalette(const u8* table) { palette = table; }
    const u8* getPalette() const { return palette; }

private:
    // Replaces a colour-mapped file's own palette when set (768 bytes, blue, green, red).
    const u8* palette = nullptr;
};
} // namespace vesk::tyr3::rend
