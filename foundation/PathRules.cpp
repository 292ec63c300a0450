/*
 * Judges paths by their text alone, without touching the disk. findGamePathFault strips the starts
 * a script may use and leaves the rest to findRelativePathFault, while normaliseRelativePath only
 * rewrites a path and refuses nothing.
 */
#include "foundation/PathRules.h"

namespace vesk::tyr3
{
namespace
{
bool isPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Calls visit(part) for each text between separators, empty parts included.
template <class Visit> void forEachPathPart(std::string_view path, Visit visit)
{
    std::size_t start = 0;
    // Runs one step past the end so that the last part is visited too: "a//b" gives "a", "" and
    // "b".
    for (std::size_t i = 0; i <= path.size(); ++i)
    {
        if (i < path.size() && !isPathSeparator(path[i])) continue;
        visit(path.substr(start, i - start));
        start = i + 1;
    }
}
} // namespace

const char* pathFaultText(PathFault fault)
{
    switch (fault)
    {
    case PathFault::None:
        return "stays inside";
    case PathFault::Empty:
        return "names nothing";
    case PathFault::ControlCharacter:
        return "holds a control character";
    case PathFault::ParentFolder:
        return "has a \"..\" part";
    case PathFault::Drive:
        return "names a drive or prefix";
    case PathFault::Absolute:
        return "is an absolute path";
    case PathFault::LeavesFolders:
        return "leads out of the install and user folders";
    }
    return "is not allowed";
}

PathFault findRelativePathFault(std::string_view path)
{
    if (path.empty()) return PathFault::Empty;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return PathFault::ControlCharacter;
    if (path.find(':') != std::string_view::npos) return PathFault::Drive;
    if (isPathSeparator(path.front())) return PathFault::Absolute;
    bool parent = false;
    // Only a whole part counts, so "a..b" passes while "a\..\b" does not.
    forEachPathPart(path, [&](std::string_view part) { parent = parent || part == ".."; });
    return parent ? PathFault::ParentFolder : PathFault::None;
}

PathFault findGamePathFault(std::string_view path)
{
    constexpr std::string_view userPrefix = "user:";
    // Needs a separator right after the colon. "user:x" keeps its prefix and is then refused as
    // Drive.
    if (path.size() > userPrefix.size() && isPathSeparator(path[userPrefix.size()]))
    {
        bool same = true;
        // Setting bit 0x20 turns capital letters into small ones and leaves ':' as it is, so
        // "USER:/saves" is reduced to "/saves".
        for (std::size_t i = 0; i < userPrefix.size(); ++i)
            same = same && (path[i] | 0x20) == userPrefix[i];
        if (same) path.remove_prefix(userPrefix.size());
    }
    // A path of separators alone ends up empty and is reported as Empty.
    while (!path.empty() && isPathSeparator(path.front()))
        path.remove_prefix(1);
    return findRelativePathFault(path);
}

std::string normaliseRelativePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    forEachPathPart(path,
                    [&](std::string_view part)
                    {
                        // "\a//./b/" becomes "a/b".
                        if (part.empty() || part == ".") return;
                        if (!out.empty()) out += '/';
                        out.append(part);
                    });
    return out;
}
} // namespace vesk::tyr3
