// The small renderer-internal views that textures, render-target wrappers and shader
// programs answer, as far as the renderer core, its render-state cache and its window use
// them. The texture and shader objects implement them (and add operations of their own
// after these); the translucent item is the head every sortable drawable starts with.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

namespace platform::d3d8
{
class BaseTexture;
class Surface;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
// Every texture object (2D, volume, cube, depth, view wrapper).
class ITexture : public IBase
{
public:
    static constexpr u32 IID = IID_ITexture;
};

// The generic description of a texture.
class ITexture2D : public ITexture
{
public:
    static constexpr u32 IID = IID_ITexture2D;

    virtual u32 getFormat() = 0; // engine texture format
    virtual u32 getUsage() = 0;
    virtual u32 getLevelValue() = 0;
    virtual u32 getWidth() = 0;
    virtual u32 getHeight() = 0;
    virtual u32 getBitsPerPixel() = 0;
};

// A texture that draws from another one (render targets, video): the texture that holds
// the picture now.
class IViewTexture : public IBase
{
public:
    static constexpr u32 IID = IID_IViewTexture;

    virtual ITexture* getViewedTexture() = 0;
};

// A texture with a device texture behind it.
class INativeTexture : public IBase
{
public:
    static constexpr u32 IID = IID_INativeTexture;

    // Where the texture keeps its device texture pointer (the pointer may be null).
    virtual platform::d3d8::BaseTexture** getNativeHandle() = 0;
};

// A texture whose levels are device surfaces (render targets, copies).
class ITextureSurfaceSource : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureSurfaceSource;

    // Level `level` of the texture with one reference for the caller, or null.
    virtual platform::d3d8::Surface* getSurfaceLevel(u32 level) = 0;
};

// A depth texture over a device depth surface.
class IDepthSurfaceSource : public IBase
{
public:
    static constexpr u32 IID = IID_IDepthSurfaceSource;

    // The device surface with one reference for the caller, or null.
    virtual platform::d3d8::Surface* getDepthSurface() = 0;
    // Takes the device surface (adds a reference; null drops it).
    virtual void setDepthSurface(platform::d3d8::Surface* surface) = 0;
};

// A vertex shader program of the shader program store.
class IVertexShaderProgram : public IBase
{
public:
    static constexpr u32 IID = IID_IVertexShaderProgram;

    // Where the program keeps its device handle.
    virtual u32* getHandlePointer() = 0;
    // Entries of its constant-register list.
    virtual u32 getConstantCount() = 0;
};

// A pixel shader program of the shader program store.
class IPixelShaderProgram : public IBase
{
public:
    static constexpr u32 IID = IID_IPixelShaderProgram;

    virtual u32 getHandle() = 0;
};

// The head of every item the translucency sorter orders.
struct TranslucentItem
{
    u32 first = 0;
    u32 second = 0;
    u32 flags = 0;
    float distance = 0.0f; // receives the sort key
};
} // namespace vesk::tyr3::rend
