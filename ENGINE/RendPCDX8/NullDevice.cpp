// The null renderer: no device, no window, no drawing; blocks and settings only.
#include "ENGINE/RendPCDX8/NullDevice.h"
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"

#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "io/FileManager.h"
#include "io/Stream.h"

namespace vesk::tyr3::rend
{
namespace
{
// Constructed during static initialisation, which is what enters the class in the renderer's
// registry.
ClassLink nullDeviceLink(rendererClasses(), CLSID_NullDevice, "vesk.tyr3.rend.Renderer.NullDevice",
                         &createClass<NullDevice>);

const std::string AllocationDataFile = "allocationdata.dat";
} // namespace

NullDevice::NullDevice() = default;

// Repeats the teardown for a device dropped without an explicit shutdown; after one, the pointers
// are already null and nothing happens twice.
NullDevice::~NullDevice()
{
    shutdown();
}

u32 NullDevice::addRef()
{
    return ++refCount;
}

u32 NullDevice::release()
{
    // The count is copied first because the member no longer exists after the delete.
    const u32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

IBase* NullDevice::queryInterface(u32 id)
{
    switch (id)
    {
    case IBase::IID:
    case IID_IRenderer:
    case IID_IRendererInternal:
    case IID_NullDevice:
        return static_cast<IRenderer*>(this);
    case IID_IRendererStatistics:
        // The statistics object is part of the device, so this pointer must not outlive it.
        return &statistics;
    default:
        return nullptr;
    }
}

// Needs neither a mode nor a window: the mode is ignored and a null window leaves a null handle.
// The viewport and depth range get fixed starting values.
bool NullDevice::init(const DisplayModeRecord*, IWindow* window)
{
    initialising = true;
    windowHandle = window ? window->getHandle() : nullptr;
    setViewport(0, 0, 800, 600);
    setDepthRange(0.0f, 1.0f);
    // Created only when absent, so a second init without a shutdown keeps the existing clusters
    // and programs.
    if (!blockClusters) blockClusters = new BlockClusterManager(this);
    // No device: the store's programs carry handle 0.
    if (!programStore) programStore = new ShaderProgramStore(this);
    initialising = false;
    return true;
}

bool NullDevice::shutdown()
{
    // The program store and the cluster manager were both given a pointer to this device, so both
    // have to go before it does. The store is reference-counted and is shut down explicitly, since
    // release alone destroys it only when no one else holds it.
    if (programStore)
    {
        programStore->shutdown();
        programStore->release();
        programStore = nullptr;
    }
    delete blockClusters;
    // Null marks the device as not initialised: from here on the create methods return null and
    // the cluster calls do nothing, until init runs again.
    blockClusters = nullptr;
    depthSurface = nullptr;
    colorTarget = nullptr;
    return true;
}

void NullDevice::beginBlockCluster(const std::string& name, u32 staticVertexBytes, u32 staticIndexBytes,
                                   const std::string& resourceName)
{
    if (blockClusters)
        blockClusters->beginBlockCluster(name, staticVertexBytes, staticIndexBytes, resourceName);
}

i32 NullDevice::endBlockCluster()
{
    return blockClusters ? blockClusters->endBlockCluster() : 0;
}

VertexBlock* NullDevice::createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount)
{
    return blockClusters ? blockClusters->createVertexBlock(flags, vertexFormat, vertexCount) : nullptr;
}

IndexBlock* NullDevice::createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount)
{
    return blockClusters ? blockClusters->createIndexBlock(flags, indexFormat, indexCount) : nullptr;
}

IVertexShaderProgram* NullDevice::createVertexShader(const std::string& name, const std::vector<u32>& formats)
{
    return programStore ? programStore->createVertexShader(name, formats) : nullptr;
}

IPixelShaderProgram* NullDevice::createPixelShader(const std::string& name)
{
    return programStore ? programStore->createPixelShader(name) : nullptr;
}

const DisplayModeRecord* NullDevice::getCurrentDisplayMode()
{
    // One shared record instead of null, so callers can read the fields without a check. Being
    // static, it outlives the device.
    static const DisplayModeRecord none{};
    return &none;
}

void NullDevice::setViewport(u32 x, u32 y, u32 width, u32 height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void NullDevice::getViewport(u32* x, u32* y, u32* width, u32* height)
{
    if (x) *x = viewport[0];
    if (y) *y = viewport[1];
    if (width) *width = viewport[2];
    if (height) *height = viewport[3];
}

void NullDevice::setDepthRange(float nearValue, float farValue)
{
    depthNear = nearValue;
    depthFar = farValue;
}

void NullDevice::getDepthRange(float* first, float* second)
{
    // The far value comes out first: after init, which sets 0.0 and 1.0, first receives 1.0 and
    // second 0.0.
    if (first) *first = depthFar;
    if (second) *second = depthNear;
}

void NullDevice::getRenderTarget(ITexture** color, ITexture** depth)
{
    // The pointers are handed out without an added reference, and either argument may be null.
    if (color) *color = colorTarget;
    if (depth) *depth = depthSurface;
}

void NullDevice::present()
{
    // Nothing is shown; the call only marks the end of a frame, so the counters cover the time
    // since the previous present.
    for (u32& counter : statistics.counters)
        counter = 0;
}

void NullDevice::setGlobalLodPercent(float percent)
{
    PCDX8Renderer::storeLodPercent(percent, globalLodPercent);
}

void NullDevice::beginGlobalCluster(const std::string& name)
{
    globalClusterName = name;
    // Cleared before the early returns below, so without a file manager or a readable file the
    // values are 0 and not those of the previous cluster.
    globalClusterValues[0] = globalClusterValues[1] = 0;
    io::FileManager* files = io::fileManager();
    if (!files) return;
    const std::string directory = io::mainConsole ? io::mainConsole->getWorkingPath() : std::string();
    // Joined as is: the working path has to bring its own trailing separator.
    const std::string path = directory + AllocationDataFile;
    if (!files->exists(path)) return;
    io::Stream* stream = files->open(path, io::OpenExisting, io::Read, 0);
    if (!stream) return;
    // Read into locals and stored only when both reads succeed, so a file of 4 bytes does not
    // leave a first value paired with a 0.
    u32 first = 0, second = 0;
    // A short file leaves both values at 0.
    if (io::streamReadU32Exact(stream, &first) && io::streamReadU32Exact(stream, &second))
    {
        globalClusterValues[0] = first;
        globalClusterValues[1] = second;
    }
    else
        KV_LOG_AT(LogWarning) << "Short file " << path;
    // Reached after a short read too, so the stream is released on both paths.
    stream->release();
}

void NullDevice::endGlobalCluster()
{
    globalClusterName.clear();
    globalClusterValues[0] = globalClusterValues[1] = 0;
}

u32 NullDevice::getBackBufferFormat()
{
    return PCDX8Renderer::backBufferTextureFormat(backBufferFormat);
}

u32 NullDevice::toD3DPrimitiveType(u32 type)
{
    // Types 2 to 6 pass unchanged and anything else becomes 1, so 4 stays 4 while 0 and 7 both
    // give 1; the result is always within 1 to 6.
    return type >= 2 && type <= 6 ? type : 1;
}

u32 NullDevice::Statistics::getClusterCounter(u32 index)
{
    // The manager exists only between init and shutdown; outside that time every counter reads 0.
    return owner.blockClusters ? owner.blockClusters->getCounter(index) : 0;
}

u32 NullDevice::Statistics::getBackBufferMemory()
{
    const DisplayModeRecord* mode = owner.getCurrentDisplayMode();
    // Counts one buffer more than the number of back buffers, and divides by 8 last to turn bits
    // into bytes. For one back buffer at 640x480 and 32 bits the formula gives 2 * 640 * 480 * 32
    // / 8 = 2457600.
    return (owner.getNumBackbuffers() + 1) * mode->width * mode->height * mode->bitsPerPixel / 8;
}
} // namespace vesk::tyr3::rend
