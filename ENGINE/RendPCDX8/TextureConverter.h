// TextureConverter: converts rectangles of pixels between engine texture formats in
// software ("vesk.tyr3.rend.TextureConverter.Standard"), decoding DXT1 and DXT3 blocks too.
// Textures use it when they are locked in a format other than their device format.
//
//   TextureConversion c{w, h, TF_RGB_888, w * 3, src, TF_ARGB_8888, w * 4, dst};
//   converter->convert(&c);
#pragma once

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

namespace vesk::tyr3::rend
{
class TextureConverter final : public RefCounted<ITextureConverter>
{
public:
    IBase* queryInterface(u32 id) override;
    bool convert(TextureConversion* conversion) override;
    bool canConvert(u32 sourceFormat, u32 destinationFormat) override;
};

// Converts width x height pixels; pitches are bytes per row (per row of blocks for DXT)
// as locks hand them out.
bool convertTexturePixels(ITextureConverter& converter, u32 width, u32 height, u32 sourceFormat,
                          const void* source, i32 sourcePitch, u32 destinationFormat, void* destination,
                          i32 destinationPitch);
} // namespace vesk::tyr3::rend
