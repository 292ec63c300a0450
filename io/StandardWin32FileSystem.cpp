/*
 * Serves files from the disk under Windows-style paths and reports directory changes to listeners.
 * Methods that take a path first pass it through resolvePath(), which turns drive, "temp:/",
 * "pers:/", "user:/" and relative forms into one native path below the configured directories.
 * These directories should therefore be set before files are used. Watches are polled: listeners
 * are called from update(), on the thread that calls it.
 */
#include "io/BufferedStream.h"
#include "io/IoModules.h"
#include "io/Win32FileStream.h"
#include "io/Win32FileSystem.h"

#include "foundation/LoadCounter.h"
#include "foundation/StringHelpers.h"
#include "foundation/WholeFileWriter.h"

#include "platform/win32/FileWatch.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
namespace pw = platform::win32;

bool endsWithSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// Only the directory's separators are converted; rest is appended as it is. An empty directory
// returns rest unchanged, with no separator in front that would make it absolute.
std::string joinPath(std::string directory, const std::string& rest)
{
    replacePathSeparators(directory, '/');
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory + rest;
}

void fillInfo(const pw::DirEntry& e, FileInfo& info)
{
    // list() replaces this converted name with the entry's own; getFileInfo() hands it out as it
    // is.
    info.name = convertPathSeparators(e.name.c_str(), '/');
    info.isDirectory = e.isDirectory;
    info.size = u32(e.size);
    info.creationTime = FileTime::from(e.creationTime);
    info.lastAccessTime = FileTime::from(e.lastAccessTime);
    info.lastWriteTime = FileTime::from(e.lastWriteTime);
}

class StandardWin32FileSystem final : public RefCounted<Win32FileSystem, DirectoryWatcher>
{
public:
    // Each remaining watch still holds a reference to its listener.
    ~StandardWin32FileSystem() override
    {
        for (auto& w : watches)
            w->listener->release();
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == FileSystem::IID || id == Win32FileSystem::IID)
            return static_cast<Win32FileSystem*>(this);
        // Two bases derive from IBase, so the cast picks the right one before the pointer is
        // returned; the IBase identity is always the file system side.
        if (id == DirectoryWatcher::IID) return static_cast<DirectoryWatcher*>(this);
        return nullptr;
    }

    // Order matters here: a drive path loses its drive and stays absolute, while a path that
    // starts with a separator counts from the install root. With the base "/opt/app",
    // "D:\data\a.txt" gives "/data/a.txt", but "\data\a.txt" gives "/opt/app/data/a.txt".
    std::string resolvePath(const std::string& path) override
    {
        std::string p = convertPathSeparators(path.c_str(), '/');
        if (p.size() >= 3 && p[1] == ':' && p[2] == '/') return p.substr(2);
        // Four-letter prefixes: "temp:/x.tmp" with the temp directory "/var/tmp" gives
        // "/var/tmp/x.tmp". An unknown prefix falls through and is treated as a relative path.
        if (p.size() >= 6 && p[4] == ':' && p[5] == '/')
        {
            static const char* const prefixes[] = {"temp", "pers", "user"};
            const std::string* directories[] = {&tempDirectory, &personalDirectory, &userDirectory};
            for (int i = 0; i < 3; ++i)
            {
                if (!equalsNoCaseN(p, prefixes[i], 4)) continue;
                std::string rest = p.substr(6);
                // With the special directory unset, the rest counts from the install root; a
                // special directory that is itself relative is placed there too.
                std::string full = directories[i]->empty() ? rest : joinPath(*directories[i], rest);
                return fromInstallRoot(full);
            }
        }
        if (!p.empty() && p[0] == '/')
        {
            // All leading separators are dropped, and a path made of nothing else means the
            // install root itself.
            auto first = p.find_first_not_of('/');
            return relativeToInstallRoot(first == std::string::npos ? std::string() : p.substr(first));
        }
        return fromInstallRoot(p);
    }

    Stream* open(const std::string& path, u32 creation, u32 access, u32 flags) override
    {
        auto* stream = new Win32FileStream(static_cast<Win32FileSystem*>(this));
        if (!stream->open(resolvePath(path), creation, access, flags))
        {
            stream->release();
            return nullptr;
        }
        // Only plain reads of existing files get the buffered wrapper; writers and callers that
        // asked for asynchronous or unbuffered access get the file stream itself.
        if (creation != OpenExisting || access != Read || (flags & (OpenAsync | OpenUnbuffered)))
            return stream;

        auto* buffered = classRegistry().create<BufferedStream>(BufferedStream::ClassId);
        // Without a registered buffered stream the file still opens, only unbuffered.
        if (!buffered) return stream;
        buffered->setSource(static_cast<Stream*>(stream));
        // The wrapper is the one that uses the file stream from here on, so the local reference is
        // given up.
        stream->release();
        return interfaceCast<Stream>(buffered->queryInterface(Stream::IID));
    }

    bool exists(const std::string& path) override
    {
        LoadCounter::setCurrentFile(path);
        pw::DirEntry entry;
        // An empty path is refused first, since resolvePath() would turn it into the install root,
        // which may well exist.
        return !path.empty() && pw::findFirst(resolvePath(path), entry) == 0;
    }

    bool remove(const std::string& path) override { return pw::removeFile(resolvePath(path)) == 0; }

    bool move(const std::string& from, const std::string& to) override
    {
        return pw::moveNoReplace(resolvePath(from), resolvePath(to)) == 0;
    }

    // Copies and writes reach the target whole or not at all.
    bool copy(const std::string& from, const std::string& to, bool failIfExists) override
    {
        return copyWholeFile(pw::findPathNoCase(resolvePath(from)), pw::findPathNoCase(resolvePath(to)),
                             failIfExists) == 0;
    }

    // The result tells whether the file opened, not whether all of it was read; callers compare
    // the count. A file of 100 bytes with maxSize 64 gives true and a count of 64.
    bool readFile(const std::string& path, void* buffer, u32 maxSize, u32* bytesRead) override
    {
        u32 dummy = 0;
        // Lets the rest of the method write the count without testing for null each time.
        if (!bytesRead) bytesRead = &dummy;
        *bytesRead = 0;
        auto* stream = new Win32FileStream(static_cast<Win32FileSystem*>(this));
        bool opened = stream->open(resolvePath(path), OpenExisting, Read, 0);
        if (opened)
        {
            u32 size = std::min(stream->getSize(), maxSize);
            u32 done = 0;
            while (done < size)
            {
                u32 n = stream->read(static_cast<u8*>(buffer) + done, size - done);
                // A read that yields nothing ends the loop early, as it would otherwise never
                // finish; the count then shows the shortfall.
                if (n == 0) break;
                done += n;
            }
            *bytesRead = done;
        }
        stream->release();
        return opened;
    }

    bool writeFile(const std::string& path, const void* data, u32 size, bool overwrite) override
    {
        std::string native = resolvePath(path);
        auto slash = native.rfind('/');
        // Creates missing parent directories. A separator at position 0 means the file lies
        // directly in the root directory, where there is nothing to create.
        if (slash != std::string::npos && slash > 0) pw::createDirectories(native.substr(0, slash));
        return writeWholeFile(pw::findPathNoCase(native), data, size, overwrite) == 0;
    }

    // Appends to out without clearing it, and the returned count includes entries that were there
    // before. Names starting with a dot are skipped, which also leaves out "." and ".." and so
    // keeps the recursion from running in circles.
    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override
    {
        std::vector<pw::DirEntry> entries;
        if (pw::listDirectory(resolvePath(directory), entries) != 0 || entries.empty()) return 0;

        // Sorts by name without regard to case; of two names that differ only in case the first is
        // kept. The file manager gains from this order when it merges a directory, because
        // numbered archives of one key arrive side by side.
        std::map<std::string, FileInfo, NoCaseLess> table;
        std::string prefix = directory;
        if (!prefix.empty() && !endsWithSeparator(prefix)) prefix += '\\';
        for (const auto& e : entries)
        {
            if (e.name[0] == '.') continue;
            FileInfo info;
            fillInfo(e, info);
            info.name = e.name;
            table.emplace(e.name, info);
            if (!(e.isDirectory && recursive)) continue;
            std::list<FileInfo> below;
            // The call below returns names relative to the subdirectory, so its name is put in
            // front: "a.tya" found in "Levels" becomes "Levels\a.tya".
            list(prefix + e.name + "\\", true, below);
            for (auto& b : below)
            {
                b.name = e.name + "\\" + b.name;
                table.emplace(b.name, std::move(b));
            }
        }
        for (auto& [name, info] : table)
            out.push_back(std::move(info));
        return u32(out.size());
    }

    bool getFileInfo(const std::string& path, FileInfo& info) override
    {
        pw::DirEntry entry;
        if (path.empty() || pw::findFirst(resolvePath(path), entry) != 0)
        {
            // A failed lookup clears the caller's record, so no old values remain in it.
            info = FileInfo{};
            return false;
        }
        fillInfo(entry, info);
        return true;
    }

    bool getFullPath(std::string& path) override
    {
        std::string native = resolvePath(path);
        // An empty native path stands for the current directory, which needs a name before it can
        // be expanded. On failure the caller's path is left as it was.
        if (native.empty()) native = ".";
        std::string full = pw::findPathNoCase(pw::fullPathName(native));
        if (full.empty()) return false;
        path = full;
        return true;
    }

    void update() override
    {
        // The loop runs over a copy, because a listener may change watches during its call.
        // Watches added there are first polled at the next update().
        std::vector<WatchRecord*> snapshot;
        for (auto& w : watches)
            snapshot.push_back(w.get());
        for (WatchRecord* record : snapshot)
        {
            // A listener may add or drop watches from its call.
            auto it =
                std::find_if(watches.begin(), watches.end(), [&](auto& w) { return w.get() == record; });
            // The pointer from the copy is used only after it was found again in watches; a record
            // dropped meanwhile is gone.
            if (it == watches.end() || !record->watch.isSignalled()) continue;
            // Rearmed before the listener runs, so that changes made during the call can signal
            // again.
            record->watch.rearm();
            DirectoryChangeListener* listener = record->listener;
            // The listener may unwatch itself in the call, which drops the record's reference;
            // this extra one keeps it alive until the call returns.
            listener->addRef();
            listener->onDirectoryChanged(record->directory, record->recursive, record->filter);
            listener->release();
        }
    }

    bool watch(DirectoryChangeListener* listener, const std::string& directory, bool recursive,
               u32 filter) override
    {
        if (!listener) return false;
        auto record = std::make_unique<WatchRecord>();
        record->listener = listener;
        record->directory = directory;
        record->recursive = recursive;
        record->filter = filter;
        std::string native = resolvePath(directory);
        if (native.empty()) native = ".";
        // The disk watch gets only the low five bits of the filter, while the record keeps the
        // whole value for the listener.
        if (record->watch.start(native, recursive, filter & 0x1f) != 0) return false;
        // The reference is taken only once the watch runs, so a failed start leaves nothing to
        // give back.
        listener->addRef();
        watches.push_back(std::move(record));
        return true;
    }

    // Ends the listener's oldest watch only; one that watches several directories needs a call for
    // each. The listener pointer is copied first because erase destroys the record.
    void unwatch(DirectoryChangeListener* listener) override
    {
        for (auto it = watches.begin(); it != watches.end(); ++it)
        {
            if ((*it)->listener != listener) continue;
            DirectoryChangeListener* l = (*it)->listener;
            watches.erase(it);
            l->release();
            return;
        }
    }

    // The four directories are read at each resolvePath() call, so a change affects later calls;
    // running watches stay on the directory they were started with.
    void setBaseDirectory(const std::string& d) override { baseDirectory = d; }
    const std::string& getBaseDirectory() override { return baseDirectory; }
    void setTempDirectory(const std::string& d) override { tempDirectory = d; }
    const std::string& getTempDirectory() override { return tempDirectory; }
    void setPersonalDirectory(const std::string& d) override { personalDirectory = d; }
    const std::string& getPersonalDirectory() override { return personalDirectory; }
    void setUserDirectory(const std::string& d) override { userDirectory = d; }
    const std::string& getUserDirectory() override { return userDirectory; }

private:
    struct WatchRecord
    {
        DirectoryChangeListener* listener = nullptr; // a reference is held
        std::string directory;
        bool recursive = false;
        u32 filter = 0;
        pw::DirectoryWatch watch;
    };

    // A relative path hangs below the install root; an absolute one stays.
    std::string fromInstallRoot(const std::string& p)
    {
        if (!p.empty() && p[0] == '/') return p;
        return relativeToInstallRoot(p);
    }

    std::string relativeToInstallRoot(const std::string& p)
    {
        // Without a base directory the path stays relative and so counts from the process's
        // current directory.
        if (baseDirectory.empty()) return p;
        return joinPath(baseDirectory, p);
    }

    std::string baseDirectory;
    std::string tempDirectory;
    std::string personalDirectory;
    std::string userDirectory;
    // Held by pointer so that a record keeps its address while the vector grows or shrinks;
    // update() relies on that.
    std::vector<std::unique_ptr<WatchRecord>> watches;
};
} // namespace

KV_REGISTER_CLASS(ioClassClasses, StandardWin32FileSystem, Win32FileSystem::ClassId,
                  "vesk.tyr3.io.FileSystem.Win32");
} // namespace vesk::tyr3::io
