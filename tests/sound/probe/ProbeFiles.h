// The file manager of a sound probe: the io classes registered and the files of one folder
// behind the process-wide file manager while the object lives.
#pragma once

#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"

namespace soundprobe
{
class ProbeFiles
{
public:
    explicit ProbeFiles(const char* folder)
    {
        using namespace vesk::tyr3;
        classRegistry().registerModule(io::ioCoreModule());
        classRegistry().registerModule(io::ioClassModule());
        files = RefPtr<io::FileManager>(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
        disk = RefPtr<io::Win32FileSystem>(
            classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        disk->setBaseDirectory(folder);
        files->setRoot(disk.get());
        io::setFileManager(files.get());
    }
    ~ProbeFiles() { vesk::tyr3::io::setFileManager(nullptr); }
    ProbeFiles(const ProbeFiles&) = delete;
    ProbeFiles& operator=(const ProbeFiles&) = delete;

private:
    vesk::tyr3::RefPtr<vesk::tyr3::io::FileManager> files;
    vesk::tyr3::RefPtr<vesk::tyr3::io::Win32FileSystem> disk;
};
} // namespace soundprobe
