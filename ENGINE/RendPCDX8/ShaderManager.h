// ShaderManager: the renderer singleton "ShaderManager" ("vesk.tyr3.rend.ShaderManager.Standard").
//
// It caches shaders by name, asks its handlers for names it has not seen (a name
// "prefix:rest" goes to the handler of that prefix, other names to the handler without one),
// keeps the sub-shader builders the shader script parser feeds, the table of named shader
// parameters, and the fallback shader that draws a solid colour for names nobody can load.
// A name that fell back stays bound to the fallback shader until unloadAll.
#pragma once

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/ResourceNames.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class FallbackShader;

class ShaderManager final : public RefCounted<IShaderManager>
{
public:
    ShaderManager() = default;

    IBase* queryInterface(u32 id) override;

    IShader* getShader(const std::string& name) override;
    void touchShader(const std::string& name) override;
    void unloadAll() override;

    void addHandler(IShaderHandler* handler) override;
    bool removeHandler(IShaderHandler* handler) override;
    void addSubShaderBuilder(ISubShaderBuilder* builder) override;
    bool removeSubShaderBuilder(ISubShaderBuilder* builder) override;
    ISubShaderBuilder* getSubShaderBuilder(const std::string& name) override;

    u32 getParamIndex(const std::string& name) override;
    ShaderParameter* getParam(u32 index) override;
    void setParamTexture(u32 index, ITexture* texture) override;
    ITexture* getParamTexture(u32 index) override;
    void setParamObject(u32 index, IBase* object) override;
    IBase* getParamObject(u32 index) override;
    void setParamFloat(u32 index, float value) override;
    float getParamFloat(u32 index) override;
    void setParamInteger(u32 index, i32 value) override;
    i32 getParamInteger(u32 index) override;
    void setParamVector(u32 index, const Vec4& value) override;
    const Vec4* getParamVector(u32 index) override;

    void setMode(i32 value) override { mode = value; }
    i32 getMode() override { return mode; }
    void setStandardMeshShaderDisabled(bool on) override { standardMeshShaderDisabled = on; }
    bool isStandardMeshShaderDisabled() override { return standardMeshShaderDisabled; }
    void setDefaultShaderSolidColor(float red, float green, float blue) override;

    // The fallback shader (no reference added), null until the first miss or colour.
    FallbackShader* getFallbackShader() const { return fallback; }

private:
    ~ShaderManager() override;
    FallbackShader* fallbackShader();

    std::map<std::string, IShader*, ResourceNameLess> shaders;
    std::deque<ShaderParameter> parameters; // positions and addresses stay put
    std::vector<IShaderHandler*> handlers;
    std::map<std::string, ISubShaderBuilder*, ResourceNameLess> builders;
    i32 mode = 2;
    FallbackShader* fallback = nullptr;
    bool standardMeshShaderDisabled = false;
    u8 fallbackColor[4] = {0, 0, 0, 255}; // blue, green, red, alpha
};
} // namespace vesk::tyr3::rend
