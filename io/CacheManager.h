// The cache manager: streams on named cache files "Cache/" + name + ".cache", opened
// through the file manager, for the renderer's texture and mesh caches (the bytes are
// theirs). The "CacheManager" singleton is the null variant (no cache: nothing is opened
// or written); the standard one ("vesk.tyr3.io.CacheManager.Standard") does the work when
// it is chosen through the class registry.
//
// Names come from level data: a name holding "..", a leading separator, ':' or a control
// character is refused with a log line.
//
//   if (Stream* s = cacheManager()->createCacheFile("grass")) { s->write(...); s->release(); }
#pragma once

#include "io/FileSystem.h"

#include <string>

namespace vesk::tyr3::io
{
class CacheManager : public IBase
{
public:
    static constexpr u32 IID = 0x485d1efe;
    static constexpr u32 NullClassId = 0x4a07c0fe;
    static constexpr u32 StandardClassId = 0x453855fe;

    // The cache file created or truncated for writing, or null.
    virtual Stream* createCacheFile(const std::string& name) = 0;
    // The cache file opened for asynchronous reading, or null.
    virtual AsyncStream* openCacheFile(const std::string& name) = 0;
    virtual bool cacheFileExists(const std::string& name) = 0;
    virtual void removeCacheFile(const std::string& name) = 0;
    // Removes every cache file.
    virtual void clearCache() = 0;
    // The file system cache files are opened through (a reference is held; null selects
    // the file manager again).
    virtual void setFileSystem(FileSystem* fileSystem) = 0;
};

// The "CacheManager" singleton; null before io start-up.
CacheManager* cacheManager();

// True when a cache name stays inside the cache folder (no "..", no leading separator,
// no ':', no control character); false is logged.
bool isSafeCacheName(const std::string& name);
} // namespace vesk::tyr3::io
