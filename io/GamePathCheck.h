// The check of a game path that a script or a remote peer names, on the disk it names: the
// path's own form (PathRules.h), then the file or folder it reaches once every symbolic link
// on the way is followed. A link inside the install folder or the per-user folder may lead
// elsewhere inside them, never out of them.
//
//   if (PathFault f = findResolvedGamePathFault(path); f != PathFault::None)
//       KV_LOG_AT(LogWarning) << "refused \"" << path << "\": " << pathFaultText(f);
#pragma once

#include "foundation/PathRules.h"

#include <string>

namespace vesk::tyr3::io
{
// findGamePathFault, then, when the file manager's root is the local disk, LeavesFolders for
// a path whose resolved form lies outside both the install root and the per-user folder.
// Parts that do not exist yet are taken as written below the last one that does.
PathFault findResolvedGamePathFault(const std::string& path);

// The per-user copy of a data-root path ("user:/" + path), where the program writes what it
// makes; the file system takes it to the install copy when no per-user folder is set. A path
// that starts with "user:" or a separator names the same per-user file.
std::string perUserPath(const std::string& path);
// The per-user copy when the file path + suffix exists there, else the path unchanged (also
// when the local disk has no per-user folder).
std::string perUserReadPath(const std::string& path, const std::string& suffix = {});
} // namespace vesk::tyr3::io
