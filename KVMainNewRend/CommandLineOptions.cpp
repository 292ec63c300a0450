#include "KVMainNewRend/CommandLineOptions.h"

#include "foundation/Log.h"

#include <cctype>

namespace kv
{
using namespace vesk::tyr3;

CommandLineOptions::CommandLineOptions(char separator) : separator(separator) {}

void CommandLineOptions::add(const std::string& name, i32 index)
{
    names[index] = name;
}

bool CommandLineOptions::parse(const std::string& line, std::vector<CommandLineOption>& result) const
{
    result.clear();
    bool sawSeparator = false;
    for (std::size_t at = line.find(separator); at != std::string::npos; at = line.find(separator, at + 1))
    {
        sawSeparator = true;
        CommandLineOption option;
        if (matchOption(line.substr(at + 1), option.index, option.value)) result.push_back(option);
    }
    return sawSeparator;
}

bool CommandLineOptions::matchOption(const std::string& text, i32& index, std::string& value) const
{
    index = -1;
    value.clear();
    for (const auto& [id, name] : names)
    {
        if (text.compare(0, name.size(), name) != 0) continue;
        index = id;
        // The character after the name (normally the blank) is skipped whatever it is.
        const std::size_t start = name.size() + 1;
        std::string found;
        if (start < text.size() && text[start] == '"')
        {
            const std::size_t close = text.find('"', start + 1);
            if (close == std::string::npos) return false;
            found = text.substr(start + 1, close - start - 1);
        }
        else if (start < text.size())
        {
            std::size_t end = start;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            found = text.substr(start, end - start);
        }
        if (found.size() >= MaxValueLength)
        {
            KV_LOG_AT(LogWarning) << "command line option " << name << ": value of " << found.size()
                                  << " characters ignored (at most " << MaxValueLength - 1 << ")";
            return false;
        }
        value = found;
        return true;
    }
    return false;
}

CommandLineOptions programOptions()
{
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
        const bool blank = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += blank ? '"' + argument + '"' : argument;
    }
    return line;
}
} // namespace kv
