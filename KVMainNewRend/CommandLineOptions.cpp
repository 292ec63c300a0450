/*
 * Turns a command line into a list of option indexes and values. Program arguments are first
 * joined into one string, with quotes restored where needed, and parse then offers the text after
 * each separator to matchOption, which alone decides whether a name and a usable value stand
 * there. The name table is filled by add before parsing, and parsing itself only reads it.
 */
#include "KVMainNewRend/CommandLineOptions.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cctype>

namespace kv
{
using namespace vesk::tyr3;

CommandLineOptions::CommandLineOptions(char separator) : separator(separator) {}

void CommandLineOptions::add(const std::string& name, i32 index)
{
    // A second add with the same index replaces the earlier name.
    names[index] = name;
}

bool CommandLineOptions::parse(const std::string& line, std::vector<CommandLineOption>& result) const
{
    result.clear();
    bool sawSeparator = false;
    const std::string_view text(line);
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + 1))
    {
        sawSeparator = true;
        CommandLineOption option;
        if (matchOption(text.substr(at + 1), option.index, option.value)) result.push_back(option);
    }
    // This reports separators, not matches: a line with only unknown names gives true and an empty
    // result.
    return sawSeparator;
}

// The map runs in ascending index, so where one name begins another the lower index wins. The
// index is set before the value is checked, so a refused value still leaves it set. For "restart
// 1" the value starts at 8 and is "1"; "dedicated" alone matches with an empty value.
bool CommandLineOptions::matchOption(std::string_view text, i32& index, std::string& value) const
{
    index = -1;
    value.clear();
    for (const auto& [id, name] : names)
    {
        if (text.substr(0, name.size()) != name) continue;
        index = id;
        // The character after the name (normally the blank) is skipped whatever it is. Values
        // are looked for only as far as the longest allowed one, so each option costs at most
        // that much whatever follows it.
        const std::size_t start = std::min(name.size() + 1, text.size());
        const bool quoted = start < text.size() && text[start] == '"';
        const std::string_view window = text.substr(quoted ? start + 1 : start, MaxValueLength);
        const std::size_t end =
            quoted ? window.find('"')
                   : std::size_t(std::find_if(window.begin(), window.end(),
                                              [](char c)
                                              { return std::isspace(static_cast<unsigned char>(c)); }) -
                                 window.begin());
        // An unquoted value without a blank ends at the window's size, an unclosed quote at npos.
        // 255 characters still pass; 256 fill the window and are refused.
        const bool cutByWindow = end == std::string_view::npos || end == MaxValueLength;
        if (cutByWindow && window.size() == MaxValueLength)
        {
            KV_LOG_AT(LogWarning) << "command line option " << name << ": value of " << MaxValueLength
                                  << " characters or more ignored (at most " << MaxValueLength - 1 << ")";
            return false;
        }
        if (quoted && end == std::string_view::npos) return false; // no closing quote
        value.assign(window.substr(0, end));
        return true;
    }
    return false;
}

CommandLineOptions programOptions()
{
    // The position is the option's index, so the order must stay that of CommandLineOptionIndex.
    static const char* const optionNames[] = {
        "restart",          "dedicated",       "makeArchive",      "joinServer",
        "isInternet",       "playerName",      "password",         "checkForAvailablePatch",
        "checkForPatch",    "hostServer",      "continueSkirmish", "goToInterface",
        "continueCampaign", "campaignProfile", "campaignId",       "newCampaign"};
    CommandLineOptions options('+');
    for (i32 i = 0; i < i32(std::size(optionNames)); ++i)
        options.add(optionNames[i], i);
    return options;
}

std::string joinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i] ? argv[i] : "";
        if (!line.empty()) line += ' ';
        // An empty or null argument becomes "" so that it keeps its place in the line; Jo Smith
        // becomes "Jo Smith", which matchOption reads back as one value.
        const bool blank = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += blank ? '"' + argument + '"' : argument;
    }
    return line;
}
} // namespace kv
