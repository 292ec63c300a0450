/*
 * Turns a Direct3D 8 function token stream into the text of a GLSL body in one pass, checking each
 * word before it is used. The loop in run sizes every instruction, builds its operands as GLSL
 * expressions, and emits a temporary for the result at once while holding back the register
 * assignment. Those held assignments are what lets paired instructions read old register values.
 * Constant definitions are collected apart from the statements and placed ahead of them when the
 * body is joined at the end. Any failure stores one error text and stops the run, leaving the
 * output body empty.
 */
#include "platform/d3d8/ShaderTranslator.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d8/ShaderTokens.h"

namespace platform::d3d8
{

namespace
{

const char kComponents[] = "xyzw";

// Bit 0 stands for x and bit 3 for w, so the mask 0xB (binary 1011) gives "xyw". The letters come
// out in ascending order, and the same text is used on both sides of an assignment.
std::string maskText(uint32_t mask)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) s += kComponents[i];
    return s;
}

// Nine significant digits are enough to bring a 32-bit float back exactly. A whole number such as
// 1 prints as "1", which GLSL would read as an int, so it becomes "1.0".
std::string floatText(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    std::string s = buffer;
    // The 'n' in the search set keeps "inf" and "nan" from getting a ".0", so the exact
    // comparisons below still match them.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    // GLSL has no literal for infinity or NaN, so infinities become large finite values and NaN
    // becomes zero.
    if (s == "inf") s = "1e38";
    if (s == "-inf") s = "-1e38";
    if (s == "nan" || s == "-nan") s = "0.0";
    return s;
}

// Holds the state of a single translation: the pad counter, the temporary counter and the
// collected text are never reset, so each function needs a new object. The output and error
// objects belong to the caller and must outlive it.
class Translator
{
public:
    Translator(TranslatedShader& out, std::string& error) : out_(out), error_(error) {}

    // Expects the count in 32-bit words, not bytes. On failure the flags and version in the output
    // may already be filled in, but the body is assigned only in the last step.
    bool run(const uint32_t* tokens, size_t count, bool expectVertex)
    {
        // The shortest acceptable function is a version word followed by an end word.
        if (!tokens || count < 2) return fail("the shader function is empty");
        uint32_t version = tokens[0];
        if (expectVertex ? !isVertexShaderVersion(version) : !isPixelShaderVersion(version))
            return fail(expectVertex ? "not a vertex shader function" : "not a pixel shader function");
        vertex_ = expectVertex;
        out_.vertex = vertex_;
        out_.version = version;
        // The low byte is the minor version and the next byte the major: 0xFFFE0101 is vertex
        // shader 1.1. Vertex functions go up to 1.1 and pixel functions up to 1.3.
        uint32_t major = (version >> 8) & 0xFF, minor = version & 0xFF;
        if (vertex_ ? (major != 1 || minor > 1) : (major != 1 || minor > 3))
            return fail("shader version " + std::to_string(major) + "." + std::to_string(minor) +
                        " is not supported");
        size_t i = 1;
        bool ended = false;
        std::vector<std::string> pendingWrites;
        while (i < count)
        {
            uint32_t word = tokens[i];
            uint32_t opcode = word & 0xFFFF;
            if (opcode == OpEnd)
            {
                ended = true;
                break;
            }
            if (opcode == OpComment)
            {
                // The word 0x0002FFFE announces two comment words, so i moves on by three. Since i
                // is below count, count - i - 1 cannot wrap around, and comparing this way avoids
                // overflow in a sum. The comment's own words are skipped unread because they may
                // hold any bit pattern.
                size_t length = (word >> 16) & 0x7FFF;
                if (length > count - i - 1) return fail("a comment runs past the end of the function");
                i += 1 + length;
                continue;
            }
            if (word & ShaderParamBit) return fail("a parameter word stands where an instruction should");
            if (opcode == OpDef)
            {
                // A def takes six words: opcode, destination and four floats. It is handled before
                // the general parameter check because raw float bits need not have the parameter
                // bit set; 1.0 is 0x3F800000, with the top bit clear.
                if (count - i < 6) return fail("a def runs past the end of the function");
                if (!definition(tokens + i + 1)) return false;
                i += 6;
                continue;
            }
            uint32_t dests, sources;
            if (!shaderOpcodeShape(opcode, &dests, &sources))
                return fail("unknown instruction " + std::to_string(opcode));
            // An opcode with one destination and two sources needs four words in all. This has to
            // pass before the loop below reads the parameter words.
            if (count - i < 1 + dests + sources)
                return fail("an instruction runs past the end of the function");
            for (uint32_t k = 0; k < dests + sources; ++k)
                if (!(tokens[i + 1 + k] & ShaderParamBit)) return fail("a parameter word is malformed");
            bool coissue = (word & ShaderCoissueBit) != 0;
            // A co-issued pair reads before either writes.
            if (!coissue && !pendingWrites.empty()) flush(pendingWrites);
            // An instruction without a destination is given 0 in its place, and the source pointer
            // then starts right after the opcode word.
            if (!instruction(opcode, dests ? tokens[i + 1] : 0, tokens + i + 1 + dests, sources,
                             pendingWrites))
                return false;
            i += 1 + dests + sources;
        }
        // The last instruction or pair has no successor to trigger the flush, so its assignments
        // are written here.
        flush(pendingWrites);
        if (!ended) return fail("the shader function has no end word");
        // The declarations can be built only now, because a def may appear anywhere in the stream
        // and adds to them.
        out_.body = declarations() + body_;
        return true;
    }

private:
    // Always returns false, so bool methods can return its result directly. Methods that yield an
    // expression call it and then return "", which their callers test for.
    bool fail(const std::string& text)
    {
        error_ = text;
        return false;
    }

    // Appends the assignments in instruction order and empties the list, so calling it with
    // nothing pending does no harm.
    void flush(std::vector<std::string>& writes)
    {
        for (const std::string& w : writes)
            body_ += w;
        writes.clear();
    }

    // Registers start at zero so that reading one before it is written gives a defined value. In
    // pixel shaders pc is a local copy of the constants clamped to -1..1, and kvM collects the
    // rows of the texture matrix instructions.
    std::string declarations() const
    {
        std::string d;
        if (vertex_)
        {
            d += "vec4 r[12];\nfor (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\nvec4 a0 = vec4(0.0);\n";
        }
        else
        {
            d += "vec4 r[2]; r[0] = vec4(0.0); r[1] = vec4(0.0);\n";
            d += "vec4 t[4]; for (int i = 0; i < 4; ++i) t[i] = vec4(0.0);\n";
            d += "vec4 pc[8]; for (int i = 0; i < 8; ++i) pc[i] = clamp(kvPsConst[i], -1.0, 1.0);\n";
            d += "vec4 v[2]; v[0] = kvD0; v[1] = kvD1;\n";
            d += "vec3 kvM = vec3(0.0);\n";
        }
        // The defs must follow the loop that fills pc, which would otherwise overwrite them with
        // the values from kvPsConst.
        d += defs_;
        return d;
    }

    // Takes the five words after the opcode. Vertex shaders may define constants 0 to 95 and pixel
    // shaders 0 to 7; the text goes to defs_, so a def holds for the whole function wherever it
    // stands.
    bool definition(const uint32_t* words)
    {
        uint32_t dest = words[0];
        if (!(dest & ShaderParamBit) || paramType(dest) != RegConst ||
            paramRegister(dest) >= (vertex_ ? 96u : 8u))
            return fail("a def names no constant register");
        float v[4];
        // Copies the bits of the four words as floats; a numeric conversion would turn 0x3F800000
        // into about a billion instead of 1.0.
        std::memcpy(v, words + 1, 16);
        std::string value = "vec4(" + floatText(v[0]) + ", " + floatText(v[1]) + ", " + floatText(v[2]) +
                            ", " + floatText(v[3]) + ")";
        if (vertex_)
        {
            defs_ += "kvCL[" + std::to_string(paramRegister(dest)) + "] = " + value + ";\n";
            out_.definesConstants = true;
        }
        else
            defs_ += "pc[" + std::to_string(paramRegister(dest)) + "] = " + value + ";\n";
        return true;
    }

    // The register a parameter names, as a GLSL vec4 expression; "" on error.
    std::string registerExpr(uint32_t token, bool destination)
    {
        // Type 3 means the address register in a vertex shader and a texture register in a pixel
        // shader, so the two kinds need separate switches. A case that breaks out falls to the
        // shared error at the end.
        uint32_t type = paramType(token), index = paramRegister(token);
        bool relative = (token & ShaderRelativeBit) != 0;
        if (relative && !(vertex_ && type == RegConst && !destination))
        {
            fail("relative addressing is only allowed on vertex shader constants");
            return "";
        }
        if (vertex_)
        {
            switch (type)
            {
            case RegTemp:
                if (index < 12) return "r[" + std::to_string(index) + "]";
                break;
            case RegInput:
                if (index < 16 && !destination)
                {
                    // Building the expression also records the use: reading v3 sets bit 3 of
                    // inputsRead.
                    out_.inputsRead |= 1u << index;
                    return "v" + std::to_string(index);
                }
                break;
            case RegConst:
                if (destination) break;
                if (relative)
                {
                    out_.usesAddress = true;
                    // Only the fixed part of the index can be checked here, since a0.x has a value
                    // only when the shader runs.
                    if (index < 96) return "kvC(int(a0.x) + " + std::to_string(index) + ")";
                }
                else if (index < 96)
                {
                    return "kvC(" + std::to_string(index) + ")";
                }
                break;
            case RegAddress:
                if (index == 0) return "a0";
                break;
            case RegRastOut:
                // The output registers can be written but not read, so a source parameter naming
                // one ends in the error below.
                if (!destination) break;
                if (index == 0) return "oPos";
                if (index == 1) return "oFog";
                if (index == 2) return "oPts";
                break;
            case RegAttrOut:
                if (destination && index < 2) return "oD" + std::to_string(index);
                break;
            case RegTexCrdOut:
                if (destination && index < 8) return "oT[" + std::to_string(index) + "]";
                break;
            default:
                break;
            }
        }
        else
        {
            switch (type)
            {
            case RegTemp:
                if (index < 2) return "r[" + std::to_string(index) + "]";
                break;
            case RegInput:
                if (index < 2 && !destination) return "v[" + std::to_string(index) + "]";
                break;
            case RegConst:
                if (index < 8 && !destination) return "pc[" + std::to_string(index) + "]";
                break;
            case RegTexture:
                if (index < 4) return "t[" + std::to_string(index) + "]";
                break;
            default:
                break;
            }
        }
        fail("register type " + std::to_string(type) + " number " + std::to_string(index) + " cannot be " +
             (destination ? "written" : "read") + " here");
        return "";
    }

    // Applies register, then swizzle, then modifier. The offset lets a matrix instruction step
    // through consecutive registers while keeping the swizzle and modifier of the original token.
    std::string sourceExpr(uint32_t token, int registerOffset = 0)
    {
        uint32_t adjusted = token;
        if (registerOffset)
        {
            uint32_t index = paramRegister(token) + uint32_t(registerOffset);
            if (index > 0x7FF)
            {
                fail("a matrix runs past the last register");
                return "";
            }
            // Replaces just the low 11 bits, the register number: c4 with an offset of 3 becomes
            // c7. The check above keeps the sum from spilling into higher bits.
            adjusted = (token & ~0x7FFu) | index;
        }
        std::string reg = registerExpr(adjusted, false);
        if (reg.empty()) return "";
        uint32_t swizzle = paramSwizzle(token);
        if (swizzle != ShaderIdentitySwizzle)
        {
            // Each component takes two bits, lowest first: 0xE4 is x, y, z, w and 0xFF is w four
            // times. All four letters are written, so callers can still append ".w" or ".xyz" to
            // the result.
            reg += ".";
            for (int i = 0; i < 4; ++i)
                reg += kComponents[(swizzle >> (2 * i)) & 3];
        }
        // The modified forms are parenthesised because callers paste them into products and append
        // component selectors; without the brackets a selector would bind only to the last term.
        switch (paramSourceModifier(token))
        {
        case SrcModNone:
            return reg;
        case SrcModNeg:
            return "(-" + reg + ")";
        case SrcModBias:
            return "(" + reg + " - 0.5)";
        case SrcModBiasNeg:
            return "(0.5 - " + reg + ")";
        case SrcModSign:
            // Maps 0..1 to -1..1: 0.75 becomes 0.5 and 0.5 becomes 0. The negated form below gives
            // the same value with its sign changed.
            return "(2.0 * " + reg + " - 1.0)";
        case SrcModSignNeg:
            return "(1.0 - 2.0 * " + reg + ")";
        case SrcModComp:
            return "(1.0 - " + reg + ")";
        case SrcModX2:
            return "(2.0 * " + reg + ")";
        case SrcModX2Neg:
            return "(-2.0 * " + reg + ")";
        default:
            fail("unknown source modifier");
            return "";
        }
    }

    // Stage number of a pixel shader texture register parameter.
    bool textureStage(uint32_t token, uint32_t* stage)
    {
        if (paramType(token) != RegTexture || paramRegister(token) >= 4)
            return fail("texture instructions need a t register");
        *stage = paramRegister(token);
        return true;
    }

    // Sampling goes through here so that stagesSampled stays in step with the emitted calls;
    // sampling stage 2 sets bit 2.
    std::string sample(uint32_t stage, const std::string& coords)
    {
        out_.stagesSampled |= 1u << stage;
        return "kvSample" + std::to_string(stage) + "(" + coords + ")";
    }

    std::string coord(uint32_t stage) { return "kvCoord" + std::to_string(stage) + "()"; }

    // Appends the temporary to body_ through write and leaves the register assignment in writes
    // for run to flush.
    bool instruction(uint32_t opcode, uint32_t dest, const uint32_t* src, uint32_t sourceCount,
                     std::vector<std::string>& writes)
    {
        std::string s[3];
        // Opcodes from 64 up are texture instructions, apart from four arithmetic ones that share
        // the range. Their operands are left to textureInstruction, which treats them as t
        // registers. In a vertex shader the flag is false, so a texture opcode reaches the error
        // in the default case.
        bool pixelTexOp = !vertex_ && opcode >= OpTexCoord && opcode != OpExpP && opcode != OpLogP &&
                          opcode != OpCnd && opcode != OpCmp;
        if (!pixelTexOp)
        {
            for (uint32_t k = 0; k < sourceCount; ++k)
            {
                s[k] = sourceExpr(src[k]);
                if (s[k].empty()) return false;
            }
        }
        std::string value;
        // Built before the opcode is examined; for anything but dp3 the text is dropped, even if
        // an operand is empty.
        std::string dp3 = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))";
        // Rows are consecutive registers starting at the second source, and width is the number of
        // components in each dot product. For m4x3 that is three rows of width 4, so a matrix at
        // c4 reads c4, c5 and c6. Rows beyond the count give 0.0, and the destination mask decides
        // which components are stored.
        auto matrix = [&](int rows, int width) -> bool
        {
            std::string parts[4];
            for (int row = 0; row < 4; ++row)
            {
                if (row >= rows)
                {
                    parts[row] = "0.0";
                    continue;
                }
                std::string m = sourceExpr(src[1], row);
                if (m.empty()) return false;
                parts[row] =
                    width == 4 ? "dot(" + s[0] + ", " + m + ")" : "dot(" + s[0] + ".xyz, " + m + ".xyz)";
            }
            value = "vec4(" + parts[0] + ", " + parts[1] + ", " + parts[2] + ", " + parts[3] + ")";
            return true;
        };
        switch (opcode)
        {
        case OpNop:
            return true;
        case OpMov:
            value = s[0];
            break;
        case OpAdd:
            value = s[0] + " + " + s[1];
            break;
        case OpSub:
            value = s[0] + " - " + s[1];
            break;
        case OpMad:
            value = s[0] + " * " + s[1] + " + " + s[2];
            break;
        case OpMul:
            value = s[0] + " * " + s[1];
            break;
        case OpRcp:
            // The scalar instructions read w. A source written with a single component has it
            // replicated to all four, so r0.x arrives as xxxx and its w is the wanted x.
            value = "vec4(kvRcp(" + s[0] + ".w))";
            break;
        case OpRsq:
            value = "vec4(kvRsq(" + s[0] + ".w))";
            break;
        case OpDp3:
            value = dp3;
            break;
        case OpDp4:
            value = "vec4(dot(" + s[0] + ", " + s[1] + "))";
            break;
        case OpMin:
            value = "min(" + s[0] + ", " + s[1] + ")";
            break;
        case OpMax:
            value = "max(" + s[0] + ", " + s[1] + ")";
            break;
        case OpSlt:
            // The comparison gives a bvec4, and the vec4 constructor turns true into 1.0 and false
            // into 0.0 for each component.
            value = "vec4(lessThan(" + s[0] + ", " + s[1] + "))";
            break;
        case OpSge:
            value = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))";
            break;
        case OpExp:
            value = "vec4(exp2(" + s[0] + ".w))";
            break;
        case OpLog:
            value = "vec4(kvLog(" + s[0] + ".w))";
            break;
        case OpExpP:
            value = "kvExpP(" + s[0] + ".w)";
            break;
        case OpLogP:
            value = "kvLogP(" + s[0] + ".w)";
            break;
        case OpLit:
            value = "kvLit(" + s[0] + ")";
            break;
        case OpDst:
            value = "vec4(1.0, " + s[0] + ".y * " + s[1] + ".y, " + s[0] + ".z, " + s[1] + ".w)";
            break;
        case OpLrp:
            // The first source is the weight, which GLSL's mix takes last. A weight of 0.25 with
            // sources 8 and 4 gives 8 * 0.25 + 4 * 0.75 = 5.
            value = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
            break;
        case OpFrc:
            value = "fract(" + s[0] + ")";
            break;
        case OpM4x4:
            if (!matrix(4, 4)) return false;
            break;
        case OpM4x3:
            if (!matrix(3, 4)) return false;
            break;
        case OpM3x4:
            if (!matrix(4, 3)) return false;
            break;
        case OpM3x3:
            if (!matrix(3, 3)) return false;
            break;
        case OpM3x2:
            if (!matrix(2, 3)) return false;
            break;
        case OpCnd:
            // Chooses per component: above 0.5 takes the second source, otherwise the third.
            // Exactly 0.5 takes the third.
            value = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))";
            break;
        case OpCmp:
            // Zero counts as passing here, so a first source of 0 selects the second source.
            value = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))";
            break;
        default:
            if (!pixelTexOp)
                return fail(std::string("instruction ") + shaderOpcodeName(opcode) +
                            " is not supported here");
            return textureInstruction(opcode, dest, src, writes);
        }
        return write(dest, value, writes);
    }

    bool textureInstruction(uint32_t opcode, uint32_t dest, const uint32_t* src,
                            std::vector<std::string>& writes)
    {
        uint32_t n;
        // The number of the destination t register is also the texture stage, and it selects both
        // the coordinates and the sampler.
        if (!textureStage(dest, &n)) return false;
        std::string m, value;
        // These three work from the stage's coordinates alone; the others also read an earlier
        // result from a t register, named by m below.
        if (opcode != OpTexCoord && opcode != OpTexKill && opcode != OpTex)
        {
            uint32_t from;
            if (!textureStage(src[0], &from)) return false;
            m = "t[" + std::to_string(from) + "]";
        }
        std::string tc = coord(n);
        std::string stage = std::to_string(n);
        switch (opcode)
        {
        case OpTex:
            value = sample(n, tc + ".xyz");
            break;
        case OpTexCoord:
            value = "vec4(clamp(" + tc + ".xyz, 0.0, 1.0), 1.0)";
            break;
        case OpTexKill:
            // Nothing is assigned, so the statement goes straight into the body. One negative
            // value among x, y and z discards the pixel; w is not tested.
            body_ += "if (any(lessThan(" + tc + ".xyz, vec3(0.0)))) discard;\n";
            return true;
        case OpTexBem:
        case OpTexBemL:
        {
            // Offsets the coordinates by m.xy times a 2x2 matrix stored as x, y for the first row
            // and z, w for the second. With the matrix (0.5, 0, 0, 0.5) and m.xy of (0.2, 0.4),
            // the offset is (0.1, 0.2).
            std::string uv = "vec3(" + tc + ".xy + vec2(kvBumpMat[" + stage + "].x * " + m +
                             ".x + kvBumpMat[" + stage + "].z * " + m + ".y, kvBumpMat[" + stage + "].y * " +
                             m + ".x + kvBumpMat[" + stage + "].w * " + m + ".y), 0.0)";
            value = sample(n, uv);
            if (opcode == OpTexBemL)
                value = "(" + value + " * clamp(" + m + ".z * kvBumpLum[" + stage + "].x + kvBumpLum[" +
                        stage + "].y, 0.0, 1.0))";
            break;
        }
        case OpTexReg2Ar:
            value = sample(n, "vec3(" + m + ".w, " + m + ".x, 0.0)");
            break;
        case OpTexReg2Gb:
            value = sample(n, "vec3(" + m + ".y, " + m + ".z, 0.0)");
            break;
        case OpTexReg2Rgb:
            value = sample(n, m + ".xyz");
            break;
        case OpTexM3x2Pad:
        case OpTexM3x3Pad:
        {
            // Both kinds of pad share the counter, and each stores one dot product in the next
            // element of kvM. Rows 0 and 1 are accepted; a third pad before a closing instruction
            // is an error.
            int row = padRow_++;
            if (row > 1) return fail("too many texm3x pad instructions in a row");
            body_ += "kvM[" + std::to_string(row) + "] = dot(" + tc + ".xyz, " + m + ".xyz);\n";
            // The register is assigned its own value: a pad yields only its matrix row.
            value = "t[" + stage + "]";
            return write(dest, value, writes);
        }
        case OpTexM3x2Tex:
            if (padRow_ != 1) return fail("texm3x2tex needs one texm3x2pad before it");
            // The next matrix sequence must start again at row 0.
            padRow_ = 0;
            // The pad supplied u, and this instruction's own dot product supplies v.
            value = sample(n, "vec3(kvM[0], dot(" + tc + ".xyz, " + m + ".xyz), 0.0)");
            break;
        case OpTexM3x3Tex:
        case OpTexM3x3:
        case OpTexM3x3Spec:
        case OpTexM3x3VSpec:
        {
            if (padRow_ != 2) return fail("texm3x3 instructions need two texm3x3pad before them");
            padRow_ = 0;
            // Completes the vector the two pads began. It must be emitted before the statement
            // that write adds below, which reads kvM.
            body_ += "kvM[2] = dot(" + tc + ".xyz, " + m + ".xyz);\n";
            if (opcode == OpTexM3x3)
            {
                value = "vec4(kvM, 1.0)";
            }
            else if (opcode == OpTexM3x3Tex)
            {
                value = sample(n, "kvM");
            }
            else
            {
                std::string eye;
                if (opcode == OpTexM3x3Spec)
                {
                    eye = sourceExpr(src[1]);
                    if (eye.empty()) return false;
                    eye += ".xyz";
                }
                else
                {
                    eye = "vec3(kvCoord" + std::to_string(n - 2) + "().w, kvCoord" + std::to_string(n - 1) +
                          "().w, " + tc + ".w)";
                }
                value = sample(n, "kvReflect(kvM, " + eye + ")");
            }
            break;
        }
        case OpTexDp3Tex:
            // A single dot product serves as u, with the other coordinates at zero.
            value = sample(n, "vec3(dot(" + tc + ".xyz, " + m + ".xyz), 0.0, 0.0)");
            break;
        case OpTexDp3:
            value = "vec4(dot(" + tc + ".xyz, " + m + ".xyz))";
            break;
        default:
            return fail(std::string("instruction ") + shaderOpcodeName(opcode) + " is not supported");
        }
        return write(dest, value, writes);
    }

    // Evaluates the value into a new temporary now and queues the masked assignment. If a pair's
    // first half writes r0 and its second half reads r0, the second half's temporary is still
    // computed from the old r0.
    bool write(uint32_t dest, const std::string& value, std::vector<std::string>& writes)
    {
        std::string target = registerExpr(dest, true);
        if (target.empty()) return false;
        uint32_t mask = paramWriteMask(dest);
        // An empty mask stores nothing, but the destination has been checked by then, so a bad
        // register still fails.
        if (mask == 0) return true;
        std::string v = "(" + value + ")";
        if (!vertex_)
        {
            // The shift is a signed power of two: 1 doubles, 2 multiplies by four, and a stored 15
            // means -1 and halves.
            int shift = paramShift(dest);
            if (shift > 0) v = "(" + v + " * " + std::to_string(1 << shift) + ".0)";
            if (shift < 0) v = "(" + v + " / " + std::to_string(1 << -shift) + ".0)";
            // Scaling comes before the clamp, so 0.75 doubled and saturated gives 1.0. Without
            // saturation, pixel results are held to -8..8.
            v = (dest & ShaderSaturateBit) ? "clamp(" + v + ", 0.0, 1.0)" : "clamp(" + v + ", -8.0, 8.0)";
        }
        std::string temp = "kvTmp" + std::to_string(tempCount_++);
        body_ += "vec4 " + temp + " = " + v + ";\n";
        std::string m = maskText(mask);
        // The address register holds whole numbers rounded down: -0.5 becomes -1. Without the
        // floor, the int() applied when a constant is indexed would cut it towards zero and give
        // 0.
        if (vertex_ && target == "a0")
            writes.push_back("a0." + m + " = floor(" + temp + "." + m + ");\n");
        else
            writes.push_back(target + "." + m + " = " + temp + "." + m + ";\n");
        return true;
    }

    TranslatedShader& out_;
    std::string& error_;
    bool vertex_ = true;
    std::string body_, defs_;
    // Makes each temporary's name unique within the body, since they are all declared in the same
    // scope.
    int tempCount_ = 0;
    // Number of matrix rows stored since the last closing instruction, which checks it and sets it
    // back to zero.
    int padRow_ = 0;
};

} // namespace

// Clears both outputs first, so a caller can reuse the same objects without results or errors
// carrying over from an earlier call.
bool translateShader(const uint32_t* tokens, size_t count, bool expectVertex, TranslatedShader& out,
                     std::string& error)
{
    out = TranslatedShader();
    error.clear();
    Translator translator(out, error);
    return translator.run(tokens, count, expectVertex);
}

} // namespace platform::d3d8
