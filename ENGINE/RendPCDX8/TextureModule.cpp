#include "ENGINE/RendPCDX8/TextureModule.h"

#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/BmpTextureHandler.h"
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "ENGINE/RendPCDX8/TextureConverter.h"
#include "ENGINE/RendPCDX8/TextureManager.h"

namespace vesk::tyr3::rend
{
void addTextureClasses(std::vector<ClassListEntry>& list)
{
    list.push_back(
        {CLSID_TextureManager, "vesk.tyr3.rend.TextureManager.Standard", &createClass<TextureManager>});
    list.push_back({CLSID_TargaTextureHandler, "vesk.tyr3.rend.TextureHandler.Targa",
                    &createClass<TargaTextureHandler>});
    list.push_back(
        {CLSID_DdsTextureHandler, "vesk.tyr3.rend.TextureHandler.DDS", &createClass<DdsTextureHandler>});
    list.push_back(
        {CLSID_CubeTextureHandler, "vesk.tyr3.rend.TextureHandler.Cube", &createClass<CubeTextureHandler>});
    list.push_back(
        {CLSID_BmpTextureHandler, "vesk.tyr3.rend.TextureHandler.BMP", &createClass<BmpTextureHandler>});
    list.push_back(
        {CLSID_RtxTextureHandler, "vesk.tyr3.rend.TextureHandler.RTX", &createClass<RtxTextureHandler>});
    list.push_back(
        {CLSID_TextureConverter, "vesk.tyr3.rend.TextureConverter.Standard", &createClass<TextureConverter>});
    list.push_back(
        {CLSID_MemoryTexture2D, "vesk.tyr3.rend.Texture.Memory.2D", &createClass<MemoryTexture2D>});
    list.push_back(
        {CLSID_MemoryTexture3D, "vesk.tyr3.rend.Texture.Memory.3D", &createClass<MemoryTexture3D>});
    list.push_back({CLSID_AverageMipmapFilter, "vesk.tyr3.rend.ScaleFilter.AverageMipmap",
                    &createClass<AverageMipmapFilter>});
}
} // namespace vesk::tyr3::rend
