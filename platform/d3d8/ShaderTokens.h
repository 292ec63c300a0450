// Direct3D 8 shader function tokens: the words of compiled vertex and pixel shader files
// (".vso", ".pso"), written by ShaderAssembler and read by the device's translator.
//
// A function is: version word, instructions, end word. An instruction is an opcode word
// followed by its destination and source parameter words (DEF: a destination and four floats;
// comments: 0xFFFE with the word count in bits 16-30, then that many words).
#pragma once

#include <cstdint>

namespace platform::d3d8
{

enum ShaderOpcode : uint32_t
{
    OpNop = 0,
    OpMov = 1,
    OpAdd = 2,
    OpSub = 3,
    OpMad = 4,
    OpMul = 5,
    OpRcp = 6,
    OpRsq = 7,
    OpDp3 = 8,
    OpDp4 = 9,
    OpMin = 10,
    OpMax = 11,
    OpSlt = 12,
    OpSge = 13,
    OpExp = 14,
    OpLog = 15,
    OpLit = 16,
    OpDst = 17,
    OpLrp = 18,
    OpFrc = 19,
    OpM4x4 = 20,
    OpM4x3 = 21,
    OpM3x4 = 22,
    OpM3x3 = 23,
    OpM3x2 = 24,
    OpTexCoord = 64,
    OpTexKill = 65,
    OpTex = 66,
    OpTexBem = 67,
    OpTexBemL = 68,
    OpTexReg2Ar = 69,
    OpTexReg2Gb = 70,
    OpTexM3x2Pad = 71,
    OpTexM3x2Tex = 72,
    OpTexM3x3Pad = 73,
    OpTexM3x3Tex = 74,
    OpTexM3x3Spec = 76,
    OpTexM3x3VSpec = 77,
    OpExpP = 78,
    OpLogP = 79,
    OpCnd = 80,
    OpDef = 81,
    OpTexReg2Rgb = 82,
    OpTexDp3Tex = 83,
    OpTexDp3 = 85,
    OpTexM3x3 = 86,
    OpCmp = 88,
    OpComment = 0xFFFE,
    OpEnd = 0xFFFF,
};

enum ShaderRegisterType : uint32_t
{
    RegTemp = 0,
    RegInput = 1,
    RegConst = 2,
    RegAddress = 3, // vertex shaders: a0
    RegTexture = 3, // pixel shaders: t#
    RegRastOut = 4, // oPos 0, oFog 1, oPts 2
    RegAttrOut = 5, // oD0, oD1
    RegTexCrdOut = 6,
};

enum ShaderSourceModifier : uint32_t
{
    SrcModNone = 0,
    SrcModNeg = 1,
    SrcModBias = 2,
    SrcModBiasNeg = 3,
    SrcModSign = 4, // _bx2
    SrcModSignNeg = 5,
    SrcModComp = 6, // 1-x
    SrcModX2 = 7,
    SrcModX2Neg = 8,
};

constexpr uint32_t ShaderParamBit = 0x80000000u;
constexpr uint32_t ShaderCoissueBit = 0x40000000u;
constexpr uint32_t ShaderRelativeBit = 1u << 13;
constexpr uint32_t ShaderSaturateBit = 1u << 20;
constexpr uint32_t ShaderIdentitySwizzle = 0xE4; // x y z w

inline uint32_t paramRegister(uint32_t token)
{
    return token & 0x7FF;
}
inline uint32_t paramType(uint32_t token)
{
    return (token >> 28) & 7;
}
inline uint32_t paramWriteMask(uint32_t token)
{
    return (token >> 16) & 0xF;
}
inline uint32_t paramSwizzle(uint32_t token)
{
    return (token >> 16) & 0xFF;
}
inline uint32_t paramSourceModifier(uint32_t token)
{
    return (token >> 24) & 0xF;
}
inline int paramShift(uint32_t token)
{
    int shift = int((token >> 24) & 0xF);
    return shift >= 8 ? shift - 16 : shift;
}

inline bool isVertexShaderVersion(uint32_t word)
{
    return (word & 0xFFFF0000u) == 0xFFFE0000u;
}
inline bool isPixelShaderVersion(uint32_t word)
{
    return (word & 0xFFFF0000u) == 0xFFFF0000u;
}

// Operand counts of an opcode: destination words (0 or 1) and source words; false when the
// opcode is not one this layer knows.
bool shaderOpcodeShape(uint32_t opcode, uint32_t* destinations, uint32_t* sources);
const char* shaderOpcodeName(uint32_t opcode);

} // namespace platform::d3d8
