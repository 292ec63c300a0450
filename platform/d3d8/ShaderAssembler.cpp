/*
 * Translates Direct3D 8 shader assembly text into 32-bit tokens: a version token, then an opcode
 * word and its operand words per instruction, then OpEnd. assembleShader() clears both outputs and
 * lends them to an Assembler, whose run() blanks the comments and takes the text line by line. The
 * first non-blank line must be the version, because it decides which opcodes, registers and
 * modifiers later lines may use. Errors do not stop the pass: they collect in the message string,
 * and a non-empty string at the end is what makes run() drop the tokens and fail.
 */
#include "platform/d3d8/ShaderAssembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/ShaderTokens.h"

namespace platform::d3d8
{

namespace
{

// Ties a mnemonic to its opcode and to the shader kinds that accept it; both flags are set for
// instructions such as mov.
struct OpcodeName
{
    const char* name;
    uint32_t opcode;
    bool vertex, pixel;
};

// Searched by name in instruction() and by opcode in shaderOpcodeName(). Names must be lower case
// and free of '_', since the mnemonic is lowered and cut at '_' before it is compared. A new entry
// also needs a case in shaderOpcodeShape(), or its operand count is taken as zero.
const OpcodeName kOpcodes[] = {
    {"nop", OpNop, true, true},
    {"mov", OpMov, true, true},
    {"add", OpAdd, true, true},
    {"sub", OpSub, true, true},
    {"mad", OpMad, true, true},
    {"mul", OpMul, true, true},
    {"rcp", OpRcp, true, false},
    {"rsq", OpRsq, true, false},
    {"dp3", OpDp3, true, true},
    {"dp4", OpDp4, true, true},
    {"min", OpMin, true, false},
    {"max", OpMax, true, false},
    {"slt", OpSlt, true, false},
    {"sge", OpSge, true, false},
    {"exp", OpExp, true, false},
    {"log", OpLog, true, false},
    {"lit", OpLit, true, false},
    {"dst", OpDst, true, false},
    {"lrp", OpLrp, false, true},
    {"frc", OpFrc, true, false},
    {"m4x4", OpM4x4, true, false},
    {"m4x3", OpM4x3, true, false},
    {"m3x4", OpM3x4, true, false},
    {"m3x3", OpM3x3, true, false},
    {"m3x2", OpM3x2, true, false},
    {"texcoord", OpTexCoord, false, true},
    {"texkill", OpTexKill, false, true},
    {"tex", OpTex, false, true},
    {"texbem", OpTexBem, false, true},
    {"texbeml", OpTexBemL, false, true},
    {"texreg2ar", OpTexReg2Ar, false, true},
    {"texreg2gb", OpTexReg2Gb, false, true},
    {"texm3x2pad", OpTexM3x2Pad, false, true},
    {"texm3x2tex", OpTexM3x2Tex, false, true},
    {"texm3x3pad", OpTexM3x3Pad, false, true},
    {"texm3x3tex", OpTexM3x3Tex, false, true},
    {"texm3x3spec", OpTexM3x3Spec, false, true},
    {"texm3x3vspec", OpTexM3x3VSpec, false, true},
    {"expp", OpExpP, true, false},
    {"logp", OpLogP, true, false},
    {"cnd", OpCnd, false, true},
    {"def", OpDef, true, true},
    {"texreg2rgb", OpTexReg2Rgb, false, true},
    {"texdp3tex", OpTexDp3Tex, false, true},
    {"texdp3", OpTexDp3, false, true},
    {"texm3x3", OpTexM3x3, false, true},
    {"cmp", OpCmp, false, true},
};

// Pixel-shader instructions that need version 1.2 or later.
bool needsPs12(uint32_t op)
{
    // dp4 is the one opcode here that vertex shaders have too, so the caller asks this question
    // only for pixel shaders.
    return op == OpTexReg2Rgb || op == OpTexDp3Tex || op == OpTexDp3 || op == OpTexM3x3 || op == OpCmp ||
           op == OpDp4;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whitespace includes '\r', so text with CRLF line ends works although run() splits at '\n' alone.
// Input that is all blank gives an empty string.
std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// Replaces comments by blanks, keeping the line structure.
std::string stripComments(std::string_view text)
{
    std::string out(text);
    size_t i = 0;
    while (i < out.size())
    {
        // A ';' or '//' comment runs up to the newline, which stays in place so that run() still
        // counts lines correctly.
        if (out[i] == ';' || (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/'))
        {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        }
        else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*')
        {
            // Newlines inside a block comment are kept for the same line count. A comment that is
            // never closed blanks the rest of the text, and the two steps after the loop then do
            // nothing.
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'))
            {
                if (out[i] != '\n') out[i] = ' ';
                ++i;
            }
            if (i < out.size()) out[i++] = ' ';
            if (i < out.size()) out[i++] = ' ';
        }
        else
        {
            ++i;
        }
    }
    return out;
}

// Accepts one to four decimal digits and no sign, so the value is at most 9999 and cannot
// overflow. `value` is written only on success; callers check the range themselves.
bool parseNumber(std::string_view text, uint32_t* value)
{
    if (text.empty() || text.size() > 4) return false;
    uint32_t v = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + uint32_t(c - '0');
    }
    *value = v;
    return true;
}

// Holds the state of one assembly pass. The token and message containers belong to the caller and
// must outlive the object. Messages must be empty at the start, because run() takes any text in
// them as a failure.
class Assembler
{
public:
    Assembler(std::vector<uint32_t>& tokens, std::string& messages) : tokens_(tokens), messages_(messages) {}

    bool run(std::string_view text)
    {
        std::string clean = stripComments(text);
        size_t start = 0;
        int line = 0;
        // The test is <= so that a text without a final newline ends properly: `end` becomes the
        // size, `start` becomes size + 1 and the loop stops. Blank lines produce no tokens but
        // still count for the line numbers in messages.
        while (start <= clean.size())
        {
            size_t end = clean.find('\n', start);
            if (end == std::string::npos) end = clean.size();
            ++line;
            line_ = line;
            std::string statement = trim(std::string_view(clean).substr(start, end - start));
            if (!statement.empty()) statementLine(statement);
            start = end + 1;
        }
        if (!versionSeen_) error("no shader version (vs.1.1 or ps.1.1 style) found");
        // Parsing may have left tokens of good lines or half an instruction behind, so a failed
        // pass empties the vector instead of returning a partial shader.
        if (!messages_.empty())
        {
            tokens_.clear();
            return false;
        }
        tokens_.push_back(OpEnd);
        return true;
    }

private:
    // Only records the problem under the current line number; the caller must return by itself if
    // it cannot go on.
    void error(const std::string& text) { messages_ += "line " + std::to_string(line_) + ": " + text + "\n"; }

    void statementLine(const std::string& statement)
    {
        if (!versionSeen_)
        {
            // The version is lowered here, while instructions go on in their original case so that
            // messages can quote operands as they were written.
            version(lower(statement));
            return;
        }
        instruction(statement);
    }

    void version(const std::string& text)
    {
        // Set before the checks, so a malformed version line is reported once and the following
        // lines are still parsed as instructions. They are then judged by the default vertex
        // shader rules.
        versionSeen_ = true;
        // The form is exactly six characters with digits at positions 3 and 5, and '.' or '_' at
        // positions 2 and 4: both vs.1.1 and vs_1_1 pass.
        if (text.size() != 6 || (text[2] != '.' && text[2] != '_') || (text[4] != '.' && text[4] != '_') ||
            !std::isdigit(static_cast<unsigned char>(text[3])) ||
            !std::isdigit(static_cast<unsigned char>(text[5])))
        {
            error("expected a shader version such as vs.1.1 or ps.1.1, found \"" + text + "\"");
            return;
        }
        major_ = uint32_t(text[3] - '0');
        minor_ = uint32_t(text[5] - '0');
        if (text.compare(0, 2, "vs") == 0)
        {
            vertex_ = true;
            if (major_ != 1 || minor_ > 1) error("vertex shader version " + text + " is not supported");
            // The high half marks the shader kind and the low half holds major and minor: vs.1.1
            // gives 0xFFFE0101, and ps.1.3 below gives 0xFFFF0103.
            tokens_.push_back(0xFFFE0000u | (major_ << 8) | minor_);
        }
        else if (text.compare(0, 2, "ps") == 0)
        {
            vertex_ = false;
            if (major_ != 1 || minor_ > 3)
                error("pixel shader version " + text + " is not supported (ps.1.0 to ps.1.3)");
            tokens_.push_back(0xFFFF0000u | (major_ << 8) | minor_);
        }
        else
        {
            error("unknown shader kind in \"" + text + "\"");
        }
    }

    // Takes one trimmed, non-empty line through its stages: co-issue sign, mnemonic, modifiers,
    // operand list, then encoding. The statement is passed by value because the '+' is cut off it.
    void instruction(std::string statement)
    {
        bool coissue = false;
        if (statement[0] == '+')
        {
            coissue = true;
            statement = trim(std::string_view(statement).substr(1));
            if (vertex_) error("'+' (co-issue) is for pixel shaders only");
        }
        size_t space = 0;
        while (space < statement.size() && !std::isspace(static_cast<unsigned char>(statement[space])))
            ++space;
        std::string mnemonic = lower(std::string_view(statement).substr(0, space));
        std::string rest = trim(std::string_view(statement).substr(space));

        // Instruction modifiers follow the name after '_' (mul_x2_sat).
        std::vector<std::string> parts;
        // Cuts at '_': mul_x2_sat becomes "mul", "x2" and "sat". parts[0] always exists, even for
        // an empty mnemonic, which then fails as an unknown instruction.
        size_t pos = 0;
        while (true)
        {
            size_t us = mnemonic.find('_', pos);
            parts.push_back(mnemonic.substr(pos, us == std::string::npos ? std::string::npos : us - pos));
            if (us == std::string::npos) break;
            pos = us + 1;
        }
        const OpcodeName* op = nullptr;
        for (const OpcodeName& o : kOpcodes)
            if (parts[0] == o.name) op = &o;
        if (!op)
        {
            error("unknown instruction \"" + parts[0] + "\"");
            return;
        }
        if ((vertex_ && !op->vertex) || (!vertex_ && !op->pixel))
        {
            error(std::string("instruction \"") + op->name + "\" is not allowed in a " +
                  (vertex_ ? "vertex" : "pixel") + " shader");
            return;
        }
        if (!vertex_ && needsPs12(op->opcode) && minor_ < 2)
        {
            error(std::string("instruction \"") + op->name + "\" needs ps.1.2 or later");
            return;
        }
        // `shift` is a power of two applied to the result: 1 for _x2, 2 for _x4 and -1 for _d2.
        // These three are recognised in pixel shaders only, so a vertex shader using them gets the
        // unknown modifier error.
        bool saturate = false;
        int shift = 0;
        for (size_t i = 1; i < parts.size(); ++i)
        {
            if (parts[i] == "sat")
            {
                saturate = true;
            }
            else if (!vertex_ && parts[i] == "x2")
            {
                shift = 1;
            }
            else if (!vertex_ && parts[i] == "x4")
            {
                shift = 2;
            }
            else if (!vertex_ && parts[i] == "d2")
            {
                shift = -1;
            }
            else
            {
                error("unknown instruction modifier \"_" + parts[i] + "\"");
                return;
            }
        }
        if (vertex_ && saturate)
        {
            error("\"_sat\" is not allowed in a vertex shader");
            return;
        }

        std::vector<std::string> operands;
        if (!rest.empty())
        {
            size_t p = 0;
            while (true)
            {
                // Empty pieces are kept as operands, so a trailing comma raises the count and
                // fails the check below instead of passing unnoticed.
                size_t comma = rest.find(',', p);
                operands.push_back(trim(std::string_view(rest).substr(
                    p, comma == std::string::npos ? std::string::npos : comma - p)));
                if (comma == std::string::npos) break;
                p = comma + 1;
            }
        }

        // def leaves here because its last four operands are numbers, which the register parsing
        // in source() would refuse.
        if (op->opcode == OpDef)
        {
            definition(operands);
            return;
        }
        // Both start at zero because shaderOpcodeShape() leaves them untouched for an opcode it
        // does not know.
        uint32_t dests = 0, sources = 0;
        shaderOpcodeShape(op->opcode, &dests, &sources);
        if (operands.size() != dests + sources)
        {
            error(std::string("\"") + op->name + "\" takes " + std::to_string(dests + sources) +
                  " operands, found " + std::to_string(operands.size()));
            return;
        }
        // The words are collected locally and appended only when every operand has parsed.
        std::vector<uint32_t> words;
        words.push_back(op->opcode | (coissue ? ShaderCoissueBit : 0));
        if (dests)
        {
            uint32_t d;
            if (!destination(operands[0], op->opcode, &d)) return;
            if (saturate) d |= ShaderSaturateBit;
            // The shift is stored as a four-bit two's complement field at bit 24: _x4 adds
            // 0x02000000, and _d2 (-1) becomes 0xF and adds 0x0F000000.
            d |= uint32_t(shift & 0xF) << 24;
            words.push_back(d);
        }
        for (uint32_t i = 0; i < sources; ++i)
        {
            uint32_t s;
            if (!source(operands[dests + i], &s)) return;
            words.push_back(s);
        }
        tokens_.insert(tokens_.end(), words.begin(), words.end());
    }

    // Emits six words for def: the opcode, the constant register with a full write mask, and four
    // floats as raw bits. Words pushed before a bad number is met are dropped by run(), since the
    // error makes the pass fail.
    void definition(const std::vector<std::string>& operands)
    {
        if (operands.size() != 5)
        {
            error("\"def\" takes a constant register and four numbers");
            return;
        }
        std::string reg = lower(operands[0]);
        uint32_t index;
        if (reg.size() < 2 || reg[0] != 'c' || !parseNumber(std::string_view(reg).substr(1), &index) ||
            index >= constLimit())
        {
            error("\"def\" needs a constant register, found \"" + operands[0] + "\"");
            return;
        }
        tokens_.push_back(OpDef);
        tokens_.push_back(ShaderParamBit | (RegConst << 28) | index | (0xFu << 16));
        for (int i = 1; i < 5; ++i)
        {
            char* end = nullptr;
            std::string text = operands[size_t(i)];
            float v = std::strtof(text.c_str(), &end);
            // strtof stops at the first character it cannot use, so the end pointer must reach the
            // end of the text; "1.0f" is refused for its trailing letter.
            if (text.empty() || end != text.c_str() + text.size())
            {
                error("\"" + text + "\" is not a number");
                return;
            }
            uint32_t bits;
            // Copies the bit pattern instead of converting the value: 1.0 is stored as 0x3F800000.
            std::memcpy(&bits, &v, 4);
            tokens_.push_back(bits);
        }
    }

    // An exclusive limit: c0 to c95 in vertex shaders, c0 to c7 in pixel shaders.
    uint32_t constLimit() const { return vertex_ ? 96 : 8; }

    // Parses a register name; relative addressing only for vertex shader constants.
    bool registerName(const std::string& name, bool isDestination, uint32_t* type, uint32_t* index,
                      bool* relative)
    {
        *relative = false;
        std::string n = lower(name);
        // Reads the digits after `prefix` characters and requires them to be below `limit`: "od1"
        // with prefix 2 and limit 2 gives index 1, while "od2" is refused. Type and index are
        // written only on success.
        auto numbered = [&](size_t prefix, uint32_t limit, uint32_t t)
        {
            uint32_t v;
            if (!parseNumber(std::string_view(n).substr(prefix), &v) || v >= limit)
            {
                error("register \"" + name + "\" is out of range or malformed");
                return false;
            }
            *type = t;
            *index = v;
            return true;
        };
        if (vertex_)
        {
            // The three rasterizer outputs share one register type and differ only by index:
            // position 0, fog 1, point size 2. The name has been lowered, so oPos matches.
            if (n == "opos")
            {
                *type = RegRastOut;
                *index = 0;
                return true;
            }
            if (n == "ofog")
            {
                *type = RegRastOut;
                *index = 1;
                return true;
            }
            if (n == "opts")
            {
                *type = RegRastOut;
                *index = 2;
                return true;
            }
            if (n == "a0")
            {
                *type = RegAddress;
                *index = 0;
                return true;
            }
            if (n.compare(0, 2, "od") == 0) return numbered(2, 2, RegAttrOut);
            if (n.compare(0, 2, "ot") == 0) return numbered(2, 8, RegTexCrdOut);
            if (n[0] == 'r') return numbered(1, 12, RegTemp);
            if (n[0] == 'v') return numbered(1, 16, RegInput);
            if (n[0] == 'c')
            {
                if (n.size() > 1 && n[1] == '[') return relativeConst(n, name, type, index, relative);
                return numbered(1, 96, RegConst);
            }
        }
        else
        {
            if (n[0] == 'r') return numbered(1, 2, RegTemp);
            if (n[0] == 'v') return numbered(1, 2, RegInput);
            if (n[0] == 't') return numbered(1, 4, RegTexture);
            if (n[0] == 'c') return numbered(1, 8, RegConst);
        }
        (void)isDestination;
        error("unknown register \"" + name + "\"");
        return false;
    }

    // c[a0.x + n], c[n + a0.x], c[a0.x]
    bool relativeConst(const std::string& n, const std::string& name, uint32_t* type, uint32_t* index,
                       bool* relative)
    {
        // This check also guarantees at least three characters, which the subtraction of 3 below
        // relies on.
        if (n.back() != ']')
        {
            error("malformed constant index \"" + name + "\"");
            return false;
        }
        std::string inner;
        for (char c : n.substr(2, n.size() - 3))
            if (!std::isspace(static_cast<unsigned char>(c))) inner += c;
        // The bracket is read as terms joined by '+', in either order. "c[a0.x + 3]" is squeezed
        // to "a0.x+3" and gives offset 3 with relative set; "c[5]" has no a0.x and is the plain
        // register c5.
        uint32_t offset = 0;
        bool haveA0 = false;
        size_t p = 0;
        while (p < inner.size())
        {
            size_t plus = inner.find('+', p);
            std::string term = inner.substr(p, plus == std::string::npos ? std::string::npos : plus - p);
            if (term == "a0.x")
            {
                if (haveA0) break;
                haveA0 = true;
            }
            else if (!parseNumber(term, &offset))
            {
                error("malformed constant index \"" + name + "\"");
                return false;
            }
            if (plus == std::string::npos) break;
            p = plus + 1;
        }
        // The limit covers only the constant part, as the value of a0.x is not known until the
        // shader runs. The two branches differ only in their message.
        if (!haveA0)
        {
            if (offset >= 96)
            {
                error("register \"" + name + "\" is out of range");
                return false;
            }
        }
        else if (offset >= 96)
        {
            error("constant offset in \"" + name + "\" is out of range");
            return false;
        }
        *type = RegConst;
        *index = offset;
        *relative = haveA0;
        return true;
    }

    // Encodes a written register with the index in the low bits, the write mask from bit 16 and
    // the type from bit 28. instruction() adds saturation and shift afterwards.
    bool destination(const std::string& text, uint32_t opcode, uint32_t* out)
    {
        std::string name = text, mask;
        size_t dot = text.find('.');
        if (dot != std::string::npos)
        {
            name = text.substr(0, dot);
            mask = lower(text.substr(dot + 1));
        }
        uint32_t type, index;
        bool relative;
        if (!registerName(name, true, &type, &index, &relative)) return false;
        if (relative)
        {
            error("a destination cannot use relative addressing");
            return false;
        }
        // Vertex shaders may write everything but inputs and constants; pixel shaders may write
        // only r and t registers.
        bool writable =
            vertex_ ? (type != RegInput && type != RegConst) : (type == RegTemp || type == RegTexture);
        if (!writable)
        {
            error("register \"" + name + "\" cannot be written");
            return false;
        }
        if (vertex_ && type == RegAddress && opcode != OpMov)
        {
            error("a0 can only be written by mov");
            return false;
        }
        uint32_t bits = 0;
        if (mask.empty())
        {
            bits = 0xF;
        }
        else
        {
            int last = -1;
            for (char c : mask)
            {
                int component = -1;
                if (c == 'x' || c == 'r') component = 0;
                if (c == 'y' || c == 'g') component = 1;
                if (c == 'z' || c == 'b') component = 2;
                if (c == 'w' || c == 'a') component = 3;
                // Components must appear in rising x, y, z, w order without repeats: ".xz" sets
                // bits 0 and 2 (mask 5), while ".zx" and ".xx" fail. An unknown letter leaves -1,
                // which is never above `last`, so it fails here too.
                if (component <= last)
                {
                    error("malformed write mask \"." + mask + "\"");
                    return false;
                }
                last = component;
                bits |= 1u << component;
            }
        }
        *out = ShaderParamBit | (type << 28) | index | (bits << 16);
        return true;
    }

    // Encodes a read register. Prefixes are peeled first ('-', then "1-"), next the suffixes, and
    // what remains must be a register name. Prefix and suffix merge into a single modifier code,
    // placed from bit 24.
    bool source(const std::string& textIn, uint32_t* out)
    {
        std::string text = textIn;
        uint32_t modifier = SrcModNone;
        bool negate = false;
        if (!text.empty() && text[0] == '-')
        {
            negate = true;
            text = trim(std::string_view(text).substr(1));
        }
        if (!vertex_ && text.size() > 2 && text[0] == '1' && text[1] == '-')
        {
            modifier = SrcModComp;
            text = trim(std::string_view(text).substr(2));
        }
        std::string swizzle;
        // Suffixes: .swizzle and _bias / _bx2 / _x2 in either order.
        std::string base = text;
        std::string suffix;
        size_t bracket = base.find(']');
        // In "c[a0.x+3].y" the first '.' belongs to the index, so the search for suffixes starts
        // at the closing bracket.
        size_t searchFrom = bracket == std::string::npos ? 0 : bracket;
        size_t cut = base.find_first_of("._", searchFrom);
        if (cut != std::string::npos)
        {
            suffix = lower(base.substr(cut));
            base = base.substr(0, cut);
        }
        while (!suffix.empty())
        {
            // Searching from position 1 skips the separator that opens the current piece: "_bx2.a"
            // yields "_bx2" and then ".a". A modifier is taken only while none is set, so
            // "1-r0_bias" is refused.
            size_t next = suffix.find_first_of("._", 1);
            std::string piece = suffix.substr(0, next);
            suffix = next == std::string::npos ? "" : suffix.substr(next);
            if (piece[0] == '.')
            {
                swizzle = piece.substr(1);
            }
            else if (piece == "_bias" && modifier == SrcModNone)
            {
                modifier = SrcModBias;
            }
            else if (piece == "_bx2" && modifier == SrcModNone)
            {
                modifier = SrcModSign;
            }
            else
            {
                error("unknown source modifier \"" + piece + "\" in \"" + textIn + "\"");
                return false;
            }
        }
        if (vertex_ && modifier != SrcModNone)
        {
            error("source modifiers other than '-' are for pixel shaders only");
            return false;
        }
        if (negate)
        {
            // Negation has its own code for each modifier it can join: "-r0_bx2" becomes
            // SrcModSignNeg. The complement has no negated form, hence the error.
            switch (modifier)
            {
            case SrcModNone:
                modifier = SrcModNeg;
                break;
            case SrcModBias:
                modifier = SrcModBiasNeg;
                break;
            case SrcModSign:
                modifier = SrcModSignNeg;
                break;
            default:
                error("'-' cannot be combined with \"1-\" in \"" + textIn + "\"");
                return false;
            }
        }
        uint32_t type, index;
        bool relative;
        if (!registerName(base, false, &type, &index, &relative)) return false;
        // Output registers are write-only, and a0 can be used only inside a constant's brackets.
        if (vertex_ &&
            (type == RegRastOut || type == RegAttrOut || type == RegTexCrdOut || type == RegAddress))
        {
            error("register \"" + base + "\" cannot be read");
            return false;
        }
        uint32_t swz = ShaderIdentitySwizzle;
        if (!swizzle.empty())
        {
            if (swizzle.size() > 4)
            {
                error("malformed swizzle \"." + swizzle + "\"");
                return false;
            }
            swz = 0;
            // Declared outside the loop so that a short swizzle repeats its last letter: ".xy" is
            // read as x, y, y, y. With two bits per component from the lowest up, that gives 0x54.
            uint32_t component = 0;
            for (size_t i = 0; i < 4; ++i)
            {
                if (i < swizzle.size())
                {
                    char c = swizzle[i];
                    if (c == 'x' || c == 'r')
                        component = 0;
                    else if (c == 'y' || c == 'g')
                        component = 1;
                    else if (c == 'z' || c == 'b')
                        component = 2;
                    else if (c == 'w' || c == 'a')
                        component = 3;
                    else
                    {
                        error("malformed swizzle \"." + swizzle + "\"");
                        return false;
                    }
                }
                swz |= component << (2 * i);
            }
        }
        *out = ShaderParamBit | (type << 28) | index | (swz << 16) | (modifier << 24) |
               (relative ? ShaderRelativeBit : 0);
        return true;
    }

    std::vector<uint32_t>& tokens_;
    std::string& messages_;
    // The line being parsed, kept for error().
    int line_ = 0;
    bool versionSeen_ = false;
    bool vertex_ = true;
    uint32_t major_ = 1, minor_ = 1;
};

} // namespace

// Gives the number of destination and source operands an instruction takes in the text, for the
// count check in instruction(). Returns false and leaves both outputs alone for an unknown opcode.
bool shaderOpcodeShape(uint32_t opcode, uint32_t* destinations, uint32_t* sources)
{
    // One destination and no source is the starting point, so most cases only set the source
    // count.
    uint32_t d = 1, s = 0;
    switch (opcode)
    {
    case OpNop:
        d = 0;
        s = 0;
        break;
    case OpMov:
    case OpRcp:
    case OpRsq:
    case OpExp:
    case OpLog:
    case OpLit:
    case OpFrc:
    case OpExpP:
    case OpLogP:
        s = 1;
        break;
    case OpAdd:
    case OpSub:
    case OpMul:
    case OpDp3:
    case OpDp4:
    case OpMin:
    case OpMax:
    case OpSlt:
    case OpSge:
    case OpDst:
    // The matrix instructions name only the first register of their matrix, so they count two
    // sources like the plain binary ones.
    case OpM4x4:
    case OpM4x3:
    case OpM3x4:
    case OpM3x3:
    case OpM3x2:
    case OpTexM3x3Spec:
        s = 2;
        break;
    case OpMad:
    case OpLrp:
    case OpCnd:
    case OpCmp:
        s = 3;
        break;
    case OpTexCoord:
    // texkill writes no colour, but its single operand is counted as a destination and so goes
    // through destination().
    case OpTexKill:
    case OpTex:
        s = 0;
        break;
    case OpTexBem:
    case OpTexBemL:
    case OpTexReg2Ar:
    case OpTexReg2Gb:
    case OpTexM3x2Pad:
    case OpTexM3x2Tex:
    case OpTexM3x3Pad:
    case OpTexM3x3Tex:
    case OpTexM3x3VSpec:
    case OpTexReg2Rgb:
    case OpTexDp3Tex:
    case OpTexDp3:
    case OpTexM3x3:
        s = 1;
        break;
    case OpDef:
        s = 0;
        break;
    default:
        return false;
    }
    *destinations = d;
    *sources = s;
    return true;
}

// Returns a string with static lifetime, never null, so callers need not free or check it.
const char* shaderOpcodeName(uint32_t opcode)
{
    for (const OpcodeName& o : kOpcodes)
        if (o.opcode == opcode) return o.name;
    return "unknown";
}

bool assembleShader(std::string_view text, std::vector<uint32_t>& tokens, std::string& messages)
{
    // run() judges success by the message string being empty, so text left from an earlier call
    // would make a good shader fail.
    tokens.clear();
    messages.clear();
    Assembler assembler(tokens, messages);
    return assembler.run(text);
}

} // namespace platform::d3d8
