/*
 * Wraps POSIX calls for opening, listing, moving, copying and locking files. Functions that list,
 * move, copy, remove or lock first pass their path through findPathNoCase(), which reads a folder
 * only when the name is missing as written and keeps the listings of settled folders in one
 * process-wide store guarded by a mutex. File::open(), createDirectory() and fullPathName() use
 * the path as given, so a caller that needs case matching looks it up beforehand. findFirst() and
 * listDirectory() both fill their entries through statEntry().
 */
#include "platform/win32/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{
// 369 years with 89 leap days are 134774 days of 86400 seconds.
constexpr std::int64_t SecondsFrom1601To1970 = 11644473600LL;

bool exists(const std::string& p)
{
    struct stat st;
    // lstat() does not follow links, so a link whose target is gone still counts as existing.
    return ::lstat(p.c_str(), &st) == 0;
}

bool hasPattern(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// The names in folders that have not changed for a while. A load asks for one folder many
// times (every texture is tried with each handler's upper-case extension), and each answer
// would read the whole folder again. A folder is kept only when its last change was at least
// settledSeconds before it was read: a later change gives it another change time (whatever
// the file system's clock step; unlike the modification time, no program can set it back),
// and the next look-up reads it again.
class SettledFolders
{
public:
    // The entry of `folder` that equals `name` without regard to case (the smallest by byte
    // order when several do), or empty; empty too when the folder cannot be read, and then
    // `readable` (when given) is false.
    std::string match(const std::string& folder, const std::string& name, bool* readable = nullptr)
    {
        // Set before any early return, so that an empty answer with readable true means the folder
        // was read and holds no such name.
        if (readable) *readable = false;
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0) return {};
        {
            // The lock covers the store only, not the reading of a folder below, so a slow folder
            // does not hold up other threads. Two threads may read the same folder at once; the
            // later one to store it wins.
            std::lock_guard hold(lock);
            auto found = folders.find(folder);
            // The path alone does not identify a folder: another one may have been moved there,
            // and a relative key such as "." changes meaning with the current directory. Hence
            // device and inode must agree as well as the change time.
            if (found != folders.end() && found->second.device == st.st_dev && found->second.inode == st.st_ino &&
                found->second.changed.tv_sec == st.st_ctim.tv_sec &&
                found->second.changed.tv_nsec == st.st_ctim.tv_nsec)
            {
                if (readable) *readable = true;
                return smallestMatch(found->second.names, name);
            }
        }
        DIR* d = ::opendir(folder.c_str());
        if (!d) return {};
        if (readable) *readable = true;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d))
            names.emplace_back(e->d_name);
        ::closedir(d);
        std::string best = smallestMatch(names, name);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // st was taken before the folder was read, so a change made during the reading leaves an
        // outdated time in the store and the next look-up reads again. With the default of 3, a
        // folder changed at second 100 and read at 102 is not kept; read at 103 it is.
        if (now.tv_sec - st.st_ctim.tv_sec >= settledSeconds.load())
        {
            std::lock_guard hold(lock);
            // Emptying the whole store bounds its size without tracking use; a dropped folder
            // costs one more reading.
            if (folders.size() >= MaxFolders) folders.clear();
            folders[folder] = Folder{st.st_dev, st.st_ino, st.st_ctim, std::move(names)};
        }
        return best;
    }

    std::atomic<long> settledSeconds{3};

private:
    static constexpr std::size_t MaxFolders = 256;
    struct Folder
    {
        dev_t device;
        ino_t inode;
        timespec changed;
        std::vector<std::string> names;
    };

    static std::string smallestMatch(const std::vector<std::string>& names, const std::string& name)
    {
        // readdir() promises no order, so taking the smallest name makes the answer repeatable: of
        // "b.txt" and "B.txt", "B.txt" wins because 'B' sorts before 'b'. The pointer stays valid
        // because names is not changed here.
        const std::string* best = nullptr;
        for (const std::string& entry : names)
            if (::strcasecmp(entry.c_str(), name.c_str()) == 0 && (!best || entry < *best)) best = &entry;
        return best ? *best : std::string();
    }

    std::mutex lock;
    std::unordered_map<std::string, Folder> folders;
};

SettledFolders& settledFolders()
{
    static SettledFolders* const folders = new SettledFolders; // used until the last thread ends
    return *folders;
}

// The entry of `directory` that equals `name` without regard to case (the smallest by
// byte order when several do), or empty.
std::string matchNoCase(const std::string& directory, const std::string& name)
{
    return settledFolders().match(directory.empty() ? "." : directory, name);
}

// The directory keeps its slash, so directory + name gives the path again: "a/b.txt" splits into
// "a/" and "b.txt", "b.txt" into an empty directory and "b.txt", "a/" into "a/" and an empty name.
void splitLast(const std::string& path, std::string& directory, std::string& name)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
    {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
}

int statEntry(const std::string& path, const std::string& name, DirEntry& entry)
{
    struct statx sx;
    // With no flags statx() follows links: a link to a directory is reported as a directory, and a
    // link whose target is gone gives an error.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    entry.name = name;
    entry.isDirectory = S_ISDIR(sx.stx_mode);
    entry.size = entry.isDirectory ? 0 : sx.stx_size;
    // Not every file system records a creation time; the mask tells whether one was delivered, and
    // the time of the last status change stands in otherwise.
    const statx_timestamp& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    entry.creationTime = toFileTime(created.tv_sec, created.tv_nsec);
    entry.lastAccessTime = toFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    entry.lastWriteTime = toFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    return 0;
}

bool nameLess(const DirEntry& a, const DirEntry& b)
{
    return a.name < b.name;
}
} // namespace

FileTime toFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    std::int64_t s = seconds + SecondsFrom1601To1970;
    if (s < 0) return 0;
    // One second is 10,000,000 ticks and 100 ns is one tick, the rest being cut off: 1 second and
    // 250 ns after 1970 gives 11644473601 * 10,000,000 + 2.
    return FileTime(s) * 10'000'000u + FileTime(nanoseconds / 100);
}

std::string errorText(int error)
{
    return error ? std::string(std::strerror(error)) : std::string();
}

File::~File()
{
    close();
}

File::File(File&& o) noexcept : fd(o.fd)
{
    o.fd = -1;
}

File& File::operator=(File&& o) noexcept
{
    // Without this test, moving a file onto itself would close its descriptor and lose it.
    if (this != &o)
    {
        close();
        fd = o.fd;
        o.fd = -1;
    }
    return *this;
}

int File::open(const std::string& osPath, Disposition disposition, Access access)
{
    close();
    // O_NONBLOCK keeps the open from waiting on a pipe without a partner; it is taken off again
    // once the file is known to be regular. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (access)
    {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    case Access::Write:
        flags |= O_WRONLY;
        break;
    default:
        return EINVAL;
    }
    switch (disposition)
    {
    case Disposition::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case Disposition::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case Disposition::OpenExisting:
        break;
    case Disposition::OpenAlways:
        flags |= O_CREAT;
        break;
    default:
        return EINVAL;
    }
    // O_TRUNC on a read-only open is unspecified; truncate by hand then.
    bool truncateByHand = (flags & O_TRUNC) && access == Access::Read;
    if (truncateByHand) flags &= ~O_TRUNC;

    int f = ::open(osPath.c_str(), flags, 0644);
    if (f < 0) return errno;
    struct stat st;
    if (::fstat(f, &st) != 0)
    {
        // close() may change errno, so the error is saved first.
        int e = errno;
        ::close(f);
        return e;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(f);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    // Truncation goes by path because ftruncate() needs a descriptor open for writing, and this
    // one is read-only.
    if (truncateByHand && ::truncate(osPath.c_str(), 0) != 0)
    {
        int e = errno;
        ::close(f);
        return e;
    }
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    // Stored only after every check has passed, so a failed open leaves the object closed.
    fd = f;
    return 0;
}

void File::close()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::int64_t File::read(void* buffer, std::size_t size)
{
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        // A signal arrived before any byte moved; the same request is repeated.
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read are reported rather than the error, so a short count can mean an
        // error as well as the end of the file.
        if (n < 0) return done ? std::int64_t(done) : -1;
        if (n == 0) break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::int64_t File::write(const void* buffer, std::size_t size)
{
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, since repeating a write that makes no progress could loop
        // forever.
        if (n <= 0) return done ? std::int64_t(done) : -1;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

bool File::seek(std::int64_t offset, int whence, std::uint64_t* newPosition)
{
    if (fd < 0) return false;
    // Any value other than 0 and 2 is taken as relative to the current position.
    int w = whence == 0 ? SEEK_SET : whence == 2 ? SEEK_END : SEEK_CUR;
    off_t r = ::lseek(fd, off_t(offset), w);
    if (r < 0) return false;
    if (newPosition) *newPosition = std::uint64_t(r);
    return true;
}

std::int64_t File::position() const
{
    if (fd < 0) return -1;
    return std::int64_t(::lseek(fd, 0, SEEK_CUR));
}

std::int64_t File::size() const
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return std::int64_t(st.st_size);
}

int File::flush()
{
    if (fd < 0) return EBADF;
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::int64_t readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size)
    {
        // pread() takes its own offset, so the descriptor's position is neither used nor moved;
        // the offset advances with the bytes done, which continues a short read where it stopped.
        ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? std::int64_t(done) : -1;
        if (n == 0) break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::int64_t writeAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::pwrite(fd, static_cast<const char*>(buffer) + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? std::int64_t(done) : -1;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::string findPathNoCase(const std::string& osPath)
{
    // A path that exists as written wins over other spellings and costs no folder reading.
    if (osPath.empty() || exists(osPath)) return osPath;
    // Most misses are a name missing from a folder that is spelled right (a file tried with
    // each extension): only that folder is read. A folder that cannot be read as written is
    // looked for component by component below.
    const std::size_t slash = osPath.find_last_of('/');
    // A path ending in a slash has no last name to look up and goes to the loop below.
    if (slash != std::string::npos && slash + 1 < osPath.size())
    {
        const std::string name = osPath.substr(slash + 1);
        const std::string folder = osPath.substr(0, slash + 1);
        bool readable = false;
        const std::string match = name == "." || name == ".." ? std::string()
                                                              : settledFolders().match(folder, name, &readable);
        // With "/Data/a.txt" on disk, "/Data/A.TXT" gives "/Data/a.txt", while "/Data/New.txt"
        // comes back unchanged, ready for creating the file.
        if (readable) return folder + (match.empty() ? name : match);
    }

    // result holds the part resolved so far, with its slash. For "/data/MAPS" and an existing
    // "/Data/Maps" it grows from "/" to "/Data/" and then "/Data/Maps".
    std::string result;
    std::size_t pos = 0;
    if (osPath[0] == '/')
    {
        result = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= osPath.size())
    {
        std::size_t next = osPath.find('/', pos);
        if (next == std::string::npos) next = osPath.size();
        std::string component = osPath.substr(pos, next - pos);
        std::string candidate = result + component;
        // Empty components come from doubled or trailing slashes and pass through, so these
        // slashes survive. Once one component has matched nothing, matching stays off, because
        // nothing can exist below a missing folder.
        if (matching && !component.empty() && component != "." && component != ".." && !exists(candidate))
        {
            std::string match = matchNoCase(result, component);
            if (match.empty())
                matching = false;
            else
                candidate = result + match;
        }
        result = candidate;
        if (next < osPath.size()) result += '/';
        pos = next + 1;
    }
    return result;
}

long setSettledFolderSeconds(long seconds)
{
    // The setting is consulted when a folder is about to be stored; folders already kept stay in
    // use until they change.
    return settledFolders().settledSeconds.exchange(seconds);
}

int findFirst(const std::string& osPath, DirEntry& entry)
{
    std::string directory, name;
    splitLast(osPath, directory, name);
    // Wildcards count in the last component only; in the directory part they are ordinary
    // characters.
    if (!hasPattern(name))
    {
        std::string path = findPathNoCase(osPath);
        std::string dummy, found;
        splitLast(path, dummy, found);
        // A trailing separator names the directory itself.
        if (found.empty())
        {
            // "Maps/" leaves an empty name after the split; trimmed to "Maps" it yields the name
            // "Maps". The root keeps its single slash and so gets an empty name.
            std::string trimmed = path;
            while (trimmed.size() > 1 && trimmed.back() == '/')
                trimmed.pop_back();
            splitLast(trimmed, dummy, found);
        }
        return statEntry(path, found, entry);
    }

    std::vector<DirEntry> entries;
    if (int e = listDirectory(directory, entries)) return e;
    // In Windows "*.*" means every name, but fnmatch() would demand a dot and miss "README".
    std::string pattern = (name == "*.*") ? std::string("*") : name;
    for (const auto& candidate : entries)
    {
        // FNM_PERIOD requires a leading dot to be written in the pattern, so "*" does not match
        // ".config".
        if (::fnmatch(pattern.c_str(), candidate.name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
        {
            entry = candidate;
            return 0;
        }
    }
    return ENOENT;
}

int listDirectory(const std::string& osDirectory, std::vector<DirEntry>& out)
{
    out.clear();
    std::string directory = findPathNoCase(osDirectory.empty() ? std::string(".") : osDirectory);
    DIR* d = ::opendir(directory.c_str());
    if (!d) return errno;
    // The slash lets entry names be appended directly; the path cannot be empty here because an
    // empty one became "." above.
    if (directory.back() != '/') directory += '/';
    while (dirent* e = ::readdir(d))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirEntry entry;
        // An entry that cannot be queried, such as one deleted since readdir() or a link without a
        // target, is left out and the listing goes on.
        if (statEntry(directory + e->d_name, e->d_name, entry) == 0) out.push_back(std::move(entry));
    }
    ::closedir(d);
    // findFirst() relies on this order for its first match.
    std::sort(out.begin(), out.end(), nameLess);
    return 0;
}

int createDirectory(const std::string& osPath)
{
    return ::mkdir(osPath.c_str(), 0755) == 0 ? 0 : errno;
}

int createDirectories(const std::string& osDirectory)
{
    std::string path = findPathNoCase(osDirectory);
    // Stops at each slash and at the end: "/a/b" tries "/a" at i = 2 and "/a/b" at i = 4. Prefixes
    // ending in a slash, as with doubled or trailing ones, are skipped. An empty path makes
    // nothing and answers 0.
    for (std::size_t i = 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (prefix.empty() || prefix.back() == '/') continue;
        struct stat st;
        // stat() follows links, so a link to a directory serves as a directory.
        if (::stat(prefix.c_str(), &st) == 0)
        {
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            continue;
        }
        // EEXIST means someone else made the entry after the stat() above, which is no error here.
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

int removeFile(const std::string& osPath)
{
    std::string path = findPathNoCase(osPath);
    struct stat st;
    // lstat() looks at the link itself, so a link to a directory can be removed here as a file;
    // removeDirectory() refuses it with ENOTDIR.
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int removeDirectory(const std::string& osPath)
{
    std::string path = findPathNoCase(osPath);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

bool isSymbolicLink(const std::string& osPath)
{
    struct stat st;
    return ::lstat(findPathNoCase(osPath).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int moveNoReplace(const std::string& from, const std::string& to)
{
    std::string source = findPathNoCase(from);
    // An existing target spelled in another case is found too, so it counts as existing.
    std::string target = findPathNoCase(to);
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 1u /* NOREPLACE */) == 0)
        return 0;
    // These two errors can mean that the kernel or the file system lacks the flag, so the fallback
    // is tried; any other one is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // File systems without the no-replace rename: a hard link fails on an existing target.
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode))
    {
        // The file has both names until the unlink below, so its data is reachable throughout.
        if (::link(source.c_str(), target.c_str()) != 0) return errno;
        ::unlink(source.c_str());
        return 0;
    }
    // Directories cannot be hard-linked, so the target is tested before a plain rename.
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int moveReplacing(const std::string& from, const std::string& to)
{
    // The look-up of the target makes the rename replace an entry that differs only in case
    // instead of adding a second one beside it.
    return ::rename(findPathNoCase(from).c_str(), findPathNoCase(to).c_str()) == 0 ? 0 : errno;
}

int copyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    File source;
    if (int e = source.open(findPathNoCase(from), Disposition::OpenExisting, Access::Read)) return e;
    // Copying a file onto itself would truncate it before it is read.
    struct stat a, b;
    // Device and inode identify the file whatever path or link leads to it. A missing target fails
    // the stat() and passes on to the copy.
    if (::fstat(source.descriptor(), &a) == 0 && ::stat(findPathNoCase(to).c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return failIfExists ? EEXIST : EINVAL;
    File target;
    int e = target.open(findPathNoCase(to), failIfExists ? Disposition::CreateNew : Disposition::CreateAlways,
                        Access::Write);
    if (e) return e;
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        std::int64_t n = source.read(buffer.data(), buffer.size());
        if (n < 0) return EIO;
        if (n == 0) break;
        if (target.write(buffer.data(), std::size_t(n)) != n) return EIO;
    }
    struct stat st;
    if (::fstat(source.descriptor(), &st) == 0)
    {
        // Set after the last write, since each write would renew the modification time. A failure
        // here does not fail the copy.
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(target.descriptor(), times);
    }
    return 0;
}

int FileLock::acquire(const std::string& osPath)
{
    // A hold already taken is given up first, even if the new one then fails.
    release();
    const std::string path = findPathNoCase(osPath);
    const std::size_t slash = path.rfind('/');
    // The result is not examined because a folder that could not be made shows up as an error of
    // open() below. A file directly under the root needs no folder.
    if (slash != std::string::npos && slash > 0) createDirectories(path.substr(0, slash));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    // flock() belongs to the open file, not to the process, so a second FileLock in this process
    // conflicts as well. LOCK_NB answers at once instead of waiting for the holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        return error;
    }
    descriptor = fd;
    return 0;
}

void FileLock::release()
{
    // Closing the descriptor drops the lock; the file itself stays on disk.
    if (descriptor < 0) return;
    ::close(descriptor);
    descriptor = -1;
}

std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
        // ERANGE means the buffer is too small. It doubles from 4096 bytes; the last attempt has 2
        // MiB, after which the answer is empty.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string fullPathName(const std::string& osPath, const std::string& base)
{
    std::string joined;
    if (!osPath.empty() && osPath[0] == '/')
        joined = osPath;
    else
    {
        joined = base.empty() ? currentDirectory() : base;
        // The slash is added also when the current directory could not be read, so the path then
        // starts at the root.
        if (joined.empty() || joined.back() != '/') joined += '/';
        joined += osPath;
    }
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= joined.size())
    {
        std::size_t next = joined.find('/', pos);
        if (next == std::string::npos) next = joined.size();
        std::string part = joined.substr(pos, next - pos);
        if (part == "..")
        {
            // ".." at the root is dropped: "/../a" gives "/a". Folding works on the text alone, so
            // ".." after a link removes the link's name rather than going to its target's parent.
            if (!parts.empty()) parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        pos = next + 1;
    }
    std::string result;
    for (const auto& p : parts)
        result += "/" + p;
    if (result.empty()) result = "/";
    // A trailing slash is kept: "maps/" against "/data" gives "/data/maps/", and "maps/../x.txt"
    // gives "/data/x.txt".
    if (joined.size() > 1 && joined.back() == '/' && result.back() != '/') result += '/';
    return result;
}
} // namespace platform::win32
