// AverageMipmapFilter ("vesk.tyr3.rend.ScaleFilter.AverageMipmap"): builds the smaller
// mip levels of a texture by averaging blocks of level-0 pixels, channel by channel. The
// texture manager holds one as its mipmapFilter; the file handlers call it after loading
// a single-level image. Filters TF_RGB_888, TF_ARGB_8888, TF_A_8, TF_L_8 and TF_P_8.
#pragma once

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

namespace vesk::tyr3::rend
{
// The filter's second interface: which class it is.
class IScaleFilterClass : public IBase
{
public:
    static constexpr u32 IID = 2;
    virtual u32 getClassId() = 0;
};

class AverageMipmapFilter final : public RefCounted<IScaleFilter, IScaleFilterClass>
{
public:
    IBase* queryInterface(u32 id) override;
    bool scaleLevel(ITexture* source, u32 sourceLevel, ITexture* destination, u32 destinationLevel) override;
    bool generateMipmaps(ITexture* texture) override;
    bool fillsFormat(u32 format) override;
    u32 getClassId() override { return CLSID_AverageMipmapFilter; }
};
} // namespace vesk::tyr3::rend
