// The file-change manager: tells interested objects when a file they loaded has been
// rewritten on disk, so that they can load it again. It asks the file manager's root file
// system to watch the directory of each watched file, waits until a notified directory
// has been quiet for the delay time, then compares the last-write time of every watched
// file in it and calls onFileChanged for each that differs.
//
// One instance, the "FileChangeManager" singleton, reached through fileChangeManager().
// It starts disabled; the console variable FileChangeManager.enable switches it on.
//
//   fileChangeManager()->setEnabled(true);
//   fileChangeManager()->addWatch(texture, "Textures/sky.dds", 0);   // texture: a FileChangeClient
//   each frame: fileManager()->update(); fileChangeManager()->update();
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::io
{
// Anything that wants to hear of rewritten files.
class FileChangeClient : public IBase
{
public:
    // path: the watched file's directory key, "/" and its file name.
    virtual void onFileChanged(const std::string& path, u32 userValue) = 0;
};

class FileChangeManager : public IBase
{
public:
    static constexpr u32 IID = 0xb1eec3fc;
    static constexpr u32 ClassId = 0x336976ff;

    // Watches the file for the client (a reference is kept); false when disabled or when
    // its directory cannot be watched.
    virtual bool addWatch(FileChangeClient* client, const std::string& path, u32 userValue) = 0;
    // Drops every watch of the client; true when one was dropped.
    virtual bool removeWatches(FileChangeClient* client) = 0;
    // Drops the client's watches of that file (an empty path: of the files without a
    // directory); true when one was dropped. Directories stay watched.
    virtual bool removeWatch(FileChangeClient* client, const std::string& path) = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() = 0;
    // Seconds a directory must stay quiet before its files are compared.
    virtual void setDelayTime(f32 seconds) = 0;
    virtual f32 getDelayTime() = 0;
    // Checks at most one settled directory; once per frame after the file manager's update.
    virtual void update() = 0;

    // The clock in seconds (tests); null restores the process time base.
    using Clock = double (*)();
    virtual void setClock(Clock clock) = 0;
};

// The process-wide file-change manager; null before io start-up.
FileChangeManager* fileChangeManager();
// Replaces it (start-up and tests): keeps a reference to the new one, releases the old.
void setFileChangeManager(FileChangeManager* manager);
} // namespace vesk::tyr3::io
