// Device start-up, display modes, device reset and shutdown of the Direct3D 8 renderer.
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/VersionProbe.h"
#include "platform/win32/DisplayModes.h"

#include <chrono>
#include <thread>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Hooks that stand between the probes and the code that reads them. Each is tested before use, so
// an empty hook leaves the probed value as it is. Like the variables below, they are shared by the
// whole process, not held per renderer.
AdapterProbeFilters probeFilters;
IDeviceLossListener* lossListener = nullptr;
// Set by setDisplayMode(), setVSyncEnabled() and setNumBackbuffers() just before restoreDevice(),
// which then releases and resets in one call. When it is clear, restoreDevice() only releases and
// waits for the application.
bool resetRequested = false;
// Guards resetDevice() against re-entry: a nested call returns true at once without touching the
// device. Every way out of resetDevice() has to clear it, or later resets would silently do
// nothing.
bool resetInProgress = false;
// Extra wait after a lost device has been reset; 0 skips it.
u32 resetDelayMs = 300;
// A lost device is polled this many times (300 ms apart) before a reset gives up for now.
constexpr int MaxLostPolls = 100;

void sleepMs(u32 ms)
{
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

u32 behaviourFlag(DeviceBehaviourMode mode)
{
    switch (mode)
    {
    case DBMHardwareVertexProcessing:
        return d3d::CreateHardwareVertexProcessing;
    case DBMPureDevice:
        return d3d::CreatePureDevice;
    case DBMSoftwareVertexProcessing:
        return d3d::CreateSoftwareVertexProcessing;
    default:
        return d3d::CreateMixedVertexProcessing; // mixed, and anything that is no mode
    }
}

// Covers the three depth formats that setupPresentParameters() can choose; anything else becomes
// TF_Unknown.
u32 depthFormatOf(u32 d3dFormat)
{
    switch (d3dFormat)
    {
    case d3d::FmtD24S8:
        return TF_D24S8;
    case d3d::FmtD16:
        return TF_D16;
    case d3d::FmtD32:
        return TF_D32;
    default:
        return TF_Unknown;
    }
}
} // namespace

void setAdapterProbeFilters(const AdapterProbeFilters& filters)
{
    probeFilters = filters;
}

void setResetDelay(u32 ms)
{
    resetDelayMs = ms;
}

void setDeviceLossListener(IDeviceLossListener* listener)
{
    lossListener = listener;
}

IDeviceLossListener* getDeviceLossListener()
{
    return lossListener;
}

// This hook replaces the version probe altogether, whereas the identifier and caps hooks are
// handed the probed record and may edit it.
u32 getDXVersion()
{
    return probeFilters.dxVersion ? probeFilters.dxVersion() : d3d::getDXVersion();
}

// Vendor 4318 counts with any device id, vendor 4818 only with devices 24 and 25.
bool isNvidiaCard(const d3d::AdapterIdentifier& id)
{
    return id.vendorId == 4318 || (id.vendorId == 4818 && (id.deviceId == 24 || id.deviceId == 25));
}

int nvidiaFamily(const d3d::AdapterIdentifier& id)
{
    u32 d = id.deviceId;
    if (id.vendorId == 4818) return d >= 24 && d <= 25 ? 1 : 0;
    if (id.vendorId != 4318) return 0;
    struct Range
    {
        u32 first, last;
        int family;
    };
    // The ranges include both ends and do not overlap, so their order has no effect. Device 373
    // lies in 372 to 377 and gives 9, while 371 lies in no range and gives 0.
    static const Range ranges[] = {{32, 32, 2},   {40, 46, 3},   {256, 259, 4}, {272, 275, 5}, {336, 339, 6},
                                   {512, 515, 7}, {368, 370, 8}, {372, 377, 9}, {592, 595, 10}};
    for (const Range& r : ranges)
        if (d >= r.first && d <= r.last) return r.family;
    return 0;
}

// Asks the live device of the current renderer, so 0 means either an unlisted card or that no
// device exists yet. Only adapter 0 is looked at.
int atiFamily()
{
    IRenderer* renderer = getRenderer();
    d3d::Device* device = renderer ? renderer->getD3DDevice() : nullptr;
    if (!device) return 0;
    d3d::Direct3D* direct3d = nullptr;
    if (d3d::failed(device->getDirect3D(&direct3d)) || !direct3d) return 0;
    d3d::AdapterIdentifier id;
    direct3d->getAdapterIdentifier(0, 0, &id);
    // getDirect3D() adds a reference, which is given back here as soon as the identifier has been
    // read.
    direct3d->release();
    if (probeFilters.identifier) probeFilters.identifier(id);
    if (id.vendorId != 4098) return 0;
    u32 d = id.deviceId;
    if (d == 20825 || d == 20826) return 1;
    if (d >= 20804 && d <= 20807) return 2;
    if (d == 20823) return 3;
    if (d == 20812 || d == 20814 || d == 20815 || d == 16962) return 4;
    return 0;
}

// ---- start-up ----

bool PCDX8Renderer::init(const DisplayModeRecord* mode, IWindow* window)
{
    // While this is set, setVSyncEnabled() and setNumBackbuffers() change presentParameters only
    // and start no reset. Both ways out of init() clear it.
    initialising = true;
    bool result = true;
    windowHandle = window ? window->getHandle() : nullptr;

    if (!initDirect3D())
    {
        KV_LOG_ERROR << "Failed to init Direct3D.\n";
        shutdown();
        initialising = false;
        return false;
    }
    // Read once: shutdown() leaves caps in place, so a later init() uses them again.
    if (!caps) readCaps();
    // The order matters: the Windows list filled here is what buildAdapterModeTable() filters
    // against, and createDevice() looks its request up in that table. An empty Windows list is no
    // failure, since isModeAllowed() also lets some basic modes through without it.
    enumerateDisplaySettings(!getAllowAllRefreshRates());
    buildAdapterModeTable();
    if (!mode || !createDevice(*mode))
    {
        KV_LOG_ERROR << "Failed to create 3d device.";
        result = false;
    }
    if (result)
    {
        // The list has to exist before createBackAndDepthBuffer(), which makes its depth surface
        // through it and fails without it.
        delete textureList;
        textureList = new PCDX8TextureList(this);
    }
    if (result && !createBackAndDepthBuffer())
    {
        KV_LOG_ERROR << "Failed to create createBackAndDepthBuffer.";
        result = false;
    }
    if (result)
    {
        // Cannot be null here: a successful createDevice() has set currentMode to an index found
        // in the table.
        const DisplayModeRecord* current = getCurrentDisplayMode();
        setViewport(0, 0, current->width, current->height);
        setDepthRange(0.0f, 1.0f);
        createBlockClusters();
        if (programStore) programStore->release();
        programStore = new ShaderProgramStore(this);
        createTranslucencySorter();
    }
    // Failures after Direct3D came up all arrive here, so this one call undoes whichever parts
    // were built.
    if (!result) shutdown();
    initialising = false;
    return result;
}

// An old DirectX version is only logged. The method fails only when no Direct3D object can be
// created; the adapter loop logs and adjusts settings but does not stop the start-up.
bool PCDX8Renderer::initDirect3D()
{
    u32 version = getDXVersion();
    if (version < 0x801)
        KV_LOG_ERROR << formatString("Your version of DirectX is %X, you need at least DirectX8.1 ", version);

    // Version 220 is asked for first and 120 is the fallback; only when both give null does the
    // start-up end.
    direct3d = d3d::Direct3D::create(220);
    if (!direct3d) direct3d = d3d::Direct3D::create(120);
    if (!direct3d) return false;

    u32 adapters = direct3d->getAdapterCount();
    KV_LOG_PROGRESS << "Number of adapters:" << adapters;
    for (u32 i = 0; i < adapters; ++i)
    {
        d3d::AdapterIdentifier id;
        direct3d->getAdapterIdentifier(i, 0, &id);
        if (probeFilters.identifier) probeFilters.identifier(id);
        // The 64-bit driver version holds four 16-bit fields, highest first. For example
        // 0x0006000D000A1006 splits into product 6, version16 13, subVersion 10 and build 4102.
        u32 high = u32(id.driverVersion >> 32), low = u32(id.driverVersion);
        u32 product = high >> 16, version16 = high & 0xFFFF, subVersion = low >> 16, build = low & 0xFFFF;
        KV_LOG_PROGRESS << "Adapter:" << i;
        KV_LOG_PROGRESS << "Driver:" << id.driver;
        KV_LOG_PROGRESS << "Description:" << id.description;
        KV_LOG_PROGRESS << "Product:" << product << " Build:" << build;
        KV_LOG_PROGRESS << "DriverVersion:" << version16 << ":" << subVersion;
        KV_LOG_PROGRESS << "VendorId:" << id.vendorId << " DeviceId:" << id.deviceId
                        << " Revision:" << id.revision;

        if (isNvidiaCard(id))
        {
            // Compares only the lowest of the four fields, and a low value leads to a message, not
            // a refusal.
            if (build < 2100)
            {
                KV_LOG_PROGRESS
                    << "Your NVidia Graphic card's (" << id.description << ") driver version " << build
                    << " is fairly old, you might have performance issues or not be able to play Korvath";
                KV_LOG_PROGRESS
                    << "If you have an internet connection, please visit your graphics card vendor's "
                       "web site and download the latest driver for your operating system";
            }
            int family = nvidiaFamily(id);
            if (family == 9)
                KV_LOG_PROGRESS << "GeForce4 Go detected. Disabling hardware accelerated vertex shaders.";
            else if (family == 8)
                KV_LOG_PROGRESS << "GeForce4 MX detected. Disabling hardware accelerated vertex shaders.";
            // Device ids 368 to 370 and 372 to 377 end up here; the other families keep the
            // setting as it was.
            if (family == 8 || family == 9) setHWProgramableTransformEnabled(false);
        }

        d3d::Caps adapterCaps;
        direct3d->getDeviceCaps(i, d3d::DevTypeHal, &adapterCaps);
        if (probeFilters.caps) probeFilters.caps(adapterCaps);
        // Only a warning: createDevice() reads the same capability bit again for adapter 0 and
        // falls back to software vertex processing when it is missing.
        if (!(adapterCaps.devCaps & d3d::DevCapsHwTransformAndLight))
        {
            KV_LOG_PROGRESS << "Your Graphic card " << id.description
                            << " does not support Hardware Transform and Lighting (HTL)";
            KV_LOG_PROGRESS
                << "You might experinence very low performance and even crashes, Please note that "
                   "Korvath only officially supports cards that supports HTL";
        }
    }
    return true;
}

// Call it only while caps is null, as init() does, because the pointer is overwritten with a new
// allocation.
void PCDX8Renderer::readCaps()
{
    caps = new DeviceCaps;
    direct3d->getDeviceCaps(0, d3d::DevTypeHal, &caps->caps);
    if (probeFilters.caps) probeFilters.caps(caps->caps);
}

// Works on copies, so the caller's list stays unchanged. Order and duplicates are kept, and each
// kept mode is marked as full screen.
std::vector<DisplayModeRecord>
PCDX8Renderer::filterDisplaySettings(const std::vector<DisplayModeRecord>& modes, bool only60Hz)
{
    std::vector<DisplayModeRecord> kept;
    for (DisplayModeRecord m : modes)
    {
        if (m.bitsPerPixel != 16 && m.bitsPerPixel != 32) continue;
        // Windows reports 0 or 1 for the hardware's default rate, so these pass the 60 Hz filter
        // and are rewritten to 60 below. With the filter on, a 75 Hz mode is dropped and a mode
        // with rate 1 is kept as 60 Hz.
        if (only60Hz && m.refreshRate != 0 && m.refreshRate != 1 && m.refreshRate != 60) continue;
        if (m.refreshRate == 0 || m.refreshRate == 1) m.refreshRate = 60;
        m.windowed = 0;
        kept.push_back(m);
    }
    return kept;
}

// The hook, when set, supplies the raw list in place of Windows; either list then goes through the
// same filter. False means that nothing was left, which init() does not treat as an error.
bool PCDX8Renderer::enumerateDisplaySettings(bool only60Hz)
{
    std::vector<DisplayModeRecord> all;
    if (probeFilters.displaySettings)
    {
        probeFilters.displaySettings(all);
    }
    else
    {
        std::vector<platform::win32::DisplayMode> modes;
        platform::win32::enumerateDisplayModes(modes);
        for (const auto& m : modes)
            all.push_back(DisplayModeRecord{m.width, m.height, m.bitsPerPixel, m.refreshRate, 0});
    }
    windowsModes = filterDisplaySettings(all, only60Hz);
    return !windowsModes.empty();
}

// 0 stands for a format the renderer does not use as a display mode; buildAdapterModeTable() skips
// such modes.
u32 PCDX8Renderer::bitsOfFormat(u32 format)
{
    switch (format)
    {
    case d3d::FmtR8G8B8:
        return 24;
    case d3d::FmtA8R8G8B8:
    case d3d::FmtX8R8G8B8:
        return 32;
    case d3d::FmtR5G6B5:
    case d3d::FmtX4R4G4B4:
        return 16;
    default:
        return 0;
    }
}

// A mode passes in one of two ways: as a basic size at 60 Hz in a known format, or by matching a
// Windows mode in size, rate and depth. So 640x480 in R5G6B5 passes even with an empty list, but
// 1024x768 at 75 Hz in X8R8G8B8 needs a 32-bit Windows entry at 75 Hz.
bool PCDX8Renderer::isModeAllowed(const d3d::DisplayMode& mode,
                                  const std::vector<DisplayModeRecord>& windowsModes)
{
    // A rate of 0 is compared as 60, the same reading filterDisplaySettings() gives it, so both
    // lists speak of the same rate.
    u32 refresh = mode.refreshRate ? mode.refreshRate : 60;
    bool safeSize = (mode.width == 640 && mode.height == 480) || (mode.width == 800 && mode.height == 600);
    bool safeFormat = mode.format == d3d::FmtX8R8G8B8 || mode.format == d3d::FmtA8R8G8B8 ||
                      mode.format == d3d::FmtR5G6B5 || mode.format == d3d::FmtX4R4G4B4;
    if (safeSize && refresh == 60 && safeFormat) return true;
    u32 bits = bitsOfFormat(mode.format);
    for (const DisplayModeRecord& w : windowsModes)
        if (w.width == mode.width && w.height == mode.height && w.refreshRate == refresh &&
            w.bitsPerPixel == bits)
            return true;
    return false;
}

// Fills the table that currentMode and workingMode index into, so rebuilding it makes older
// indexes meaningless. Skipped modes leave no gap, hence a table index is not the adapter's own
// mode number.
bool PCDX8Renderer::buildAdapterModeTable()
{
    adapterModes.clear();
    u32 count = direct3d->getAdapterModeCount(0);
    for (u32 i = 0; i < count; ++i)
    {
        d3d::DisplayMode mode;
        if (d3d::failed(direct3d->enumAdapterModes(0, i, &mode))) continue;
        if (!isModeAllowed(mode, windowsModes)) continue;
        u32 bits = bitsOfFormat(mode.format);
        if (bits == 0) continue;
        adapterModes.push_back(DisplayModeRecord{mode.width, mode.height, bits, mode.refreshRate, 0});
    }
    return !adapterModes.empty();
}

// The first match wins, and a requested rate of 0 accepts any rate: 800x600 at 32 bits and rate 0
// takes the first such entry. The result is -1 when nothing matches.
i32 PCDX8Renderer::findDisplayMode(const DisplayModeRecord& request)
{
    for (size_t i = 0; i < adapterModes.size(); ++i)
    {
        DisplayModeRecord& m = adapterModes[i];
        if (m.width != request.width || m.height != request.height || m.bitsPerPixel != request.bitsPerPixel)
            continue;
        if (request.refreshRate != 0 && m.refreshRate != request.refreshRate) continue;
        // The lookup also writes to the table: windowed is not compared but copied into the entry,
        // which is where setupPresentParameters() reads it.
        m.windowed = request.windowed;
        return i32(i);
    }
    return -1;
}

// Null before a mode has been chosen and after shutdown(), which sets the index to -1 and empties
// the table.
const DisplayModeRecord* PCDX8Renderer::getCurrentDisplayMode()
{
    return currentMode >= 0 && size_t(currentMode) < adapterModes.size() ? &adapterModes[size_t(currentMode)]
                                                                         : nullptr;
}

// Points into the table itself, so the pointer holds only until the table is rebuilt or shutdown()
// clears it.
DisplayModeRecord* PCDX8Renderer::getDisplayModes()
{
    return adapterModes.empty() ? nullptr : adapterModes.data();
}

i32 PCDX8Renderer::getDisplayModeCount()
{
    return i32(adapterModes.size());
}

// The index must come from findDisplayMode(), as it is not checked here. Size, format and
// currentMode are already written when the depth search begins, so a false result does not leave
// the old parameters in place.
bool PCDX8Renderer::setupPresentParameters(i32 index)
{
    const DisplayModeRecord& entry = adapterModes[size_t(index)];
    d3d::PresentParameters& pp = presentParameters;
    pp.backBufferWidth = entry.width;
    pp.backBufferHeight = entry.height;
    pp.windowed = entry.windowed != 0;
    pp.enableAutoDepthStencil = true;
    if (pp.windowed)
    {
        KV_LOG_PROGRESS << "Windowed Mode";
        d3d::DisplayMode desktop;
        direct3d->getAdapterDisplayMode(0, &desktop);
        // In Direct3D 8 a windowed back buffer has to use the desktop's format, so the entry's bit
        // depth plays no part here. A window also requires a refresh rate of 0.
        pp.backBufferFormat = desktop.format;
        pp.fullScreenRefreshRateInHz = 0;
        pp.fullScreenPresentationInterval = d3d::PresentIntervalDefault; // the only one a window takes
    }
    else
    {
        KV_LOG_PROGRESS << "FullScreen Mode";
        // The table holds only depths of 16, 24 and 32, since buildAdapterModeTable() drops the
        // rest, so one of these three lines always applies.
        if (entry.bitsPerPixel == 16) pp.backBufferFormat = d3d::FmtR5G6B5;
        if (entry.bitsPerPixel == 24) pp.backBufferFormat = d3d::FmtR8G8B8;
        if (entry.bitsPerPixel == 32) pp.backBufferFormat = d3d::FmtX8R8G8B8;
        pp.fullScreenRefreshRateInHz = entry.refreshRate;
        // Each pass through here starts full screen without vsync, and the back buffer count below
        // goes back to 1, whatever was set before.
        pp.fullScreenPresentationInterval = d3d::PresentIntervalImmediate;
    }
    pp.deviceWindow = windowHandle;
    currentMode = index;
    pp.backBufferCount = 1;
    pp.swapEffect = d3d::SwapDiscard;

    struct Candidate
    {
        d3d::Format format;
        const char* text;
    };
    static const Candidate candidates[] = {{d3d::FmtD32, "32bit depth buffer"},
                                           {d3d::FmtD24S8, "24:8 bit depth buffer"},
                                           {d3d::FmtD16, "16bit depth buffer"}};
    // The first format the card accepts wins: a card that refuses D32 but takes D24S8 is never
    // asked about D16. The check depends on the back buffer format, which therefore has to be set
    // above.
    for (const Candidate& c : candidates)
    {
        if (direct3d->checkDeviceFormat(0, d3d::DevTypeHal, pp.backBufferFormat, d3d::UsageDepthStencil,
                                        d3d::RtypeSurface, c.format) != d3d::Ok)
            continue;
        KV_LOG_PROGRESS << c.text;
        pp.autoDepthStencilFormat = c.format;
        return true;
    }
    KV_LOG_ERROR << "no depthbuffer supported by the videocard";
    return false;
}

// Leaves device null after a failure, which is how createDevice() knows whether another attempt is
// needed. creationFlags keeps the flags of the latest attempt, successful or not.
bool PCDX8Renderer::tryCreateDevice(u32 flags)
{
    creationFlags = flags;
    d3d::Result r =
        direct3d->createDevice(0, d3d::DevTypeHal, windowHandle, flags, &presentParameters, &device);
    if (d3d::failed(r))
    {
        KV_LOG_PROGRESS << "CreateDevice(" << flags << ") failed: " << d3d::Direct3D::createError();
        device = nullptr;
        return false;
    }
    return true;
}

// Works down a ladder of attempts: a pure device, then mixed processing, then the plain behaviour
// flags, and last the same flags at the default refresh rate. Each later step runs only while no
// device exists.
bool PCDX8Renderer::createDevice(const DisplayModeRecord& request)
{
    i32 index = findDisplayMode(request);
    if (index < 0)
    {
        KV_LOG_ERROR << "Invalid videomode specified";
        return false;
    }
    setupPresentParameters(index);

    d3d::Caps adapterCaps;
    direct3d->getDeviceCaps(0, d3d::DevTypeHal, &adapterCaps);
    if (probeFilters.caps) probeFilters.caps(adapterCaps);
    vertexProcessing = (adapterCaps.devCaps & d3d::DevCapsHwTransformAndLight)
                           ? d3d::CreateHardwareVertexProcessing
                           : d3d::CreateSoftwareVertexProcessing;
    bool hardware = vertexProcessing == d3d::CreateHardwareVertexProcessing;

    if (supportsPureDevice())
    {
        u32 version = getVertexShaderVersion();
        bool validVersion =
            (version & caps->mVertexShaderVersion10) != 0 || (version & caps->mVertexShaderVersion11) != 0;
        u32 constants = getSupportedMaxVertexShaderConstants();
        KV_LOG_PROGRESS << "supports pure d3d device. validVersion:" << (validVersion ? 1 : 0)
                        << " getSupportedMaxVertexShaderConstants():" << constants
                        << " m_d3dCaps->mMinVertexShaderConstants:" << caps->mMinVertexShaderConstants;
        // When this test fails no attempt is made here; device stays null and the plain path
        // further down takes over.
        if (validVersion && constants >= caps->mMinVertexShaderConstants)
        {
            if (deviceBehaviour == DBMHardwareVertexProcessing || deviceBehaviour == DBMMixedVertexProcessing)
                deviceBehaviour = DBMPureDevice;
            // Direct3D accepts the pure flag only together with hardware vertex processing, so the
            // two are combined.
            u32 flags = hardware ? behaviourFlag(deviceBehaviour) | d3d::CreateHardwareVertexProcessing
                                 : vertexProcessing;
            if (!tryCreateDevice(flags))
            {
                KV_LOG_PROGRESS << "Could not create a pure device retry with mixed";
                // Storing the mode matters if the mixed attempt fails as well, because the next
                // step derives its flags from deviceBehaviour.
                deviceBehaviour = DBMMixedVertexProcessing;
                tryCreateDevice(d3d::CreateMixedVertexProcessing);
            }
        }
    }
    else
    {
        KV_LOG_PROGRESS << "doesn't supports pure d3d device.";
    }

    // Reached without a device when pure devices are not supported, when the shader check failed,
    // or when both attempts above failed.
    if (!device)
    {
        u32 flags = hardware ? behaviourFlag(deviceBehaviour) : vertexProcessing;
        // A refused full-screen rate, say 85 Hz, is tried once more as 0, which leaves the rate to
        // the driver. A window already has 0 and gets no second attempt.
        if (!tryCreateDevice(flags) && presentParameters.fullScreenRefreshRateInHz != 0 &&
            presentParameters.fullScreenRefreshRateInHz != 0x7FFFFFFF)
        {
            presentParameters.fullScreenRefreshRateInHz = 0;
            tryCreateDevice(flags);
        }
    }

    logPresentParameters();
    if (!device)
    {
        KV_LOG_ERROR << "3DDevice creation failed. Printing debug data.....";
        return false;
    }
    // Remembers what the device accepted, so that resetDevice() can go back to it when new
    // parameters are refused.
    workingParameters = presentParameters;
    workingMode = currentMode;
    hasWorkingParameters = true;
    return true;
}

void PCDX8Renderer::logPresentParameters()
{
    const d3d::PresentParameters& pp = presentParameters;
    KV_LOG_PROGRESS << "D3D Present parameters";
    KV_LOG_PROGRESS << "m_d3dpp.BackBufferWidth " << pp.backBufferWidth;
    KV_LOG_PROGRESS << "m_d3dpp.BackBufferHeight " << pp.backBufferHeight;
    KV_LOG_PROGRESS << "m_d3dpp.BackBufferFormat " << pp.backBufferFormat;
    KV_LOG_PROGRESS << "m_d3dpp.BackBufferCount " << pp.backBufferCount;
    KV_LOG_PROGRESS << "m_d3dpp.SwapEffect " << pp.swapEffect;
    KV_LOG_PROGRESS << "m_d3dpp.hDeviceWindow " << pp.deviceWindow;
    KV_LOG_PROGRESS << "m_d3dpp.Windowed " << (pp.windowed ? 1 : 0);
    KV_LOG_PROGRESS << "m_d3dpp.EnableAutoDepthStencil " << (pp.enableAutoDepthStencil ? 1 : 0);
    KV_LOG_PROGRESS << "m_d3dpp.AutoDepthStencilFormat " << pp.autoDepthStencilFormat;
    KV_LOG_PROGRESS << "m_d3dpp.Flags " << pp.flags;
    KV_LOG_PROGRESS << "m_d3dpp.FullScreen_RefreshRateInHz " << pp.fullScreenRefreshRateInHz;
    KV_LOG_PROGRESS << "m_d3dpp.FullScreen_PresentationInterval " << pp.fullScreenPresentationInterval;
}

// Runs at start-up and again after each successful reset, since the old surfaces do not survive
// one. The depth surface is wrapped by the texture list, so there is no success without that list.
bool PCDX8Renderer::createBackAndDepthBuffer()
{
    if (!device) return false;
    releaseBackBuffer();
    device->getBackBuffer(0, d3d::BackBufferMono, &backBuffer);
    d3d::Surface* depthSurface = nullptr;
    device->getDepthStencilSurface(&depthSurface);
    releaseDepthBuffer();
    if (!textureList)
    {
        // No wrapper will take the surface, so the reference that getDepthStencilSurface() added
        // is given back.
        if (depthSurface) depthSurface->release();
        return false;
    }
    depthBuffer = textureList->createDepthSurface(
        presentParameters.backBufferWidth, presentParameters.backBufferHeight,
        depthFormatOf(presentParameters.autoDepthStencilFormat), 0, 0, nullptr);
    depthTarget = depthBuffer;
    depthBuffer->setNativeSurface(depthSurface);
    // New surfaces have undefined contents, so both are cleared, depth to 1.0, the far end of the
    // range init() sets.
    clear(CF_Target | CF_Depth, 0, 1.0f, 0);
    return true;
}

void PCDX8Renderer::releaseBackBuffer()
{
    if (backBuffer) backBuffer->release();
    backBuffer = nullptr;
}

void PCDX8Renderer::releaseDepthBuffer()
{
    if (!depthBuffer) return;
    // Clears the target only when it is this buffer, so it never points at the released one; some
    // other depth target stays set.
    if (depthTarget == depthBuffer) depthTarget = nullptr;
    depthBuffer->release();
    depthBuffer = nullptr;
}

// The device holds references to whatever is bound to it, so textures, shaders, indices and
// streams are unbound before it is released. Setting a plain vertex format takes the place of any
// vertex shader.
void PCDX8Renderer::releaseDevice()
{
    if (!device) return;
    for (u32 stage = 0; stage < 8; ++stage)
        device->setTexture(stage, nullptr);
    device->setVertexShader(d3d::FvfXyz);
    device->setPixelShader(0);
    device->setIndices(nullptr, 0);
    device->setStreamSource(0, nullptr, 0);
    device->setStreamSource(1, nullptr, 0);
    // Has to come before the release, while the pointer still names a living device.
    forgetDevice(device);
    device->release();
    device = nullptr;
}

// Takes things down in reverse order of dependence: blocks are unbound before their clusters go,
// the depth buffer goes before the texture list that made it, and the device goes after its
// resources but before Direct3D itself.
bool PCDX8Renderer::shutdown()
{
    adapterModes.clear();
    currentMode = -1;
    applyStates();
    setVertexBlock(nullptr, 0);
    setVertexBlock(nullptr, 1);
    setIndexBlock(nullptr, 0);
    destroyTranslucencySorter();
    destroyBlockClusters();
    if (programStore)
    {
        programStore->shutdown();
        programStore->release();
        programStore = nullptr;
    }
    releaseDepthBuffer();
    delete textureList;
    textureList = nullptr;
    releaseBackBuffer();
    currentVertexBlock = nullptr;
    currentIndexBlock = nullptr;
    colorTarget = depthTarget = nullptr;
    releaseDevice();
    if (direct3d) direct3d->release();
    direct3d = nullptr;
    setSceneOpen(false);
    sceneNesting = 0;
    return true;
}

// ---- modes and reset ----

bool PCDX8Renderer::setDisplayMode(const DisplayModeRecord* request)
{
    // The result tells whether the mode is in the table; how the reset went is not part of it. The
    // lookup runs first, so an unknown mode leaves the current parameters alone.
    if (!request || !direct3d) return false;
    i32 index = findDisplayMode(*request);
    if (index < 0) return false;
    setupPresentParameters(index);
    resetRequested = true;
    restoreDevice();
    return true;
}

void PCDX8Renderer::setVSyncEnabled(bool on, bool)
{
    // A window accepts only the default interval, so the call has no effect there, nor before the
    // caps are read.
    if (presentParameters.windowed || !caps) return;
    u32& interval = presentParameters.fullScreenPresentationInterval;
    u32 offered = caps->caps.presentationIntervals;
    if (on)
    {
        // Leaves early when the card does not offer the interval or it is already set, which
        // spares a needless device reset.
        if (!(offered & d3d::PresentIntervalOne) || interval == d3d::PresentIntervalOne) return;
        interval = d3d::PresentIntervalOne;
    }
    else
    {
        if (!(offered & d3d::PresentIntervalImmediate) || interval == d3d::PresentIntervalImmediate) return;
        interval = d3d::PresentIntervalImmediate;
    }
    if (initialising) return;
    resetRequested = true;
    restoreDevice();
}

// Anything but the immediate interval counts as on, so a windowed device with its default interval
// reports true.
bool PCDX8Renderer::getVSyncEnabled()
{
    return presentParameters.fullScreenPresentationInterval != d3d::PresentIntervalImmediate;
}

// The count is not compared with the old one, so each call outside init() resets the device, even
// for the same value.
void PCDX8Renderer::setNumBackbuffers(u32 count)
{
    presentParameters.backBufferCount = count;
    if (initialising) return;
    resetRequested = true;
    restoreDevice();
}

u32 PCDX8Renderer::getNumBackbuffers()
{
    return presentParameters.backBufferCount;
}

// Has two uses. After a requested change it releases, resets and reopens the scene in one go.
// After a device loss it only releases, leaving the listener suspended until the application calls
// resetDevice(true).
bool PCDX8Renderer::restoreDevice()
{
    i32 nesting = sceneNesting;
    IDeviceLossListener* listener = lossListener;
    if (resetRequested)
    {
        if (listener) listener->setSuspended(true);
    }
    else if (listener && listener->isSuspended())
    {
        return false; // nothing to do until the application restores
    }
    if (nesting > 0)
    {
        // Forcing the count to 1 lets a single endScene() close the scene however deep it was
        // nested. With a nesting of 3, the scene is closed once here, reopened once after the
        // reset, and the count goes back to 3 so that the caller's remaining calls still balance.
        sceneNesting = 1;
        endScene();
    }
    if (!device) return false;
    if (listener) listener->setSuspended(true);
    // The release half has to run before the reset half, because Direct3D 8 refuses to reset a
    // device while resources in the default pool are alive.
    resetDevice(false);
    if (!resetRequested)
    {
        sceneNesting = 0;
        resetRequested = false;
        return true; // released until the application calls resetDevice(true)
    }
    bool reset = resetDevice(true);
    if (listener) listener->setSuspended(false);
    // Reopens the scene only on a device that was really reset; otherwise the nesting is not put
    // back.
    if (reset && nesting > 0)
    {
        beginScene();
        sceneNesting = nesting;
    }
    resetRequested = false;
    return true;
}

// One function for both halves of a reset: false lets go of what cannot survive it, true resets
// the device and rebuilds. The true half relies on the false half having run.
bool PCDX8Renderer::resetDevice(bool restore)
{
    if (resetInProgress) return true;
    if (!device) return false;
    resetInProgress = true;
    if (!restore)
    {
        applyStates();
        setIndexBlock(nullptr, 0);
        if (textureList) textureList->releaseDefaultPoolTextures();
        for (u32 stage = 0; stage < 8; ++stage)
            device->setTexture(stage, nullptr);
        device->setVertexShader(d3d::FvfXyz);
        device->setPixelShader(0);
        device->setIndices(nullptr, 0);
        setVertexBlock(nullptr, 0);
        setVertexBlock(nullptr, 1);
        // Dynamic buffers go once nothing binds them any more.
        if (blockClusters) blockClusters->validateAll(false);
        // The references to the back buffer and depth surface also block a reset, so they go with
        // the rest.
        releaseBackBuffer();
        releaseDepthBuffer();
        resetInProgress = false;
        return true;
    }

    d3d::Result r = device->reset(&presentParameters);
    // The settle time after a reset is for a device that came back from being lost; a live
    // device (a mode change, the start) is ready when its reset returns.
    bool wasLost = r == d3d::ErrDeviceLost;
    int failures = 0;
    int polls = 0;
    bool triedPrevious = false;
    // Ends in one of three ways: a reset works, the device refuses the parameters with no fallback
    // left, or it is still lost after the polling.
    while (d3d::failed(r))
    {
        if (r == d3d::ErrNotAvailable && presentParameters.autoDepthStencilFormat == d3d::FmtD24S8)
        {
            presentParameters.autoDepthStencilFormat = d3d::FmtD16;
            // The guard must be cleared before the recursive call, or that call would return true
            // without resetting anything.
            resetInProgress = false;
            return resetDevice(true);
        }
        if (r != d3d::ErrDeviceLost) KV_LOG_ERROR << "Direct3D error:" << i32(r);
        // The count makes this message appear once per call, at the second failure, however many
        // more follow.
        if (++failures == 2) KV_LOG_ERROR << "can't reinitialize D3D device!";

        d3d::Result level = device->testCooperativeLevel();
        if (level == d3d::Ok)
        {
            // The device is fine: the parameters were refused. Go back to the last ones that worked.
            if (triedPrevious || !hasWorkingParameters) break;
            triedPrevious = true;
            KV_LOG_ERROR << "The device refused the new presentation parameters; keeping the previous ones";
            presentParameters = workingParameters;
            // The mode index goes back together with the parameters, so that
            // getCurrentDisplayMode() describes what is being set.
            currentMode = workingMode;
            r = device->reset(&presentParameters);
            continue;
        }
        // The first reset may fail with some other code although the device is lost, so the settle
        // time is decided from this answer too.
        if (level == d3d::ErrDeviceLost) wasLost = true;
        // The count carries over from one pass of the outer loop to the next, so this call waits
        // at most 100 times 300 ms, or 30 seconds, even if the device is lost repeatedly.
        while (level == d3d::ErrDeviceLost && polls < MaxLostPolls)
        {
            ++polls;
            sleepMs(300);
            level = device->testCooperativeLevel();
        }
        if (level == d3d::ErrDeviceLost) break; // still lost: the application tries again later
        // Any answer other than lost or fine gets a new reset attempt, as when the device is back
        // but still waits to be reset.
        r = device->reset(&presentParameters);
    }
    if (d3d::failed(r))
    {
        resetInProgress = false;
        return false;
    }
    if (wasLost) sleepMs(resetDelayMs);
    workingParameters = presentParameters;
    workingMode = currentMode;
    hasWorkingParameters = true;
    // A reset drops the surfaces and puts all device states back to their defaults, so the
    // surfaces come first, then the states, then the block contents.
    createBackAndDepthBuffer();
    initStates(this);
    if (blockClusters) blockClusters->validateAll(true);
    resetInProgress = false;
    return true;
}
} // namespace vesk::tyr3::rend
