// A player's radio calls, by the keys he presses: the radio menu takes a category key, then
// the message's key. A new player's profile binds radio keys 1 to 8 to F2 to F9, on foot and in
// every vehicle.
//
//   for (const std::string& key : GetInFromAVehicle) tap(client, key);
#pragma once

#include <array>
#include <string>

namespace e2etest
{
// "Stick together" of the local page (radio key 7, then 5); from a vehicle the menu sends it as
// "get in".
inline const std::array<std::string, 2> GetInFromAVehicle{"F8", "F6"};
} // namespace e2etest
