/*
 * Presents a root file system and any number of mounted archives as one tree. addMergeDirectory()
 * opens the archives below a directory through the registered handlers and groups them by mount
 * key; findGroup() then maps a path to the nearest mounted group above it. Opening existing files,
 * existence checks and file information go to that group alone, or to the root when no group
 * serves the path. Whatever changes files goes to the root. A root must be set, and handlers
 * added, before directories are merged.
 */
#include "io/FileManager.h"
#include "io/IoModules.h"

#include "foundation/LoadCounter.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <cctype>
#include <map>
#include <unordered_set>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
using ArchiveList = std::vector<FileSystem*>;

// The mount key of an archive from its name relative to the merged directory:
// "Kv2031\Levels\Harbour_001.tya" gives "Kv2031/Levels/Harbour".
std::string mountKey(const std::string& name)
{
    // Only a digit straight after the last underscore cuts the key: "Levels/Harbour_001.tya" and
    // "Levels/Harbour_002.tya" both give "Levels/Harbour" and so share a group, while
    // "Levels/Harbour_night.tya" keeps its full name.
    std::string key = getDirectory(name, '/') + getBaseName(name);
    replacePathSeparators(key, '/');
    // Adding a separator where there is none and then dropping one removes a trailing separator,
    // and keeps pop_back() off an empty string.
    if (key.empty() || key.back() != '/') key += '/';
    key.pop_back();
    auto underscore = key.rfind('_');
    if (underscore != std::string::npos && underscore + 1 < key.size() &&
        std::isdigit(static_cast<unsigned char>(key[underscore + 1])))
        key.erase(underscore);
    return key;
}

class StandardFileManager final : public RefCounted<FileManager>
{
public:
    // Gives back the references held: one per archive in the merge records, one per handler and
    // one on the root. The groups hold bare pointers to the same archives and release nothing.
    ~StandardFileManager() override
    {
        for (auto& record : merges)
            for (FileSystem* archive : record.archives)
                archive->release();
        for (ArchiveHandler* h : handlers)
            h->release();
        if (root) root->release();
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == FileSystem::IID || id == FileManager::IID) return this;
        return nullptr;
    }

    Stream* open(const std::string& path, u32 creation, u32 access, u32 flags) override
    {
        if (path.empty()) return nullptr;
        LoadCounter::setCurrentFile(path);
        // Only existing files are looked up in archives; any other creation mode goes straight to
        // the root.
        if (creation == OpenExisting)
        {
            if (const ArchiveList* group = findGroup(path))
            {
                // Archives are tried in group order and the first that opens the file wins. When
                // none has it the answer is null, without a look at the root: a mounted group
                // hides the root's files below its key.
                for (FileSystem* archive : *group)
                    if (Stream* s = archive->open(path, creation, access, flags)) return s;
                return nullptr;
            }
        }
        return root ? root->open(path, creation, access, flags) : nullptr;
    }

    bool exists(const std::string& path) override
    {
        if (path.empty()) return false;
        LoadCounter::setCurrentFile(path);
        LoadCounter::addExistenceCheck();
        // Follows the same rule as open(): a path served by a group is answered by its archives
        // alone.
        if (const ArchiveList* group = findGroup(path))
        {
            for (FileSystem* archive : *group)
                if (archive->exists(path)) return true;
            return false;
        }
        return root && root->exists(path);
    }

    // This and the next operations reach the root only. A file that lives in an archive can
    // therefore exist for exists() and open() and still be out of reach for readFile(), copy() and
    // move().
    bool remove(const std::string& path) override { return root && root->remove(path); }
    bool move(const std::string& from, const std::string& to) override
    {
        return root && root->move(from, to);
    }
    bool copy(const std::string& from, const std::string& to, bool failIfExists) override
    {
        return root && root->copy(from, to, failIfExists);
    }
    bool readFile(const std::string& path, void* buffer, u32 maxSize, u32* bytesRead) override
    {
        if (!root)
        {
            // The caller's count is set even without a root, so that it never reads a stale value.
            if (bytesRead) *bytesRead = 0;
            return false;
        }
        return root->readFile(path, buffer, maxSize, bytesRead);
    }
    bool writeFile(const std::string& path, const void* data, u32 size, bool overwrite) override
    {
        return root && root->writeFile(path, data, size, overwrite);
    }
    bool getFullPath(std::string& path) override { return root && root->getFullPath(path); }
    void update() override
    {
        if (root) root->update();
    }

    // Merges the listings of all groups that touch the directory. The root is listed only when no
    // group does, so its files do not show up beside those of archives. An empty directory name
    // returns before out is cleared.
    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override
    {
        if (directory.empty()) return 0;
        out.clear();
        LoadCounter::addExistenceCheck();

        std::string text = normalisePath(directory);
        std::vector<const ArchiveList*> collected;
        if (!text.empty())
        {
            // The first pass finds groups mounted at or above the directory, the second those
            // mounted below it. For "Kv2031/Levels/" the key "Kv2031" comes from the first and
            // "Kv2031/Levels/Harbour" from the second.
            for (const auto& [key, group] : groups)
                if (compareNoCaseN(key, text, u32(key.size())) == 0) collected.push_back(&group);
            for (const auto& [key, group] : groups)
                if (compareNoCaseN(key, text, u32(text.size())) == 0) collected.push_back(&group);
        }

        std::string asked = toDirectoryPath(directory.c_str(), '/');
        if (collected.empty())
        {
            if (root) root->list(asked, recursive, out);
            return u32(out.size());
        }
        // Several archives may hold the same name, and a group can be collected by both passes.
        // The first entry for a name is kept, which matches the archive order in open().
        std::unordered_set<std::string> names;
        for (const ArchiveList* group : collected)
        {
            for (FileSystem* archive : *group)
            {
                std::list<FileInfo> scratch;
                archive->list(asked, recursive, scratch);
                for (auto& info : scratch)
                    if (names.insert(info.name).second) out.push_back(std::move(info));
            }
        }
        return u32(out.size());
    }

    bool getFileInfo(const std::string& path, FileInfo& info) override
    {
        LoadCounter::setCurrentFile(path);
        if (const ArchiveList* group = findGroup(path))
        {
            for (FileSystem* archive : *group)
            {
                if (archive->getFileInfo(path, info))
                {
                    // The archive's own spelling of the name is replaced by the path the caller
                    // asked for.
                    info.name = path;
                    return true;
                }
            }
            return false;
        }
        return root && root->getFileInfo(path, info);
    }

    void setRoot(FileSystem* newRoot) override
    {
        // The new root gains its reference before the old one loses its own, so setting the same
        // root again cannot destroy it in between.
        if (newRoot) newRoot->addRef();
        if (root) root->release();
        root = newRoot;
    }

    FileSystem* getRoot() override { return root; }

    // Keeps a reference. Handlers are asked in the order they were added, and adding one twice
    // stores it twice.
    void addArchiveHandler(ArchiveHandler* handler) override
    {
        if (!handler) return;
        handler->addRef();
        handlers.push_back(handler);
        rebuildExtensions();
    }

    void removeArchiveHandler(ArchiveHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
        {
            if (*it != handler) continue;
            // Takes out one entry per call and gives back its reference. Archives already opened
            // through the handler stay mounted.
            handlers.erase(it);
            handler->release();
            break;
        }
        rebuildExtensions();
    }

    bool addPathOverload(const std::string& from, const std::string& to) override
    {
        overloads.emplace(overloadKey(from), toDirectoryPath(to.c_str(), '/'));
        return true;
    }

    bool removePathOverload(const std::string& from, const std::string& to) override
    {
        std::string key = overloadKey(from);
        std::string value = toDirectoryPath(to.c_str(), '/');
        for (auto it = overloads.begin(); it != overloads.end(); ++it)
        {
            if (equalsNoCase(it->first, key) && equalsNoCase(it->second, value))
            {
                overloads.erase(it);
                return true;
            }
        }
        return false;
    }

    // Opens every archive found below the directory and mounts it. Keys come from names relative
    // to the directory, so "Levels/Harbour_001.tya" below "Packs/" serves "Levels/Harbour/...",
    // without "Packs". Files that no handler opens are skipped, and the result is true even when
    // nothing was mounted.
    bool addMergeDirectory(const std::string& directory) override
    {
        if (!root) return false;
        std::string dir = toDirectoryPath(directory.c_str(), '/');
        std::list<FileInfo> listing;
        root->list(dir, true, listing);

        MergeRecord record{dir, {}};
        std::string currentKey;
        ArchiveList currentGroup;
        for (const auto& info : listing)
        {
            if (info.isDirectory) continue;
            std::string extension = toUpper(getFileExtension(info.name).c_str());
            // A cheap first test against the extensions of all handlers together; openArchive()
            // then picks the handler.
            if (extension.size() < 3 || extensions.find(extension) == std::string::npos) continue;
            FileSystem* archive = openArchive(dir + info.name, 0);
            if (!archive) continue;
            // The reference that openArchive() returned passes to the record; the groups only
            // borrow the pointer.
            record.archives.push_back(archive);
            std::string key = mountKey(info.name);
            // Neighbours in the listing with the same key form one group. With Harbour_001,
            // Harbour_002, Town_001 the Harbour group of two is inserted when Town_001 arrives.
            if (!currentKey.empty() && !equalsNoCase(currentKey, key))
            {
                insertGroup(currentKey, currentGroup);
                currentGroup.clear();
            }
            currentKey = key;
            currentGroup.push_back(archive);
        }
        // The last group has no successor to trigger its insertion, so it is added here.
        if (!currentKey.empty()) insertGroup(currentKey, currentGroup);
        merges.push_back(std::move(record));
        return true;
    }

    bool removeMergeDirectory(const std::string& directory) override
    {
        std::string dir = toDirectoryPath(directory.c_str(), '/');
        for (auto it = merges.begin(); it != merges.end(); ++it)
        {
            if (!equalsNoCase(it->directory, dir)) continue;
            for (FileSystem* archive : it->archives)
            {
                // Every group is searched, because archives from another merged directory may
                // share the key. Groups left empty must go: findGroup() would still find them and
                // hide the root's files.
                for (auto g = groups.begin(); g != groups.end();)
                {
                    std::erase(g->second, archive);
                    g = g->second.empty() ? groups.erase(g) : std::next(g);
                }
                // Released only after no group points to the archive any more.
                archive->release();
            }
            merges.erase(it);
            return true;
        }
        return false;
    }

    // Asks the handlers whose extension list contains the path's extension, ignoring case. One
    // that returns null passes the turn to the next. The caller owns the archive it gets.
    FileSystem* openArchive(const std::string& path, u32 flags) override
    {
        std::string extension = toUpper(getFileExtension(path).c_str());
        if (extension.empty()) return nullptr;
        for (ArchiveHandler* handler : handlers)
        {
            std::string handled = toUpper(handler->getExtensions().c_str());
            if (handled.find(extension) == std::string::npos) continue;
            if (FileSystem* archive = handler->openArchive(path, root, flags)) return archive;
        }
        return nullptr;
    }

private:
    struct MergeRecord
    {
        std::string directory;
        ArchiveList archives; // one reference each
    };

    static std::string overloadKey(const std::string& from)
    {
        std::string key = toDirectoryPath(from.c_str(), '/');
        return key == "/" ? std::string() : key;
    }

    // Must follow each change to handlers, since addMergeDirectory() filters by this text. The
    // blank keeps neighbouring lists from running together.
    void rebuildExtensions()
    {
        extensions.clear();
        for (ArchiveHandler* h : handlers)
            extensions += h->getExtensions() + " ";
        toUpperInPlace(extensions);
    }

    // A listing that interleaves two keys splits a group in two; the later part joins the
    // earlier one, so that none of its archives is lost.
    void insertGroup(const std::string& key, const ArchiveList& group)
    {
        auto [it, inserted] = groups.emplace(key, group);
        if (inserted) return;
        KV_LOG_AT(LogWarning) << "archive group " << key << " continued by " << group.size()
                              << " later archive(s)";
        it->second.insert(it->second.end(), group.begin(), group.end());
    }

    // The mounted group that serves the directory of path, or null for the root.
    const ArchiveList* findGroup(const std::string& path)
    {
        // Only the directory part counts; a path without a separator belongs to the root.
        auto sep = path.find_last_of("/\\");
        if (sep == std::string::npos) return nullptr;
        std::string text = normalisePath(path.substr(0, sep + 1));
        if (text.empty()) return nullptr;
        // Keys are stored without a trailing separator, so it is dropped before the lookup.
        text.pop_back();
        for (;;)
        {
            auto it = groups.find(text);
            if (it != groups.end())
            {
                if (it->second.empty()) KV_LOG_ERROR << "archives empty";
                return &it->second;
            }
            // Climbs one directory at a time, so the deepest mount wins: for
            // "Kv2031/Levels/Harbour/sky/a.dds" it tries "Kv2031/Levels/Harbour/sky", then
            // "Kv2031/Levels/Harbour", and so on up to "Kv2031".
            auto slash = text.rfind('/');
            if (slash == std::string::npos) return nullptr;
            text.erase(slash);
        }
    }

    FileSystem* root = nullptr;
    std::vector<ArchiveHandler*> handlers;
    std::string extensions;
    // Ordered without regard to case, which makes the path lookup in findGroup() ignore case too.
    // Archives are borrowed from merges.
    std::map<std::string, ArchiveList, NoCaseLess> groups;
    std::vector<MergeRecord> merges;
    std::multimap<std::string, std::string, NoCaseLess> overloads;
};
} // namespace

// The class is local to this file, so other code reaches it through this registration under
// FileManager::ClassId.
KV_REGISTER_CLASS(ioClassClasses, StandardFileManager, FileManager::ClassId,
                  "vesk.tyr3.io.FileManager.Standard");
} // namespace vesk::tyr3::io
