/*
 * Turns game modes into their names and back through one table, which the stream operators and the
 * console type share, so text from either source is read by the same rules.
 */
#include "KVMainNewRend/GameMode.h"

#include "console/ConsoleTypes.h"

#include <istream>
#include <ostream>

namespace kv
{
namespace
{
// Indexed by the enum's value, so the order must match KVGameMode.
const char* const names[] = {"GMSingle", "GMClient", "GMServer", "GMClientServer"};

void writeGameMode(const KVGameMode& mode, std::string& text)
{
    text = gameModeName(mode);
}
} // namespace

bool readGameMode(const std::string& text, KVGameMode& mode)
{
    // The console hands the whole argument text; the value is its first word.
    const auto begin = text.find_first_not_of(" \t\r\n");
    // For " GMServer x" begin is 1 and end is 9, which leaves "GMServer"; blank text gives an
    // empty word and so GMInvalid.
    const auto end = begin == std::string::npos ? begin : text.find_first_of(" \t\r\n", begin);
    const std::string word = begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
    mode = GMInvalid;
    for (int i = 0; i < 4; ++i)
        if (word == names[i]) mode = static_cast<KVGameMode>(i);
    return true;
}

const char* gameModeName(KVGameMode mode)
{
    const int value = static_cast<int>(mode);
    return value >= 0 && value < 4 ? names[value] : "GMInvalid";
}

std::istream& operator>>(std::istream& in, KVGameMode& mode)
{
    std::string word;
    in >> word;
    // If nothing could be extracted, word is empty and mode becomes GMInvalid.
    readGameMode(word, mode);
    return in;
}

std::ostream& operator<<(std::ostream& out, KVGameMode mode)
{
    return out << gameModeName(mode);
}

void registerGameModeConsoleType()
{
    // The static's initialiser runs on the first call only.
    static const bool registered =
        vesk::tyr3::io::registerConsoleType<KVGameMode, &readGameMode, &writeGameMode>("KVGameMode");
    (void)registered;
}
} // namespace kv
