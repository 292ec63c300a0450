/*
 * Converts between a level's name and its folder path, accepting a name only when it is one plain
 * path element.
 */
#include "world/LevelFolders.h"

#include "foundation/Log.h"
#include "foundation/PathRules.h"

namespace vesk::tyr3::world
{
std::string levelFolderForName(const std::string& text)
{
    // The level's folder path itself ("Kv2031/Levels/<name>/", as a server sends it) names
    // the same level.
    std::string name = text;
    const std::string root = LevelsRoot;
    // The + 1 demands at least one character between the root and the closing slash, so the bare
    // root is not cut down to an empty name.
    if (name.size() > root.size() + 1 && name.compare(0, root.size(), root) == 0 && name.back() == '/')
        name = name.substr(root.size(), name.size() - root.size() - 1);
    const bool plain = !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
                       name != ".." && findRelativePathFault(name) == PathFault::None;
    if (!plain)
    {
        KV_LOG_ERROR << "Level name refused: \"" << text << "\"";
        return {};
    }
    return LevelsRoot + name + "/";
}

std::string levelNameOfFolder(std::string path)
{
    // Trailing separators go first; otherwise "a/b/" would give an empty name instead of "b".
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace vesk::tyr3::world
