/*
 * Puts a read-ahead buffer and a write buffer in front of another stream. Small reads come from a
 * block fetched in advance, small writes gather until they no longer fit or another operation
 * needs the source, and large transfers go directly to it. While bytes wait unread, the source
 * stands further on than the caller, so positions, skips and the bytes left are corrected by that
 * amount. Reads, skips, seeks and position or size queries first flush waiting writes.
 * Asynchronous calls bypass both buffers.
 */
#include "io/BufferedStream.h"

#include "io/IoModules.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vesk::tyr3::io
{
namespace
{
class StandardBufferedStream final : public RefCounted<BufferedStream, Stream, AsyncStream>
{
public:
    StandardBufferedStream() : readBuffer(new u8[BufferSize]), writeBuffer(new u8[BufferSize]) {}

    ~StandardBufferedStream() override
    {
        // The flush needs the source, so it must come before the references are dropped.
        flush();
        dropSource();
    }

    IBase* queryInterface(u32 id) override
    {
        // IBase and BasicStream are answered through the same base each time, so repeated queries
        // give the same pointer.
        if (id == IBase::IID || id == BasicStream::IID || id == BufferedStream::IID)
            return static_cast<BufferedStream*>(this);
        if (id == Stream::IID) return static_cast<Stream*>(this);
        if (id == AsyncStream::IID) return static_cast<AsyncStream*>(this);
        return nullptr;
    }

    u32 read(void* buffer, u32 n) override
    {
        if (!source) return 0;
        flush();
        if (n == 0) return 0;
        u8* out = static_cast<u8*>(buffer);
        u32 unread = unreadBytes();
        if (unread >= n)
        {
            std::memcpy(out, readBuffer.get() + readIndex, n);
            readIndex += n;
            return n;
        }
        std::memcpy(out, readBuffer.get() + readIndex, unread);
        u32 rest = n - unread;
        // With 10 bytes unread, a read of 30 and a read-ahead of 64, the 10 are copied, the buffer
        // is refilled and 20 more are taken, leaving readIndex at 20. If the source has only 5
        // left, the answer is 15.
        if (rest < readAheadSize)
        {
            readCount = source->read(readBuffer.get(), readAheadSize);
            u32 taken = std::min(readCount, rest);
            std::memcpy(out + unread, readBuffer.get(), taken);
            readIndex = taken;
            return unread + taken;
        }
        // The unread bytes were just handed out, so the buffer is emptied to keep them from being
        // delivered again. A read-ahead size of 0 sends each read that finds the buffer empty this
        // way.
        emptyReadBuffer();
        return unread + source->read(out + unread, rest);
    }

    u32 write(const void* data, u32 n) override
    {
        if (!source || writeFailed || n == 0) return 0;
        if (n >= BufferSize)
        {
            // Earlier small writes must reach the source before this block, or the bytes would
            // land out of order.
            if (!flush()) return 0;
            return source->write(data, n);
        }
        // n is below BufferSize here, so after a flush it fits and the copy cannot overrun. A
        // buffer filled exactly to the end waits for the next operation.
        if (writeCount + n > BufferSize && writeCount > 0 && !flush()) return 0;
        std::memcpy(writeBuffer.get() + writeCount, data, n);
        writeCount += n;
        // The bytes are accepted, not yet written; a failure shows up only at a later flush.
        return n;
    }

    bool skip(u32 n) override
    {
        if (!source) return false;
        flush();
        u32 unread = unreadBytes();
        // Skipping 25 with 10 unread drops the buffer and skips 15 in the source; a shorter skip
        // only moves the index.
        if (unread <= n)
        {
            emptyReadBuffer();
            return source->skip(n - unread);
        }
        readIndex += n;
        return true;
    }

    u32 bytesLeft() override
    {
        if (!source) return 0;
        flush();
        return source->bytesLeft() + unreadBytes();
    }

    BasicStream* clone() override
    {
        KV_LOG_ERROR << "BufferedStream doesn't support cloning yet";
        return nullptr;
    }

    bool canRead() override { return source && source->canRead(); }
    bool canWrite() override { return source && source->canWrite(); }

    bool seek(i32 origin, i32 offset) override
    {
        flush();
        if (!sourceStream) return false;
        // Taken before the buffer is emptied, since the unread count is part of the calculation.
        u32 logical = logicalPosition();
        // A relative seek counts from the caller's position, not the source's. With the source at
        // 64 and 44 bytes unread the caller is at 20, so an offset of 5 becomes an absolute seek
        // to 25. A target that cannot be resolved leaves the read buffer intact.
        if (origin == 1)
        {
            u32 target = logical;
            if (!resolveSeekPosition(1, offset, sourceStream->getSize(), &target)) return false;
            emptyReadBuffer();
            return sourceStream->seek(0, i32(target));
        }
        emptyReadBuffer();
        if (sourceStream->seek(origin, offset)) return true;
        // The source stayed where the read-ahead left it: go back to the logical position.
        sourceStream->seek(0, i32(logical));
        return false;
    }

    u32 getPosition() override
    {
        flush();
        return sourceStream ? logicalPosition() : 0;
    }

    u32 getSize() override
    {
        flush();
        return sourceStream ? sourceStream->getSize() : 0;
    }

    // The offset is explicit, so the read-ahead position plays no part; bytes still in the write
    // buffer are not flushed first.
    AsyncRequest* readAsync(void* buffer, u32 offset, u32 size) override
    {
        return sourceAsync ? sourceAsync->readAsync(buffer, offset, size) : nullptr;
    }
    u32 finishRead(AsyncRequest* request) override
    {
        return sourceAsync ? sourceAsync->finishRead(request) : 0;
    }
    AsyncRequest* writeAsync(const void* buffer, u32 offset, u32 size) override
    {
        return sourceAsync ? sourceAsync->writeAsync(buffer, offset, size) : nullptr;
    }
    u32 finishWrite(AsyncRequest* request) override
    {
        return sourceAsync ? sourceAsync->finishWrite(request) : 0;
    }

    void setSource(BasicStream* newSource) override
    {
        // Waiting bytes belong to the old source and must go there before it is replaced.
        flush();
        dropSource();
        source = newSource;
        if (!source) return;
        source->addRef();
        // Each optional interface gets its own reference, matched in dropSource. Without Stream,
        // seeks fail and position and size read 0; without AsyncStream, no request is made.
        sourceStream = queryInterfaceAs<Stream>(source);
        if (sourceStream) sourceStream->addRef();
        sourceAsync = queryInterfaceAs<AsyncStream>(source);
        if (sourceAsync) sourceAsync->addRef();
    }

    // No reference is added for the caller.
    BasicStream* getSource() override { return source; }
    // Capped at the size of the allocated buffer, since a refill reads this many bytes into it.
    // Bytes already read ahead stay valid.
    void setReadAheadSize(u32 size) override { readAheadSize = std::min(size, BufferSize); }
    u32 getReadAheadSize() override { return readAheadSize; }

private:
    u32 unreadBytes() const { return readIndex < readCount ? readCount - readIndex : 0; }
    u32 logicalPosition()
    {
        u32 position = sourceStream->getPosition();
        return position >= unreadBytes() ? position - unreadBytes() : 0;
    }
    void emptyReadBuffer() { readCount = readIndex = 0; }

    // Writes the waiting bytes to the source; a short write is reported and remembered.
    bool flush()
    {
        if (writeCount == 0) return !writeFailed;
        u32 waiting = writeCount;
        // Cleared before writing, so bytes the source refuses are not sent again by the next
        // flush.
        writeCount = 0;
        u32 written = source ? source->write(writeBuffer.get(), waiting) : 0;
        if (written == waiting) return !writeFailed;
        KV_LOG_ERROR << "BufferedStream: the source took " << written << " of " << waiting
                     << " buffered bytes; the rest is lost";
        // From here on write accepts nothing and flush reports failure even with nothing waiting.
        writeFailed = true;
        return false;
    }

    void dropSource()
    {
        if (sourceAsync) sourceAsync->release();
        if (sourceStream) sourceStream->release();
        if (source) source->release();
        source = nullptr;
        sourceStream = nullptr;
        sourceAsync = nullptr;
    }

    BasicStream* source = nullptr;
    Stream* sourceStream = nullptr;
    AsyncStream* sourceAsync = nullptr;
    u32 readAheadSize = BufferSize;
    u32 readCount = 0;
    // Bytes from readIndex up to readCount are those fetched but not yet delivered.
    u32 readIndex = 0;
    std::unique_ptr<u8[]> readBuffer;
    u32 writeCount = 0;
    std::unique_ptr<u8[]> writeBuffer;
    bool writeFailed = false;
};
} // namespace

KV_REGISTER_CLASS(ioClassClasses, StandardBufferedStream, BufferedStream::ClassId,
                  "vesk.tyr3.io.Stream.Buffered");
} // namespace vesk::tyr3::io
