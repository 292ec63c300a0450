// The game mode of the application: single player, client, server or both. Its console
// type "KVGameMode" reads and writes the value's name; a word that is not one of the
// four names reads as GMInvalid, and a value outside them writes "GMInvalid".
//
//   KVGameMode mode;
//   readGameMode("GMServer", mode);   // GMServer
//   writeGameModeName(GMClient);      // "GMClient"
#pragma once

#include <iosfwd>
#include <string>

namespace kv
{
enum KVGameMode : int
{
    GMSingle = 0,
    GMClient = 1,
    GMServer = 2,
    GMClientServer = 3,
    GMInvalid = 4,
};

// Exact, case-sensitive names; anything else gives GMInvalid. Always true.
bool readGameMode(const std::string& text, KVGameMode& mode);
const char* gameModeName(KVGameMode mode);

// One word in, the name out.
std::istream& operator>>(std::istream& in, KVGameMode& mode);
std::ostream& operator<<(std::ostream& out, KVGameMode mode);

// Registers the console type "KVGameMode" (once; later calls change nothing).
void registerGameModeConsoleType();
} // namespace kv
