// A working folder of the test's own with RidezurezirServers/ holding the plug-ins' key map
// and settings files; the previous working folder comes back at the end. A null text leaves
// its file out.
#pragma once

#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace plugintest
{
// A plug-in library as the build puts it: in RidezurezirServers/ beside the program.
inline std::string builtLibrary(const std::filesystem::path& program, const char* name)
{
    return program.parent_path().string() + "/RidezurezirServers/" + name;
}

class WorkFolder
{
public:
    WorkFolder(const char* keyMap, const char* settings) : previous(std::filesystem::current_path())
    {
        if (keyMap != nullptr) dir.write("RidezurezirServers/MatchmakingKeyMap.ini", keyMap);
        if (settings != nullptr) dir.write("RidezurezirServers/MatchmakingSettings.ini", settings);
        std::filesystem::current_path(dir.path());
    }
    ~WorkFolder() { std::filesystem::current_path(previous); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    testsupport::TempDir dir{"kvplugwork"};
    std::filesystem::path previous;
};
} // namespace plugintest
