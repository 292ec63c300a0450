// The small renderer-internal views that textures, render-target wrappers and shader
// programs answer, as far as the renderer core, its render-state cache and its window use
// them. The texture and shader objects implement them (and add operations of their own
// after these); the translucent item is the head every sortable drawable starts with.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/IBase.h"

namespace platform::d3d8
{
class BaseTexture;
class Surface;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
// A texture that draws from another one (render targets, video): the texture that holds
// the picture now.
class IViewTexture : public IBase
{
public:
    static constexpr u32 IID = IID_IViewTexture;

    virtual ITexture* getViewedTexture() = 0;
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
