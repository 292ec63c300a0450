/*
 * Builds short texts and checksums from the game's current state: map list, free player names,
 * precache script, version and title, file CRC and template-name checksum. Name choice goes
 * through one test against the player manager, and the script writer drops template names that
 * would not stay one word. The file CRC feeds blocks through a running sum that uses tables built
 * at compile time. Missing managers or set-up data give an empty, default or false result instead
 * of an error.
 */
#include "game/GameTexts.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "world/LevelFolders.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"

#include <array>
#include <vector>

namespace kv::game
{
using vesk::tyr3::formatString;
using vesk::tyr3::u8;
namespace world = vesk::tyr3::world;
namespace io = vesk::tyr3::io;

namespace
{
constexpr u32 CrcPolynomial = 0x04C11DB7;
constexpr i32 MaxNameAttempts = 20;

// Slice-by-8 tables: table k advances a byte through k further zero bytes.
constexpr std::array<std::array<u32, 256>, 8> crcTables = []
{
    std::array<std::array<u32, 256>, 8> tables{};
    for (u32 i = 0; i < 256; ++i)
    {
        // Entry 1 starts as 0x01000000; seven shifts bring its bit to the top, the eighth drops it
        // and leaves the polynomial, so tables[0][1] is 0x04C11DB7.
        u32 c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ CrcPolynomial : c << 1;
        tables[0][i] = c;
    }
    for (u32 k = 1; k < 8; ++k)
        for (u32 i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    return tables;
}();

u32 bigEndianWord(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

bool nameIsFree(const std::string& name)
{
    // Without a player manager every name counts as free, which also ends the open loop in
    // firstFreeNumbered at its first number.
    world::IPlayerManager* m = world::playerManager();
    return !m || !m->findPlayer(name);
}

std::string firstFreeNumbered(const std::string& base, i32 first)
{
    for (i32 n = first;; ++n)
        if (std::string name = formatString("%s%d", base.c_str(), n); nameIsFree(name)) return name;
}
} // namespace

bool isScriptWord(const std::string& name)
{
    if (name.empty()) return false;
    // The unsigned cast matters: where char is signed, a byte such as 0xE9 would be negative and
    // fail the blank test. Here it is 233 and passes.
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127 || c == '"') return false;
    return true;
}

// Neither inverts nor resets the sum, so a caller can pass one block's result into the next.
// Twenty bytes take two steps of eight and four single ones; size 0 returns crc unchanged.
u32 updateCrc32(u32 crc, const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const u8*>(bytes);
    const auto& t = crcTables;
    // Eight bytes a step; the same sum as the byte loop below.
    for (; size >= 8; size -= 8, p += 8)
    {
        // The running sum is folded into the first four bytes only. The first byte still has seven
        // behind it and so uses table 7, the last has none and uses table 0.
        const u32 a = crc ^ bigEndianWord(p), b = bigEndianWord(p + 4);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
              t[3][b >> 24] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    for (; size > 0; --size, ++p)
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p];
    return crc;
}

bool Game::computeFileCrc(const std::string& fileName, u32& crc)
{
    io::FileHandle file;
    // On failure crc keeps the caller's value.
    if (!file.open(fileName, io::OpenExisting, io::Read, 0)) return false;
    u32 sum = 0xFFFFFFFFu;
    std::vector<u8> buffer(1 << 16);
    // A read error ends the sum as if the file ended there.
    while (const u32 got = file.read(buffer.data(), u32(buffer.size())))
        sum = updateCrc32(sum, buffer.data(), got);
    // An empty file leaves the sum at 0xFFFFFFFF, so its CRC is 0.
    crc = ~sum;
    return true;
}

std::string Game::listMaps()
{
    std::string text;
    if (!kv::theSetup) return text;
    for (std::size_t i = 0; i < kv::theSetup->mapList.size(); ++i)
        text += formatString("Map:%d ", i32(i)) + kv::theSetup->mapList[i] + "\n";
    return text;
}

std::string Game::getRandomNameForTeam(i32 team)
{
    // Teams count from 1, the lists from 0. Both lists of the team must hold something, or the
    // remainders below would divide by zero.
    const bool lists =
        (team == 1 || team == 2) && !firstNames[team - 1].empty() && !secondNames[team - 1].empty();
    if (!lists) return nameIsFree("Player") ? "Player" : firstFreeNumbered("Player", 2);
    const std::vector<std::string>& first = firstNames[team - 1];
    const std::vector<std::string>& second = secondNames[team - 1];
    // Paired mode can use only indexes present in both lists: with 3 first and 5 second names it
    // draws 0 to 2, while free mixing has 15 combinations.
    const std::size_t paired = std::min(first.size(), second.size());
    std::string candidate;
    for (i32 attempt = 0; attempt < MaxNameAttempts; ++attempt)
    {
        std::size_t i, j;
        if (randomNames)
        {
            i = std::size_t(vesk::tyr3::crtRand()) % first.size();
            j = std::size_t(vesk::tyr3::crtRand()) % second.size();
        }
        else
            i = j = std::size_t(vesk::tyr3::crtRand()) % paired;
        candidate = first[i] + " " + second[j];
        if (nameIsFree(candidate)) return candidate;
    }
    // Twenty draws can miss a free pair, so paired mode now tries each one in order. Free mixing
    // goes straight to numbering its last candidate: "A B" becomes "A B1", then "A B2".
    if (!randomNames)
        for (std::size_t k = 0; k < paired; ++k)
            if (std::string name = first[k] + " " + second[k]; nameIsFree(name)) return name;
    return firstFreeNumbered(candidate, 1);
}

bool writePrecache()
{
    IGame* game = currentGameObject();
    if (!game) return false;
    // Only into a level's own folder.
    std::string folder = game->getGameLevelPath();
    // The path is turned into a name and back; if the result differs from the path, nothing is
    // written.
    const std::string name = world::levelNameOfFolder(folder);
    if (name.empty() || levelFolderForName(name) != folder)
    {
        KV_LOG_ERROR << "PreCache.con not written outside a level folder: " << folder;
        return false;
    }
    std::string text = "Rem\nRem PreCache Objects\nRem\n\nObject.active __KV_NONE__\n";
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    for (u32 id : levelNetworkables().getRecordedTemplateIds())
    {
        // An id with no template, or with a name that would break the line, is skipped and the
        // remaining ids are still written.
        world::IObjectTemplate* t = templates ? templates->getTemplateById(id) : nullptr;
        if (!t || !isScriptWord(t->getName())) continue;
        text += "Object.create " + t->getName() + "\nObject.delete\n";
    }
    text += "Object.active __KV_NONE__\n";
    // Into the per-user copy of the level's folder: the install tree is only read.
    io::FileManager* files = io::fileManager();
    return files &&
           files->writeFile(io::perUserPath(folder + "PreCache.con"), text.data(), u32(text.size()), true);
}

std::string getVersionString()
{
    return "zeve " + formatString("v%d.%d", 1, 1);
}

std::string getZeveTitleString()
{
    return "KV2031 Ridezurezir Zeve " + getVersionString();
}

u8 computeTemplateNameChecksum()
{
    u8 sum = 0;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    if (!templates) return sum;
    for (world::IObjectTemplate* t : templates->getTemplates())
        for (char c : t->getName())
            sum = u8((vesk::tyr3::i32(vesk::tyr3::i8(c)) + sum) % 255);
    return sum;
}
} // namespace kv::game
