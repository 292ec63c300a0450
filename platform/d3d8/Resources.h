// Device resources of the graphics layer: vertex and index buffers, textures, cube and volume
// textures, and surfaces (texture levels, the back buffer, depth buffers).
//
// Every object is reference counted: creation hands out one reference, addRef() adds one and
// release() drops one, deleting the object at zero. A resource keeps its contents in CPU
// memory in its Direct3D layout: lock() hands out that memory and unlock() sends it to
// OpenGL. When the device goes away first, its resources stay valid objects without GL
// storage (locks still work, draws are impossible).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/Types.h"

namespace platform::d3d8
{

class Device;
class BaseTexture;

// Reference-counted base of every object of the layer.
class Unknown
{
public:
    uint32_t addRef() { return ++refs_; }
    uint32_t release()
    {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    Unknown() = default;
    virtual ~Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

private:
    uint32_t refs_ = 1;
};

class Resource : public Unknown
{
public:
    // The device that made the resource, or null once it is gone (no reference added).
    Device* getDevice() const { return device_; }
    virtual ResourceType getType() const = 0;
    // Makes sure the GL copy is current (uploads happen at unlock, so this is cheap).
    void preLoad() {}
    uint32_t setPriority(uint32_t priority)
    {
        uint32_t old = priority_;
        priority_ = priority;
        return old;
    }
    uint32_t getPriority() const { return priority_; }

protected:
    explicit Resource(Device* device);
    ~Resource() override;

private:
    friend class Device;
    virtual void releaseGL() = 0; // the device is going away: drop GL objects
    Device* device_;
    uint32_t priority_ = 0;
};

// A 2D (or 3D) array of pixels in a Direct3D format, with its lock state.
struct Image
{
    Format format = FmtUnknown;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t pitch = 0, slicePitch = 0;
    std::vector<uint8_t> data;
    bool locked = false;
    bool gpuNewer = false; // rendered by GL since the CPU copy was taken
    bool glStale = false;  // written on the CPU since GL's copy was sent; sent when drawn from
    // P8 images: the palette number their GL copy was expanded with (-1: none yet).
    int64_t paletteStamp = -1;
    // Depth levels keep no CPU copy (nothing locks or reads them): `data` stays empty.
    bool allocate(Format f, uint32_t w, uint32_t h, uint32_t d);
    // The bytes of the level in memory, held or not.
    uint32_t byteSize() const { return slicePitch * depth; }
};

// Common part of vertex and index buffers: the bytes in CPU memory, one GL buffer and the lock.
// Locks nest (several ranges of one buffer can be locked at once, as blocks sharing a buffer
// do); the written ranges go to GL when the last lock ends. A vertex buffer's LockDiscard or
// LockNoOverwrite lock (the write-only locks of dynamic rings) writes straight into the mapped
// GL buffer instead, with no copy: discard gives it fresh storage, no-overwrite does not wait
// for draws. The CPU bytes then lag behind and are read back from GL at the next other lock.
class Buffer : public Resource
{
public:
    // Locks `size` bytes from `offset` (size 0: to the end). Refused past the end.
    Result lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    // Ends one lock; refused when none is open.
    Result unlock();

    // Layer internals.
    uint32_t glBuffer() const { return glBuffer_; }
    // True while a lock writes into the mapped GL buffer: GL cannot draw from it.
    bool mappedForWriting() const { return mapped_ != nullptr; }

protected:
    Buffer(Device* device, uint32_t size);
    ~Buffer() override;
    // True while a lock that may write is open: the bytes can change at any time.
    bool writeLocked() const { return locks_ > 0 && dirtyEnd_ > dirtyBegin_; }
    // The last lock ended after bytes [begin, end) were open for writing.
    virtual void written(uint32_t /*begin*/, uint32_t /*end*/) {}
    // True when discard and no-overwrite locks may write into the mapped GL buffer.
    virtual bool writesMapped() const { return false; }
    std::vector<uint8_t> data_;

private:
    void releaseGL() override;
    void upload(uint32_t offset, uint32_t size);
    // Maps the whole GL buffer for writing; null when GL refuses.
    uint8_t* mapForWriting(bool discard);
    // Brings the CPU bytes up to GL's after mapped writes.
    void readBack();
    uint32_t glBuffer_ = 0;
    uint8_t* mapped_ = nullptr;  // the GL buffer while a mapped lock is open
    bool cpuBehind_ = false;     // GL holds mapped writes the CPU bytes lack
    uint32_t locks_ = 0;
    uint32_t dirtyBegin_ = 0, dirtyEnd_ = 0; // written bytes of the open locks
};

class VertexBuffer : public Buffer
{
public:
    ResourceType getType() const override { return RtypeVertexBuffer; }
    Result getDesc(VertexBufferDesc* desc) const;

private:
    friend class Device;
    VertexBuffer(Device* device, const VertexBufferDesc& desc) : Buffer(device, desc.size), desc_(desc) {}
    bool writesMapped() const override { return true; }
    VertexBufferDesc desc_;
};

// Keeps the largest index of each run of BlockIndices indexes, brought up to date when a
// lock that wrote ends, so that a draw finds the last vertex it reads without reading every
// index it draws.
class IndexBuffer : public Buffer
{
public:
    static constexpr uint32_t BlockIndices = 64;

    ResourceType getType() const override { return RtypeIndexBuffer; }
    Result getDesc(IndexBufferDesc* desc) const;

    uint32_t indexSize() const { return desc_.format == FmtIndex32 ? 4 : 2; }
    uint32_t indexCount() const { return uint32_t(data_.size()) / indexSize(); }

    // Layer internals.
    // The largest of `count` indexes from index `first`; the range must lie in the buffer.
    uint32_t largestIndex(uint32_t first, uint32_t count) const;
    // The bytes of index `first`.
    const uint8_t* indexBytes(uint32_t first) const { return data_.data() + size_t(first) * indexSize(); }
    // The largest of `count` indexes of `size` bytes (2 or 4) stored in host order.
    static uint32_t scanLargest(const uint8_t* indices, uint32_t count, uint32_t size);

private:
    friend class Device;
    IndexBuffer(Device* device, const IndexBufferDesc& desc);
    void written(uint32_t begin, uint32_t end) override;
    IndexBufferDesc desc_;
    std::vector<uint32_t> blockLargest_; // one a run of BlockIndices indexes
};

class Surface;

// Common part of the three texture kinds: levels (and faces) of images and one GL texture.
class BaseTexture : public Resource
{
public:
    uint32_t getLevelCount() const { return levels_; }
    uint32_t setLOD(uint32_t lod);
    uint32_t getLOD() const { return lod_; }
    Format getFormat() const { return format_; }
    uint32_t getUsage() const { return usage_; }
    Pool getPool() const { return pool_; }

    // Layer internals.
    uint32_t glTexture() const { return glTexture_; }
    uint32_t glTarget() const { return glTarget_; }
    uint32_t faceCount() const { return faces_; }
    Image& image(uint32_t face, uint32_t level) { return images_[face * levels_ + level]; }
    // Brings the CPU copy of a rendered level up to date.
    void readBack(uint32_t face, uint32_t level);
    // Sends a level to GL (converted for GL when needed).
    void upload(uint32_t face, uint32_t level);
    // Before a draw samples the texture: sends the levels whose GL copy is stale and re-expands
    // P8 levels whose GL copy was made with another palette.
    void refreshForDraw();
    // The CPU copy of the level changed; GL gets it when the texture is next drawn from.
    void markGLStale(uint32_t face, uint32_t level);
    // The GL sampling parameters of the texture object.
    struct Sampling
    {
        int32_t wrap[3] = {};
        float border[4] = {};
        int32_t minFilter = 0, magFilter = 0;
        float bias = 0.0f;
        int32_t baseLevel = 0;
    };
    // Records the parameters; false when the GL object already has them.
    bool takeSampling(const Sampling& wanted);
    // True when every texel of every level is fully opaque (alpha 255, or a format without
    // alpha): drawing it blended by its own alpha changes no pixel. Render targets, locked
    // levels and formats not read here count as not opaque. Kept until the texels change.
    bool isOpaque();

protected:
    BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t levels, uint32_t faces, uint32_t usage, Format format, Pool pool);
    ~BaseTexture() override;
    bool valid() const { return !images_.empty(); }
    Result lockImage(uint32_t face, uint32_t level, const Box* box, uint32_t flags, uint8_t** bits,
                     int32_t* pitch, int32_t* slicePitch);
    // lockImage over a rect (null: the whole level); negative or reversed rects are refused.
    Result lockRectImage(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Result unlockImage(uint32_t face, uint32_t level);
    Result describe(uint32_t level, SurfaceDesc* desc) const;

private:
    friend class Device;
    friend class Surface;
    void releaseGL() override;
    void createGL();
    ResourceType type_;
    uint32_t levels_ = 0, faces_ = 1;
    uint32_t usage_ = 0;
    Format format_ = FmtUnknown;
    Pool pool_ = PoolManaged;
    bool anyGLStale_ = false;
    uint32_t lod_ = 0;
    std::vector<Image> images_;
    std::vector<bool> lockReadOnly_;
    uint32_t glTexture_ = 0;
    uint32_t glTarget_ = 0;
    Sampling sampling_;
    bool samplingSet_ = false;
    int8_t opaque_ = -1; // -1: not known since the texels last changed
};

class Texture : public BaseTexture
{
public:
    ResourceType getType() const override { return RtypeTexture; }
    Result getLevelDesc(uint32_t level, SurfaceDesc* desc) const { return describe(level, desc); }
    Result getSurfaceLevel(uint32_t level, Surface** surface);
    // rect null: the whole level. DXT rects must lie on 4x4 block edges.
    Result lockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Result unlockRect(uint32_t level) { return unlockImage(0, level); }

private:
    friend class Device;
    Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
            Pool pool)
        : BaseTexture(device, RtypeTexture, width, height, 1, levels, 1, usage, format, pool)
    {
    }
};

class CubeTexture : public BaseTexture
{
public:
    ResourceType getType() const override { return RtypeCubeTexture; }
    Result getLevelDesc(uint32_t level, SurfaceDesc* desc) const { return describe(level, desc); }
    Result getCubeMapSurface(CubeFace face, uint32_t level, Surface** surface);
    Result lockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Result unlockRect(CubeFace face, uint32_t level);

private:
    friend class Device;
    CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool)
        : BaseTexture(device, RtypeCubeTexture, edge, edge, 1, levels, 6, usage, format, pool)
    {
    }
};

class VolumeTexture : public BaseTexture
{
public:
    ResourceType getType() const override { return RtypeVolumeTexture; }
    Result getLevelDesc(uint32_t level, VolumeDesc* desc);
    Result lockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags);
    Result unlockBox(uint32_t level) { return unlockImage(0, level); }

private:
    friend class Device;
    VolumeTexture(Device* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                  uint32_t usage, Format format, Pool pool)
        : BaseTexture(device, RtypeVolumeTexture, width, height, depth, levels, 1, usage, format, pool)
    {
    }
};

// A surface: one level (and face) of a texture, or a surface of its own (back buffer, depth
// buffer, render target, image surface), which is held in a one-level texture.
class Surface : public Unknown
{
public:
    Result getDesc(SurfaceDesc* desc) const;
    Result lockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    Result unlockRect();
    Device* getDevice() const { return texture_->getDevice(); }
    // The texture this surface belongs to, with a reference, or null for a surface of its own.
    BaseTexture* getContainer();

    // Layer internals.
    BaseTexture* texture() const { return texture_; }
    uint32_t face() const { return face_; }
    uint32_t level() const { return level_; }
    bool sameAs(const Surface* other) const
    {
        return other && other->texture_ == texture_ && other->face_ == face_ && other->level_ == level_;
    }

private:
    friend class Device;
    friend class Texture;
    friend class CubeTexture;
    Surface(BaseTexture* texture, uint32_t face, uint32_t level, bool own, uint32_t usage);
    ~Surface() override;
    BaseTexture* texture_; // one reference held
    uint32_t face_, level_;
    bool own_; // the texture exists only for this surface
    uint32_t usage_;
};

} // namespace platform::d3d8
