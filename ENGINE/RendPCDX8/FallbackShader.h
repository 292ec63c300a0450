// FallbackShader: what the shader manager hands out for a name no handler can load. One
// pass that draws a 128 x 128 texture of one colour, without culling, with the texture
// colour alone.
//
//   FallbackShader* f = new FallbackShader;
//   const u8 orange[4] = {0, 127, 255, 255};   // blue, green, red, alpha
//   f->setColor(orange);
#pragma once

#include "ENGINE/RendPCDX8/ShaderInterfaces.h"

namespace vesk::tyr3::rend
{
class FallbackShader final : public RefCounted<IShader>
{
public:
    IBase* queryInterface(u32 id) override;

    u32 getPassCount() override { return 1; }
    void beginPass(u32 pass) override;
    void endPass(u32 pass) override;
    bool isTransparent() override { return false; }

    // Fills the texture with the colour (blue, green, red, alpha), creating it first when
    // needed; a texture that cannot be made or locked keeps what it had.
    void setColor(const u8* blueGreenRedAlpha);
    // The texture drawn (no reference added), null until a colour could be set.
    ITexture* getTexture() const { return texture; }

private:
    ~FallbackShader() override;

    ITexture* texture = nullptr;
};
} // namespace vesk::tyr3::rend
