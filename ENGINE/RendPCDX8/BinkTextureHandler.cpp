/*
 * Makes video textures by name for the texture manager, leaving opening and playing to
 * BinkTexture.
 */
#include "ENGINE/RendPCDX8/BinkTextureHandler.h"

#include "ENGINE/RendPCDX8/BinkTexture.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "platform/video/Video.h"

namespace vesk::tyr3::rend
{
IBase* BinkTextureHandler::queryInterface(u32 id)
{
    switch (id)
    {
    case 1:
    case IID_ITextureHandler:
        return static_cast<ITextureHandler*>(this);
    case IID_ITextureMakerHandler:
        return static_cast<ITextureMakerHandler*>(this);
    default:
        return nullptr;
    }
}

const std::string& BinkTextureHandler::getExtension()
{
    static const std::string extension = "BIK";
    return extension;
}

ITexture* BinkTextureHandler::createTexture(const std::string& name)
{
    auto* texture = new BinkTexture;
    if (texture->open(name)) return static_cast<IBinkTexture*>(texture);
    // Drops the sole reference, which destroys the texture that failed to open.
    texture->release();
    return nullptr;
}

TextureDescription* BinkTextureHandler::describe(const std::string& name)
{
    // Opens the file just to read its size, and closes it on return. The size reported is the
    // video's own, not the power-of-two size of a device texture. Sound-only files give null here,
    // although createTexture accepts names containing "music/".
    std::unique_ptr<platform::video::Video> video = BinkTexture::openVideo(name);
    if (!video || !video->hasPicture()) return nullptr;
    return makeTextureDescription2D(BinkTexture::lastVideoFormat(), 1, video->getWidth(), video->getHeight());
}

KV_REGISTER_CLASS(rendererClasses, BinkTextureHandler, BinkTextureHandler::ClassId,
                  "vesk.tyr3.rend.TextureHandler.Bink");
} // namespace vesk::tyr3::rend
