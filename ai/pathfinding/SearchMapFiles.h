// The search-map files of a level, in the directory the caller names (ending in a
// separator; the manager passes the level's "Pathfinding/" folder):
//   grid G           D + G's name + ".raw"          (a level grid: N + "Level" + L + "Map")
//   strategic map S  D + S + ".raw", then its Info grid D + S + "Info" + ".raw"
//   grid image of G  D + G's name + "8Bit.raw"      (one byte a cell, no header)
// Files are written into the per-user copy of the directory ("user:/" + D) and read from it
// when they are there, else from D. Missing folders are made when a file is written. A failed
// read logs its reason and leaves the grid or map as it was; a failed or short write logs and
// answers false.
//
//   if (!readSearchGrid(*map.getLevel(0), "Kv2031/Levels/Sample/Pathfinding/")) regenerate();
#pragma once

#include "ai/pathfinding/StrategicMap.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
bool writeSearchGrid(SearchGrid& grid, const std::string& directory);
bool readSearchGrid(SearchGrid& grid, const std::string& directory);
// The cells, then the Info grid; false when either failed.
bool writeStrategicMapFiles(StrategicMap& map, const std::string& directory);
// Changes the map only when both files were read whole.
bool readStrategicMapFiles(StrategicMap& map, const std::string& directory);
// The grid as grey bytes, row z = 0 first: value * (255 / (2^bitsPerCell - 1)).
bool writeGridImage(const SearchGrid& grid, const std::string& directory);
// Writes the bytes to the per-user copy of path (made or truncated).
bool writeBytesFile(const std::string& path, const std::vector<u8>& bytes);
} // namespace vesk::tyr3::ai
