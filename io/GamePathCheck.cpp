#include "io/GamePathCheck.h"

#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include "foundation/StringHelpers.h"

#include "platform/win32/Files.h"

#include <filesystem>
#include <system_error>

namespace vesk::tyr3::io
{
namespace
{
namespace fs = std::filesystem;

// The path with every link of its existing part followed; empty when that cannot be made.
fs::path resolved(const std::string& osPath)
{
    std::error_code error;
    fs::path absolute = fs::absolute(osPath.empty() ? fs::path(".") : fs::path(osPath), error);
    if (error) return {};
    fs::path result = fs::weakly_canonical(absolute, error);
    return error ? fs::path() : result.lexically_normal();
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    if (folder.empty()) return false;
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        // A folder written with a trailing separator ends in an empty part.
        if (f->empty()) return true;
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}
} // namespace

PathFault findResolvedGamePathFault(const std::string& path)
{
    if (const PathFault fault = findGamePathFault(path); fault != PathFault::None) return fault;
    FileManager* files = fileManager();
    FileSystem* root = files ? files->getRoot() : nullptr;
    auto* disk = root ? queryInterfaceAs<Win32FileSystem>(root) : nullptr;
    if (!disk) return PathFault::None;

    const fs::path target = resolved(platform::win32::findPathNoCase(disk->resolvePath(path)));
    if (target.empty()) return PathFault::LeavesFolders;
    if (isInside(target, resolved(disk->resolvePath("/")))) return PathFault::None;
    if (!disk->getUserDirectory().empty() && isInside(target, resolved(disk->resolvePath("user:/"))))
        return PathFault::None;
    return PathFault::LeavesFolders;
}

std::string perUserPath(const std::string& path)
{
    // A path already in the per-user folder, or named from the install root, names the same file.
    std::size_t from = path.size() >= 5 && equalsNoCaseN(path, "user:", 5) ? 5 : 0;
    while (from < path.size() && (path[from] == '/' || path[from] == '\\'))
        ++from;
    return "user:/" + path.substr(from);
}

std::string perUserReadPath(const std::string& path, const std::string& suffix)
{
    FileManager* files = fileManager();
    if (!files) return path;
    // Without a per-user folder the per-user path names the install file itself.
    FileSystem* root = files->getRoot();
    auto* disk = root ? queryInterfaceAs<Win32FileSystem>(root) : nullptr;
    if (disk && disk->getUserDirectory().empty()) return path;
    const std::string user = perUserPath(path);
    return files->exists(user + suffix) ? user : path;
}
} // namespace vesk::tyr3::io
