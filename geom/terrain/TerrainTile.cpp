/*
 * Gives a light-map tile its place and its counted colour texture, and derives the name of the
 * file that keeps the shadow bits.
 */
#include "geom/terrain/TerrainTile.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"

namespace vesk::tyr3::geom
{
TerrainTile::~TerrainTile()
{
    if (texture) texture->release();
}

void TerrainTile::setupTile(u32 x, u32 z, const std::string& textureName)
{
    originX = x;
    originZ = z;
    if (texture) texture->release();
    // Cleared before the early return, so that a tile left without a texture keeps no pointer that
    // the destructor would release a second time.
    texture = nullptr;
    if (textureName.empty()) return;
    if (rend::ITextureManager* textures = rend::getTextureManager())
        texture = textures->getTexture(textureName);
}

std::string shadowBitsFileName(const std::string& texBaseName)
{
    // A '/' wins even over a later '\\': "a/b\c" is cut to "a".
    size_t cut = texBaseName.rfind('/');
    if (cut == std::string::npos) cut = texBaseName.rfind('\\');
    return (cut == std::string::npos ? texBaseName : texBaseName.substr(0, cut)) + "\\LightmapShadowBits.lsb";
}
} // namespace vesk::tyr3::geom
