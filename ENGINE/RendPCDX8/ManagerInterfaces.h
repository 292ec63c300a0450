// The texture manager, the shader manager and the mip-map scale filter as the rest of the
// program sees them. The managers are renderer singletons (TextureManager.h,
// ShaderManager.h), reached through getTextureManager() and getShaderManager().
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
    // Whether generateMipmaps can fill the levels of a texture of this format.
    virtual bool fillsFormat(u32 format) = 0;
};

class ITextureHandler;

// The one cache of textures by name ("TextureManager"). Names compare without regard to case
// and to the kind of path separator; the extension of a requested name is ignored except
// for "rcm": the first file found with a handler's extension wins.
class ITextureManager : public IBase
{
public:
    static constexpr u32 IID = 500018;

    // Loading.
    // Fills an existing texture from a named file.
    virtual bool loadInto(const std::string& name, ITexture* texture) = 0;
    // The texture of that name with a reference for the caller, loaded when needed; or null.
    virtual ITexture* getTexture(const std::string& name) = 0;
    // Writes a texture to a file through a handler that can save.
    virtual bool saveTexture(const std::string& name, ITexture* texture) = 0;
    // A handler's description of a named file (a reference for the caller), or null.
    virtual TextureDescription* loadDescription(const std::string& name) = 0;

    // Reloading and unloading.
    virtual bool reload(const std::string& name) = 0;
    virtual bool reloadTexture(ITexture* texture) = 0;
    // Reloads every held mip-mapped texture with the current settings.
    virtual void reloadAll() = 0;
    // Drops the manager's reference to a held texture.
    virtual void unload(const std::string& name) = 0;
    // Drops the manager's references to every held texture.
    virtual void unloadAll() = 0;
    virtual bool textureFileExists(const std::string& name) = 0;
    virtual bool getTextureName(ITexture* texture, std::string& name) = 0;

    // Handlers (the manager keeps a reference of its own).
    virtual void addHandler(ITextureHandler* handler) = 0;
    virtual void removeHandler(ITextureHandler* handler) = 0;
    // The first handler whose extension equals the text ignoring case; no reference added.
    virtual ITextureHandler* getHandler(const std::string& extension) = 0;

    // Mip-map settings.
    virtual void setSkipMipmaps(u32 count) = 0;
    virtual u32 getSkipMipmaps() = 0;
    virtual void setSkipMipmapsOverride(i32 count) = 0;
    virtual i32 getSkipMipmapsOverride() = 0;
    virtual void setMipmaps(bool on) = 0;
    virtual bool getMipmaps() = 0;
    // Keeps the filter with a reference of its own (null leaves none).
    virtual void setMipmapFilter(IScaleFilter* filter) = 0;
    virtual IScaleFilter* getMipmapFilter() = 0;
    // 0 refuses sizes that are no power of two, 4 rounds them up, 5 keeps them.
    virtual void setNonPowerOfTwoMode(u32 mode) = 0;
    virtual u32 getNonPowerOfTwoMode() = 0;

    // The precache list.
    virtual void writePreCache() = 0;
    virtual void readPreCache() = 0;

    // Paths and switches.
    virtual void setAlternativePath(const std::string& path) = 0;
    virtual std::string getAlternativePath() = 0;
    // Hands every held texture to the renderer's preload.
    virtual void preloadAll() = 0;
    virtual void setPreCachePath(const std::string& path) = 0;
    virtual bool isDisabled() = 0;
    virtual void setDisabled(bool on) = 0;
    virtual void setFormatSubstitution(u32 from, u32 to) = 0;
    virtual bool getFormatSubstitution(u32 from, u32& to) = 0;
    virtual void clearFormatSubstitutions() = 0;
    // Both return the previous value.
    virtual bool setSkipMipmapsEnabled(bool on) = 0;
    virtual bool setPreCacheRecording(bool on) = 0;
};

struct ShaderParameter;
class IShader;
class IShaderHandler;
class ISubShaderBuilder;

// Shaders by name ("ShaderManager"): a request never fails, a name no handler can load
// gets the fallback shader, which draws a solid colour.
class IShaderManager : public IBase
{
public:
    static constexpr u32 IID = 500039;

    // Shaders.
    // A new reference for the caller; never null.
    virtual IShader* getShader(const std::string& name) = 0;
    virtual void touchShader(const std::string& name) = 0;
    // Drops the cached shaders, the builders and the fallback shader.
    virtual void unloadAll() = 0;

    // Handlers and sub-shader builders (the manager keeps references of its own).
    virtual void addHandler(IShaderHandler* handler) = 0;
    virtual bool removeHandler(IShaderHandler* handler) = 0;
    virtual void addSubShaderBuilder(ISubShaderBuilder* builder) = 0;
    virtual bool removeSubShaderBuilder(ISubShaderBuilder* builder) = 0;
    // No reference added; null when absent.
    virtual ISubShaderBuilder* getSubShaderBuilder(const std::string& name) = 0;

    // Named parameters: the position of the record of that name (case-insensitive),
    // appended when new; positions stay valid for the manager's life.
    virtual u32 getParamIndex(const std::string& name) = 0;
    // Null for a position that was never handed out.
    virtual ShaderParameter* getParam(u32 index) = 0;
    // Keeps the texture (or object) with a reference of its own.
    virtual void setParamTexture(u32 index, ITexture* texture) = 0;
    virtual ITexture* getParamTexture(u32 index) = 0;
    virtual void setParamObject(u32 index, IBase* object) = 0;
    virtual IBase* getParamObject(u32 index) = 0;
    virtual void setParamFloat(u32 index, float value) = 0;
    virtual float getParamFloat(u32 index) = 0;
    virtual void setParamInteger(u32 index, i32 value) = 0;
    virtual i32 getParamInteger(u32 index) = 0;
    virtual void setParamVector(u32 index, const Vec4& value) = 0;
    virtual const Vec4* getParamVector(u32 index) = 0;

    // Switches that are stored and reported only.
    virtual void setMode(i32 mode) = 0;
    virtual i32 getMode() = 0;
    virtual void setStandardMeshShaderDisabled(bool on) = 0;
    virtual bool isStandardMeshShaderDisabled() = 0;
    // Components 0..1; recolours the fallback shader at once.
    virtual void setDefaultShaderSolidColor(float red, float green, float blue) = 0;
};

class IPatchSubShaderBuilder;

ITextureManager* getTextureManager();
IShaderManager* getShaderManager();
// The shader manager's "PatchTerrain" builder (the water's look), or null.
IPatchSubShaderBuilder* getPatchTerrainBuilder();
} // namespace vesk::tyr3::rend
