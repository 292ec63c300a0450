// The texture manager the handlers ask for their settings: it hands out the averaging
// mip-map filter and answers no named files.
#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

namespace vesk::tyr3::rend
{
namespace
{
class FuzzTextureManager final : public RefCounted<ITextureManager>
{
public:
    IBase* queryInterface(u32 id) override { return id == 1 || id == ITextureManager::IID ? this : nullptr; }
    bool loadInto(const std::string&, ITexture*) override { return false; }
    TextureDescription* loadDescription(const std::string&) override { return nullptr; }
    ITexture* getTexture(const std::string&) override { return nullptr; }
    void setAlternativePath(const std::string&) override {}
    std::string getAlternativePath() override { return {}; }
    void setSkipMipmaps(u32) override {}
    u32 getSkipMipmaps() override { return 1; }
    void setMipmaps(bool) override {}
    bool getMipmaps() override { return true; }
    void setMipmapFilter(IScaleFilter*) override {}
    IScaleFilter* getMipmapFilter() override { return &filter; }
    void unload(const std::string&) override {}
    void unloadAll() override {}
    bool reload(const std::string&) override { return false; }
    void reloadAll() override {}
    void setLoadingDisabled(bool) override {}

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
