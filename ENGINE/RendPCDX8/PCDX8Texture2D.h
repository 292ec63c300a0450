// PCDX8Texture2D: a 2D texture of the Direct3D 8 renderer (also each face of a cube).
//
// Made only by the texture list. The device texture (the native texture) is created on the
// first lock; a texture with TexFlagSourceCopy also keeps a system-memory source texture
// that is copied to the device texture at each unlock. lock() hands out memory in the
// caller's format: the device memory itself when the formats agree, else a copy that
// unlock() converts into the device memory.
//
// A named texture is also a managed resource (TextureResourceSide.h): once every level was
// filled it writes its device levels to its cache file at each unlock, the resource manager
// may evict its device texture, and a restore streams the levels back from the file.
#pragma once

#include "ENGINE/RendPCDX8/TextureCacheFile.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/TextureResourceSide.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class PCDX8TextureList;
class PCDX8CubeTexture;

// The values the texture manager keeps with each texture for later reloads.
struct TextureLoadSettings
{
    i32 skipOverride = -1; // -1: none
    bool mipmaps = true;
    u32 nonPowerOfTwoMode = 0;
};

// The lock state of one level.
struct TextureLevelLock
{
    void* nativeBits = nullptr;
    i32 nativePitch = 0;
    std::vector<u8> copy; // a converted lock's memory, in the lock format
    i32 copyPitch = 0;
    u32 copyWidth = 0, copyHeight = 0;
    TextureRect rect;
    i32 nesting = 0;
    bool filled = false;
    bool locked() const { return nativeBits != nullptr; }
};

class PCDX8Texture2D final : public RefCounted<ITexture2D, INativeTexture2D>, private TextureCacheLevels
{
public:
    PCDX8Texture2D(PCDX8TextureList* list, u32 width, u32 height, u32 levels, u32 format, u32 flags,
                   const std::string& name);
    // A cube face: size, levels, format and flags come from the cube.
    PCDX8Texture2D(PCDX8TextureList* list, PCDX8CubeTexture* cube, u32 faceIndex);

    // (Re)initialisation; the device objects must have been released first.
    void initialise(u32 width, u32 height, u32 levels, u32 format, u32 flags, const std::string& name);

    IBase* queryInterface(u32 id) override;

    // ITexture.
    u32 getKind() override { return IID_ITexture2D; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return tag; }
    void setTag(u32 value) override { tag = value; }
    u32 getLevelCount() override { return levelCount; }
    i32 computeDetailLevel() override;

    // ITexture2D.
    bool lock(const TextureRect* rect, u32 format, u32 level, LockInfo* info, u32 flags) override;
    bool unlock(u32 level) override;
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getBitsPerPixel() override { return formatBits; }
    bool lockNative(u32 level, const TextureRect* rect, LockInfo* info, u32 flags) override;
    bool unlockNative(u32 level) override;

    // INativeTexture2D.
    void setLevelCount(u32 count) override;
    u32 getDeviceBytes() override { return deviceBytes; }
    u32 getDeviceFormat() override { return deviceFormat; }
    platform::d3d8::BaseTexture** getNativeHandle() override;
    void setSourceTexture(platform::d3d8::Texture* texture) override;
    void setNativeTexture(platform::d3d8::Texture* texture) override;
    platform::d3d8::Texture* getNativeTexture() override { return nativeTexture; }
    platform::d3d8::Surface* getSurface(u32 level) override;

    // The references the device still reported (0 when none or no texture).
    u32 releaseNativeTexture();
    void releaseSourceTexture();
    // The texture list is going away.
    void detachList() { list = nullptr; }

    const std::string& getName() const { return name; }
    u32 getSourceBytes() const { return sourceBytes; }
    bool isFace() const { return cube != nullptr; }
    bool isLevelFilled(u32 level) const { return level < locks.size() && locks[level].filled; }
    platform::d3d8::Texture* getSourceTexture() const { return sourceTexture; }

    TextureLoadSettings loadSettings;

    // ---- the cache file and the resource manager
    // The cache header the texture writes now.
    TextureCacheHeader cacheHeader() const;
    // The header and the levels as they stand; false on a failed lock or write.
    bool writeCacheData(io::BasicStream& stream);
    // Locks every level and queues its bytes on the job (reading: from the file).
    bool queueCacheTransfer(io::AsyncJob& job, bool reading);
    // The texture's entry for the resource manager (named textures are registered).
    io::ManagedResource* managedResource() { return resource.entry(); }
    void registerResource();
    bool isCacheable() const { return cache.isCacheable(); }
    // A restore is streaming into the levels (locks are refused until it ends).
    bool isRestoring() const { return cache.isRestoring(); }
    const TextureCacheHeader& getCacheFileHeader() const { return cache.getReadHeader(); }
    // Operations of the managed-resource side.
    void cacheSetPriority(float priority);
    io::AsyncJob* cacheBeginRestore();
    bool cacheFinishRestore(io::AsyncJob* job);
    bool cachePollRestore(io::AsyncJob* job);
    bool cacheWrite();
    bool cacheEvict();
    const std::string& cacheName() { return name; }
    u32 cacheByteSize() { return sourceBytes; }
    bool cacheExists() { return TextureCache::exists(name); }
    bool cacheIsEvicted() { return !hasNative(); }
    bool anyLevelLocked() const;

private:
    ~PCDX8Texture2D() override;
    void computeByteSums();
    bool deviceLock(u32 level, const TextureRect* rect, LockInfo* info, u32 flags);
    bool hasNative() const;
    bool lockCacheLevel(u32 level, LockInfo& info) override;
    bool unlockCacheLevel(u32 level) override;
    bool allLevelsFilled() const;
    void markLevelsFilled(bool filled);

    PCDX8TextureList* list;
    PCDX8CubeTexture* cube = nullptr; // faces only
    u32 faceIndex = 0;
    platform::d3d8::BaseTexture* nativeHandle = nullptr; // what the state cache binds
    platform::d3d8::Texture* nativeTexture = nullptr;
    platform::d3d8::Texture* sourceTexture = nullptr;
    u32 format = 0;
    u32 lockFormat = 0;
    u32 deviceFormat = 0;
    u32 flags = 0;
    u32 tag = 0;
    u32 levelCount = 0;
    u32 width = 0, height = 0;
    u32 deviceBits = 0, formatBits = 0;
    u32 sourceBytes = 0, deviceBytes = 0;
    u16 detailLevel = 0;
    u16 smallestRequest = 100;
    u32 nextDecisionFrame = 0;
    bool lockable = true;
    std::string name;
    std::vector<TextureLevelLock> locks;
    TextureCache cache;
    bool registered = false;
    TextureResourceSide<PCDX8Texture2D> resource{*this};
};
} // namespace vesk::tyr3::rend
