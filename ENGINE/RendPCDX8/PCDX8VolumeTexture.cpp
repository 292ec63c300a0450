/*
 * Gives callers locks on boxes of a volume texture's levels in the format they ask for, converting
 * through a system-memory copy when the device format differs, and saves, evicts and restores the
 * contents through the texture cache. The device texture is made on demand through the list.
 * Per-level records in `locks` hold the state shared by lock, unlock and the cache methods: open
 * pointers, the copy and whether the level has been filled. Cache transfers start only while no
 * level is locked, and once all levels are filled an unlock also writes the cache file.
 */
#include "ENGINE/RendPCDX8/PCDX8VolumeTexture.h"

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

PCDX8VolumeTexture::PCDX8VolumeTexture(PCDX8TextureList* list, u32 width, u32 height, u32 depth, u32 levels,
                                       u32 format, u32 flags, const std::string& name)
    : list(list), width(width), height(height), depth(depth),
      levelCount(levels ? levels : PCDX8TextureList::volumeLevelCount(width, height, depth)), format(format),
      lockFormat(format), flags(flags), name(name)
{
    // The device format comes first: the bits per pixel, the byte total and the cache header
    // checked at the end are all derived from it.
    deviceFormat = list ? list->getDeviceFormat(format) : 0;
    formatBits = textureFormatBitsPerPixel(format);
    deviceBits = PCDX8TextureList::deviceBitsPerPixel(deviceFormat);
    u64 bytes = 0;
    // Sums the level sizes, clamping a side that shifts to zero to 1. With 8x4x2 at 32 bits and
    // two levels, 64 pixels take 256 bytes and 4x2x1 takes 32, giving 288. The sum is 64 bits wide
    // and saturates when stored, so a huge size can't wrap to a small one.
    for (u32 level = 0; level < levelCount; ++level)
        bytes += u64(std::max(1u, width >> level)) * std::max(1u, height >> level) *
                 std::max(1u, depth >> level) * deviceBits / 8;
    deviceBytes = u32(std::min<u64>(bytes, 0xFFFFFFFFu));
    cache.checkAtCreation(cacheHeader(), name);
}

PCDX8VolumeTexture::~PCDX8VolumeTexture()
{
    // The resource manager's entry is a member of this object, so it has to be withdrawn before
    // the members go. The list may already have detached itself, hence the null check below.
    if (registered)
        if (io::ResourceManager* manager = io::resourceManager()) manager->removeResource(managedResource());
    locks.clear();
    releaseNativeTexture();
    if (list) list->removeVolumeTexture(this);
}

IBase* PCDX8VolumeTexture::queryInterface(u32 id)
{
    // Two interface bases have two addresses. IBase is answered through IVolumeTexture so that
    // asking for it gives one identity, and neither cast adds a reference.
    if (id == IBase::IID || id == ITexture::IID || id == IVolumeTexture::IID)
        return static_cast<IVolumeTexture*>(this);
    if (id == INativeTexture::IID || id == INativeVolumeTexture::IID)
        return static_cast<INativeVolumeTexture*>(this);
    return queryTextureResource(resource, id);
}

void PCDX8VolumeTexture::setNativeTexture(d3d::VolumeTexture* texture)
{
    // Takes over the caller's reference and drops the one held before. Setting the same pointer
    // again must not release it, as it would still be in use.
    if (nativeTexture && nativeTexture != texture) nativeTexture->release();
    nativeTexture = texture;
    // The same pointer as the base type, because getNativeHandle() hands out the address of this
    // field. Both fields have to change together.
    nativeHandle = texture;
}

u32 PCDX8VolumeTexture::releaseNativeTexture()
{
    if (!nativeTexture) return 0;
    // Our pointers are cleared whatever the count says. A count above zero means somebody else
    // still holds the device texture; it is logged and returned, and cacheEvict() treats it as
    // failure.
    u32 left = nativeTexture->release();
    nativeTexture = nullptr;
    nativeHandle = nullptr;
    if (left != 0) KV_LOG_ERROR << "releaseNativeTexture() release error:" << left;
    return left;
}

bool PCDX8VolumeTexture::lockNative(u32 level, const TextureBox* box, LockInfo* info)
{
    if (!list || !info) return false;
    // The device texture is created at the first lock, and again after an eviction.
    if (!nativeTexture && !list->createNativeVolumeTexture(this)) return false;
    if (level >= levelCount) return false;
    if (locks.size() < levelCount) locks.resize(levelCount);
    d3d::Box b;
    if (box)
    {
        // The corners become unsigned below, where a negative one would turn into a huge
        // coordinate.
        if (box->left < 0 || box->top < 0 || box->front < 0) return false;
        b = {u32(box->left),   u32(box->top),   u32(box->right),
             u32(box->bottom), u32(box->front), u32(box->back)};
    }
    d3d::LockedBox locked;
    if (d3d::failed(nativeTexture->lockBox(level, &locked, box ? &b : nullptr, 0))) return false;
    info->bits = locked.bits;
    info->pitch = locked.rowPitch;
    info->slicePitch = locked.slicePitch;
    // A non-null nativeBits is what marks the level as locked for lock(), unlock() and
    // anyLevelLocked().
    locks[level].nativeBits = locked.bits;
    locks[level].nativeRowPitch = locked.rowPitch;
    locks[level].nativeSlicePitch = locked.slicePitch;
    return true;
}

bool PCDX8VolumeTexture::unlockNative(u32 level)
{
    if (level < locks.size()) locks[level].nativeBits = nullptr;
    return nativeTexture && d3d::succeeded(nativeTexture->unlockBox(level));
}

bool PCDX8VolumeTexture::lock(const TextureBox* box, u32 requestedFormat, u32 level, LockInfo* info,
                              u32 lockFlags)
{
    if (!lockable || !info || !list || cache.isRestoring()) return false;
    // The level is already open: the caller gets the pointers of the first lock, whatever box or
    // format it asked for, and only the nesting count rises. The first lock leaves the count at 0,
    // so two locks give 1 and need two unlocks.
    if (level < locks.size() && (!locks[level].copy.empty() || locks[level].nativeBits))
    {
        VolumeLock& open = locks[level];
        bool copied = !open.copy.empty();
        info->bits = copied ? open.copy.data() : open.nativeBits;
        info->pitch = copied ? open.copyRowPitch : open.nativeRowPitch;
        info->slicePitch = copied ? open.copySlicePitch : open.nativeSlicePitch;
        ++open.nesting;
        return true;
    }
    // Remembered for unlock(), which converts from this format back to the device's.
    lockFormat = requestedFormat;
    deviceFormat = list->getDeviceFormat(format);
    LockInfo native;
    if (!lockNative(level, box, &native)) return false;
    // No conversion is needed, so the caller writes straight into device memory. The copy stays
    // empty, which tells unlock() to skip converting.
    if (isSameFormat(lockFormat, deviceFormat))
    {
        *info = native;
        return true;
    }
    VolumeLock& record = locks[level];
    ITextureConverter* converter = list->getConverter();
    u32 deviceCode = fromD3DFormat(deviceFormat);
    // The lock-to-device direction is required even for reading, since unlock() converts the copy
    // back. The device level has to be unlocked on refusal, or it would look open to the next
    // call.
    if ((flags & TexFlagSourceCopy) || !converter || !converter->canConvert(lockFormat, deviceCode))
    {
        unlockNative(level);
        return false;
    }
    // The copy covers the locked box only.
    u32 lw = std::max(1u, width >> level), lh = std::max(1u, height >> level),
        ld = std::max(1u, depth >> level);
    // Sides clamp at 1 as in the byte count: a 64x32x8 volume at level 4 is 4x2x1.
    TextureBox whole{0, 0, i32(lw), i32(lh), 0, i32(ld)};
    const TextureBox& b = box ? *box : whole;
    record.copyWidth = u32(b.right - b.left);
    record.copyHeight = u32(b.bottom - b.top);
    record.copyDepth = u32(b.back - b.front);
    // The copy is tightly packed, independent of the device's pitches. If a row takes 64 bytes and
    // a slice has 8 rows, the slice pitch is 512 and four slices need 2048 bytes.
    record.copyRowPitch = i32(textureRowBytes(lockFormat, record.copyWidth));
    record.copySlicePitch = record.copyRowPitch * i32(textureRowCount(lockFormat, record.copyHeight));
    record.copy.assign(size_t(record.copySlicePitch) * record.copyDepth, 0);
    // Only a read-only lock fetches the present pixels. Other locks start from zeroes and the
    // whole box is written back, so the caller must fill all of it.
    if (lockFlags == TextureLockReadOnly)
    {
        // Reading needs the opposite conversion, which the earlier check didn't cover.
        bool ok = converter->canConvert(deviceCode, lockFormat);
        for (u32 slice = 0; ok && slice < record.copyDepth; ++slice)
            ok = convertTexturePixels(
                *converter, record.copyWidth, record.copyHeight, deviceCode,
                static_cast<u8*>(record.nativeBits) + size_t(slice) * record.nativeSlicePitch,
                record.nativeRowPitch, lockFormat, record.copy.data() + size_t(slice) * record.copySlicePitch,
                record.copyRowPitch);
        if (!ok)
        {
            // Swapping with an empty vector frees the memory and leaves the copy empty, so the
            // level counts as unlocked again.
            std::vector<u8>().swap(record.copy);
            unlockNative(level);
            return false;
        }
    }
    info->bits = record.copy.data();
    info->pitch = record.copyRowPitch;
    info->slicePitch = record.copySlicePitch;
    return true;
}

bool PCDX8VolumeTexture::unlock(u32 level)
{
    if (level >= locks.size()) return false;
    VolumeLock& record = locks[level];
    if (record.copy.empty() && !record.nativeBits) return false;
    // An inner unlock only lowers the count; conversion and the device unlock wait for the
    // outermost one.
    if (record.nesting > 0)
    {
        --record.nesting;
        return true;
    }
    bool converted = true;
    // Converts slice by slice into the still locked device memory, so this must come before
    // unlockNative(). A failed conversion doesn't stop the unlock; it is reported by the return
    // value.
    if (!record.copy.empty())
    {
        ITextureConverter* converter = list ? list->getConverter() : nullptr;
        converted = converter && nativeTexture && record.nativeBits;
        u32 deviceCode = fromD3DFormat(deviceFormat);
        for (u32 slice = 0; converted && slice < record.copyDepth; ++slice)
            converted = convertTexturePixels(
                *converter, record.copyWidth, record.copyHeight, lockFormat,
                record.copy.data() + size_t(slice) * record.copySlicePitch, record.copyRowPitch, deviceCode,
                static_cast<u8*>(record.nativeBits) + size_t(slice) * record.nativeSlicePitch,
                record.nativeRowPitch);
        std::vector<u8>().swap(record.copy);
    }
    if (!record.nativeBits || !unlockNative(level)) return false;
    record.filled = true;
    // Written once the last unfilled level is unlocked, and again after later unlocks, so the file
    // follows changes.
    if (allLevelsFilled() && io::cacheManager()) cacheWrite();
    return converted;
}

// ---- the cache file and the resource manager ----

TextureCacheHeader PCDX8VolumeTexture::cacheHeader() const
{
    // Carries the engine code of the device format, not the requested format, so deviceFormat has
    // to be current before a header is made.
    return {IID_IVolumeTexture, width, height, depth, levelCount, fromD3DFormat(deviceFormat), flags};
}

bool PCDX8VolumeTexture::allLevelsFilled() const
{
    // Too few records means some level has never been locked.
    if (locks.size() < levelCount) return levelCount == 0;
    for (u32 level = 0; level < levelCount; ++level)
        if (!locks[level].filled) return false;
    return true;
}

void PCDX8VolumeTexture::markLevelsFilled(bool filled)
{
    // The records may not exist yet when a restore fills a texture that was never locked.
    if (locks.size() < levelCount) locks.resize(levelCount);
    for (VolumeLock& record : locks)
        record.filled = filled;
}

bool PCDX8VolumeTexture::anyLevelLocked() const
{
    // Sees the cache's own level locks too, since they go through lockNative() and set nativeBits.
    for (const VolumeLock& record : locks)
        if (record.nativeBits || !record.copy.empty()) return true;
    return false;
}

bool PCDX8VolumeTexture::lockCacheLevel(u32 level, LockInfo& info)
{
    // Bypasses lock(), which refuses while a restore is running and could convert. The cache moves
    // raw device pixels.
    return lockNative(level, nullptr, &info);
}

bool PCDX8VolumeTexture::unlockCacheLevel(u32 level)
{
    return unlockNative(level);
}

bool PCDX8VolumeTexture::writeCacheData(io::BasicStream& stream)
{
    if (anyLevelLocked()) return false;
    return writeTextureCacheData(stream, cacheHeader(), *this);
}

bool PCDX8VolumeTexture::queueCacheTransfer(io::AsyncJob& job, bool reading)
{
    if (!list || anyLevelLocked()) return false;
    // Reading needs a device texture as its target; writing starts from the one that holds the
    // pixels.
    if (reading && !nativeTexture)
    {
        deviceFormat = list->getDeviceFormat(format);
        if (!list->createNativeVolumeTexture(this)) return false;
    }
    return queueTextureCacheTransfer(job, cacheHeader(), *this, reading);
}

void PCDX8VolumeTexture::registerResource()
{
    io::ResourceManager* manager = io::resourceManager();
    // Repeated calls do nothing, and an unnamed texture is never registered.
    if (registered || name.empty() || !manager) return;
    manager->addResource(managedResource(), 0);
    registered = true;
}

void PCDX8VolumeTexture::cacheSetPriority(float priority)
{
    if (io::ResourceManager* manager = io::resourceManager())
        manager->requestResource(managedResource(), priority);
}

bool PCDX8VolumeTexture::cacheWrite()
{
    if (!io::cacheManager() || !cache.isCacheable() || anyLevelLocked()) return false;
    return cache.write(cacheHeader(), name, *this);
}

bool PCDX8VolumeTexture::cacheEvict()
{
    // A locked level would leave its caller with dangling pointers, and a running restore still
    // needs the texture.
    if (!io::cacheManager() || !cache.isCacheable() || cache.isRestoring() || anyLevelLocked() ||
        !nativeTexture)
        return false;
    // The pixels go with the device texture, so the levels must be filled or restored again before
    // they count.
    markLevelsFilled(false);
    return releaseNativeTexture() == 0;
}

io::AsyncJob* PCDX8VolumeTexture::cacheBeginRestore()
{
    if (!list || anyLevelLocked()) return nullptr;
    if (!nativeTexture)
    {
        deviceFormat = list->getDeviceFormat(format);
        if (!list->createNativeVolumeTexture(this)) return nullptr;
    }
    return cache.beginRestore(cacheHeader(), name, *this);
}

bool PCDX8VolumeTexture::cachePollRestore(io::AsyncJob* job)
{
    // False leaves the filled flags as they were.
    if (!cache.pollRestore(job, cacheHeader(), name, *this)) return false;
    markLevelsFilled(true);
    return true;
}

bool PCDX8VolumeTexture::cacheFinishRestore(io::AsyncJob* job)
{
    const bool restored = cache.finishRestore(job, cacheHeader(), name, *this);
    // A failed restore clears the flags, so partly loaded levels aren't written out as complete.
    markLevelsFilled(restored);
    return restored;
}
} // namespace vesk::tyr3::rend
