// The texture family: what every drawing subsystem sees of a texture (ITexture and its 2D,
// volume and cube forms), the renderer-side views of the device objects behind a texture
// (INativeTexture and its kinds), the format converter and the mip-map scale filter.
//
// Pixels are written and read only through lock and unlock, in any engine format the
// converter can reach from the texture's own:
//
//   LockInfo info;
//   if (texture->lock(nullptr, TF_ARGB_8888, 0, &info, 0)) { ...fill info.bits...; texture->unlock(0); }
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

namespace platform::d3d8
{
class BaseTexture;
class Texture;
class CubeTexture;
class VolumeTexture;
class Surface;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
// Texture flags, given at creation.
enum TextureFlag : u32
{
    TexFlagManaged = 0x01,      // set on every texture the texture manager makes
    TexFlagSourceCopy = 0x02,   // default pool, filled from a system-memory source texture
    TexFlagSystemMemory = 0x04, // system-memory pool; no power-of-two check
    TexFlagRenderTarget = 0x08, // render target, made at once; no power-of-two check
    TexFlagDepthStencil = 0x10, // depth-stencil usage
    TexFlagNoMipmaps = 0x20,    // the file handlers generate no mip levels
    TexFlagCreateNow = 0x40,    // the device texture is made at once
};

// Lock flags.
constexpr u32 TextureLockReadOnly = 1;

// A rectangle of a level (right and bottom exclusive).
struct TextureRect
{
    i32 left = 0, top = 0, right = 0, bottom = 0;
};
// A box of a volume level (right, bottom and back exclusive).
struct TextureBox
{
    i32 left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};

// What a lock hands out.
struct LockInfo
{
    void* bits = nullptr;
    i32 pitch = 0;      // bytes per row (per row of 4x4 blocks for DXT)
    i32 slicePitch = 0; // volumes: bytes per slice
};

class ITexture : public IBase
{
public:
    static constexpr u32 IID = IID_ITexture;

    // IID_ITexture2D, IID_IVolumeTexture or IID_ICubeTexture.
    virtual u32 getKind() = 0;
    // Engine texture format.
    virtual u32 getFormat() = 0;
    virtual u32 getFlags() = 0;
    // A value kept for the owner; the texture never reads it.
    virtual u32 getTag() = 0;
    virtual void setTag(u32 value) = 0;
    virtual u32 getLevelCount() = 0;
    // -1 for no change, else the number of top mip levels to drop from now on.
    virtual i32 computeDetailLevel() = 0;
};

class ITexture2D : public ITexture
{
public:
    static constexpr u32 IID = IID_ITexture2D;

    // rect null: the whole level. The memory is in `format`, converted at unlock.
    virtual bool lock(const TextureRect* rect, u32 format, u32 level, LockInfo* info, u32 flags) = 0;
    virtual bool unlock(u32 level) = 0;
    virtual u32 getWidth() = 0;
    virtual u32 getHeight() = 0;
    virtual u32 getBitsPerPixel() = 0;
    // The raw device lock under lock().
    virtual bool lockNative(u32 level, const TextureRect* rect, LockInfo* info, u32 flags) = 0;
    virtual bool unlockNative(u32 level) = 0;
};

class IVolumeTexture : public ITexture
{
public:
    static constexpr u32 IID = IID_IVolumeTexture;

    virtual bool lock(const TextureBox* box, u32 format, u32 level, LockInfo* info, u32 flags) = 0;
    virtual bool unlock(u32 level) = 0;
    virtual u32 getWidth() = 0;
    virtual u32 getHeight() = 0;
    virtual u32 getDepth() = 0;
    virtual u32 getBitsPerPixel() = 0;
    virtual bool lockNative(u32 level, const TextureBox* box, LockInfo* info) = 0;
    virtual bool unlockNative(u32 level) = 0;
};

class ICubeTexture : public ITexture
{
public:
    static constexpr u32 IID = IID_ICubeTexture;

    // Face i (0-5, device cube face order) without a reference; null out of range.
    virtual ITexture2D* getFace(u32 index) = 0;
    // Edge length.
    virtual u32 getSize() = 0;
    // Takes over the face's reference; null is ignored.
    virtual void setFace(u32 index, ITexture2D* face) = 0;
};

// Makes level the most detailed level the device draws of a managed texture (0: the full
// texture; held to the last level). False when the texture has no device texture yet.
bool setTextureLod(ITexture* texture, u32 level);
// True when the device texture's every texel is fully opaque (platform::d3d8::BaseTexture::
// isOpaque); false without a device texture.
bool isTextureOpaque(ITexture* texture);

// The device side of a texture, for the renderer's own parts.
class INativeTexture : public IBase
{
public:
    static constexpr u32 IID = IID_INativeTexture;

    // Called when the device chose the level count of a texture created with 0 levels.
    virtual void setLevelCount(u32 count) = 0;
    virtual u32 getDeviceBytes() = 0;
    // The device format chosen for the texture's engine format.
    virtual u32 getDeviceFormat() = 0;
    // Where the texture keeps its device texture pointer (the pointer may be null).
    virtual platform::d3d8::BaseTexture** getNativeHandle() = 0;
};

class INativeTexture2D : public INativeTexture
{
public:
    static constexpr u32 IID = IID_INativeTexture2D;

    // The setters take over the caller's reference and release the object they replace.
    virtual void setSourceTexture(platform::d3d8::Texture* texture) = 0;
    virtual void setNativeTexture(platform::d3d8::Texture* texture) = 0;
    virtual platform::d3d8::Texture* getNativeTexture() = 0;
    // Level `level` as a device surface with a reference for the caller, or null.
    virtual platform::d3d8::Surface* getSurface(u32 level) = 0;
};

class INativeVolumeTexture : public INativeTexture
{
public:
    static constexpr u32 IID = IID_INativeVolumeTexture;

    virtual void setNativeTexture(platform::d3d8::VolumeTexture* texture) = 0;
    virtual platform::d3d8::VolumeTexture* getNativeTexture() = 0;
};

class INativeCubeTexture : public INativeTexture
{
public:
    static constexpr u32 IID = IID_INativeCubeTexture;

    virtual void setNativeTexture(platform::d3d8::CubeTexture* texture) = 0;
    virtual platform::d3d8::CubeTexture* getNativeTexture() = 0;
};

class INativeDepthSurface : public INativeTexture
{
public:
    static constexpr u32 IID = IID_INativeDepthSurface;

    // Takes over the caller's reference and releases the surface it replaces.
    virtual void setNativeSurface(platform::d3d8::Surface* surface) = 0;
    // No reference added.
    virtual platform::d3d8::Surface* getNativeSurface() = 0;
    virtual u32 getMultiSampleType() = 0;
    virtual bool lockSurface(const TextureRect* rect, LockInfo* info) = 0;
    virtual bool unlockSurface() = 0;
};

// One conversion request: a rectangle of pixels from one format and place to another.
struct TextureConversion
{
    i32 width = 0, height = 0;
    u32 sourceFormat = 0;
    i32 sourcePitch = 0; // bytes per row; for a DXT source the blocks per row
    const void* sourceBits = nullptr;
    u32 destinationFormat = 0;
    i32 destinationPitch = 0;
    void* destinationBits = nullptr;
    u32 reserved = 0;
    u32 rowPath = 0; // non-zero forces the row-by-row path for identical layouts
};

class ITextureConverter : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureConverter;

    virtual bool convert(TextureConversion* conversion) = 0;
    virtual bool canConvert(u32 sourceFormat, u32 destinationFormat) = 0;
};
} // namespace vesk::tyr3::rend
