/*
 * Gives callers pixel access to a 2D texture, or to one face of a cube texture, and moves its
 * levels to and from the cache file. lock() creates the device texture on demand and hands out
 * either device memory or a converted copy, which unlock() converts back. With a source copy,
 * locks go to that texture and unlocking updates the device one from it. The per-level lock
 * records tie this together: while a level is open the cache work is refused, and once every level
 * has been filled unlock() starts a cache write.
 */
#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"

#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/TextureConverter.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "foundation/Log.h"
#include "io/CacheManager.h"
#include "io/ResourceManager.h"
#include "platform/d3d8/Resources.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

PCDX8Texture2D::PCDX8Texture2D(PCDX8TextureList* list, u32 width, u32 height, u32 levels, u32 format,
                               u32 flags, const std::string& name)
    : list(list)
{
    initialise(width, height, levels, format, flags, name);
}

// The cube is set before initialise() runs, because that method tests it to skip the name, the
// byte sums and the cache check.
PCDX8Texture2D::PCDX8Texture2D(PCDX8TextureList* list, PCDX8CubeTexture* cube, u32 faceIndex)
    : list(list), cube(cube), faceIndex(faceIndex)
{
    initialise(cube->getSize(), cube->getSize(), cube->getLevelCount(), cube->getFormat(), cube->getFlags(),
               {});
}

void PCDX8Texture2D::initialise(u32 newWidth, u32 newHeight, u32 levels, u32 newFormat, u32 newFlags,
                                const std::string& newName)
{
    width = newWidth;
    height = newHeight;
    levelCount = levels;
    format = newFormat;
    lockFormat = newFormat;
    flags = newFlags;
    name = cube ? std::string() : newName;
    deviceFormat = list ? list->getDeviceFormat(format) : 0;
    formatBits = textureFormatBitsPerPixel(format);
    // Derived from the device format just above and needed by computeByteSums() below, so the
    // order counts.
    deviceBits = PCDX8TextureList::deviceBitsPerPixel(deviceFormat);
    nativeTexture = nullptr;
    nativeHandle = nullptr;
    sourceTexture = nullptr;
    locks.clear();
    lockable = true;
    detailLevel = 0;
    // 100 means that no detail request has been collected yet; computeDetailLevel() puts it back
    // after a decision.
    smallestRequest = 100;
    nextDecisionFrame = 0;
    sourceBytes = deviceBytes = 0;
    if (!cube) computeByteSums();
    if (!cube) cache.checkAtCreation(cacheHeader(), name);
}

// Adds up all levels in 64 bits and caps the sums at 32. Each side halves per level but stays at
// least 1: level 7 of a 256x64 texture is 2x1. Multiplying before dividing keeps small levels of
// 4-bit formats from rounding away, so those 2 pixels count as 1 byte.
void PCDX8Texture2D::computeByteSums()
{
    u64 source = 0, device = 0;
    for (u32 level = 0; level < levelCount; ++level)
    {
        u64 pixels = u64(std::max(1u, width >> level)) * std::max(1u, height >> level);
        source += pixels * formatBits / 8;
        device += pixels * deviceBits / 8;
    }
    sourceBytes = u32(std::min<u64>(source, 0xFFFFFFFFu));
    deviceBytes = u32(std::min<u64>(device, 0xFFFFFFFFu));
}

// Leaves the resource manager first, so that it holds no entry for a texture whose device objects
// are already gone.
PCDX8Texture2D::~PCDX8Texture2D()
{
    if (registered)
        if (io::ResourceManager* manager = io::resourceManager()) manager->removeResource(managedResource());
    locks.clear();
    releaseSourceTexture();
    releaseNativeTexture();
    if (list && !cube) list->removeTexture(this);
}

IBase* PCDX8Texture2D::queryInterface(u32 id)
{
    // The casts matter: the interfaces are separate bases, and each caller needs the address of
    // the one it asked for.
    if (id == IBase::IID || id == ITexture::IID || id == ITexture2D::IID)
        return static_cast<ITexture2D*>(this);
    if (id == INativeTexture::IID || id == INativeTexture2D::IID) return static_cast<INativeTexture2D*>(this);
    return queryTextureResource(resource, id);
}

// The count is stored in every case, but the byte sums are redone only for a plain texture whose
// count changes to something other than zero.
void PCDX8Texture2D::setLevelCount(u32 count)
{
    if (cube || count == levelCount || count == 0)
    {
        levelCount = count;
        return;
    }
    levelCount = count;
    computeByteSums();
}

d3d::BaseTexture** PCDX8Texture2D::getNativeHandle()
{
    // A face draws as its cube.
    if (cube) return cube->getNativeHandle();
    // Hands out the address of the member, not the texture, so the value behind it is null until a
    // native texture exists and follows later replacements.
    return &nativeHandle;
}

// Takes over the caller's reference without adding one. Setting the same texture again releases
// nothing, so the member keeps its only reference.
void PCDX8Texture2D::setSourceTexture(d3d::Texture* texture)
{
    if (sourceTexture && sourceTexture != texture) sourceTexture->release();
    sourceTexture = texture;
}

// Follows the same ownership rule as the source texture; nativeHandle has to change with it
// because getNativeHandle() exposes that one.
void PCDX8Texture2D::setNativeTexture(d3d::Texture* texture)
{
    if (nativeTexture && nativeTexture != texture) nativeTexture->release();
    nativeTexture = texture;
    nativeHandle = texture;
}

// The surface comes with a reference of its own, which the caller has to release.
d3d::Surface* PCDX8Texture2D::getSurface(u32 level)
{
    d3d::Surface* surface = nullptr;
    if (cube)
    {
        d3d::CubeTexture* parent = cube->getNativeTexture();
        if (!parent || d3d::failed(parent->getCubeMapSurface(d3d::CubeFace(faceIndex), level, &surface)))
            return nullptr;
        return surface;
    }
    if (!nativeTexture || d3d::failed(nativeTexture->getSurfaceLevel(level, &surface))) return nullptr;
    return surface;
}

// The member is cleared even when others still hold the texture; the count left over is logged and
// returned, and cacheEvict() reports failure unless it is 0.
u32 PCDX8Texture2D::releaseNativeTexture()
{
    if (!nativeTexture) return 0;
    u32 left = nativeTexture->release();
    nativeTexture = nullptr;
    nativeHandle = nullptr;
    if (left != 0) KV_LOG_ERROR << "releaseNativeTexture() release error:" << left;
    return left;
}

void PCDX8Texture2D::releaseSourceTexture()
{
    if (!sourceTexture) return;
    u32 left = sourceTexture->release();
    sourceTexture = nullptr;
    if (left != 0) KV_LOG_ERROR << "releaseSourceTexture() release error:" << left;
}

bool PCDX8Texture2D::hasNative() const
{
    return cube ? cube->getNativeTexture() != nullptr : nativeTexture != nullptr;
}

// Expects the texture to exist already, which lockNative() takes care of. A source texture is
// preferred over the native one, and unlockNative() makes the same choice, so the two always pair
// up.
bool PCDX8Texture2D::deviceLock(u32 level, const TextureRect* rect, LockInfo* info, u32 lockFlags)
{
    d3d::Rect r;
    if (rect) r = {rect->left, rect->top, rect->right, rect->bottom};
    const d3d::Rect* rp = rect ? &r : nullptr;
    // Only the exact read-only value is translated; any other flags lock for reading and writing.
    u32 d3dFlags = lockFlags == TextureLockReadOnly ? u32(d3d::LockReadOnly) : 0u;
    d3d::LockedRect locked;
    d3d::Result result = d3d::ErrInvalidCall;
    if (sourceTexture)
        result = sourceTexture->lockRect(level, &locked, rp, d3dFlags);
    else if (cube)
        result = cube->getNativeTexture()->lockRect(d3d::CubeFace(faceIndex), level, &locked, rp, d3dFlags);
    else
        result = nativeTexture->lockRect(level, &locked, rp, d3dFlags);
    if (d3d::failed(result)) return false;
    info->bits = locked.bits;
    info->pitch = locked.pitch;
    info->slicePitch = 0;
    return true;
}

bool PCDX8Texture2D::lockNative(u32 level, const TextureRect* rect, LockInfo* info, u32 lockFlags)
{
    if (!list || !info) return false;
    if (cube)
    {
        if (!cube->getNativeTexture() && !list->createNativeCubeTexture(cube)) return false;
    }
    else if (!nativeTexture && !list->createNativeTexture(this))
        return false;
    if ((flags & TexFlagSourceCopy) && !sourceTexture && !list->createSourceTexture(this)) return false;
    if (level >= levelCount) return false;
    // lock() indexes the records by level right after this method succeeds and relies on this
    // resize.
    if (locks.size() < levelCount) locks.resize(levelCount);
    if (!deviceLock(level, rect, info, lockFlags)) return false;
    locks[level].nativeBits = info->bits;
    locks[level].nativePitch = info->pitch;
    return true;
}

bool PCDX8Texture2D::unlockNative(u32 level)
{
    if (level < locks.size())
    {
        // The record is cleared before the device is asked, so the level counts as closed even if
        // the device call fails.
        locks[level].nativeBits = nullptr;
        locks[level].nativePitch = 0;
    }
    if (sourceTexture)
    {
        if (d3d::failed(sourceTexture->unlockRect(level))) return false;
        if (!nativeTexture || !list) return false;
        return list->updateTexture(sourceTexture, nativeTexture);
    }
    if (cube)
    {
        d3d::CubeTexture* parent = cube->getNativeTexture();
        return parent && d3d::succeeded(parent->unlockRect(d3d::CubeFace(faceIndex), level));
    }
    return nativeTexture && d3d::succeeded(nativeTexture->unlockRect(level));
}

// Each successful call needs its own unlock(). The caller gets device memory directly when the
// formats agree, and otherwise a copy in the requested format.
bool PCDX8Texture2D::lock(const TextureRect* rect, u32 requestedFormat, u32 level, LockInfo* info,
                          u32 lockFlags)
{
    // A restore streams into the levels until it ends.
    if (!lockable || !info || !list || cache.isRestoring()) return false;
    if (level < locks.size())
    {
        TextureLevelLock& open = locks[level];
        // A level that is already open gives out the same memory again, still with the format and
        // rectangle of the first lock. Two locks leave nesting at 1: the first unlock() lowers it
        // to 0 and the second closes the level.
        if (!open.copy.empty() || open.locked())
        {
            info->bits = open.copy.empty() ? open.nativeBits : open.copy.data();
            info->pitch = open.copy.empty() ? open.nativePitch : open.copyPitch;
            ++open.nesting;
            return true;
        }
    }
    lockFormat = requestedFormat;
    deviceFormat = list->getDeviceFormat(format);
    LockInfo native;
    // From here on the device level is locked, so every failing path below has to call
    // unlockNative().
    if (!lockNative(level, rect, &native, lockFlags)) return false;
    TextureLevelLock& record = locks[level];
    if (isSameFormat(lockFormat, deviceFormat))
    {
        *info = native;
        return true;
    }
    // A converted lock: the caller gets a copy in its format. The copy covers the locked
    // rectangle only, so that unlock writes no more than the device memory handed out.
    if ((flags & TexFlagSourceCopy) && record.nesting != 0)
    {
        unlockNative(level);
        return false;
    }
    ITextureConverter* converter = list->getConverter();
    u32 deviceCode = fromD3DFormat(deviceFormat);
    // This direction is needed for every converted lock, because unlock() writes the copy back in
    // the device format.
    if (!converter || !converter->canConvert(lockFormat, deviceCode))
    {
        unlockNative(level);
        return false;
    }
    u32 levelWidth = std::max(1u, width >> level), levelHeight = std::max(1u, height >> level);
    // Without a rectangle the whole level is taken: level 3 of a 256x128 texture gives 32x16.
    record.rect = rect ? *rect : TextureRect{0, 0, i32(levelWidth), i32(levelHeight)};
    record.copyWidth = u32(record.rect.right - record.rect.left);
    record.copyHeight = u32(record.rect.bottom - record.rect.top);
    record.copyPitch = i32(textureRowBytes(lockFormat, record.copyWidth));
    // The copy starts out as zeros and is filled from the device only for a read-only lock. A
    // writing caller has to supply the whole rectangle, as unlock() writes all of it back.
    record.copy.assign(size_t(record.copyPitch) * textureRowCount(lockFormat, record.copyHeight), 0);
    if (lockFlags == TextureLockReadOnly)
    {
        if (!converter->canConvert(deviceCode, lockFormat) ||
            !convertTexturePixels(*converter, record.copyWidth, record.copyHeight, deviceCode,
                                  record.nativeBits, record.nativePitch, lockFormat, record.copy.data(),
                                  record.copyPitch))
        {
            // An empty copy is what marks a level as having no converted lock, and the swap also
            // frees the memory at once.
            std::vector<u8>().swap(record.copy);
            unlockNative(level);
            return false;
        }
    }
    info->bits = record.copy.data();
    info->pitch = record.copyPitch;
    info->slicePitch = 0;
    return true;
}

bool PCDX8Texture2D::unlock(u32 level)
{
    // Unlocking a level that is not locked changes nothing.
    if (level >= locks.size()) return false;
    TextureLevelLock& record = locks[level];
    if (record.copy.empty() && !record.locked()) return false;
    if (record.nesting > 0)
    {
        --record.nesting;
        return true;
    }
    bool converted = true;
    if (!record.copy.empty())
    {
        // The device memory is gone, so there is nowhere to write; the copy is dropped, which
        // closes the level.
        if (!hasNative() || !record.locked())
        {
            std::vector<u8>().swap(record.copy);
            return false;
        }
        ITextureConverter* converter = list ? list->getConverter() : nullptr;
        // A failed conversion does not keep the level locked; it is only reported through the
        // return value at the end.
        converted = converter &&
                    convertTexturePixels(*converter, record.copyWidth, record.copyHeight, lockFormat,
                                         record.copy.data(), record.copyPitch, fromD3DFormat(deviceFormat),
                                         record.nativeBits, record.nativePitch);
        std::vector<u8>().swap(record.copy);
    }
    if (!unlockNative(level)) return false;
    record.filled = true;
    // For a texture of three levels the first write comes when the third has been unlocked. The
    // marks stay set, so later unlocks write again.
    if (allLevelsFilled() && io::cacheManager()) cacheWrite();
    return converted;
}

// Returns the new level to use, or -1 for no change. With 9 levels a factor of 0.5 gives a target
// of 4, which leaves 5 levels and is accepted; 0.75 gives 6, leaves 3 and is refused.
i32 PCDX8Texture2D::computeDetailLevel()
{
    if (!list) return -1;
    float factor = list->getTextureDetailFactor();
    if (factor < 0.0f)
    {
        // A negative factor switches the scheme off: full detail is reported once, then -1.
        if (detailLevel > 0)
        {
            detailLevel = 0;
            return 0;
        }
        return -1;
    }
    i32 target = factor > 1.0f ? i32(levelCount) - 1 : i32(float(i32(levelCount) - 1) * factor);
    // Between decisions the lowest request, meaning the finest detail, is kept, so one coarse
    // request cannot win over a finer one.
    if (target < smallestRequest) smallestRequest = u16(std::max(target, 0));
    u32 frame = list->getFrameNumber();
    if (frame < nextDecisionFrame) return -1;
    // Allows a decision at most once every 30 frames, so the level does not flicker back and
    // forth.
    nextDecisionFrame = frame + 30;
    if (detailLevel == smallestRequest)
    {
        smallestRequest = 100;
        return -1;
    }
    if (i32(levelCount) - i32(smallestRequest) < 5) return -1;
    detailLevel = smallestRequest;
    smallestRequest = 100;
    return detailLevel;
}

// ---- the cache file and the resource manager ----

TextureCacheHeader PCDX8Texture2D::cacheHeader() const
{
    return {IID_ITexture2D, width, height, 1, levelCount, fromD3DFormat(deviceFormat), flags};
}

bool PCDX8Texture2D::allLevelsFilled() const
{
    // Fewer records than levels means that some level was never locked; a texture with no levels
    // counts as filled.
    if (locks.size() < levelCount) return levelCount == 0;
    for (u32 level = 0; level < levelCount; ++level)
        if (!locks[level].filled) return false;
    return true;
}

bool PCDX8Texture2D::anyLevelLocked() const
{
    for (const TextureLevelLock& record : locks)
        if (record.locked() || !record.copy.empty()) return true;
    return false;
}

bool PCDX8Texture2D::lockCacheLevel(u32 level, LockInfo& info)
{
    // Goes past lock() on purpose: the cache wants the device's own format without conversion, and
    // lock() refuses during a restore.
    return lockNative(level, nullptr, &info, 0);
}

bool PCDX8Texture2D::unlockCacheLevel(u32 level)
{
    return unlockNative(level);
}

bool PCDX8Texture2D::writeCacheData(io::BasicStream& stream)
{
    // A level someone holds locked is not read from under them.
    if (anyLevelLocked()) return false;
    return writeTextureCacheData(stream, cacheHeader(), *this);
}

bool PCDX8Texture2D::queueCacheTransfer(io::AsyncJob& job, bool reading)
{
    if (!list || anyLevelLocked()) return false;
    if (reading && !nativeTexture)
    {
        // The format is looked up again before the texture is created, and cacheHeader() below
        // then describes that same format.
        deviceFormat = list->getDeviceFormat(format);
        if (!list->createNativeTexture(this)) return false;
    }
    return queueTextureCacheTransfer(job, cacheHeader(), *this, reading);
}

// Faces and unnamed textures are left out. Without a manager the flag stays clear, so a later call
// can still register.
void PCDX8Texture2D::registerResource()
{
    io::ResourceManager* manager = io::resourceManager();
    if (registered || cube || name.empty() || !manager) return;
    manager->addResource(managedResource(), 0);
    registered = true;
}

void PCDX8Texture2D::cacheSetPriority(float priority)
{
    if (cube) return;
    if (io::ResourceManager* manager = io::resourceManager())
        manager->requestResource(managedResource(), priority);
}

bool PCDX8Texture2D::cacheWrite()
{
    io::CacheManager* manager = io::cacheManager();
    // An open level blocks the write, so if the last missing level is finished while another is
    // still locked, the file waits for a later unlock.
    if (cube || !manager || !cache.isCacheable() || anyLevelLocked()) return false;
    return cache.write(cacheHeader(), name, *this);
}

bool PCDX8Texture2D::cacheEvict()
{
    if (cube || !io::cacheManager() || !cache.isCacheable() || cache.isRestoring() || anyLevelLocked())
        return false;
    if (!nativeTexture) return false;
    // The levels live in the file now: a later lock of one level must not rewrite the
    // file with the others empty.
    markLevelsFilled(false);
    return releaseNativeTexture() == 0;
}

void PCDX8Texture2D::markLevelsFilled(bool filled)
{
    // Covers levels that were never locked, since allLevelsFilled() needs a record for each.
    if (locks.size() < levelCount) locks.resize(levelCount);
    for (TextureLevelLock& record : locks)
        record.filled = filled;
}

io::AsyncJob* PCDX8Texture2D::cacheBeginRestore()
{
    if (cube || !list || anyLevelLocked()) return nullptr;
    if (!nativeTexture)
    {
        // The restore streams into the native texture, so it has to exist before the job starts;
        // null tells the caller that no job was begun.
        deviceFormat = list->getDeviceFormat(format);
        if (!list->createNativeTexture(this)) return nullptr;
    }
    return cache.beginRestore(cacheHeader(), name, *this);
}

bool PCDX8Texture2D::cachePollRestore(io::AsyncJob* job)
{
    if (!cache.pollRestore(job, cacheHeader(), name, *this)) return false;
    markLevelsFilled(true);
    return true;
}

bool PCDX8Texture2D::cacheFinishRestore(io::AsyncJob* job)
{
    const bool restored = cache.finishRestore(job, cacheHeader(), name, *this);
    // The marks follow the outcome, so after a failed restore a lock of one level cannot cause a
    // write with the others empty.
    markLevelsFilled(restored);
    return restored;
}

// Fails until the device texture exists. For a face the handle is the cube's, so the setting
// applies to the whole cube.
bool setTextureLod(ITexture* texture, u32 level)
{
    auto* native = queryInterfaceAs<INativeTexture>(texture);
    d3d::BaseTexture** handle = native ? native->getNativeHandle() : nullptr;
    if (!handle || !*handle) return false;
    (*handle)->setLOD(level);
    return true;
}

// A texture without a device object counts as not opaque.
bool isTextureOpaque(ITexture* texture)
{
    auto* native = queryInterfaceAs<INativeTexture>(texture);
    d3d::BaseTexture** handle = native ? native->getNativeHandle() : nullptr;
    return handle && *handle && (*handle)->isOpaque();
}
} // namespace vesk::tyr3::rend
