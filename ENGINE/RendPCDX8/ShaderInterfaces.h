// Shaders as drawers use them, and the pieces the shader manager is built from: the shader
// handlers that load a shader from its name, the sub-shader builders that the shader script
// parser feeds with settings, the named parameter records and the parser's exceptions.
//
// A drawer gets a shader by name from the shader manager and draws each pass:
//
//   IShader* s = getShaderManager()->getShader("StandardMesh/tank/body");
//   for (u32 p = 0; p < s->getPassCount(); ++p) { s->beginPass(p); draw(); s->endPass(p); }
//   s->release();
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <utility>

namespace vesk::tyr3::rend
{
class ITexture;

class IShader : public IBase
{
public:
    static constexpr u32 IID = 500038;

    virtual u32 getPassCount() = 0;
    // Sets the render states, textures and shader programs of the pass.
    virtual void beginPass(u32 pass) = 0;
    // Undoes what beginPass set.
    virtual void endPass(u32 pass) = 0;
    virtual bool isTransparent() = 0;
};

// Loads shaders from names for the shader manager.
class IShaderHandler : public IBase
{
public:
    static constexpr u32 IID = 500040;

    // A new reference, or null when the handler has no shader of that name.
    virtual IShader* loadShader(const std::string& name) = 0;
    virtual void touchShader(const std::string& name) = 0;
    // Forgets every shader the handler loaded.
    virtual void unloadAll() = 0;
    // Names "prefix:rest" go to the handler of that prefix; an empty prefix takes the others.
    virtual std::string getPrefix() = 0;
};

// Builds one kind of shader from the settings of a script block.
class ISubShaderBuilder : public IBase
{
public:
    static constexpr u32 IID = 500041;

    // The name the builder registers under ("StandardMesh", "PatchTerrain").
    virtual std::string getName() = 0;
    // Starts a block; false refuses it.
    virtual bool beginSubShader(const std::string& shaderName, const std::string& argument) = 0;
    // The finished shader with a new reference, or null.
    virtual IShader* endSubShader() = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setInteger(const std::string& key, i32 value) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setVector(const std::string& key, const Vec4& value) = 0;
};

// One named shader parameter: what the console writes and the shaders read.
struct ShaderParameter
{
    std::string name;
    ITexture* texture = nullptr; // one reference held
    IBase* object = nullptr;     // one reference held
    float floatValue = 0.0f;
    i32 integerValue = 0;
    Vec4 vectorValue{0.0f, 0.0f, 0.0f, 0.0f};
};

// Errors of the shader code, thrown by value and caught by reference inside the renderer.
class Exception
{
public:
    virtual ~Exception() = default;
    virtual std::string getName() const = 0;
    virtual std::string getMessage() const = 0;
};

// A shader script that does not parse: the message, the line number and the tokens of that
// line joined by blanks.
class ParserException : public Exception
{
public:
    ParserException(std::string message, std::string sourceLine, int line)
        : message(std::move(message)), sourceLine(std::move(sourceLine)), line(line)
    {
    }
    std::string getName() const override { return "ParserException"; }
    std::string getMessage() const override { return message; }
    int getLine() const { return line; }
    const std::string& getSourceLine() const { return sourceLine; }

private:
    std::string message;
    std::string sourceLine;
    int line = 0;
};
} // namespace vesk::tyr3::rend
