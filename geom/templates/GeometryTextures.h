// Textures the geometry requests with every mip level: the texture manager's level
// skipping (the texture-detail setting) is held off for the request, for billboards,
// particle sprites and terrain detail maps, which are drawn small or magnified.
//
//   rend::ITexture* t = requestTextureWithEveryLevel("texture/smoke");   // one reference
#pragma once

#include <string>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::geom
{
// The texture manager's texture of the name with one reference for the caller; null
// without a texture manager.
rend::ITexture* requestTextureWithEveryLevel(const std::string& name);
} // namespace vesk::tyr3::geom
