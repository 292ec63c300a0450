// The common base of the sub-shader builders: the open description of a shader (a map of
// named, typed parameters, names without regard to case) filled by the typed setters that
// the shader script parser calls, and the typed getters the builders read it with while
// they build.
//
//   class MyBuilder final : public RefCounted<SubShaderBuilder, IMyBuilder> { ... };
//   bool twosided = false;
//   getBool("twosided", twosided);   // keeps the default when absent or of another kind
//
// A description is emptied when it is opened (beginSubShader) and when a shader has been
// built from it (endSubShader), so no parameter carries over to the next shader.
#pragma once

#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "foundation/StringHelpers.h"

#include <map>
#include <string>

namespace vesk::tyr3::rend
{
// The value of one description parameter: only the field that the kind names is meaningful.
struct ShaderParam
{
    enum Kind : u32
    {
        Text = 0,
        Float = 1,
        Integer = 2,
        Bool = 3,
        Vector = 4,
    };
    u32 kind = Text;
    std::string text;
    float floatValue = 0.0f;
    i32 integerValue = 0;
    bool boolValue = false;
    Vec4 vectorValue;
};

using ShaderParams = std::map<std::string, ShaderParam, NoCaseLess>;

class SubShaderBuilder : public ISubShaderBuilder
{
public:
    // Typed setters: insert or overwrite the parameter, set its kind and that one field.
    void setString(const std::string& key, const std::string& value) override;
    void setFloat(const std::string& key, float value) override;
    void setInteger(const std::string& key, i32 value) override;
    void setBool(const std::string& key, bool value) override;
    void setVector(const std::string& key, const Vec4& value) override;

    // Typed getters: true and the value when the parameter exists with the kind they
    // accept, false (value untouched) otherwise. An integer is no float.
    bool getString(const std::string& key, std::string& out) const;
    bool getFloat(const std::string& key, float& out) const;
    bool getVec4(const std::string& key, Vec4& out) const;
    // Accepts a bool, the integers 0 and 1 and the floats 0.0 and 1.0; other integers and
    // floats answer false. A text or vector answers true and leaves the value alone.
    bool getBool(const std::string& key, bool& out) const;

    const ShaderParams& getParams() const { return params; }

protected:
    ShaderParam& param(const std::string& key, u32 kind);

    ShaderParams params;
};
} // namespace vesk::tyr3::rend
