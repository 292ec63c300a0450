/*
 * Keeps vertex and index data in zero-filled heap memory and registers both block classes with the
 * renderer's class registry. init fixes the format and size; lock then hands out a pointer
 * straight into the block, and write copies after the same range check, so unlock has nothing to
 * do. A vertex block and a static index block keep the size init gave them, while a dynamic index
 * block gets its memory at the first lock or write and may move whenever it grows.
 */
#include "ENGINE/RendPCDX8/MemoryBlocks.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::rend
{
namespace
{
// The range [offset, offset + bytes) lies inside size bytes.
bool inside(u32 offset, u32 bytes, u32 size)
{
    // Summed in 64 bits because 32 would wrap: offset 0xFFFFFFF0 with 0x20 bytes would become 0x10
    // and pass. An empty range exactly at the end counts as inside.
    return u64(offset) + bytes <= size;
}

class VertexBlockMemory final : public RefCounted<IVertexBlockMemory>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == VertexBlock::IID || id == IVertexBlockMemory::IID
                   ? static_cast<IVertexBlockMemory*>(this)
                   : nullptr;
    }

    bool init(u32 newUsage, u32 format, u32 count) override
    {
        // A repeated init replaces the memory, so pointers from earlier locks die here.
        std::free(data);
        data = nullptr;
        vertexCount = count;
        vertexFormat = format;
        usage = newUsage;
        vertexSize = vertexSizeOfFormat(format);
        byteSize = vertexSize * count;
        // A block of zero bytes keeps data null, and lock then refuses even an empty range.
        if (byteSize) data = static_cast<u8*>(std::calloc(byteSize, 1));
        return true;
    }
    void* getData() override { return data; }

    bool lock(void** out, u32 offset, u32 bytes) override
    {
        if (!inside(offset, bytes, byteSize) || !data)
        {
            KV_LOG_ERROR << "Memory vertex block: lock of " << bytes << " bytes at " << offset
                         << " outside its " << byteSize << " bytes";
            return false;
        }
        *out = data + offset;
        return true;
    }
    bool unlock(bool) override { return true; }
    bool write(const void* source, u32 offset, u32 bytes) override
    {
        // Zero bytes stands for the whole block. That fits at offset 0 only; any other offset
        // pushes the range past the end and lock refuses it.
        u32 n = bytes ? bytes : vertexSize * vertexCount;
        void* target = nullptr;
        if (!lock(&target, offset, n)) return false;
        if (n) std::memcpy(target, source, n);
        return true;
    }
    u32 getVertexFormat() override { return vertexFormat; }
    u32 getFlags() override { return usage; }
    u32 getStride() override { return vertexSize; }
    u32 getByteSize() override { return byteSize; }
    u32 getVertexCount() override { return vertexCount; }

private:
    ~VertexBlockMemory() override { std::free(data); }

    u8* data = nullptr;
    u32 vertexCount = 0;
    u32 vertexFormat = 0;
    u32 usage = 0;
    u32 byteSize = 0;
    u32 vertexSize = 0;
};

class IndexBlockMemory final : public RefCounted<IIndexBlockMemory>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == IndexBlock::IID || id == IIndexBlockMemory::IID
                   ? static_cast<IIndexBlockMemory*>(this)
                   : nullptr;
    }

    bool init(u32 newUsage, u32 wide, u32 count) override
    {
        std::free(allocation);
        allocation = nullptr;
        data = nullptr;
        indexCount = count;
        wideFlag = wide;
        usage = newUsage;
        indexSize = wide ? 4 : 2;
        // A dynamic block gets no memory yet: getData returns null until the first lock or write,
        // and count becomes the smallest size reserve allocates.
        if (!dynamic()) allocate(count);
        return true;
    }
    void* getData() override { return data; }

    bool lock(void** out, u32 offset, u32 bytes) override
    {
        if (!reserve(offset, bytes)) return false;
        *out = data + offset;
        return true;
    }
    bool unlock() override { return true; }
    bool write(const void* source, u32 offset, u32 bytes) override
    {
        u32 n = bytes ? bytes : indexSize * indexCount;
        // Must come before data is used, since growing moves the block.
        if (!reserve(offset, n)) return false;
        if (n) std::memcpy(data + offset, source, n);
        return true;
    }
    u32 getIndexCount() override { return indexCount; }
    u32 getByteSize() override { return indexSize * indexCount; }
    u32 getIndexSize() override { return indexSize; }
    u32 getFlags() override { return usage; }
    bool is32Bit() override { return wideFlag != 0; }

private:
    ~IndexBlockMemory() override { std::free(allocation); }

    bool dynamic() const { return (usage & 2) != 0; }

    void allocate(u32 count)
    {
        std::free(allocation);
        // The 16 spare bytes let data move up to a 16-byte boundary: an address ending in 8 moves
        // by 8, an aligned one by 0. If calloc fails, data ends up null and reserve refuses the
        // request.
        allocation = static_cast<u8*>(std::calloc(size_t(indexSize) * count + 16, 1));
        auto address = reinterpret_cast<std::uintptr_t>(allocation);
        data = allocation + ((16 - address % 16) % 16);
        indexCount = count;
    }

    // Makes [offset, offset + bytes) writable: a dynamic block grows (its contents are not
    // kept), a static one refuses what lies outside it.
    bool reserve(u32 offset, u32 bytes)
    {
        if (dynamic())
        {
            // Rounds the end of the range up to whole indexes: with 16-bit indexes, 20 bytes at
            // offset 190 need (210 + 1) / 2 = 105.
            u64 needed = (u64(offset) + bytes + indexSize - 1) / indexSize;
            // At this limit 4-byte indexes take 0xFFFFFFFC bytes, so the 32-bit size product below
            // cannot wrap for the needed count.
            if (needed > 0x3FFFFFFFu)
            {
                KV_LOG_ERROR << "Memory index block: " << needed << " indexes refused";
                return false;
            }
            // Grows but never shrinks: a block of 100 indexes asked for 105 is replaced by a
            // zeroed one of 105, asked for 10 it stays as it is. Replacing it invalidates pointers
            // from earlier locks.
            if (!allocation || indexCount < needed)
                allocate(u32(needed) > indexCount ? u32(needed) : indexCount);
        }
        if (!data || !inside(offset, bytes, indexSize * indexCount))
        {
            KV_LOG_ERROR << "Memory index block: " << bytes << " bytes at " << offset << " outside its "
                         << indexSize * indexCount << " bytes";
            return false;
        }
        return true;
    }

    // The address calloc returned and the one to free; data is the aligned address within it.
    u8* allocation = nullptr;
    u8* data = nullptr;
    u32 indexCount = 0;
    u32 indexSize = 2;
    u32 usage = 0;
    u32 wideFlag = 0;
};

KV_REGISTER_CLASS(rendererClasses, IndexBlockMemory, CLSID_IndexBlockMemory,
                  "vesk.tyr3.rend.IndexBlock.Memory");
KV_REGISTER_CLASS(rendererClasses, VertexBlockMemory, CLSID_VertexBlockMemory,
                  "vesk.tyr3.rend.VertexBlock.Memory");
} // namespace
} // namespace vesk::tyr3::rend
