// The device resources: buffers, textures, surfaces and their bindings.
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d8
{
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Resources

Result Device::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                  VertexBuffer** buffer)
{
    // Only a missing result pointer returns without touching it; every later failure leaves null
    // in *buffer, so the caller never sees a stale pointer.
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    // The limit is inclusive: 268435456 bytes (256 MiB) is accepted and one byte more is refused.
    if (length == 0 || length > (256u << 20)) return fail(ErrInvalidCall, "bad vertex buffer size");
    VertexBufferDesc desc;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = length;
    desc.fvf = fvf;
    *buffer = new VertexBuffer(this, desc);
    return Ok;
}

Result Device::createIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                 IndexBuffer** buffer)
{
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return fail(ErrInvalidCall, "bad index buffer size");
    // Other formats are turned away here, so an index buffer holds either 16-bit or 32-bit
    // indices.
    if (format != FmtIndex16 && format != FmtIndex32)
        return fail(ErrInvalidCall, "index buffers are FmtIndex16 or FmtIndex32");
    IndexBufferDesc desc;
    desc.format = format;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = length;
    *buffer = new IndexBuffer(this, desc);
    return Ok;
}

namespace
{

// Shared by the texture and surface creators, which pass their own size limit and a depth of 1 for
// flat images. It separates bad sizes (ErrInvalidCall) from formats that cannot be used
// (ErrNotAvailable), and writes *error only when it fails.
Result checkTextureArguments(uint32_t width, uint32_t height, uint32_t depth, uint32_t usage, Format format,
                             uint32_t limit, std::string* error)
{
    if (width == 0 || height == 0 || depth == 0 || width > limit || height > limit || depth > limit)
    {
        *error = "texture size out of range";
        return ErrInvalidCall;
    }
    // The usage picks which test applies: with UsageDepthStencil the format must be a depth
    // format, without it a texture format.
    if ((usage & UsageDepthStencil) ? !isDepthFormat(format) : !isTextureFormat(format))
    {
        *error = "texture format " + std::to_string(format) + " is not supported";
        return ErrNotAvailable;
    }
    // Comes on top of the test above, so a render target format has to pass both.
    if ((usage & UsageRenderTarget) && !isRenderTargetFormat(format))
    {
        *error = "format " + std::to_string(format) + " cannot be a render target";
        return ErrNotAvailable;
    }
    return Ok;
}

} // namespace

Result Device::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, Texture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, usage, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    // Checked after the size and format, so a request wrong in both ways reports the format or
    // size first.
    if ((usage & (UsageRenderTarget | UsageDepthStencil)) && pool != PoolDefault)
        return fail(ErrInvalidCall, "render targets live in the default pool");
    Texture* t = new Texture(this, width, height, levels, usage, format, pool);
    // The object has to be tested before createGL, which should only run on a valid texture. It is
    // given up through release, and *texture is still null at that point.
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

Result Device::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                 CubeTexture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    // The edge stands for both width and height. The depth-stencil flag is masked out of the
    // check, so the format is always judged as a texture format here.
    Result r =
        checkTextureArguments(edge, edge, 1, usage & ~uint32_t(UsageDepthStencil), format, 4096, &error);
    if (failed(r)) return fail(r, error);
    CubeTexture* t = new CubeTexture(this, edge, levels, usage, format, pool);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "cube texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

Result Device::createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                   uint32_t usage, Format format, Pool pool, VolumeTexture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    std::string error;
    // Refusing both target usages first means that the check below only has the size and the plain
    // texture format left to judge. Its limit of 512 holds for depth as well as width and height.
    if (usage & (UsageRenderTarget | UsageDepthStencil))
        return fail(ErrInvalidCall, "volume textures cannot be render targets");
    Result r = checkTextureArguments(width, height, depth, usage, format, 512, &error);
    if (failed(r)) return fail(r, error);
    VolumeTexture* t = new VolumeTexture(this, width, height, depth, levels, usage, format, pool);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "volume texture too large");
    }
    t->createGL();
    *texture = t;
    return Ok;
}

// The surface is made as level 0 of a one-level texture created just for it, so surfaces and
// textures share one storage path. The sample count is accepted but not read.
Result Device::createDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                         uint32_t /*multiSample*/, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, UsageDepthStencil, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    Texture* t = new Texture(this, width, height, 1, UsageDepthStencil, format, PoolDefault);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "depth surface too large");
    }
    // On success t is not released here: the method hands it to the surface and keeps no pointer
    // of its own.
    t->createGL();
    *surface = new Surface(t, 0, 0, true, UsageDepthStencil);
    return Ok;
}

// Follows the same steps as createDepthStencilSurface, but with a usage that requires a render
// target format. Neither the sample count nor the lockable flag is read.
Result Device::createRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t /*multiSample*/,
                                  bool /*lockable*/, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, UsageRenderTarget, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    Texture* t = new Texture(this, width, height, 1, UsageRenderTarget, format, PoolDefault);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "render target too large");
    }
    t->createGL();
    *surface = new Surface(t, 0, 0, true, UsageRenderTarget);
    return Ok;
}

Result Device::createImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    std::string error;
    Result r = checkTextureArguments(width, height, 1, 0, format, 8192, &error);
    if (failed(r)) return fail(r, error);
    // Usage 0 and the system-memory pool make this a CPU-side image. Unlike the other creators,
    // this one does not call createGL, in keeping with copyRects, which only marks the GL side of
    // such images stale.
    Texture* t = new Texture(this, width, height, 1, 0, format, PoolSystemMem);
    if (!t->valid())
    {
        t->release();
        return fail(ErrOutOfMemory, "image surface too large");
    }
    *surface = new Surface(t, 0, 0, true, 0);
    return Ok;
}

// Copies on the CPU: both images are brought up to date from GL, the rectangles are copied row by
// row, and the destination is then uploaded or marked stale. Null points put each rectangle at its
// own left and top in the destination.
Result Device::copyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                         const Point* points)
{
    if (!source || !destination || (count > 0 && !rects))
        return fail(ErrInvalidCall, "copyRects needs two surfaces");
    BaseTexture* st = source->texture();
    BaseTexture* dt = destination->texture();
    // Rows are copied as raw bytes with no conversion, which only works when both sides store
    // pixels alike.
    if (st->getFormat() != dt->getFormat())
        return fail(ErrInvalidCall, "copyRects copies between surfaces of one format");
    if (isDepthFormat(st->getFormat())) return fail(ErrInvalidCall, "copyRects cannot copy depth");
    // Within one image the source and destination rows could overlap, which memcpy does not allow.
    if (source->sameAs(destination)) return fail(ErrInvalidCall, "copyRects within one surface");
    Image& si = st->image(source->face(), source->level());
    Image& di = dt->image(destination->face(), destination->level());
    if (si.locked || di.locked) return fail(ErrInvalidCall, "copyRects of a locked surface");
    // Declared outside the branch below because rects may point to it until the loop ends.
    Rect whole{0, 0, int32_t(si.width), int32_t(si.height)};
    // A count of 0 means the whole source: a 64x32 surface becomes the single rectangle 0, 0, 64,
    // 32. It must still fit the destination.
    if (count == 0)
    {
        rects = &whole;
        count = 1;
    }
    st->readBack(source->face(), source->level());
    // The destination is read back too, because the upload at the end sends the level and not just
    // the rectangles. Without this, old CPU pixels around them would replace what GL had drawn.
    dt->readBack(destination->face(), destination->level());
    FormatInfo info = formatInfo(st->getFormat());
    // From here on, sizes are counted in units: one pixel, or one 4x4 block for compressed
    // formats, with bytes giving the size of one unit.
    uint32_t unit = info.compressed ? 4 : 1;
    uint32_t bytes = info.compressed ? info.bytesPerBlock : info.bytesPerPixel;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Rect& r = rects[i];
        int32_t dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
        // The sign tests come first, so the casts to unsigned see no negative values. Each sum
        // below adds two numbers under 2^31 and so cannot wrap in 32 bits.
        if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
            uint32_t(r.right) > si.width || uint32_t(r.bottom) > si.height || dx < 0 || dy < 0 ||
            uint32_t(dx) + uint32_t(r.right - r.left) > di.width ||
            uint32_t(dy) + uint32_t(r.bottom - r.top) > di.height)
            return fail(ErrInvalidCall, "copyRects rectangle outside a surface");
        // ORing the four values tests them at once, since any value that is not a multiple of 4
        // leaves a low bit set: 8, 4, 0 and 6 give 14, and 14 % 4 is 2. Right and bottom are
        // exempt, as small levels may end inside a block.
        if (info.compressed && ((r.left | r.top | dx | dy) % 4))
            return fail(ErrInvalidCall, "compressed copies start on 4x4 block edges");
        // Rounds up to whole units. A 10x6 area with 8-byte blocks takes (6 + 3) / 4 = 2 rows of
        // (10 + 3) / 4 = 3 blocks, or 24 bytes each.
        uint32_t rows = (uint32_t(r.bottom - r.top) + unit - 1) / unit;
        uint32_t rowBytes = (uint32_t(r.right - r.left) + unit - 1) / unit * bytes;
        for (uint32_t y = 0; y < rows; ++y)
        {
            // The pitch is the byte step between rows of units, so a compressed top of 8 starts at
            // row 2. Both images have their own pitch, which is why rows are copied one at a time.
            // The data pointers are fetched here, after the read-backs.
            const uint8_t* from = si.data.data() + size_t(uint32_t(r.top) / unit + y) * si.pitch +
                                  size_t(uint32_t(r.left) / unit) * bytes;
            uint8_t* to = di.data.data() + size_t(uint32_t(dy) / unit + y) * di.pitch +
                          size_t(uint32_t(dx) / unit) * bytes;
            std::memcpy(to, from, rowBytes);
        }
    }
    // A system-memory copy is mostly read back by the CPU: GL gets it only if it is drawn from.
    if (dt->getPool() == PoolSystemMem)
        dt->markGLStale(destination->face(), destination->level());
    else
        dt->upload(destination->face(), destination->level());
    return Ok;
}

Result Device::updateTexture(BaseTexture* source, BaseTexture* destination)
{
    if (!source || !destination || source == destination)
        return fail(ErrInvalidCall, "updateTexture needs two textures");
    if (source->getType() != destination->getType() || source->getFormat() != destination->getFormat() ||
        source->faceCount() != destination->faceCount())
        return fail(ErrInvalidCall, "updateTexture needs textures of one kind and format");
    // Finds the source level as large as the destination's top level, so a smaller destination can
    // take the tail of a longer chain. From 256x256 with 9 levels to 64x64 with 7, skip becomes 2
    // and exactly 7 levels remain.
    uint32_t skip = 0;
    // The bound is tested before image() is called, so no level past the last is touched. Face 0
    // is enough, as the faces of a cube are equal in size.
    while (skip < source->getLevelCount() &&
           (source->image(0, skip).width != destination->image(0, 0).width ||
            source->image(0, skip).height != destination->image(0, 0).height ||
            source->image(0, skip).depth != destination->image(0, 0).depth))
        ++skip;
    // No match leaves skip at the level count; that case is tested first, and the subtraction
    // after it cannot go below 1.
    if (skip == source->getLevelCount() || source->getLevelCount() - skip < destination->getLevelCount())
        return fail(ErrInvalidCall, "updateTexture: the level sizes do not match");
    for (uint32_t face = 0; face < source->faceCount(); ++face)
        for (uint32_t level = 0; level < destination->getLevelCount(); ++level)
        {
            // Only the source needs reading back: each destination level is replaced whole, so its
            // old content does not matter, unlike in copyRects.
            source->readBack(face, level + skip);
            destination->image(face, level).data = source->image(face, level + skip).data;
            // The CPU copy has just become the current one. The flag is cleared before the upload
            // so that the old GL content no longer counts as newer.
            destination->image(face, level).gpuNewer = false;
            destination->upload(face, level);
        }
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Bindings

Result Device::setTexture(uint32_t stage, BaseTexture* texture)
{
    if (stage >= MaxTextureStages) return fail(ErrInvalidCall, "texture stage out of range");
    // Null is allowed and empties the stage.
    if (texture && texture->getDevice() != this)
        return fail(ErrInvalidCall, "the texture belongs to another device");
    // The new reference is taken before the old one is dropped. When the same texture is bound
    // again and the stage holds its last reference, the other order would destroy it first.
    if (texture) texture->addRef();
    if (textures_[stage]) textures_[stage]->release();
    textures_[stage] = texture;
    return Ok;
}

Result Device::getTexture(uint32_t stage, BaseTexture** texture)
{
    if (stage >= MaxTextureStages || !texture) return ErrInvalidCall;
    *texture = textures_[stage];
    // The caller gets a reference of its own and has to release it. An empty stage gives null and
    // still returns Ok.
    if (*texture) (*texture)->addRef();
    return Ok;
}

Result Device::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride)
{
    if (stream >= MaxStreams) return fail(ErrInvalidCall, "stream out of range");
    if (buffer && buffer->getDevice() != this)
        return fail(ErrInvalidCall, "the buffer belongs to another device");
    // Adds before releasing, for the same reason as setTexture: the buffer may already be the one
    // bound.
    if (buffer) buffer->addRef();
    if (streams_[stream].buffer) streams_[stream].buffer->release();
    // Buffer and stride are replaced together, and the stride is stored even when the buffer is
    // null.
    streams_[stream] = Stream{buffer, stride};
    return Ok;
}

Result Device::getStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride)
{
    if (stream >= MaxStreams || !buffer || !stride) return ErrInvalidCall;
    *buffer = streams_[stream].buffer;
    // As in getTexture, the returned buffer carries an added reference that the caller must
    // release; the stride comes back even for an empty stream.
    if (*buffer) (*buffer)->addRef();
    *stride = streams_[stream].stride;
    return Ok;
}

Result Device::setIndices(IndexBuffer* buffer, uint32_t baseVertexIndex)
{
    if (buffer && buffer->getDevice() != this)
        return fail(ErrInvalidCall, "the buffer belongs to another device");
    if (buffer) buffer->addRef();
    if (indices_) indices_->release();
    indices_ = buffer;
    // The base index belongs to this binding, not to the buffer, so each call replaces it,
    // including one that unbinds with null.
    baseVertexIndex_ = baseVertexIndex;
    return Ok;
}

Result Device::getIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex)
{
    if (!buffer || !baseVertexIndex) return ErrInvalidCall;
    *buffer = indices_;
    // The added reference is the caller's to release; with no index buffer bound, *buffer is null
    // and the stored base index is still returned.
    if (indices_) indices_->addRef();
    *baseVertexIndex = baseVertexIndex_;
    return Ok;
}
} // namespace platform::d3d8
