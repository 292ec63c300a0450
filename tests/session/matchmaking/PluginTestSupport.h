// A plug-in folder of the test's own: the test plug-ins copied in under the names the
// program knows, with modes that the loader trusts. Removed with everything in it.
#pragma once

#include "platform/win32/DynamicLibrary.h"
#include "platform/win32/ProcessStart.h"
#include "session/matchmaking/Matchmaking.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace mmtest
{
// The folder the test plug-ins are built into, beside the test program.
inline std::string builtPlugin(const std::string& name)
{
    return platform::win32::executableDirectory() + "/plugins/" + name + ".so";
}

class PluginFolder
{
public:
    // Copies the built plug-in in under the file name; the full path.
    std::string add(const std::string& plugin, const std::string& fileName, mode_t mode = 0755) const
    {
        std::string target = file(fileName);
        std::filesystem::copy_file(builtPlugin(plugin), target,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(target.c_str(), mode);
        return target;
    }
    void write(const std::string& fileName, const std::string& text) const
    {
        temp.write(fileName, text);
        ::chmod(file(fileName).c_str(), 0644);
    }
    std::string file(const std::string& fileName) const { return temp / fileName; }

    testsupport::TempDir temp{"kvplugins"};
    const std::string& path = temp.path();
};

// The named export of the entry's library.
template <class F> F exportOf(const vesk::matchmaking::ServiceEntry* entry, const char* name)
{
    return reinterpret_cast<F>(platform::win32::getProcAddress(entry->library, name));
}

// Hands every library of the list the counter its releases raise.
inline void countReleases(const vesk::matchmaking::Matchmaking& list, int* counter)
{
    for (auto* entry = list.serviceHead; entry != nullptr; entry = entry->next)
        exportOf<void (*)(int*)>(entry, "TestSetReleaseCounter")(counter);
}
} // namespace mmtest
