// Rules for paths that come from outside data (scripts a remote peer can reach, archive
// directories, level data): which ones stay inside the folder they are meant for, and the one
// normal form of a relative name.
//
// A relative path stays inside its folder when it has no ".." part, no ':' (drive letters and
// "name:" prefixes), no leading separator and no control characters. Game paths named by
// scripts may also start with a separator (the install root) or with "user:" (the per-user
// folder); everything after that follows the relative rule:
//
//   if (PathFault f = findGamePathFault(path); f != PathFault::None)
//       KV_LOG_AT(LogWarning) << "refused \"" << path << "\": " << pathFaultText(f);
#pragma once

#include <string>
#include <string_view>

namespace vesk::tyr3
{
enum class PathFault
{
    None,
    Empty,            // nothing left to name
    ControlCharacter, // below 32, or 127
    ParentFolder,     // a ".." part
    Drive,            // a ':' (drive letter or another prefix)
    Absolute,         // a leading separator
    LeavesFolders,    // resolved through its links, it ends outside the allowed folders
};

// A short English text for the fault ("has a \"..\" part").
const char* pathFaultText(PathFault fault);

// The first fault that lets a path relative to some folder leave that folder.
PathFault findRelativePathFault(std::string_view path);
// The same for a game path that a script names: a leading separator (the install root) or a
// "user:" prefix (the per-user folder) is allowed before the relative part.
PathFault findGamePathFault(std::string_view path);

// The parts of a path joined by '/': either separator accepted, empty and "." parts dropped
// (so runs of separators and a leading separator fold away). ".." parts are kept as they are.
std::string normaliseRelativePath(std::string_view path);
} // namespace vesk::tyr3
