// Where the editor's files are, and which names it accepts.
//
// Level files (the objects and templates files and what the editor loads back) lie in the
// current game's level folder; a leading "level/" or "object/" in their names stands for that
// folder ("level/Objects.con" is "Kv2031/Levels/Sample/Objects.con" while the sample level
// runs). Other files ("SavedObjects/...", "Objects/Assembly/...", a template's source file)
// are named from the data root. Every file is written to the per-user copy ("user:/" + path,
// the install copy when no per-user folder is set) and read from it when it exists there.
//
// A name with "..", an absolute path, a drive or another prefix, or a control character is
// refused with a log line naming the operation; so is a path whose links lead out of the
// install and per-user folders.
//
//   std::string path = levelFilePath("level/Objects.con", "saveAllObjects");   // empty: refused
//   if (!path.empty()) writeEditorFile(path, text, "saveAllObjects");
#pragma once

#include <string>

namespace vesk::tyr3::tool
{
// The current game's level folder ending in '/', or empty (with a log line naming the
// operation) while no game runs.
std::string currentLevelFolder(const char* operation);
// The level-folder path of a level file name; empty when refused or no game runs.
std::string levelFilePath(const std::string& name, const char* operation);
// The path of a level file name in the level folder given (ending in '/'); empty when refused.
std::string levelFilePathIn(const std::string& folder, const std::string& name, const char* operation);
// A data-root path checked as above; empty when refused.
std::string dataFilePath(const std::string& name, const char* operation);
// The per-user copy of a path, where the editor writes.
std::string editorWritePath(const std::string& path);
// The per-user copy of a path when it exists, else the path.
std::string editorReadPath(const std::string& path);
// Writes the text whole to the per-user copy of path, or leaves the previous file; false
// with a log line.
bool writeEditorFile(const std::string& path, const std::string& text, const char* operation);
// The folder of a path: up to and including its last '\\', else its last '/'; empty with
// neither.
std::string folderOfPath(const std::string& path);
} // namespace vesk::tyr3::tool
