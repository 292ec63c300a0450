// The host's answers to the matchmaking queries: the five reply callbacks that a host
// plug-in calls before it writes a reply, each filling one group of the host's own record
// ("basic", "info", "players", "teams", "rules") from the values its source gathers from
// the running game. Values that peers or players chose (names, map) never carry a
// backslash or a control character into a group, so that no one adds a key to the reply.
//
//   HostMatchmaking host(fillBasicReply, fillInfoReply, fillPlayersReply, fillTeamsReply,
//                        fillRulesReply, &source, MatchmakingGameName, MatchmakingGameName);
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::matchmaking
{
class DataStorage;
class HostMatchmaking;
} // namespace vesk::matchmaking

namespace kv::matchmaking
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

struct BasicReplyValues
{
    std::string version;
    u32 location = 0; // the machine's default locale id
    std::string language;
};

struct ReplyPlayer
{
    std::string name;
    i32 kills = 0;
    i32 deaths = 0;
    i32 score = 0;
    i32 ping = 0;
    i32 team = 0;
    bool bot = false;
};

struct InfoReplyValues
{
    std::string hostName;
    i32 hostPort = 0;
    std::string mapName;
    i32 gameType = 0;
    i32 gameState = 0;
    i32 maxPlayers = 0;
    bool passworded = false;
    bool dedicated = false;
    bool hasGraphics = false;
    f32 frameRate = 0.0f; // read only with graphics
    std::string version;
};

struct RuleReplyValues
{
    std::string version;
    i32 gameType = 0;
    i32 timeLimit = 0;
    i32 scoreLimit = 0;
    bool passworded = false;
    bool dedicated = false;
    i32 numberOfRounds = 0;
    i32 spawnWaveTime = 0;
    f32 spawnDelay = 0.0f;
    i32 soldierFriendlyFire = 0;
    i32 vehicleFriendlyFire = 0;
    i32 gameStartDelay = 0;
    i32 ticketRatio = 0;
    bool allowNoseCam = false;
    bool externalView = false;
    i32 blueTeamRatio = 0;
    i32 redTeamRatio = 0;
    i32 bandwidthChokeLimit = 0;
    bool freeCamera = false;
    bool autoBalanceTeams = false;
    i32 nameTagDistance = 0;
    i32 nameTagDistanceScope = 0;
    f32 kickback = 0.0f;         // fraction
    f32 kickbackOnSplash = 0.0f; // fraction
    i32 soldierFriendlyFireOnSplash = 0;
    i32 vehicleFriendlyFireOnSplash = 0;
    i32 cpuClockMHz = 0;
    i32 botSkill = 0;
    i32 aiCpu = 0;
};

// Where the replies' values come from; the program's matchmaking front is one.
class HostReplySource
{
public:
    virtual ~HostReplySource() = default;
    // The record whose groups the replies fill; null when none.
    virtual vesk::matchmaking::HostMatchmaking* replyRecord() = 0;
    // A current game exists / it offers the game-server interface.
    virtual bool hasGame() = 0;
    virtual bool hasGameServer() = 0;
    virtual BasicReplyValues basicReplyValues() = 0;
    virtual InfoReplyValues infoReplyValues() = 0;
    // The player manager's players in their order, bots included.
    virtual std::vector<ReplyPlayer> replyPlayers() = 0;
    virtual RuleReplyValues ruleReplyValues() = 0;
};

// The callbacks, userData a HostReplySource; the argument is unused.
void fillBasicReply(HostReplySource* source);
void fillInfoReply(HostReplySource* source);
void fillPlayersReply(HostReplySource* source);
void fillTeamsReply(HostReplySource* source);
void fillRulesReply(HostReplySource* source);

// The groups' writers.
void writeBasicReply(vesk::matchmaking::DataStorage& group, const BasicReplyValues& values);
void writeInfoReply(vesk::matchmaking::DataStorage& group, const InfoReplyValues& values,
                    const std::vector<ReplyPlayer>& players);
// Empties the group first: departed players are not reported.
void writePlayersReply(vesk::matchmaking::DataStorage& group, const std::vector<ReplyPlayer>& players);
void writeTeamsReply(vesk::matchmaking::DataStorage& group);
void writeRulesReply(vesk::matchmaking::DataStorage& group, const RuleReplyValues& values);

// The load grade: "1" without graphics or below 15 frames a second, "2" below 30, "3"
// below 50, else "4".
std::string serverStatusGrade(bool hasGraphics, f32 frameRate);
// The text with every backslash and control character replaced by '_'.
std::string replyText(const std::string& text);
} // namespace kv::matchmaking
