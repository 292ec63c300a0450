/*
 * Opens a ZIP file as a read-only file system. The handler makes an archive, which opens the file,
 * finds the end record from the back, walks the central directory once and keeps a list of entries
 * plus an index by lower-case name. Reading an entry then goes from find to plausible to
 * readEntry, which passes the data in pieces to a callback: open collects them in a memory stream,
 * readFile in the caller's buffer. All reads of an archive share one stream and its position, so
 * two of them must not overlap.
 */
#include "io/ZipArchive.h"

#include "io/IoModules.h"
#include "io/MemoryStream.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
constexpr u32 EndRecordSignature = 0x06054b50;
constexpr u32 CentralHeaderSignature = 0x02014b50;
constexpr u32 EndRecordSize = 22;
// The end record closes with a comment whose length is a 16-bit number, so it starts at most 65535
// + 22 = 65557 bytes before the end.
constexpr u32 EndSearchSpan = 65535 + EndRecordSize;
constexpr u32 SearchWindow = 1024;
// The window less one end record (1024 - 22), so a record cut by the edge of one window lies whole
// in the next.
constexpr u32 SearchStep = 1002;
constexpr u32 CentralHeaderBytes = 42; // after the signature
constexpr u32 LocalHeaderBytes = 26;   // after the signature
constexpr u32 MaxNameLength = 1024;
constexpr u32 InflatePiece = 4192;
constexpr u32 OutputPiece = 64u << 10;
// Deflate cannot expand data by more than about 1032 to 1.
constexpr u64 MaxDeflateRatio = 1032;
constexpr u16 MethodStored = 0;
constexpr u16 MethodDeflated = 8;

// Shared by all archives and compared at each read of an entry, so a new value also affects
// archives already open.
u32 entrySizeLimit = DefaultZipEntrySizeLimit;

struct ZipEntryRecord
{
    std::string name;
    u16 versionMadeBy = 0;
    u16 versionNeeded = 0;
    u16 flags = 0;
    u16 method = 0;
    u16 modTime = 0;
    u16 modDate = 0;
    u32 crc32 = 0;
    u32 compressedSize = 0;
    u32 uncompressedSize = 0;
    u16 nameLength = 0;
    u16 extraLength = 0;
    u16 commentLength = 0;
    u16 diskNumberStart = 0;
    u16 internalAttributes = 0;
    u32 externalAttributes = 0;
    u32 localHeaderOffset = 0;

    // h points just past the signature at 42 readable bytes; the last field takes bytes 38 to 41.
    // The fields are packed little-endian, so they are picked out one by one instead of copied
    // over the struct.
    void decode(const u8* h)
    {
        versionMadeBy = readLE16(h);
        versionNeeded = readLE16(h + 2);
        flags = readLE16(h + 4);
        method = readLE16(h + 6);
        modTime = readLE16(h + 8);
        modDate = readLE16(h + 10);
        crc32 = readLE32(h + 12);
        compressedSize = readLE32(h + 16);
        uncompressedSize = readLE32(h + 20);
        nameLength = readLE16(h + 24);
        extraLength = readLE16(h + 26);
        commentLength = readLE16(h + 28);
        diskNumberStart = readLE16(h + 30);
        internalAttributes = readLE16(h + 32);
        externalAttributes = readLE32(h + 34);
        localHeaderOffset = readLE32(h + 38);
    }
};

// Holds a reference to its handler and its file system as well as to the stream, so these last as
// long as the archive does. The entries do not change after readDirectory.
class ZipArchive final : public RefCounted<Archive>
{
public:
    ZipArchive(ArchiveHandler* handler, FileSystem* fileSystem, const std::string& path)
        : handler(handler), fileSystem(fileSystem), path(path)
    {
        handler->addRef();
        fileSystem->addRef();
    }

    bool openFile()
    {
        Stream* opened = fileSystem->open(path, OpenExisting, Read, 0);
        // The query adds no reference, so one is taken before the reference from open is given up.
        // If readDirectory fails, the destructor releases the stream.
        stream = queryInterfaceAs<Stream>(opened);
        if (stream) stream->addRef();
        if (opened) opened->release();
        return stream && readDirectory();
    }

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == FileSystem::IID || id == Archive::IID) ? this : nullptr;
    }

    Stream* open(const std::string& name, u32 creation, u32 access, u32) override
    {
        // OpenAlways passes as a plain read: a missing entry gives null, as nothing can be created
        // in the archive.
        if (creation == CreateAlways || creation == CreateNew || access == ReadWrite || access == Write)
            return nullptr;
        const ZipEntryRecord* record = find(name);
        if (!record || !plausible(*record)) return nullptr;
        MemoryStream* memory = createMemoryStream();
        if (!memory) memory = newMemoryStream();
        // The stream grows as the data arrives: a size the data does not bear out costs nothing.
        if (readEntry(*record, [&](const u8* data, u32 n) { return memory->write(data, n) == n; }) &&
            memory->getSize() == record->uncompressedSize && memory->seek(0, 0))
            return memory;
        memory->release();
        return nullptr;
    }

    bool exists(const std::string& name) override { return find(name) != nullptr; }
    bool remove(const std::string&) override { return false; }
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool writeFile(const std::string&, const void*, u32, bool) override { return false; }
    bool getFullPath(std::string&) override { return false; }
    void update() override {}
    ArchiveHandler* getHandler() override { return handler; }

    bool readFile(const std::string& name, void* buffer, u32 bufferSize, u32* bytesRead) override
    {
        if (bytesRead) *bytesRead = 0;
        const ZipEntryRecord* record = find(name);
        // The size is compared with the buffer before reading, and readEntry never passes on more
        // than that size, so the copy below needs no check of its own.
        if (!record || record->uncompressedSize > bufferSize || !plausible(*record)) return false;
        u32 count = 0;
        const bool read = readEntry(*record,
                                    [&](const u8* data, u32 n)
                                    {
                                        std::memcpy(static_cast<u8*>(buffer) + count, data, n);
                                        count += n;
                                        return true;
                                    });
        // The buffer may hold part of the entry by now; bytesRead stays 0.
        if (!read) return false;
        if (bytesRead) *bytesRead = count;
        return true;
    }

    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override
    {
        out.clear();
        std::string dir = directory;
        replacePathSeparators(dir, '/');
        // The closing separator keeps "gfx/ui" from matching "gfx/ui2/a.dds". The entry
        // "gfx/ui/icons/b.dds" is then listed as "icons/b.dds" when recursive and not at all
        // otherwise.
        if (!dir.empty() && dir.back() != '/') dir += '/';
        const u32 length = u32(dir.size());
        for (const ZipEntryRecord& record : entries)
        {
            FileInfo info;
            info.size = record.uncompressedSize;
            if (recursive)
            {
                if (record.name.size() < length || !equalsNoCaseN(record.name, dir, length)) continue;
                info.name = record.name.substr(length);
            }
            else
            {
                if (!equalsNoCase(getDirectory(record.name, '/'), dir)) continue;
                info.name = getFileName(record.name);
            }
            out.push_back(std::move(info));
        }
        return u32(out.size());
    }

    bool getFileInfo(const std::string& name, FileInfo& info) override
    {
        const ZipEntryRecord* record = find(name);
        if (!record) return false;
        info.name = record->name;
        info.isDirectory = false;
        info.size = record->uncompressedSize;
        return true;
    }

private:
    // Private, so that an archive goes away through release and not through delete. The stream
    // goes before the file system that made it.
    ~ZipArchive() override
    {
        if (stream) stream->release();
        fileSystem->release();
        handler->release();
    }

    // The key of the name index: '/' separators, lower case.
    static std::string lookupKey(const std::string& name)
    {
        std::string key = toLower(name.c_str());
        replacePathSeparators(key, '/');
        return key;
    }

    const ZipEntryRecord* find(const std::string& name) const
    {
        auto it = index.find(lookupKey(name));
        // The pointer goes into the entries vector and stays valid because nothing is added after
        // the archive is opened.
        return it == index.end() ? nullptr : &entries[it->second];
    }

    // A method this reader knows, and sizes that the file can hold and the setting allows: the
    // data inside the file, a stored entry as long as its data, a deflated one no larger than
    // deflate can make of its data.
    bool plausible(const ZipEntryRecord& record) const
    {
        if (record.method != MethodStored && record.method != MethodDeflated)
        {
            KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path
                         << " uses the unknown compression method " << record.method;
            return false;
        }
        if (record.uncompressedSize > entrySizeLimit)
        {
            KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path << " claims "
                         << record.uncompressedSize << " bytes (at most " << entrySizeLimit << ")";
            return false;
        }
        // Added up in 64 bits, since a 32-bit sum could wrap and pass. Just the fixed part of the
        // local header is counted; readEntry tests again once the name and extra lengths are
        // known.
        bool ok = u64(record.localHeaderOffset) + 4 + LocalHeaderBytes + record.compressedSize <= fileSize;
        if (ok && record.method == MethodStored) ok = record.compressedSize == record.uncompressedSize;
        // 100 compressed bytes may claim up to 100 * 1032 + 64 = 103264.
        if (ok && record.method == MethodDeflated)
            ok = record.uncompressedSize <= u64(record.compressedSize) * MaxDeflateRatio + 64;
        if (!ok) KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path << " has impossible sizes";
        return ok;
    }

    // Hands the entry's data to take(data, n) piece by piece as it is read or inflated, never
    // more than the entry's size in all. False when the data is short, longer than the entry
    // says or fails its check, or when take refuses a piece.
    template <class Take> bool readEntry(const ZipEntryRecord& record, Take&& take)
    {
        // An empty file needs none of its data (tools store it, or deflate it to two bytes).
        if (record.uncompressedSize == 0) return record.crc32 == 0;
        u8 local[4 + LocalHeaderBytes];
        if (!streamSeekTo(stream, record.localHeaderOffset) ||
            stream->read(local, sizeof local) != sizeof local)
            return false;
        // Name and extra lengths come from the local header, whose extra field may differ in
        // length from the central directory's.
        u32 skip = u32(readLE16(local + 4 + 22)) + readLE16(local + 4 + 24);
        if (skip > 0 && !stream->skip(skip)) return false;
        // The entry's data must lie inside the file.
        if (u64(stream->getPosition()) + record.compressedSize > stream->getSize())
        {
            KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path << " passes the end of the file";
            return false;
        }
        uLong crc = ::crc32(0L, Z_NULL, 0);
        u32 count = 0;
        // Sums and counts each piece before passing it on. The CRC is compared after the last
        // piece, so take has seen the data by then and its owner must discard it when readEntry
        // gives false.
        auto checked = [&](const u8* data, u32 n)
        {
            crc = ::crc32(crc, data, n);
            count += n;
            return take(data, n);
        };
        const bool read =
            record.method == MethodStored ? readStored(record, checked) : inflateEntry(record, checked);
        if (!read || count != record.uncompressedSize) return false;
        if (crc != record.crc32)
        {
            KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path << " fails its CRC check";
            return false;
        }
        return true;
    }

    template <class Take> bool readStored(const ZipEntryRecord& record, Take&& take)
    {
        std::vector<u8> piece(std::min(record.compressedSize, OutputPiece));
        for (u32 remaining = record.compressedSize; remaining > 0;)
        {
            const u32 got = stream->read(piece.data(), std::min(remaining, OutputPiece));
            if (got == 0 || !take(piece.data(), got)) return false;
            remaining -= got;
        }
        return true;
    }

    template <class Take> bool inflateEntry(const ZipEntryRecord& record, Take&& take)
    {
        z_stream z{};
        // Negative window bits select raw deflate data, as ZIP entries carry neither zlib header
        // nor trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
        std::vector<u8> out(std::min(record.uncompressedSize, OutputPiece));
        u8 piece[InflatePiece];
        u32 remaining = record.compressedSize;
        u32 produced = 0; // handed on
        int result = Z_OK;
        bool taken = true;
        while (taken && remaining > 0 && result != Z_STREAM_END)
        {
            u32 got = stream->read(piece, std::min(remaining, InflatePiece));
            if (got == 0) break;
            remaining -= got;
            z.next_in = piece;
            z.avail_in = got;
            // Inflate this input in output pieces, none past the entry's size.
            do
            {
                // An entry of 100000 bytes gets room for 65536 and then, that filled, 34464. Once
                // all is produced the room is 0, yet inflate can still take in the end marker from
                // a later input piece.
                const u32 room = std::min<u32>(u32(out.size()), record.uncompressedSize - produced);
                z.next_out = out.data();
                z.avail_out = room;
                // Z_FINISH goes with the last input. It answers Z_BUF_ERROR when the output fills
                // up first, so that code does not count as a failure below; the loop repeats with
                // the buffer free again.
                result = inflate(&z, remaining > 0 ? Z_NO_FLUSH : Z_FINISH);
                const u32 made = room - z.avail_out;
                if (made > 0)
                {
                    taken = take(out.data(), made);
                    produced += made;
                }
                if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) taken = false;
            } while (taken && result != Z_STREAM_END && z.avail_out == 0 &&
                     produced < record.uncompressedSize);
            // Input left over with the output full: the entry is larger than it says.
            if (result != Z_STREAM_END && z.avail_in > 0) break;
        }
        const bool inputLeft = z.avail_in > 0;
        inflateEnd(&z);
        // Also accepted: a stream without its end marker that took all input and filled the room exactly.
        bool complete = taken && produced == record.uncompressedSize &&
                        (result == Z_STREAM_END || (result == Z_BUF_ERROR && remaining == 0 && !inputLeft));
        if (!complete)
            KV_LOG_ERROR << "ZIP entry " << record.name << " of " << path << " does not inflate to "
                         << record.uncompressedSize << " bytes";
        return complete;
    }

    bool readDirectory()
    {
        if (!stream->seek(2, 0)) return false;
        // Set before the search, as findEndRecord and plausible measure against it.
        fileSize = stream->getPosition();
        u32 endRecord = 0;
        if (!findEndRecord(endRecord)) return true; // no end record: an empty archive
        u8 record[EndRecordSize];
        if (!streamSeekTo(stream, endRecord) || stream->read(record, EndRecordSize) != EndRecordSize)
            return false;
        // Bytes 16 to 19 of the end record hold the offset of the central directory.
        if (!streamSeekTo(stream, readLE32(record + 16))) return false;

        for (;;)
        {
            u8 signature[4];
            // The walk ends at the first signature that is not a central header; the entry count
            // in the end record is not used.
            if (stream->read(signature, 4) != 4 || readLE32(signature) != CentralHeaderSignature) break;
            u8 header[CentralHeaderBytes];
            // A header, name or extra block that is cut short rejects the whole archive, and so
            // does a name over 1024 bytes.
            if (stream->read(header, CentralHeaderBytes) != CentralHeaderBytes) return false;
            ZipEntryRecord entry;
            entry.decode(header);
            if (entry.nameLength > MaxNameLength) return false;
            std::string name(entry.nameLength, '\0');
            if (stream->read(name.data(), entry.nameLength) != entry.nameLength) return false;
            u32 skip = u32(entry.extraLength) + entry.commentLength;
            if (skip > 0 && (u64(stream->getPosition()) + skip > fileSize || !stream->skip(skip)))
                return false;
            // Folder entries, marked by a closing separator, are left out, so list and find deal
            // with files.
            if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
            // Cut at the first zero byte and given '/' separators before the path check, so that
            // the name checked is the name stored.
            name.resize(std::strlen(name.c_str()));
            replacePathSeparators(name, '/');
            if (const PathFault fault = findRelativePathFault(name); fault != PathFault::None)
            {
                KV_LOG_AT(LogWarning) << "ZIP archive " << path << ": entry name \"" << name << "\" "
                                      << pathFaultText(fault) << "; left out";
                continue;
            }
            entry.name = std::move(name);
            // Every entry is listed; the first of a name is the one found.
            index.emplace(lookupKey(entry.name), entries.size());
            // Must follow the index line directly, which took entries.size() as this entry's
            // position. With "A.txt" and then "a.TXT", the index keeps position 0 and the second
            // is just listed.
            entries.push_back(std::move(entry));
        }
        // An end record without a usable entry fails the open, unlike a file with no end record.
        return !entries.empty();
    }

    // Backwards in overlapping windows over the last 65557 bytes.
    bool findEndRecord(u32& found)
    {
        const u32 lower = fileSize >= EndSearchSpan ? fileSize - EndSearchSpan : 0;
        u8 window[SearchWindow];
        u32 start = fileSize;
        while (start > lower)
        {
            // In a file of 3000 bytes the windows start at 1998, 996 and 0.
            start = start >= SearchStep ? start - SearchStep : 0;
            if (!streamSeekTo(stream, start)) return false;
            u32 n = stream->read(window, SearchWindow);
            if (n < EndRecordSize) continue;
            // Going down finds the last signature in the file first. Offset 0 is left to the next
            // window, which reaches back over it; a file that is nothing but an end record
            // therefore counts as having none and opens as empty.
            for (u32 i = n - EndRecordSize; i >= 1; --i)
                if (readLE32(window + i) == EndRecordSignature)
                {
                    found = start + i;
                    return true;
                }
        }
        return false;
    }

    ArchiveHandler* handler;
    FileSystem* fileSystem;
    Stream* stream = nullptr;
    std::string path;
    std::vector<ZipEntryRecord> entries;
    std::unordered_map<std::string, std::size_t> index;
    u32 fileSize = 0;
};

class ZipArchiveHandler final : public RefCounted<ArchiveHandler>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == ArchiveHandler::IID) ? this : nullptr;
    }

    FileSystem* openArchive(const std::string& path, FileSystem* source, u32) override
    {
        if (!source) return nullptr;
        // The new archive starts with one reference, which goes to the caller or, on failure, is
        // released here and so destroys it.
        auto* archive = new ZipArchive(this, source, path);
        if (archive->openFile()) return archive;
        archive->release();
        return nullptr;
    }

    const std::string& getExtensions() override
    {
        static const std::string extensions = "ZIP PK3";
        return extensions;
    }

    bool reservedQuery() override { return false; }
};
} // namespace

ArchiveHandler* makeZipArchiveHandler()
{
    return new ZipArchiveHandler;
}

u32 zipEntrySizeLimit()
{
    return entrySizeLimit;
}

void setZipEntrySizeLimit(u32 bytes)
{
    entrySizeLimit = bytes;
}

KV_REGISTER_CLASS(ioClassClasses, ZipArchiveHandler, ZipArchiveHandlerClassId,
                  "vesk.tyr3.io.ArchiveHandler.ZIP");
} // namespace vesk::tyr3::io
