// The texture manager the handlers ask for their settings: it hands out the averaging
// mip-map filter and answers no named files.
#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "support/TextureManagerStub.h"

namespace vesk::tyr3::rend
{
namespace
{
class FuzzTextureManager final : public testsupport::TextureManagerStub
{
public:
    u32 getSkipMipmaps() override { return 1; }
    IScaleFilter* getMipmapFilter() override { return &filter; }

private:
    AverageMipmapFilter filter; // never released: lives as long as the manager
};
} // namespace

ITextureManager* getTextureManager()
{
    static FuzzTextureManager* manager = new FuzzTextureManager;
    return manager;
}
} // namespace vesk::tyr3::rend
