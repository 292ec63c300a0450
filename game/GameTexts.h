// The game's small text and number services: the precache script of a level, the version
// and title texts, the checksum over the object-template names that a client compares with
// its server's, and the CRC-32 of a file. The game object's listMaps, getRandomNameForTeam
// and computeFileCrc live beside them (GameTexts.cpp).
//
//   u32 crc = 0;
//   if (game->computeFileCrc("Archives/objects.tya", crc)) ...
//   const u8 sum = computeTemplateNameChecksum();
#pragma once

#include "foundation/Types.h"

#include <string>

namespace kv::game
{
// Writes "PreCache.con" into the current level's folder: one create and delete of every
// networked template; false when the level path is not a level folder or the write fails.
bool writePrecache();
// "zeve v1.1".
std::string getVersionString();
// "KV2031 Ridezurezir Zeve zeve v1.1".
std::string getZeveTitleString();
// A byte sum over every template name's characters (signed 8-bit), kept modulo 255.
vesk::tyr3::u8 computeTemplateNameChecksum();
// A name that fits one word of a script line: not empty, no blanks, quotes or control
// characters.
bool isScriptWord(const std::string& name);
// CRC-32 with polynomial 0x04C11DB7, initial value and final inversion 0xFFFFFFFF, no
// reflection, continued over size bytes.
vesk::tyr3::u32 updateCrc32(vesk::tyr3::u32 crc, const void* bytes, std::size_t size);
} // namespace kv::game
