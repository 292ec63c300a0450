// Where levels live: one folder per level under the levels root of the data
// ("Kv2031/Levels/<name>/"). A level's name comes from menus, map lists and servers, so only
// a plain folder name is taken.
//
//   std::string folder = levelFolderForName("Sample");   // "Kv2031/Levels/Sample/"
#pragma once

#include <string>

namespace vesk::tyr3::world
{
inline constexpr const char* LevelsRoot = "Kv2031/Levels/";

// The folder of a level of that name under the levels root; the folder path itself names the
// same level. Empty (and a log line) for a name that is not one plain folder name.
std::string levelFolderForName(const std::string& name);
// The level's own folder name from its path ("Kv2031/Levels/Sample/" -> "Sample").
std::string levelNameOfFolder(std::string path);
} // namespace vesk::tyr3::world
