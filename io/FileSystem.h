// File systems: the interface every source of files implements (the local disk, archives,
// the remote file server, and the file manager that combines them), the record that
// describes a file, the archive handlers that turn an archive file into a file system, and
// the directory-watch interfaces of file systems that can report changes.
//
// Paths are game paths: '/' and '\' both separate, and file systems find a path without
// regard to case when it is not found as written.
//
//   FileInfo info;
//   if (fs->getFileInfo("Settings/Profile.con", info)) ... info.lastWriteTime.value() ...
#pragma once

#include "io/Stream.h"

#include <list>
#include <string>

namespace vesk::tyr3::io
{
// A 64-bit file time (100 ns ticks since 1601) kept as two words, low word first.
struct FileTime
{
    u32 low = 0;
    u32 high = 0;

    static FileTime from(u64 value) { return {u32(value), u32(value >> 32)}; }
    u64 value() const { return u64(low) | (u64(high) << 32); }
    bool operator==(const FileTime&) const = default;
};

struct FileInfo
{
    std::string name;
    bool isDirectory = false;
    u32 size = 0; // low 32 bits of the size
    FileTime creationTime;
    FileTime lastAccessTime;
    FileTime lastWriteTime;
};

class FileSystem : public IBase
{
public:
    static constexpr u32 IID = 0x501611fe;

    // A stream on the file (FileCreation, FileAccess, OpenFlags), or null; the caller owns it.
    virtual Stream* open(const std::string& path, u32 creation, u32 access, u32 flags) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Deletes a file.
    virtual bool remove(const std::string& path) = 0;
    virtual bool move(const std::string& from, const std::string& to) = 0;
    virtual bool copy(const std::string& from, const std::string& to, bool failIfExists) = 0;
    // Reads a whole file, at most maxSize bytes.
    virtual bool readFile(const std::string& path, void* buffer, u32 maxSize, u32* bytesRead) = 0;
    // Writes a whole file.
    virtual bool writeFile(const std::string& path, const void* data, u32 size, bool overwrite) = 0;
    // Appends one record per entry below the directory; answers the size of the list.
    virtual u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) = 0;
    virtual bool getFileInfo(const std::string& path, FileInfo& info) = 0;
    // Replaces the path by its absolute form.
    virtual bool getFullPath(std::string& path) = 0;
    // The periodic turn (change notifications are delivered here).
    virtual void update() = 0;
};

class ArchiveHandler : public IBase
{
public:
    static constexpr u32 IID = 0xa483d7fc;

    // The archive at path, read through source, as a file system; null when it cannot be
    // opened. flags 0 asks for reading, nonzero for writing.
    virtual FileSystem* openArchive(const std::string& path, FileSystem* source, u32 flags) = 0;
    // The extensions read, separated by blanks ("ZIP PK3").
    virtual const std::string& getExtensions() = 0;
    // Unused by the file manager.
    virtual bool reservedQuery() = 0;
};

class DirectoryChangeListener : public IBase
{
public:
    static constexpr u32 IID = 0xb4c1c2fc;

    virtual void onDirectoryChanged(const std::string& directory, bool recursive, u32 filter) = 0;
};

// Change kinds of DirectoryWatcher::watch.
enum DirectoryChangeFilter : u32
{
    ChangeFileName = 0x01,
    ChangeDirectoryName = 0x02,
    ChangeAttributes = 0x04,
    ChangeSize = 0x08,
    ChangeLastWrite = 0x10,
};

class DirectoryWatcher : public IBase
{
public:
    static constexpr u32 IID = 0x472579fe;

    // Keeps a reference to the listener; its onDirectoryChanged comes from the file
    // system's update.
    virtual bool watch(DirectoryChangeListener* listener, const std::string& directory, bool recursive,
                       u32 filter) = 0;
    // Drops the first watch of the listener.
    virtual void unwatch(DirectoryChangeListener* listener) = 0;
};
} // namespace vesk::tyr3::io
