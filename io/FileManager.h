// The file manager: the one object through which the program names files. It presents
// itself as a file system over a root file system (normally the local disk) and over
// archive groups: when a directory is merged, every archive file below it is opened by an
// archive handler and mounted under a key derived from its path (Levels/Harbour_001.tya
// joins the group "Levels/Harbour"). Existing files in a mounted directory are looked up
// in its archives only.
//
// One instance, the "FileManager" singleton, reached through fileManager().
//
//   fileManager()->setRoot(localDisk); fileManager()->addArchiveHandler(flat);
//   fileManager()->addMergeDirectory("Archives");
//   Stream* s = fileManager()->open("objects/tank.con", OpenExisting, Read, 0);
#pragma once

#include "io/FileSystem.h"

namespace vesk::tyr3::io
{
class FileManager : public FileSystem
{
public:
    static constexpr u32 IID = 0xcc0146fb;
    static constexpr u32 ClassId = 0x9f94b3fc;

    // Keeps a reference to the new root (null allowed), releases the old one.
    virtual void setRoot(FileSystem* root) = 0;
    // No reference added.
    virtual FileSystem* getRoot() = 0;
    virtual void addArchiveHandler(ArchiveHandler* handler) = 0;
    virtual void removeArchiveHandler(ArchiveHandler* handler) = 0;
    virtual bool addPathOverload(const std::string& from, const std::string& to) = 0;
    virtual bool removePathOverload(const std::string& from, const std::string& to) = 0;
    // Mounts every archive found below the directory.
    virtual bool addMergeDirectory(const std::string& directory) = 0;
    // Withdraws the archives a merge of that directory mounted.
    virtual bool removeMergeDirectory(const std::string& directory) = 0;
    // The archive at path opened by the first handler of its extension, or null.
    virtual FileSystem* openArchive(const std::string& path, u32 flags) = 0;
};

// The process-wide file manager; null before io start-up.
FileManager* fileManager();
// Replaces the process-wide file manager (start-up and tests): keeps a reference to the
// new one (null allowed), releases the old one.
void setFileManager(FileManager* manager);
} // namespace vesk::tyr3::io
