// One name for both setters of the render states whose recording and unrecorded setters
// are not told apart by an "Unrecorded" suffix (some recording setters live in
// RenderStateCache, some unrecorded ones in rend::). Call sites that use these states go
// through rend::recording or rend::unrecorded, so that the reader sees which one runs:
//
//   rend::recording::setCullMode(d3d::CullNone);        // put back at the frame's pop
//   if (rend::unrecorded::setCullMode(d3d::CullCw)) ...  // device and shadow only
#pragma once

#include "ENGINE/RendPCDX8/RenderStateCache.h"

namespace vesk::tyr3::rend
{
namespace recording
{
// The wrappers here return nothing, while those in unrecorded hand back the bool of the function
// they call. The qualifier on each inner call matters: a bare setVertexShader would find this
// wrapper first and call itself without end.
inline void setVertexShader(IVertexShaderProgram* shader)
{
    RenderStateCache::setVertexShader(shader);
}
inline void setBlendMode(u32 source, u32 destination)
{
    rend::setBlendMode(source, destination);
}
// Which side records differs from state to state. For alpha blending the rend:: function records
// and the RenderStateCache one does not; for the alpha test just below it is the other way round.
// Check both namespaces before changing a target.
inline void setAlphaBlendEnable(bool on)
{
    rend::setAlphaBlendEnable(on);
}
inline void setAlphaTestEnable(bool on)
{
    RenderStateCache::setAlphaTestEnable(on);
}
inline void setAlphaTestFunc(u32 func)
{
    RenderStateCache::setAlphaTestFunc(func);
}
inline void setDepthBufferMode(u32 mode)
{
    rend::setDepthBufferMode(mode);
}
inline void setDepthWriteEnable(bool on)
{
    RenderStateCache::setDepthWriteEnable(on);
}
inline void setDepthFunc(u32 func)
{
    rend::setDepthFunc(func);
}
// Here the plain name rend::setAlphaRef belongs to the unrecorded setter, and the recording one
// carries the suffix.
inline void setAlphaRef(u32 ref)
{
    rend::setAlphaRefRecorded(ref);
}
inline void setCullMode(u32 mode)
{
    RenderStateCache::setCullMode(mode);
}
inline void setLightingEnable(bool on)
{
    rend::setLightingEnable(on);
}
inline void setColorWrite(u32 mask)
{
    rend::setColorWrite(mask);
}
inline void setTextureFactor(Color32 color)
{
    RenderStateCache::setTextureFactor(color);
}
// A null texture is accepted by the recording path, as setDefaultStates uses it to clear each
// stage.
inline void setTexture(u32 stage, ITexture* texture)
{
    rend::setTexture(stage, texture);
}
// Sets the operation and both arguments of a stage as one state, so a caller cannot record a new
// operation and keep the old arguments.
inline void setColorCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    RenderStateCache::setColorCombine(stage, op, arg1, arg2);
}
inline void setAlphaCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    RenderStateCache::setAlphaCombine(stage, op, arg1, arg2);
}
inline void setTexCoordIndex(u32 stage, u32 index)
{
    RenderStateCache::setTexCoordIndex(stage, index);
}
inline void setTextureTransformFlags(u32 stage, u32 flags)
{
    RenderStateCache::setTextureTransformFlags(stage, flags);
}
inline void setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w)
{
    rend::setTextureAddressMode(stage, u, v, w);
}
inline void setTextureMipmapBias(u32 stage, float bias)
{
    rend::setTextureMipmapBias(stage, bias);
}
} // namespace recording

namespace unrecorded
{
// Same name and parameters as in recording, so switching a call site between the two is a change
// of namespace. What changes with it is that no frame will put the old value back, so the caller
// has to restore it.
inline bool setVertexShader(IVertexShaderProgram* shader)
{
    return rend::setVertexShader(shader);
}
// The counterpart of rend::setBlendMode goes by another name, setBlendFunc, with source and
// destination in the same order.
inline bool setBlendMode(u32 source, u32 destination)
{
    return RenderStateCache::setBlendFunc(source, destination);
}
inline bool setAlphaBlendEnable(bool on)
{
    return RenderStateCache::setAlphaBlendEnable(on);
}
inline bool setAlphaTestEnable(bool on)
{
    return rend::setAlphaTestEnable(on);
}
inline bool setAlphaTestFunc(u32 func)
{
    return rend::setAlphaTestFunc(func);
}
// Takes a mode and not a bool, although the function behind it is called setZEnable;
// setDefaultStates passes d3d::ZbTrue for the same state.
inline bool setDepthBufferMode(u32 mode)
{
    return RenderStateCache::setZEnable(mode);
}
inline bool setDepthWriteEnable(bool on)
{
    return rend::setDepthWriteEnable(on);
}
// Both depth function setters live in rend::, so only the suffix tells them apart.
inline bool setDepthFunc(u32 func)
{
    return rend::setDepthFuncUnrecorded(func);
}
inline bool setAlphaRef(u32 ref)
{
    return rend::setAlphaRef(ref);
}
inline bool setCullMode(u32 mode)
{
    return rend::setCullMode(mode);
}
inline bool setLightingEnable(bool on)
{
    return RenderStateCache::setLightingEnable(on);
}
inline bool setColorWrite(u32 mask)
{
    return RenderStateCache::setColorWrite(mask);
}
inline bool setTextureFactor(Color32 color)
{
    return rend::setTextureFactor(color);
}
// bindTexture is the unrecorded partner of rend::setTexture. The shared name here hides that
// difference from call sites.
inline bool setTexture(u32 stage, ITexture* texture)
{
    return rend::bindTexture(stage, texture);
}
// Both combine setters sit in RenderStateCache, and the suffix marks the one that bypasses the
// frame.
inline bool setColorCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    return RenderStateCache::setColorCombineUnrecorded(stage, op, arg1, arg2);
}
inline bool setAlphaCombine(u32 stage, u32 op, u32 arg1, u32 arg2)
{
    return RenderStateCache::setAlphaCombineUnrecorded(stage, op, arg1, arg2);
}
inline bool setTexCoordIndex(u32 stage, u32 index)
{
    return rend::setTexCoordIndex(stage, index);
}
inline bool setTextureTransformFlags(u32 stage, u32 flags)
{
    return rend::setTextureTransformFlags(stage, flags);
}
// The three modes are for the u, v and w coordinates, in that order, in both namespaces.
inline bool setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w)
{
    return RenderStateCache::setTextureAddressMode(stage, u, v, w);
}
inline bool setTextureMipmapBias(u32 stage, float bias)
{
    return RenderStateCache::setTextureMipmapBias(stage, bias);
}
} // namespace unrecorded
} // namespace vesk::tyr3::rend
