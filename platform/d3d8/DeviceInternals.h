// What the parts of the Direct3D layer share inside the layer: the GL objects of a device
// (programs, shader objects, buffers), the vertex layout records and the conversions from
// Direct3D values to GL ones. Not part of the layer's interface.
#pragma once

#include "platform/d3d8/Device.h"
#include "platform/d3d8/GLFunctions.h"
#include "platform/d3d8/ProgramBuilder.h"
#include "platform/d3d8/ShaderTranslator.h"

#include <SDL2/SDL.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::d3d8
{
namespace detail
{

enum Uniform
{
    UWorldView,
    UProjection,
    UNormalMatrix,
    UTexMatrix,
    UViewportRect,
    UPixelOffset,
    UDepthRange,
    ULightCount,
    ULightDiffuse,
    ULightSpecular,
    ULightAmbient,
    ULightPosition,
    ULightDirection,
    ULightAttenuation,
    ULightSpot,
    UMatDiffuse,
    UMatAmbient,
    UMatSpecular,
    UMatEmissive,
    UMatPower,
    UGlobalAmbient,
    UFogParams,
    UPointSize,
    UTFactor,
    UFogColor,
    UAlphaRef,
    UFogUseZ,
    UPsConst,
    UBumpMat,
    UBumpLum,
    UVsConst,
    USampler0,
    UCount = USampler0 + 8
};

extern const char* const kUniformNames[UCount];
struct Program
{
    GLuint id = 0;
    GLint location[UCount] = {};
    // The bytes last sent to each uniform: a draw sends only what changed since.
    std::array<std::vector<unsigned char>, UCount> sent;
};

struct Element
{
    uint32_t stream = 0, offset = 0, reg = 0, type = DeclFloat3;
};

struct VertexShaderObject
{
    std::vector<Element> elements;
    bool hasFunction = false;
    TranslatedShader translated;
    std::vector<std::pair<uint32_t, std::array<float, 4>>> constants;
};

struct PixelShaderObject
{
    TranslatedShader translated;
};

// Compiles and links a GL program from its two sources; 0 and the reason when it fails.
GLuint linkProgram(const std::string& vertexSource, const std::string& pixelSource, std::string* error);
uint32_t declTypeBytes(uint32_t type);
Matrix multiply(const Matrix& a, const Matrix& b);
// Inverse transpose of the upper 3x3 (identity when singular).
Matrix normalMatrix(const Matrix& m);
void colorToFloats(uint32_t argb, float out[4]);
float asFloat(uint32_t bits);
uint32_t asBits(float f);
GLenum glCompare(uint32_t f);
GLenum glBlend(uint32_t b);
GLenum glStencilOperation(uint32_t op);
GLint glAddress(uint32_t mode);
bool vertexCountOf(PrimitiveType type, uint32_t primitives, uint32_t* vertices, GLenum* mode);
// Elements of a flexible vertex format in stream 0; false for formats this layer cannot read.
bool fvfElements(uint32_t fvf, std::vector<Element>& out, uint32_t* size);
} // namespace detail

// The arguments of one draw call.
struct DrawRequest
{
    PrimitiveType type;
    uint32_t primitiveCount;
    const void* userVertices = nullptr;
    uint32_t userStride = 0;
    bool indexed = false;
    uint32_t startIndex = 0;
    const void* userIndices = nullptr;
    Format userIndexFormat = FmtUnknown;
    uint32_t startVertex = 0;
    uint32_t minIndex = 0;
    uint32_t vertexCount = 0;
};

struct DeviceGL
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool s3tc = false;
    GLuint vao = 0, streamVertices = 0, streamIndices = 0, drawFbo = 0;
    // What present draws the back buffer into the window with, made on the first present.
    GLuint presentProgram = 0, presentVao = 0, presentSampler = 0;
    // Where a new render target is cleared, made on the first one.
    GLuint scratchFbo = 0;
    std::unordered_map<ProgramKey, detail::Program, ProgramKeyHash> programs;
    // Vertex attribute arrays on in the VAO, and the attributes whose value is to be set again.
    uint32_t enabledAttributes = 0, attributesToReset = 0xFFFFu;
    // The last draw's program: the next draw of the same state skips the look-up.
    ProgramKey lastKey;
    detail::Program* lastProgram = nullptr;
    std::unordered_map<uint32_t, detail::VertexShaderObject> vertexShaders;
    std::unordered_map<uint32_t, detail::PixelShaderObject> pixelShaders;
    uint32_t nextVertexShader = 1, nextPixelShader = 1;
    std::string renderer;
};
} // namespace platform::d3d8
