// Memory textures ("vesk.tyr3.rend.Texture.Memory.2D" and ".3D"): textures whose levels
// live in one heap block, level 0 first, each tightly packed. They answer the texture
// interfaces so that whatever fills textures (the file handlers, the mip-map filter) can
// fill these too, e.g. to read an image file without a device.
//
//   auto* t = classRegistry().create<IMemoryTexture2D>(CLSID_MemoryTexture2D);
//   t->create(64, 64, 1, TF_ARGB_8888);   // then lock, fill, unlock as any 2D texture
#pragma once

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IMemoryTexture2D : public IBase
{
public:
    static constexpr u32 IID = IID_IMemoryTexture2D;

    // Replaces the block; levels 0 makes the full chain. False when the size is not usable.
    virtual bool create(u32 width, u32 height, u32 levels, u32 format) = 0;
    virtual u8* getBits() = 0;
};

class IMemoryTexture3D : public IBase
{
public:
    static constexpr u32 IID = IID_IMemoryTexture3D;

    virtual bool create(u32 width, u32 height, u32 depth, u32 levels, u32 format) = 0;
    virtual u8* getBits() = 0;
};

class MemoryTexture2D final : public RefCounted<ITexture2D, IMemoryTexture2D>
{
public:
    IBase* queryInterface(u32 id) override;

    u32 getKind() override { return IID_ITexture2D; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return levelCount; }
    i32 computeDetailLevel() override { return -1; }

    // Only in the texture's own format.
    bool lock(const TextureRect* rect, u32 format, u32 level, LockInfo* info, u32 flags) override;
    bool unlock(u32) override { return true; }
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getBitsPerPixel() override;
    bool lockNative(u32 level, const TextureRect* rect, LockInfo* info, u32 flags) override
    {
        return lock(rect, format, level, info, flags);
    }
    bool unlockNative(u32) override { return true; }

    bool create(u32 width, u32 height, u32 levels, u32 format) override;
    u8* getBits() override { return block.data(); }

private:
    u32 format = TF_RGB_888;
    u32 flags = 0;
    u32 width = 0, height = 0, levelCount = 0;
    std::vector<u8> block;
};

class MemoryTexture3D final : public RefCounted<IVolumeTexture, IMemoryTexture3D>
{
public:
    IBase* queryInterface(u32 id) override;

    u32 getKind() override { return IID_IVolumeTexture; }
    u32 getFormat() override { return format; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return levelCount; }
    i32 computeDetailLevel() override { return -1; }

    bool lock(const TextureBox* box, u32 format, u32 level, LockInfo* info, u32 flags) override;
    bool unlock(u32) override { return true; }
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getDepth() override { return depth; }
    u32 getBitsPerPixel() override;
    bool lockNative(u32 level, const TextureBox* box, LockInfo* info) override
    {
        return lock(box, format, level, info, 0);
    }
    bool unlockNative(u32) override { return true; }

    bool create(u32 width, u32 height, u32 depth, u32 levels, u32 format) override;
    u8* getBits() override { return block.data(); }

private:
    u32 format = TF_RGB_888;
    u32 flags = 0;
    u32 width = 0, height = 0, depth = 0, levelCount = 0;
    std::vector<u8> block;
};
} // namespace vesk::tyr3::rend
