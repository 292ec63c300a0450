/*
 * Fills a 128 x 128 texture with one colour and draws it as the sole colour input of a single
 * pass. setColor gets the texture from the process-wide renderer on first use and refills that
 * same one afterwards. beginPass pushes the render states before changing them and endPass pops
 * them, so the two must be called in pairs.
 */
#include "ENGINE/RendPCDX8/FallbackShader.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "platform/d3d8/Types.h"

namespace vesk::tyr3::rend
{
namespace
{
constexpr u32 FallbackTextureSize = 128;
}

FallbackShader::~FallbackShader()
{
    // Gives back the reference kept since setColor created the texture; null when no colour was
    // ever set.
    if (texture) texture->release();
}

IBase* FallbackShader::queryInterface(u32 id)
{
    return id == IBase::IID || id == IShader::IID ? this : nullptr;
}

void FallbackShader::setColor(const u8* blueGreenRedAlpha)
{
    if (!texture)
    {
        IRenderer* renderer = getRenderer();
        if (!renderer) return;
        texture =
            renderer->createTexture(FallbackTextureSize, FallbackTextureSize, 1, TF_RGB_888, 0, "", nullptr);
        if (!texture) return;
    }
    ITexture2D* texture2D = queryInterfaceAs<ITexture2D>(texture);
    LockInfo info;
    if (!texture2D || !texture2D->lock(nullptr, TF_RGB_888, 0, &info, 0) || !info.bits) return;
    // TF_RGB_888 keeps blue, green, red in memory: the record's own order.
    for (u32 y = 0; y < FallbackTextureSize; ++y)
    {
        // Rows are stepped by the locked pitch, which may exceed the 128 * 3 = 384 bytes written
        // here.
        u8* row = static_cast<u8*>(info.bits) + size_t(y) * u32(info.pitch);
        for (u32 x = 0; x < FallbackTextureSize; ++x)
        {
            row[x * 3 + 0] = blueGreenRedAlpha[0];
            row[x * 3 + 1] = blueGreenRedAlpha[1];
            row[x * 3 + 2] = blueGreenRedAlpha[2];
        }
    }
    texture2D->unlock(0);
}

void FallbackShader::beginPass(u32)
{
    namespace d3d = platform::d3d8;
    pushStates();
    setPixelShader(nullptr);
    recording::setCullMode(d3d::CullNone);
    setTexture(0, texture);
    // SelectArg1 passes the texture colour through, so vertex colour and lighting have no effect.
    recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaTexture);
}

void FallbackShader::endPass(u32)
{
    popStates();
}
} // namespace vesk::tyr3::rend
