// Local files and directories over POSIX, with the semantics the engine's file layer expects
// of the Windows kernel: create/open dispositions, moves that never replace their target,
// copies with a fail-if-exists flag, directory listings with 64-bit file times (100 ns ticks
// since 1601) and a lookup that finds a path without regard to case when it is not found as
// written.
//
// Paths here are operating-system paths with '/' separators; the engine turns its own game
// paths ('\', prefixes, install root) into them first. Errors come back as errno values
// (0 for success); errorText() gives the text.
//
//   platform::win32::File f;
//   if (int e = f.open(findPathNoCase(path), Disposition::OpenExisting, Access::Read)) log(errorText(e));
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32
{
// 100 ns ticks since 1601-01-01 UTC.
using FileTime = std::uint64_t;

// Converts seconds and nanoseconds since 1970 into a file time (0 before 1601).
FileTime toFileTime(std::int64_t seconds, std::int64_t nanoseconds);

std::string errorText(int error);

enum class Disposition
{
    CreateAlways, // create or truncate
    CreateNew,    // fail when it exists
    OpenExisting, // fail when missing
    OpenAlways,   // open, create when missing
};

enum class Access
{
    Read,
    ReadWrite,
    Write,
};

// An open regular file. Only regular files are opened: pipes, devices and sockets are
// refused, so no open blocks and no write raises SIGPIPE.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;

    // Opens osPath; answers 0 or the error. A file already open is closed first.
    int open(const std::string& osPath, Disposition disposition, Access access);
    void close();
    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

    // Transfers at the file position until done, the end of the file or an error.
    // Answer: bytes moved, or -1 on an error before any byte moved.
    std::int64_t read(void* buffer, std::size_t size);
    std::int64_t write(const void* buffer, std::size_t size);

    // whence: 0 begin, 1 current, 2 end. Answers false (position unchanged) on failure.
    bool seek(std::int64_t offset, int whence, std::uint64_t* newPosition = nullptr);
    // -1 when unknown.
    std::int64_t position() const;
    std::int64_t size() const;
    // Puts everything written on the disk (FlushFileBuffers); 0 or the error.
    int flush();

private:
    int fd = -1;
};

// Transfers at an absolute offset of an open descriptor (position unchanged).
std::int64_t readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);
std::int64_t writeAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset);

// One entry of a directory or the answer of findFirst.
struct DirEntry
{
    std::string name; // bare name
    bool isDirectory = false;
    std::uint64_t size = 0;
    FileTime creationTime = 0;
    FileTime lastAccessTime = 0;
    FileTime lastWriteTime = 0;
};

// The path as written when something exists there; otherwise each component that is not
// found as written is looked up without regard to case. Components from the first one that
// matches nothing on are kept as written, so the answer also serves to create new files.
std::string findPathNoCase(const std::string& osPath);
// Folders whose last change is at least this many seconds old (3 unless set) are read once
// for many look-ups of findPathNoCase; the setting before the call is the answer.
long setSettledFolderSeconds(long seconds);

// Information on the entry at osPath (found without regard to case). A last component
// holding '*' or '?' is a pattern: the first matching entry (by name order) answers.
int findFirst(const std::string& osPath, DirEntry& entry);

// Entries of a directory (found without regard to case), "." and ".." left out, ordered by
// name. Answers 0 or the error; `out` is cleared first.
int listDirectory(const std::string& osDirectory, std::vector<DirEntry>& out);

// Creates one directory; EEXIST when something is there.
int createDirectory(const std::string& osPath);
// Creates every missing directory of osDirectory, matching existing ones without regard to
// case. Answers the error of the first directory that could not be made.
int createDirectories(const std::string& osDirectory);
// Deletes a file (not a directory).
int removeFile(const std::string& osPath);
// Removes an empty directory (not a link to one).
int removeDirectory(const std::string& osPath);
// True when the entry itself is a symbolic link.
bool isSymbolicLink(const std::string& osPath);
// Moves a file or directory; fails with EEXIST when the target exists, never replacing it.
int moveNoReplace(const std::string& from, const std::string& to);
// Moves a file over its target, replacing it in one step (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING); 0 or the error.
int moveReplacing(const std::string& from, const std::string& to);
// Copies a file's bytes and last-write time; with failIfExists an existing target gives
// EEXIST, otherwise it is replaced.
int copyFile(const std::string& from, const std::string& to, bool failIfExists);

// The process's current directory (empty when it cannot be read).
std::string currentDirectory();

// An exclusive hold on a file (created when missing, never truncated) that another process,
// or another hold in this one, cannot take while it lasts: tells whether a file is in use.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // 0, or EWOULDBLOCK when someone holds the file, or the error of its opening.
    int acquire(const std::string& osPath);
    void release();
    bool held() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};
// Makes a path absolute against `base` (or the current directory when base is empty) and
// folds "." and ".." lexically; the file need not exist.
std::string fullPathName(const std::string& osPath, const std::string& base = {});
} // namespace platform::win32
