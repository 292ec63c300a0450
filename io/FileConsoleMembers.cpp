// The file layer's console members: "FileManager" (file tests, delete, move and copy, merge
// directories and path overloads, the ZIP entry size limit), "FileChangeManager" (enable,
// delayTime), "ResourceManager" and the bit stream's compression switch. Each singleton is
// taken from its variable at every call; the members of an object are active only while its
// singleton exists. Paths reach only the install folder and the per-user folder.
#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/NetworkSettings.h"
#include "io/ResourceManager.h"
#include "io/ZipArchive.h"

#include "console/ConsoleBinding.h"
#include "console/CoreConsoleMembers.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"

namespace vesk::tyr3::net
{
bool relativeCompressionEnabled = true;
SocketLayer* socketLayer = nullptr;
} // namespace vesk::tyr3::net

namespace vesk::tyr3::io
{
namespace
{
bool hasFileManager()
{
    return fileManager() != nullptr;
}
bool hasFileChangeManager()
{
    return fileChangeManager() != nullptr;
}
bool hasResourceManager()
{
    return resourceManager() != nullptr;
}

// Paths from scripts reach only the install folder and the per-user folder, links followed.
bool allowedPath(const char* member, const std::string& path)
{
    const PathFault fault = findResolvedGamePathFault(path);
    if (fault == PathFault::None) return true;
    KV_LOG_AT(LogWarning) << "FileManager." << member << ": refused path \"" << path << "\" ("
                          << pathFaultText(fault) << ")";
    return false;
}
bool allowedPaths(const char* member, const std::string& from, const std::string& to)
{
    return allowedPath(member, from) && allowedPath(member, to);
}

// The active checks run before every call, so the singletons are there when these run;
// the guards cover a member invoked directly.
bool fileExists(const std::string& path)
{
    FileManager* m = fileManager();
    return m && allowedPath("fileExists", path) && m->exists(path);
}
bool deleteFile(const std::string& path)
{
    FileManager* m = fileManager();
    return m && allowedPath("deleteFile", path) && m->remove(path);
}
bool moveFile(const std::string& from, const std::string& to)
{
    FileManager* m = fileManager();
    return m && allowedPaths("moveFile", from, to) && m->move(from, to);
}
bool copyFile(const std::string& from, const std::string& to)
{
    FileManager* m = fileManager();
    return m && allowedPaths("copyFile", from, to) && m->copy(from, to, true); // never overwrites
}
bool addMergeDirectory(const std::string& directory)
{
    FileManager* m = fileManager();
    return m && allowedPath("addMergeDirectory", directory) && m->addMergeDirectory(directory);
}
bool removeMergeDirectory(const std::string& directory)
{
    FileManager* m = fileManager();
    return m && allowedPath("removeMergeDirectory", directory) && m->removeMergeDirectory(directory);
}
bool addPathOverload(const std::string& from, const std::string& to)
{
    FileManager* m = fileManager();
    return m && allowedPaths("addPathOverload", from, to) && m->addPathOverload(from, to);
}
bool removePathOverload(const std::string& from, const std::string& to)
{
    FileManager* m = fileManager();
    return m && m->removePathOverload(from, to);
}

f32 getDelayTime()
{
    FileChangeManager* m = fileChangeManager();
    return m ? m->getDelayTime() : 0.0f;
}
void setDelayTime(f32 seconds)
{
    if (FileChangeManager* m = fileChangeManager()) m->setDelayTime(seconds);
}
bool isEnabled()
{
    FileChangeManager* m = fileChangeManager();
    return m && m->isEnabled();
}
void setEnabled(bool on)
{
    if (FileChangeManager* m = fileChangeManager()) m->setEnabled(on);
}

u32 getMemoryLimit()
{
    ResourceManager* m = resourceManager();
    return m ? m->getMemoryLimit() : 0;
}
void setMemoryLimit(u32 kibibytes)
{
    if (ResourceManager* m = resourceManager()) m->setMemoryLimit(kibibytes);
}
void printPriorityList()
{
    if (ResourceManager* m = resourceManager()) m->tempPrintPriorityList();
}

KV_CONSOLE_OBJECT(fileManagerObject, coreConsoleMethods, "FileManager", ConsoleAccess::Full);
KV_CONSOLE_METHOD(fileManagerObject, "fileExists", &fileExists, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "deleteFile", &deleteFile, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "moveFile", &moveFile, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "copyFile", &copyFile, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "addMergeDirectory", &addMergeDirectory, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "removeMergeDirectory", &removeMergeDirectory,
                  {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "addPathOverload", &addPathOverload, {.active = &hasFileManager});
KV_CONSOLE_METHOD(fileManagerObject, "removePathOverload", &removePathOverload, {.active = &hasFileManager});

// Bytes a ZIP entry may claim; larger entries are refused before anything is allocated.
KV_CONSOLE_PROPERTY(
    fileManagerObject, "maxZipEntrySize", [] { return zipEntrySizeLimit(); },
    [](u32 bytes) { setZipEntrySizeLimit(bytes); }, {.active = &hasFileManager});

KV_CONSOLE_OBJECT(fileChangeObject, coreConsoleMethods, "FileChangeManager", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(fileChangeObject, "delayTime", &getDelayTime, &setDelayTime,
                    {.active = &hasFileChangeManager});
KV_CONSOLE_PROPERTY(fileChangeObject, "enable", &isEnabled, &setEnabled, {.active = &hasFileChangeManager});

KV_CONSOLE_OBJECT(resourceObject, coreConsoleMethods, "ResourceManager", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(resourceObject, "memoryLimit", &getMemoryLimit, &setMemoryLimit,
                    {.active = &hasResourceManager});
KV_CONSOLE_METHOD(resourceObject, "tempPrintPriorityList", &printPriorityList,
                  {.active = &hasResourceManager});

KV_CONSOLE_OBJECT_AS_NAMED(bitStreamObject, coreConsoleMethods, "BitStream", ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(bitStreamObject, "relativeCompressionEnabled", net::relativeCompressionEnabled);
} // namespace
} // namespace vesk::tyr3::io
