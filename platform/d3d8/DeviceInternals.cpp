/*
 * Builds GL programs from pairs of shader texts and turns Direct3D values into their GL
 * counterparts. linkProgram compiles both texts, links them and hands back either a program id or
 * a reason, deleting the temporary shader objects on each way out. The remaining functions are
 * conversions that share no state, so they can run in any order; only the program building needs a
 * current GL context. Unlisted state codes map to a fixed fallback, while unlisted primitive types
 * and vertex formats with too many texture sets are reported as false.
 */
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d8::detail
{
// Indexed by the Uniform enum, so the order must match it entry for entry: UWorldView is 0,
// UVsConst ("c") is 30 and the eight samplers fill 31 to 38. A name dropped from the middle would
// shift all later ones and leave a null pointer at the end.
const char* const kUniformNames[UCount] = {"kvWorldView",
                                           "kvProjection",
                                           "kvNormalMatrix",
                                           "kvTexMatrix",
                                           "kvViewportRect",
                                           "kvPixelOffset",
                                           "kvDepthRange",
                                           "kvLightCount",
                                           "kvLightDiffuse",
                                           "kvLightSpecular",
                                           "kvLightAmbient",
                                           "kvLightPosition",
                                           "kvLightDirection",
                                           "kvLightAttenuation",
                                           "kvLightSpot",
                                           "kvMatDiffuse",
                                           "kvMatAmbient",
                                           "kvMatSpecular",
                                           "kvMatEmissive",
                                           "kvMatPower",
                                           "kvGlobalAmbient",
                                           "kvFogParams",
                                           "kvPointSize",
                                           "kvTFactor",
                                           "kvFogColor",
                                           "kvAlphaRef",
                                           "kvFogUseZ",
                                           "kvPsConst",
                                           "kvBumpMat",
                                           "kvBumpLum",
                                           "c",
                                           "kvS0",
                                           "kvS1",
                                           "kvS2",
                                           "kvS3",
                                           "kvS4",
                                           "kvS5",
                                           "kvS6",
                                           "kvS7"};

namespace
{
// True when the shader's or program's status is set; otherwise its info log in `log`.
bool statusSet(GLuint id, GLenum status, PFNGLGETSHADERIVPROC query, PFNGLGETSHADERINFOLOGPROC infoLog,
               std::string* log)
{
    // Starts at 0 so that a query GL rejects, which writes nothing, counts as a failure.
    GLint ok = 0;
    query(id, status, &ok);
    if (ok) return true;
    // Zero-filled, so the text is terminated even when GL writes nothing. A longer log is cut at
    // 2046 characters.
    char buffer[2048] = {};
    infoLog(id, sizeof buffer - 1, nullptr, buffer);
    *log = buffer;
    return false;
}

// On failure the shader object is already deleted and 0 is returned, so callers only have
// successful ids to free. On success the log is left untouched.
GLuint compileShader(GLenum kind, const std::string& source, std::string* log)
{
    GLFunctions& g = gl();
    GLuint shader = g.CreateShader(kind);
    const char* text = source.c_str();
    g.ShaderSource(shader, 1, &text, nullptr);
    g.CompileShader(shader);
    if (statusSet(shader, GL_COMPILE_STATUS, g.GetShaderiv, g.GetShaderInfoLog, log)) return shader;
    g.DeleteShader(shader);
    return 0;
}
} // namespace

GLuint linkProgram(const std::string& vertexSource, const std::string& pixelSource, std::string* error)
{
    GLFunctions& g = gl();
    std::string log;
    const GLuint v = compileShader(GL_VERTEX_SHADER, vertexSource, &log);
    if (!v)
    {
        *error = "vertex program does not compile: " + log;
        return 0;
    }
    const GLuint f = compileShader(GL_FRAGMENT_SHADER, pixelSource, &log);
    if (!f)
    {
        // The vertex shader already exists at this point and would leak on this early return.
        g.DeleteShader(v);
        *error = "pixel program does not compile: " + log;
        return 0;
    }
    const GLuint id = g.CreateProgram();
    g.AttachShader(id, v);
    g.AttachShader(id, f);
    g.LinkProgram(id);
    // Deleting an attached shader only flags it; it goes away with the program. One pair of
    // deletes therefore serves both link results, as long as it comes after the attaching and
    // linking.
    g.DeleteShader(v);
    g.DeleteShader(f);
    if (statusSet(id, GL_LINK_STATUS, g.GetProgramiv, g.GetProgramInfoLog, &log)) return id;
    g.DeleteProgram(id);
    *error = "program does not link: " + log;
    return 0;
}

// An unlisted type gives 0, which in fvfElements would leave the running offset where it was.
uint32_t declTypeBytes(uint32_t type)
{
    switch (type)
    {
    case DeclFloat1:
        return 4;
    case DeclFloat2:
        return 8;
    case DeclFloat3:
        return 12;
    case DeclFloat4:
        return 16;
    case DeclColor:
        return 4;
    case DeclUByte4:
        return 4;
    case DeclShort2:
        return 4;
    case DeclShort4:
        return 8;
    default:
        return 0;
    }
}

// Entry (i, j) is row i of a times column j of b, so with row vectors the product applies a first
// and then b. The sum goes into a local matrix, so the result may be assigned to either operand.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Matrix normalMatrix(const Matrix& m)
{
    const float(*a)[4] = m.m;
    // These first-row cofactors serve twice, for the determinant and as row 0 of the result. For a
    // diagonal of 2, 1, 1 they are 1, 0, 0 and det is 2, so the result's diagonal is 0.5, 1, 1.
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Matrix r;
    // Guards the division below. A uniform scale s has determinant s cubed, so scales under about
    // 2e-7 also count as singular.
    if (std::fabs(det) < 1e-20f) return r;
    float inv = 1.0f / det;
    // Cofactor matrix divided by the determinant is the inverse transpose.
    r.m[0][0] = c00 * inv;
    r.m[0][1] = c01 * inv;
    r.m[0][2] = c02 * inv;
    // The minus signs of the odd cofactors are folded into the order of the two products. Only the
    // 3x3 part is written; the fourth row and column stay as a new Matrix has them.
    r.m[1][0] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[2][1] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    return r;
}

// Reorders as well as scales: alpha is the top byte of argb but the last float. 0x80FF0000 gives
// 1, 0, 0 and about 0.502.
void colorToFloats(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0. memcpy avoids
// the undefined behaviour of reading an integer through a float pointer.
float asFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t asBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

GLenum glCompare(uint32_t f)
{
    switch (f)
    {
    case CmpNever:
        return GL_NEVER;
    case CmpLess:
        return GL_LESS;
    case CmpEqual:
        return GL_EQUAL;
    case CmpLessEqual:
        return GL_LEQUAL;
    case CmpGreater:
        return GL_GREATER;
    case CmpNotEqual:
        return GL_NOTEQUAL;
    case CmpGreaterEqual:
        return GL_GEQUAL;
    // An unlisted code makes the test pass, so it hides nothing.
    default:
        return GL_ALWAYS;
    }
}

GLenum glBlend(uint32_t b)
{
    switch (b)
    {
    case BlendZero:
        return GL_ZERO;
    case BlendOne:
        return GL_ONE;
    case BlendSrcColor:
        return GL_SRC_COLOR;
    case BlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha:
        return GL_SRC_ALPHA;
    case BlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha:
        return GL_DST_ALPHA;
    case BlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor:
        return GL_DST_COLOR;
    case BlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLenum glStencilOperation(uint32_t op)
{
    switch (op)
    {
    case StencilZero:
        return GL_ZERO;
    case StencilReplace:
        return GL_REPLACE;
    // The naming is reversed between the two APIs: GL's plain GL_INCR and GL_DECR clamp, so they
    // take the saturating codes, and the unsuffixed Direct3D codes need the _WRAP forms.
    case StencilIncrSat:
        return GL_INCR;
    case StencilDecrSat:
        return GL_DECR;
    case StencilInvert:
        return GL_INVERT;
    case StencilIncr:
        return GL_INCR_WRAP;
    case StencilDecr:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLint glAddress(uint32_t mode)
{
    switch (mode)
    {
    case TaddressMirror:
        return GL_MIRRORED_REPEAT;
    case TaddressClamp:
        return GL_CLAMP_TO_EDGE;
    case TaddressBorder:
        return GL_CLAMP_TO_BORDER;
    case TaddressMirrorOnce:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

bool vertexCountOf(PrimitiveType type, uint32_t primitives, uint32_t* vertices, GLenum* mode)
{
    // Counted in 64 bits because the products can exceed 32: 1431655766 triangles need 4294967298
    // vertices, which would wrap to 2 and pass the limit below.
    uint64_t n;
    switch (type)
    {
    case PtPointList:
        n = primitives;
        *mode = GL_POINTS;
        break;
    case PtLineList:
        n = uint64_t(primitives) * 2;
        *mode = GL_LINES;
        break;
    case PtLineStrip:
        n = uint64_t(primitives) + 1;
        *mode = GL_LINE_STRIP;
        break;
    case PtTriangleList:
        n = uint64_t(primitives) * 3;
        *mode = GL_TRIANGLES;
        break;
    case PtTriangleStrip:
        // The first triangle takes three vertices and each later one adds a single vertex, so 4
        // triangles need 6. A count of 0 still yields 2.
        n = uint64_t(primitives) + 2;
        *mode = GL_TRIANGLE_STRIP;
        break;
    case PtTriangleFan:
        n = uint64_t(primitives) + 2;
        *mode = GL_TRIANGLE_FAN;
        break;
    default:
        return false;
    }
    // The limit is 16777216 vertices, or 5592405 listed triangles. On this return *mode has been
    // written but *vertices has not.
    if (n > (1u << 24)) return false;
    *vertices = uint32_t(n);
    return true;
}

// Walks the components in the order they lie in a vertex, so the steps cannot be swapped without
// changing offsets. Position, normal, diffuse and one two-float texture set land at 0, 12, 24 and
// 28, with a size of 36. Elements are appended to out without clearing it, and *size is set only
// on success.
bool fvfElements(uint32_t fvf, std::vector<Element>& out, uint32_t* size)
{
    uint32_t offset = 0;
    auto add = [&](uint32_t reg, uint32_t type)
    {
        out.push_back(Element{0, offset, reg, type});
        offset += declTypeBytes(type);
    };
    switch (fvf & FvfPositionMask)
    {
    case 0:
        break;
    case FvfXyz:
        add(0, DeclFloat3);
        break;
    case FvfXyzRhw:
        add(0, DeclFloat4);
        break;
    default:
    {
        // Weighted position codes are 2 apart, so a code 4 above FvfXyzB1 means 3 weights.
        uint32_t weights = ((fvf & FvfPositionMask) - FvfXyzB1) / 2 + 1;
        add(0, DeclFloat3);
        // Up to four weights fit one attribute, its type found by counting up from DeclFloat1.
        // Five get no element, but their 20 bytes are still skipped so that later components keep
        // their offsets.
        if (weights <= 4)
            add(1, DeclFloat1 + weights - 1);
        else
            offset += 4 * weights;
        break;
    }
    }
    if (fvf & FvfNormal) add(3, DeclFloat3);
    if (fvf & FvfPSize) add(4, DeclFloat1);
    if (fvf & FvfDiffuse) add(5, DeclColor);
    if (fvf & FvfSpecular) add(6, DeclColor);
    uint32_t sets = (fvf & FvfTexCountMask) >> FvfTexCountShift;
    // Eight sets use registers 7 to 14. The elements added before this point stay in out.
    if (sets > 8) return false;
    for (uint32_t i = 0; i < sets; ++i)
        add(7 + i, DeclFloat1 + fvfTexCoordCount(fvf, i) - 1);
    *size = offset;
    return true;
}
} // namespace platform::d3d8::detail
