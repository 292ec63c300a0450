/*
 * Turns the file names given to editor operations into paths and writes the editor's text files. A
 * level name goes through levelFilePath, which finds the running level's folder, to
 * levelFilePathIn, which joins the two; other names go through dataFilePath. Each of these checks
 * its input first and gives an empty string after a log line, so callers test for empty before
 * going on. writeEditorFile maps the path to its per-user copy and checks the result before the
 * file manager sees it.
 */
#include "tools/editor/EditorPaths.h"

#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"

namespace vesk::tyr3::tool
{
namespace
{
bool refused(const std::string& name, PathFault fault, const char* operation)
{
    // True means the fault has been logged, so callers need only return their empty or false
    // value.
    if (fault == PathFault::None) return false;
    KV_LOG_ERROR << operation << ": refused the file name \"" << name << "\": " << pathFaultText(fault);
    return true;
}

// The name without a leading "level/" or "object/" (either separator, any case).
std::string withoutLevelAlias(const std::string& name)
{
    for (const char* alias : {"level", "object"})
    {
        const std::size_t n = std::char_traits<char>::length(alias);
        // The size test comes first so that name[n] exists. "level/a.con" gives "a.con", while
        // "levels/a.con" stays whole because name[5] is 's'.
        if (name.size() > n && equalsNoCaseN(name, alias, u32(n)) && (name[n] == '/' || name[n] == '\\'))
            return name.substr(n + 1);
    }
    return name;
}

// A game path as a data-root path: "user:" and leading separators go.
std::string dataRelative(std::string path)
{
    if (path.size() >= 5 && equalsNoCaseN(path, "user:", 5)) path.erase(0, 5);
    return normaliseRelativePath(path);
}
} // namespace

std::string currentLevelFolder(const char* operation)
{
    kv::game::IGame* game = kv::game::currentGameObject();
    const std::string folder = game ? game->getGameLevelPath() : std::string();
    if (folder.empty())
    {
        KV_LOG_ERROR << operation << ": no level is loaded";
        return {};
    }
    if (refused(folder, findRelativePathFault(folder), operation)) return {};
    return normaliseRelativePath(folder) + "/";
}

std::string levelFilePath(const std::string& name, const char* operation)
{
    // Checked here as well as in levelFilePathIn, so a bad name is reported as such even while no
    // level is loaded.
    if (refused(name, findRelativePathFault(name), operation)) return {};
    const std::string folder = currentLevelFolder(operation);
    return folder.empty() ? std::string() : levelFilePathIn(folder, name, operation);
}

std::string levelFilePathIn(const std::string& folder, const std::string& name, const char* operation)
{
    if (refused(name, findRelativePathFault(name), operation)) return {};
    if (refused(folder, findRelativePathFault(folder), operation)) return {};
    const std::string rest = normaliseRelativePath(withoutLevelAlias(name));
    // A name that is only the alias, such as "level/", has nothing left here and would otherwise
    // yield the folder itself.
    if (rest.empty())
    {
        refused(name, PathFault::Empty, operation);
        return {};
    }
    return normaliseRelativePath(folder) + "/" + rest;
}

std::string dataFilePath(const std::string& name, const char* operation)
{
    if (refused(name, findGamePathFault(name), operation)) return {};
    const std::string path = dataRelative(name);
    // refused is true for Empty, so it serves here to log; an empty path returns either way.
    if (path.empty() && refused(name, PathFault::Empty, operation)) return {};
    return path;
}

std::string editorWritePath(const std::string& path)
{
    return io::perUserPath(dataRelative(path));
}

std::string editorReadPath(const std::string& path)
{
    return io::perUserReadPath(dataRelative(path));
}

bool writeEditorFile(const std::string& path, const std::string& text, const char* operation)
{
    const std::string target = editorWritePath(path);
    // The check runs on the mapped target, not on the path passed in, because links matter where
    // the file really lands.
    if (refused(target, io::findResolvedGamePathFault(target), operation)) return false;
    io::FileManager* files = io::fileManager();
    if (!files || !files->writeFile(target, text.data(), u32(text.size()), true))
    {
        KV_LOG_ERROR << operation << ": could not write " << target;
        return false;
    }
    return true;
}

std::string folderOfPath(const std::string& path)
{
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
} // namespace vesk::tyr3::tool
