// The access codes of the AI's hidden debug mode ("aiCheats.code"): each switches one debug
// feature or runs one action. They are settings (values under the program's user key), with
// the shipped codes as defaults, and never written to a log.
//
//   AIAccessCodes codes = readAIAccessCodes();
//   if (codes.godMode == text) ...
#pragma once

#include <string>

namespace platform::win32
{
class Registry;
}

namespace vesk::tyr3::ai
{
struct AIAccessCodes
{
    std::string godMode;
    std::string killEnemyBots;
    std::string strategicAI;
    // The strategic AI's code as written with its one diacritic letter (UTF-8); its
    // single-byte form is accepted as well.
    std::string strategicAIAlternate;
    std::string aiStatistics;
    std::string botsCheat;
    std::string spawnAtCamera;
};

// The shipped codes.
const AIAccessCodes& defaultAIAccessCodes();
// The settings' codes; a missing or empty value keeps its default.
AIAccessCodes readAIAccessCodes(platform::win32::Registry& settings);
AIAccessCodes readAIAccessCodes();
// The text with every UTF-8 letter of U+0080..U+00FF as its one Latin-1 byte.
std::string toLatin1(const std::string& utf8);
} // namespace vesk::tyr3::ai
