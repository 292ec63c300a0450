// The managed-resource side of a texture: the renderer's IManagedResource and the resource
// manager's ManagedResource on one sub-object of the texture, sharing its reference count.
// The resource manager evicts through it when memory runs over its limit and restores
// from the cache file when the texture is wanted again.
//
//   class PCDX8Texture2D ... { TextureResourceSide<PCDX8Texture2D> resource{*this}; };
//   io::resourceManager()->addResource(texture->managedResource(), 0);
#pragma once

#include "ENGINE/RendPCDX8/IManagedResource.h"
#include "io/AsyncMultiStreamer.h"
#include "io/ResourceManager.h"

#include <string>

namespace vesk::tyr3::rend
{
// Texture must offer the cache operations below (cacheBeginRestore ... cacheIsEvicted) and
// the IBase operations of the texture itself.
template <class Texture> class TextureResourceSide final : public IManagedResource, public io::ManagedResource
{
public:
    explicit TextureResourceSide(Texture& texture) : texture(texture) {}
    TextureResourceSide(const TextureResourceSide&) = delete;
    TextureResourceSide& operator=(const TextureResourceSide&) = delete;

    u32 addRef() override { return texture.addRef(); }
    u32 release() override { return texture.release(); }
    IBase* queryInterface(u32 id) override { return texture.queryInterface(id); }

    // IManagedResource.
    void setPriority(float priority) override { texture.cacheSetPriority(priority); }
    io::AsyncJob* beginRestore() override { return texture.cacheBeginRestore(); }
    bool finishRestore(io::AsyncJob* job) override { return texture.cacheFinishRestore(job); }
    bool pollRestore(io::AsyncJob* job) override { return texture.cachePollRestore(job); }
    bool writeCache() override { return texture.cacheWrite(); }
    bool evict() override { return texture.cacheEvict(); }
    const std::string& getName() override { return texture.cacheName(); }
    u32 getByteSize() override { return texture.cacheByteSize(); }
    bool hasCache() override { return texture.cacheExists(); }
    bool isEvicted() override { return texture.cacheIsEvicted(); }

    // io::ManagedResource: loading is restoring, unloading is evicting.
    io::AsyncRequest* beginLoad() override { return beginRestore(); }
    void finishLoad(io::AsyncRequest* request) override
    {
        finishRestore(queryInterfaceAs<io::AsyncJob>(request));
    }
    bool unload() override { return evict(); }
    u32 getSize() override { return getByteSize(); }
    bool isLoadable() override { return hasCache(); }
    bool isUnloaded() override { return isEvicted(); }

    // The answers of the texture's queryInterface for the two interfaces.
    IBase* asManagedResource() { return static_cast<IManagedResource*>(this); }
    IBase* asResourceManagerEntry() { return static_cast<io::ManagedResource*>(this); }
    io::ManagedResource* entry() { return this; }

private:
    Texture& texture;
};

// Answers a texture's queryInterface for the managed-resource interfaces, or null.
template <class Texture> IBase* queryTextureResource(TextureResourceSide<Texture>& side, u32 id)
{
    if (id == IManagedResource::IID || id == IManagedResource::IIDAlternative)
        return side.asManagedResource();
    if (id == io::ManagedResource::IID) return side.asResourceManagerEntry();
    return nullptr;
}
} // namespace vesk::tyr3::rend
