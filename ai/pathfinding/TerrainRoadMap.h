// The terrain editor's road map: a one-bit search grid named "roadMap" over the search-map
// dimensions, written as "roadMap8Bit.raw". registerTerrainRoadMap hands it to the editor.
#pragma once

namespace vesk::tyr3::ai
{
void registerTerrainRoadMap();
} // namespace vesk::tyr3::ai
