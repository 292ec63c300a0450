// The operations of the texture manager, the shader manager and the mip-map scale filter that
// the renderer module's console objects call. The managers themselves are renderer singletons
// built with the texture and shader code; they implement these interfaces.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::rend
{
class ITexture;
class TextureDescription;

// Builds mip levels ("vesk.tyr3.rend.ScaleFilter.AverageMipmap").
class IScaleFilter : public IBase
{
public:
    static constexpr u32 IID = IID_IScaleFilter;

    // Scales one level of a texture into one level of another.
    virtual bool scaleLevel(ITexture* source, u32 sourceLevel, ITexture* destination,
                            u32 destinationLevel) = 0;
    // Fills levels 1 and up from level 0.
    virtual bool generateMipmaps(ITexture* texture) = 0;
};

class ITextureManager : public IBase
{
public:
    static constexpr u32 IID = 500018;

    // Fills an existing texture from a named file.
    virtual bool loadInto(const std::string& name, ITexture* texture) = 0;
    // A handler's description of a named file (a reference for the caller), or null.
    virtual TextureDescription* loadDescription(const std::string& name) = 0;

    // The texture of that name with a reference for the caller, loaded when needed; or null.
    virtual ITexture* getTexture(const std::string& name) = 0;
    virtual void setAlternativePath(const std::string& path) = 0;
    virtual std::string getAlternativePath() = 0;
    virtual void setSkipMipmaps(u32 count) = 0;
    virtual u32 getSkipMipmaps() = 0;
    virtual void setMipmaps(bool on) = 0;
    virtual bool getMipmaps() = 0;
    // Keeps the filter with a reference of its own (null leaves none).
    virtual void setMipmapFilter(IScaleFilter* filter) = 0;
    virtual IScaleFilter* getMipmapFilter() = 0;
    virtual void unload(const std::string& name) = 0;
    virtual void unloadAll() = 0;
    virtual bool reload(const std::string& name) = 0;
    virtual void reloadAll() = 0;
    // While disabled (a run without graphics) requests give no texture and read nothing.
    virtual void setLoadingDisabled(bool on) = 0;
};

class IShaderManager : public IBase
{
public:
    static constexpr u32 IID = 500039;

    virtual void unloadAll() = 0;
    // The index of the global parameter of that name (case-insensitive), appended when new.
    virtual u32 getParamIndex(const std::string& name) = 0;
    // Keeps the texture with a reference of its own.
    virtual void setTextureParam(u32 index, ITexture* texture) = 0;
    virtual ITexture* getTextureParam(u32 index) = 0;
    virtual void setFloatParam(u32 index, float value) = 0;
    virtual float getFloatParam(u32 index) = 0;
    virtual void setIntegerParam(u32 index, i32 value) = 0;
    virtual i32 getIntegerParam(u32 index) = 0;
    virtual void setVectorParam(u32 index, const Vec4& value) = 0;
    virtual Vec4 getVectorParam(u32 index) = 0;
    virtual void setDisableStandardMeshShader(bool on) = 0;
    virtual bool getDisableStandardMeshShader() = 0;
    virtual void setDefaultShaderSolidColor(float red, float green, float blue) = 0;
};

ITextureManager* getTextureManager();
IShaderManager* getShaderManager();
} // namespace vesk::tyr3::rend
