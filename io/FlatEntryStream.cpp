/*
 * Presents one archive entry as a stream, either raw or unpacked chunk by chunk. Each stream keeps
 * its own position and moves the shared archive file just before using it, so several streams can
 * take turns on one file. A stream holds a reference to the archive and is counted by it from
 * construction to destruction, which keeps the file from being closed under it. The chunked form
 * checks its table once when opened, then decodes chunks as reads reach them.
 */
#include "io/FlatEntryStream.h"

#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace
{
bool seekEntry(i32 origin, i32 offset, u32 size, u32* position)
{
    // Only the stream's own position changes; the archive file is not moved until the next read or
    // write.
    if (resolveSeekPosition(origin, offset, size, position)) return true;
    KV_LOG_ERROR << "Seek failed, origin: " << origin << ", offset: " << offset;
    return false;
}

// Positions the archive file at an absolute offset; false when it cannot get there.
bool seekFile(Stream* file, u64 offset)
{
    // The limit keeps the cast to i32 from giving a negative offset.
    return file && offset <= 0x7fffffffu && file->seek(0, i32(offset));
}
} // namespace

FlatEntryStream::FlatEntryStream(FlatArchive* archive, const FlatEntryRecord& record, std::string name)
    : archive(archive), record(record), name(std::move(name))
{
    archive->addRef();
    archive->streamOpened();
}

FlatEntryStream::~FlatEntryStream()
{
    // The archive has to be told first, because the release may destroy it.
    archive->streamClosed();
    archive->release();
}

IBase* FlatEntryStream::queryInterface(u32 id)
{
    return (id == IBase::IID || id == BasicStream::IID || id == Stream::IID) ? this : nullptr;
}

u32 FlatEntryStream::read(void* buffer, u32 n)
{
    n = std::min(n, record.storedSize - position);
    if (n == 0) return 0;
    Stream* file = archive->archiveFile();
    // Set on every call, as another stream may have moved the shared file. For an entry at offset
    // 1000, position 20 means 1020 in the archive.
    if (!seekFile(file, u64(record.offset) + position)) return 0;
    u32 count = file->read(buffer, n);
    position += count;
    return count;
}

u32 FlatEntryStream::write(const void* buffer, u32 n)
{
    // An entry cannot grow: with 100 stored bytes and position 90, a write of 20 stores 10 and
    // answers 10.
    n = std::min(n, record.storedSize - position);
    if (n == 0) return 0;
    Stream* file = archive->archiveFile();
    if (!seekFile(file, u64(record.offset) + position)) return 0;
    u32 count = file->write(buffer, n);
    position += count;
    return count;
}

bool FlatEntryStream::skip(u32 n)
{
    // The 64-bit sum keeps a large n from wrapping back into the entry. Skipping exactly to the
    // end succeeds; going beyond stops at the end and answers false.
    if (u64(position) + n > record.storedSize)
    {
        position = record.storedSize;
        return false;
    }
    position += n;
    return true;
}

BasicStream* FlatEntryStream::clone()
{
    // The clone reads the same entry but is not given this stream's position.
    return new FlatEntryStream(archive, record, name);
}

bool FlatEntryStream::seek(i32 origin, i32 offset)
{
    return seekEntry(origin, offset, record.storedSize, &position);
}

FlatChunkedStream::FlatChunkedStream(FlatArchive* archive, const FlatEntryRecord& record, std::string name)
    : decoded(new u8[LzoDecodeRoom]), archive(archive), record(record), name(std::move(name))
{
    archive->addRef();
    archive->streamOpened();
}

FlatChunkedStream::~FlatChunkedStream()
{
    archive->streamClosed();
    archive->release();
}

FlatChunkedStream* FlatChunkedStream::open(FlatArchive* archive, const FlatEntryRecord& record,
                                           const std::string& name)
{
    auto* stream = new FlatChunkedStream(archive, record, name);
    // Reading the table outside the constructor lets a damaged entry be answered with null; the
    // release then also takes the stream off the archive's count.
    if (stream->readChunkTable()) return stream;
    stream->release();
    return nullptr;
}

bool FlatChunkedStream::readChunkTable()
{
    Stream* file = archive->archiveFile();
    u32 count = 0;
    if (!seekFile(file, record.offset) || !streamReadU32Exact(file, &count))
    {
        KV_LOG_ERROR << "Cannot read the chunk table of " << name;
        return false;
    }
    // The table and the data must fit in the entry's stored bytes.
    if (record.storedSize < 4 || count > (record.storedSize - 4) / LzoChunkRecordSize)
    {
        KV_LOG_ERROR << "Damaged chunk table of " << name << ": " << count << " chunks in "
                     << record.storedSize << " bytes";
        return false;
    }
    std::vector<u8> table(std::size_t(count) * LzoChunkRecordSize);
    if (file->read(table.data(), u32(table.size())) != table.size())
    {
        KV_LOG_ERROR << "Short chunk table of " << name;
        return false;
    }
    decodeChunkRecords(table.data(), count, chunks);
    std::string problem;
    // Cannot wrap, because the count was checked against the stored size above.
    u32 dataBytes = record.storedSize - 4 - count * LzoChunkRecordSize;
    if (!checkChunkTable(chunks, dataBytes, record.size, problem))
    {
        KV_LOG_ERROR << "Damaged chunk table of " << name << ": " << problem;
        return false;
    }
    // Holds where each chunk begins in the unpacked file: sizes of 100, 100 and 40 give 0, 100 and
    // 200.
    chunkStart.resize(count);
    u32 start = 0;
    for (u32 i = 0; i < count; ++i)
    {
        chunkStart[i] = start;
        start += chunks[i].size;
    }
    return true;
}

IBase* FlatChunkedStream::queryInterface(u32 id)
{
    return (id == IBase::IID || id == BasicStream::IID || id == Stream::IID) ? this : nullptr;
}

bool FlatChunkedStream::decode(u32 chunk)
{
    const ChunkRecord& c = chunks[chunk];
    if (compressed.size() < c.compressedSize) compressed.resize(lzoWorstCase(LzoChunkSize));
    // The entry begins with the count word and the chunk table; compressedOffset counts from the
    // first byte after them.
    u64 at = u64(record.offset) + 4 + u64(chunks.size()) * LzoChunkRecordSize + c.compressedOffset;
    Stream* file = archive->archiveFile();
    // Cleared before the buffers are refilled, so after a failure no read takes a half-written
    // buffer for a finished chunk.
    currentChunk = -1;
    if (!seekFile(file, at) || file->read(compressed.data(), c.compressedSize) != c.compressedSize)
    {
        KV_LOG_ERROR << "Short read of chunk " << chunk << " of " << name;
        return false;
    }
    if (!lzoDecompressChunk(archive->getMethodIndex(), compressed.data(), c.compressedSize, decoded.get(),
                            LzoDecodeRoom, c.size))
    {
        KV_LOG_ERROR << "Chunk " << chunk << " of " << name << " does not decode";
        return false;
    }
    currentChunk = i32(chunk);
    return true;
}

u32 FlatChunkedStream::read(void* buffer, u32 n)
{
    n = std::min(n, record.size - position);
    u8* out = static_cast<u8*>(buffer);
    u32 copied = 0;
    while (copied < n)
    {
        // The chunk sizes add up to the entry's size, so some chunk holds the position.
        u32 chunk =
            u32(std::upper_bound(chunkStart.begin(), chunkStart.end(), position) - chunkStart.begin()) - 1;
        // A chunk that is already decoded is used again without touching the file. If decoding
        // fails, the bytes copied so far are answered and position stays at the first missing
        // byte.
        if (i32(chunk) != currentChunk && !decode(chunk)) break;
        // With chunks starting at 0, 100 and 200, position 150 lies in chunk 1 at 50, so at most
        // 50 bytes are taken before the loop goes on to chunk 2.
        u32 inChunk = position - chunkStart[chunk];
        u32 take = std::min(n - copied, chunks[chunk].size - inChunk);
        std::copy_n(decoded.get() + inChunk, take, out + copied);
        copied += take;
        position += take;
    }
    return copied;
}

bool FlatChunkedStream::skip(u32 n)
{
    if (u64(position) + n > record.size)
    {
        position = record.size;
        return false;
    }
    position += n;
    return true;
}

BasicStream* FlatChunkedStream::clone()
{
    // Reads and checks the chunk table again, so this can answer null.
    return open(archive, record, name);
}

bool FlatChunkedStream::seek(i32 origin, i32 offset)
{
    // Positions count unpacked bytes, and moving decodes nothing; the next read finds the chunk it
    // needs.
    return seekEntry(origin, offset, record.size, &position);
}
} // namespace vesk::tyr3::io
