/*
 * Presents a device depth surface as a lockable single-level texture, handing out its pixels
 * directly or through a converted copy. lock() gets the device memory from lockSurface(); if the
 * wanted format differs from the device's, the caller works in a buffer that unlock() converts
 * back before the device surface is unlocked. Nested locks share the memory of the first, and each
 * successful lock() needs its own unlock(). The texture list supplies the converter and a missing
 * device surface, so after detachList() only unconverted locks of an existing surface work.
 */
#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"

#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/TextureConverter.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "platform/d3d8/Resources.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

PCDX8DepthSurface::PCDX8DepthSurface(PCDX8TextureList* list, u32 width, u32 height, u32 format,
                                     u32 multiSampleMode, u32 flags)
    : list(list)
{
    initialise(width, height, format, multiSampleMode, flags);
}

void PCDX8DepthSurface::initialise(u32 newWidth, u32 newHeight, u32 newFormat, u32 multiSampleMode,
                                   u32 newFlags)
{
    width = newWidth;
    height = newHeight;
    format = lockFormat = newFormat;
    flags = newFlags;
    multiSampleType = PCDX8TextureList::toD3DMultiSampleType(multiSampleMode);
    deviceFormat = toD3DFormat(format);
    // The list's choice for this format wins over the fixed table; 0 from the list leaves the
    // table's value in place.
    if (list && list->getDeviceFormat(format)) deviceFormat = list->getDeviceFormat(format);
    formatBits = textureFormatBitsPerPixel(format);
    deviceBits = PCDX8TextureList::deviceBitsPerPixel(deviceFormat);
    // Widened to 64 bits and capped. 800 by 600 at 32 bits gives 1920000 bytes.
    deviceBytes = u32(std::min<u64>(u64(width) * height * deviceBits / 8, 0xFFFFFFFFu));
    record = {};
}

PCDX8DepthSurface::~PCDX8DepthSurface()
{
    record = {};
    releaseNativeSurface();
    if (list) list->removeDepthSurface(this);
}

IBase* PCDX8DepthSurface::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ITexture::IID || id == ITexture2D::IID)
        return static_cast<ITexture2D*>(this);
    if (id == INativeTexture::IID || id == INativeDepthSurface::IID)
        return static_cast<INativeDepthSurface*>(this);
    return nullptr;
}

void PCDX8DepthSurface::setNativeSurface(d3d::Surface* newSurface)
{
    // Takes over the caller's reference; passing the surface already held must not release it.
    if (surface && surface != newSurface) surface->release();
    surface = newSurface;
}

void PCDX8DepthSurface::releaseNativeSurface()
{
    // The device keeps its own reference on its automatic depth surface: no count to check.
    if (surface) surface->release();
    surface = nullptr;
}

bool PCDX8DepthSurface::lockSurface(const TextureRect* rect, LockInfo* info)
{
    if (!info) return false;
    // The device surface is made on first use, which needs a list.
    if (!surface && !(list && list->createNativeSurface(this))) return false;
    d3d::Rect r;
    if (rect) r = {rect->left, rect->top, rect->right, rect->bottom};
    d3d::LockedRect locked;
    if (d3d::failed(surface->lockRect(&locked, rect ? &r : nullptr, 0))) return false;
    info->bits = locked.bits;
    info->pitch = locked.pitch;
    info->slicePitch = 0;
    return true;
}

bool PCDX8DepthSurface::unlockSurface()
{
    return surface && d3d::succeeded(surface->unlockRect());
}

bool PCDX8DepthSurface::lock(const TextureRect* rect, u32 requestedFormat, u32 level, LockInfo* info,
                             u32 lockFlags)
{
    if (!lockable || !info || level != 0) return false;
    // A nested lock gets the first lock's pointer and pitch; its own rectangle, format and flags
    // are ignored. Lock twice and nesting is 1: the first unlock() lowers it to 0, the second
    // really unlocks.
    if (!record.copy.empty() || record.locked())
    {
        info->bits = record.copy.empty() ? record.nativeBits : record.copy.data();
        info->pitch = record.copy.empty() ? record.nativePitch : record.copyPitch;
        ++record.nesting;
        return true;
    }
    lockFormat = requestedFormat;
    LockInfo native;
    if (!lockSurface(rect, &native)) return false;
    record.nativeBits = native.bits;
    record.nativePitch = native.pitch;
    if (isSameFormat(lockFormat, deviceFormat))
    {
        *info = native;
        return true;
    }
    ITextureConverter* converter = list ? list->getConverter() : nullptr;
    u32 deviceCode = fromD3DFormat(deviceFormat);
    // Checked before the copy is made, because unlock() will need this direction to write the
    // pixels back.
    if (!converter || !converter->canConvert(lockFormat, deviceCode))
    {
        record.nativeBits = nullptr;
        unlockSurface();
        return false;
    }
    record.rect = rect ? *rect : TextureRect{0, 0, i32(width), i32(height)};
    record.copyWidth = u32(record.rect.right - record.rect.left);
    record.copyHeight = u32(record.rect.bottom - record.rect.top);
    record.copyPitch = i32(textureRowBytes(lockFormat, record.copyWidth));
    record.copy.assign(size_t(record.copyPitch) * textureRowCount(lockFormat, record.copyHeight), 0);
    // Only a read-only lock fills the copy from the device. Other locks start from zeros, and
    // unlock() writes the whole rectangle back, so the caller must fill all of it.
    if (lockFlags == TextureLockReadOnly &&
        (!converter->canConvert(deviceCode, lockFormat) ||
         !convertTexturePixels(*converter, record.copyWidth, record.copyHeight, deviceCode, record.nativeBits,
                               record.nativePitch, lockFormat, record.copy.data(), record.copyPitch)))
    {
        record = {};
        unlockSurface();
        return false;
    }
    info->bits = record.copy.data();
    info->pitch = record.copyPitch;
    return true;
}

bool PCDX8DepthSurface::unlock(u32 level)
{
    if (level != 0 || (record.copy.empty() && !record.locked())) return false;
    if (record.nesting > 0)
    {
        --record.nesting;
        return true;
    }
    bool converted = true;
    if (!record.copy.empty())
    {
        ITextureConverter* converter = list ? list->getConverter() : nullptr;
        converted = converter &&
                    convertTexturePixels(*converter, record.copyWidth, record.copyHeight, lockFormat,
                                         record.copy.data(), record.copyPitch, fromD3DFormat(deviceFormat),
                                         record.nativeBits, record.nativePitch);
    }
    // Cleared before the device unlock, so the object counts as unlocked even if that call or the
    // conversion failed; the result still reports either failure.
    record = {};
    return unlockSurface() && converted;
}
} // namespace vesk::tyr3::rend
