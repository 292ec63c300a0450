// Fuzz target of the shader script reader: the input is the text of a ".rs" file. It is
// tokenized and parsed against builders of every name (the builder "Refuse" refuses its
// blocks, so that the parser's error paths run too); a syntax error must come back as a
// ParserException and nothing else. The seeds are kept in tests/fuzz/seeds/shaders.
#include "ENGINE/RendPCDX8/ShaderScriptParser.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::rend;

namespace
{
class FuzzShader final : public RefCounted<IShader>
{
public:
    IBase* queryInterface(u32 id) override { return id == IBase::IID || id == IShader::IID ? this : nullptr; }
    u32 getPassCount() override { return 1; }
    void beginPass(u32) override {}
    void endPass(u32) override {}
    bool isTransparent() override { return false; }
};

class FuzzBuilder final : public RefCounted<ISubShaderBuilder>
{
public:
    explicit FuzzBuilder(std::string name) : name(std::move(name)) {}
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == ISubShaderBuilder::IID ? this : nullptr;
    }
    std::string getName() override { return name; }
    bool beginSubShader(const std::string&, const std::string&) override { return name != "Refuse"; }
    IShader* endSubShader() override { return new FuzzShader; }
    void setString(const std::string& key, const std::string& value) override
    {
        sink += key.size() + value.size();
    }
    void setFloat(const std::string& key, float) override { sink += key.size(); }
    void setInteger(const std::string& key, i32) override { sink += key.size(); }
    void setBool(const std::string& key, bool) override { sink += key.size(); }
    void setVector(const std::string& key, const Vec4&) override { sink += key.size(); }

    std::string name;
    size_t sink = 0;
};

class FuzzSink final : public ShaderScriptSink
{
public:
    ~FuzzSink() override
    {
        for (auto& [name, builder] : builders)
            builder->release();
        for (auto& [name, shader] : shaders)
            shader->release();
    }
    ISubShaderBuilder* findSubShaderBuilder(const std::string& name) override
    {
        if (name.empty() || name.size() > 64) return nullptr;
        FuzzBuilder*& b = builders[name];
        if (!b) b = new FuzzBuilder(name);
        return b;
    }
    void addShader(const std::string& fullName, IShader* shader) override
    {
        IShader*& slot = shaders[fullName];
        if (slot) slot->release();
        slot = shader;
    }

    std::map<std::string, FuzzBuilder*> builders;
    std::map<std::string, IShader*> shaders;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzSink sink;
    ShaderScriptParser parser(sink);
    try
    {
        parser.parseText(text, "Shaders/fuzz");
    }
    catch (const ParserException& e)
    {
        (void)e.getMessage().size();
        (void)e.getSourceLine().size();
    }
    return 0;
}
