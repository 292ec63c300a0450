/*
 * Checks the shader assembler's text-to-token path, then feeds its output to the translator.
 * Expected token streams are built by two small encoders, so a case compares whole programs word
 * by word, from the version token to the end token. Failing sources must leave an explanatory
 * message and no tokens. The last test chains both stages, because the translator takes the tokens
 * the assembler wrote.
 */
#include "platform/d3d8/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d8/ShaderTokens.h"
#include "platform/d3d8/ShaderTranslator.h"

namespace platform::d3d8
{
namespace
{

// Builds the expected destination token. Mask bit 0 is x and bit 3 is w, so r1.xz has mask 0x5 and
// the default 0xF writes all four components.
uint32_t dst(uint32_t type, uint32_t reg, uint32_t mask = 0xF)
{
    return ShaderParamBit | (type << 28) | reg | (mask << 16);
}
// Builds the expected source token. The swizzle holds two bits per component, x lowest: .yyyy is
// 0x55, and the unswizzled .xyzw is 0xE4. A single letter is repeated to all four, so .x is 0x00
// and .a is 0xFF.
uint32_t src(uint32_t type, uint32_t reg, uint32_t swizzle = ShaderIdentitySwizzle, uint32_t modifier = 0)
{
    return ShaderParamBit | (type << 28) | reg | (swizzle << 16) | (modifier << 24);
}

TEST(ShaderAssembler, EncodesInstructionsAsFunctionTokens)
{
    // The version token's upper half tells the shader kind, 0xFFFE for vertex and 0xFFFF for
    // pixel, and its low bytes hold major and minor. Instruction suffixes go into the destination
    // token, where _x2 is a 1 at bit 24, while a leading + sets a bit on the opcode. A minus
    // combined with _bias becomes one modifier value rather than two flags. Comments leave no
    // tokens.
    struct Case
    {
        const char* text;
        std::vector<uint32_t> tokens;
    } cases[] = {
        {"vs.1.1\nmov oPos, v0\n", {0xFFFE0101u, OpMov, dst(RegRastOut, 0), src(RegInput, 0), OpEnd}},
        {"vs.1.0\nm4x4 oPos, v0, c[4]\n",
         {0xFFFE0100u, OpM4x4, dst(RegRastOut, 0), src(RegInput, 0), src(RegConst, 4), OpEnd}},
        {"vs_1_1 ; comment only\n", {0xFFFE0101u, OpEnd}},
        {"vs.1.1\ndp3 r1.xz, -r2.yyyy, c7.x  // comment\nmov oD0, r1\n",
         {0xFFFE0101u, OpDp3, dst(RegTemp, 1, 0x5), src(RegTemp, 2, 0x55, SrcModNeg), src(RegConst, 7, 0x00),
          OpMov, dst(RegAttrOut, 0), src(RegTemp, 1), OpEnd}},
        {"vs.1.1\nmov a0.x, r0.x\nmov oT1.xy, c[a0.x + 10]\n",
         {0xFFFE0101u, OpMov, dst(RegAddress, 0, 0x1), src(RegTemp, 0, 0x00), OpMov,
          dst(RegTexCrdOut, 1, 0x3), src(RegConst, 10) | ShaderRelativeBit, OpEnd}},
        {"ps.1.1\ntex t0\nmul_x2_sat r0.rgb, t0_bx2, 1-v0\n+mov r0.a, -c1_bias.a\n",
         {0xFFFF0101u, OpTex, dst(RegTexture, 0), OpMul,
          dst(RegTemp, 0, 0x7) | ShaderSaturateBit | (1u << 24), src(RegTexture, 0, 0xE4, SrcModSign),
          src(RegInput, 0, 0xE4, SrcModComp), OpMov | ShaderCoissueBit, dst(RegTemp, 0, 0x8),
          src(RegConst, 1, 0xFF, SrcModBiasNeg), OpEnd}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> tokens;
        std::string messages;
        bool ok = assembleShader(c.text, tokens, messages);
        ASSERT_TRUE(ok) << c.text << messages;
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_TRUE(messages.empty());
    }
}

TEST(ShaderAssembler, DefWritesTheFourFloats)
{
    std::vector<uint32_t> tokens;
    std::string messages;
    ASSERT_TRUE(assembleShader("ps.1.2\ndef c3, 1.0, 0.5, -2, 0\nmov r0, c3\n", tokens, messages))
        << messages;
    // The reads below reach tokens[6]: version, opcode, destination, then four value words.
    // Stopping here keeps a short result from being read past its end.
    ASSERT_GE(tokens.size(), 7u);
    EXPECT_EQ(tokens[1], uint32_t(OpDef));
    EXPECT_EQ(tokens[2], dst(RegConst, 3));
    float values[4];
    // The values are stored as raw float bits, so they are copied back bitwise; a numeric
    // conversion of the words would give other numbers.
    std::memcpy(values, &tokens[3], 16);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(values[2], -2.0f);
    EXPECT_EQ(values[3], 0.0f);
}

TEST(ShaderAssembler, ErrorsNameTheLineAndProduceNoTokens)
{
    // Each message is matched as a substring, so wording around it may change. The register cases
    // sit just past the end: r12, c96 and t4 are the first invalid numbers, which leaves r0 to
    // r11, c0 to c95 and t0 to t3. A write mask must follow xyzw order, hence .yx fails, although
    // a swizzle may use any order.
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "no shader version"},
        {"vs.2.0\n", "not supported"},
        {"ps.1.4\n", "not supported"},
        {"xs.1.1\n", "unknown shader kind"},
        {"vs.1.1\nfoo r0, r1\n", "line 2: unknown instruction"},
        {"vs.1.1\nmov r0\n", "line 2: \"mov\" takes 2 operands"},
        {"vs.1.1\n\n\nmov r12, r0\n", "line 4: register \"r12\" is out of range"},
        {"vs.1.1\nmov r0, c96\n", "out of range"},
        {"vs.1.1\nmov v0, r0\n", "cannot be written"},
        {"vs.1.1\nadd a0.x, r0, r0\n", "a0 can only be written by mov"},
        {"vs.1.1\nmov r0.yx, r1\n", "malformed write mask"},
        {"vs.1.1\nmov r0, r1.xyzwx\n", "malformed swizzle"},
        {"vs.1.1\nmov r0, c[a0.y]\n", "malformed constant index"},
        {"vs.1.1\nmov r0, c[a0.x + 300]\n", "out of range"},
        {"vs.1.1\ntex t0\n", "not allowed in a vertex shader"},
        {"ps.1.1\nrcp r0, r1\n", "not allowed in a pixel shader"},
        {"ps.1.1\ncmp r0, r1, r0, v0\n", "needs ps.1.2"},
        {"ps.1.1\nmul_x3 r0, r1, r0\n", "unknown instruction modifier"},
        {"ps.1.1\nmov r0, t4\n", "out of range"},
        {"ps.1.1\nmov r0, r1_foo\n", "unknown source modifier"},
        {"ps.1.1\ndef c0, 1, 2, x, 4\n", "is not a number"},
        {"vs.1.1\nmov_sat r0, r1\n", "not allowed in a vertex shader"},
    };
    for (const Case& c : cases)
    {
        // Starts with stale content, so the emptiness check below proves that a failed call clears
        // the vector rather than merely adding nothing to it.
        std::vector<uint32_t> tokens{1, 2, 3};
        std::string messages;
        EXPECT_FALSE(assembleShader(c.text, tokens, messages)) << c.text;
        EXPECT_TRUE(tokens.empty()) << c.text;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << " -> " << messages;
    }
}

TEST(ShaderAssembler, BlockCommentsKeepLineNumbers)
{
    std::vector<uint32_t> tokens;
    std::string messages;
    EXPECT_FALSE(assembleShader("vs.1.1\n/* two\nlines */ mov r0, r1\nbad\n", tokens, messages));
    EXPECT_NE(messages.find("line 4:"), std::string::npos) << messages;
}

// Every instruction the assembler accepts has a translation.
TEST(ShaderTranslator, TranslatesWhatTheAssemblerWrites)
{
    const char* vertex =
        "vs.1.1\n"
        "def c90, 1, 2, 3, 4\n"
        "m4x4 oPos, v0, c0\nm4x3 r0.xyz, v0, c4\nm3x4 r1, v3, c8\nm3x3 r2.xyz, v3, c8\n"
        "m3x2 r3.xy, v3, c8\nadd r4, r0, r1\nsub r4, r4, c1\nmad r5, r4, c2, r3\nmul r5, r5, r5\n"
        "rcp r6.x, r5.x\nrsq r6.y, r5.y\ndp3 r7, r0, r1\ndp4 r7.w, r0, r1\nmin r8, r0, r1\n"
        "max r8, r8, c3\nslt r9, r0, r1\nsge r9, r0, r1\nexp r10, r0.x\nlog r10, r0.y\n"
        "expp r10, r0.z\nlogp r10, r0.w\nlit r11, r10\ndst r11, r10, r9\nfrc r11, r11\n"
        "mov a0.x, r11.x\nmov oD0, c[a0.x + 12]\nmov oD1, r11\nmov oT0, v7\nmov oFog.x, r0.x\n"
        "mov oPts.x, c90.x\n";
    // The version must be at least 1.2, since cmp is refused in ps.1.1. The two texm3x3pad lines
    // supply the first two matrix rows that texm3x3vspec completes in t3. The + pairs a
    // colour-only dp3 with an alpha-only mov, so the two write different parts of r1.
    const char* pixel = "ps.1.3\n"
                        "def c7, 0.5, 0.5, 0.5, 1\n"
                        "tex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\n"
                        "add r0, t0, t3\nsub_d2 r1, r0, c7\nlrp r0, c7, r0, r1\ncnd r1, r0.a, r0, v1\n"
                        "cmp r0, r1, r0, v0\ndp3_sat r1.rgb, r0, t0\n+mov r1.a, t3.b\ndp4 r0, r1, r0\nmad_x4 "
                        "r0, r0, r1, c7\n";
    for (const char* text : {vertex, pixel})
    {
        std::vector<uint32_t> tokens;
        std::string messages;
        ASSERT_TRUE(assembleShader(text, tokens, messages)) << messages;
        TranslatedShader out;
        std::string error;
        // The third argument tells the translator whether this is a vertex shader, taken here from
        // the first letter of the source, "vs" or "ps". Only success and a non-empty body are
        // checked, so the generated text can change without breaking this test.
        EXPECT_TRUE(translateShader(tokens.data(), tokens.size(), text[0] == 'v', out, error)) << error;
        EXPECT_FALSE(out.body.empty());
    }
}

} // namespace
} // namespace platform::d3d8
