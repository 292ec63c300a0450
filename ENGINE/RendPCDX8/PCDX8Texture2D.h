// PCDX8Texture2D: a 2D texture of the Direct3D 8 renderer (also each face of a cube).
//
// Made only by the texture list. The device texture (the native texture) is created on the
// first lock; a texture with TexFlagSourceCopy also keeps a system-memory source texture
// that is copied to the device texture at each unlock. lock() hands out memory in the
// caller's format: the device memory itself when the formats agree, else a copy that
// unlock() converts into the device memory.
#pragma once

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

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

class PCDX8Texture2D final : public RefCounted<ITexture2D, INativeTexture2D>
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

    void releaseNativeTexture();
    void releaseSourceTexture();
    // The texture list is going away.
    void detachList() { list = nullptr; }

    const std::string& getName() const { return name; }
    u32 getSourceBytes() const { return sourceBytes; }
    bool isFace() const { return cube != nullptr; }
    bool isLevelFilled(u32 level) const { return level < locks.size() && locks[level].filled; }
    platform::d3d8::Texture* getSourceTexture() const { return sourceTexture; }

    TextureLoadSettings loadSettings;

private:
    ~PCDX8Texture2D() override;
    void computeByteSums();
    bool deviceLock(u32 level, const TextureRect* rect, LockInfo* info, u32 flags);
    bool hasNative() const;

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
};
} // namespace vesk::tyr3::rend
