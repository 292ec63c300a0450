/*
 * Reads and writes archives made of a fixed header, entry data and a directory, and serves them as
 * a file system. Opening fills a name map from the directory, or starts an empty one for a new
 * archive. Lookups go through that map, while the bytes come from one shared archive file that the
 * entry streams use too. Changes go to the map and the data area and mark the archive dirty;
 * directory and header are written by flush, which the destructor calls if needed. A count of live
 * streams decides when the file may close and which old bytes are kept.
 */
#include "io/FlatArchive.h"

#include "io/BufferedStream.h"
#include "io/FlatEntryStream.h"
#include "io/IoModules.h"
#include "io/LzoChunks.h"
#include "io/SizedString.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::io
{
namespace
{
void appendU32(std::vector<u8>& out, u32 v)
{
    u8 bytes[4];
    writeLE32(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}

void putRecord(std::vector<u8>& out, const FlatEntryRecord& record)
{
    u8 bytes[FlatEntryRecordSize];
    record.encode(bytes);
    out.insert(out.end(), bytes, bytes + FlatEntryRecordSize);
}

bool writeAll(Stream* file, const void* data, u32 size)
{
    // A size of 0 counts as written without calling the stream, which empty files rely on. A short
    // write is a failure.
    return size == 0 || file->write(data, size) == size;
}

// Serves lookups and the archive's own path, so it refuses and logs nothing. Names that enter the
// map go through storedEntryName instead.
std::string lookupName(const std::string& name)
{
    return normalisePath(name);
}

// The stored form of an entry name, normalised once; false (logged) for a name that would
// leave the folder the archive is mounted at.
bool storedEntryName(const std::string& archive, const std::string& name, std::string& stored)
{
    // The output is filled even when the name is then refused, so callers use it only after true.
    stored = normaliseRelativePath(name);
    const PathFault fault = findRelativePathFault(stored);
    if (fault == PathFault::None) return true;
    KV_LOG_AT(LogWarning) << "Archive " << archive << ": entry name \"" << name << "\" "
                          << pathFaultText(fault) << "; refused";
    return false;
}

// Holds no state of its own, so one handler can serve many archives; each archive keeps a
// reference to it.
class FlatArchiveHandler final : public RefCounted<ArchiveHandler>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == ArchiveHandler::IID || id == FlatArchiveHandlerMarkerId) ? this
                                                                                                   : nullptr;
    }

    FileSystem* openArchive(const std::string& path, FileSystem* source, u32 flags) override
    {
        if (!source) return nullptr;
        auto* archive = new FlatArchive(this, source, path);
        bool opened = flags == 0 ? archive->openForReading() : archive->openForWriting(flags);
        if (opened) return archive;
        // Releasing runs the destructor, which closes the file if the open got that far and gives
        // back the references to source and handler.
        archive->release();
        return nullptr;
    }

    const std::string& getExtensions() override
    {
        static const std::string extensions = "TYA";
        return extensions;
    }

    bool reservedQuery() override { return false; }
};
} // namespace

u32 flatArchiveCheckValue(const u8* header)
{
    // The sum leaves out bytes 0 to 7 and 259 to 263, so the directory offset, the compression and
    // the check value itself do not affect it. An archive created here has a zeroed body, so its
    // check value is the constant itself; a single body byte of 5 would make it the constant plus
    // 5.
    u32 sum = 0;
    for (u32 i = 8; i <= 258; ++i)
        sum += header[i];
    return FlatArchiveCheckConstant + sum;
}

bool flatArchiveHeaderValid(const u8* header)
{
    return readLE32(header + FlatHeaderCheckValue) == flatArchiveCheckValue(header);
}

// Six little-endian words at fixed places, 24 bytes in all. encode must keep the same order, since
// existing directories are read by these offsets.
void FlatEntryRecord::decode(const u8* bytes)
{
    storedSize = readLE32(bytes);
    size = readLE32(bytes + 4);
    offset = readLE32(bytes + 8);
    reserved = readLE32(bytes + 12);
    timeLow = readLE32(bytes + 16);
    timeHigh = readLE32(bytes + 20);
}

void FlatEntryRecord::encode(u8* bytes) const
{
    writeLE32(bytes, storedSize);
    writeLE32(bytes + 4, size);
    writeLE32(bytes + 8, offset);
    writeLE32(bytes + 12, reserved);
    writeLE32(bytes + 16, timeLow);
    writeLE32(bytes + 20, timeHigh);
}

ArchiveHandler* makeFlatArchiveHandler()
{
    return new FlatArchiveHandler;
}

FlatArchive::FlatArchive(ArchiveHandler* handler, FileSystem* fileSystem, const std::string& archivePath)
    : handler(handler), fileSystem(fileSystem), path(lookupName(archivePath))
{
    // Both are needed for the whole life of the archive: fileSystem reopens the file after
    // closeArchiveFile, and getHandler gives out the handler.
    handler->addRef();
    fileSystem->addRef();
}

FlatArchive::~FlatArchive()
{
    // Must come before the releases, since flush uses the file and the file system. A failure can
    // only be logged here, so a caller that needs the outcome calls flush itself first.
    if (writable && dirty && !flush()) KV_LOG_ERROR << "Archive " << path << " could not be written";
    if (file) file->release();
    fileSystem->release();
    handler->release();
}

IBase* FlatArchive::queryInterface(u32 id)
{
    if (id == IBase::IID || id == FileSystem::IID || id == Archive::IID || id == WritableArchive::IID)
        return this;
    return nullptr;
}

bool FlatArchive::openForReading()
{
    file = fileSystem->open(path, OpenExisting, Read, OpenUnbuffered);
    if (!file) return false;
    return readDirectory();
}

bool FlatArchive::openForWriting(u32 flags)
{
    writable = true;
    bool create = (flags & ArchiveOpenCreate) != 0;
    file = fileSystem->open(path, create ? CreateAlways : OpenAlways, ReadWrite, OpenUnbuffered);
    if (!file)
    {
        KV_LOG_ERROR << "Cannot open archive " << path << " for writing";
        return false;
    }
    // An existing archive keeps its entries and new ones are added after them. A file of length 0
    // has no header to check and is treated as a new archive.
    if (!create && file->getSize() > 0) return readDirectory();
    // A new archive: a valid empty header now, so that data can follow it at once.
    std::memset(headerBody, 0, sizeof headerBody);
    dirty = true;
    return flush();
}

// False means that the header is unusable. Trouble after the header still gives true, with the
// entries that could be read.
bool FlatArchive::readDirectory()
{
    const u32 fileSize = file->getSize();
    if (!file->seek(0, 0) || file->read(headerBody, FlatArchiveHeaderSize) != FlatArchiveHeaderSize)
    {
        KV_LOG_ERROR << "Archive header too short: " << path;
        return false;
    }
    if (!flatArchiveHeaderValid(headerBody))
    {
        KV_LOG_ERROR << "Archive header check failed: " << path;
        return false;
    }
    // A value above 1 is accepted here, so such an archive can still be listed, but open, readFile
    // and writeFile fail on it.
    compression = readLE32(headerBody + FlatHeaderCompression);
    if (compression == 1) lzoReady();
    u32 directoryOffset = readLE32(headerBody + FlatHeaderDirectoryOffset);
    u32 entryCount = 0;
    if (!streamSeekTo(file, directoryOffset) || !streamReadU32Exact(file, &entryCount)) return true;

    // Damage ends the directory: the archive keeps the entries read before it.
    for (u32 i = 0; i < entryCount; ++i)
    {
        std::string name;
        u8 bytes[FlatEntryRecordSize];
        // Name and record are both read before either is checked, so a skipped entry leaves the
        // file at the start of the next one.
        if (!streamReadSizedString(file, name) ||
            file->read(bytes, FlatEntryRecordSize) != FlatEntryRecordSize)
        {
            KV_LOG_AT(LogWarning) << "Archive " << path << ": directory damaged after " << i << " of "
                                  << entryCount << " entries";
            return true;
        }
        FlatEntryRecord record;
        record.decode(bytes);
        std::string stored;
        if (!storedEntryName(path, name, stored)) continue;
        name = std::move(stored);
        // The end is a 64-bit sum, so it cannot wrap: offset 0xfffffff0 with 0x20 stored bytes
        // ends at 0x100000010, beyond any 32-bit file size.
        if (record.end() > fileSize)
        {
            KV_LOG_AT(LogWarning) << "Archive " << path << ": entry " << name
                                  << " lies outside the file, skipped";
            continue;
        }
        // When two entries come to the same name, the later record wins under the first one's
        // spelling, as keys compare without regard to case.
        auto [it, added] = entries.emplace(name, record);
        if (!added) it->second = record;
    }

    u32 freeCount = 0;
    if (!streamReadU32Exact(file, &freeCount)) return true;
    // The announced count is cut to the whole records that remain before the vector is sized by
    // it. With 100 bytes left, at most 4 records of 24 are taken.
    u32 present = file->bytesLeft() / FlatEntryRecordSize;
    if (freeCount > present)
    {
        KV_LOG_AT(LogWarning) << "Archive " << path << ": " << freeCount << " free blocks announced, "
                              << present << " present";
        freeCount = present;
    }
    freeBlocks.assign(freeCount, FlatEntryRecord{});
    for (FlatEntryRecord& block : freeBlocks)
    {
        u8 bytes[FlatEntryRecordSize];
        if (file->read(bytes, FlatEntryRecordSize) != FlatEntryRecordSize) break;
        block.decode(bytes);
    }
    return true;
}

FlatArchive::EntryMap::iterator FlatArchive::find(const std::string& name)
{
    return entries.find(lookupName(name));
}

Stream* FlatArchive::archiveFile()
{
    // OpenExisting even for an archive that was made with CreateAlways: reopening must keep what
    // has been written so far.
    if (!file) file = fileSystem->open(path, OpenExisting, writable ? ReadWrite : Read, OpenUnbuffered);
    if (!file) KV_LOG_ERROR << "Cannot reopen archive " << path;
    return file;
}

// Each entry stream calls this once when made and streamClosed once when destroyed; the count is
// right only while the two stay paired.
void FlatArchive::streamOpened()
{
    archiveFile();
    ++openStreamCount;
}

void FlatArchive::streamClosed()
{
    if (openStreamCount > 0) --openStreamCount;
    // closeArchiveFile may have asked for the close while streams were live; the last stream to go
    // carries it out.
    if (closePending && openStreamCount == 0)
    {
        if (file) file->release();
        file = nullptr;
        closePending = false;
    }
}

// Opens existing entries only. The archive's compression picks the stream: raw entries get an
// entry stream, behind a buffer where the registry can make one, and chunked entries get a
// decoding stream, refused for ReadWrite.
Stream* FlatArchive::open(const std::string& name, u32 creation, u32 access, u32)
{
    auto it = find(name);
    if (compression > 1) return nullptr;
    if (creation == CreateAlways)
    {
        KV_LOG_ERROR << "Cannot create " << name << " inside archive " << path;
        return nullptr;
    }
    if (creation != OpenExisting || it == entries.end()) return nullptr;
    if (compression == 1)
    {
        if (access == ReadWrite)
        {
            KV_LOG_ERROR << "Not supported";
            return nullptr;
        }
        return FlatChunkedStream::open(this, it->second, name);
    }
    auto* entry = new FlatEntryStream(this, it->second, name);
    auto* buffered = classRegistry().create<BufferedStream>(BufferedStream::ClassId);
    if (!buffered) return entry; // no registry (tools, fuzzing): the entry stream alone
    buffered->setSource(entry);
    entry->release();
    return queryInterfaceAs<Stream>(buffered);
}

bool FlatArchive::exists(const std::string& name)
{
    return find(name) != entries.end();
}

// Answers true when the operation must stop, so callers treat true as their failure.
bool FlatArchive::refuseReadOnly(const char* operation)
{
    if (writable) return false;
    KV_LOG_ERROR << operation << " refused: archive " << path << " is open for reading";
    return true;
}

void FlatArchive::reserve(const FlatEntryRecord& record)
{
    // Without live streams nothing can still be reading the dropped bytes, so they may be written
    // over. With one open, dropping an entry that ends at 5000 keeps dataEnd at 5000 or above; the
    // mark is not lowered again while the archive object lives.
    if (openStreamCount > 0) reservedEnd = u32(std::max<u64>(reservedEnd, record.end()));
}

bool FlatArchive::remove(const std::string& name)
{
    auto it = find(name);
    if (it == entries.end() || refuseReadOnly("remove")) return false;
    reserve(it->second);
    // Copied to the free list before the erase, which makes the iterator invalid.
    freeBlocks.push_back(it->second);
    entries.erase(it);
    dirty = true;
    return true;
}

bool FlatArchive::readFile(const std::string& name, void* buffer, u32 bufferSize, u32* bytesRead)
{
    auto it = find(name);
    if (it == entries.end()) return false;
    u32 count = 0;
    const FlatEntryRecord& record = it->second;
    if (compression == 0)
    {
        Stream* f = archiveFile();
        if (streamSeekTo(f, record.offset)) count = f->read(buffer, std::min(bufferSize, record.storedSize));
    }
    else if (compression == 1)
    {
        if (FlatChunkedStream* stream = FlatChunkedStream::open(this, record, name))
        {
            count = stream->read(buffer, bufferSize);
            stream->release();
        }
    }
    if (bytesRead) *bytesRead = count;
    // Success means that at least one byte was read. An entry larger than the buffer is read in
    // part and succeeds; an empty entry answers false.
    return count != 0;
}

u32 FlatArchive::dataEnd() const
{
    // The header is the lower bound, so with no alignment the first entry of a new archive starts
    // at 264. The cast below loses nothing: loaded records end within a 32-bit file size and
    // written ones below 2 GiB.
    u64 end = std::max(FlatArchiveHeaderSize, reservedEnd);
    for (const auto& [name, record] : entries)
        end = std::max(end, record.end());
    return u32(end);
}

bool FlatArchive::writePadding(u32 count)
{
    // Padding goes out in pieces of at most 64 KiB: 100000 bytes take one of 65536 and one of
    // 34464. It lands at the file's current position, so the caller seeks first.
    static const std::vector<u8> pad(65536, 0xDE);
    while (count > 0)
    {
        u32 piece = std::min<u32>(count, u32(pad.size()));
        if (!writeAll(file, pad.data(), piece)) return false;
        count -= piece;
    }
    return true;
}

// Appends the data after the last byte in use and records it in the map. The bytes can land on the
// directory of an earlier flush, so another flush must follow to write a new one.
bool FlatArchive::writeFile(const std::string& name, const void* data, u32 size, bool)
{
    std::string key;
    if (refuseReadOnly("writeFile") || !storedEntryName(path, name, key) || !archiveFile()) return false;
    if (compression > 1)
    {
        KV_LOG_ERROR << "Unsupported compression: " << compression;
        return false;
    }
    std::vector<u8> chunked;
    if (compression == 1 && !encodeLzoChunks(data, size, methodIndex, chunked)) return false;
    const u32 stored = compression == 1 ? u32(chunked.size()) : size;
    const void* bytes = compression == 1 ? static_cast<const void*>(chunked.data()) : data;

    // Writing starts here and not at the aligned offset, so the free-block test further down
    // compares with this value. With end at 5000 and data at 6144, a free block from 5200 to 5600
    // is dropped although only padding covers it.
    u64 end = dataEnd();
    u32 padding = 0;
    // The mask counts on a power of two. With end at 5000 and alignment 2048, 5000 & 2047 is 904,
    // so 1144 bytes of padding put the data at 6144.
    if (alignment > 0 && (end & (alignment - 1)) != 0) padding = alignment - u32(end & (alignment - 1));
    u64 offset = end + padding;
    // The entry streams seek with a signed 32-bit offset, so data has to end within 0x7fffffff to
    // stay reachable.
    if (offset + stored > 0x7fffffffu)
    {
        KV_LOG_ERROR << "Archive " << path << " would pass 2 GiB with " << name;
        return false;
    }
    if (!streamSeekTo(file, end) || !writePadding(padding) || !writeAll(file, bytes, stored))
    {
        KV_LOG_ERROR << "Cannot write " << name << " into archive " << path;
        return false;
    }

    // The map changes only after the bytes are in the file, so a failed write leaves the old
    // entry's record in place. The new record carries no time until setFileTime sets one, even
    // when it replaces an entry that had one.
    FlatEntryRecord record;
    record.offset = u32(offset);
    record.storedSize = stored;
    record.size = size;
    auto it = entries.find(key);
    if (it != entries.end())
    {
        reserve(it->second);
        it->second = record;
    }
    else
        entries.emplace(key, record);
    // Free blocks that the new data covers are no longer free.
    std::erase_if(freeBlocks,
                  [&](const FlatEntryRecord& b) { return b.offset < record.end() && b.end() > end; });
    dirty = true;
    return true;
}

u32 FlatArchive::list(const std::string& directory, bool recursive, std::list<FileInfo>& out)
{
    out.clear();
    const u32 length = u32(directory.size());
    for (const auto& [name, record] : entries)
    {
        // The directory is matched as a plain prefix and cut off the name: for "objects/", the
        // entry "objects/tank.con" is listed as "tank.con".
        if (name.size() < length || !equalsNoCaseN(name, directory, length)) continue;
        FileInfo info;
        info.name = name.substr(length);
        info.size = compression == 0 ? record.storedSize : record.size;
        info.creationTime = info.lastAccessTime = info.lastWriteTime = {record.timeLow, record.timeHigh};
        if (!recursive)
        {
            // Deeper entries are folded into one directory record: for "objects/", both
            // "objects/a/x.con" and "objects/a/y.con" give a single "a", with the size and time of
            // the first one met.
            auto slash = info.name.find('/');
            if (slash != std::string::npos)
            {
                info.name.erase(slash);
                info.isDirectory = true;
                bool seen =
                    std::any_of(out.begin(), out.end(),
                                [&](const FileInfo& o) { return o.isDirectory && o.name == info.name; });
                if (seen) continue;
            }
        }
        out.push_back(std::move(info));
    }
    return u32(out.size());
}

bool FlatArchive::getFileInfo(const std::string& name, FileInfo& info)
{
    auto it = find(name);
    if (it == entries.end()) return false;
    const FlatEntryRecord& record = it->second;
    info.name = name;
    info.isDirectory = false;
    info.size = compression == 0 ? record.storedSize : record.size;
    info.creationTime = info.lastWriteTime = {record.timeLow, record.timeHigh};
    info.lastAccessTime = {};
    return true;
}

bool FlatArchive::getFullPath(std::string& fullPath)
{
    fullPath = path;
    return true;
}

bool FlatArchive::setFileTime(const char* name, u32 timeLow, u32 timeHigh)
{
    auto it = entries.find(convertPathSeparators(name, '/'));
    if (it == entries.end()) return false;
    it->second.timeLow = timeLow;
    it->second.timeHigh = timeHigh;
    dirty = true;
    return true;
}

void FlatArchive::setAlignment(u32 value)
{
    // From 0x80000000 up the loop below would not end, because the shift would push the bit out
    // and leave power at 0. Other values become the next power of two above them: 2047 gives 2048,
    // and 2048 gives 4096.
    if (value == 0 || value >= 0x80000000u)
    {
        alignment = value;
        return;
    }
    u32 power = 1;
    while (power <= value)
        power <<= 1;
    alignment = power;
}

void FlatArchive::setCompression(u32 value)
{
    // Entries already written keep their form: a writer cannot mix the two in one file.
    if (writable && value != compression && !entries.empty())
    {
        KV_LOG_ERROR << "Archive " << path << " holds entries; its compression stays " << compression;
        return;
    }
    compression = value;
    if (value == 1) lzoReady();
    // The compression is kept in the header, so a change to a writable archive needs a flush even
    // if no entry is written.
    dirty = dirty || writable;
}

u32 FlatArchive::getStoredSize(const std::string& name)
{
    auto it = find(name);
    // 0 stands both for a missing entry and for an archive without compression.
    return it != entries.end() && compression != 0 ? it->second.storedSize : 0;
}

// Lets go of the file without ending the archive: the entries stay in memory, and archiveFile
// reopens the file when it is next needed.
void FlatArchive::closeArchiveFile()
{
    if (openStreamCount > 0)
    {
        closePending = true;
        return;
    }
    if (file) file->release();
    file = nullptr;
    closePending = false;
}

bool FlatArchive::flush()
{
    if (!writable || !archiveFile()) return false;
    const u32 directoryOffset = dataEnd();
    std::vector<u8> directory;
    // This layout must match what readDirectory expects. One entry named "objects/a.con" (13
    // bytes) and no free blocks take 4 + 4 + 13 + 24 + 4 = 49 bytes.
    appendU32(directory, u32(entries.size()));
    for (const auto& [name, record] : entries)
    {
        appendU32(directory, u32(name.size()));
        directory.insert(directory.end(), name.begin(), name.end());
        putRecord(directory, record);
    }
    appendU32(directory, u32(freeBlocks.size()));
    for (const FlatEntryRecord& block : freeBlocks)
        putRecord(directory, block);
    if (u64(directoryOffset) + directory.size() > 0x7fffffffu)
    {
        KV_LOG_ERROR << "Archive " << path << " directory does not fit";
        return false;
    }

    // Built in a copy, so headerBody still holds the former header if a write fails. Header bytes
    // that are not set here are carried over from the archive as it was read.
    u8 header[FlatArchiveHeaderSize];
    std::memcpy(header, headerBody, sizeof header);
    writeLE32(header + FlatHeaderDirectoryOffset, directoryOffset);
    writeLE32(header + FlatHeaderCompression, compression);
    writeLE32(header + FlatHeaderCheckValue, flatArchiveCheckValue(header));

    // A new archive is shorter than its header until the header is written.
    bool ok = streamSeekTo(file, 0) && writeAll(file, header, FlatArchiveHeaderSize) &&
              streamSeekTo(file, directoryOffset) && writeAll(file, directory.data(), u32(directory.size()));
    if (!ok)
    {
        KV_LOG_ERROR << "Cannot write the directory of archive " << path;
        return false;
    }
    std::memcpy(headerBody, header, sizeof header);
    // Cleared only after everything is written, so after a failure the destructor tries again.
    dirty = false;
    return true;
}

KV_REGISTER_CLASS(ioClassClasses, FlatArchiveHandler, FlatArchiveHandlerClassId,
                  "vesk.tyr3.io.ArchiveHandler.Flat");
} // namespace vesk::tyr3::io
