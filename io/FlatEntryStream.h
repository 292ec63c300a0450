// Entry streams of a flat archive: they read an entry in place from the archive's open
// file. FlatEntryStream serves stored entries (the archive wraps it in a buffered stream),
// FlatChunkedStream entries cut into LZO chunks, decoding one chunk at a time and keeping
// the last one. Each stream holds a reference to its archive and a copy of the entry's
// record, and seeks the shared archive file before every transfer, so streams on the same
// archive do not disturb each other. Damaged chunk data ends a read early with a log line.
//
//   Stream* s = archive->open("objects/a.con", OpenExisting, Read, 0);
#pragma once

#include "io/FlatArchive.h"
#include "io/LzoChunks.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class FlatEntryStream final : public RefCounted<Stream>
{
public:
    FlatEntryStream(FlatArchive* archive, const FlatEntryRecord& record, std::string name);

    IBase* queryInterface(u32 id) override;
    u32 read(void* buffer, u32 n) override;
    // Writes inside the entry (it never grows) through the archive file.
    u32 write(const void* buffer, u32 n) override;
    bool skip(u32 n) override;
    u32 bytesLeft() override { return record.storedSize - position; }
    BasicStream* clone() override;
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
    bool seek(i32 origin, i32 offset) override;
    u32 getPosition() override { return position; }
    u32 getSize() override { return record.storedSize; }

private:
    ~FlatEntryStream() override;

    FlatArchive* archive;
    FlatEntryRecord record;
    std::string name;
    u32 position = 0;
};

class FlatChunkedStream final : public RefCounted<Stream>
{
public:
    // Reads and checks the entry's chunk table; null (logged) when it is damaged.
    static FlatChunkedStream* open(FlatArchive* archive, const FlatEntryRecord& record,
                                   const std::string& name);

    IBase* queryInterface(u32 id) override;
    // Stops early, with a log line, at a chunk that does not decode.
    u32 read(void* buffer, u32 n) override;
    u32 write(const void*, u32) override { return 0; }
    bool skip(u32 n) override;
    u32 bytesLeft() override { return record.size - position; }
    BasicStream* clone() override;
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
    bool seek(i32 origin, i32 offset) override;
    u32 getPosition() override { return position; }
    u32 getSize() override { return record.size; }

    // The chunk decoded last, -1 when none (tests follow the decoding with it).
    i32 getCurrentChunk() const { return currentChunk; }

private:
    FlatChunkedStream(FlatArchive* archive, const FlatEntryRecord& record, std::string name);
    ~FlatChunkedStream() override;
    bool readChunkTable();
    bool decode(u32 chunk);

    std::vector<ChunkRecord> chunks;
    std::vector<u32> chunkStart;
    i32 currentChunk = -1;
    std::unique_ptr<u8[]> decoded;
    std::vector<u8> compressed;
    FlatArchive* archive;
    FlatEntryRecord record;
    std::string name;
    u32 position = 0;
};
} // namespace vesk::tyr3::io
