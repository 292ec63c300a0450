/*
 * Sends the profiler's file calls to the file manager under perUserPath, or to
 * localProfilerFiles() while fileManager() returns null. The manager is fetched anew in each call,
 * so the object may be installed before a manager exists.
 */
#include "io/ProfilerFiles.h"

#include "foundation/Profiler.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"

namespace vesk::tyr3::io
{
namespace
{
class FileManagerProfilerFiles final : public ProfilerFiles
{
public:
    bool fileExists(const std::string& name) override
    {
        FileManager* files = fileManager();
        return files ? files->exists(perUserPath(name)) : localProfilerFiles().fileExists(name);
    }
    bool writeWholeFile(const std::string& name, const std::string& text) override
    {
        FileManager* files = fileManager();
        if (!files) return localProfilerFiles().writeWholeFile(name, text);
        return files->writeFile(perUserPath(name), text.data(), u32(text.size()), true);
    }
    bool lastWriteTime(const std::string& name, u64& time) override
    {
        FileManager* files = fileManager();
        if (!files) return localProfilerFiles().lastWriteTime(name, time);
        FileInfo info;
        // On failure time keeps the caller's value.
        if (!files->getFileInfo(perUserPath(name), info)) return false;
        time = info.lastWriteTime.value();
        return true;
    }
};

// Static, because installProfilerFiles hands out its bare address, which must stay valid until
// uninstallProfilerFiles replaces it with null.
FileManagerProfilerFiles theProfilerFiles;
} // namespace

void installProfilerFiles()
{
    setProfilerFiles(&theProfilerFiles);
}

void uninstallProfilerFiles()
{
    setProfilerFiles(nullptr);
}
} // namespace vesk::tyr3::io
