// Flat archives: the program's own archive format ("TYA"). A 264-byte header gives the
// directory's offset and the compression of every entry (0 stored, 1 LZO chunks, see
// LzoChunks.h); the directory lists each entry's name with a 24-byte record, then the
// free blocks left by removed entries. Names are whole game paths ("objects/tank.con"),
// normalised once when written and when the directory is read (names with "..", ':' or
// control characters are refused with a log line), and looked up with '/' or '\', "//",
// "./" and "a/../" folded and without regard to case.
//
// The flat archive handler ("vesk.tyr3.io.ArchiveHandler.Flat") opens such files for the
// file manager. Entries are read in place through entry streams (FlatEntryStream.h). An
// archive opened for writing (ArchiveOpenWrite / ArchiveOpenCreate, Archive.h) appends
// entries with writeFile and writes the header and directory on flush or release; this is
// how tools and tests make archives:
//
//   FileSystem* fs = makeFlatArchiveHandler()->openArchive(path, disk, ArchiveOpenCreate);
//   fs->writeFile("objects/a.con", data, size, true); fs->release();
#pragma once

#include "foundation/StringHelpers.h"
#include "io/Archive.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
constexpr u32 FlatArchiveHandlerClassId = 0x4fffcdfe;
// A marker id of the flat handler, without operations of its own.
constexpr u32 FlatArchiveHandlerMarkerId = 0x990bedfc;

constexpr u32 FlatArchiveHeaderSize = 264;
constexpr u32 FlatEntryRecordSize = 24;
// The header check: checkValue minus the byte sum of header bytes 8..258 equals this
// constant (the format's own value: every archive of the program is made with it).
constexpr u32 FlatArchiveCheckConstant = 0x4b563331;
// Offsets within the header.
constexpr u32 FlatHeaderDirectoryOffset = 0;
constexpr u32 FlatHeaderCompression = 4;
constexpr u32 FlatHeaderCheckValue = 260;

// The check value a header with these body bytes (offsets 8..258) must carry.
u32 flatArchiveCheckValue(const u8* header);
// True when the header's checkValue matches its body.
bool flatArchiveHeaderValid(const u8* header);

struct FlatEntryRecord
{
    u32 storedSize = 0; // bytes at offset: the size when stored, the chunked layout when compressed
    u32 size = 0;       // bytes of the file
    u32 offset = 0;     // file offset of the data
    u32 reserved = 0;
    u32 timeLow = 0;
    u32 timeHigh = 0;

    void decode(const u8* bytes);
    void encode(u8* bytes) const;
    // End of the entry's data in the archive file.
    u64 end() const { return u64(offset) + storedSize; }
};

// The flat archive handler constructed directly (tools and the fuzz targets); the
// program makes it through the class registry by its class id.
ArchiveHandler* makeFlatArchiveHandler();

class FlatEntryStream;
class FlatChunkedStream;

// A flat archive as a file system. Made only by the flat archive handler.
class FlatArchive final : public RefCounted<WritableArchive>
{
public:
    FlatArchive(ArchiveHandler* handler, FileSystem* fileSystem, const std::string& path);
    // Opens the file and reads the directory; false (logged) when the archive is unusable.
    bool openForReading();
    // Opens or makes the file for writing (ArchiveOpenFlags).
    bool openForWriting(u32 flags);

    IBase* queryInterface(u32 id) override;

    Stream* open(const std::string& name, u32 creation, u32 access, u32 flags) override;
    bool exists(const std::string& name) override;
    bool remove(const std::string& name) override;
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string& name, void* buffer, u32 bufferSize, u32* bytesRead) override;
    bool writeFile(const std::string& name, const void* data, u32 size, bool overwrite) override;
    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override;
    bool getFileInfo(const std::string& name, FileInfo& info) override;
    bool getFullPath(std::string& fullPath) override;
    void update() override {}

    ArchiveHandler* getHandler() override { return handler; }

    bool setFileTime(const char* name, u32 timeLow, u32 timeHigh) override;
    void setAlignment(u32 value) override;
    void setCompression(u32 value) override;
    u32 getStoredSize(const std::string& name) override;
    void closeArchiveFile() override;
    bool flush() override;

    // For the entry streams: the open archive file (reopened when it was closed; null when
    // that fails), and the count of live streams that keeps it open.
    Stream* archiveFile();
    void streamOpened();
    void streamClosed();
    u32 getMethodIndex() const { return methodIndex; }
    u32 getAlignment() const { return alignment; }
    u32 getCompression() const { return compression; }

private:
    ~FlatArchive() override;

    using EntryMap = std::map<std::string, FlatEntryRecord, NoCaseLess>;

    EntryMap::iterator find(const std::string& name);
    bool readDirectory();
    u32 dataEnd() const;
    bool writePadding(u32 count);
    void reserve(const FlatEntryRecord& record);
    bool refuseReadOnly(const char* operation);

    ArchiveHandler* handler;
    FileSystem* fileSystem;
    Stream* file = nullptr;
    std::string path;
    EntryMap entries;
    std::vector<FlatEntryRecord> freeBlocks;
    u32 alignment = 0;
    u32 compression = 0;
    u32 openStreamCount = 0;
    bool closePending = false;
    u32 methodIndex = 32;
    bool writable = false;
    bool dirty = false;
    // Data of entries dropped while streams could still read it is not written over.
    u32 reservedEnd = 0;
    u8 headerBody[FlatArchiveHeaderSize] = {};
};
} // namespace vesk::tyr3::io
