/*
 * Answers what the one adapter can do and creates devices on it. create() gets SDL video running
 * before the constructor asks the window layer for the display's modes, and the object remembers
 * whether it has to stop video again. Later queries answer from that mode list, from SDL, from the
 * format functions or from constants, and those that take an adapter accept just number 0.
 * createDevice() constructs a Device, initialises it and releases it if that fails. Both creating
 * functions share one error text, which createError() shows.
 */
#include "platform/d3d8/Direct3D.h"

#include <algorithm>

#include <SDL2/SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/d3d8/Device.h"
#include "platform/d3d8/Formats.h"
#include "platform/win32/DisplayModes.h"
#include "platform/win32/VideoStart.h"

namespace platform::d3d8
{

const char* resultText(Result r)
{
    switch (r)
    {
    case Ok:
        return "ok";
    case ErrDeviceLost:
        return "device lost";
    case ErrDeviceNotReset:
        return "device not reset";
    case ErrNotAvailable:
        return "not available";
    case ErrInvalidCall:
        return "invalid call";
    case ErrOutOfVideoMemory:
        return "out of video memory";
    case ErrWrongTextureFormat:
        return "wrong texture format";
    case ErrUnsupportedColorOperation:
        return "unsupported colour operation";
    case ErrUnsupportedAlphaOperation:
        return "unsupported alpha operation";
    case ErrTooManyOperations:
        return "too many operations";
    case ErrInvalidData:
        return "invalid data";
    case ErrOutOfMemory:
        return "out of memory";
    case ErrFail:
        return "failed";
    // Codes without a name are judged by sign: zero and above count as success, negative ones as
    // failure.
    default:
        return r >= 0 ? "ok" : "unknown error";
    }
}

namespace
{

// A function-local static is built on first use, so the text is ready whenever it is asked for.
// There is one for the whole process; a reference from createError() shows later calls' text too.
std::string& createErrorText()
{
    static std::string text;
    return text;
}

Format formatOfBits(int bits)
{
    // Depths other than 16, 24 included, are reported as the 32-bit format.
    return bits == 16 ? FmtR5G6B5 : FmtX8R8G8B8;
}

} // namespace

const std::string& Direct3D::createError()
{
    return createErrorText();
}

Direct3D* Direct3D::create(uint32_t sdkVersion)
{
    // Clearing first keeps an earlier failure's text from being taken for this call's.
    createErrorText().clear();
    if (sdkVersion != 220 && sdkVersion != 120)
    {
        createErrorText() = "unknown SDK version " + std::to_string(sdkVersion);
        return nullptr;
    }
    // Records whether this object started video. If the program had it running already, the
    // destructor must leave it alone.
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (!platform::win32::startVideo())
        {
            createErrorText() = std::string("SDL video does not start: ") + SDL_GetError();
            return nullptr;
        }
        started = true;
    }
    // The constructor reads the display modes, so it runs after video is up.
    Direct3D* d3d = new Direct3D();
    d3d->startedVideo_ = started;
    return d3d;
}

Direct3D::Direct3D()
{
    // The display's modes as the window layer offers them (standard ones included).
    std::vector<platform::win32::DisplayMode> shown;
    // The enumeration is tried only with a display present. When either call says no, the list
    // stays empty and the fallback below fills it.
    if (platform::win32::hasDisplay() && platform::win32::enumerateDisplayModes(shown))
        for (const auto& m : shown)
            modes_.push_back(
                DisplayMode{m.width, m.height, m.refreshRate, formatOfBits(int(m.bitsPerPixel))});
    if (modes_.empty())
    {
        // No real display (offscreen driver): a small list of common modes.
        const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
        // Two formats times four sizes give eight modes, with the 16-bit ones first.
        for (Format f : {FmtR5G6B5, FmtX8R8G8B8})
            for (auto& s : sizes)
                modes_.push_back(DisplayMode{s[0], s[1], 60, f});
        // And the virtual screen's desktop mode.
        platform::win32::DisplayMode desktop;
        if (platform::win32::getDesktopDisplayMode(desktop))
        {
            const DisplayMode own{desktop.width, desktop.height, 60, FmtX8R8G8B8};
            // The refresh rate is left out of the comparison. A 1024x768 desktop is already listed
            // and adds nothing, while 1366x768 becomes the ninth mode.
            if (std::none_of(modes_.begin(), modes_.end(),
                             [&](const DisplayMode& m)
                             { return m.width == own.width && m.height == own.height && m.format == own.format; }))
                modes_.push_back(own);
        }
    }
}

Direct3D::~Direct3D()
{
    // Undoes the start made in create(), and does nothing when video was already running then.
    if (startedVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Result Direct3D::getAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier)
{
    if (adapter != 0 || !identifier) return ErrInvalidCall;
    *identifier = AdapterIdentifier();
    // SDL gives a null driver name while video is not initialised, and a std::string must not be
    // built from null.
    identifier->driver = std::string("OpenGL (SDL ") +
                         (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no video") + ")";
    identifier->description = "OpenGL 3.3 core device";
    return Ok;
}

uint32_t Direct3D::getAdapterModeCount(uint32_t adapter) const
{
    // An unknown adapter has no modes, so a loop over the count simply does not run.
    return adapter == 0 ? uint32_t(modes_.size()) : 0;
}

Result Direct3D::enumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) const
{
    if (adapter != 0 || mode >= modes_.size() || !out) return ErrInvalidCall;
    *out = modes_[mode];
    return Ok;
}

Result Direct3D::getAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const
{
    if (adapter != 0 || !out) return ErrInvalidCall;
    SDL_DisplayMode m;
    // The desktop mode is asked from SDL on each call and not taken from modes_. When SDL fails or
    // reports an empty size, a fixed 1024x768 mode is returned, so a valid call still succeeds.
    if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0)
    {
        *out = DisplayMode{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
                           formatOfBits(int(SDL_BITSPERPIXEL(m.format)))};
        if (SDL_BITSPERPIXEL(m.format) == 0) out->format = FmtX8R8G8B8;
    }
    else
    {
        *out = DisplayMode{1024, 768, 60, FmtX8R8G8B8};
    }
    return Ok;
}

Result Direct3D::checkDeviceFormat(uint32_t adapter, uint32_t, Format, uint32_t usage, ResourceType type,
                                   Format format) const
{
    if (adapter != 0) return ErrInvalidCall;
    // The depth usage is tested first, so a request that carries both usages is answered by the
    // depth rule alone.
    if (usage & UsageDepthStencil)
        return (type == RtypeSurface || type == RtypeTexture) && isDepthFormat(format) &&
                       format != FmtD15S1 && format != FmtD24X4S4
                   ? Ok
                   : ErrNotAvailable;
    // Volume textures are missing from this list: they can be sampled but not drawn into.
    if (usage & UsageRenderTarget)
        return (type == RtypeSurface || type == RtypeTexture || type == RtypeCubeTexture) &&
                       isRenderTargetFormat(format)
                   ? Ok
                   : ErrNotAvailable;
    // Without either usage the question is whether the format can hold texture data. Resource
    // types outside these four are not available in any format.
    switch (type)
    {
    case RtypeSurface:
    case RtypeTexture:
    case RtypeCubeTexture:
    case RtypeVolumeTexture:
        return isTextureFormat(format) ? Ok : ErrNotAvailable;
    default:
        return ErrNotAvailable;
    }
}

Result Direct3D::checkDepthStencilMatch(uint32_t adapter, uint32_t, Format, Format renderTarget,
                                        Format depth) const
{
    if (adapter != 0) return ErrInvalidCall;
    // Each format is checked by itself and their sizes are not compared, so a 16-bit colour target
    // goes with a 32-bit depth format.
    return isRenderTargetFormat(renderTarget) && isDepthFormat(depth) ? Ok : ErrNotAvailable;
}

Caps Direct3D::layerCaps()
{
    // The values are constants and nothing is asked of OpenGL, so they can be read before a device
    // exists.
    Caps c;
    c.deviceType = DevTypeHal;
    c.devCaps = DevCapsHwTransformAndLight | DevCapsDrawPrimTlVertex | DevCapsPureDevice;
    c.textureCaps = PTextureCapsPerspective | PTextureCapsAlpha | PTextureCapsProjected |
                    PTextureCapsCubeMap | PTextureCapsVolumeMap | PTextureCapsMipMap |
                    PTextureCapsMipVolumeMap | PTextureCapsMipCubeMap | PTextureCapsNonPow2Conditional;
    c.vertexProcessingCaps = VtxPCapsTexGen | VtxPCapsMaterialSource7 | VtxPCapsDirectionalLights |
                             VtxPCapsPositionalLights | VtxPCapsLocalViewer;
    c.presentationIntervals = PresentIntervalOne | PresentIntervalImmediate;
    c.maxTextureWidth = c.maxTextureHeight = 4096;
    c.maxVolumeExtent = 512;
    c.maxTextureBlendStages = 8;
    c.maxSimultaneousTextures = 8;
    c.maxActiveLights = 8;
    c.maxPointSize = 64.0f;
    // 1 << 22 is 4,194,304 primitives for one draw; the index limit below it is 16,777,215.
    c.maxPrimitiveCount = 1u << 22;
    c.maxVertexIndex = 0xFFFFFF;
    c.maxStreams = 8;
    c.maxStreamStride = 255;
    c.vertexShaderVersion = vertexShaderVersion(1, 1);
    c.maxVertexShaderConst = 96;
    c.pixelShaderVersion = pixelShaderVersion(1, 3);
    c.maxPixelShaderValue = 8.0f;
    return c;
}

Result Direct3D::getDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const
{
    // A bad adapter or null pointer is an invalid call, while a valid request for another device
    // type is merely not available.
    if (adapter != 0 || !caps) return ErrInvalidCall;
    if (deviceType != DevTypeHal) return ErrNotAvailable;
    *caps = layerCaps();
    return Ok;
}

namespace
{
// The software GL driver allocates a frame's binned triangles and its buffers' storage as it
// draws and frees them when the frame is done. The C library by default maps large blocks
// afresh and gives a freed heap top back to the system, so each frame faulted the same memory
// in again (with 10,000 particles 25 ms of a 30 ms main thread). Blocks under 4 MiB come from
// the heap and up to 16 MiB of freed heap is kept for the next frame.
void keepFreedHeapForFrames()
{
#if defined(__GLIBC__)
    // The static's initialiser runs once per process, however many devices are created. mallopt()
    // returns 0 on failure, in which case the second setting is not tried; the result is not used
    // further.
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 4 << 20) != 0 && mallopt(M_TRIM_THRESHOLD, 16 << 20) != 0;
    (void)kept;
#endif
}
} // namespace

Result Direct3D::createDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t flags,
                              PresentParameters* parameters, Device** device)
{
    // The output is set to null before the other checks, so each later failure leaves the caller
    // with a null device.
    if (!device) return ErrInvalidCall;
    *device = nullptr;
    createErrorText().clear();
    if (adapter != 0 || !parameters)
    {
        createErrorText() = "bad adapter or no presentation parameters";
        return ErrInvalidCall;
    }
    if (deviceType != DevTypeHal)
    {
        createErrorText() = "only the hardware device type exists";
        return ErrNotAvailable;
    }
    // Done before the device makes its first allocations, so that they already follow the new
    // limits.
    keepFreedHeapForFrames();
    Device* d = new Device(this, window, flags);
    Result r = d->initialise(parameters);
    if (failed(r))
    {
        // The message belongs to the device and is copied out before release(), after which the
        // device must not be touched.
        createErrorText() = d->lastError();
        d->release();
        return r;
    }
    *device = d;
    return Ok;
}

} // namespace platform::d3d8
