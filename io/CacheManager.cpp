#include "io/CacheManager.h"

#include "io/FileManager.h"
#include "io/IoModules.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <list>

namespace vesk::tyr3::io
{
namespace
{
const char* const CacheDirectory = "Cache/";
const char* const CacheExtension = ".cache";

IBase* cacheManagerInstance = nullptr;
SingletonLink cacheManagerLink(ioCoreClasses(), "CacheManager", &cacheManagerInstance, CacheManager::IID,
                               CacheManager::NullClassId);

class NullCacheManager final : public RefCounted<CacheManager>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == CacheManager::IID) ? this : nullptr;
    }
    Stream* createCacheFile(const std::string&) override { return nullptr; }
    AsyncStream* openCacheFile(const std::string&) override { return nullptr; }
    bool cacheFileExists(const std::string&) override { return false; }
    void removeCacheFile(const std::string&) override {}
    void clearCache() override {}
    void setFileSystem(FileSystem*) override {}
};

class StandardCacheManager final : public RefCounted<CacheManager>
{
public:
    ~StandardCacheManager() override
    {
        if (fileSystem) fileSystem->release();
    }

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == CacheManager::IID) ? this : nullptr;
    }

    Stream* createCacheFile(const std::string& name) override
    {
        if (name.empty() || !isSafeCacheName(name) || !files()) return nullptr;
        return fileSystem->open(cachePath(name), CreateAlways, Write, 0);
    }

    AsyncStream* openCacheFile(const std::string& name) override
    {
        if (name.empty() || !isSafeCacheName(name) || !files()) return nullptr;
        Stream* stream = fileSystem->open(cachePath(name), OpenExisting, Read, OpenAsync);
        AsyncStream* async = queryInterfaceAs<AsyncStream>(stream);
        if (!async && stream) stream->release();
        return async; // carries the reference of the open
    }

    bool cacheFileExists(const std::string& name) override
    {
        return isSafeCacheName(name) && files() && fileSystem->exists(cachePath(name));
    }

    void removeCacheFile(const std::string& name) override
    {
        if (isSafeCacheName(name) && files()) fileSystem->remove(cachePath(name));
    }

    // Removes the cache files one by one: a file delete of the folder itself removes nothing.
    void clearCache() override
    {
        if (!files()) return;
        std::list<FileInfo> listing;
        fileSystem->list(CacheDirectory, true, listing);
        for (const FileInfo& info : listing)
        {
            if (info.isDirectory || info.name.size() < 6) continue;
            if (!equalsNoCase(info.name.substr(info.name.size() - 6), CacheExtension)) continue;
            if (!fileSystem->remove(CacheDirectory + info.name))
                KV_LOG_ERROR << "Cannot remove cache file " << CacheDirectory << info.name;
        }
    }

    void setFileSystem(FileSystem* newFileSystem) override
    {
        if (newFileSystem) newFileSystem->addRef();
        if (fileSystem) fileSystem->release();
        fileSystem = newFileSystem;
    }

private:
    static std::string cachePath(const std::string& name) { return CacheDirectory + name + CacheExtension; }

    // The file system, taking the file manager when none is set.
    FileSystem* files()
    {
        if (!fileSystem) setFileSystem(fileManager());
        return fileSystem;
    }

    FileSystem* fileSystem = nullptr;
};
} // namespace

bool isSafeCacheName(const std::string& name)
{
    bool safe = name.find("..") == std::string::npos && name.find(':') == std::string::npos &&
                (name.empty() || (name[0] != '/' && name[0] != '\\'));
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) safe = false;
    if (!safe) KV_LOG_ERROR << "Refused cache file name \"" << name << "\"";
    return safe;
}

CacheManager* cacheManager()
{
    return interfaceCast<CacheManager>(cacheManagerInstance);
}

KV_REGISTER_CLASS(ioCoreClasses, NullCacheManager, CacheManager::NullClassId,
                  "vesk.tyr3.io.CacheManager.Null");
KV_REGISTER_CLASS(ioResourceClasses, StandardCacheManager, CacheManager::StandardClassId,
                  "vesk.tyr3.io.CacheManager.Standard");
} // namespace vesk::tyr3::io
