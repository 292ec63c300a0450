// RtxTextureHandler ("vesk.tyr3.rend.TextureHandler.RTX", extension "RTX"): a raw dump of a
// volume or cube texture in its own format, little-endian words then the levels:
//
//   kind (500006 volume, 500007 cube), format, width height depth | size, level count,
//   volume: level i in a chunk of S >> i bytes, S = bits x width x height x depth / 8;
//   cube: for each face 0-5, level i in a chunk of F >> i bytes, F = bits x size x size / 8.
//
// Each chunk starts with the level's tightly packed bytes; the rest is zero filler.
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

namespace vesk::tyr3::rend
{
struct RtxHeader
{
    u32 kind = 0;
    u32 format = 0;
    u32 width = 0, height = 0, depth = 0; // a cube's size in width and height, depth 1
    u32 levels = 0;
};

class RtxTextureHandler final : public TextureHandlerBase
{
public:
    const std::string& getExtension() override;
    bool canSave() override { return true; }
    bool load(io::Stream& stream, IBase* texture) override;
    bool save(io::Stream& stream, IBase* texture) override;
    TextureDescription* describe(io::Stream& stream) override;

    // Reads and checks the header; false (with a log line) for a file it cannot use.
    static bool readHeader(io::Stream& stream, RtxHeader& header);
    // Bytes of the chunk that holds level `level` (of one face for a cube).
    static u64 chunkBytes(const RtxHeader& header, u32 level);
    // Bytes of the level itself.
    static u64 levelBytes(const RtxHeader& header, u32 level);
};
} // namespace vesk::tyr3::rend
