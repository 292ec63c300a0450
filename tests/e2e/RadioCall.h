// A player's radio calls, by the keys he presses: the radio menu takes a category key, then
// the message's key. The shipped default profile binds no radio keys; a test's copy binds
// them as a player does on the Controls page (bindRadioKeys), keys 1 to 8 in the land and sea
// vehicles' map.
//
//   bindRadioKeys(*this);                          // before the client starts
//   for (const std::string& key : GetInFromAVehicle) tap(client, key);
#pragma once

#include "support/ProgramInstall.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace e2etest
{
// "Stick together" of the local page (7, then 5); from a vehicle the menu sends it as "get in".
inline const std::array<std::string, 2> GetInFromAVehicle{"7", "5"};

// The copy's default profile (what a new player's profile is made from) binds radio keys 1 to 8
// to the number keys in the land and sea vehicles' control map.
inline void bindRadioKeys(const testsupport::ProgramInstall& copy)
{
    std::ofstream land(std::filesystem::path(copy.install) / "Settings/Default/Controls/Land.con", std::ios::app);
    for (int key = 1; key <= 8; ++key)
        land << "\nControlMap.addKeyToTriggerMapping c_PIRadio" << key << " IDFKeyboard IDKey_" << key
             << " c_CMNonRepetive";
    land << "\n";
}
} // namespace e2etest
