/*
 * Stores shader parameters in a map and reads them back by type. Each setter goes through param,
 * which finds or creates the entry and stamps its kind before the one matching field is written.
 * The getters compare that kind first and write to the caller's variable only on a match, so a
 * default placed there beforehand survives a missing or mismatched parameter.
 */
#include "ENGINE/RendPCDX8/SubShaderBuilder.h"

namespace vesk::tyr3::rend
{
ShaderParam& SubShaderBuilder::param(const std::string& key, u32 kind)
{
    // Setting a name again reuses its entry: after setFloat then setBool on one key, the old
    // floatValue is still stored, but the new kind makes getFloat answer false.
    ShaderParam& p = params[key];
    p.kind = kind;
    return p;
}

void SubShaderBuilder::setString(const std::string& key, const std::string& value)
{
    param(key, ShaderParam::Text).text = value;
}

void SubShaderBuilder::setFloat(const std::string& key, float value)
{
    param(key, ShaderParam::Float).floatValue = value;
}

void SubShaderBuilder::setInteger(const std::string& key, i32 value)
{
    param(key, ShaderParam::Integer).integerValue = value;
}

void SubShaderBuilder::setBool(const std::string& key, bool value)
{
    param(key, ShaderParam::Bool).boolValue = value;
}

void SubShaderBuilder::setVector(const std::string& key, const Vec4& value)
{
    param(key, ShaderParam::Vector).vectorValue = value;
}

bool SubShaderBuilder::getString(const std::string& key, std::string& out) const
{
    auto it = params.find(key);
    if (it == params.end() || it->second.kind != ShaderParam::Text) return false;
    out = it->second.text;
    return true;
}

bool SubShaderBuilder::getFloat(const std::string& key, float& out) const
{
    auto it = params.find(key);
    if (it == params.end() || it->second.kind != ShaderParam::Float) return false;
    out = it->second.floatValue;
    return true;
}

bool SubShaderBuilder::getVec4(const std::string& key, Vec4& out) const
{
    auto it = params.find(key);
    if (it == params.end() || it->second.kind != ShaderParam::Vector) return false;
    out = it->second.vectorValue;
    return true;
}

bool SubShaderBuilder::getBool(const std::string& key, bool& out) const
{
    auto it = params.find(key);
    if (it == params.end()) return false;
    const ShaderParam& p = it->second;
    switch (p.kind)
    {
    case ShaderParam::Bool:
        out = p.boolValue;
        return true;
    case ShaderParam::Integer:
        // Only exact 0 and 1 count as switches: 1 gives true, while 2 answers false and leaves out
        // as it was.
        if (p.integerValue != 0 && p.integerValue != 1) return false;
        out = p.integerValue == 1;
        return true;
    case ShaderParam::Float:
        if (p.floatValue != 0.0f && p.floatValue != 1.0f) return false;
        out = p.floatValue == 1.0f;
        return true;
    default:
        return true; // a text or a vector: accepted, the value stays
    }
}
} // namespace vesk::tyr3::rend
