/*
 * Watches a directory, and its sub-directories when asked, through inotify watches on one
 * non-blocking descriptor. start() turns the filter into an event mask, which addTree() and
 * drain() reuse for sub-directories. Nothing runs in the background: events wait in the kernel
 * until isSignalled() drains them, and the flag then stays set until rearm() or stop(). The map
 * from watch descriptor to path lets drain() build the path of a new sub-directory.
 */
#include "platform/win32/FileWatch.h"

#include "platform/win32/Files.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace platform::win32
{
namespace
{
std::uint32_t toInotifyMask(std::uint32_t filter)
{
    std::uint32_t mask = 0;
    const std::uint32_t names = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & (ChangeFileName | ChangeDirectoryName)) mask |= names;
    if (filter & ChangeAttributes) mask |= IN_ATTRIB;
    if (filter & ChangeSize) mask |= IN_MODIFY | IN_CLOSE_WRITE;
    // A rewrite, a touch, a replacement or a deletion all change what a last-write query sees.
    if (filter & ChangeLastWrite) mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | names;
    return mask;
}
} // namespace

DirectoryWatch::~DirectoryWatch()
{
    stop();
}

int DirectoryWatch::start(const std::string& osDirectory, bool recursiveWatch, std::uint32_t filter)
{
    stop();
    // A filter of 0x20 has no known bit, leaves an empty mask and is refused with EINVAL.
    mask = toInotifyMask(filter & 0x1f);
    if (mask == 0) return EINVAL;
    recursive = recursiveWatch;
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return errno;
    std::string directory = findPathNoCase(osDirectory.empty() ? std::string(".") : osDirectory);
    // Sub-directories come and go; the watch needs to hear of them when recursive.
    int wd = ::inotify_add_watch(fd, directory.c_str(),
                                 mask | IN_ONLYDIR | (recursive ? IN_CREATE | IN_MOVED_TO : 0));
    if (wd < 0)
    {
        // stop() calls close(), which may change errno, so the error is saved first.
        int e = errno;
        stop();
        return e;
    }
    directories[wd] = directory;
    if (recursive) addTree(directory);
    return 0;
}

void DirectoryWatch::addTree(const std::string& directory)
{
    std::vector<DirEntry> entries;
    if (listDirectory(directory, entries) != 0) return;
    for (const auto& e : entries)
    {
        if (!e.isDirectory) continue;
        std::string sub = directory + (directory.back() == '/' ? "" : "/") + e.name;
        // The two added events report deeper directories; drain() compares with mask alone, so
        // they do not signal unless the filter asked for them.
        int wd = ::inotify_add_watch(fd, sub.c_str(), mask | IN_ONLYDIR | IN_CREATE | IN_MOVED_TO);
        if (wd < 0) continue;
        directories[wd] = sub;
        addTree(sub);
    }
}

void DirectoryWatch::stop()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
    directories.clear();
    signalled = false;
}

void DirectoryWatch::drain()
{
    alignas(inotify_event) char buffer[8192];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue ends the loop with -1.
        if (n <= 0) return;
        for (ssize_t off = 0; off < n;)
        {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
            // Each event is followed by len bytes of name, so the step to the next one varies.
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_IGNORED)
            {
                // The kernel has dropped this watch, for instance because its directory was
                // deleted.
                directories.erase(ev->wd);
                continue;
            }
            bool newDirectory = (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO));
            if (recursive && newDirectory && ev->len)
            {
                auto it = directories.find(ev->wd);
                if (it != directories.end())
                {
                    std::string sub = it->second + "/" + ev->name;
                    int wd =
                        ::inotify_add_watch(fd, sub.c_str(), mask | IN_ONLYDIR | IN_CREATE | IN_MOVED_TO);
                    if (wd >= 0)
                    {
                        directories[wd] = sub;
                        // A directory moved in may already hold others, which need watches too.
                        addTree(sub);
                    }
                }
            }
            // An overflow means events were lost, so it counts as a change.
            if (ev->mask & (mask | IN_Q_OVERFLOW)) signalled = true;
        }
    }
}

bool DirectoryWatch::isSignalled()
{
    if (fd < 0) return false;
    drain();
    return signalled;
}
} // namespace platform::win32
