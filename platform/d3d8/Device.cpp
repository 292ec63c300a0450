// The device: creation, life cycle, presentation, scenes and clears.
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d8
{
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Creation and life cycle

Device::Device(Direct3D* direct3d, void* window, uint32_t flags)
    : direct3d_(direct3d), window_(window), flags_(flags), gl_(new DeviceGL)
{
    // This reference keeps the Direct3D object alive as long as the device; the destructor gives
    // it back as its last step. Palette 0 exists from the start with 256 entries, so the initial
    // currentPalette_ of 0 names a real palette.
    direct3d_->addRef();
    palettes_.assign(1, std::vector<PaletteEntry>(256));
    paletteStamps_.assign(1, 0);
}

Device::~Device()
{
    // The GL objects deleted below belong to this context, so it has to be current before bindings
    // are dropped and resources give up their storage.
    makeCurrent();
    for (uint32_t i = 0; i < MaxTextureStages; ++i)
        setTexture(i, nullptr);
    for (uint32_t i = 0; i < MaxStreams; ++i)
        setStreamSource(i, nullptr, 0);
    setIndices(nullptr, 0);
    // Two members can point to the same surface, as backBuffer_ and renderTarget_ do after a
    // reset. Each holds a reference of its own, so each is released separately.
    for (Surface** s : {&renderTarget_, &depthTarget_, &backBuffer_, &autoDepth_})
    {
        if (*s) (*s)->release();
        *s = nullptr;
    }
    // Resources still held by others lose their GL storage and their device.
    std::vector<Resource*> left = resources_;
    // The loop walks a copy, so a change to resources_ while storage is released cannot upset the
    // iteration.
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
        if (gl_->presentProgram) g.DeleteProgram(gl_->presentProgram);
        if (gl_->presentVao) g.DeleteVertexArrays(1, &gl_->presentVao);
        if (gl_->presentSampler) g.DeleteSamplers(1, &gl_->presentSampler);
        if (gl_->scratchFbo) g.DeleteFramebuffers(1, &gl_->scratchFbo);
        // The context is detached from the thread before it is deleted. The window itself is not
        // destroyed here.
        SDL_GL_MakeCurrent(gl_->window, nullptr);
        SDL_GL_DeleteContext(gl_->context);
    }
    direct3d_->release();
}

// Stores the text for lastError() and hands the code back, so a failing path is a single return.
// Some plain argument checks, such as those in getBackBuffer, return their code directly and leave
// the earlier text in place.
Result Device::fail(Result result, std::string text)
{
    lastError_ = std::move(text);
    return result;
}

// Returns false until initialise has created the context. The thread's current context is compared
// first, so repeated calls from the same thread skip the switch.
bool Device::makeCurrent()
{
    if (!gl_->context) return false;
    if (SDL_GL_GetCurrentContext() == gl_->context) return true;
    return SDL_GL_MakeCurrent(gl_->window, gl_->context) == 0;
}

// Works through a scratch framebuffer, made on first use, so the attachments of drawFbo stay as
// setRenderTarget left them. glClear obeys the scissor test and the colour mask, hence both are
// opened first. At the end the texture is detached and drawFbo is bound again, which later code
// expects.
void Device::clearNewTarget(uint32_t glTarget, uint32_t glTexture, int32_t level, uint32_t argb)
{
    if (!makeCurrent()) return;
    GLFunctions& g = gl();
    if (!gl_->scratchFbo) g.GenFramebuffers(1, &gl_->scratchFbo);
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->scratchFbo);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, glTarget, glTexture, level);
    float c[4];
    colorToFloats(argb, c);
    g.Disable(GL_SCISSOR_TEST);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.ClearColor(c[0], c[1], c[2], c[3]);
    g.Clear(GL_COLOR_BUFFER_BIT);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, glTarget, 0, 0);
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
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

// A resource that is not in the list is ignored.
void Device::unregisterResource(Resource* resource)
{
    auto it = std::find(resources_.begin(), resources_.end(), resource);
    if (it != resources_.end()) resources_.erase(it);
}

// The steps depend on each other: the context must be current before entry points are loaded, and
// these must be loaded before the version is queried or any state is set. The closing reset builds
// the buffers and default states, so a new device and a reset one go through the same path.
Result Device::initialise(PresentParameters* parameters)
{
    if (!parameters) return fail(ErrInvalidCall, "no presentation parameters");
    SDL_Window* window =
        static_cast<SDL_Window*>(parameters->deviceWindow ? parameters->deviceWindow : window_);
    if (!window) return fail(ErrInvalidCall, "no window for the device");
    gl_->window = window;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return fail(ErrNotAvailable, "the window was not created with SDL_WINDOW_OPENGL");
    // The attributes act on contexts created afterwards, so they have to precede
    // SDL_GL_CreateContext.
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
    // Version 4.5 becomes 45 and 3.3 becomes 33. Clip control is core from 4.5 on; an older
    // context passes if it has the extension, because ClipControl is called below.
    if (major * 10 + minor < 45 && !SDL_GL_ExtensionSupported("GL_ARB_clip_control"))
        return fail(ErrNotAvailable, "OpenGL 4.5 or GL_ARB_clip_control is needed");
    gl_->s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    const GLubyte* renderer = gl().GetString(GL_RENDERER);
    gl_->renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    GLFunctions& g = gl();
    // Direct3D conventions: depth 0..1, first framebuffer row at the top of the image.
    g.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes the colour of a flat shaded triangle from its first vertex, while OpenGL
    // defaults to the last.
    g.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Lets the vertex programs set the point size through gl_PointSize; without it OpenGL uses the
    // fixed glPointSize value.
    g.Enable(GL_PROGRAM_POINT_SIZE);
    g.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // A core profile context cannot draw without a bound vertex array object, so one stays bound
    // for the device's life, apart from the moment present uses its own.
    g.GenVertexArrays(1, &gl_->vao);
    g.BindVertexArray(gl_->vao);
    g.GenBuffers(1, &gl_->streamVertices);
    g.GenBuffers(1, &gl_->streamIndices);
    g.GenFramebuffers(1, &gl_->drawFbo);
    return reset(parameters);
}

// Reads its sizes and formats from parameters_, so reset stores them there first. The old surfaces
// lose the references of backBuffer_ and autoDepth_ here, but renderTarget_ and depthTarget_ keep
// theirs until setRenderTarget replaces them.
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
    // Also sets the viewport to the full back buffer, which the clear below needs because clear is
    // cut to the viewport. Without an automatic depth buffer, autoDepth_ is null and clear drops
    // the depth and stencil flags by itself.
    r = setRenderTarget(backBuffer_, autoDepth_);
    if (failed(r)) return r;
    // Start from a known picture: black, depth 1, stencil 0.
    return clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, 0xFF000000u, 1.0f, 0);
}

// Reports a loss once as ErrDeviceLost and then moves to state 2, where it answers
// ErrDeviceNotReset until a reset succeeds. Since reset refuses state 1, a caller has to ask here
// before it can reset a lost device.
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

// Works on a copy of the parameters and writes it back once the buffers exist. A request of 0 by 0
// on an 800 by 600 window thus comes back as 800 by 600, and a back buffer count of 0 as 1. The
// checks on size, depth format and count run before the window mode is touched.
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
        // SDL offers the closest mode that is large enough, which may be bigger than the request:
        // 700 by 500 could yield 800 by 600. Comparing the sizes turns such an offer down.
        bool switchable =
            SDL_GetClosestDisplayMode(display, &mode, &closest) && closest.w == mode.w && closest.h == mode.h;
        // The display mode is set before entering fullscreen, since that is the mode
        // SDL_WINDOW_FULLSCREEN uses. If either call fails, the desktop fallback below is taken.
        bool switched = switchable && SDL_SetWindowDisplayMode(gl_->window, &closest) == 0 &&
                        SDL_SetWindowFullscreen(gl_->window, SDL_WINDOW_FULLSCREEN) == 0;
        if (!switched) SDL_SetWindowFullscreen(gl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // Fullscreen waits for the vertical sync unless immediate presentation is asked for; a window
    // waits only with SwapCopyVsync.
    int interval = 0;
    if (!p.windowed && p.fullScreenPresentationInterval != PresentIntervalImmediate) interval = 1;
    if (p.windowed && p.swapEffect == SwapCopyVsync) interval = 1;
    SDL_GL_SetSwapInterval(interval);
    // createBackBuffers reads parameters_, so the new values go in before it runs and the previous
    // ones return if it fails.
    PresentParameters previous = parameters_;
    parameters_ = p;
    Result r = createBackBuffers();
    if (failed(r))
    {
        parameters_ = previous;
        return r;
    }
    *parameters = p;
    // Reached only after success, so a failed reset leaves a lost device in state 2, and present
    // keeps refusing.
    lostState_ = 0;
    sceneDepth_ = 0;
    setDefaultStates();
    lastError_.clear();
    return Ok;
}

// Zeroes the render and stage states first, so the assignments below list just the values that
// differ from 0. Textures, vertex streams, indices and shader constants are not touched, so they
// survive a reset.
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
    // Float states are kept as their bit patterns in the 32-bit array: 1.0f is stored as
    // 0x3F800000, not as the integer 1.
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
        // Stage 0 modulates the texture with the current colour and takes its alpha from the
        // texture. The later stages start disabled.
        ts[TssColorOp] = s == 0 ? TopModulate : TopDisable;
        ts[TssAlphaOp] = s == 0 ? TopSelectArg1 : TopDisable;
        ts[TssColorArg1] = ts[TssAlphaArg1] = TaTexture;
        ts[TssColorArg2] = ts[TssAlphaArg2] = TaCurrent;
        ts[TssColorArg0] = ts[TssAlphaArg0] = ts[TssResultArg] = TaCurrent;
        // Each stage starts with the texture coordinate set of its own number.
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
    // Covers the whole back buffer with depth 0 to 1. It reads parameters_, so reset calls this
    // function after the new size is stored.
    viewport_ = Viewport{0, 0, parameters_.backBufferWidth, parameters_.backBufferHeight, 0, 1};
    currentPalette_ = 0;
}

namespace
{
// A strip over the whole window. Under the upper-left clip origin the window's top row is at
// y = -1, where the back buffer's first row (its top) is sampled.
const char* const kPresentVertexSource = R"(#version 330 core
out vec2 kvPictureCoord;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    kvPictureCoord = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kPresentPixelSource = R"(#version 330 core
in vec2 kvPictureCoord;
uniform sampler2D kvPicture;
layout(location = 0) out vec4 kvColor;
void main() {
    kvColor = texture(kvPicture, kvPictureCoord);
}
)";
} // namespace

// The back buffer reaches the window as one textured draw of a program of our own rather than
// a framebuffer blit: the driver keeps such a program's compiled code between runs, while the
// shaders it makes for a blit are compiled again by every process.
Result Device::present()
{
    // Refuses both lost states, 1 and 2; after a loss, frames are shown again once reset has
    // succeeded.
    if (lostState_) return ErrDeviceLost;
    if (!makeCurrent() || !backBuffer_) return fail(ErrNotAvailable, "no OpenGL context");
    GLFunctions& g = gl();
    DeviceGL& s = *gl_;
    // Built on the first present and kept until the destructor. After a link failure the program
    // stays 0, so the next call tries again.
    if (!s.presentProgram)
    {
        std::string error;
        s.presentProgram = linkProgram(kPresentVertexSource, kPresentPixelSource, &error);
        if (!s.presentProgram) return fail(ErrNotAvailable, "the present program: " + error);
        g.GenVertexArrays(1, &s.presentVao);
        g.GenSamplers(1, &s.presentSampler);
        g.SamplerParameteri(s.presentSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g.SamplerParameteri(s.presentSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    // Pixel for pixel when the sizes agree, else scaled smoothly.
    const bool same = GLint(parameters_.backBufferWidth) == w && GLint(parameters_.backBufferHeight) == h;
    // A bound sampler object overrides the filter settings of the texture, so the back buffer's
    // own parameters need no change. The filter is chosen per frame because the window can be
    // resized between frames.
    const GLint filter = same ? GL_NEAREST : GL_LINEAR;
    g.SamplerParameteri(s.presentSampler, GL_TEXTURE_MIN_FILTER, filter);
    g.SamplerParameteri(s.presentSampler, GL_TEXTURE_MAG_FILTER, filter);

    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Viewport(0, 0, w, h);
    // Draws may have left any of these on, and each could cut, blend away or reject parts of the
    // picture. The polygon mode and colour mask below matter likewise: in line mode the strip
    // would appear as outlines.
    for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_CULL_FACE,
                       GL_POLYGON_OFFSET_FILL})
        g.Disable(cap);
    g.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.UseProgram(s.presentProgram);
    // The strip needs no vertex data, as the shader builds its corners from gl_VertexID: 0 to 3
    // give (0,0), (1,0), (0,1) and (1,1). A core profile still requires a bound vertex array.
    g.BindVertexArray(s.presentVao);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, backBuffer_->texture()->glTexture());
    g.BindSampler(0, s.presentSampler);
    g.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Draws set their own state again; the back buffer is not left bound as a texture.
    g.BindSampler(0, 0);
    g.BindTexture(GL_TEXTURE_2D, 0);
    // These two bindings are the ones the rest of the device works with, so they are put back
    // before the swap.
    g.BindVertexArray(s.vao);
    g.BindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    SDL_GL_SwapWindow(s.window);
    return Ok;
}

// There is a single back buffer surface whatever the count: with a count of 2, indices 0 and 1
// both return it. The caller receives a reference and must release it.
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
    // With no depth target bound, the caller's pointer is set to null before the error is
    // returned.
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

// Binds the targets in three steps: check, exchange the references, then attach the textures to
// drawFbo. A null depth detaches the depth buffer, while a null colour keeps the current target.
// Success also resets the viewport to the whole of the new target, so a caller who wants a smaller
// one sets it afterwards.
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
    // The new references are taken before the old ones are dropped. When the same surface is set
    // again, the reverse order could destroy it in between.
    color->addRef();
    if (depth) depth->addRef();
    if (renderTarget_) renderTarget_->release();
    if (depthTarget_) depthTarget_->release();
    renderTarget_ = color;
    depthTarget_ = depth;
    GLFunctions& g = gl();
    g.BindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo);
    BaseTexture* ct = color->texture();
    // A cube map is attached face by face: face 2 becomes GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the
    // positive Y face.
    GLenum target = ct->glTarget() == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + color->face()
                                                          : GL_TEXTURE_2D;
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, ct->glTexture(),
                           GLint(color->level()));
    // Clears both the depth and the stencil attachment first. Otherwise a stencil from the
    // previous target would remain when the new one attaches depth alone.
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

// Asks for adapter 0, whichever display the window is on.
Result Device::getDisplayMode(DisplayMode* mode) const
{
    if (!mode) return ErrInvalidCall;
    return direct3d_->getAdapterDisplayMode(0, mode);
}

// ---------------------------------------------------------------------------------------------
// Scenes and clears

Result Device::beginScene()
{
    // Scenes do not nest, so sceneDepth_ is 0 or 1. A reset in the middle of a scene puts it back
    // to 0.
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

// Flags just the face and level that is bound, not the whole texture, so other images of a cube
// map or mip chain keep their state. The depth target is not flagged.
void Device::markRenderTargetsRendered()
{
    if (renderTarget_)
        renderTarget_->texture()->image(renderTarget_->face(), renderTarget_->level()).gpuNewer = true;
}

// Turns each rectangle into a scissored glClear, cut to the viewport. Clip control puts the first
// framebuffer row at the top of the image, so the rectangles are used without flipping y.
Result Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil)
{
    if (!makeCurrent()) return fail(ErrNotAvailable, "no OpenGL context");
    // Either both are given or neither: a count of 0 with a pointer is refused, as is a count with
    // a null pointer.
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
    // glClear obeys the write masks, so a mask left by an earlier draw would keep parts of the
    // target from being cleared.
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.DepthMask(GL_TRUE);
    g.StencilMask(0xFF);
    GLbitfield bits = 0;
    if (flags & ClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    // Depth and stencil flags are dropped without an error when no depth target is bound;
    // createBackBuffers relies on this.
    if (depthTarget_ && (flags & ClearZBuffer)) bits |= GL_DEPTH_BUFFER_BIT;
    if (depthTarget_ && (flags & ClearStencil)) bits |= GL_STENCIL_BUFFER_BIT;
    g.Enable(GL_SCISSOR_TEST);
    const Viewport& v = viewport_;
    auto clearRect = [&](int32_t l, int32_t t, int32_t r, int32_t b)
    {
        // With a viewport of 640 by 480 at the origin, a rectangle from -10,0 to 50,50 becomes 0,0
        // to 50,50. One wholly outside is skipped, which also keeps negative sizes away from
        // glScissor.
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
    // The position is checked before it is subtracted, so the unsigned differences cannot wrap. A
    // sum could: x = 600 plus a width of 0xFFFFFFFF wraps to 599 and would seem to fit 640. The
    // negated depth tests also refuse NaN, for which each comparison is false.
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
} // namespace platform::d3d8
