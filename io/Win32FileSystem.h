// The local-disk file system ("vesk.tyr3.io.FileSystem.Win32"), normally the file manager's
// root. It makes file streams over the platform file layer (plain read-only opens come
// back wrapped in a 64 KB buffered stream) and watches directories for the file-change
// manager through its DirectoryWatcher interface.
//
// Game paths: '\' and '/' both separate; "temp:\", "pers:\" and "user:\" start paths in the
// temp, personal and user directories; a leading separator names the install root, as do
// relative paths. The install root is the base directory when one is set, otherwise the
// process's current directory. "X:\..." names an absolute path of the machine. A path not
// found as written is found without regard to case.
//
//   auto* fs = classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId);
//   fs->setBaseDirectory("/opt/kv2031"); fs->setTempDirectory("/tmp/kv2031");
//   fileManager()->setRoot(fs); fs->release();
#pragma once

#include "io/FileSystem.h"

namespace vesk::tyr3::io
{
class Win32FileSystem : public FileSystem
{
public:
    // Our own id for the directory operations below (the object also answers FileSystem).
    static constexpr u32 IID = 0x3a5c1e07;
    static constexpr u32 ClassId = 0xc08658fb;

    virtual void setBaseDirectory(const std::string& directory) = 0;
    virtual const std::string& getBaseDirectory() = 0;
    virtual void setTempDirectory(const std::string& directory) = 0;
    virtual const std::string& getTempDirectory() = 0;
    virtual void setPersonalDirectory(const std::string& directory) = 0;
    virtual const std::string& getPersonalDirectory() = 0;
    virtual void setUserDirectory(const std::string& directory) = 0;
    virtual const std::string& getUserDirectory() = 0;

    // The machine path a game path names (before the case-insensitive lookup).
    virtual std::string resolvePath(const std::string& path) = 0;
};
} // namespace vesk::tyr3::io
