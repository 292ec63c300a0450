// Archives as file systems: an archive handler (FileSystem.h) opens an archive file and
// answers it as a FileSystem that also offers Archive. Archives of the program's own flat
// format offer WritableArchive as well: appending and removing entries, entry times, data
// alignment and compression. An archive opened for writing (openArchive with a nonzero
// flags value) writes its header and directory back when it is flushed or released; one
// opened for reading refuses every change that would have to reach the file.
//
//   FileSystem* fs = handler->openArchive("Archives/objects.tya", root, ArchiveOpenCreate);
//   auto* w = queryInterfaceAs<WritableArchive>(fs);
//   w->setCompression(1); fs->writeFile("objects/a.con", text, size, true);
//   fs->release();   // header and directory land here
#pragma once

#include "io/FileSystem.h"

namespace vesk::tyr3::io
{
// Flags of ArchiveHandler::openArchive. 0 opens for reading.
enum ArchiveOpenFlags : u32
{
    // Open for writing: an existing archive is extended, a missing one is made.
    ArchiveOpenWrite = 1,
    // Open for writing and start an empty archive, replacing any file there.
    ArchiveOpenCreate = 2,
};

class Archive : public FileSystem
{
public:
    static constexpr u32 IID = 0x63653afe;

    // The handler that opened the archive (no reference added).
    virtual ArchiveHandler* getHandler() = 0;
};

class WritableArchive : public Archive
{
public:
    static constexpr u32 IID = 0xd0b8f8fb;

    // Sets an entry's time (name with separators turned into '/', no other
    // normalisation); false when there is no such entry.
    virtual bool setFileTime(const char* name, u32 timeLow, u32 timeHigh) = 0;
    // Data alignment of later writes: the smallest power of two above the value; 0 off.
    virtual void setAlignment(u32 value) = 0;
    // 0 stored, 1 LZO chunks.
    virtual void setCompression(u32 value) = 0;
    // The bytes an entry takes in a compressed archive; 0 when stored or missing.
    virtual u32 getStoredSize(const std::string& name) = 0;
    // Releases the archive file now, or when the last entry stream goes.
    virtual void closeArchiveFile() = 0;
    // Writes the header and the directory of an archive opened for writing; false when
    // the archive is read-only or a write failed. Release flushes too.
    virtual bool flush() = 0;
};
} // namespace vesk::tyr3::io
