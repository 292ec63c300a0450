/*
 * Turns shader script text into finished shaders in two steps: the text is split into tokens with
 * line numbers, then a cursor walks the tokens and replays each block as calls on a sub-shader
 * builder. The cursor stops on the last token instead of running past it, and that token doubles
 * as the end mark, so the loops test for it. An error leaves through an exception raised by one
 * shared method, which takes its line from the cursor. The sink supplies builders by name and
 * receives each shader once its closing brace has been checked.
 */
#include "ENGINE/RendPCDX8/ShaderScriptParser.h"

#include "ENGINE/RendPCDX8/ResourceNames.h"
#include "foundation/StringHelpers.h"

#include <cstdio>
#include <cstdlib>

namespace vesk::tyr3::rend
{
namespace
{
constexpr char ShaderQuote = '"';

struct ShaderTokenizer
{
    std::vector<ShaderToken> tokens;
    std::string pending;
    u32 line = 1;

    void end()
    {
        // Runs of blanks or line ends call this repeatedly; without the test each call would add
        // an empty token.
        if (pending.empty()) return;
        tokens.push_back({pending, line});
        pending.clear();
    }
};
} // namespace

// Rules: a double quote toggles quoting and is dropped; blanks and tabs end a token unless
// quoted; ';' '{' '}' '|' are tokens of their own, quoted or not; a line end ends the token
// and any quote; "//" runs to the line end; "/*" runs to the first '/' after a '*' (the '*'
// of the opening pair counts) and does not end the token it sits in.
std::vector<ShaderToken> tokenizeShaderScript(std::string_view text)
{
    ShaderTokenizer t;
    bool quoted = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
    {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == ShaderQuote)
        {
            quoted = !quoted;
        }
        else if (c == ' ' || c == '\t')
        {
            if (quoted)
                t.pending += c;
            else
                t.end();
        }
        else if (c == ';' || c == '{' || c == '}' || c == '|')
        {
            // The first call closes the text before the separator, the second emits the separator
            // itself: "0.5;" gives "0.5" and then ";".
            t.end();
            t.pending = c;
            t.end();
        }
        else if (c == '\r' || c == '\n')
        {
            // The token must be closed before the line is counted, because it is stamped with the
            // current line. Only '\n' counts, so a "\r\n" pair is one line.
            t.end();
            quoted = false;
            if (c == '\n') ++t.line;
        }
        else if (c == '/' && next == '/')
        {
            size_t j = i + 2;
            while (j < n && text[j] != '\r' && text[j] != '\n')
                ++j;
            i = j - 1; // the line end, if any, is handled next
        }
        else if (c == '/' && next == '*')
        {
            size_t j = i + 1; // the star of the opening pair
            for (; j < n; ++j)
            {
                if (text[j] == '\n') ++t.line;
                if (text[j] == '/' && text[j - 1] == '*') break;
            }
            i = j; // past the closing slash, or the end of the text
        }
        else
        {
            t.pending += c;
        }
    }
    t.end();
    // A member of a local is not moved on return by itself; without the move the whole list would
    // be copied.
    return std::move(t.tokens);
}

const std::string& ShaderScriptParser::currentToken() const
{
    // The result is a reference, so the empty list needs a string that outlives the call.
    static const std::string none;
    return tokens.empty() ? none : tokens[position].text;
}

std::string ShaderScriptParser::nextToken()
{
    std::string text = currentToken();
    advance();
    return text;
}

void ShaderScriptParser::advance()
{
    if (!atLastToken()) ++position;
}

void ShaderScriptParser::expect(const char* text)
{
    if (equalsNoCase(currentToken(), text))
    {
        advance();
        return;
    }
    fail("Unexpected token \"" + currentToken() + "\" found when expected \"" + text + "\"");
}

void ShaderScriptParser::fail(const std::string& message) const
{
    // The line comes from the token under the cursor, so callers must fail before they advance
    // past the culprit. The source text is rebuilt from that line's tokens with single blanks,
    // without its quotes or comments.
    const u32 line = tokens.empty() ? 0 : tokens[position].line;
    std::string source;
    for (const ShaderToken& token : tokens)
    {
        if (token.line != line) continue;
        if (!source.empty()) source += ' ';
        source += token.text;
    }
    throw ParserException(message, source, int(line));
}

void ShaderScriptParser::parseText(std::string_view text, const std::string& base)
{
    tokens = tokenizeShaderScript(text);
    position = 0;
    while (!atLastToken())
    {
        if (!equalsNoCase(currentToken(), "subshader")) fail("Unexpected token \"" + currentToken() + "\"");
        advance();
        parseBlock(base);
    }
}

void ShaderScriptParser::parseBlock(const std::string& base)
{
    const std::string shaderName = nextToken();
    const std::string builderText = slashPath(nextToken());
    expect("{");
    const std::string fullName = slashPath(base + "/" + shaderName);
    const size_t slash = builderText.find('/');
    // "StandardMesh/Default" gives builder "StandardMesh" and argument "Default"; without a slash
    // the whole text serves as both.
    const std::string builderName = slash == std::string::npos ? builderText : builderText.substr(0, slash);
    const std::string argument = slash == std::string::npos ? builderText : builderText.substr(slash + 1);
    ISubShaderBuilder* builder = sink.findSubShaderBuilder(builderName);
    if (!builder) fail("No subshader builder called \"" + builderName + "\" found");
    if (!builder->beginSubShader(shaderName, argument)) fail("Urk");

    // The second test ends the loop when the text stops inside a block; the check for "}" below
    // then throws.
    while (currentToken() != "}" && !atLastToken())
    {
        const std::string key = nextToken();
        const std::string value = nextToken();
        float x = 0.0f;
        if (equalsNoCase(value, "true"))
        {
            builder->setBool(key, true);
        }
        else if (equalsNoCase(value, "false"))
        {
            builder->setBool(key, false);
        }
        else if (std::sscanf(value.c_str(), "%f", &x) == 1)
        {
            // The value is already consumed, so a ";" here means a single number. For "1 0.5
            // 0.25;" x is 1, y and z are read next, and the ";" after them makes w 1.
            if (currentToken() == ";")
            {
                builder->setFloat(key, x);
            }
            else
            {
                const float y = float(std::atof(nextToken().c_str()));
                const float z = float(std::atof(nextToken().c_str()));
                const float w = currentToken() == ";" ? 1.0f : float(std::atof(nextToken().c_str()));
                builder->setVector(key, Vec4(x, y, z, w));
            }
        }
        else
        {
            builder->setString(key, value);
        }
        expect(";");
    }
    expect("}");
    // A builder that returns null adds nothing to the sink, and parsing goes on with the next
    // block.
    if (IShader* shader = builder->endSubShader()) sink.addShader(fullName, shader);
}
} // namespace vesk::tyr3::rend
