/*
 * Holds the six face objects of a cube texture and the one device texture behind them, which is
 * made only when a face is asked for. getFace() has the texture list create it; the setters take
 * over the references handed to them and release what they replace. Eviction and destruction let
 * the device texture go. While a list is attached, destruction also removes the cube from it;
 * detachList() cuts that tie for cube and faces.
 */
#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"

#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/Log.h"
#include "io/ResourceManager.h"
#include "platform/d3d8/Resources.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
PCDX8CubeTexture::PCDX8CubeTexture(PCDX8TextureList* list, u32 size, u32 levels, u32 format, u32 flags,
                                   const std::string& name)
    : list(list), format(format), flags(flags), levelCount(levels), size(size), name(name)
{
    deviceFormat = list ? list->getDeviceFormat(format) : 0;
    formatBits = textureFormatBitsPerPixel(format);
    deviceBits = PCDX8TextureList::deviceBitsPerPixel(deviceFormat);
    // The top level of the six faces only.
    sourceBytes = u32(std::min<u64>(6ull * size * size * formatBits / 8, 0xFFFFFFFFu));
    // Computed in 64 bits and capped, so a huge size cannot wrap. For size 256 at 32 bits: 6 * 256
    // * 256 * 4 = 1572864 bytes.
    deviceBytes = u32(std::min<u64>(6ull * size * size * deviceBits / 8, 0xFFFFFFFFu));
}

PCDX8CubeTexture::~PCDX8CubeTexture()
{
    if (list) list->removeCubeTexture(this);
    for (PCDX8Texture2D*& f : faces)
    {
        if (f) f->release();
        f = nullptr;
    }
    releaseNativeTexture();
}

IBase* PCDX8CubeTexture::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ITexture::IID || id == ICubeTexture::IID)
        return static_cast<ICubeTexture*>(this);
    if (id == INativeTexture::IID || id == INativeCubeTexture::IID)
        return static_cast<INativeCubeTexture*>(this);
    return queryTextureResource(resource, id);
}

ITexture2D* PCDX8CubeTexture::getFace(u32 index)
{
    if (index >= 6) return nullptr;
    // A failed creation is not reported here: the caller gets whatever the face slot holds, which
    // may be null.
    if (!nativeTexture && list) list->createNativeCubeTexture(this);
    return faces[index];
}

void PCDX8CubeTexture::setFace(u32 index, ITexture2D* newFace)
{
    if (index >= 6 || !newFace) return;
    auto* face = dynamic_cast<PCDX8Texture2D*>(newFace);
    if (!face) return;
    // The slot takes over the caller's reference, so none is added. Setting the same face again
    // must not release it.
    if (faces[index] && faces[index] != face) faces[index]->release();
    faces[index] = face;
}

void PCDX8CubeTexture::setNativeTexture(platform::d3d8::CubeTexture* texture)
{
    if (nativeTexture && nativeTexture != texture) nativeTexture->release();
    nativeTexture = texture;
    nativeHandle = texture;
}

u32 PCDX8CubeTexture::releaseNativeTexture()
{
    if (!nativeTexture) return 0;
    u32 left = nativeTexture->release();
    nativeTexture = nullptr;
    nativeHandle = nullptr;
    // A count above 0 means someone else still holds the device texture; the cube forgets its
    // pointer all the same.
    if (left != 0) KV_LOG_ERROR << "releaseNativeTexture() release error:" << left;
    return left;
}

void PCDX8CubeTexture::cacheSetPriority(float priority)
{
    if (io::ResourceManager* manager = io::resourceManager())
        manager->requestResource(resource.entry(), priority);
}

bool PCDX8CubeTexture::cacheEvict()
{
    // A face someone holds locked keeps the device texture.
    for (PCDX8Texture2D* f : faces)
        if (f && f->anyLevelLocked()) return false;
    releaseNativeTexture();
    return true;
}

const std::string& PCDX8CubeTexture::cacheName()
{
    // Static because the caller receives a reference, which must outlive this call.
    static const std::string none;
    return none;
}

void PCDX8CubeTexture::detachList()
{
    list = nullptr;
    for (PCDX8Texture2D* f : faces)
        if (f) f->detachList();
}
} // namespace vesk::tyr3::rend
