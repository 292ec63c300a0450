// CubeTextureHandler ("vesk.tyr3.rend.TextureHandler.Cube", extension "RCM"): a cube map
// as a text file naming its six face textures, which the texture manager loads into the
// faces:
//
//   [CubeMap]
//   px=texture/sky_px.tga     (key ignored; spaces after "=" dropped)
//   ... five more lines, faces 0 to 5 in cube face order
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

#include <array>

namespace vesk::tyr3::rend
{
class CubeTextureHandler final : public TextureHandlerBase
{
public:
    const std::string& getExtension() override;
    bool canSave() override { return false; }
    bool load(io::Stream& stream, IBase* texture) override;
    bool save(io::Stream&, IBase*) override { return false; }
    TextureDescription* describe(io::Stream& stream) override;

    // Reads the six face names; false (with a log line) for a damaged file.
    static bool readFaceNames(io::Stream& stream, std::array<std::string, 6>& names);
};
} // namespace vesk::tyr3::rend
