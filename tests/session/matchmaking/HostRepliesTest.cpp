/*
 * Checks how a host's game state becomes the key and value groups that answer server queries. A
 * FixedSource holds the values, makeHost wires it to a HostMatchmaking through five callbacks, and
 * each callback passes the source to a fill function that writes into the host's groups. The first
 * two tests take that route, and the first also reads the joined reply text from a loaded test
 * plug-in. The later tests call the writers or replyText directly. A group can be written more
 * than once, so some checks are about what an earlier reply leaves behind.
 */
#include "PluginTestSupport.h"

#include "session/matchmaking/HostReplies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kv::matchmaking;
using vesk::matchmaking::DataStorage;
using vesk::matchmaking::HostMatchmaking;
using vesk::matchmaking::IHostService;

namespace
{
// Replies from fixed values; counts the callbacks.
class FixedSource : public HostReplySource
{
public:
    HostMatchmaking* replyRecord() override { return record; }
    bool hasGame() override { return game; }
    bool hasGameServer() override { return server; }
    BasicReplyValues basicReplyValues() override { return basic; }
    InfoReplyValues infoReplyValues() override { return info; }
    std::vector<ReplyPlayer> replyPlayers() override { return players; }
    RuleReplyValues ruleReplyValues() override { return rules; }

    // Null until makeHost sets it; it does not own the host.
    HostMatchmaking* record = nullptr;
    bool game = true;
    bool server = true;
    // 0x0407 is 4 * 256 + 7 = 1031, the decimal text expected under "location".
    BasicReplyValues basic{"1.2", 0x0407, "English"};
    InfoReplyValues info;
    std::vector<ReplyPlayer> players;
    RuleReplyValues rules;
};

// The source goes in as the context pointer that the lambdas cast back to HostReplySource. The
// host keeps no ownership of it, so the tests declare the source first and it is destroyed last.
std::unique_ptr<HostMatchmaking> makeHost(FixedSource& source)
{
    auto host = std::make_unique<HostMatchmaking>(
        [](void* s, int) { fillBasicReply(static_cast<HostReplySource*>(s)); },
        [](void* s, int) { fillInfoReply(static_cast<HostReplySource*>(s)); },
        [](void* s, int) { fillPlayersReply(static_cast<HostReplySource*>(s)); },
        [](void* s, int) { fillTeamsReply(static_cast<HostReplySource*>(s)); },
        [](void* s, int) { fillRulesReply(static_cast<HostReplySource*>(s)); }, &source, "kvrath2031d",
        "kvrath2031d");
    // Source and host point at each other. The constructor needs the source's address, so the way
    // back can be set only once the host exists.
    source.record = host.get();
    return host;
}

// Gives all players the same figures, so in the expected texts they differ only by name and index.
ReplyPlayer player(const std::string& name, bool bot = false)
{
    ReplyPlayer p;
    p.name = name;
    p.kills = 3;
    p.deaths = 1;
    p.score = 7;
    p.ping = 40;
    p.team = 2;
    p.bot = bot;
    return p;
}
} // namespace

TEST(HostReplies, TheHostPluginGetsEveryGroupThroughTheCallbacks)
{
    mmtest::PluginFolder folder;
    // The map changes the key names sent out: the reply below says "svname" and "player_0", while
    // keys without a line here, such as "hostport", keep their own names.
    folder.write("MatchmakingKeyMap.ini", "# the program's names of the values and the service's\n"
                                          "info.hostname=svname;\nplayers.playername=player;\n");
    FixedSource source;
    source.info.hostName = "Alpha";
    source.info.hostPort = 14567;
    // The underscore is sent as a space: "Red Canyon".
    source.info.mapName = "Red_Canyon";
    source.info.gameType = 2;
    source.info.gameState = 1;
    source.info.maxPlayers = 16;
    source.info.version = "1.2";
    // The bot in the middle is left out and uses up no index, so the third player is reported as
    // number 1 and numplayers is 2. That player's backslashes become underscores; left in, they
    // would read as separators and add a false "password" pair to the reply.
    source.players = {player("Ann"), player("Bot", true), player("Evil\\password\\1")};
    source.rules.version = "1.2";
    source.rules.gameType = 2;
    auto host = makeHost(source);
    ASSERT_TRUE(
        host->loadHostService("internet", folder.add("TestHostPlugin", "LobbyHost.so"), "127.0.0.1", 23000));
    // With one service loaded, the head entry is the test plug-in, and its export returns the
    // reply text for a query number.
    auto reply = mmtest::exportOf<const char* (*)(int)>(host->serviceHead, "TestHostReply");

    host->updateServices(); // not started: no query is answered
    EXPECT_STREQ(reply(1), "");

    host->startService("internet");
    host->updateServices();
    EXPECT_EQ(std::string(reply(0)),
              "\\gamename\\kvrath2031d\\gamever\\1.2\\location\\1031\\language\\English");
    EXPECT_EQ(std::string(reply(1)),
              "\\svname\\Alpha\\hostport\\14567\\mapname\\Red Canyon\\gametype\\conquest\\numplayers\\2"
              "\\maxplayers\\16\\gamemode\\openplaying\\password\\0\\dedicated\\0\\status\\1\\version\\1.2");
    // Query 2 joins two groups: the players come first, then the team names.
    EXPECT_EQ(std::string(reply(2)),
              "\\player_0\\Ann\\kills_0\\3\\deaths_0\\1\\score_0\\7\\ping_0\\40\\team_0\\2"
              "\\player_1\\Evil_password_1\\kills_1\\3\\deaths_1\\1\\score_1\\7\\ping_1\\40\\team_1\\2"
              "\\teamname_0\\red\\teamname_1\\blue");
    std::string rules = reply(3);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // text and leaves the later rules free.
    EXPECT_EQ(rules.rfind("\\Version\\1.2\\Time Limit\\unlimited\\password\\0\\Dedicated\\no", 0), 0u)
        << rules;
    // Game type 2 has a ticket ratio and no score limit. The ratio was not set above, so it shows
    // the default of 0.
    EXPECT_NE(rules.find("\\Ticket Ratio\\0%"), std::string::npos);
    EXPECT_EQ(rules.find("Score Limit"), std::string::npos);
}

// Calls the host's callbacks directly, without a plug-in, and reads the groups they fill.
TEST(HostReplies, NothingIsWrittenWithoutAGameOrItsServer)
{
    FixedSource source;
    auto host = makeHost(source);
    source.game = false;
    host->callBasic(0);
    host->callPlayers(0);
    host->callTeams(0);
    // The counts are unsigned, so a sum of zero means that none of the three groups got a pair.
    EXPECT_EQ(host->hostData.basic.count + host->hostData.players.count + host->hostData.teams.count, 0u);
    source.game = true;
    source.server = false;
    host->callInfo(0);
    host->callRules(0);
    EXPECT_EQ(host->hostData.info.count + host->hostData.rules.count, 0u);
    host->callTeams(0); // teams need no server
    EXPECT_EQ(host->hostData.teams.getIndexed(1, "teamname"), "blue");
}

// Each case fixes the head count, game state, game type and frame rate, and names the four texts
// that follow from them. Host name, map name and the two flags are the same throughout.
TEST(HostReplies, InfoValues)
{
    struct Case
    {
        const char* what;
        int humans;
        int bots;
        int maxPlayers;
        int gameState;
        int gameType;
        bool hasGraphics;
        float frameRate;
        const char* numPlayers;
        const char* gameMode;
        const char* gameTypeText;
        const char* status;
    };
    // numplayers counts humans: three bots alone give "0". State 1 reads "openplaying", or
    // "closedplaying" with 2 humans on a server for 2. A frame rate of 14.9 gives status 1, 15.0
    // gives 2, 30 gives 3 and 50 gives 4; without graphics the status is 1 even at 99. Game types
    // 0 and 5 and state 6 have no name and give an empty text.
    const Case cases[] = {
        {"only bots", 0, 3, 8, 1, 1, true, 60.0f, "0", "openplaying", "ctf", "4"},
        {"full server", 2, 1, 2, 1, 3, true, 30.0f, "2", "closedplaying", "tdm", "3"},
        {"end", 1, 0, 8, 2, 4, true, 14.9f, "1", "end", "coop", "1"},
        {"pre", 1, 0, 8, 3, 5, true, 15.0f, "1", "pre", "", "2"},
        {"pause", 1, 0, 8, 4, 0, true, 50.0f, "1", "pause", "", "4"},
        {"other state, no graphics", 1, 0, 8, 6, 2, false, 99.0f, "1", "", "conquest", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InfoReplyValues values;
        values.maxPlayers = c.maxPlayers;
        values.gameState = c.gameState;
        values.gameType = c.gameType;
        values.hasGraphics = c.hasGraphics;
        values.frameRate = c.frameRate;
        // The escape ends before the "N", which is no hexadecimal digit, so the name holds one
        // control character, and that is sent as an underscore.
        values.hostName = "Host\x01Name";
        values.mapName = "Big_Dam_2";
        values.passworded = true;
        values.dedicated = true;
        std::vector<ReplyPlayer> players;
        // The bots go in ahead of the humans, so a count that stopped at the first bot would fail
        // here.
        for (int i = 0; i < c.bots; ++i)
            players.push_back(player("bot", true));
        for (int i = 0; i < c.humans; ++i)
            players.push_back(player("human"));
        DataStorage group;
        writeInfoReply(group, values, players);
        EXPECT_EQ(group.get("numplayers"), c.numPlayers);
        EXPECT_EQ(group.get("gamemode"), c.gameMode);
        EXPECT_EQ(group.get("gametype"), c.gameTypeText);
        EXPECT_EQ(group.get("status"), c.status);
        EXPECT_EQ(group.get("mapname"), "Big Dam 2");
        EXPECT_EQ(group.get("hostname"), "Host_Name");
        EXPECT_EQ(group.get("password"), "1");
        EXPECT_EQ(group.get("dedicated"), "1");
        // Reading a missing key also gives an empty text. The count shows that a game type or
        // state without a name is still written, as a pair with an empty value.
        EXPECT_EQ(group.count, 11u);
    }
}

// Each human takes six pairs: name, kills, deaths, score, ping and team. Three humans make 18, and
// writing one human into the same group must bring it down to 6, or players who left would still
// be listed.
TEST(HostReplies, DepartedPlayersAreNotReported)
{
    DataStorage group;
    writePlayersReply(group, {player("a"), player("b"), player("c")});
    EXPECT_EQ(group.count, 18u);
    writePlayersReply(group, {player("bot", true), player("d")});
    EXPECT_EQ(group.count, 6u);
    // The bot stands first in the list but takes no index, so "d" is number 0.
    EXPECT_EQ(group.getIndexed(0, "playername"), "d");
    EXPECT_EQ(group.getIndexed(1, "playername"), "");
    writePlayersReply(group, {player("bot", true)});
    EXPECT_EQ(group.count, 0u);
}

namespace
{
// Every pair of the group from its head: "index key=value".
std::vector<std::string> pairsOf(const DataStorage& group)
{
    std::vector<std::string> out;
    // Walks in list order, so comparing two results also compares the order of the pairs. A pair
    // without an index shows "-".
    for (const auto* e = group.head; e != nullptr; e = e->next)
        out.push_back(std::string(e->index ? e->index : "-") + " " + e->key + "=" + e->value);
    return out;
}
} // namespace

// Writes a series of replies into one reused group and compares it, after each, with a new group
// given the same players. Contents and order must agree, so reusing old entries must not show from
// outside.
TEST(HostReplies, ALaterPlayersReplyReadsAsAFreshOne)
{
    ReplyPlayer ann = player("Ann"), bob = player("Bob");
    ReplyPlayer annLater = ann, cid = player("Cid");
    annLater.kills = 12345; // a longer value
    annLater.ping = 5;      // a shorter one
    // The steps change values in place, swap two players, replace one, put a bot in front, shrink
    // to one, empty the list and fill it again.
    const std::vector<std::vector<ReplyPlayer>> replies = {
        {ann, bob}, {annLater, bob}, {bob, annLater}, {cid, bob}, {player("bot", true), cid, bob}, {cid},
        {},         {ann, bob},
    };
    DataStorage group;
    for (std::size_t i = 0; i < replies.size(); ++i)
    {
        SCOPED_TRACE(i);
        writePlayersReply(group, replies[i]);
        DataStorage fresh;
        writePlayersReply(fresh, replies[i]);
        EXPECT_EQ(pairsOf(group), pairsOf(fresh));
    }
}

// Checks the text form of each rule, and which rules depend on the game type.
TEST(HostReplies, RuleValues)
{
    RuleReplyValues values;
    values.version = "1.2";
    // Zero means no time limit, but for rounds it is -1 that means none; 0 rounds is written as
    // "0" further down.
    values.timeLimit = 0;
    values.numberOfRounds = -1;
    values.kickback = 0.25f;
    values.kickbackOnSplash = 0.5f;
    // The fraction is cut off, not rounded: 3.9 becomes "3s".
    values.spawnDelay = 3.9f;
    values.spawnWaveTime = 20;
    values.soldierFriendlyFire = 50;
    values.allowNoseCam = true;
    values.externalView = false;
    values.dedicated = true;
    values.cpuClockMHz = 2400;
    values.botSkill = 75;
    values.aiCpu = 20;
    values.scoreLimit = 40;
    values.ticketRatio = 100;

    struct Case
    {
        int gameType;
        bool scoreLimit;
        bool ticketRatio;
        bool coop;
    };
    // Types 1 and 3 carry a score limit, types 2 and 4 a ticket ratio, and type 4 alone adds the
    // two bot rules.
    for (Case c : {Case{1, true, false, false}, Case{2, false, true, false}, Case{3, true, false, false},
                   Case{4, false, true, true}})
    {
        SCOPED_TRACE(c.gameType);
        values.gameType = c.gameType;
        // A new group per type, since the writer does not remove rules written for another type.
        DataStorage group;
        writeRulesReply(group, values);
        EXPECT_EQ(group.get("Score Limit"), c.scoreLimit ? "40" : "");
        EXPECT_EQ(group.get("Ticket Ratio"), c.ticketRatio ? "100%" : "");
        EXPECT_EQ(group.get("Bot Skill"), c.coop ? "75%" : "");
        EXPECT_EQ(group.get("CPU Given to AI"), c.coop ? "20%" : "");
        EXPECT_EQ(group.get("Time Limit"), "unlimited");
        EXPECT_EQ(group.get("Number Of Rounds"), "unlimited");
        EXPECT_EQ(group.get("Kickback"), "25%");
        EXPECT_EQ(group.get("Kickback On Splash"), "50%");
        EXPECT_EQ(group.get("Spawn Delay"), "3s");
        EXPECT_EQ(group.get("Spawn Wave Time"), "20s");
        EXPECT_EQ(group.get("Soldier Friendly Fire"), "50%");
        EXPECT_EQ(group.get("Allow Nose Cam"), "yes");
        // The wording differs by rule: false is "off" here, but "no" for Dedicated.
        EXPECT_EQ(group.get("External View"), "off");
        EXPECT_EQ(group.get("Dedicated"), "yes");
        EXPECT_EQ(group.get("CPU"), "2400");
    }
    // The game type is still 4 from the last case of the loop, so the next write puts the bot
    // rules into the group.
    values.numberOfRounds = 0;
    values.timeLimit = 30;
    DataStorage group;
    writeRulesReply(group, values);
    EXPECT_EQ(group.get("Number Of Rounds"), "0");
    EXPECT_EQ(group.get("Time Limit"), "30");
    // Rules of an earlier game type stay in the group.
    values.gameType = 1;
    writeRulesReply(group, values);
    // Type 1 writes no bot skill of its own, as the loop showed, so this value comes from the
    // write before.
    EXPECT_EQ(group.get("Bot Skill"), "75%");
}

// Backslash, newline and the delete character 0x7f each become one underscore, so the length stays
// the same. The literal is split because "d" is a hexadecimal digit and would otherwise be read as
// part of the escape.
TEST(HostReplies, ReplyTextReplacesBackslashesAndControlCharacters)
{
    EXPECT_EQ(replyText("a\\b\nc\x7f"
                        "d"),
              "a_b_c_d");
    EXPECT_EQ(replyText("Plain name 1"), "Plain name 1");
}
