// The Direct3D 8 renderer: identity, settings, capabilities and the draw side.
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"
#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/PCDX8VolumeTexture.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "foundation/Log.h"
#include "platform/d3d8/D3DX.h"
#include "platform/d3d8/Device.h"

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// A plain pointer without a reference: the constructor sets it, so the renderer made last is the
// one dx8Renderer() returns.
PCDX8Renderer* theRenderer = nullptr;

IBase* createPCDX8Renderer(u32 interfaceId, IBase* outer)
{
    return createClass<PCDX8Renderer>(interfaceId, outer);
}
// Ties the class id and name to the factory above, so the registry can make this renderer without
// its callers knowing the type.
ClassLink rendererLink(rendererClasses(), CLSID_PCDX8Renderer, "vesk.tyr3.rend.Renderer.PC.DirectX8",
                       &createPCDX8Renderer);

// The Direct3D type of an engine type for the draws; 0 for a type no draw knows.
u32 drawType(u32 type)
{
    // Types 0, 7 and 8 all draw as triangle lists. Types 1 to 6 already have the Direct3D values,
    // point list to triangle fan, and pass through unchanged.
    if (type == 0 || type == 7 || type == 8) return d3d::PtTriangleList;
    if (type >= 1 && type <= 6) return type;
    return 0;
}

// Primitives made of n elements; never below 0.
u32 derivedCount(u32 type, u32 n, bool indexed)
{
    // For 12 elements: 6 lines in a list, 11 in a strip, 4 triangles in a list, 10 in a strip or
    // fan. Leftover elements are ignored, so 11 make 3 listed triangles. The guards on strips and
    // fans matter because n is unsigned: 0 - 1 would become 4294967295.
    switch (type)
    {
    case d3d::PtPointList:
        // Direct3D 8 has no indexed point lists, so the count is 0.
        return indexed ? 0 : n;
    case d3d::PtLineList:
        return n / 2;
    case d3d::PtLineStrip:
        return n >= 1 ? n - 1 : 0;
    case d3d::PtTriangleList:
        return n / 3;
    case d3d::PtTriangleStrip:
    case d3d::PtTriangleFan:
        return n >= 2 ? n - 2 : 0;
    default:
        return 0;
    }
}
} // namespace

PCDX8Renderer* dx8Renderer()
{
    return theRenderer;
}

PCDX8Renderer::PCDX8Renderer()
{
    theRenderer = this;
}

PCDX8Renderer::~PCDX8Renderer()
{
    // The owner should have shut the device down; a renderer never leaves it behind.
    if (device || direct3d) shutdown();
    // Freed after shutdown(), which may still want the capabilities.
    if (caps) delete caps;
    // A renderer made later may have taken the pointer over; its registration must survive.
    if (theRenderer == this) theRenderer = nullptr;
}

u32 PCDX8Renderer::addRef()
{
    return ++refCount;
}

u32 PCDX8Renderer::release()
{
    // Kept in a local because the member is gone after the delete.
    u32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

IBase* PCDX8Renderer::queryInterface(u32 id)
{
    switch (id)
    {
    case IBase::IID:
    case IID_IRenderer:
    case IID_IRendererInternal:
    case IID_PCDX8Renderer:
        // One fixed path through IRenderer, so the four ids give the same pointer. No reference is
        // added: callers of queryInterface() here must not release the result.
        return static_cast<IRenderer*>(this);
    case IID_IRendererStatistics:
        // A member with its own interface, so its address differs from the renderer's.
        return &statistics;
    default:
        return nullptr;
    }
}

u32 PCDX8Renderer::Statistics::getBackBufferMemory()
{
    const DisplayModeRecord* mode = owner.getCurrentDisplayMode();
    // Counts a single buffer: 1024 by 768 at 32 bits is 3145728 bytes. No current mode gives 0.
    return mode ? mode->width * mode->height * (mode->bitsPerPixel / 8) : 0;
}

// ---- shader programs: the program store's ----

IVertexShaderProgram* PCDX8Renderer::createVertexShader(const std::string& name,
                                                        const std::vector<u32>& formats)
{
    // Without a store, before it is made or after it is gone, the result is null and not an error.
    return programStore ? programStore->createVertexShader(name, formats) : nullptr;
}
IPixelShaderProgram* PCDX8Renderer::createPixelShader(const std::string& name)
{
    return programStore ? programStore->createPixelShader(name) : nullptr;
}
// ---- textures: the texture list's ----

ITexture* PCDX8Renderer::createTextureFromCache(io::Stream* stream, const std::string& name)
{
    // The stream is passed on as a reference, so it has to be tested here.
    return textureList && stream ? textureList->createTextureFromCache(*stream, name) : nullptr;
}
ITexture* PCDX8Renderer::createDepthSurface(u32 width, u32 height, u32 format, u32 multiSampleMode, u32 flags,
                                            ITexture* existing)
{
    if (!textureList) return nullptr;
    // The cast turns a texture of another kind into null, which the list then sees as no existing
    // surface.
    return textureList->createDepthSurface(width, height, format, multiSampleMode, flags,
                                           dynamic_cast<PCDX8DepthSurface*>(existing));
}
ITexture* PCDX8Renderer::createTexture(u32 width, u32 height, u32 levels, u32 format, u32 flags,
                                       const std::string& name, ITexture* existing)
{
    if (!textureList) return nullptr;
    return textureList->createTexture(width, height, levels, format, flags, name,
                                      dynamic_cast<PCDX8Texture2D*>(existing));
}
ITexture* PCDX8Renderer::createVolumeTexture(u32 width, u32 height, u32 depth, u32 levels, u32 format,
                                             u32 flags, const std::string& name)
{
    return textureList ? textureList->createVolumeTexture(width, height, depth, levels, format, flags, name)
                       : nullptr;
}
ITexture* PCDX8Renderer::createCubeTexture(u32 size, u32 levels, u32 format, u32 flags,
                                           const std::string& name)
{
    return textureList ? textureList->createCubeTexture(size, levels, format, flags, name) : nullptr;
}
void PCDX8Renderer::preloadTexture(ITexture* texture)
{
    if (textureList) textureList->preloadTexture(texture);
}
bool PCDX8Renderer::isTextureFormatSupported(u32 format)
{
    return textureList && textureList->isTextureFormatSupported(format);
}
ITexture* PCDX8Renderer::createBackBufferImage(u32 width, u32 height, u32, u32 formatFlags)
{
    const u32 format = getBackBufferFormat();
    // All three are needed: the list to make the texture, the back buffer as source, and a format
    // usable with these flags.
    if (!textureList || !backBuffer || !textureList->isTextureFormatUsable(format, formatFlags))
        return nullptr;
    PCDX8Texture2D* image =
        textureList->createTexture(width, height, 1, format, TexFlagRenderTarget, {}, nullptr);
    if (!image) return nullptr;
    // getSurface() returns a counted reference, hence the release below. If there is no surface,
    // the texture is still returned, without the picture.
    if (d3d::Surface* surface = image->getSurface(0))
    {
        // Null rectangles mean the whole of both surfaces, so D3DX scales the back buffer to the
        // requested size. The last argument is the colour key: opaque black pixels come out
        // transparent.
        d3d::loadSurfaceFromSurface(surface, nullptr, nullptr, backBuffer, nullptr, nullptr,
                                    d3d::D3dxFilterDefault, 0xFF000000u);
        surface->release();
    }
    return image;
}
u32 PCDX8Renderer::Statistics::getTextureCount()
{
    // The list's totals are static and would still answer without a list, so the owner's pointer
    // decides whether they count.
    return owner.textureList ? PCDX8TextureList::getTextureCount() : 0;
}
u32 PCDX8Renderer::Statistics::getTextureMemory()
{
    return owner.textureList ? PCDX8TextureList::getTextureMemory() : 0;
}
// ---- translucent items: the sorter's ----

namespace
{
void addSorted(TranslucencySorter* sorter, TranslucentItem* item, u32 kind, float farDistance, float key)
{
    // Without a sorter the item is dropped silently.
    if (sorter) sorter->addOfKind(item, kind, farDistance, key);
}
} // namespace

void PCDX8Renderer::addTranslucent(TranslucentItem* item, float farDistance, float key)
{
    // Only this kind passes the caller's sort key; the two lists below use a fixed -1.
    addSorted(translucencySorter, item, TranslucentParticle, farDistance, key);
}
void PCDX8Renderer::addTranslucentToList1(TranslucentItem* item, float farDistance)
{
    addSorted(translucencySorter, item, TranslucentKind1, farDistance, -1.0f);
}
void PCDX8Renderer::addTranslucentToList2(TranslucentItem* item, float farDistance)
{
    addSorted(translucencySorter, item, TranslucentKind2, farDistance, -1.0f);
}
void PCDX8Renderer::drawTranslucents(IRenderView* view)
{
    if (translucencySorter) translucencySorter->drawAll(view);
}

ITexture* PCDX8Renderer::getDepthBuffer()
{
    // Returned without an added reference: the caller must not release it.
    return depthBuffer;
}

// ---- viewport and settings ----

void PCDX8Renderer::setViewport(u32 x, u32 y, u32 width, u32 height)
{
    viewport.x = x;
    viewport.y = y;
    viewport.width = width;
    viewport.height = height;
    // The values are stored even without a device. Direct3D takes position, size and depth range
    // in one structure, so this call sends the stored depth range again and does not disturb it.
    if (device) device->setViewport(&viewport);
}

void PCDX8Renderer::getViewport(u32* x, u32* y, u32* width, u32* height)
{
    // Each output is optional; pass null for a value that is not wanted.
    if (x) *x = viewport.x;
    if (y) *y = viewport.y;
    if (width) *width = viewport.width;
    if (height) *height = viewport.height;
}

void PCDX8Renderer::setDepthRange(float nearValue, float farValue)
{
    viewport.minZ = nearValue;
    viewport.maxZ = farValue;
    // Sends the whole viewport, so the rectangle set earlier stays in force.
    if (device) device->setViewport(&viewport);
}

void PCDX8Renderer::getDepthRange(float* first, float* second)
{
    // The far value comes out first: after setDepthRange(0, 1) this gives 1, then 0.
    if (first) *first = viewport.maxZ;
    if (second) *second = viewport.minZ;
}

void PCDX8Renderer::enableCenteredMultiSampling(bool on)
{
    centeredMultiSampling = on;
    // Inverted on purpose of the state's meaning: with antialiasing off, Direct3D takes all
    // samples of a pixel from its centre.
    if (device) device->setRenderState(d3d::RsMultiSampleAntialias, on ? 0 : 1);
}

void PCDX8Renderer::setGlobalLodPercent(float percent)
{
    storeLodPercent(percent, globalLodPercent);
}

void PCDX8Renderer::storeLodPercent(float percent, float& stored)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // A rejected value leaves the stored one unchanged.
    if (!(percent >= 0.0f && percent <= 1.0f))
    {
        KV_LOG_ERROR << "Cannot set lod percent above 1 or below 0";
        return;
    }
    stored = percent;
}

// ---- capabilities ----

namespace
{
bool hasBit(const DeviceCaps* caps, u32 d3d::Caps::*field, u32 bit)
{
    // The member pointer picks which capability word to test. Without capabilities each flag reads
    // as false.
    return caps && (caps->caps.*field & bit) != 0;
}
} // namespace

bool PCDX8Renderer::hasHardwareTransformAndLight()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsHwTransformAndLight);
}
bool PCDX8Renderer::supportsNPatches()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsNPatches);
}
bool PCDX8Renderer::supportsPureDevice()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsPureDevice);
}
bool PCDX8Renderer::supportsQuinticRTPatches()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsQuinticRtPatches);
}
bool PCDX8Renderer::supportsRTPatches()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsRtPatches);
}
bool PCDX8Renderer::supportsNonLocalVideoMemoryTextures()
{
    return hasBit(caps, &d3d::Caps::devCaps, d3d::DevCapsTextureNonLocalVidMem);
}
bool PCDX8Renderer::supportsCubeMaps()
{
    return hasBit(caps, &d3d::Caps::textureCaps, d3d::PTextureCapsCubeMap);
}
bool PCDX8Renderer::supportsMipCubeMaps()
{
    return hasBit(caps, &d3d::Caps::textureCaps, d3d::PTextureCapsMipCubeMap);
}
bool PCDX8Renderer::supportsVolumeMaps()
{
    return hasBit(caps, &d3d::Caps::textureCaps, d3d::PTextureCapsVolumeMap);
}
u32 PCDX8Renderer::getMaxTextureBlendStages()
{
    // The numeric limits answer 0 without capabilities, so callers must not divide by them
    // unchecked.
    return caps ? caps->caps.maxTextureBlendStages : 0;
}
bool PCDX8Renderer::supportsDirectionalLights()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsDirectionalLights);
}
bool PCDX8Renderer::supportsLocalViewer()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsLocalViewer);
}
bool PCDX8Renderer::supportsMaterialSource7()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsMaterialSource7);
}
bool PCDX8Renderer::supportsPositionalLights()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsPositionalLights);
}
bool PCDX8Renderer::supportsTexGen()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsTexGen);
}
bool PCDX8Renderer::supportsTweening()
{
    return hasBit(caps, &d3d::Caps::vertexProcessingCaps, d3d::VtxPCapsTweening);
}
float PCDX8Renderer::getMaxPointSize()
{
    return caps ? caps->caps.maxPointSize : 0.0f;
}
u32 PCDX8Renderer::getVertexShaderVersion()
{
    if (!hwProgramableTransform || !caps) return 0;
    // Direct3D 8 version words carry a marker in the upper half; the shift drops it and moves the
    // version up. 0xFFFE0101, version 1.1, becomes 0x01010000. Compare results only with numbers
    // in that shifted form.
    return caps->caps.vertexShaderVersion << 16;
}
u32 PCDX8Renderer::getSupportedMaxVertexShaderConstants()
{
    return caps ? caps->caps.maxVertexShaderConst : 0;
}
u32 PCDX8Renderer::getPixelShaderVersion()
{
    // Same form as above: 0xFFFF0104, version 1.4, becomes 0x01040000. The programmable transform
    // switch does not affect it.
    return caps ? caps->caps.pixelShaderVersion << 16 : 0;
}

// ---- conversions and counters ----

u32 PCDX8Renderer::getBackBufferFormat()
{
    // Follows the present parameters, so the answer changes when those do.
    return backBufferTextureFormat(presentParameters.backBufferFormat);
}

u32 PCDX8Renderer::backBufferTextureFormat(u32 d3dFormat)
{
    switch (d3dFormat)
    {
    case d3d::FmtR8G8B8:
        return TF_RGB_888;
    case d3d::FmtA8R8G8B8:
        return TF_ARGB_8888;
    case d3d::FmtX8R8G8B8:
        return TF_XRGB_8888;
    case d3d::FmtA4R4G4B4:
        return TF_ARGB_4444;
    case d3d::FmtA1R5G5B5:
        return TF_ARGB_1555;
    case d3d::FmtR5G6B5:
        return TF_RGB_565;
    case d3d::FmtX1R5G5B5:
        return TF_RGB_555;
    default:
        // Formats without an engine equivalent give TF_Unknown, which callers must be ready for.
        return TF_Unknown;
    }
}

u32 PCDX8Renderer::toD3DPrimitiveType(u32 type)
{
    // Not interchangeable with drawType(): 0, 7 and 8 give a point list here but a triangle list
    // there, and an unknown type gives a point list instead of 0.
    return type >= 2 && type <= 6 ? type : d3d::PtPointList;
}

u32 PCDX8Renderer::convertClearFlags(u32 flags)
{
    // Keeps the three Direct3D clear bits and strips others, so an engine flag cannot reach the
    // device.
    return flags & (d3d::ClearTarget | d3d::ClearZBuffer | d3d::ClearStencil);
}

void PCDX8Renderer::addTextureMemoryUsed(u32 bytes)
{
    statistics.counters[3] += bytes;
}

void PCDX8Renderer::countTextureChange()
{
    statistics.counters[4] += 1;
}

void PCDX8Renderer::countDraw(u32 primitives)
{
    // Called only after the device accepted a draw, so skipped and failed draws do not show in the
    // statistics.
    statistics.counters[0] += 1;
    statistics.counters[1] += primitives;
}

// ---- scenes ----

void PCDX8Renderer::beginScene()
{
    if (!device) return;
    // A lost device is restored instead of opening a scene. The nesting count is not raised, so
    // the draws that follow return early and the matching endScene() does nothing.
    if (device->testCooperativeLevel() == d3d::ErrDeviceLost)
    {
        restoreDevice();
        return;
    }
    // Only the outermost call opens the device scene; an inner one just raises the count.
    if (++sceneNesting != 1) return;
    if (d3d::succeeded(device->beginScene()))
        setSceneOpen(true);
    else
        sceneNesting = 0;
}

void PCDX8Renderer::endScene()
{
    // Ignores a call without an open scene, which is also what follows a failed beginScene().
    if (sceneNesting <= 0) return;
    if (--sceneNesting > 0) return;
    sceneNesting = 0;
    // Counts outermost scenes and not presents: two separate scenes before one present() advance
    // it by 2.
    ++frameNumber;
    if (device) device->endScene();
    setSceneOpen(false);
}

void PCDX8Renderer::present()
{
    if (device && device->present() == d3d::ErrDeviceLost) restoreDevice();
    // Cleared after the present, even without a device, so the counters must be read before this
    // call to describe the frame.
    for (u32& counter : statistics.counters)
        counter = 0;
}

void PCDX8Renderer::clear(u32 flags, u32 color, float depth, u32 stencil)
{
    // A count of 0 with null rectangles clears the whole viewport area.
    if (device) device->clear(0, nullptr, convertClearFlags(flags), color, depth, stencil);
}

namespace
{
// Level 0 of a texture, or the fallback (with a reference either way).
d3d::Surface* surfaceOf(ITexture* texture, d3d::Surface* fallback)
{
    if (!texture)
    {
        // The extra reference lets callers release the result in the same way, whether it came
        // from a texture or is the fallback.
        if (fallback) fallback->addRef();
        return fallback;
    }
    INativeTexture2D* native = queryInterfaceAs<INativeTexture2D>(texture);
    // A texture that is not a 2D one gives null, not the fallback.
    return native ? native->getSurface(0) : nullptr;
}
} // namespace

void PCDX8Renderer::setRenderTarget(ITexture* color, ITexture* depth)
{
    // Recorded without references and even without a device: the caller must keep both textures
    // alive while they are the target.
    colorTarget = color;
    depthTarget = depth;
    if (!device) return;
    // A null colour target means the back buffer. Depth has no such fallback: null leaves the
    // device without a depth surface.
    d3d::Surface* colorSurface = surfaceOf(color, backBuffer);
    d3d::Surface* depthSurface = nullptr;
    if (INativeDepthSurface* source = queryInterfaceAs<INativeDepthSurface>(depth))
        depthSurface = source->getNativeSurface();
    // getNativeSurface() adds no reference, so one is taken here to balance the release after the
    // device has taken its own.
    if (depthSurface) depthSurface->addRef();
    device->setRenderTarget(colorSurface, depthSurface);
    if (colorSurface) colorSurface->release();
    if (depthSurface) depthSurface->release();
}

void PCDX8Renderer::getRenderTarget(ITexture** color, ITexture** depth)
{
    // Gives back the pointers as they were set, without references; a null colour stands for the
    // back buffer.
    if (color) *color = colorTarget;
    if (depth) *depth = depthTarget;
}

bool PCDX8Renderer::validateDevice(u32& passes)
{
    return device && d3d::succeeded(device->validateDevice(&passes));
}

bool PCDX8Renderer::copyTexture(u32, u32, ITexture* source, ITexture* destination)
{
    if (!device) return true;
    // Null on either side stands for the back buffer, so this can copy from the screen or to it.
    d3d::Surface* from = surfaceOf(source, backBuffer);
    d3d::Surface* to = surfaceOf(destination, backBuffer);
    // No rectangles means the whole source. CopyRects neither scales nor converts, so both
    // surfaces need the same format. Its result is not passed on: the method answers true either
    // way.
    if (from && to) device->copyRects(from, nullptr, 0, to, nullptr);
    if (from) from->release();
    if (to) to->release();
    return true;
}

// ---- binding ----

void PCDX8Renderer::setVertexBlock(VertexBlock* block, u32 stream)
{
    currentVertexBlock = block;
    if (!block)
    {
        // The device lets go of the buffer too, so a mapper can release it.
        if (device) device->setStreamSource(stream, nullptr, 0);
        return;
    }
    // Remembered so that setSoftwareVertexProcessing() can bind the block to the same stream
    // again.
    currentStream = stream;
    VertexBlockInternal* placed = queryInterfaceAs<VertexBlockInternal>(block);
    if (!placed || !placed->getD3DVertexBuffer())
    {
        KV_LOG_ERROR << "setVertexBlock: the vertex block has no device buffer";
        // Forgotten again, so later draws return early instead of using a block that is not bound.
        // The device keeps its earlier stream.
        currentVertexBlock = nullptr;
        return;
    }
    if (device) device->setStreamSource(stream, placed->getD3DVertexBuffer(), placed->getDeviceStride());
}

void PCDX8Renderer::setIndexBlock(IndexBlock* block, u32 baseVertexOffset)
{
    currentIndexBlock = block;
    if (!block)
    {
        if (device) device->setIndices(nullptr, 0);
        return;
    }
    // Kept without the vertex block's own start, because setSoftwareVertexProcessing() passes it
    // through here again, where that start is added.
    currentBaseVertexOffset = baseVertexOffset;
    IndexBlockInternal* placed = queryInterfaceAs<IndexBlockInternal>(block);
    if (!placed || !placed->getD3DIndexBuffer())
    {
        KV_LOG_ERROR << "setIndexBlock: the index block has no device buffer";
        currentIndexBlock = nullptr;
        return;
    }
    // Indices count from the start of the vertex block, which may lie inside a larger buffer. With
    // a first vertex of 300 and an offset of 20, index 5 reads vertex 325. The vertex block must
    // therefore be set before the index block, and after a change of vertex block the index block
    // must be set again.
    VertexBlockInternal* vertices = queryInterfaceAs<VertexBlockInternal>(currentVertexBlock);
    u32 first = vertices ? vertices->getFirstVertex() : 0;
    if (device) device->setIndices(placed->getD3DIndexBuffer(), first + baseVertexOffset);
}

void PCDX8Renderer::setSoftwareVertexProcessing(bool on)
{
    if (device) device->setRenderState(d3d::RsSoftwareVertexProcessing, on ? 1 : 0);
    // Direct3D 8 wants the streams and indices set again after this switch. Vertices go first,
    // since setIndexBlock() reads the current vertex block.
    setVertexBlock(currentVertexBlock, currentStream);
    setIndexBlock(currentIndexBlock, currentBaseVertexOffset);
}

// ---- draws ----

namespace
{
// Makes the vertex format current unless code drives vertex shaders itself.
void useVertexFormat(PCDX8Renderer& renderer, d3d::Device* device, u32 fvf)
{
    // Code that drives its own shader keeps it; drawing must not replace it with a fixed vertex
    // format.
    if (RenderStateCache::isVertexShaderForced()) return;
    // In Direct3D 8 a vertex format code and a shader handle go through the same device call, so
    // one cached value covers both and spares repeated calls. Code that sets a shader directly
    // must update the cache too.
    if (fvf == RenderStateCache::getCurrentVertexShaderHandle()) return;
    RenderStateCache::setCurrentVertexShaderHandle(fvf);
    // Software processing forced for an earlier shader is switched off before the fixed format
    // goes in, and the flag is cleared so this happens once.
    if (RenderStateCache::isSoftwareVertexProcessingForced())
    {
        renderer.setSoftwareVertexProcessing(false);
        RenderStateCache::setSoftwareVertexProcessingForced(false);
    }
    if (device) device->setVertexShader(fvf);
}
} // namespace

void PCDX8Renderer::drawPrimitive(u32 type, u32 startVertex, u32 primitiveCount)
{
    // Outside a scene the call has no effect, not even on the states.
    if (sceneNesting == 0) return;
    // Runs before the block and type checks, so pending states reach the device even if the draw
    // is then dropped.
    applyStates();
    VertexBlockInternal* block = queryInterfaceAs<VertexBlockInternal>(currentVertexBlock);
    u32 d3dType = drawType(type);
    if (!block || !d3dType || !device) return;
    // 0 asks for the whole block: 36 vertices make 12 listed triangles. The count ignores
    // startVertex, so 0 goes with a startVertex of 0.
    if (primitiveCount == 0) primitiveCount = derivedCount(d3dType, block->getVertexCount(), false);
    useVertexFormat(*this, device, block->getFVF());
    // startVertex counts from the block's own start: 6 in a block placed at 300 draws from vertex
    // 306.
    if (d3d::succeeded(device->drawPrimitive(d3d::PrimitiveType(d3dType),
                                             block->getFirstVertex() + startVertex, primitiveCount)))
        countDraw(primitiveCount);
}

void PCDX8Renderer::drawIndexedPrimitive(u32 type, u32 startIndex, u32 primitiveCount)
{
    if (sceneNesting == 0) return;
    applyStates();
    VertexBlockInternal* vertices = queryInterfaceAs<VertexBlockInternal>(currentVertexBlock);
    IndexBlockInternal* indices = queryInterfaceAs<IndexBlockInternal>(currentIndexBlock);
    u32 d3dType = drawType(type);
    if (!vertices || !indices || !d3dType || !device) return;
    // Here the number of indices decides, not of vertices: 36 indices over 24 vertices still make
    // 12 triangles.
    if (primitiveCount == 0) primitiveCount = derivedCount(d3dType, indices->getIndexCount(), true);
    useVertexFormat(*this, device, vertices->getFVF());
    // The lowest index is 0 and the range is the block's vertex count, both relative to the base
    // vertex given to the device by setIndexBlock(). Indices must therefore stay below that count.
    d3d::Result r = device->drawIndexedPrimitive(d3d::PrimitiveType(d3dType), 0, vertices->getVertexCount(),
                                                 indices->getFirstIndex() + startIndex, primitiveCount);
    if (d3d::failed(r))
        KV_LOG_ERROR << "drawIndex";
    else
        countDraw(primitiveCount);
}

void PCDX8Renderer::drawPrimitiveUser(u32 type, u32 primitiveCount, u32 vertexFormat, const void* vertices)
{
    if (sceneNesting == 0) return;
    applyStates();
    u32 d3dType = drawType(type);
    // There is no block to take a count from, so a primitiveCount of 0 is not expanded as in the
    // other draws.
    if (!d3dType || !device || !vertices) return;
    // Converting the format is skipped while successive calls use the same one; format, code and
    // stride must be updated together.
    if (vertexFormat != lastUserFormat)
    {
        FVFInfo info = vertexFormatToFVF(vertexFormat);
        lastUserFormat = vertexFormat;
        lastUserFVF = info.fvf;
        lastUserStride = info.stride;
    }
    useVertexFormat(*this, device, lastUserFVF);
    // Direct3D 8 clears stream 0 after a draw from user memory, so set a vertex block again before
    // the next draw that uses one.
    if (d3d::succeeded(
            device->drawPrimitiveUP(d3d::PrimitiveType(d3dType), primitiveCount, vertices, lastUserStride)))
        countDraw(primitiveCount);
}
} // namespace vesk::tyr3::rend
