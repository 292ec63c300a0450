// PCDX8DepthSurface: a depth-stencil surface that passes for a single-level 2D texture. The
// renderer holds one over the device's automatic depth buffer (its depth buffer and default
// depth target); others are made by the texture list for render-to-texture.
#pragma once

#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"

namespace vesk::tyr3::rend
{
// Acts as an ordinary 2D texture towards the engine and as a native depth surface towards the
// renderer, which reaches the device surface through INativeDepthSurface. Level 0 is the only one.
class PCDX8DepthSurface final : public RefCounted<ITexture2D, INativeDepthSurface>
{
public:
    PCDX8DepthSurface(PCDX8TextureList* list, u32 width, u32 height, u32 format, u32 multiSampleMode,
                      u32 flags);
    // Also run by the constructor. It resets the description and the lock record but leaves the
    // device surface as it is.
    void initialise(u32 width, u32 height, u32 format, u32 multiSampleMode, u32 flags);

    IBase* queryInterface(u32 id) override;

    u32 getKind() override { return IID_ITexture2D; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }

    bool lock(const TextureRect* rect, u32 format, u32 level, LockInfo* info, u32 flags) override;
    bool unlock(u32 level) override;
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getBitsPerPixel() override { return formatBits; }
    // Unconverted access goes through lockSurface() and unlockSurface() instead.
    bool lockNative(u32, const TextureRect*, LockInfo*, u32) override { return false; }
    bool unlockNative(u32) override { return false; }

    void setLevelCount(u32) override {}
    u32 getDeviceBytes() override { return deviceBytes; }
    u32 getDeviceFormat() override { return deviceFormat; }
    platform::d3d8::BaseTexture** getNativeHandle() override { return &noTexture; }
    // The object takes ownership of the reference passed in.
    void setNativeSurface(platform::d3d8::Surface* surface) override;
    platform::d3d8::Surface* getNativeSurface() override { return surface; }
    u32 getMultiSampleType() override { return multiSampleType; }
    // Locks the device surface without a record, so nesting is tracked only by lock() and
    // unlock(), which build on this pair.
    bool lockSurface(const TextureRect* rect, LockInfo* info) override;
    bool unlockSurface() override;

    void releaseNativeSurface();
    // Must run before the list goes away: the destructor would otherwise call into it.
    void detachList() { list = nullptr; }

private:
    ~PCDX8DepthSurface() override;

    PCDX8TextureList* list;
    platform::d3d8::BaseTexture* noTexture = nullptr; // a depth surface binds as no texture
    platform::d3d8::Surface* surface = nullptr;
    u32 format = 0;
    u32 lockFormat = 0;
    u32 deviceFormat = 0;
    u32 multiSampleType = 0;
    u32 flags = 0;
    u32 width = 0, height = 0;
    u32 formatBits = 0, deviceBits = 0;
    u32 deviceBytes = 0;
    bool lockable = true;
    // State of the one open lock: device pointer, converted copy and nesting depth.
    TextureLevelLock record;
};
} // namespace vesk::tyr3::rend
