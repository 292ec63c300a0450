/*
 * Keeps CPU copies of buffers and textures and moves bytes between them and their GL objects. A
 * lock hands out a pointer into the CPU copy, or into a GL mapping for some buffer locks, and the
 * last matching unlock sends written data to GL. Flags record which side is newer: cpuBehind_ for
 * a buffer, gpuNewer and glStale for a texture image; locks and refreshForDraw consult them before
 * the bytes are used. Surfaces hold no pixels and forward to one face and level of a texture they
 * keep a reference on. GL work goes ahead only with a device whose makeCurrent succeeds.
 */
#include "platform/d3d8/Resources.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/Formats.h"
#include "platform/d3d8/GLFunctions.h"

namespace platform::d3d8
{

namespace
{
// Largest level the layer holds in memory (keeps a bad size from exhausting memory).
constexpr uint64_t kMaxImageBytes = 256ull * 1024 * 1024;

// The six cube face targets are consecutive GL values, so face 2 gives
// GL_TEXTURE_CUBE_MAP_POSITIVE_Y. For other targets the face is ignored.
GLenum faceTarget(uint32_t glTarget, uint32_t face)
{
    return glTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : glTarget;
}
} // namespace

Resource::Resource(Device* device) : device_(device)
{
    if (device_) device_->registerResource(this);
}

// Runs after the derived destructors, so their releaseGL calls have finished before the device
// forgets the resource.
Resource::~Resource()
{
    if (device_) device_->unregisterResource(this);
}

// Fills in the layout even when it returns false, so the fields alone do not tell whether the
// image is usable; the return value does.
bool Image::allocate(Format f, uint32_t w, uint32_t h, uint32_t d)
{
    format = f;
    width = w;
    height = h;
    depth = d;
    pitch = formatPitch(f, w);
    slicePitch = pitch * formatRows(f, h);
    // Widened before multiplying: a pitch of 65536 with 65536 rows would come out as 0 in 32 bits
    // and slip under the limit.
    uint64_t bytes = uint64_t(formatPitch(f, w)) * formatRows(f, h) * d;
    // The limit itself is allowed: 16384 by 4096 at 4 bytes a pixel is exactly 256 MiB and passes.
    if (!formatInfo(f).known || w == 0 || h == 0 || d == 0 || bytes == 0 || bytes > kMaxImageBytes)
        return false;
    // Depth images keep an empty data vector, which is why lockImage and readBack turn depth
    // formats away before touching the bytes.
    if (!formatInfo(f).depth) data.assign(size_t(bytes), 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Buffers

Buffer::Buffer(Device* device, uint32_t size) : Resource(device), data_(size, 0)
{
    // Without a device or context no GL buffer is made; the paths that test glBuffer_ are then
    // skipped and locks work on data_ alone.
    if (device && device->makeCurrent())
    {
        gl().GenBuffers(1, &glBuffer_);
        gl().BindBuffer(GL_ARRAY_BUFFER, glBuffer_);
        gl().BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data_.size()), data_.data(), GL_DYNAMIC_DRAW);
    }
}

Buffer::~Buffer()
{
    releaseGL();
}

// Bytes that exist only in GL go with the buffer. Clearing cpuBehind_ lets later locks use data_
// as it stands, and clearing mapped_ drops a pointer that deleting the GL buffer makes invalid.
void Buffer::releaseGL()
{
    if (glBuffer_ && getDevice() && getDevice()->makeCurrent()) gl().DeleteBuffers(1, &glBuffer_);
    glBuffer_ = 0;
    mapped_ = nullptr;
    cpuBehind_ = false;
}

// Returns null when no mapping can be had, and lock then falls back to data_. With discard GL may
// drop the old contents; otherwise the mapping is unsynchronized, so GL does not wait for queued
// draws and the caller must leave alone the bytes they still read.
uint8_t* Buffer::mapForWriting(bool discard)
{
    if (!glBuffer_ || data_.empty() || !getDevice() || !getDevice()->makeCurrent()) return nullptr;
    gl().BindBuffer(GL_ARRAY_BUFFER, glBuffer_);
    // The whole buffer, so that nested locks of other ranges land in the same mapping; only
    // the written range is flushed.
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                              (discard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
    return static_cast<uint8_t*>(gl().MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(data_.size()), access));
}

// Fetches the whole buffer, not just the range being locked, because a single flag covers all of
// it. The buffer must not be mapped at this point, as GL refuses the read then; lock calls this
// only when mapped_ is null.
void Buffer::readBack()
{
    cpuBehind_ = false;
    if (!glBuffer_ || !getDevice() || !getDevice()->makeCurrent()) return;
    gl().BindBuffer(GL_ARRAY_BUFFER, glBuffer_);
    gl().GetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(data_.size()), data_.data());
}

// Locks nest and are counted: the dirty range grows with each writing lock, and the transfer to GL
// waits for the last unlock. A size of 0 means everything from the offset to the end. A range that
// does not fit fails with the returned pointer set to null.
Result Buffer::lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags)
{
    if (!data) return ErrInvalidCall;
    *data = nullptr;
    const uint32_t total = uint32_t(data_.size());
    if (offset > total) return ErrInvalidCall;
    if (size == 0) size = total - offset;
    // Compared by subtraction because offset + size could wrap: with 100 bytes in total, offset 40
    // and size 4294967290 would add up to 34 and seem to fit.
    if (size > total - offset) return ErrInvalidCall;
    const bool writeOnly = (flags & (LockDiscard | LockNoOverwrite)) && !(flags & LockReadOnly);
    // Only the outermost lock may open a mapping. If an earlier lock already handed out a pointer
    // into data_, a nested one has to stay in the same memory, or the unlock would send only one
    // of the two.
    if (locks_ == 0 && writeOnly && writesMapped() && size > 0)
    {
        mapped_ = mapForWriting((flags & LockDiscard) != 0);
        // Bytes a discard left undefined are not read back later.
        if (mapped_) cpuBehind_ = true;
    }
    // Has to come before the pointer is handed out: the unlock uploads the dirty range from data_,
    // so stale bytes the caller left untouched in that range would overwrite newer ones in GL.
    if (!mapped_ && cpuBehind_) readBack();
    ++locks_;
    if (!(flags & LockReadOnly) && size > 0)
    {
        // Equal ends mean that nothing is dirty yet. Otherwise one range spans all writing locks:
        // locking bytes 0 to 16 and 64 to 80 gives 0 to 80, gap included.
        if (dirtyBegin_ == dirtyEnd_)
        {
            dirtyBegin_ = offset;
            dirtyEnd_ = offset + size;
        }
        else
        {
            dirtyBegin_ = std::min(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, offset + size);
        }
    }
    *data = (mapped_ ? mapped_ : data_.data()) + offset;
    return Ok;
}

// Inner unlocks just lower the count, so pointers from nested locks stay usable until the
// outermost one ends.
Result Buffer::unlock()
{
    if (locks_ == 0) return ErrInvalidCall;
    if (--locks_ > 0) return Ok;
    if (mapped_)
    {
        mapped_ = nullptr;
        if (getDevice() && getDevice()->makeCurrent())
        {
            // Bound again because other GL calls may have changed the binding since the lock. The
            // flush must precede the unmap, since writes to an explicitly flushed mapping are
            // undefined if not flushed; its offset equals the buffer offset because the mapping
            // starts at 0.
            gl().BindBuffer(GL_ARRAY_BUFFER, glBuffer_);
            if (dirtyEnd_ > dirtyBegin_)
                gl().FlushMappedBufferRange(GL_ARRAY_BUFFER, GLintptr(dirtyBegin_),
                                            GLsizeiptr(dirtyEnd_ - dirtyBegin_));
            gl().UnmapBuffer(GL_ARRAY_BUFFER);
        }
        dirtyBegin_ = dirtyEnd_ = 0;
        return Ok;
    }
    // Called only on this unmapped path, where data_ holds the new bytes. After read-only locks
    // the range is empty, so neither this nor the upload does anything.
    if (dirtyEnd_ > dirtyBegin_) written(dirtyBegin_, dirtyEnd_);
    // Only what was written goes to GL, after a discard too: GL keeps the bytes that queued
    // draws read, so fresh storage is not needed (giving GL the whole buffer at each discard
    // made the driver allocate, clear and free that much memory every time).
    upload(dirtyBegin_, dirtyEnd_ - dirtyBegin_);
    dirtyBegin_ = dirtyEnd_ = 0;
    return Ok;
}

void Buffer::upload(uint32_t offset, uint32_t size)
{
    if (!glBuffer_ || size == 0 || !getDevice() || !getDevice()->makeCurrent()) return;
    gl().BindBuffer(GL_ARRAY_BUFFER, glBuffer_);
    gl().BufferSubData(GL_ARRAY_BUFFER, offset, size, data_.data() + offset);
}

Result VertexBuffer::getDesc(VertexBufferDesc* desc) const
{
    if (!desc) return ErrInvalidCall;
    *desc = desc_;
    return Ok;
}

Result IndexBuffer::getDesc(IndexBufferDesc* desc) const
{
    if (!desc) return ErrInvalidCall;
    *desc = desc_;
    return Ok;
}

// One entry for each run of BlockIndices indices, rounded up so that a short last run has its own
// entry: BlockIndices + 1 indices need two.
IndexBuffer::IndexBuffer(Device* device, const IndexBufferDesc& desc)
    : Buffer(device, desc.size), desc_(desc),
      blockLargest_((indexCount() + BlockIndices - 1) / BlockIndices, 0) // the bytes start zeroed
{
}

// Gives 0 for a count of 0, which is neutral in the callers' max. The values are copied out with
// memcpy, so the bytes need no alignment; a size other than 4 is read as 16-bit indices.
uint32_t IndexBuffer::scanLargest(const uint8_t* indices, uint32_t count, uint32_t size)
{
    uint32_t largest = 0;
    if (size == 4)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, indices + size_t(i) * 4, 4);
            largest = std::max(largest, v);
        }
        return largest;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v;
        std::memcpy(&v, indices + size_t(i) * 2, 2);
        largest = std::max(largest, uint32_t(v));
    }
    return largest;
}

// Turns a byte range into blocks, rounding outwards so that partly covered indices count. With
// 2-byte indices, bytes 3 to 5 touch indices 1 and 2: 3 / 2 = 1 is the first and (5 + 1) / 2 = 3
// the end. Touched blocks are rescanned in full, because the old maximum may be the very value
// that was overwritten.
void IndexBuffer::written(uint32_t begin, uint32_t end)
{
    const uint32_t size = indexSize(), total = indexCount();
    const uint32_t firstBlock = begin / size / BlockIndices;
    const uint32_t endBlock = std::min<uint64_t>(
        blockLargest_.size(), ((uint64_t(end) + size - 1) / size + BlockIndices - 1) / BlockIndices);
    for (uint32_t b = firstBlock; b < endBlock; ++b)
    {
        // The last block may be short, so its scan stops at the end of the buffer.
        const uint32_t first = b * BlockIndices;
        blockLargest_[b] = scanLargest(indexBytes(first), std::min(BlockIndices, total - first), size);
    }
}

// The range must lie within the buffer; nothing here checks it.
uint32_t IndexBuffer::largestIndex(uint32_t first, uint32_t count) const
{
    const uint32_t size = indexSize();
    if (count == 0) return 0;
    // Runs only partly drawn, short draws and buffers open for writing are read directly.
    const uint32_t end = first + count;
    // Only blocks wholly inside the range can use their stored maximum. If BlockIndices were 100,
    // first 150 and count 400 would give blocks 2 to 4 from the table, with indices 150 to 199 and
    // 500 to 549 scanned around them.
    const uint32_t fullBegin = (first + BlockIndices - 1) / BlockIndices, fullEnd = end / BlockIndices;
    // While the buffer is open for writing the table may lag behind the bytes, since written()
    // runs at the last unlock.
    if (writeLocked() || fullBegin >= fullEnd) return scanLargest(indexBytes(first), count, size);
    uint32_t largest = scanLargest(indexBytes(first), fullBegin * BlockIndices - first, size);
    for (uint32_t b = fullBegin; b < fullEnd; ++b)
        largest = std::max(largest, blockLargest_[b]);
    return std::max(largest,
                    scanLargest(indexBytes(fullEnd * BlockIndices), end - fullEnd * BlockIndices, size));
}

// ---------------------------------------------------------------------------------------------
// Textures

BaseTexture::BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels, uint32_t faces, uint32_t usage, Format format, Pool pool)
    : Resource(device), type_(type), faces_(faces), usage_(usage), format_(format), pool_(pool)
{
    // Counts the levels down to 1x1x1: 8 by 2 goes through 4x1 and 2x1 to 1x1, which makes 4.
    uint32_t full = 1;
    for (uint32_t w = width, h = height, d = depth; w > 1 || h > 1 || d > 1; ++full)
    {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        d = std::max(1u, d / 2);
    }
    // A request for 0 levels means the full chain, and a longer request is cut to it, so levels_
    // is at least 1.
    levels_ = (levels == 0 || levels > full) ? full : levels;
    // Built in a local and moved in only when complete, so a level that fails to allocate leaves
    // images_ empty rather than half filled. Images are ordered by face, then level.
    std::vector<Image> images(size_t(faces_) * levels_);
    for (uint32_t face = 0; face < faces_; ++face)
    {
        for (uint32_t level = 0; level < levels_; ++level)
        {
            uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level),
                     d = std::max(1u, depth >> level);
            if (!images[face * levels_ + level].allocate(format, w, h, d)) return; // stays invalid
        }
    }
    images_ = std::move(images);
    lockReadOnly_.assign(images_.size(), false);
    if (type_ == RtypeCubeTexture)
        glTarget_ = GL_TEXTURE_CUBE_MAP;
    else if (type_ == RtypeVolumeTexture)
        glTarget_ = GL_TEXTURE_3D;
    else
        glTarget_ = GL_TEXTURE_2D;
}

BaseTexture::~BaseTexture()
{
    releaseGL();
}

// A new GL texture starts with default parameters, so the remembered sampling must be forgotten
// with the old one.
void BaseTexture::releaseGL()
{
    if (glTexture_ && getDevice() && getDevice()->makeCurrent()) gl().DeleteTextures(1, &glTexture_);
    glTexture_ = 0;
    samplingSet_ = false;
}

// Returns true when the caller has to set the parameters on the GL texture. They are recorded as
// set right here, so a caller that ignores a true result leaves GL out of step. The comparison is
// bytewise; a difference in padding costs no more than a repeated set.
bool BaseTexture::takeSampling(const Sampling& wanted)
{
    if (samplingSet_ && std::memcmp(&sampling_, &wanted, sizeof wanted) == 0) return false;
    sampling_ = wanted;
    samplingSet_ = true;
    return true;
}

// Returns the previous value, also for other pools, where the call changes nothing. With 4 levels,
// a request for 9 stores 3.
uint32_t BaseTexture::setLOD(uint32_t lod)
{
    uint32_t old = lod_;
    if (pool_ == PoolManaged) lod_ = std::min(lod, levels_ - 1);
    return old;
}

void BaseTexture::createGL()
{
    if (!valid() || !getDevice() || !getDevice()->makeCurrent()) return;
    GLFunctions& g = gl();
    g.GenTextures(1, &glTexture_);
    samplingSet_ = false;
    g.BindTexture(glTarget_, glTexture_);
    // GL's default maximum level is 1000, so a chain that stops before 1x1 would count as
    // incomplete when sampled with mipmaps.
    g.TexParameteri(glTarget_, GL_TEXTURE_BASE_LEVEL, 0);
    g.TexParameteri(glTarget_, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    if (formatInfo(format_).depth)
    {
        GLenum internal = GL_DEPTH24_STENCIL8, format = GL_DEPTH_STENCIL, type = GL_UNSIGNED_INT_24_8;
        if (format_ == FmtD16 || format_ == FmtD16Lockable)
        {
            internal = GL_DEPTH_COMPONENT16;
            format = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_SHORT;
        }
        else if (format_ == FmtD32)
        {
            internal = GL_DEPTH_COMPONENT32F;
            format = GL_DEPTH_COMPONENT;
            type = GL_FLOAT;
        }
        // Storage only, with no data passed, so the depth contents start undefined.
        for (uint32_t level = 0; level < levels_; ++level)
        {
            const Image& im = image(0, level);
            g.TexImage2D(GL_TEXTURE_2D, GLint(level), GLint(internal), GLsizei(im.width), GLsizei(im.height),
                         0, format, type, nullptr);
        }
        return;
    }
    if ((usage_ & UsageRenderTarget) && glTarget_ != GL_TEXTURE_3D)
    {
        // A new render target holds what its zeroed CPU copy decodes to: GL storage cleared
        // to that colour rather than the copy converted and sent.
        const std::vector<uint8_t> zero(formatInfo(format_).bytesPerPixel + 4, 0);
        // Decoding one zero pixel through the same decodeImage as upload makes the clear colour
        // agree with what the zeroed CPU copy would have given.
        uint32_t argb = 0;
        decodeImage(format_, zero.data(), uint32_t(zero.size()), 1, 1, &argb, nullptr);
        for (uint32_t face = 0; face < faces_; ++face)
            for (uint32_t level = 0; level < levels_; ++level)
            {
                const Image& im = image(face, level);
                const GLenum target = faceTarget(glTarget_, face);
                g.TexImage2D(target, GLint(level), GL_RGBA8, GLsizei(im.width), GLsizei(im.height), 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, nullptr);
                getDevice()->clearNewTarget(target, glTexture_, int32_t(level), argb);
            }
        return;
    }
    for (uint32_t face = 0; face < faces_; ++face)
        for (uint32_t level = 0; level < levels_; ++level)
            upload(face, level);
}

// Replaces a whole level from the CPU copy by one of three routes: compressed blocks as they are,
// ARGB rows as they are, or everything else decoded to 32-bit ARGB first.
void BaseTexture::upload(uint32_t face, uint32_t level)
{
    opaque_ = -1; // the CPU copy may have changed
    // Depth levels have GL storage only, made with the texture.
    if (!glTexture_ || formatInfo(format_).depth || !getDevice() || !getDevice()->makeCurrent()) return;
    Image& im = image(face, level);
    // Cleared only once a context is there. refreshForDraw relies on this: a flag still set after
    // the call tells it to try again.
    im.glStale = false;
    GLFunctions& g = gl();
    g.BindTexture(glTarget_, glTexture_);
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum target = faceTarget(glTarget_, face);
    FormatInfo info = formatInfo(im.format);
    // Volumes, and devices without S3TC, skip this branch, and their compressed blocks are decoded
    // further down.
    if (info.compressed && glTarget_ != GL_TEXTURE_3D && getDevice()->s3tcSupported())
    {
        // DXT2 and DXT3 share a GL format, as do DXT4 and DXT5: each pair has the same block
        // layout and differs only in whether colour is premultiplied by alpha.
        GLenum internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        if (im.format == FmtDXT1) internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        if (im.format == FmtDXT2 || im.format == FmtDXT3) internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        g.CompressedTexImage2D(target, GLint(level), internal, GLsizei(im.width), GLsizei(im.height), 0,
                               GLsizei(im.data.size()), im.data.data());
        return;
    }
    const PaletteEntry* palette = nullptr;
    if (im.format == FmtP8)
    {
        // The palette's colours are baked into the GL texels, so the stamp is kept to let
        // refreshForDraw see when they are out of date.
        uint32_t number = getDevice()->currentPalette();
        palette = getDevice()->palette(number);
        im.paletteStamp = int64_t(getDevice()->paletteStamp(number));
    }
    // 32-bit ARGB rows without padding are already GL's BGRA bytes: no copy.
    if (im.format == FmtA8R8G8B8 && im.pitch == im.width * 4 && glTarget_ != GL_TEXTURE_3D)
    {
        g.TexImage2D(target, GLint(level), GL_RGBA8, GLsizei(im.width), GLsizei(im.height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, im.data.data());
        return;
    }
    // The decoded slices are packed without padding: an 8 by 4 by 2 image takes 64 pixels and its
    // second slice starts at pixel 32.
    std::vector<uint32_t> argb(size_t(im.width) * im.height * im.depth);
    for (uint32_t z = 0; z < im.depth; ++z)
        decodeImage(im.format, im.data.data() + size_t(z) * im.slicePitch, im.pitch, im.width, im.height,
                    argb.data() + size_t(z) * im.width * im.height, palette);
    if (glTarget_ == GL_TEXTURE_3D)
        g.TexImage3D(GL_TEXTURE_3D, GLint(level), GL_RGBA8, GLsizei(im.width), GLsizei(im.height),
                     GLsizei(im.depth), 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    else
        g.TexImage2D(target, GLint(level), GL_RGBA8, GLsizei(im.width), GLsizei(im.height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, argb.data());
}

// Brings pixels drawn by GL back to the CPU copy, and does nothing unless gpuNewer is set.
// Compressed and depth images are not converted.
void BaseTexture::readBack(uint32_t face, uint32_t level)
{
    Image& im = image(face, level);
    if (!im.gpuNewer) return;
    im.gpuNewer = false;
    if (!glTexture_ || formatInfo(im.format).compressed || formatInfo(im.format).depth || !getDevice() ||
        !getDevice()->makeCurrent())
        return;
    GLFunctions& g = gl();
    g.BindTexture(glTarget_, glTexture_);
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (im.format == FmtA8R8G8B8 && im.pitch == im.width * 4)
    {
        // GL's BGRA bytes are the layout of the image itself.
        g.GetTexImage(faceTarget(glTarget_, face), GLint(level), GL_BGRA, GL_UNSIGNED_BYTE, im.data.data());
        return;
    }
    std::vector<uint32_t> argb(size_t(im.width) * im.height);
    g.GetTexImage(faceTarget(glTarget_, face), GLint(level), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    // Written row by row because the image's pitch may exceed the packed row; any padding bytes
    // keep their values.
    for (uint32_t y = 0; y < im.height; ++y)
        encodeRow(im.format, argb.data() + size_t(y) * im.width, im.width,
                  im.data.data() + size_t(y) * im.pitch);
}

// Brings GL up to date in two passes: levels marked stale first, then paletted levels whose
// colours came from another palette state.
void BaseTexture::refreshForDraw()
{
    if (anyGLStale_)
    {
        // Cleared before the loop and raised again by levels that could not be uploaded, so it
        // ends up set only if work remains.
        anyGLStale_ = false;
        for (uint32_t face = 0; face < faces_; ++face)
            for (uint32_t level = 0; level < levels_; ++level)
                if (Image& im = image(face, level); im.glStale)
                {
                    upload(face, level);
                    anyGLStale_ = anyGLStale_ || im.glStale; // no GL context: again next time
                }
    }
    if (format_ != FmtP8 || !getDevice()) return;
    // Compared level by level, as single levels may have been uploaded since the last palette
    // change.
    int64_t stamp = int64_t(getDevice()->paletteStamp(getDevice()->currentPalette()));
    for (uint32_t face = 0; face < faces_; ++face)
        for (uint32_t level = 0; level < levels_; ++level)
            if (image(face, level).paletteStamp != stamp) upload(face, level);
}

// Defers the upload to refreshForDraw, so several changes to a level between draws cost one
// transfer.
void BaseTexture::markGLStale(uint32_t face, uint32_t level)
{
    image(face, level).glStale = true;
    anyGLStale_ = true;
    opaque_ = -1;
}

// True only if all faces and levels are shown to have full alpha; false can also mean not known.
// The answer is cached in opaque_ (-1 unknown, 0 no, 1 yes), which upload, writing locks and
// markGLStale reset. Only A8R8G8B8 pixels are examined; other formats are judged by whether they
// are in the list of those without alpha.
bool BaseTexture::isOpaque()
{
    if (opaque_ >= 0) return opaque_ != 0;
    if (!valid() || (usage_ & UsageRenderTarget)) return false;
    bool opaque = true;
    for (const Image& im : images_)
    {
        // Returned without being cached, so the pixels are examined again once the lock is gone.
        if (im.locked) return false; // may change before the draw
        if (im.depth != 1)
            opaque = false;
        else if (im.format == FmtA8R8G8B8)
        {
            for (uint32_t y = 0; opaque && y < im.height; ++y)
            {
                const uint8_t* row = im.data.data() + size_t(y) * im.pitch;
                // Bytes lie in the order B, G, R, A, so alpha is the fourth byte of a pixel.
                for (uint32_t x = 0; x < im.width; ++x)
                    if (row[x * 4 + 3] != 0xFF)
                    {
                        opaque = false;
                        break;
                    }
            }
        }
        else
            opaque = im.format == FmtX8R8G8B8 || im.format == FmtR8G8B8 || im.format == FmtR5G6B5 ||
                     im.format == FmtX1R5G5B5 || im.format == FmtX4R4G4B4 || im.format == FmtL8;
        if (!opaque) break;
    }
    opaque_ = opaque ? 1 : 0;
    return opaque;
}

// One lock at a time for each image, unlike buffers, where locks nest. The pointer goes into the
// CPU copy, and unlockImage sends the level to GL.
Result BaseTexture::lockImage(uint32_t face, uint32_t level, const Box* box, uint32_t flags, uint8_t** bits,
                              int32_t* pitch, int32_t* slicePitch)
{
    if (!valid() || face >= faces_ || level >= levels_ || !bits) return ErrInvalidCall;
    Image& im = image(face, level);
    FormatInfo info = formatInfo(im.format);
    if (im.locked || info.depth) return ErrInvalidCall;
    Box b{0, 0, im.width, im.height, 0, im.depth};
    if (box) b = *box;
    // The box is half open and must not be empty: left 4 with right 4 is refused.
    if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.right > im.width ||
        b.bottom > im.height || b.back > im.depth)
        return ErrInvalidCall;
    // Only the top left corner must sit on a 4x4 block. Right and bottom are free, so a 2x2 level
    // of a compressed texture can still be locked whole.
    if (info.compressed && ((b.left % 4) || (b.top % 4))) return ErrInvalidCall;
    // A discarding lock skips the transfer, and clearing gpuNewer afterwards gives up what GL had
    // drawn.
    if (!(flags & LockDiscard)) readBack(face, level);
    im.gpuNewer = false;
    im.locked = true;
    if (!(flags & LockReadOnly)) opaque_ = -1;
    size_t offset = size_t(b.front) * im.slicePitch;
    // Compressed rows are rows of blocks: with a pitch of 32 and 8-byte blocks, left 8 and top 4
    // give 1 * 32 + 2 * 8 = 48.
    if (info.compressed)
        offset += size_t(b.top / 4) * im.pitch + size_t(b.left / 4) * info.bytesPerBlock;
    else
        offset += size_t(b.top) * im.pitch + size_t(b.left) * info.bytesPerPixel;
    *bits = im.data.data() + offset;
    if (pitch) *pitch = int32_t(im.pitch);
    if (slicePitch) *slicePitch = int32_t(im.slicePitch);
    // Remembered for unlockImage, which gets no flags of its own and skips the upload after a
    // read-only lock.
    lockReadOnly_[face * levels_ + level] = (flags & LockReadOnly) != 0;
    return Ok;
}

Result BaseTexture::lockRectImage(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect,
                                  uint32_t flags)
{
    if (!locked) return ErrInvalidCall;
    Box box, *boxp = nullptr;
    if (rect)
    {
        // Checked while still signed, since -1 would become 4294967295 in the box. Empty
        // rectangles pass here and are refused by lockImage.
        if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top)
            return ErrInvalidCall;
        box = Box{
            uint32_t(rect->left), uint32_t(rect->top), uint32_t(rect->right), uint32_t(rect->bottom), 0, 1};
        boxp = &box;
    }
    uint8_t* bits = nullptr;
    Result r = lockImage(face, level, boxp, flags, &bits, &locked->pitch, nullptr);
    // Set on failure too, so the caller then sees a null pointer.
    locked->bits = bits;
    return r;
}

Result BaseTexture::unlockImage(uint32_t face, uint32_t level)
{
    if (!valid() || face >= faces_ || level >= levels_) return ErrInvalidCall;
    Image& im = image(face, level);
    if (!im.locked) return ErrInvalidCall;
    im.locked = false;
    // The whole level is sent, however small the locked box was.
    if (!lockReadOnly_[face * levels_ + level]) upload(face, level);
    return Ok;
}

Result BaseTexture::describe(uint32_t level, SurfaceDesc* desc) const
{
    if (!valid() || level >= levels_ || !desc) return ErrInvalidCall;
    // Reads the first face, which stands for the others because all faces are allocated with the
    // same sizes.
    const Image& im = images_[level];
    desc->format = format_;
    desc->type = RtypeSurface;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->size = im.byteSize();
    desc->multiSampleType = 0;
    desc->width = im.width;
    desc->height = im.height;
    return Ok;
}

// Makes a new Surface at each call, so two calls for one level give separate objects over the same
// pixels. The surface holds a reference that keeps the texture alive.
Result Texture::getSurfaceLevel(uint32_t level, Surface** surface)
{
    if (!surface || level >= getLevelCount()) return ErrInvalidCall;
    *surface = new Surface(this, 0, level, false, getUsage());
    return Ok;
}

Result Texture::lockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags)
{
    return lockRectImage(0, level, locked, rect, flags);
}

Result CubeTexture::getCubeMapSurface(CubeFace face, uint32_t level, Surface** surface)
{
    if (!surface || face > CubeNegativeZ || level >= getLevelCount()) return ErrInvalidCall;
    *surface = new Surface(this, face, level, false, getUsage());
    return Ok;
}

Result CubeTexture::lockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect,
                             uint32_t flags)
{
    if (face > CubeNegativeZ) return ErrInvalidCall;
    return lockRectImage(face, level, locked, rect, flags);
}

Result CubeTexture::unlockRect(CubeFace face, uint32_t level)
{
    if (face > CubeNegativeZ) return ErrInvalidCall;
    return unlockImage(face, level);
}

Result VolumeTexture::getLevelDesc(uint32_t level, VolumeDesc* desc)
{
    if (!desc || level >= getLevelCount() || !valid()) return ErrInvalidCall;
    const Image& im = image(0, level);
    desc->format = getFormat();
    desc->type = RtypeVolume;
    desc->usage = getUsage();
    desc->pool = getPool();
    desc->size = im.byteSize();
    desc->width = im.width;
    desc->height = im.height;
    desc->depth = im.depth;
    return Ok;
}

// The box is already unsigned and goes straight to lockImage, which checks it; a null box locks
// the whole volume.
Result VolumeTexture::lockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags)
{
    if (!locked) return ErrInvalidCall;
    uint8_t* bits = nullptr;
    Result r = lockImage(0, level, box, flags, &bits, &locked->rowPitch, &locked->slicePitch);
    locked->bits = bits;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

Surface::Surface(BaseTexture* texture, uint32_t face, uint32_t level, bool own, uint32_t usage)
    : texture_(texture), face_(face), level_(level), own_(own), usage_(usage)
{
    // With own set, the surface takes over the reference its creator held, so none is added. The
    // destructor releases one in both cases, and the creator of an owned texture must not release
    // it as well.
    if (!own_) texture_->addRef();
}

Surface::~Surface()
{
    texture_->release();
}

// The returned pointer carries a reference of its own, which the caller has to release. A surface
// that owns its texture reports no container.
BaseTexture* Surface::getContainer()
{
    if (own_) return nullptr;
    texture_->addRef();
    return texture_;
}

Result Surface::getDesc(SurfaceDesc* desc) const
{
    if (!desc) return ErrInvalidCall;
    const Image& im = texture_->image(face_, level_);
    desc->format = texture_->getFormat();
    desc->type = RtypeSurface;
    // Taken from the surface, not the texture, as the creator passes it separately.
    desc->usage = usage_;
    desc->pool = texture_->getPool();
    desc->size = im.byteSize();
    desc->multiSampleType = 0;
    desc->width = im.width;
    desc->height = im.height;
    return Ok;
}

// The locked state lives in the texture's image, so a second surface on the same face and level
// cannot lock it meanwhile.
Result Surface::lockRect(LockedRect* locked, const Rect* rect, uint32_t flags)
{
    return texture_->lockRectImage(face_, level_, locked, rect, flags);
}

Result Surface::unlockRect()
{
    return texture_->unlockImage(face_, level_);
}

} // namespace platform::d3d8
