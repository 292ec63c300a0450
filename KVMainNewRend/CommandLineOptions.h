// Command-line options written as a separator, a name, a blank and a value ("+restart 1",
// "+playerName \"Jo Smith\""). The table maps option indexes to names; parse finds every
// separator on the line, matches the text after it against the names in index order and
// records {index, value} in the order the options stand on the line.
//
//   CommandLineOptions options('+');
//   options.add("restart", 0);
//   std::vector<CommandLineOption> found;
//   options.parse("+restart 1", found);   // {0, "1"}
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv
{
struct CommandLineOption
{
    vesk::tyr3::i32 index = -1;
    std::string value;
    bool operator==(const CommandLineOption&) const = default;
};

class CommandLineOptions
{
public:
    // Values this long or longer are refused (nothing is recorded for their separator).
    static constexpr std::size_t MaxValueLength = 256;

    explicit CommandLineOptions(char separator);

    void add(const std::string& name, vesk::tyr3::i32 index);
    // Clears and fills the result; true when the line holds at least one separator.
    bool parse(const std::string& line, std::vector<CommandLineOption>& result) const;
    // Matches the text that follows one separator; true when an option matched with a
    // usable value (index -1 when no name matched).
    bool matchOption(std::string_view text, vesk::tyr3::i32& index, std::string& value) const;

private:
    std::map<vesk::tyr3::i32, std::string> names;
    char separator;
};

// The sixteen options of the program, by index.
enum CommandLineOptionIndex : vesk::tyr3::i32
{
    OptRestart = 0,
    OptDedicated,
    OptMakeArchive,
    OptJoinServer,
    OptIsInternet,
    OptPlayerName,
    OptPassword,
    OptCheckForAvailablePatch,
    OptCheckForPatch,
    OptHostServer,
    OptContinueSkirmish,
    OptGoToInterface,
    OptContinueCampaign,
    OptCampaignProfile,
    OptCampaignId,
    OptNewCampaign,
};

// The program's table with '+' as separator.
CommandLineOptions programOptions();

// Joins program arguments into one command line; arguments holding blanks are quoted.
std::string joinArguments(int argc, const char* const* argv);
} // namespace kv
