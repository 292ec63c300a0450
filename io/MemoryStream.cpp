/*
 * Implements the memory stream on one realloc'd buffer described by size, capacity and position.
 * The synchronous calls work at position and move it, and write grows the buffer when needed. The
 * asynchronous calls take their own offset, copy at once and return a request that merely carries
 * the byte count, which finishRead and finishWrite read back.
 */
#include "io/MemoryStream.h"

#include "io/IoModules.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::io
{
namespace
{
// A transfer that completed at once.
class CompletedRequest final : public RefCounted<AsyncRequest>
{
public:
    explicit CompletedRequest(u32 count) : count(count) {}

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == AsyncRequest::IID) ? this : nullptr;
    }
    bool isDone() override { return true; }
    bool wait(u32) override { return true; }

    const u32 count;
};

// The cast is unchecked, so only requests made by this stream's readAsync or writeAsync may come
// here. The request is not released; null counts as 0 bytes.
u32 requestCount(AsyncRequest* request)
{
    return request ? static_cast<CompletedRequest*>(request)->count : 0;
}

class StandardMemoryStream final : public RefCounted<MemoryStream, AsyncStream>
{
public:
    ~StandardMemoryStream() override { std::free(buffer); }

    // The object has two interface bases at different addresses, so each id needs its own cast. No
    // reference is added to the returned pointer.
    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == BasicStream::IID || id == Stream::IID || id == MemoryStream::IID ||
            id == MemoryStream::IID_ALIAS)
            return static_cast<MemoryStream*>(this);
        if (id == AsyncStream::IID) return static_cast<AsyncStream*>(this);
        return nullptr;
    }

    u32 read(void* out, u32 n) override
    {
        // The unsigned subtraction needs position <= size. write, skip and setSize keep that rule,
        // and seek depends on resolveSeekPosition for it.
        u32 count = std::min(n, size - position);
        if (count > 0) std::memcpy(out, buffer + position, count);
        position += count;
        return count;
    }

    u32 write(const void* data, u32 n) override
    {
        if (n == 0) return 0;
        // In 64 bits, so that a write ending past 4 GiB is noticed instead of wrapping. A refused
        // write stores nothing and returns 0; there are no partial writes.
        u64 end = u64(position) + n;
        if (end > 0xffffffffu) return 0;
        if (sizeLimit != 0 && end > sizeLimit) return 0;
        if (end > capacity && !grow(n)) return 0;
        std::memcpy(buffer + position, data, n);
        position = u32(end);
        size = std::max(size, position);
        return n;
    }

    bool skip(u32 n) override
    {
        // Only a skip that starts at the end fails. With size 10 and position 8, skip(5) stops at
        // 10 and returns true, and the next skip returns false.
        if (position >= size) return false;
        position = u32(std::min<u64>(u64(position) + n, size));
        return true;
    }

    u32 bytesLeft() override { return size - position; }
    BasicStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return true; }
    bool seek(i32 origin, i32 offset) override
    {
        return resolveSeekPosition(origin, offset, size, &position);
    }
    u32 getPosition() override { return position; }
    u32 getSize() override { return size; }

    // Transfers outside the data (reads) or the buffer (writes) are cut at its end.
    AsyncRequest* readAsync(void* out, u32 offset, u32 n) override
    {
        u32 count = offset < size ? std::min(n, size - offset) : 0;
        if (count > 0) std::memcpy(out, buffer + offset, count);
        return new CompletedRequest(count);
    }
    u32 finishRead(AsyncRequest* request) override { return requestCount(request); }
    AsyncRequest* writeAsync(const void* data, u32 offset, u32 n) override
    {
        // Neither size nor position changes, so call setSize first if the bytes are to count as
        // data.
        u32 count = offset < capacity ? std::min(n, capacity - offset) : 0;
        if (count > 0) std::memcpy(buffer + offset, data, count);
        return new CompletedRequest(count);
    }
    u32 finishWrite(AsyncRequest* request) override { return requestCount(request); }

    u8* getBuffer() override { return buffer; }

    void setSize(u32 newSize) override
    {
        if (newSize > capacity && !reallocate(newSize))
        {
            KV_LOG_ERROR << "MemoryStream: cannot grow to " << newSize << " bytes";
            return;
        }
        size = newSize;
        position = std::min(position, size);
    }

    void clear() override
    {
        size = 0;
        position = 0;
    }
    void setSizeLimit(u32 limit) override { sizeLimit = limit; }
    u32 getSizeLimit() override { return sizeLimit; }

private:
    bool grow(u32 n)
    {
        // Either branch makes room for the write, as position never passes capacity. From 0, a
        // write of 100 gives capacity 200; another of 150 then needs 250, and doubling gives 400.
        u64 next = capacity >= n ? u64(capacity) * 2 : u64(capacity) + u64(n) * 2;
        next = std::min<u64>(next, 0xffffffffu);
        return reallocate(u32(next));
    }

    bool reallocate(u32 newCapacity)
    {
        // realloc with 0 bytes may free the block and return null, so at least 1 is requested. On
        // failure the old buffer and capacity stay valid.
        void* grown = std::realloc(buffer, newCapacity == 0 ? 1 : newCapacity);
        if (!grown) return false;
        buffer = static_cast<u8*>(grown);
        capacity = newCapacity;
        return true;
    }

    u8* buffer = nullptr;
    u32 size = 0;
    u32 capacity = 0;
    u32 position = 0;
    u32 sizeLimit = 0;
};
} // namespace

MemoryStream* createMemoryStream()
{
    return classRegistry().create<MemoryStream>(MemoryStream::ClassId);
}

MemoryStream* newMemoryStream()
{
    return new StandardMemoryStream;
}

KV_REGISTER_CLASS(ioClassClasses, StandardMemoryStream, MemoryStream::ClassId, "vesk.tyr3.io.Stream.Memory");
} // namespace vesk::tyr3::io
