// PCDX8CubeTexture: a cube texture of the Direct3D 8 renderer. Its six faces are 2D
// textures (PCDX8Texture2D) that lock into the faces of the one device cube texture. A cube
// writes no cache file: evicting it releases its device texture, and nothing restores it.
#pragma once

#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"

namespace vesk::tyr3::rend
{
class PCDX8CubeTexture final : public RefCounted<ICubeTexture, INativeCubeTexture>
{
public:
    PCDX8CubeTexture(PCDX8TextureList* list, u32 size, u32 levels, u32 format, u32 flags,
                     const std::string& name);

    IBase* queryInterface(u32 id) override;

    u32 getKind() override { return IID_ICubeTexture; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return tag; }
    void setTag(u32 value) override { tag = value; }
    u32 getLevelCount() override { return levelCount; }
    i32 computeDetailLevel() override { return -1; }

    ITexture2D* getFace(u32 index) override;
    u32 getSize() override { return size; }
    void setFace(u32 index, ITexture2D* face) override;

    void setLevelCount(u32 count) override { levelCount = count; }
    u32 getDeviceBytes() override { return deviceBytes; }
    u32 getDeviceFormat() override { return deviceFormat; }
    platform::d3d8::BaseTexture** getNativeHandle() override { return &nativeHandle; }
    void setNativeTexture(platform::d3d8::CubeTexture* texture) override;
    platform::d3d8::CubeTexture* getNativeTexture() override { return nativeTexture; }

    // The references the device still reported (0 when none or no texture).
    u32 releaseNativeTexture();
    void detachList();
    PCDX8Texture2D* face(u32 index) const { return index < 6 ? faces[index] : nullptr; }
    const std::string& getName() const { return name; }

    TextureLoadSettings loadSettings;

    // Operations of the managed-resource side.
    void cacheSetPriority(float priority);
    io::AsyncJob* cacheBeginRestore() { return nullptr; }
    bool cacheFinishRestore(io::AsyncJob*) { return false; }
    bool cachePollRestore(io::AsyncJob*) { return false; }
    bool cacheWrite() { return false; }
    bool cacheEvict();
    // A cube has no cache file name.
    const std::string& cacheName();
    u32 cacheByteSize() { return sourceBytes; }
    bool cacheExists() { return false; }
    bool cacheIsEvicted() { return nativeTexture == nullptr; }

private:
    ~PCDX8CubeTexture() override;

    PCDX8TextureList* list;
    platform::d3d8::BaseTexture* nativeHandle = nullptr;
    platform::d3d8::CubeTexture* nativeTexture = nullptr;
    PCDX8Texture2D* faces[6] = {};
    u32 format;
    u32 flags;
    u32 tag = 0;
    u32 levelCount;
    u32 size;
    u32 formatBits = 0, deviceBits = 0;
    u32 sourceBytes = 0, deviceBytes = 0;
    u32 deviceFormat = 0;
    std::string name;
    TextureResourceSide<PCDX8CubeTexture> resource{*this};
};
} // namespace vesk::tyr3::rend
