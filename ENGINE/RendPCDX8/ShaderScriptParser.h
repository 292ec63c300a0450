// The reader of shader script files (".rs"): a tokenizer and the parser that turns each
// "subshader" block into calls on a sub-shader builder.
//
//   subshader Body StandardMesh/Default {      // name, builder text "builder/argument"
//       texture "Textures/tank body";           // string (quotes keep blanks)
//       transparent false;                      // bool
//       alphaTestRef 0.5;                       // float
//       materialDiffuse 1 0.5 0.25;             // vector, w = 1 when left out
//   }
//
// The parser asks its sink for the builders and hands it the finished shaders under
// "<file path without extension>/<block name>". A syntax error throws ParserException
// with the line of the token where it was found; blocks completed before stay delivered.
// Script files are untrusted input: any text parses or throws, in time linear in its size.
#pragma once

#include "ENGINE/RendPCDX8/ShaderInterfaces.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::rend
{
struct ShaderToken
{
    std::string text; // quotes removed
    u32 line = 1;
};

// Splits script text into tokens (see the .cpp for the rules).
std::vector<ShaderToken> tokenizeShaderScript(std::string_view text);

// Where the parser finds builders and leaves the shaders it built.
class ShaderScriptSink
{
public:
    virtual ~ShaderScriptSink() = default;
    // No reference added; null when none of that name is registered.
    virtual ISubShaderBuilder* findSubShaderBuilder(const std::string& name) = 0;
    // Takes over the shader's reference.
    virtual void addShader(const std::string& fullName, IShader* shader) = 0;
};

class ShaderScriptParser
{
public:
    explicit ShaderScriptParser(ShaderScriptSink& sink) : sink(sink) {}

    // Reads the file through the file manager and parses it; false when it cannot be opened,
    // is empty or reads short. Throws ParserException on a syntax error. (In ShaderHandler.cpp.)
    bool parseFile(const std::string& path);
    // Parses text whose shaders are named base + "/" + block name. Throws ParserException.
    void parseText(std::string_view text, const std::string& base);

private:
    const std::string& currentToken() const;
    std::string nextToken();
    void advance();
    bool atLastToken() const { return tokens.empty() || position + 1 >= tokens.size(); }
    void expect(const char* text);
    [[noreturn]] void fail(const std::string& message) const;
    void parseBlock(const std::string& base);

    ShaderScriptSink& sink;
    std::vector<ShaderToken> tokens;
    size_t position = 0;
};
} // namespace vesk::tyr3::rend
