/*
 * Creates the renderer's textures and depth surfaces, chooses their Direct3D format, pool and
 * usage, and keeps running totals of their number and bytes. The constructor takes the device from
 * the renderer and tests the candidate formats against it, which fills the format map. The create
 * methods build an object, list it and count its bytes; the device object follows at once for
 * certain flags, otherwise later through the createNative methods. The remove methods undo the
 * listing and the counting. The lists hold plain pointers without a reference of their own, so an
 * object must be removed before it is destroyed.
 */
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"
#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"
#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"
#include "ENGINE/RendPCDX8/PCDX8VolumeTexture.h"
#include "ENGINE/RendPCDX8/TextureCacheFile.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "io/Stream.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Direct3D.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Both totals are shared by all texture lists in the process, not kept per list. The bytes come
// from getDeviceBytes() when an object is listed, so a texture is counted even before its device
// texture exists.
u32 textureListBytes = 0;
u32 textureListCount = 0;

// The candidate device formats, in the order they are tested.
const d3d::Format textureListCandidates[31] = {
    d3d::FmtR8G8B8,   d3d::FmtA8R8G8B8,  d3d::FmtX8R8G8B8, d3d::FmtR5G6B5,   d3d::FmtX1R5G5B5,
    d3d::FmtA1R5G5B5, d3d::FmtA4R4G4B4,  d3d::FmtR3G3B2,   d3d::FmtA8,       d3d::FmtA8R3G3B2,
    d3d::FmtX4R4G4B4, d3d::FmtA8P8,      d3d::FmtP8,       d3d::FmtL8,       d3d::FmtA8L8,
    d3d::FmtA4L4,     d3d::FmtV8U8,      d3d::FmtL6V5U5,   d3d::FmtX8L8V8U8, d3d::FmtQ8W8V8U8,
    d3d::FmtV16U16,   d3d::FmtW11V11U10, d3d::FmtUYVY,     d3d::FmtYUY2,     d3d::FmtDXT1,
    d3d::FmtDXT2,     d3d::FmtDXT3,      d3d::FmtDXT4,     d3d::FmtDXT5,     d3d::FmtD24S8,
    d3d::FmtD16};

// A power of two has one bit set, so size & (size - 1) clears it: 64 & 63 is 0, while 96 & 95 is
// 64. Zero would pass that test too, hence the lower bound of 1.
bool isPowerOfTwoUpTo(u32 size, u32 largest)
{
    return size >= 1 && size <= largest && (size & (size - 1)) == 0;
}

// The result tells the remove methods whether the object was listed. They touch the totals only on
// true, so removing the same object twice does not subtract it twice.
template <class T> bool eraseListed(std::vector<T*>& list, T* texture)
{
    auto it = std::find(list.begin(), list.end(), texture);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
} // namespace

PCDX8TextureList::PCDX8TextureList(IRenderer* renderer) : renderer(renderer)
{
    device = renderer ? renderer->getD3DDevice() : nullptr;
    // The list keeps its own reference to the device, given back in the destructor.
    if (device) device->addRef();
    converter = classRegistry().create<ITextureConverter>(CLSID_TextureConverter);
    // Must come after the device is set: without one no format counts as supported and the whole
    // map stays 0.
    buildFormatMap();
}

PCDX8TextureList::~PCDX8TextureList()
{
    // Textures that outlive the list keep working as objects but no longer reach it.
    for (PCDX8Texture2D* t : textures)
        t->detachList();
    for (PCDX8VolumeTexture* t : volumeTextures)
        t->detachList();
    for (PCDX8CubeTexture* t : cubeTextures)
        t->detachList();
    for (PCDX8DepthSurface* t : depthSurfaces)
        t->detachList();
    if (converter) converter->release();
    if (device) device->release();
}

void PCDX8TextureList::buildFormatMap()
{
    // The old results are dropped first, so a second run starts from an empty list instead of
    // adding duplicates.
    supported.clear();
    if (device)
    {
        d3d::Direct3D* direct3d = nullptr;
        if (d3d::succeeded(device->getDirect3D(&direct3d)) && direct3d)
        {
            // The device is taken from the renderer in the constructor, so a non-null device
            // implies there was a renderer to ask here.
            d3d::Format backBuffer = d3d::Format(renderer->getBackBufferD3DFormat());
            for (d3d::Format candidate : textureListCandidates)
                if (direct3d->checkDeviceFormat(0, d3d::DevTypeHal, backBuffer, 0, d3d::RtypeTexture,
                                                candidate) == d3d::Ok)
                    supported.push_back(candidate);
            // getDirect3D() adds a reference to the object it returns, which has to be given back.
            direct3d->release();
        }
    }
    const bool compressed = renderer && renderer->getUseCompressedTextures();
    const bool prefer16 = renderer && renderer->getPrefer16BitTextures();
    auto has = [&](d3d::Format f)
    { return std::find(supported.begin(), supported.end(), u32(f)) != supported.end(); };
    // The 16-bit fallbacks are picked once for the table below. The second choice is taken without
    // a test here; the search at the end checks it like any other format.
    const d3d::Format opaque16 = has(d3d::FmtR5G6B5) ? d3d::FmtR5G6B5 : d3d::FmtX1R5G5B5;
    const d3d::Format alpha16 = has(d3d::FmtA4R4G4B4) ? d3d::FmtA4R4G4B4 : d3d::FmtA1R5G5B5;
    // Each step is a list of device formats; the first supported one wins.
    using Steps = std::vector<std::vector<d3d::Format>>;
    // A step that does not apply becomes an empty list, which the search passes over. This keeps
    // the order of the table the same for both renderer settings.
    auto unless16 = [&](std::vector<d3d::Format> formats)
    { return prefer16 ? std::vector<d3d::Format>{} : formats; };
    auto ifCompressed = [&](d3d::Format f)
    { return compressed ? std::vector<d3d::Format>{f} : std::vector<d3d::Format>{}; };
    auto opaqueDxt = [&](d3d::Format f) -> Steps {
        return {ifCompressed(f), unless16({d3d::FmtR8G8B8, d3d::FmtA8R8G8B8}), {opaque16}};
    };
    // Unlike opaqueDxt, this tries the formats with an alpha channel first, in 32 and then 16
    // bits, and gives up alpha only when neither is supported.
    auto alphaDxt = [&](d3d::Format f) -> Steps
    {
        return {
            ifCompressed(f), unless16({d3d::FmtA8R8G8B8}), {alpha16}, unless16({d3d::FmtR8G8B8}), {opaque16}};
    };
    // The index is the engine's texture format code. Entries 0 and 11 have no steps, so those
    // codes keep 0 in the map, meaning no device format.
    const Steps table[17] = {
        {},
        {unless16({d3d::FmtR8G8B8, d3d::FmtA8R8G8B8}), {opaque16}},
        {unless16({d3d::FmtA8R8G8B8}), {alpha16}, unless16({d3d::FmtR8G8B8}), {opaque16}},
        {unless16({d3d::FmtX8R8G8B8, d3d::FmtA8R8G8B8}), {alpha16}, unless16({d3d::FmtR8G8B8}), {opaque16}},
        {{alpha16}, {opaque16}},
        {{d3d::FmtA1R5G5B5}, {alpha16}, {opaque16}},
        {{opaque16}},
        {{d3d::FmtX1R5G5B5}, {opaque16}},
        {{d3d::FmtA8}, unless16({d3d::FmtA8R8G8B8}), {alpha16}},
        {{d3d::FmtL8}, unless16({d3d::FmtA8R8G8B8}), {opaque16}},
        {{d3d::FmtP8}, unless16({d3d::FmtR8G8B8, d3d::FmtA8R8G8B8}), {opaque16}},
        {},
        opaqueDxt(d3d::FmtDXT1),
        opaqueDxt(d3d::FmtDXT2),
        alphaDxt(d3d::FmtDXT3),
        opaqueDxt(d3d::FmtDXT4),
        alphaDxt(d3d::FmtDXT5),
    };
    std::fill(std::begin(formatMap), std::end(formatMap), 0u);
    // Takes the first supported format of the first step that has one. For code 2 with 16-bit
    // textures preferred, the first step is empty, so alpha16 is tried next, then another empty
    // step, then opaque16. If nothing matches, the entry stays 0.
    for (u32 code = 1; code <= 16; ++code)
        for (const auto& step : table[code])
        {
            auto found = std::find_if(step.begin(), step.end(), has);
            if (found == step.end()) continue;
            formatMap[code] = *found;
            break;
        }
}

u32 PCDX8TextureList::getDeviceFormat(u32 format) const
{
    // The bound keeps larger codes from indexing the map. A smaller code whose entry is 0 falls
    // through to the depth test and ends as 0 unless it is a depth format.
    if (format < 20 && formatMap[format]) return formatMap[format];
    // Depth formats are not in the map: their own device format.
    return format >= TF_D24S8 && format <= TF_D32 ? toD3DFormat(format) : 0u;
}

// Tests the format's own Direct3D equivalent, not the substitute from the map. A format can
// therefore be unsupported here while getDeviceFormat() still returns a replacement for it.
bool PCDX8TextureList::isTextureFormatSupported(u32 format) const
{
    u32 d3dFormat = toD3DFormat(format);
    return d3dFormat != 0 && std::find(supported.begin(), supported.end(), d3dFormat) != supported.end();
}

// Asks Direct3D again instead of searching the supported list, because that list was gathered with
// usage 0 and says nothing about render targets.
bool PCDX8TextureList::isTextureFormatUsable(u32 format, u32 flags) const
{
    if (!device) return false;
    d3d::Direct3D* direct3d = nullptr;
    if (d3d::failed(device->getDirect3D(&direct3d)) || !direct3d) return false;
    u32 usage = (flags & TexFlagRenderTarget) ? u32(d3d::UsageRenderTarget) : 0u;
    bool usable =
        direct3d->checkDeviceFormat(0, d3d::DevTypeHal, d3d::Format(renderer->getBackBufferD3DFormat()),
                                    usage, d3d::RtypeTexture, d3d::Format(toD3DFormat(format))) == d3d::Ok;
    direct3d->release();
    return usable;
}

// The result is 0 for a device format that has no engine code.
u32 PCDX8TextureList::deviceBitsPerPixel(u32 d3dFormat)
{
    u32 code = fromD3DFormat(d3dFormat);
    return code ? textureFormatBitsPerPixel(code) : 0u;
}

u32 PCDX8TextureList::toD3DMultiSampleType(u32 bits)
{
    // Sample counts; where several are asked for, the highest wins.
    u32 type = 0;
    if (bits & MSM2SamplesMultiSampleLinear) type = 2;
    if (bits & MSM4SamplesMultiSampleLinear) type = 4;
    if (bits & MSM9SamplesMultiSampleGaussian) type = 9;
    static const std::pair<u32, const char*> unsupported[] = {
        {MSM2SamplesMultiSampleLinearQuinCunx, "MSM2SamplesMultiSampleLinearQuinCunx Not supported"},
        {MSM2SamplesSuperSampleHorizontalLinear, "MSM2SamplesSuperSampleHorizontalLinear Not supported"},
        {MSM2SamplesSuperSampleVerticalLinear, "MSM2SamplesSuperSampleVerticalLinear Not supported"},
        {MSM4SamplesMultiSampleGaussian, "MSM4SamplesMultiSampleGaussian Not supported"},
        {MSM4SamplesSuperSampleLinear, "MSM4SamplesSuperSampleLinear Not supported"},
        {MSM4SamplesSuperSampleGaussian, "MSM4SamplesSuperSampleGaussian Not supported"}};
    // These modes are logged and add nothing to the result: if one of them is the sole bit set,
    // the type stays 0.
    for (const auto& [bit, text] : unsupported)
        if (bits & bit) KV_LOG_ERROR << text;
    return type;
}

u32 PCDX8TextureList::fromD3DMultiSampleType(u32 type)
{
    u32 bits = 0;
    if (type & 2) bits |= MSM2SamplesMultiSampleLinear;
    if (type & 4) bits |= MSM4SamplesMultiSampleLinear;
    if (type & 9) bits |= MSM9SamplesMultiSampleGaussian;
    return bits;
}

// Counts levels until the smallest dimension is used up. 64 x 64 x 8 gives 4 levels, with depths
// 8, 4, 2 and 1; the next halving makes the depth 0. A zero dimension gives 0 levels.
u32 PCDX8TextureList::volumeLevelCount(u32 width, u32 height, u32 depth)
{
    u32 count = 0;
    while (width > 0 && height > 0 && depth > 0)
    {
        ++count;
        width >>= 1;
        height >>= 1;
        depth >>= 1;
    }
    return count;
}

u32 PCDX8TextureList::getTextureMemory()
{
    return textureListBytes;
}

u32 PCDX8TextureList::getTextureCount()
{
    return textureListCount;
}

void PCDX8TextureList::addBytes(u32 bytes)
{
    textureListBytes += bytes;
}

void PCDX8TextureList::subtractBytes(u32 bytes)
{
    // Clamped so that the unsigned total stops at 0 instead of wrapping: subtracting 300 from 100
    // leaves 0.
    textureListBytes -= std::min(bytes, textureListBytes);
}

u32 PCDX8TextureList::getFrameNumber() const
{
    return renderer ? renderer->getFrameNumber() : 0;
}

float PCDX8TextureList::getTextureDetailFactor() const
{
    return renderer ? renderer->getTextureDetailFactor() : -1.0f;
}

// ---- creation ----

PCDX8Texture2D* PCDX8TextureList::createTexture(u32 width, u32 height, u32 levels, u32 format, u32 flags,
                                                const std::string& name, PCDX8Texture2D* existing)
{
    // System-memory textures and render targets may have any size; others need power-of-two sides
    // of at most 4096, so 256 x 100 is refused.
    if (!(flags & (TexFlagSystemMemory | TexFlagRenderTarget)) &&
        (!isPowerOfTwoUpTo(width, 4096) || !isPowerOfTwoUpTo(height, 4096)))
        return nullptr;
    // Still needed for the two kinds that skip the size test above.
    if (width == 0 || height == 0) return nullptr;
    PCDX8Texture2D* texture = existing;
    if (!existing)
    {
        texture = new PCDX8Texture2D(this, width, height, levels, format, flags, name);
        texture->registerResource();
        textures.push_back(texture);
        addBytes(texture->getDeviceBytes());
        ++textureListCount;
    }
    else
    {
        // The order matters when a texture is reused. The old byte count must be subtracted before
        // initialise() replaces it, and both device objects must be gone by then, as initialise()
        // requires.
        subtractBytes(existing->getDeviceBytes());
        existing->releaseNativeTexture();
        existing->releaseSourceTexture();
        existing->initialise(width, height, levels, format, flags, name);
        addBytes(existing->getDeviceBytes());
    }
    // Without one of these flags the texture is returned with no device texture, which is then
    // created on the first lock.
    if ((flags & (TexFlagRenderTarget | TexFlagDepthStencil | TexFlagCreateNow)) &&
        !createNativeTexture(texture))
    {
        // Only a texture made by this call is given back on failure. An existing one stays with
        // the caller, though it has already been reinitialised and its old device objects
        // released.
        if (!existing) texture->release();
        return nullptr;
    }
    return texture;
}

PCDX8VolumeTexture* PCDX8TextureList::createVolumeTexture(u32 width, u32 height, u32 depth, u32 levels,
                                                          u32 format, u32 flags, const std::string& name)
{
    // Volumes have a lower limit than 2D textures, 512 on each axis, and no flag exempts them from
    // the power-of-two rule.
    if (!isPowerOfTwoUpTo(width, 512) || !isPowerOfTwoUpTo(height, 512) || !isPowerOfTwoUpTo(depth, 512))
        return nullptr;
    auto* texture = new PCDX8VolumeTexture(this, width, height, depth, levels, format, flags, name);
    texture->registerResource();
    volumeTextures.push_back(texture);
    addBytes(texture->getDeviceBytes());
    ++textureListCount;
    return texture;
}

PCDX8CubeTexture* PCDX8TextureList::createCubeTexture(u32 size, u32 levels, u32 format, u32 flags,
                                                      const std::string& name)
{
    if (!isPowerOfTwoUpTo(size, 4096)) return nullptr;
    auto* cube = new PCDX8CubeTexture(this, size, levels, format, flags, name);
    // Faces take their size, levels, format and flags from the cube. They are not put in the 2D
    // list or added to the totals; the cube is counted as one texture.
    for (u32 face = 0; face < 6; ++face)
        cube->setFace(face, new PCDX8Texture2D(this, cube, face));
    cubeTextures.push_back(cube);
    addBytes(cube->getDeviceBytes());
    ++textureListCount;
    if (flags & (TexFlagRenderTarget | TexFlagDepthStencil)) createNativeCubeTexture(cube);
    return cube;
}

PCDX8DepthSurface* PCDX8TextureList::createDepthSurface(u32 width, u32 height, u32 format,
                                                        u32 multiSampleMode, u32 flags,
                                                        PCDX8DepthSurface* existing)
{
    PCDX8DepthSurface* surface = existing;
    if (!existing)
    {
        surface = new PCDX8DepthSurface(this, width, height, format, multiSampleMode, flags);
        depthSurfaces.push_back(surface);
        addBytes(surface->getDeviceBytes());
        ++textureListCount;
    }
    else
    {
        // Same order as for a reused 2D texture: the old bytes leave the total before initialise()
        // sets new ones.
        subtractBytes(existing->getDeviceBytes());
        existing->releaseNativeSurface();
        existing->initialise(width, height, format, multiSampleMode, flags);
        addBytes(existing->getDeviceBytes());
    }
    if (flags & TexFlagRenderTarget) createNativeSurface(surface);
    return surface;
}

PCDX8Texture2D* PCDX8TextureList::createTextureFromCache(io::Stream& stream, const std::string& name)
{
    // The header comes from disk: the reader takes only what a texture writes.
    TextureCacheHeader header;
    // A valid header of another kind, such as a cube's, is refused too, since the fields are used
    // below to build a 2D texture. The sizes then also go through the checks in createTexture().
    if (!readTextureCacheHeader(stream, header, name) || header.kind != IID_ITexture2D) return nullptr;
    PCDX8Texture2D* texture =
        createTexture(header.width, header.height, header.levels, header.format, header.flags, name, nullptr);
    if (!texture) return nullptr;
    // Made without a device texture: its levels come back by restore.
    if (!TextureCache::exists(name))
    {
        texture->release();
        return nullptr;
    }
    return texture;
}

// ---- removal ----

void PCDX8TextureList::removeTexture(PCDX8Texture2D* texture)
{
    // Returns quietly when the texture is not listed. Cube faces are the same class but are never
    // listed, so passing one here changes no totals.
    if (!eraseListed(textures, texture)) return;
    subtractBytes(texture->getDeviceBytes());
    // Guarded so the unsigned count cannot wrap below 0.
    if (textureListCount) --textureListCount;
}

void PCDX8TextureList::removeVolumeTexture(PCDX8VolumeTexture* texture)
{
    if (!eraseListed(volumeTextures, texture))
    {
        KV_LOG_ERROR << "Texture not found in list";
        return;
    }
    subtractBytes(texture->getDeviceBytes());
    if (textureListCount) --textureListCount;
}

void PCDX8TextureList::removeCubeTexture(PCDX8CubeTexture* texture)
{
    if (!eraseListed(cubeTextures, texture))
    {
        KV_LOG_ERROR << "Texture not found in list";
        return;
    }
    subtractBytes(texture->getDeviceBytes());
    if (textureListCount) --textureListCount;
}

void PCDX8TextureList::removeDepthSurface(PCDX8DepthSurface* surface)
{
    if (!eraseListed(depthSurfaces, surface))
    {
        KV_LOG_ERROR << "Texture not found in list";
        return;
    }
    subtractBytes(surface->getDeviceBytes());
    if (textureListCount) --textureListCount;
}

// ---- device objects ----

namespace
{
// Pool and usage of a 2D or cube device texture; later flags win.
void choosePoolAndUsage(u32 flags, d3d::Pool& pool, u32& usage)
{
    pool = d3d::PoolManaged;
    usage = 0;
    if (flags & TexFlagSystemMemory) pool = d3d::PoolSystemMem;
    // Direct3D requires render targets and depth-stencil textures to be in the default pool, so
    // these flags override the system-memory choice.
    if (flags & TexFlagRenderTarget)
    {
        usage = d3d::UsageRenderTarget;
        pool = d3d::PoolDefault;
    }
    if (flags & TexFlagDepthStencil)
    {
        usage = d3d::UsageDepthStencil;
        pool = d3d::PoolDefault;
    }
    // Comes last so that it wins. updateTexture() copies from a system-memory texture to one in
    // the default pool, so the device side of a source-copy pair has to be there. With
    // TexFlagRenderTarget also set, the usage goes back to 0.
    if (flags & TexFlagSourceCopy)
    {
        usage = 0;
        pool = d3d::PoolDefault;
    }
}
} // namespace

bool PCDX8TextureList::createNativeTexture(PCDX8Texture2D* texture)
{
    if (!device || !texture) return false;
    d3d::Pool pool;
    u32 usage;
    choosePoolAndUsage(texture->getFlags(), pool, usage);
    d3d::Texture* native = nullptr;
    if (d3d::failed(device->createTexture(texture->getWidth(), texture->getHeight(), texture->getLevelCount(),
                                          usage, d3d::Format(texture->getDeviceFormat()), pool, &native)))
        return false;
    texture->setNativeTexture(native);
    // Direct3D reads a level count of 0 as a request for the full mipmap chain. The number
    // actually made is stored back, so that later code, such as createSourceTexture(), works with
    // the real count.
    if (texture->getLevelCount() == 0) texture->setLevelCount(native->getLevelCount());
    return true;
}

bool PCDX8TextureList::createNativeCubeTexture(PCDX8CubeTexture* cube)
{
    if (!device || !cube) return false;
    d3d::Pool pool;
    u32 usage;
    // The source-copy flag is masked out, so it cannot move a cube into the default pool; with no
    // other pool flag the cube stays managed. releaseDefaultPoolTextures() does not visit cubes.
    choosePoolAndUsage(cube->getFlags() & ~u32(TexFlagSourceCopy), pool, usage);
    d3d::CubeTexture* native = nullptr;
    if (d3d::failed(device->createCubeTexture(cube->getSize(), cube->getLevelCount(), usage,
                                              d3d::Format(cube->getDeviceFormat()), pool, &native)))
        return false;
    cube->setNativeTexture(native);
    if (cube->getLevelCount() == 0)
    {
        cube->setLevelCount(native->getLevelCount());
        // Faces hold their own level count, taken before the real one was known, so it has to be
        // passed on to them as well.
        for (u32 face = 0; face < 6; ++face)
            if (PCDX8Texture2D* f = cube->face(face)) f->setLevelCount(native->getLevelCount());
    }
    return true;
}

bool PCDX8TextureList::createNativeVolumeTexture(PCDX8VolumeTexture* texture)
{
    if (!device || !texture) return false;
    d3d::VolumeTexture* native = nullptr;
    // Volumes are always managed with usage 0; the texture's flags are not consulted here.
    if (d3d::failed(device->createVolumeTexture(
            texture->getWidth(), texture->getHeight(), texture->getDepth(), texture->getLevelCount(), 0,
            d3d::Format(texture->getDeviceFormat()), d3d::PoolManaged, &native)))
        return false;
    texture->setNativeTexture(native);
    if (texture->getLevelCount() == 0) texture->setLevelCount(native->getLevelCount());
    return true;
}

// Makes the system-memory partner of the device texture with the same size, level count and device
// format, since updateTexture() copies without converting between formats.
bool PCDX8TextureList::createSourceTexture(PCDX8Texture2D* texture)
{
    if (!device || !texture) return false;
    d3d::Texture* source = nullptr;
    if (d3d::failed(device->createTexture(texture->getWidth(), texture->getHeight(), texture->getLevelCount(),
                                          0, d3d::Format(texture->getDeviceFormat()), d3d::PoolSystemMem,
                                          &source)))
        return false;
    texture->setSourceTexture(source);
    return true;
}

bool PCDX8TextureList::createNativeSurface(PCDX8DepthSurface* surface)
{
    if (!device || !surface) return false;
    d3d::Surface* native = nullptr;
    if (d3d::failed(device->createDepthStencilSurface(surface->getWidth(), surface->getHeight(),
                                                      d3d::Format(surface->getDeviceFormat()),
                                                      surface->getMultiSampleType(), &native)))
        return false;
    surface->setNativeSurface(native);
    return true;
}

bool PCDX8TextureList::updateTexture(d3d::BaseTexture* source, d3d::BaseTexture* destination)
{
    return device && d3d::succeeded(device->updateTexture(source, destination));
}

void PCDX8TextureList::preloadTexture(ITexture* texture)
{
    INativeTexture* native = queryInterfaceAs<INativeTexture>(texture);
    // Depth surfaces are left out even if they answer to INativeTexture.
    if (!native || queryInterfaceAs<INativeDepthSurface>(texture)) return;
    // The handle may be null or point to null, for instance while the device texture has not been
    // created; then there is nothing to preload.
    if (d3d::BaseTexture** handle = native->getNativeHandle(); handle && *handle) (*handle)->preLoad();
}

void PCDX8TextureList::releaseDefaultPoolTextures()
{
    // Source-copy textures have their device side in the default pool, which Direct3D requires to
    // be released before a device reset. The source texture is not released here, so the device
    // side can be filled from it again.
    for (PCDX8Texture2D* t : textures)
        if (t->getFlags() & TexFlagSourceCopy) t->releaseNativeTexture();
}
} // namespace vesk::tyr3::rend
