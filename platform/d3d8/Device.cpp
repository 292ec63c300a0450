#include "platform/d3d8/Device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/Formats.h"
#include "platform/d3d8/GLFunctions.h"
#include "platform/d3d8/ProgramBuilder.h"
#include "platform/d3d8/ShaderTranslator.h"

namespace platform::d3d8
{

namespace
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

struct Program
{
    GLuint id = 0;
    GLint location[UCount] = {};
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

// Inverse transpose of the upper 3x3 (identity when singular).
Matrix normalMatrix(const Matrix& m)
{
    const float(*a)[4] = m.m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Matrix r;
    if (std::fabs(det) < 1e-20f) return r;
    float inv = 1.0f / det;
    // Cofactor matrix divided by the determinant is the inverse transpose.
    r.m[0][0] = c00 * inv;
    r.m[0][1] = c01 * inv;
    r.m[0][2] = c02 * inv;
    r.m[1][0] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[2][1] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    return r;
}

void colorToFloats(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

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
    if (n > (1u << 24)) return false;
    *vertices = uint32_t(n);
    return true;
}

// Elements of a flexible vertex format in stream 0; false for formats this layer cannot read.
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
        uint32_t weights = ((fvf & FvfPositionMask) - FvfXyzB1) / 2 + 1;
        add(0, DeclFloat3);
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
    if (sets > 8) return false;
    for (uint32_t i = 0; i < sets; ++i)
        add(7 + i, DeclFloat1 + fvfTexCoordCount(fvf, i) - 1);
    *size = offset;
    return true;
}

} // namespace

struct DeviceGL
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool s3tc = false;
    GLuint vao = 0, streamVertices = 0, streamIndices = 0, drawFbo = 0, readFbo = 0;
    std::unordered_map<std::string, Program> programs;
    std::unordered_map<uint32_t, VertexShaderObject> vertexShaders;
    std::unordered_map<uint32_t, PixelShaderObject> pixelShaders;
    uint32_t nextVertexShader = 1, nextPixelShader = 1;
    std::string renderer;
};

// ---------------------------------------------------------------------------------------------
// Creation and life cycle

Device::Device(Direct3D* direct3d, void* window, uint32_t flags)
    : direct3d_(direct3d), window_(window), flags_(flags), gl_(new DeviceGL)
{
    direct3d_->addRef();
    palettes_.assign(1, std::vector<PaletteEntry>(256));
    paletteStamps_.assign(1, 0);
}

Device::~Device()
{
    makeCurrent();
    for (uint32_t i = 0; i < MaxTextureStages; ++i)
        setTexture(i, nullptr);
    for (uint32_t i = 0; i < MaxStreams; ++i)
        setStreamSource(i, nullptr, 0);
    setIndices(nullptr, 0);
    for (Surface** s : {&renderTarget_, &depthTarget_, &backBuffer_, &autoDepth_})
    {
        if (*s) (*s)->release();
        *s = nullptr;
    }
    // Resources still held by others lose their GL storage and their device.
    std::vector<Resource*> left = resources_;
    for (Resource* r : left)
    {
        r->releaseGL();
        r->device_ = nullptr;
    }
    resources_.clear();
    if (gl_->context)
    {
        GLFunctions& g = gl();
        for (auto& [key, program] : gl_->programs)
            g.DeleteProgram(program.id);
        g.DeleteVertexArrays(1, &gl_->vao);
        g.DeleteBuffers(1, &gl_->streamVertices);
        g.DeleteBuffers(1, &gl_->streamIndices);
        g.DeleteFramebuffers(1, &gl_->drawFbo);
        g.DeleteFramebuffers(1, &gl_->readFbo);
        SDL_GL_MakeCurrent(gl_->window, nullptr);
        SDL_GL_DeleteContext(gl_->context);
    }
    direct3d_->release();
}

Result Device::fail(Result result, std::string text)
{
    lastError_ = std::move(text);
    return result;
}

bool Device::makeCurrent()
{
    if (!gl_->context) return false;
    if (SDL_GL_GetCurrentContext() == gl_->context) return true;
    return SDL_GL_MakeCurrent(gl_->window, gl_->context) == 0;
}

bool Device::s3tcSupported() const
{
    return gl_->s3tc;
}

std::string Device::glRenderer() const
{
    return gl_->renderer;
}

void Device::registerResource(Resource* resource)
{
    resources_.push_back(resource);
}

void Device::unregisterResource(Resource* resource)
{
    auto it = std::find(resources_.begin(), resources_.end(), resource);
    if (it != resources_.end()) resources_.erase(it);
}

Result Device::initialise(PresentParameters* parameters)
{
    if (!parameters) return fail(ErrInvalidCall, "no presentation parameters");
    SDL_Window* window =
        static_cast<SDL_Window*>(parameters->deviceWindow ? parameters->deviceWindow : window_);
    if (!window) return fail(ErrInvalidCall, "no window for the device");
    gl_->window = window;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return fail(ErrNotAvailable, "the window was not created with SDL_WINDOW_OPENGL");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    gl_->context = SDL_GL_CreateContext(window);
    if (!gl_->context) return fail(ErrNotAvailable, std::string("no OpenGL 3.3 context: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window, gl_->context) != 0)
        return fail(ErrNotAvailable, std::string("cannot use the OpenGL context: ") + SDL_GetError());
    const char* missing = nullptr;
    if (!gl().load(&missing))
        return fail(ErrNotAvailable, std::string("OpenGL entry point missing: ") + missing);
    GLint major = 0, minor = 0;
    gl().GetIntegerv(GL_MAJOR_VERSION, &major);
    gl().GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 45 && !SDL_GL_ExtensionSupported("GL_ARB_clip_control"))
        return fail(ErrNotAvailable, "OpenGL 4.5 or GL_ARB_clip_control is needed");
    gl_->s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    const GLubyte* renderer = gl().GetString(GL_RENDERER);
    gl_->renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    GLFunctions& g = gl();
    // Direct3D conventions: depth 0..1, first framebuffer row at the top of the image.
    g.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    g.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    g.Enable(GL_PROGRAM_POINT_SIZE);
    g.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    g.GenVertexArrays(1, &gl_->vao);
    g.BindVertexArray(gl_->vao);
    g.GenBuffers(1, &gl_->streamVertices);
    g.GenBuffers(1, &gl_->streamIndices);
    g.GenFramebuffers(1, &gl_->drawFbo);
    g.GenFramebuffers(1, &gl_->readFbo);
    return reset(parameters);
}

Result Device::createBackBuffers()
{
    for (Surface** s : {&backBuffer_, &autoDepth_})
    {
        if (*s) (*s)->release();
        *s = nullptr;
    }
    Format format = parameters_.backBufferFormat;
    if (format == FmtUnknown) format = FmtX8R8G8B8;
    if (!isRenderTargetFormat(format))
        return fail(ErrInvalidCall, "the back buffer format is not a render target format");
    parameters_.backBufferFormat = format;
    Result r = createRenderTarget(parameters_.backBufferWidth, parameters_.backBufferHeight, format, 0, true,
                                  &backBuffer_);
    if (failed(r)) return r;
    if (parameters_.enableAutoDepthStencil)
    {
        r = createDepthStencilSurface(parameters_.backBufferWidth, parameters_.backBufferHeight,
                                      parameters_.autoDepthStencilFormat, 0, &autoDepth_);
        if (failed(r)) return r;
    }
    r = setRenderTarget(backBuffer_, autoDepth_);
    if (failed(r)) return r;
    // Start from a known picture: black, depth 1, stencil 0.
    return clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, 0xFF000000u, 1.0f, 0);
}

Result Device::testCooperativeLevel()
{
    if (lostState_ == 1)
    {
        lostState_ = 2;
        return ErrDeviceLost;
    }
    if (lostState_ == 2) return ErrDeviceNotReset;
    return Ok;
}

Result Device::reset(PresentParameters* parameters)
{
    if (!parameters) return fail(ErrInvalidCall, "no presentation parameters");
    if (lostState_ == 1) return fail(ErrDeviceLost, "the device is lost");
    if (!makeCurrent()) return fail(ErrNotAvailable, "no OpenGL context");
    PresentParameters p = *parameters;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(gl_->window, &windowWidth, &windowHeight);
    if (p.backBufferWidth == 0) p.backBufferWidth = uint32_t(std::max(windowWidth, 1));
    if (p.backBufferHeight == 0) p.backBufferHeight = uint32_t(std::max(windowHeight, 1));
    if (p.backBufferWidth > 8192 || p.backBufferHeight > 8192)
        return fail(ErrInvalidCall, "the back buffer is too large");
    if (p.enableAutoDepthStencil && !isDepthFormat(p.autoDepthStencilFormat))
        return fail(ErrInvalidCall, "the automatic depth buffer needs a depth format");
    if (p.backBufferCount > 3) return fail(ErrInvalidCall, "at most three back buffers");
    if (p.backBufferCount == 0) p.backBufferCount = 1;
    if (p.windowed)
    {
        SDL_SetWindowFullscreen(gl_->window, 0);
    }
    else
    {
        SDL_DisplayMode mode{};
        mode.w = int(p.backBufferWidth);
        mode.h = int(p.backBufferHeight);
        mode.refresh_rate = int(p.fullScreenRefreshRateInHz);
        // A size the display cannot switch to covers the desktop instead; present scales.
        SDL_DisplayMode closest{};
        int display = std::max(SDL_GetWindowDisplayIndex(gl_->window), 0);
        bool switchable =
            SDL_GetClosestDisplayMode(display, &mode, &closest) && closest.w == mode.w && closest.h == mode.h;
        bool switched = switchable && SDL_SetWindowDisplayMode(gl_->window, &closest) == 0 &&
                        SDL_SetWindowFullscreen(gl_->window, SDL_WINDOW_FULLSCREEN) == 0;
        if (!switched) SDL_SetWindowFullscreen(gl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    int interval = 0;
    if (!p.windowed && p.fullScreenPresentationInterval != PresentIntervalImmediate) interval = 1;
    if (p.windowed && p.swapEffect == SwapCopyVsync) interval = 1;
    SDL_GL_SetSwapInterval(interval);
    PresentParameters previous = parameters_;
    parameters_ = p;
    Result r = createBackBuffers();
    if (failed(r))
    {
        parameters_ = previous;
        return r;
    }
    *parameters = p;
    lostState_ = 0;
    sceneDepth_ = 0;
    setDefaultStates();
    lastError_.clear();
    return Ok;
}

void Device::setDefaultStates()
{
    std::memset(renderStates_, 0, sizeof renderStates_);
    uint32_t* rs = renderStates_;
    rs[RsZEnable] = parameters_.enableAutoDepthStencil ? ZbTrue : ZbFalse;
    rs[RsFillMode] = FillSolid;
    rs[RsShadeMode] = ShadeGouraud;
    rs[RsZWriteEnable] = 1;
    rs[RsLastPixel] = 1;
    rs[RsSrcBlend] = BlendOne;
    rs[RsDestBlend] = BlendZero;
    rs[RsCullMode] = CullCcw;
    rs[RsZFunc] = CmpLessEqual;
    rs[RsAlphaFunc] = CmpAlways;
    rs[RsFogStart] = asBits(0.0f);
    rs[RsFogEnd] = asBits(1.0f);
    rs[RsFogDensity] = asBits(1.0f);
    rs[RsStencilFail] = rs[RsStencilZFail] = rs[RsStencilPass] = StencilKeep;
    rs[RsStencilFunc] = CmpAlways;
    rs[RsStencilMask] = rs[RsStencilWriteMask] = 0xFFFFFFFFu;
    rs[RsTextureFactor] = 0xFFFFFFFFu;
    rs[RsClipping] = 1;
    rs[RsLighting] = 1;
    rs[RsColorVertex] = 1;
    rs[RsLocalViewer] = 1;
    rs[RsDiffuseMaterialSource] = McsColor1;
    rs[RsSpecularMaterialSource] = McsColor2;
    rs[RsPointSize] = asBits(1.0f);
    rs[RsPointSizeMin] = asBits(1.0f);
    rs[RsPointScaleA] = asBits(1.0f);
    rs[RsPointSizeMax] = asBits(64.0f);
    rs[RsMultiSampleAntialias] = 1;
    rs[RsMultiSampleMask] = 0xFFFFFFFFu;
    rs[RsColorWriteEnable] = 0xF;
    rs[RsBlendOp] = BlendOpAdd;
    for (uint32_t s = 0; s < MaxTextureStages; ++s)
    {
        uint32_t* ts = stageStates_[s];
        std::memset(ts, 0, sizeof stageStates_[s]);
        ts[TssColorOp] = s == 0 ? TopModulate : TopDisable;
        ts[TssAlphaOp] = s == 0 ? TopSelectArg1 : TopDisable;
        ts[TssColorArg1] = ts[TssAlphaArg1] = TaTexture;
        ts[TssColorArg2] = ts[TssAlphaArg2] = TaCurrent;
        ts[TssColorArg0] = ts[TssAlphaArg0] = ts[TssResultArg] = TaCurrent;
        ts[TssTexCoordIndex] = s;
        ts[TssAddressU] = ts[TssAddressV] = ts[TssAddressW] = TaddressWrap;
        ts[TssMagFilter] = ts[TssMinFilter] = TexfPoint;
        ts[TssMipFilter] = TexfNone;
        ts[TssMaxAnisotropy] = 1;
        textureMatrices_[s] = Matrix();
    }
    world_ = view_ = projection_ = Matrix();
    for (uint32_t i = 0; i < MaxLights; ++i)
    {
        lights_[i] = Light();
        lights_[i].diffuse = {1, 1, 1, 0};
        lights_[i].direction = {0, 0, 1};
        lightEnabled_[i] = false;
    }
    material_ = Material();
    vertexShader_ = FvfXyz;
    pixelShader_ = 0;
    viewport_ = Viewport{0, 0, parameters_.backBufferWidth, parameters_.backBufferHeight, 0, 1};
    currentPalette_ = 0;
}

Result Device::present()
{
    if (lostState_) return ErrDeviceLost;
    if (!makeCurrent() || !backBuffer_) return fail(ErrNotAvailable, "no OpenGL context");
    GLFunctions& g = gl();
    BaseTexture* bb = backBuffer_->texture();
    g.BindFramebuffer(GL_READ_FRAMEBUFFER, gl_->readFbo);
    g.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bb->glTexture(), 0);
    g.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(gl_->window, &w, &h);
    g.Disable(GL_SCISSOR_TEST);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLint bw = GLint(parameters_.backBufferWidth), bh = GLint(parameters_.backBufferHeight);
    // The back buffer's first row is the top of the picture; the window's is the bottom.
    g.BlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                      (bw == w && bh == h) ? GL_NEAREST : GL_LINEAR);
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
    SDL_GL_SwapWindow(gl_->window);
    return Ok;
}

Result Device::getBackBuffer(uint32_t index, BackBufferType type, Surface** surface)
{
    if (!surface || index >= parameters_.backBufferCount || type != BackBufferMono || !backBuffer_)
        return ErrInvalidCall;
    backBuffer_->addRef();
    *surface = backBuffer_;
    return Ok;
}

Result Device::getDepthStencilSurface(Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = depthTarget_;
    if (!depthTarget_) return ErrNotAvailable;
    depthTarget_->addRef();
    return Ok;
}

Result Device::getRenderTarget(Surface** surface)
{
    if (!surface || !renderTarget_) return ErrInvalidCall;
    renderTarget_->addRef();
    *surface = renderTarget_;
    return Ok;
}

Result Device::setRenderTarget(Surface* color, Surface* depth)
{
    if (!makeCurrent()) return fail(ErrNotAvailable, "no OpenGL context");
    if (!color) color = renderTarget_; // a null colour target keeps the current one
    if (!color || !(color->texture()->getUsage() & UsageRenderTarget))
        return fail(ErrInvalidCall, "the colour target is not a render target");
    if (depth && !isDepthFormat(depth->texture()->getFormat()))
        return fail(ErrInvalidCall, "the depth target has no depth format");
    if (color->getDevice() != this || (depth && depth->getDevice() != this))
        return fail(ErrInvalidCall, "the target belongs to another device");
    color->addRef();
    if (depth) depth->addRef();
    if (renderTarget_) renderTarget_->release();
    if (depthTarget_) depthTarget_->release();
    renderTarget_ = color;
    depthTarget_ = depth;
    GLFunctions& g = gl();
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
    BaseTexture* ct = color->texture();
    GLenum target = ct->glTarget() == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + color->face()
                                                          : GL_TEXTURE_2D;
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, ct->glTexture(),
                           GLint(color->level()));
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (depth)
    {
        Format f = depth->texture()->getFormat();
        GLenum attachment =
            (f == FmtD24S8 || f == FmtD24X8) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        g.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth->texture()->glTexture(),
                               GLint(depth->level()));
    }
    if (g.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail(ErrInvalidCall, "OpenGL refuses this render target combination");
    SurfaceDesc desc;
    color->getDesc(&desc);
    viewport_ = Viewport{0, 0, desc.width, desc.height, 0, 1};
    return Ok;
}

Result Device::getDirect3D(Direct3D** direct3d)
{
    if (!direct3d) return ErrInvalidCall;
    direct3d_->addRef();
    *direct3d = direct3d_;
    return Ok;
}

Result Device::getDeviceCaps(Caps* caps) const
{
    if (!caps) return ErrInvalidCall;
    *caps = Direct3D::layerCaps();
    return Ok;
}

Result Device::getDisplayMode(DisplayMode* mode) const
{
    if (!mode) return ErrInvalidCall;
    return direct3d_->getAdapterDisplayMode(0, mode);
}

// ---------------------------------------------------------------------------------------------
// Scenes and clears

Result Device::beginScene()
{
    if (sceneDepth_ != 0) return fail(ErrInvalidCall, "beginScene inside a scene");
    sceneDepth_ = 1;
    return Ok;
}

Result Device::endScene()
{
    if (sceneDepth_ == 0) return fail(ErrInvalidCall, "endScene outside a scene");
    sceneDepth_ = 0;
    if (makeCurrent()) gl().Finish();
    return Ok;
}

void Device::markRenderTargetsRendered()
{
    if (renderTarget_)
        renderTarget_->texture()->image(renderTarget_->face(), renderTarget_->level()).gpuNewer = true;
}

Result Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil)
{
    if (!makeCurrent()) return fail(ErrNotAvailable, "no OpenGL context");
    if ((count > 0) != (rects != nullptr)) return fail(ErrInvalidCall, "rects and count disagree");
    if (flags & ~uint32_t(ClearTarget | ClearZBuffer | ClearStencil))
        return fail(ErrInvalidCall, "unknown clear flags");
    GLFunctions& g = gl();
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
    float c[4];
    colorToFloats(color, c);
    g.ClearColor(c[0], c[1], c[2], c[3]);
    g.ClearDepth(std::clamp(z, 0.0f, 1.0f));
    g.ClearStencil(GLint(stencil & 0xFF));
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.DepthMask(GL_TRUE);
    g.StencilMask(0xFF);
    GLbitfield bits = 0;
    if (flags & ClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    if (depthTarget_ && (flags & ClearZBuffer)) bits |= GL_DEPTH_BUFFER_BIT;
    if (depthTarget_ && (flags & ClearStencil)) bits |= GL_STENCIL_BUFFER_BIT;
    g.Enable(GL_SCISSOR_TEST);
    const Viewport& v = viewport_;
    auto clearRect = [&](int32_t l, int32_t t, int32_t r, int32_t b)
    {
        l = std::max(l, int32_t(v.x));
        t = std::max(t, int32_t(v.y));
        r = std::min(r, int32_t(v.x + v.width));
        b = std::min(b, int32_t(v.y + v.height));
        if (r <= l || b <= t) return;
        g.Scissor(l, t, r - l, b - t);
        g.Clear(bits);
    };
    if (count == 0)
    {
        clearRect(int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height));
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    }
    g.Disable(GL_SCISSOR_TEST);
    if (flags & ClearTarget) markRenderTargetsRendered();
    return Ok;
}

Result Device::setViewport(const Viewport* viewport)
{
    if (!viewport || !renderTarget_) return ErrInvalidCall;
    SurfaceDesc desc;
    renderTarget_->getDesc(&desc);
    if (viewport->width == 0 || viewport->height == 0 || viewport->x > desc.width ||
        viewport->y > desc.height || viewport->width > desc.width - viewport->x ||
        viewport->height > desc.height - viewport->y || !(viewport->minZ >= 0.0f) ||
        !(viewport->maxZ <= 1.0f) || viewport->minZ > viewport->maxZ)
        return fail(ErrInvalidCall, "the viewport does not fit the render target");
    viewport_ = *viewport;
    return Ok;
}

Result Device::getViewport(Viewport* viewport) const
{
    if (!viewport) return ErrInvalidCall;
    *viewport = viewport_;
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// State

Result Device::setTransform(uint32_t state, const Matrix* matrix)
{
    if (!matrix) return ErrInvalidCall;
    if (state == TsView)
        view_ = *matrix;
    else if (state == TsProjection)
        projection_ = *matrix;
    else if (state == TsWorld)
        world_ = *matrix;
    else if (state >= TsTexture0 && state < TsTexture0 + MaxTextureStages)
        textureMatrices_[state - TsTexture0] = *matrix;
    else if (state > TsWorld && state <= TsWorld + 255)
        return Ok; // vertex blending matrices: kept by nobody, blending is not drawn
    else
        return fail(ErrInvalidCall, "unknown transform " + std::to_string(state));
    return Ok;
}

Result Device::getTransform(uint32_t state, Matrix* matrix) const
{
    if (!matrix) return ErrInvalidCall;
    if (state == TsView)
        *matrix = view_;
    else if (state == TsProjection)
        *matrix = projection_;
    else if (state == TsWorld)
        *matrix = world_;
    else if (state >= TsTexture0 && state < TsTexture0 + MaxTextureStages)
        *matrix = textureMatrices_[state - TsTexture0];
    else
        return ErrInvalidCall;
    return Ok;
}

Result Device::setRenderState(uint32_t state, uint32_t value)
{
    if (state >= RenderStateCount) return fail(ErrInvalidCall, "unknown render state");
    renderStates_[state] = value;
    return Ok;
}

Result Device::getRenderState(uint32_t state, uint32_t* value) const
{
    if (state >= RenderStateCount || !value) return ErrInvalidCall;
    *value = renderStates_[state];
    return Ok;
}

Result Device::setTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= MaxTextureStages || state >= TextureStageStateCount)
        return fail(ErrInvalidCall, "unknown texture stage state");
    stageStates_[stage][state] = value;
    return Ok;
}

Result Device::getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const
{
    if (stage >= MaxTextureStages || state >= TextureStageStateCount || !value) return ErrInvalidCall;
    *value = stageStates_[stage][state];
    return Ok;
}

Result Device::setLight(uint32_t index, const Light* light)
{
    if (index >= MaxLights || !light) return fail(ErrInvalidCall, "light index out of range");
    if (light->type < LightPoint || light->type > LightDirectional)
        return fail(ErrInvalidCall, "unknown light type");
    lights_[index] = *light;
    return Ok;
}

Result Device::getLight(uint32_t index, Light* light) const
{
    if (index >= MaxLights || !light) return ErrInvalidCall;
    *light = lights_[index];
    return Ok;
}

Result Device::lightEnable(uint32_t index, bool enable)
{
    if (index >= MaxLights) return fail(ErrInvalidCall, "light index out of range");
    lightEnabled_[index] = enable;
    return Ok;
}

Result Device::getLightEnable(uint32_t index, bool* enable) const
{
    if (index >= MaxLights || !enable) return ErrInvalidCall;
    *enable = lightEnabled_[index];
    return Ok;
}

Result Device::setMaterial(const Material* material)
{
    if (!material) return ErrInvalidCall;
    material_ = *material;
    return Ok;
}

Result Device::getMaterial(Material* material) const
{
    if (!material) return ErrInvalidCall;
    *material = material_;
    return Ok;
}

Result Device::setPaletteEntries(uint32_t palette, const PaletteEntry* entries)
{
    if (!entries || palette >= 4096) return fail(ErrInvalidCall, "palette number out of range");
    if (palette >= palettes_.size())
    {
        palettes_.resize(palette + 1, std::vector<PaletteEntry>(256));
        paletteStamps_.resize(palette + 1, 0);
    }
    std::copy(entries, entries + 256, palettes_[palette].begin());
    paletteStamps_[palette] = nextPaletteStamp_++;
    return Ok;
}

Result Device::getPaletteEntries(uint32_t palette, PaletteEntry* entries) const
{
    if (!entries || palette >= palettes_.size()) return ErrInvalidCall;
    std::copy(palettes_[palette].begin(), palettes_[palette].end(), entries);
    return Ok;
}

Result Device::setCurrentTexturePalette(uint32_t palette)
{
    if (palette >= palettes_.size()) return fail(ErrInvalidCall, "palette was never set");
    currentPalette_ = palette;
    return Ok;
}

Result Device::getCurrentTexturePalette(uint32_t* palette) const
{
    if (!palette) return ErrInvalidCall;
    *palette = currentPalette_;
    return Ok;
}

const PaletteEntry* Device::palette(uint32_t number) const
{
    return number < palettes_.size() ? palettes_[number].data() : nullptr;
}

uint64_t Device::paletteStamp(uint32_t number) const
{
    return number < paletteStamps_.size() ? paletteStamps_[number] : 0;
}

Result Device::validateDevice(uint32_t* passes)
{
    if (!passes) return ErrInvalidCall;
    *passes = 1;
    for (uint32_t s = 0; s < MaxTextureStages; ++s)
    {
        uint32_t op = stageStates_[s][TssColorOp];
        if (op == TopDisable) break;
        if (op == TopBumpEnvMap || op == TopBumpEnvMapLuminance || op < TopDisable || op > TopLerp)
            return fail(ErrUnsupportedColorOperation,
                        "texture operation " + std::to_string(op) + " is not drawn by this layer");
        uint32_t aop = stageStates_[s][TssAlphaOp];
        if (aop == TopBumpEnvMap || aop == TopBumpEnvMapLuminance || aop < TopDisable || aop > TopLerp)
            return fail(ErrUnsupportedAlphaOperation,
                        "texture alpha operation " + std::to_string(aop) + " is not drawn by this layer");
    }
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Resources

Result Device::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                  VertexBuffer** buffer)
{
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return fail(ErrInvalidCall, "bad vertex buffer size");
    VertexBufferDesc desc;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = length;
    desc.fvf = fvf;
    *buffer = new VertexBuffer(this, desc);
    return Ok;
}

Result Device::createIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                 IndexBuffer** buffer)
{
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return fail(ErrInvalidCall, "bad index buffer size");
    if (format != FmtIndex16 && format != FmtIndex32)
        return fail(ErrInvalidCall, "index buffers are FmtIndex16 or FmtIndex32");
    IndexBufferDesc desc;
    desc.format = format;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = length;
    *buffer = new IndexBuffer(this, desc);
    return Ok;
}

namespace
{

Result checkTextureArguments(uint32_t width, uint32_t height, uint32_t depth, uint32_t usage, Format format,
                             uint32_t limit, std::string* error)
{
    if (width == 0 || height == 0 || depth == 0 || width > limit || height > limit || depth > limit)
    {
        *error = "texture size out of range";
        return ErrInvalidCall;
    }
    if ((usage & UsageDepthStencil) ? !isDepthFormat(format) : !isTextureFormat(format))
    {
        *error = "texture format " + std::to_string(format) + " is not supported";
        return ErrNotAvailable;
    }
    if ((usage & UsageRenderTarget) && !isRenderTargetFormat(format))
    {
        *error = "format " + std::to_string(format) + " cannot be a render target";
        return ErrNotAvailable;
    }
    return Ok;
}

} // namespace

Result Device::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, Texture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, usage, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    if ((usage & (UsageRenderTarget | UsageDepthStencil)) && pool != PoolDefault)
        return fail(ErrInvalidCall, "render targets live in the default pool");
    Texture* t = new Texture(this, width, height, levels, usage, format, pool);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

Result Device::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                 CubeTexture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    Result r =
        checkTextureArguments(edge, edge, 1, usage & ~uint32_t(UsageDepthStencil), format, 4096, &error);
    if (failed(r)) return fail(r, error);
    CubeTexture* t = new CubeTexture(this, edge, levels, usage, format, pool);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "cube texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

Result Device::createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                   uint32_t usage, Format format, Pool pool, VolumeTexture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    if (usage & (UsageRenderTarget | UsageDepthStencil))
        return fail(ErrInvalidCall, "volume textures cannot be render targets");
    Result r = checkTextureArguments(width, height, depth, usage, format, 512, &error);
    if (failed(r)) return fail(r, error);
    VolumeTexture* t = new VolumeTexture(this, width, height, depth, levels, usage, format, pool);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "volume texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

Result Device::createDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                         uint32_t /*multiSample*/, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, UsageDepthStencil, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    Texture* t = new Texture(this, width, height, 1, UsageDepthStencil, format, PoolDefault);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "depth surface too large");
    }
    t->createGL();
    *surface = new Surface(t, 0, 0, true, UsageDepthStencil);
    return Ok;
}

Result Device::createRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t /*multiSample*/,
                                  bool /*lockable*/, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, UsageRenderTarget, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    Texture* t = new Texture(this, width, height, 1, UsageRenderTarget, format, PoolDefault);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "render target too large");
    }
    t->createGL();
    *surface = new Surface(t, 0, 0, true, UsageRenderTarget);
    return Ok;
}

Result Device::createImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, 0, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    Texture* t = new Texture(this, width, height, 1, 0, format, PoolSystemMem);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "image surface too large");
    }
    *surface = new Surface(t, 0, 0, true, 0);
    return Ok;
}

Result Device::copyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                         const Point* points)
{
    if (!source || !destination || (count > 0 && !rects))
        return fail(ErrInvalidCall, "copyRects needs two surfaces");
    BaseTexture* st = source->texture();
    BaseTexture* dt = destination->texture();
    if (st->getFormat() != dt->getFormat())
        return fail(ErrInvalidCall, "copyRects copies between surfaces of one format");
    if (isDepthFormat(st->getFormat())) return fail(ErrInvalidCall, "copyRects cannot copy depth");
    if (source->sameAs(destination)) return fail(ErrInvalidCall, "copyRects within one surface");
    Image& si = st->image(source->face(), source->level());
    Image& di = dt->image(destination->face(), destination->level());
    if (si.locked || di.locked) return fail(ErrInvalidCall, "copyRects of a locked surface");
    Rect whole{0, 0, int32_t(si.width), int32_t(si.height)};
    if (count == 0)
    {
        rects = &whole;
        count = 1;
    }
    st->readBack(source->face(), source->level());
    dt->readBack(destination->face(), destination->level());
    FormatInfo info = formatInfo(st->getFormat());
    uint32_t unit = info.compressed ? 4 : 1;
    uint32_t bytes = info.compressed ? info.bytesPerBlock : info.bytesPerPixel;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Rect& r = rects[i];
        int32_t dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
        if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
            uint32_t(r.right) > si.width || uint32_t(r.bottom) > si.height || dx < 0 || dy < 0 ||
            uint32_t(dx) + uint32_t(r.right - r.left) > di.width ||
            uint32_t(dy) + uint32_t(r.bottom - r.top) > di.height)
            return fail(ErrInvalidCall, "copyRects rectangle outside a surface");
        if (info.compressed && ((r.left | r.top | dx | dy) % 4))
            return fail(ErrInvalidCall, "compressed copies start on 4x4 block edges");
        uint32_t rows = (uint32_t(r.bottom - r.top) + unit - 1) / unit;
        uint32_t rowBytes = (uint32_t(r.right - r.left) + unit - 1) / unit * bytes;
        for (uint32_t y = 0; y < rows; ++y)
        {
            const uint8_t* from = si.data.data() + size_t(uint32_t(r.top) / unit + y) * si.pitch +
                                  size_t(uint32_t(r.left) / unit) * bytes;
            uint8_t* to = di.data.data() + size_t(uint32_t(dy) / unit + y) * di.pitch +
                          size_t(uint32_t(dx) / unit) * bytes;
            std::memcpy(to, from, rowBytes);
        }
    }
    dt->upload(destination->face(), destination->level());
    return Ok;
}

Result Device::updateTexture(BaseTexture* source, BaseTexture* destination)
{
    if (!source || !destination || source == destination)
        return fail(ErrInvalidCall, "updateTexture needs two textures");
    if (source->getType() != destination->getType() || source->getFormat() != destination->getFormat() ||
        source->faceCount() != destination->faceCount())
        return fail(ErrInvalidCall, "updateTexture needs textures of one kind and format");
    uint32_t skip = 0;
    while (skip < source->getLevelCount() &&
           (source->image(0, skip).width != destination->image(0, 0).width ||
            source->image(0, skip).height != destination->image(0, 0).height ||
            source->image(0, skip).depth != destination->image(0, 0).depth))
        ++skip;
    if (skip == source->getLevelCount() || source->getLevelCount() - skip < destination->getLevelCount())
        return fail(ErrInvalidCall, "updateTexture: the level sizes do not match");
    for (uint32_t face = 0; face < source->faceCount(); ++face)
        for (uint32_t level = 0; level < destination->getLevelCount(); ++level)
        {
            source->readBack(face, level + skip);
            destination->image(face, level).data = source->image(face, level + skip).data;
            destination->image(face, level).gpuNewer = false;
            destination->upload(face, level);
        }
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Bindings

Result Device::setTexture(uint32_t stage, BaseTexture* texture)
{
    if (stage >= MaxTextureStages) return fail(ErrInvalidCall, "texture stage out of range");
    if (texture && texture->getDevice() != this)
        return fail(ErrInvalidCall, "the texture belongs to another device");
    if (texture) texture->addRef();
    if (textures_[stage]) textures_[stage]->release();
    textures_[stage] = texture;
    return Ok;
}

Result Device::getTexture(uint32_t stage, BaseTexture** texture)
{
    if (stage >= MaxTextureStages || !texture) return ErrInvalidCall;
    *texture = textures_[stage];
    if (*texture) (*texture)->addRef();
    return Ok;
}

Result Device::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride)
{
    if (stream >= MaxStreams) return fail(ErrInvalidCall, "stream out of range");
    if (buffer && buffer->getDevice() != this)
        return fail(ErrInvalidCall, "the buffer belongs to another device");
    if (buffer) buffer->addRef();
    if (streams_[stream].buffer) streams_[stream].buffer->release();
    streams_[stream] = Stream{buffer, stride};
    return Ok;
}

Result Device::getStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride)
{
    if (stream >= MaxStreams || !buffer || !stride) return ErrInvalidCall;
    *buffer = streams_[stream].buffer;
    if (*buffer) (*buffer)->addRef();
    *stride = streams_[stream].stride;
    return Ok;
}

Result Device::setIndices(IndexBuffer* buffer, uint32_t baseVertexIndex)
{
    if (buffer && buffer->getDevice() != this)
        return fail(ErrInvalidCall, "the buffer belongs to another device");
    if (buffer) buffer->addRef();
    if (indices_) indices_->release();
    indices_ = buffer;
    baseVertexIndex_ = baseVertexIndex;
    return Ok;
}

Result Device::getIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex)
{
    if (!buffer || !baseVertexIndex) return ErrInvalidCall;
    *buffer = indices_;
    if (indices_) indices_->addRef();
    *baseVertexIndex = baseVertexIndex_;
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Shader programs

Result Device::createVertexShader(const uint32_t* declaration, size_t declarationWords,
                                  const uint32_t* function, size_t functionWords, uint32_t* handle,
                                  uint32_t /*usage*/)
{
    if (!handle || !declaration) return fail(ErrInvalidCall, "a vertex shader needs a declaration");
    *handle = 0;
    VertexShaderObject shader;
    uint32_t stream = 0, offset = 0;
    bool ended = false;
    for (size_t i = 0; i < declarationWords && !ended;)
    {
        uint32_t token = declaration[i];
        uint32_t kind = token >> 29;
        if (token == declEnd())
        {
            ended = true;
            break;
        }
        switch (kind)
        {
        case 0:
            ++i;
            break; // nop
        case 1:
            stream = token & 0xF;
            if (stream >= MaxStreams) return fail(ErrInvalidData, "declaration stream out of range");
            offset = 0;
            ++i;
            break;
        case 2:
            if (token & (1u << 28))
            {
                offset += 4 * ((token >> 16) & 0xF);
            }
            else
            {
                uint32_t type = (token >> 16) & 0xF, reg = token & 0x1F;
                if (declTypeBytes(type) == 0 || reg >= 16)
                    return fail(ErrInvalidData, "declaration register or type out of range");
                shader.elements.push_back(Element{stream, offset, reg, type});
                offset += declTypeBytes(type);
            }
            ++i;
            break;
        case 4:
        {
            uint32_t count = (token >> 25) & 0xF, address = token & 0x7F;
            if (declarationWords - i - 1 < size_t(count) * 4 || address + count > VertexConstantCount)
                return fail(ErrInvalidData, "declaration constants out of range");
            for (uint32_t k = 0; k < count; ++k)
            {
                std::array<float, 4> v;
                std::memcpy(v.data(), declaration + i + 1 + 4 * k, 16);
                shader.constants.push_back({address + k, v});
            }
            i += 1 + size_t(count) * 4;
            break;
        }
        default:
            return fail(ErrInvalidData, "unsupported declaration token");
        }
    }
    if (!ended) return fail(ErrInvalidData, "the declaration has no end token");
    if (function)
    {
        std::string error;
        if (!translateShader(function, functionWords, true, shader.translated, error))
            return fail(ErrInvalidData, "vertex shader: " + error);
        shader.hasFunction = true;
    }
    uint32_t id = gl_->nextVertexShader++;
    *handle = (id << 1) | 1;
    gl_->vertexShaders.emplace(*handle, std::move(shader));
    return Ok;
}

Result Device::deleteVertexShader(uint32_t handle)
{
    if (!gl_->vertexShaders.erase(handle)) return fail(ErrInvalidCall, "unknown vertex shader");
    if (vertexShader_ == handle) vertexShader_ = FvfXyz;
    return Ok;
}

Result Device::setVertexShader(uint32_t handleOrFvf)
{
    if (handleOrFvf & 1)
    {
        auto it = gl_->vertexShaders.find(handleOrFvf);
        if (it == gl_->vertexShaders.end()) return fail(ErrInvalidCall, "unknown vertex shader");
        for (auto& [reg, v] : it->second.constants)
            std::memcpy(vertexConstants_[reg], v.data(), 16);
    }
    else
    {
        std::vector<Element> elements;
        uint32_t size;
        if (!fvfElements(handleOrFvf, elements, &size))
            return fail(ErrInvalidCall, "unsupported vertex format");
    }
    vertexShader_ = handleOrFvf;
    return Ok;
}

Result Device::getVertexShader(uint32_t* handleOrFvf) const
{
    if (!handleOrFvf) return ErrInvalidCall;
    *handleOrFvf = vertexShader_;
    return Ok;
}

Result Device::setVertexShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    if (!data || reg > VertexConstantCount || count > VertexConstantCount - reg)
        return fail(ErrInvalidCall, "vertex shader constants out of range");
    std::memcpy(vertexConstants_[reg], data, size_t(count) * 16);
    return Ok;
}

Result Device::getVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const
{
    if (!data || reg > VertexConstantCount || count > VertexConstantCount - reg) return ErrInvalidCall;
    std::memcpy(data, vertexConstants_[reg], size_t(count) * 16);
    return Ok;
}

Result Device::createPixelShader(const uint32_t* function, size_t functionWords, uint32_t* handle)
{
    if (!handle || !function) return fail(ErrInvalidCall, "a pixel shader needs a function");
    *handle = 0;
    PixelShaderObject shader;
    std::string error;
    if (!translateShader(function, functionWords, false, shader.translated, error))
        return fail(ErrInvalidData, "pixel shader: " + error);
    *handle = gl_->nextPixelShader++;
    gl_->pixelShaders.emplace(*handle, std::move(shader));
    return Ok;
}

Result Device::deletePixelShader(uint32_t handle)
{
    if (!gl_->pixelShaders.erase(handle)) return fail(ErrInvalidCall, "unknown pixel shader");
    if (pixelShader_ == handle) pixelShader_ = 0;
    return Ok;
}

Result Device::setPixelShader(uint32_t handle)
{
    if (handle && !gl_->pixelShaders.count(handle)) return fail(ErrInvalidCall, "unknown pixel shader");
    pixelShader_ = handle;
    return Ok;
}

Result Device::getPixelShader(uint32_t* handle) const
{
    if (!handle) return ErrInvalidCall;
    *handle = pixelShader_;
    return Ok;
}

Result Device::setPixelShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    if (!data || reg > PixelConstantCount || count > PixelConstantCount - reg)
        return fail(ErrInvalidCall, "pixel shader constants out of range");
    std::memcpy(pixelConstants_[reg], data, size_t(count) * 16);
    return Ok;
}

Result Device::getPixelShaderConstant(uint32_t reg, void* data, uint32_t count) const
{
    if (!data || reg > PixelConstantCount || count > PixelConstantCount - reg) return ErrInvalidCall;
    std::memcpy(data, pixelConstants_[reg], size_t(count) * 16);
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Drawing

Result Device::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    return drawCommon(type, primitiveCount, nullptr, 0, false, 0, nullptr, FmtUnknown, startVertex, 0, 0);
}

Result Device::drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t startIndex, uint32_t primitiveCount)
{
    return drawCommon(type, primitiveCount, nullptr, 0, true, startIndex, nullptr, FmtUnknown, 0, minIndex,
                      vertexCount);
}

Result Device::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride)
{
    if (!vertices || stride == 0) return fail(ErrInvalidCall, "no vertex data");
    return drawCommon(type, primitiveCount, vertices, stride, false, 0, nullptr, FmtUnknown, 0, 0, 0);
}

Result Device::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride)
{
    if (!vertices || !indices || stride == 0) return fail(ErrInvalidCall, "no vertex data");
    if (indexFormat != FmtIndex16 && indexFormat != FmtIndex32)
        return fail(ErrInvalidCall, "bad index format");
    return drawCommon(type, primitiveCount, vertices, stride, true, 0, indices, indexFormat, 0, minIndex,
                      vertexCount);
}

namespace
{

uint8_t samplerKindOf(const BaseTexture* t)
{
    if (!t || !t->glTexture()) return 0;
    switch (t->getType())
    {
    case RtypeCubeTexture:
        return 2;
    case RtypeVolumeTexture:
        return 3;
    default:
        return 1;
    }
}

GLuint compile(GLenum kind, const std::string& source, std::string* log)
{
    GLFunctions& g = gl();
    GLuint shader = g.CreateShader(kind);
    const char* text = source.c_str();
    g.ShaderSource(shader, 1, &text, nullptr);
    g.CompileShader(shader);
    GLint ok = 0;
    g.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        g.GetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
        *log = buffer;
        g.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

Result Device::drawCommon(PrimitiveType type, uint32_t primitiveCount, const void* userVertices,
                          uint32_t userStride, bool indexed, uint32_t startIndex, const void* userIndices,
                          Format userIndexFormat, uint32_t startVertex, uint32_t minIndex,
                          uint32_t vertexCount)
{
    if (sceneDepth_ == 0) return fail(ErrInvalidCall, "drawing outside beginScene/endScene");
    if (lostState_) return ErrDeviceLost;
    if (primitiveCount == 0) return Ok;
    uint32_t count;
    GLenum mode;
    if (!vertexCountOf(type, primitiveCount, &count, &mode))
        return fail(ErrInvalidCall, "bad primitive type or count");
    if (!makeCurrent()) return fail(ErrNotAvailable, "no OpenGL context");
    GLFunctions& g = gl();

    // Vertex layout: the shader's declaration or the FVF in stream 0.
    const VertexShaderObject* vs = nullptr;
    std::vector<Element> fvfLayout;
    const std::vector<Element>* elements = &fvfLayout;
    uint32_t fvfSize = 0;
    if (vertexShader_ & 1)
    {
        auto it = gl_->vertexShaders.find(vertexShader_);
        if (it == gl_->vertexShaders.end()) return fail(ErrInvalidCall, "no vertex shader");
        vs = &it->second;
        elements = &vs->elements;
    }
    else if (!fvfElements(vertexShader_, fvfLayout, &fvfSize))
    {
        return fail(ErrInvalidCall, "unsupported vertex format");
    }
    if (userVertices)
    {
        for (const Element& e : *elements)
            if (e.stream != 0) return fail(ErrInvalidCall, "user-memory draws use stream 0 only");
    }

    // Indices: find the largest vertex they reach, so every read stays inside the buffers.
    uint32_t indexSize = 0;
    const uint8_t* indexData = nullptr;
    if (indexed)
    {
        if (userIndices)
        {
            indexSize = userIndexFormat == FmtIndex32 ? 4 : 2;
            indexData = static_cast<const uint8_t*>(userIndices);
        }
        else
        {
            if (!indices_) return fail(ErrInvalidCall, "no index buffer");
            indexSize = indices_->indexSize();
            IndexBufferDesc desc;
            indices_->getDesc(&desc);
            if (uint64_t(startIndex) + count > desc.size / indexSize)
                return fail(ErrInvalidCall, "the draw reads past the index buffer");
            uint8_t* bytes;
            indices_->lock(0, 0, &bytes, LockReadOnly);
            indices_->unlock();
            indexData = bytes + size_t(startIndex) * indexSize;
        }
    }
    uint64_t lastVertex;
    if (indexed)
    {
        uint32_t maxIndex = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t v =
                indexSize == 4
                    ? (uint32_t(indexData[i * 4]) | (uint32_t(indexData[i * 4 + 1]) << 8) |
                       (uint32_t(indexData[i * 4 + 2]) << 16) | (uint32_t(indexData[i * 4 + 3]) << 24))
                    : uint32_t(indexData[i * 2] | (indexData[i * 2 + 1] << 8));
            maxIndex = std::max(maxIndex, v);
        }
        if (userIndices && vertexCount && maxIndex >= uint64_t(minIndex) + vertexCount)
            return fail(ErrInvalidCall, "an index is outside the vertices given");
        lastVertex = uint64_t(maxIndex) + (userIndices ? 0 : baseVertexIndex_);
    }
    else
    {
        lastVertex = uint64_t(startVertex) + count - 1;
    }

    // Streams.
    g.BindVertexArray(gl_->vao);
    for (GLuint loc = 0; loc < 16; ++loc)
        g.DisableVertexAttribArray(loc);
    if (userVertices)
    {
        uint64_t bytes = (lastVertex + 1) * userStride;
        if (bytes > (256u << 20)) return fail(ErrInvalidCall, "too much user vertex data");
        g.BindBuffer(GL_ARRAY_BUFFER, gl_->streamVertices);
        g.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), userVertices, GL_STREAM_DRAW);
    }
    FixedVertexKey fixedKey;
    for (const Element& e : *elements)
    {
        uint32_t stride = userVertices ? userStride : streams_[e.stream].stride;
        if (!userVertices)
        {
            VertexBuffer* vb = streams_[e.stream].buffer;
            if (!vb) return fail(ErrInvalidCall, "stream " + std::to_string(e.stream) + " is not set");
            VertexBufferDesc desc;
            vb->getDesc(&desc);
            if (lastVertex * stride + e.offset + declTypeBytes(e.type) > desc.size)
                return fail(ErrInvalidCall, "the draw reads past a vertex buffer");
            g.BindBuffer(GL_ARRAY_BUFFER, vb->glBuffer());
        }
        else
        {
            if (e.offset + declTypeBytes(e.type) > userStride)
                return fail(ErrInvalidCall, "the vertex stride is smaller than the vertex format");
            g.BindBuffer(GL_ARRAY_BUFFER, gl_->streamVertices);
        }
        GLint size = 4;
        GLenum glType = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        switch (e.type)
        {
        case DeclFloat1:
            size = 1;
            break;
        case DeclFloat2:
            size = 2;
            break;
        case DeclFloat3:
            size = 3;
            break;
        case DeclColor:
            size = GL_BGRA;
            glType = GL_UNSIGNED_BYTE;
            normalized = GL_TRUE;
            break;
        case DeclUByte4:
            glType = GL_UNSIGNED_BYTE;
            break;
        case DeclShort2:
            size = 2;
            glType = GL_SHORT;
            break;
        case DeclShort4:
            glType = GL_SHORT;
            break;
        default:
            break;
        }
        g.EnableVertexAttribArray(e.reg);
        g.VertexAttribPointer(e.reg, size, glType, normalized, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(e.offset)));
        if (e.reg == 0 && !vs && e.type == DeclFloat4 && (vertexShader_ & FvfPositionMask) == FvfXyzRhw)
            fixedKey.rhw = true;
        if (e.reg == 3) fixedKey.normal = true;
        if (e.reg == 5) fixedKey.diffuse = true;
        if (e.reg == 6) fixedKey.specular = true;
        if (e.reg >= 7 && e.reg < 15)
            fixedKey.texCoords[e.reg - 7] = uint8_t(e.type <= DeclFloat4 ? e.type + 1 : 4);
    }
    for (GLuint loc = 0; loc < 16; ++loc)
        g.VertexAttrib4f(loc, 0, 0, 0, 1);

    // Program.
    const uint32_t* rs = renderStates_;
    bool fog = rs[RsFogEnable] != 0;
    bool flat = rs[RsShadeMode] == ShadeFlat;
    PixelFrameKey frame;
    frame.flat = flat;
    frame.fogEnable = fog;
    frame.tableFog = fog ? uint8_t(rs[RsFogTableMode] & 3) : 0;
    frame.alphaTest = rs[RsAlphaTestEnable] != 0;
    frame.alphaFunc = rs[RsAlphaFunc];
    frame.pointSprite = rs[RsPointSpriteEnable] && type == PtPointList;
    for (uint32_t s = 0; s < MaxTextureStages; ++s)
    {
        frame.samplerKind[s] = samplerKindOf(textures_[s]);
        uint32_t flags = stageStates_[s][TssTextureTransformFlags];
        frame.projectedCount[s] = (flags & TtffProjected) ? uint8_t(flags & 0xFF) : 0;
    }
    std::string vertexKey, pixelKey;
    if (vs && vs->hasFunction)
    {
        vertexKey = "VS" + std::to_string(vertexShader_) + (flat ? "f" : "");
    }
    else
    {
        fixedKey.lighting = rs[RsLighting] != 0;
        fixedKey.specularEnable = rs[RsSpecularEnable] != 0;
        fixedKey.localViewer = rs[RsLocalViewer] != 0;
        fixedKey.normalizeNormals = rs[RsNormalizeNormals] != 0;
        auto source = [&](uint32_t state) -> uint8_t
        {
            if (!rs[RsColorVertex]) return 0;
            uint32_t v = rs[state];
            if (v == McsColor1 && fixedKey.diffuse) return 1;
            if (v == McsColor2 && fixedKey.specular) return 2;
            return 0;
        };
        fixedKey.diffuseSource = source(RsDiffuseMaterialSource);
        fixedKey.ambientSource = source(RsAmbientMaterialSource);
        fixedKey.specularSource = source(RsSpecularMaterialSource);
        fixedKey.emissiveSource = source(RsEmissiveMaterialSource);
        fixedKey.vertexFog = (fog && frame.tableFog == 0) ? uint8_t(rs[RsFogVertexMode] & 3) : 0;
        fixedKey.rangeFog = rs[RsRangeFogEnable] != 0;
        fixedKey.flat = flat;
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            fixedKey.texCoordIndex[s] = stageStates_[s][TssTexCoordIndex];
            fixedKey.transformFlags[s] = stageStates_[s][TssTextureTransformFlags];
        }
        vertexKey = fixedKey.text();
    }
    FixedPixelKey fixedPixel;
    const PixelShaderObject* ps = nullptr;
    if (pixelShader_)
    {
        ps = &gl_->pixelShaders.at(pixelShader_);
        pixelKey = "PS" + std::to_string(pixelShader_) + frame.text();
    }
    else
    {
        fixedPixel.specularEnable = rs[RsSpecularEnable] != 0;
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            const uint32_t* ts = stageStates_[s];
            if (ts[TssColorOp] == TopDisable) break;
            StageKey& k = fixedPixel.stages[fixedPixel.stageCount++];
            k.colorOp = ts[TssColorOp];
            k.colorArg0 = ts[TssColorArg0];
            k.colorArg1 = ts[TssColorArg1];
            k.colorArg2 = ts[TssColorArg2];
            k.alphaOp = ts[TssAlphaOp];
            k.alphaArg0 = ts[TssAlphaArg0];
            k.alphaArg1 = ts[TssAlphaArg1];
            k.alphaArg2 = ts[TssAlphaArg2];
            k.resultArg = ts[TssResultArg];
        }
        pixelKey = fixedPixel.text() + frame.text();
    }
    std::string key = vertexKey + "|" + pixelKey;
    auto found = gl_->programs.find(key);
    if (found == gl_->programs.end())
    {
        std::string vsSource =
            (vs && vs->hasFunction) ? shaderVertexSource(vs->translated, flat) : fixedVertexSource(fixedKey);
        std::string psSource =
            ps ? shaderPixelSource(ps->translated, frame) : fixedPixelSource(fixedPixel, frame);
        std::string log;
        GLuint v = compile(GL_VERTEX_SHADER, vsSource, &log);
        if (!v) return fail(ErrInvalidCall, "vertex program does not compile: " + log);
        GLuint f = compile(GL_FRAGMENT_SHADER, psSource, &log);
        if (!f)
        {
            g.DeleteShader(v);
            return fail(ErrInvalidCall, "pixel program does not compile: " + log);
        }
        Program program;
        program.id = g.CreateProgram();
        g.AttachShader(program.id, v);
        g.AttachShader(program.id, f);
        g.LinkProgram(program.id);
        g.DeleteShader(v);
        g.DeleteShader(f);
        GLint ok = 0;
        g.GetProgramiv(program.id, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            char buffer[2048] = {};
            g.GetProgramInfoLog(program.id, sizeof buffer - 1, nullptr, buffer);
            g.DeleteProgram(program.id);
            return fail(ErrInvalidCall, std::string("program does not link: ") + buffer);
        }
        for (int u = 0; u < UCount; ++u)
            program.location[u] = g.GetUniformLocation(program.id, kUniformNames[u]);
        found = gl_->programs.emplace(key, program).first;
    }
    const Program& program = found->second;
    g.UseProgram(program.id);

    // Uniforms.
    const GLint* loc = program.location;
    auto setMatrix = [&](int u, const Matrix& m, int n = 1)
    {
        if (loc[u] >= 0) g.UniformMatrix4fv(loc[u], n, GL_FALSE, &m.m[0][0]);
    };
    auto setVec = [&](int u, const float* v, int n = 1)
    {
        if (loc[u] >= 0) g.Uniform4fv(loc[u], n, v);
    };
    auto setColor = [&](int u, uint32_t argb)
    {
        float c[4];
        colorToFloats(argb, c);
        setVec(u, c);
    };
    Matrix worldView = multiply(world_, view_);
    setMatrix(UWorldView, worldView);
    setMatrix(UProjection, projection_);
    setMatrix(UNormalMatrix, normalMatrix(worldView));
    if (loc[UTexMatrix] >= 0)
        g.UniformMatrix4fv(loc[UTexMatrix], MaxTextureStages, GL_FALSE, &textureMatrices_[0].m[0][0]);
    float viewportRect[4] = {float(viewport_.x), float(viewport_.y), float(viewport_.width),
                             float(viewport_.height)};
    setVec(UViewportRect, viewportRect);
    {
        // Direct3D puts pixel centres on integer coordinates, OpenGL half a pixel further. The
        // small upward nudge makes edges through pixel centres follow Direct3D's top-left rule
        // under the upper-left origin (which mirrors OpenGL's own rule vertically).
        const float nudge = 1.0f / 64.0f;
        float w = float(std::max(viewport_.width, 1u)), h = float(std::max(viewport_.height, 1u));
        float offset[4] = {1.0f / w, (-1.0f + 2.0f * nudge) / h, 0.5f - nudge, 0};
        setVec(UPixelOffset, offset);
    }
    if (loc[UDepthRange] >= 0)
    {
        float depthRange[2] = {viewport_.minZ, viewport_.maxZ};
        g.Uniform2fv(loc[UDepthRange], 1, depthRange);
    }
    {
        float diffuse[8][4], specular[8][4], ambient[8][4], position[8][4], direction[8][4],
            attenuation[8][4], spot[8][4];
        int n = 0;
        for (uint32_t i = 0; i < MaxLights; ++i)
        {
            if (!lightEnabled_[i]) continue;
            const Light& l = lights_[i];
            auto copy = [](const ColorValue& c, float* out)
            {
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = c.a;
            };
            copy(l.diffuse, diffuse[n]);
            copy(l.specular, specular[n]);
            copy(l.ambient, ambient[n]);
            const float(*v)[4] = view_.m;
            const Vector3& p = l.position;
            for (int k = 0; k < 3; ++k)
                position[n][k] = p.x * v[0][k] + p.y * v[1][k] + p.z * v[2][k] + v[3][k];
            position[n][3] = 1;
            const Vector3& d = l.direction;
            float dir[3];
            for (int k = 0; k < 3; ++k)
                dir[k] = d.x * v[0][k] + d.y * v[1][k] + d.z * v[2][k];
            float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            for (int k = 0; k < 3; ++k)
                direction[n][k] = len > 0 ? dir[k] / len : 0;
            direction[n][3] = 0;
            attenuation[n][0] = l.attenuation0;
            attenuation[n][1] = l.attenuation1;
            attenuation[n][2] = l.attenuation2;
            attenuation[n][3] = l.type == LightDirectional ? 3.0e38f : l.range;
            spot[n][0] = std::cos(l.theta * 0.5f);
            spot[n][1] = std::cos(l.phi * 0.5f);
            spot[n][2] = l.falloff;
            spot[n][3] = float(l.type);
            ++n;
        }
        if (loc[ULightCount] >= 0) g.Uniform1i(loc[ULightCount], n);
        if (n > 0)
        {
            setVec(ULightDiffuse, diffuse[0], n);
            setVec(ULightSpecular, specular[0], n);
            setVec(ULightAmbient, ambient[0], n);
            setVec(ULightPosition, position[0], n);
            setVec(ULightDirection, direction[0], n);
            setVec(ULightAttenuation, attenuation[0], n);
            setVec(ULightSpot, spot[0], n);
        }
    }
    setVec(UMatDiffuse, &material_.diffuse.r);
    setVec(UMatAmbient, &material_.ambient.r);
    setVec(UMatSpecular, &material_.specular.r);
    setVec(UMatEmissive, &material_.emissive.r);
    if (loc[UMatPower] >= 0) g.Uniform1f(loc[UMatPower], material_.power);
    setColor(UGlobalAmbient, rs[RsAmbient]);
    float fogParams[4] = {asFloat(rs[RsFogStart]), asFloat(rs[RsFogEnd]), asFloat(rs[RsFogDensity]), 0};
    setVec(UFogParams, fogParams);
    float pointSize = std::clamp(asFloat(rs[RsPointSize]), asFloat(rs[RsPointSizeMin]),
                                 std::max(asFloat(rs[RsPointSizeMax]), 1.0f));
    if (loc[UPointSize] >= 0) g.Uniform1f(loc[UPointSize], std::isfinite(pointSize) ? pointSize : 1.0f);
    setColor(UTFactor, rs[RsTextureFactor]);
    setColor(UFogColor, rs[RsFogColor]);
    if (loc[UAlphaRef] >= 0) g.Uniform1f(loc[UAlphaRef], float(rs[RsAlphaRef] & 0xFF));
    if (loc[UFogUseZ] >= 0) g.Uniform1f(loc[UFogUseZ], projection_.m[2][3] == 0.0f ? 1.0f : 0.0f);
    setVec(UPsConst, pixelConstants_[0], int(PixelConstantCount));
    setVec(UVsConst, vertexConstants_[0], int(VertexConstantCount));
    {
        float bump[8][4], lum[8][4];
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            bump[s][0] = asFloat(stageStates_[s][TssBumpEnvMat00]);
            bump[s][1] = asFloat(stageStates_[s][TssBumpEnvMat01]);
            bump[s][2] = asFloat(stageStates_[s][TssBumpEnvMat10]);
            bump[s][3] = asFloat(stageStates_[s][TssBumpEnvMat11]);
            lum[s][0] = asFloat(stageStates_[s][TssBumpEnvLScale]);
            lum[s][1] = asFloat(stageStates_[s][TssBumpEnvLOffset]);
            lum[s][2] = lum[s][3] = 0;
        }
        setVec(UBumpMat, bump[0], 8);
        setVec(UBumpLum, lum[0], 8);
    }

    // Textures and their sampling states.
    for (uint32_t s = 0; s < MaxTextureStages; ++s)
    {
        BaseTexture* t = textures_[s];
        if (!frame.samplerKind[s]) continue;
        t->refreshPalette();
        const uint32_t* ts = stageStates_[s];
        GLenum target = t->glTarget();
        g.ActiveTexture(GL_TEXTURE0 + s);
        g.BindTexture(target, t->glTexture());
        if (loc[USampler0 + s] >= 0) g.Uniform1i(loc[USampler0 + s], GLint(s));
        g.TexParameteri(target, GL_TEXTURE_WRAP_S, glAddress(ts[TssAddressU]));
        g.TexParameteri(target, GL_TEXTURE_WRAP_T, glAddress(ts[TssAddressV]));
        g.TexParameteri(target, GL_TEXTURE_WRAP_R, glAddress(ts[TssAddressW]));
        float border[4];
        colorToFloats(ts[TssBorderColor], border);
        g.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
        bool magLinear = ts[TssMagFilter] >= TexfLinear;
        bool minLinear = ts[TssMinFilter] >= TexfLinear;
        GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (ts[TssMipFilter] == TexfPoint)
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (ts[TssMipFilter] >= TexfLinear)
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        g.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        g.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        float bias = asFloat(ts[TssMipMapLodBias]);
        g.TexParameterf(target, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? bias : 0.0f);
        uint32_t base = std::max(ts[TssMaxMipLevel], t->getLOD());
        g.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, GLint(std::min(base, t->getLevelCount() - 1)));
    }
    g.ActiveTexture(GL_TEXTURE0);

    // Fixed GL state.
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
    g.Viewport(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.width), GLsizei(viewport_.height));
    g.DepthRange(viewport_.minZ, viewport_.maxZ);
    if (rs[RsZEnable] != ZbFalse && depthTarget_)
    {
        g.Enable(GL_DEPTH_TEST);
        g.DepthFunc(glCompare(rs[RsZFunc]));
    }
    else
    {
        g.Disable(GL_DEPTH_TEST);
    }
    g.DepthMask(rs[RsZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (rs[RsAlphaBlendEnable])
    {
        g.Enable(GL_BLEND);
        GLenum src = glBlend(rs[RsSrcBlend]), dst = glBlend(rs[RsDestBlend]);
        if (rs[RsSrcBlend] == BlendBothSrcAlpha)
        {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        }
        else if (rs[RsSrcBlend] == BlendBothInvSrcAlpha)
        {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        g.BlendFunc(src, dst);
        GLenum equation = GL_FUNC_ADD;
        switch (rs[RsBlendOp])
        {
        case BlendOpSubtract:
            equation = GL_FUNC_SUBTRACT;
            break;
        case BlendOpRevSubtract:
            equation = GL_FUNC_REVERSE_SUBTRACT;
            break;
        case BlendOpMin:
            equation = GL_MIN;
            break;
        case BlendOpMax:
            equation = GL_MAX;
            break;
        default:
            break;
        }
        g.BlendEquation(equation);
    }
    else
    {
        g.Disable(GL_BLEND);
    }
    if (rs[RsCullMode] == CullNone)
    {
        g.Disable(GL_CULL_FACE);
    }
    else
    {
        // The kept faces are the other winding; see the clip-control origin set at creation.
        g.Enable(GL_CULL_FACE);
        g.CullFace(GL_BACK);
        g.FrontFace(rs[RsCullMode] == CullCcw ? GL_CW : GL_CCW);
    }
    g.PolygonMode(GL_FRONT_AND_BACK, rs[RsFillMode] == FillPoint       ? GL_POINT
                                     : rs[RsFillMode] == FillWireframe ? GL_LINE
                                                                       : GL_FILL);
    if (rs[RsZBias])
    {
        g.Enable(GL_POLYGON_OFFSET_FILL);
        g.PolygonOffset(0.0f, -float(rs[RsZBias]));
    }
    else
    {
        g.Disable(GL_POLYGON_OFFSET_FILL);
    }
    if (rs[RsStencilEnable] && depthTarget_)
    {
        g.Enable(GL_STENCIL_TEST);
        g.StencilFunc(glCompare(rs[RsStencilFunc]), GLint(rs[RsStencilRef]), rs[RsStencilMask]);
        g.StencilOp(glStencilOperation(rs[RsStencilFail]), glStencilOperation(rs[RsStencilZFail]),
                    glStencilOperation(rs[RsStencilPass]));
        g.StencilMask(rs[RsStencilWriteMask]);
    }
    else
    {
        g.Disable(GL_STENCIL_TEST);
    }
    uint32_t mask = rs[RsColorWriteEnable];
    g.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    g.Disable(GL_SCISSOR_TEST);

    // Draw.
    if (indexed)
    {
        GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        if (userIndices)
        {
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->streamIndices);
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * indexSize), userIndices,
                         GL_STREAM_DRAW);
            g.DrawElementsBaseVertex(mode, GLsizei(count), indexType, nullptr, 0);
        }
        else
        {
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->glBuffer());
            g.DrawElementsBaseVertex(mode, GLsizei(count), indexType,
                                     reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize),
                                     GLint(baseVertexIndex_));
        }
    }
    else
    {
        g.DrawArrays(mode, GLint(startVertex), GLsizei(count));
    }
    markRenderTargetsRendered();
    return Ok;
}

} // namespace platform::d3d8
