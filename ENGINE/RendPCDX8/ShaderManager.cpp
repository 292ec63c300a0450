/*
 * Gives out shaders by name and holds the sub-shader builders and the named parameters that
 * shaders share. getShader answers from its cache first, then asks the handlers in the order they
 * were added, and finally uses one common fallback shader, so its callers always get something to
 * draw with. The cache, the handler and builder lists and the parameters each hold their own
 * references, released on removal, on replacement or in the destructor. Parameters are found by
 * name once and then used by index.
 */
#include "ENGINE/RendPCDX8/ShaderManager.h"

#include "ENGINE/RendPCDX8/FallbackShader.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
// A colour component 0..1 as a byte, truncated; out-of-range values are held to the ends.
u8 shaderColorByte(float value)
{
    const float scaled = value * 255.0f;
    // Written as a negation so that a NaN also ends up as 0 and never reaches the cast. An input
    // of 0.5 gives 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? u8(255) : u8(scaled);
}

// The part of the name a handler with that prefix receives, or false when it is not its.
bool shaderNameForHandler(const std::string& name, const std::string& prefix, std::string& rest)
{
    // An empty prefix takes names without a colon whole.
    if (prefix.empty() && name.find(':') == std::string::npos)
    {
        rest = name;
        return true;
    }
    // The length test comes first because it keeps the index at prefix.size() inside the name.
    // With prefix "fx", the name "FX:glow/a" leaves "glow/a".
    if (name.size() < prefix.size() + 1 || name[prefix.size()] != ':' ||
        !equalsNoCaseN(name, prefix, u32(prefix.size())))
        return false;
    rest = name.substr(prefix.size() + 1);
    return true;
}
} // namespace

KV_REGISTER_CLASS(rendererClasses, ShaderManager, CLSID_ShaderManager,
                  "vesk.tyr3.rend.ShaderManager.Standard");

ShaderManager::~ShaderManager()
{
    // This is the manager's own reference; names cached with the fallback hold further ones,
    // released with the cache below.
    if (fallback) fallback->release();
    for (auto& [name, builder] : builders)
        builder->release();
    for (IShaderHandler* handler : handlers)
        handler->release();
    for (ShaderParameter& p : parameters)
    {
        if (p.texture) p.texture->release();
        if (p.object) p.object->release();
    }
    for (auto& [name, shader] : shaders)
        shader->release();
}

IBase* ShaderManager::queryInterface(u32 id)
{
    return id == IBase::IID || id == IShaderManager::IID ? this : nullptr;
}

// Created on first need in the current colour. The pointer comes without a new reference, so
// whoever keeps it must add one.
FallbackShader* ShaderManager::fallbackShader()
{
    if (!fallback)
    {
        fallback = new FallbackShader;
        fallback->setColor(fallbackColor);
    }
    return fallback;
}

IShader* ShaderManager::getShader(const std::string& name)
{
    auto found = shaders.find(name);
    if (found != shaders.end())
    {
        found->second->addRef();
        return found->second;
    }
    IShader* shader = nullptr;
    std::string rest;
    for (IShaderHandler* handler : handlers)
    {
        if (!shaderNameForHandler(name, handler->getPrefix(), rest)) continue;
        // loadShader returns a new reference, which becomes the cache's own below.
        shader = handler->loadShader(rest);
        if (shader) break;
    }
    if (!shader)
    {
        // Held under the name from now on, so it is named once.
        KV_LOG_AT(LogWarning) << "Shader " << name << " not found: drawn with the fallback shader";
        // The miss is cached like a hit, so a handler added later is not asked for this name until
        // unloadAll clears the cache.
        shader = fallbackShader();
        shader->addRef(); // the cache's reference
    }
    shaders.emplace(name, shader);
    shader->addRef(); // the caller's
    return shader;
}

void ShaderManager::touchShader(const std::string& name)
{
    for (IShaderHandler* handler : handlers)
        handler->touchShader(name);
}

void ShaderManager::unloadAll()
{
    // Only the manager's own references go: users keep what they hold.
    for (auto& [name, shader] : shaders)
        shader->release();
    shaders.clear();
    for (auto& [name, builder] : builders)
        builder->release();
    // Builders go as well and must be added again before getSubShaderBuilder can find them.
    // Handlers, parameters and the fallback colour stay.
    builders.clear();
    if (fallback) fallback->release();
    fallback = nullptr;
}

void ShaderManager::addHandler(IShaderHandler* handler)
{
    if (!handler) return;
    handler->addRef();
    // The position matters: for names that several handlers accept, the one added earlier is asked
    // first.
    handlers.push_back(handler);
}

bool ShaderManager::removeHandler(IShaderHandler* handler)
{
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end()) return false;
    // Removes one entry and releases the one reference that entry held, so a handler added twice
    // stays registered once.
    handlers.erase(it);
    handler->release();
    return true;
}

void ShaderManager::addSubShaderBuilder(ISubShaderBuilder* builder)
{
    if (!builder) return;
    // Taken before the old entry is released, so adding the same builder again cannot destroy it
    // in between.
    builder->addRef();
    ISubShaderBuilder*& slot = builders[builder->getName()];
    if (slot) slot->release();
    slot = builder;
}

bool ShaderManager::removeSubShaderBuilder(ISubShaderBuilder* builder)
{
    if (!builder) return false;
    auto it = builders.find(builder->getName());
    if (it == builders.end()) return false;
    // Released before the erase, since the iterator is no longer valid afterwards.
    it->second->release();
    builders.erase(it);
    return true;
}

ISubShaderBuilder* ShaderManager::getSubShaderBuilder(const std::string& name)
{
    auto it = builders.find(name);
    // The builder is lent without a new reference.
    return it == builders.end() ? nullptr : it->second;
}

u32 ShaderManager::getParamIndex(const std::string& name)
{
    // An unknown name gets a new entry at the end, so this never fails. Entries are not removed or
    // reordered here, so an index stays good for later calls.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (equalsNoCase(parameters[i].name, name)) return u32(i);
    parameters.emplace_back();
    parameters.back().name = name;
    return u32(parameters.size() - 1);
}

ShaderParameter* ShaderManager::getParam(u32 index)
{
    return index < parameters.size() ? &parameters[index] : nullptr;
}

void ShaderManager::setParamTexture(u32 index, ITexture* texture)
{
    ShaderParameter* p = getParam(index);
    if (!p) return;
    // The new reference comes before the old release, so setting the texture already held does not
    // drop it to zero. Null clears the entry.
    if (texture) texture->addRef();
    if (p->texture) p->texture->release();
    p->texture = texture;
}

ITexture* ShaderManager::getParamTexture(u32 index)
{
    ShaderParameter* p = getParam(index);
    // Lent without a new reference; an unknown index gives null, just like an entry with no
    // texture.
    return p ? p->texture : nullptr;
}

void ShaderManager::setParamObject(u32 index, IBase* object)
{
    ShaderParameter* p = getParam(index);
    if (!p) return;
    // Same order as for textures, for the same reason: the old and new object may be one and the
    // same.
    if (object) object->addRef();
    if (p->object) p->object->release();
    p->object = object;
}

IBase* ShaderManager::getParamObject(u32 index)
{
    ShaderParameter* p = getParam(index);
    return p ? p->object : nullptr;
}

void ShaderManager::setParamFloat(u32 index, float value)
{
    if (ShaderParameter* p = getParam(index)) p->floatValue = value;
}

float ShaderManager::getParamFloat(u32 index)
{
    ShaderParameter* p = getParam(index);
    return p ? p->floatValue : 0.0f;
}

void ShaderManager::setParamInteger(u32 index, i32 value)
{
    if (ShaderParameter* p = getParam(index)) p->integerValue = value;
}

i32 ShaderManager::getParamInteger(u32 index)
{
    ShaderParameter* p = getParam(index);
    return p ? p->integerValue : 0;
}

void ShaderManager::setParamVector(u32 index, const Vec4& value)
{
    if (ShaderParameter* p = getParam(index)) p->vectorValue = value;
}

const Vec4* ShaderManager::getParamVector(u32 index)
{
    static const Vec4 none(0.0f, 0.0f, 0.0f, 0.0f); // positions that were never handed out
    ShaderParameter* p = getParam(index);
    // Callers can read through the result without a null test, since an unknown index leads to the
    // shared zero vector.
    return p ? &p->vectorValue : &none;
}

void ShaderManager::setDefaultShaderSolidColor(float red, float green, float blue)
{
    // The bytes run blue, green, red, alpha: (1, 0.5, 0) is stored as 0, 127, 255, 255.
    fallbackColor[0] = shaderColorByte(blue);
    fallbackColor[1] = shaderColorByte(green);
    fallbackColor[2] = shaderColorByte(red);
    fallbackColor[3] = 255;
    // The colour must be stored first, as fallbackShader reads it when it creates the shader. An
    // existing fallback is recoloured in place, which also reaches every name cached with it.
    if (!fallback)
        fallbackShader();
    else
        fallback->setColor(fallbackColor);
}
} // namespace vesk::tyr3::rend
