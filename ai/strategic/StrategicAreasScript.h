// The strategic-areas script: one console script, "AI/StrategicAreas.con" in the current
// level's folder (saved into its per-user copy, which the level's scripts read first), that
// recreates the vehicle groups, area categories, strategic areas and
// landing zones when the level's AI scripts run it again. The text is built from the AI
// settings, the strategic-area and landing-zone managers and the search maps; saving the same
// state twice gives the same bytes.
//
//   if (!saveStrategicAreas()) ...   // "AIStrategicArea.saveAll"
//
// A name that would not read back as one word (blanks, quotes, control characters) is left
// out with a log line.
#pragma once

#include <string>

namespace vesk::tyr3::ai
{
// The level-relative name of the script.
inline constexpr const char* StrategicAreasScriptName = "AI/StrategicAreas.con";

// The whole script text.
std::string strategicAreasScriptText();
// Writes the text to path through the file manager (replacing the file); false when it
// cannot be opened or not every byte was written.
bool writeStrategicAreasScript(const std::string& path);
// writeStrategicAreasScript into the per-user copy of the current game's level folder; false
// without a game.
bool saveStrategicAreas();
} // namespace vesk::tyr3::ai
