/*
 * Brackets one texture request between two override calls, 0 before and -1 after, the second made
 * even when the request yields null.
 */
#include "geom/templates/GeometryTextures.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

namespace vesk::tyr3::geom
{
rend::ITexture* requestTextureWithEveryLevel(const std::string& name)
{
    rend::ITextureManager* textures = rend::getTextureManager();
    if (!textures) return nullptr;
    textures->setSkipMipmapsOverride(0);
    rend::ITexture* texture = textures->getTexture(name);
    textures->setSkipMipmapsOverride(-1);
    return texture;
}
} // namespace vesk::tyr3::geom
