// Directory change notification over inotify, with the shape of a Windows change
// notification: a watch is started on a directory (optionally with its sub-directories)
// for a set of change kinds, becomes signalled when such a change happens, is tested
// without waiting and is re-armed by the caller after it has handled the change.
//
//   DirectoryWatch w;
//   if (w.start("/data/levels", false, ChangeLastWrite) == 0)
//       ... each frame: if (w.isSignalled()) { handle(); w.rearm(); }
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform::win32
{
// Change kinds, with the values of the Windows notification filter.
enum ChangeFilter : std::uint32_t
{
    ChangeFileName = 0x01,
    ChangeDirectoryName = 0x02,
    ChangeAttributes = 0x04,
    ChangeSize = 0x08,
    ChangeLastWrite = 0x10,
};

class DirectoryWatch
{
public:
    DirectoryWatch() = default;
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching osDirectory (found without regard to case). Answers 0 or the error;
    // a watch already running is stopped first. Filter bits above 0x10 are ignored.
    int start(const std::string& osDirectory, bool recursive, std::uint32_t filter);
    void stop();
    bool isActive() const { return fd >= 0; }

    // True when a change of the watched kinds happened since the last rearm; never waits.
    bool isSignalled();
    // Clears the signal; changes after this call signal again.
    void rearm() { signalled = false; }

private:
    void addTree(const std::string& directory);
    void drain();

    int fd = -1;
    bool recursive = false;
    std::uint32_t mask = 0;
    bool signalled = false;
    std::map<int, std::string> directories; // watch descriptor -> directory
};
} // namespace platform::win32
