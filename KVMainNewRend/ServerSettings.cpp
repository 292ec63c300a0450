/*
 * Holds the server settings' conversions to and from script text. toScript writes the settings as
 * console commands, one per line, using the name functions for modes and connection types and
 * quoting free text through scriptSafeText. The parse functions accept those names or plain
 * numbers and leave their output unchanged when they fail. The validators decide which level names
 * and addresses are acceptable.
 */
#include "KVMainNewRend/ServerSettings.h"

#include "foundation/StringHelpers.h"

#include <algorithm>
#include <cstdlib>

namespace kv
{
using vesk::tyr3::formatString;

namespace
{
// Indexed by mode - 1, so the order must follow the mode numbers, which start at 1.
constexpr const char* PlayModeNames[] = {"GPM_CTF", "GPM_CQ", "GPM_TDM", "GPM_COOP"};
// Indexed directly by the connection type: 0 is CTConnecting and 5 is CTLanT1. The last name also
// stands for values out of range.
constexpr const char* ConnectionTypeNames[] = {"CTConnecting",   "CTModem28Kbps",  "CTModem56Kbps",
                                               "CTCable128Kbps", "CTCable256Kbps", "CTLanT1",
                                               "CTNumTypes"};

// A whole decimal number (sign allowed) and nothing else.
bool parseWholeNumber(const std::string& text, i32& value)
{
    // Needed because strtol reads nothing from an empty text and leaves end at its terminator,
    // which would pass as a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The lower bound is written as a subtraction because 2147483648 does not fit a 32-bit long. A
    // text such as "12x" stops at the x and is refused.
    if (*end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    value = i32(parsed);
    return true;
}

bool isAsciiLetterOrDigit(char c)
{
    // Plain comparisons do not depend on the locale and also hold for negative char values, which
    // std::isalnum must not be given.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string flag(bool on)
{
    return on ? "1" : "0";
}

std::string number(i32 value)
{
    return std::to_string(value);
}

std::string quoted(const std::string& text)
{
    std::string word = "\"";
    word += scriptSafeText(text);
    word += '"';
    return word;
}
} // namespace

// Resets by building a fresh object and carrying over only the name, the password and the welcome
// texts. A new field that must survive a reset has to be copied here as well.
void ServerSettings::applyDefaults()
{
    ServerSettings defaults;
    defaults.serverName = serverName;
    defaults.password = password;
    defaults.welcomeMessages = welcomeMessages;
    *this = defaults;
}

void ServerSettings::setWelcomeMessage(i32 line, const std::string& text)
{
    if (line < 0 || line >= MaxWelcomeLines || line != welcomeMessageCount) return;
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    welcomeMessages[std::size_t(line)] = spaced;
    welcomeMessageCount = line + 1;
}

std::string ServerSettings::getWelcomeMessage(i32 line) const
{
    if (line < 0 || line >= MaxWelcomeLines) return {};
    return welcomeMessages[std::size_t(line)];
}

// Each setting becomes one command, and strings need care because the result is run as a script. A
// new setting needs its line here, or it is lost when the settings are saved and read back.
std::string ServerSettings::toScript() const
{
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\n"; };
    line("game.serverName " + quoted(serverName));
    line("game.serverDedicated " + flag(dedicated));
    line(std::string("game.serverGamePlayMode ") + gamePlayModeName(gamePlayMode));
    line("game.serverGameTime " + number(gameTime));
    line("game.serverMaxPlayers " + number(maxPlayers));
    line("game.serverScoreLimit " + number(scoreLimit));
    line("game.serverInternet " + flag(internet));
    line("game.serverNumberOfRounds " + number(numberOfRounds));
    line("game.serverSpawnTime " + number(spawnTime));
    line("game.serverSpawnDelay " + number(spawnDelay));
    line("game.serverGameStartDelay " + number(gameStartDelay));
    line("game.serverGameRoundStartDelay " + number(roundStartDelay));
    line("game.serverSoldierFriendlyFire " + number(soldierFriendlyFire));
    line("game.serverVehicleFriendlyFire " + number(vehicleFriendlyFire));
    line("game.serverTicketRatio " + number(ticketRatio));
    line("game.serverBlueTeamRatio " + number(blueTeamRatio));
    line("game.serverRedTeamRatio " + number(redTeamRatio));
    // The co-operative fields are kept too, or every save would reset them.
    line("game.serverCoopAiSkill " + number(coopAiSkill));
    line("game.serverCoopCpu " + number(coopCpu));
    line("game.serverPassword " + quoted(password));
    // The clamp keeps the loop inside the message array whatever the count holds. Ascending
    // numbers from 0 are also the order setWelcomeMessage demands on reading.
    const i32 lines = std::clamp(welcomeMessageCount, 0, MaxWelcomeLines);
    for (i32 i = 0; i < lines; ++i)
        line("\ngame.serverWelcomeMessage " + number(i) + " " + quoted(welcomeMessages[std::size_t(i)]));
    line("game.ServerBandwidthChokeLimit " + number(bandwidthChokeLimit));
    line(std::string("game.serverMaxAllowedConnectionType ") + connectionTypeName(maxAllowedConnectionType));
    line("game.ServerAllowNoseCam " + flag(allowNoseCam));
    line("game.ServerFreeCamera " + flag(freeCamera));
    line("game.ServerExternalViews " + flag(externalViews));
    line("game.ServerAutoBalanceTeams " + flag(autoBalanceTeams));
    line("game.ServerNameTagDistance " + number(nameTagDistance));
    line("game.ServerNameTagDistanceScope " + number(nameTagDistanceScope));
    // The %f format writes six decimals, so 0.5 becomes 0.500000; smaller differences are lost in
    // the script.
    line(formatString("game.ServerKickBack %f", double(kickBack)));
    line(formatString("game.ServerKickBackOnSplash %f", double(kickBackOnSplash)));
    line("game.setServerSoldierFriendlyFireOnSplash " + number(soldierFriendlyFireOnSplash));
    line("game.setServerVehicleFriendlyFireOnSplash " + number(vehicleFriendlyFireOnSplash));
    line("game.serverMaxPlayersPerAddress " + number(maxPlayersPerAddress));
    line("game.serverExemptLocalAddresses " + flag(exemptLocalAddresses));
    if (!remoteAdminPassword.empty()) line("game.serverRemoteAdminPassword " + quoted(remoteAdminPassword));
    // The address is written without quotes, so it must be free of blanks and quotes. Text that
    // fails the check is replaced by an empty argument.
    line("game.setServerIP " + (isValidServerAddressText(serverIP) ? serverIP : std::string()));
    line("game.setServerPort " + number(serverPort));
    return s;
}

const char* gamePlayModeName(i32 mode)
{
    // An unknown mode is written as the ServerModeCq name, so the script always holds a name
    // parseGamePlayMode accepts.
    if (mode < ServerModeCtf || mode > ServerModeCoop) return PlayModeNames[ServerModeCq - 1];
    return PlayModeNames[mode - 1];
}

// Takes a name or its number: "GPM_TDM" is found at index 2 and gives 3, the same as the text "3".
// Numbers outside the mode range are refused.
bool parseGamePlayMode(const std::string& text, i32& mode)
{
    for (i32 i = 0; i < 4; ++i)
        if (text == PlayModeNames[i])
        {
            mode = i + 1;
            return true;
        }
    i32 value = 0;
    if (!parseWholeNumber(text, value) || value < ServerModeCtf || value > ServerModeCoop) return false;
    mode = value;
    return true;
}

const char* connectionTypeName(i32 type)
{
    if (type < ServerCTConnecting || type > ServerCTNumTypes) type = ServerCTNumTypes;
    return ConnectionTypeNames[type];
}

bool parseConnectionType(const std::string& text, i32& type)
{
    for (i32 i = 0; i <= ServerCTNumTypes; ++i)
        if (text == ConnectionTypeNames[i])
        {
            type = i;
            return true;
        }
    // A number is taken without a range check; connectionTypeName turns one outside the table into
    // the last name when it is written.
    return parseWholeNumber(text, type);
}

std::string scriptSafeText(const std::string& text)
{
    std::string safe = vesk::tyr3::removeControlCharacters(text);
    // A quote inside the text would end the quoted script word early, so quotes are dropped rather
    // than escaped: My "A" server becomes My A server.
    safe.erase(std::remove(safe.begin(), safe.end(), '"'), safe.end());
    return safe;
}

// Dots, slashes and blanks are refused, so a level name can neither contain a path nor split into
// two script words.
bool isLevelName(const std::string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return isAsciiLetterOrDigit(c) || c == '_' || c == '-'; });
}

bool isValidServerAddressText(const std::string& text)
{
    if (text.size() > 253) return false;
    if (!std::all_of(text.begin(), text.end(),
                     [](char c) { return isAsciiLetterOrDigit(c) || c == '.' || c == '-'; }))
        return false;
    // Empty text is valid and means that no address is set; testing it first also keeps front()
    // from being called on an empty string.
    return text.empty() || (text.front() != '.' && text.front() != '-');
}
} // namespace kv
