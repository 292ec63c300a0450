// PCDX8VolumeTexture: a volume (3D) texture of the Direct3D 8 renderer. Locks hand out
// boxes of a level, in the caller's format, as 2D textures do for rectangles. A named volume
// takes part in the cache file and the resource manager as a 2D texture does.
#pragma once

#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"

namespace vesk::tyr3::rend
{
class PCDX8VolumeTexture final : public RefCounted<IVolumeTexture, INativeVolumeTexture>,
                                 private TextureCacheLevels
{
public:
    // A level count of 0 becomes the full chain down to the smallest size's 1.
    PCDX8VolumeTexture(PCDX8TextureList* list, u32 width, u32 height, u32 depth, u32 levels, u32 format,
                       u32 flags, const std::string& name);

    IBase* queryInterface(u32 id) override;

    u32 getKind() override { return IID_IVolumeTexture; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return tag; }
    void setTag(u32 value) override { tag = value; }
    u32 getLevelCount() override { return levelCount; }
    i32 computeDetailLevel() override { return -1; }

    bool lock(const TextureBox* box, u32 format, u32 level, LockInfo* info, u32 flags) override;
    bool unlock(u32 level) override;
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getDepth() override { return depth; }
    u32 getBitsPerPixel() override { return formatBits; }
    bool lockNative(u32 level, const TextureBox* box, LockInfo* info) override;
    bool unlockNative(u32 level) override;

    void setLevelCount(u32 count) override { levelCount = count; }
    u32 getDeviceBytes() override { return deviceBytes; }
    u32 getDeviceFormat() override { return deviceFormat; }
    platform::d3d8::BaseTexture** getNativeHandle() override { return &nativeHandle; }
    void setNativeTexture(platform::d3d8::VolumeTexture* texture) override;
    platform::d3d8::VolumeTexture* getNativeTexture() override { return nativeTexture; }

    // The references the device still reported (0 when none or no texture).
    u32 releaseNativeTexture();
    void detachList() { list = nullptr; }
    const std::string& getName() const { return name; }
    bool isLevelFilled(u32 level) const { return level < locks.size() && locks[level].filled; }

    TextureLoadSettings loadSettings;

    // ---- the cache file and the resource manager (as PCDX8Texture2D)
    TextureCacheHeader cacheHeader() const;
    bool writeCacheData(io::BasicStream& stream);
    bool queueCacheTransfer(io::AsyncJob& job, bool reading);
    io::ManagedResource* managedResource() { return resource.entry(); }
    void registerResource();
    bool isCacheable() const { return cache.isCacheable(); }
    void cacheSetPriority(float priority);
    io::AsyncJob* cacheBeginRestore();
    bool cacheFinishRestore(io::AsyncJob* job);
    bool cachePollRestore(io::AsyncJob* job);
    bool cacheWrite();
    bool cacheEvict();
    const std::string& cacheName() { return name; }
    u32 cacheByteSize() { return deviceBytes; }
    bool cacheExists() { return TextureCache::exists(name); }
    bool cacheIsEvicted() { return nativeTexture == nullptr; }
    bool anyLevelLocked() const;

private:
    struct VolumeLock
    {
        void* nativeBits = nullptr;
        i32 nativeRowPitch = 0, nativeSlicePitch = 0;
        std::vector<u8> copy;
        i32 copyRowPitch = 0, copySlicePitch = 0;
        u32 copyWidth = 0, copyHeight = 0, copyDepth = 0;
        i32 nesting = 0;
        bool filled = false;
    };
    ~PCDX8VolumeTexture() override;
    bool lockCacheLevel(u32 level, LockInfo& info) override;
    bool unlockCacheLevel(u32 level) override;
    void markLevelsFilled(bool filled);
    bool allLevelsFilled() const;

    PCDX8TextureList* list;
    platform::d3d8::BaseTexture* nativeHandle = nullptr;
    platform::d3d8::VolumeTexture* nativeTexture = nullptr;
    u32 width, height, depth;
    u32 levelCount;
    u32 format;
    u32 lockFormat;
    u32 deviceFormat = 0;
    u32 flags;
    u32 tag = 0;
    u32 formatBits = 0, deviceBits = 0;
    u32 deviceBytes = 0;
    bool lockable = true;
    std::string name;
    std::vector<VolumeLock> locks;
    TextureCache cache;
    bool registered = false;
    TextureResourceSide<PCDX8VolumeTexture> resource{*this};
};
} // namespace vesk::tyr3::rend
