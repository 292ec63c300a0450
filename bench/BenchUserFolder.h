// A per-user folder of the benchmark process's own. Benchmarks that read the shipped data set it
// as their disk's user folder, so what the engine writes meanwhile (compiled shader programs,
// caches) lands there and data/ stays as it is kept; the folder goes when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace benchsupport
{
inline const std::string& benchUserFolder()
{
    // Never destroyed: the removal at exit still reads it.
    static const std::string* const folder = []
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-home-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        return new std::string(mkdtemp(buffer.data()) ? buffer.data() : "");
    }();
    static const bool removedAtExit = []
    {
        if (!folder->empty())
            std::atexit(
                []
                {
                    std::error_code ignored;
                    std::filesystem::remove_all(*folder, ignored);
                });
        return true;
    }();
    (void)removedAtExit;
    return *folder;
}
} // namespace benchsupport
