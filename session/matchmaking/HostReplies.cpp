/*
 * Fills the host's named reply groups (basic, info, players, teams, rules) with text pairs built
 * from the values of a HostReplySource. Control enters through the fill functions: they get their
 * group from replyGroup, do nothing when it is null, and otherwise hand it to the matching write
 * function. The write functions see only a group and plain values, so they need no source or
 * running game. Host-supplied text goes through replyText on its way in, while numbers are
 * formatted by the small helpers. The players group is the one with state that matters between
 * calls, because its entries are reused from one reply to the next.
 */
#include "session/matchmaking/HostReplies.h"

#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace kv::matchmaking
{
using vesk::matchmaking::DataStorage;

namespace
{
std::string number(i32 value)
{
    return std::to_string(value);
}

// The percent sign is passed as a character argument, so the format needs no escape. An i32 takes
// at most 11 characters, so the sign and terminator fit well within the 24 bytes.
std::string percent(i32 value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%d%c", value, '%');
    return text;
}

std::string seconds(i32 value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%ds", value);
    return text;
}

// The value that means unlimited differs between rules, so the caller passes it.
std::string unlimitedOr(i32 value, i32 unlimited)
{
    return value == unlimited ? "unlimited" : number(value);
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

const char* yesNo(bool on)
{
    return on ? "yes" : "no";
}

i32 humanCount(const std::vector<ReplyPlayer>& players)
{
    i32 count = 0;
    for (const ReplyPlayer& player : players)
        if (!player.bot) ++count;
    return count;
}

// An unknown type gives an empty string, and the info reply then still carries the key with an
// empty value. The numbers are the ones writeRulesReply tests to choose its rules.
std::string gameTypeName(i32 gameType)
{
    switch (gameType)
    {
    case 1:
        return "ctf";
    case 2:
        return "conquest";
    case 3:
        return "tdm";
    case 4:
        return "coop";
    default:
        return {};
    }
}

std::string gameModeName(i32 gameState, const std::string& numPlayers, const std::string& maxPlayers)
{
    switch (gameState)
    {
    case 1:
        // Comparing text is enough here because both strings come from number(), so equal values
        // give equal text. The player count leaves out bots: 10 humans and 6 bots with a maximum
        // of 16 is still "openplaying".
        return numPlayers == maxPlayers ? "closedplaying" : "openplaying";
    case 2:
        return "end";
    case 3:
        return "pre";
    case 4:
        return "pause";
    default:
        return {};
    }
}

void setAll(DataStorage& group, const std::vector<std::pair<const char*, std::string>>& values)
{
    for (const auto& [key, value] : values)
        group.set(key, value.c_str());
}

// Returns null when there is no source, no game, no reply record, or no game server although
// needsServer asks for one. The source is tested first because the later tests call through it.
DataStorage* replyGroup(HostReplySource* source, bool needsServer, const char* name)
{
    if (source == nullptr || !source->hasGame() || (needsServer && !source->hasGameServer())) return nullptr;
    vesk::matchmaking::HostMatchmaking* host = source->replyRecord();
    return host != nullptr ? host->hostData.group(name) : nullptr;
}
} // namespace

std::string replyText(const std::string& text)
{
    std::string clean = text;
    // Characters are replaced one for one, so the length stays the same: a backslash, a control
    // character or DEL becomes an underscore. The cast matters where char is signed: without it,
    // bytes from 0x80 up would be negative, count as less than 0x20 and be lost from names that
    // are not plain ASCII.
    for (char& c : clean)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return clean;
}

// The lower bound of a grade belongs to it: 15.0 gives "2", 30.0 gives "3" and 50.0 gives "4".
// Without graphics the frame rate is not looked at and the grade is "1".
std::string serverStatusGrade(bool hasGraphics, f32 frameRate)
{
    if (!hasGraphics || frameRate < 15.0f) return "1";
    if (frameRate < 30.0f) return "2";
    if (frameRate < 50.0f) return "3";
    return "4";
}

void writeBasicReply(DataStorage& group, const BasicReplyValues& values)
{
    setAll(group, {{"gamename", MatchmakingGameName},
                   {"gamever", replyText(values.version)},
                   {"location", std::to_string(values.location)},
                   {"language", replyText(values.language)}});
}

void writeInfoReply(DataStorage& group, const InfoReplyValues& values,
                    const std::vector<ReplyPlayer>& players)
{
    // Underscores become blanks before replyText runs. In the other order, the underscores
    // replyText puts in for forbidden characters would turn into blanks too.
    std::string mapName = values.mapName;
    for (char& c : mapName)
        if (c == '_') c = ' ';
    std::string numPlayers = number(humanCount(players));
    std::string maxPlayers = number(values.maxPlayers);
    setAll(group, {{"hostname", replyText(values.hostName)},
                   {"hostport", number(values.hostPort)},
                   {"mapname", replyText(mapName)},
                   {"gametype", gameTypeName(values.gameType)},
                   {"numplayers", numPlayers},
                   {"maxplayers", maxPlayers},
                   {"gamemode", gameModeName(values.gameState, numPlayers, maxPlayers)},
                   {"password", values.passworded ? "1" : "0"},
                   {"dedicated", values.dedicated ? "1" : "0"},
                   {"status", serverStatusGrade(values.hasGraphics, values.frameRate)},
                   {"version", replyText(values.version)}});
}

namespace
{
// The order must match the values[0] to values[5] assignments in writePlayersReply, which pairs
// key and value by position. A new key needs its value there as well.
constexpr const char* PlayerKeys[] = {"playername", "kills", "deaths", "score", "ping", "team"};
constexpr std::size_t PlayerKeyCount = std::size(PlayerKeys);

// The entry the pair of the player index and key takes: the entries a players reply made
// lie from the group's tail in the order they were set.
bool holds(const vesk::matchmaking::DataStorageEntry* entry, const char* index, const char* key)
{
    // A null entry means the walk has run off the list. The index is tested for null before
    // strcmp, which must not be given a null pointer.
    return entry != nullptr && entry->index != nullptr && std::strcmp(entry->index, index) == 0 &&
           std::strcmp(entry->key, key) == 0;
}
} // namespace

// The group holds the humans' pairs in player order. A group that a reply of the same players
// made (the common case) gets its values rewritten in place; any other is made anew.
void writePlayersReply(DataStorage& group, const std::vector<ReplyPlayer>& players)
{
    std::vector<const ReplyPlayer*> humans;
    humans.reserve(players.size());
    // Bots are left out before indexes are given, so indexes have no gaps: human, bot, human
    // yields 0 and 1.
    for (const ReplyPlayer& player : players)
        if (!player.bot) humans.push_back(&player);
    std::string values[PlayerKeyCount];
    char index[24];
    // Three humans need 18 entries. An equal count only makes reuse possible; holds still checks
    // each pair before it is rewritten. With no humans and an empty group, nothing is done.
    const bool inPlace = group.count == humans.size() * PlayerKeyCount;
    if (!inPlace) group.clear();
    vesk::matchmaking::DataStorageEntry* entry = group.tail;
    for (std::size_t i = 0; i < humans.size(); ++i)
    {
        const ReplyPlayer& player = *humans[i];
        values[0] = replyText(player.name);
        values[1] = number(player.kills);
        values[2] = number(player.deaths);
        values[3] = number(player.score);
        values[4] = number(player.ping);
        values[5] = number(player.team);
        std::snprintf(index, sizeof index, "%zu", i);
        for (std::size_t k = 0; k < PlayerKeyCount; ++k)
        {
            // Only index and key are compared, not the player's name. If one human leaves and
            // another joins, the count is unchanged and the new values simply overwrite the old
            // ones.
            if (inPlace && holds(entry, index, PlayerKeys[k]))
            {
                DataStorage::rewrite(entry, values[k].c_str());
                entry = entry->prev;
                continue;
            }
            if (inPlace)
            {
                // Not the pairs of the last reply: the group is made anew.
                group.clear();
                // Values already rewritten are dropped with the group and written again. The
                // second call takes the other path, since the cleared group's count no longer
                // matches: at least one human exists here, so at least 6 entries are wanted.
                return writePlayersReply(group, players);
            }
            // Adding in front leaves the first pair at the tail, which is where the next reply
            // starts its walk towards prev. Adding at the other end would make holds fail and
            // force a rebuild.
            group.addInFront(index, PlayerKeys[k], values[k].c_str());
        }
    }
}

void writeTeamsReply(DataStorage& group)
{
    group.setIndexed(0, "teamname", "red");
    group.setIndexed(1, "teamname", "blue");
}

void writeRulesReply(DataStorage& group, const RuleReplyValues& v)
{
    // Types 1 and 3 report a score limit, 2 and 4 a ticket ratio, and 4 also the two bot rules.
    // Another type gets none of these.
    bool scoreGame = v.gameType == 1 || v.gameType == 3;
    bool ticketGame = v.gameType == 2 || v.gameType == 4;
    bool coop = v.gameType == 4;
    std::vector<std::pair<const char*, std::string>> rules;
    rules.emplace_back("Version", replyText(v.version));
    rules.emplace_back("Time Limit", unlimitedOr(v.timeLimit, 0));
    if (scoreGame) rules.emplace_back("Score Limit", unlimitedOr(v.scoreLimit, 0));
    rules.emplace_back("password", v.passworded ? "1" : "0");
    rules.emplace_back("Dedicated", yesNo(v.dedicated));
    // Unlimited is -1 here, unlike the 0 of the time and score limits, so 0 rounds is written as
    // "0".
    rules.emplace_back("Number Of Rounds", unlimitedOr(v.numberOfRounds, -1));
    rules.emplace_back("Spawn Wave Time", seconds(v.spawnWaveTime));
    rules.emplace_back("Spawn Delay", seconds(i32(v.spawnDelay)));
    rules.emplace_back("Soldier Friendly Fire", percent(v.soldierFriendlyFire));
    rules.emplace_back("Vehicle Friendly Fire", percent(v.vehicleFriendlyFire));
    rules.emplace_back("Game Start Delay", seconds(v.gameStartDelay));
    if (ticketGame) rules.emplace_back("Ticket Ratio", percent(v.ticketRatio));
    rules.emplace_back("Allow Nose Cam", yesNo(v.allowNoseCam));
    rules.emplace_back("External View", onOff(v.externalView));
    rules.emplace_back("Blue Team Ratio", number(v.blueTeamRatio));
    rules.emplace_back("Red Team Ratio", number(v.redTeamRatio));
    rules.emplace_back("Bandwidth Choke Limit", number(v.bandwidthChokeLimit));
    rules.emplace_back("Free Camera", onOff(v.freeCamera));
    rules.emplace_back("Auto Balance Teams", onOff(v.autoBalanceTeams));
    rules.emplace_back("Name Tag Distance", number(v.nameTagDistance));
    rules.emplace_back("Name Tag Distance Scope", number(v.nameTagDistanceScope));
    // The factor is turned into whole percent and the fraction is cut off, not rounded: 0.5 gives
    // "50%" and 0.125 gives "12%".
    rules.emplace_back("Kickback", percent(i32(v.kickback * 100.0f)));
    rules.emplace_back("Kickback On Splash", percent(i32(v.kickbackOnSplash * 100.0f)));
    rules.emplace_back("Soldier Friendly Fire On Splash", percent(v.soldierFriendlyFireOnSplash));
    rules.emplace_back("Vehicle Friendly Fire On Splash", percent(v.vehicleFriendlyFireOnSplash));
    rules.emplace_back("CPU", number(v.cpuClockMHz));
    if (coop) rules.emplace_back("Bot Skill", percent(v.botSkill));
    if (coop) rules.emplace_back("CPU Given to AI", percent(v.aiCpu));
    setAll(group, rules);
}

void fillBasicReply(HostReplySource* source)
{
    if (DataStorage* group = replyGroup(source, false, "basic"))
        writeBasicReply(*group, source->basicReplyValues());
}

void fillInfoReply(HostReplySource* source)
{
    // Info and rules need a game server; basic, players and teams need only a game.
    DataStorage* group = replyGroup(source, true, "info");
    if (group == nullptr) return;
    InfoReplyValues values = source->infoReplyValues();
    writeInfoReply(*group, values, source->replyPlayers());
}

void fillPlayersReply(HostReplySource* source)
{
    if (DataStorage* group = replyGroup(source, false, "players"))
        writePlayersReply(*group, source->replyPlayers());
}

void fillTeamsReply(HostReplySource* source)
{
    if (DataStorage* group = replyGroup(source, false, "teams")) writeTeamsReply(*group);
}

void fillRulesReply(HostReplySource* source)
{
    if (DataStorage* group = replyGroup(source, true, "rules"))
        writeRulesReply(*group, source->ruleReplyValues());
}
} // namespace kv::matchmaking
