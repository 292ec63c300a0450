#include "io/FileChangeManager.h"

#include "io/FileManager.h"
#include "io/IoModules.h"

#include "foundation/StringHelpers.h"
#include "foundation/Timer.h"

#include <map>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
// The directory of a path with '/' separators and no final '/', and the file name.
void splitWatchPath(const std::string& path, std::string& key, std::string& name)
{
    std::string p = convertPathSeparators(path.c_str(), '/');
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
    {
        key.clear();
        name = p;
        return;
    }
    key = p.substr(0, slash);
    name = p.substr(slash + 1);
}

u64 lastWriteTime(const std::string& path)
{
    FileManager* manager = fileManager();
    FileInfo info;
    if (!manager || !manager->getFileInfo(path, info)) return 0;
    return info.lastWriteTime.value();
}

class StandardFileChangeManager final : public RefCounted<FileChangeManager, DirectoryChangeListener>
{
public:
    static constexpr std::size_t MaxPending = 11;

    ~StandardFileChangeManager() override
    {
        for (auto& [key, records] : watches)
            for (WatchRecord& r : records)
                r.client->release();
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == FileChangeManager::IID) return static_cast<FileChangeManager*>(this);
        if (id == DirectoryChangeListener::IID) return static_cast<DirectoryChangeListener*>(this);
        return nullptr;
    }

    bool addWatch(FileChangeClient* client, const std::string& path, u32 userValue) override
    {
        if (!enabled || !client) return false;
        std::string key, name;
        splitWatchPath(path, key, name);
        if (!isWatched(key))
        {
            FileManager* manager = fileManager();
            FileSystem* root = manager ? manager->getRoot() : nullptr;
            auto* watcher =
                root ? interfaceCast<DirectoryWatcher>(root->queryInterface(DirectoryWatcher::IID)) : nullptr;
            if (!watcher) return false;
            if (!watcher->watch(static_cast<DirectoryChangeListener*>(this), key, false, ChangeLastWrite))
                return false;
            watchedDirectories.push_back(key);
        }
        client->addRef();
        watches[key].push_back({client, name, userValue, lastWriteTime(path)});
        changed = true;
        return true;
    }

    bool removeWatches(FileChangeClient* client) override
    {
        // Every list, not only the one of paths without a directory.
        bool removed = false;
        for (auto& [key, records] : watches)
            removed |= removeFrom(records, client, nullptr);
        return removed;
    }

    bool removeWatch(FileChangeClient* client, const std::string& path) override
    {
        std::string key, name;
        splitWatchPath(path, key, name);
        auto it = watches.find(key);
        if (it == watches.end()) return false;
        return removeFrom(it->second, client, path.empty() ? nullptr : &name);
    }

    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() override { return enabled; }
    void setDelayTime(f32 seconds) override { delayTime = seconds; }
    f32 getDelayTime() override { return delayTime; }
    void setClock(Clock c) override { clock = c ? c : &getTime; }

    void onDirectoryChanged(const std::string& directory, bool, u32) override
    {
        if (pending.size() >= MaxPending) return;
        const double now = clock();
        for (PendingDirectory& p : pending)
        {
            if (!equalsNoCase(p.directory, directory)) continue;
            p.time = now;
            return;
        }
        pending.push_back({directory, now});
    }

    void update() override
    {
        if (!enabled || pending.empty()) return;
        const double now = clock();
        auto settled = pending.begin();
        while (settled != pending.end() && !(settled->time + double(delayTime) < now))
            ++settled;
        if (settled == pending.end()) return;

        std::string key = convertPathSeparators(settled->directory.c_str(), '/');
        if (!key.empty() && key.back() == '/') key.pop_back();
        pending.erase(settled);
        checkDirectory(key);
    }

private:
    struct WatchRecord
    {
        FileChangeClient* client = nullptr; // a reference is held
        std::string fileName;
        u32 userValue = 0;
        u64 lastWrite = 0;
    };
    struct PendingDirectory
    {
        std::string directory;
        double time = 0;
    };

    bool isWatched(const std::string& key) const
    {
        for (const std::string& d : watchedDirectories)
            if (equalsNoCase(d, key)) return true;
        return false;
    }

    // Removes the client's records (of that file name only, when one is given).
    bool removeFrom(std::vector<WatchRecord>& records, FileChangeClient* client, const std::string* name)
    {
        bool removed = false;
        for (std::size_t i = 0; i < records.size();)
        {
            WatchRecord& r = records[i];
            if (r.client != client || (name && !equalsNoCase(r.fileName, *name)))
            {
                ++i;
                continue;
            }
            FileChangeClient* c = r.client;
            records.erase(records.begin() + std::ptrdiff_t(i));
            c->release();
            removed = true;
        }
        if (removed) changed = true;
        return removed;
    }

    // Reports every watched file of the directory whose last-write time moved. A client
    // that adds or drops watches from its call makes the scan start over; files already
    // reported are up to date by then and are not reported again.
    void checkDirectory(const std::string& key)
    {
        for (bool again = true; again;)
        {
            again = false;
            changed = false;
            auto it = watches.find(key);
            if (it == watches.end()) return;
            for (std::size_t i = 0; i < it->second.size(); ++i)
            {
                WatchRecord& r = it->second[i];
                const std::string path = key + "/" + r.fileName;
                const u64 time = lastWriteTime(path);
                if (time == r.lastWrite) continue;
                r.lastWrite = time;
                r.client->addRef(); // the client may drop its watch from the call
                RefPtr<FileChangeClient> client(r.client);
                client->onFileChanged(path, r.userValue);
                if (changed)
                {
                    again = true;
                    break;
                }
            }
        }
    }

    std::map<std::string, std::vector<WatchRecord>, NoCaseLess> watches;
    std::vector<std::string> watchedDirectories;
    bool changed = false;
    std::vector<PendingDirectory> pending;
    f32 delayTime = 0.1f;
    bool enabled = false;
    Clock clock = &getTime;
};

IBase* fileChangeManagerInstance = nullptr;
SingletonLink fileChangeManagerLink(ioCoreClasses(), "FileChangeManager", &fileChangeManagerInstance,
                                    FileChangeManager::IID, FileChangeManager::ClassId);
} // namespace

KV_REGISTER_CLASS(ioClassClasses, StandardFileChangeManager, FileChangeManager::ClassId,
                  "vesk.tyr3.io.FileChangeManager.Standard");

FileChangeManager* fileChangeManager()
{
    return interfaceCast<FileChangeManager>(fileChangeManagerInstance);
}

void setFileChangeManager(FileChangeManager* manager)
{
    if (manager) manager->addRef();
    if (fileChangeManagerInstance) fileChangeManagerInstance->release();
    fileChangeManagerInstance = manager;
}
} // namespace vesk::tyr3::io
