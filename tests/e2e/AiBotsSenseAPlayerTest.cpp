// A bot of team 2 on a dedicated server of the sample level senses a joined player of team 1
// and turns to fire at him, as a player meets it: the player spawns behind the house at
// (250, 262), out of the bot's sight, and the bot does not fire; he walks out into the open
// yard, by injected keys, to about 30 m in front of the bot, and within two seconds the bot's
// fire behaviour scores and takes over. With the bot looking away from the yard he walks out
// unseen, and his own shot, passing 5 m beside the bot, makes its take-cover behaviour score.
// With the share of a bot on a full server of 64 bots the bot still fires in time.
// The AI console's answers and the plans the bot takes up (its plan traces) are read from the
// server's log.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace aibotssenseaplayer
{
namespace fs = std::filesystem;
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Position;

// The bot's place on the yard, 7 m north of the house at (250, 262), which is its cover; it
// faces east-south-east, towards the yard (the spawn points of team 2 are moved here), or
// west-north-west, away from it.
const Position BotPlace{250.0f, 20.0f, 272.0f};
constexpr int BotFacing = 109;
constexpr int BotFacingAway = 289;
// Behind that house as the bot sees it, out in the yard south of it. Team 1 spawns here,
// facing west (a little north).
const Position BehindTheHouse{252.0f, 20.0f, 255.0f};
constexpr int PlayerFacing = 280;
// In the open, 30 m in front of the bot (or behind it when it looks away): a shot straight
// ahead, as the player faces, passes 5 m south of the bot and north of the house.
const Position InTheOpen{279.0f, 20.0f, 262.0f};

// One reading of the bot's behaviours on the server: the utilities of the fire and
// take-cover behaviours.
struct Reading
{
    float fire = 0.0f, takeCover = 0.0f;
    std::string raw;
};

// The readings of a stretch of frames, and the server's log from where they were asked for to
// the last one.
struct Readings
{
    std::vector<Reading> list;
    std::string log;
};

class AiBotsSenseAPlayer : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The shipped level with one bot, of team 2, spawned by the server's script once the level
    // is up; both teams spawn at once, team 2 at the bot's place and team 1 behind the house.
    void oneBotLevel(int botFacing)
    {
        // The bot stays where it is held: its side's strategic AI sends it nowhere, and it knows
        // of no empty tank to rate as a target.
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        ASSERT_FALSE(HasFatalFailure());
        limitBots(1);
        if (HasFatalFailure()) return;
        // On a bot's share of a full server its decision step takes the soldier's behaviours in
        // full only on its full passes; between them the roam behaviour's cheap path drops its
        // plan, so that its short plans turn the bot a little now one way, now another, and it
        // stands facing wherever the last one left it. Without roaming it keeps facing the yard.
        if (aiQuotient > 0.0)
            replaceAiSettingsLine(
                "aiSettings.setVehicleBehaviour kv_soldier Roam BBRoam BBPRoam2d 1 0 FadeOut Assault\n",
                "rem The soldier does not roam.\n");
        if (HasFatalFailure()) return;

        const std::string conquest = "Kv2031/Levels/Sample/conquest.con";
        std::istringstream shipped(read(conquest));
        std::string changed;
        const auto at = [](const Position& p)
        { return std::to_string(p.x) + "/" + std::to_string(p.y + 1.0f) + "/" + std::to_string(p.z); };
        int turned = 0; // the facing for the line after a moved spawn point
        for (std::string line; std::getline(shipped, line);)
        {
            if (turned != 0 && line.rfind("Object.rotation ", 0) == 0)
                line = "Object.rotation " + std::to_string(turned) + "/0/0";
            turned = 0;
            if (line.rfind("Object.create Team1Spawn ", 0) == 0)
            {
                line = "Object.create Team1Spawn " + at(BehindTheHouse);
                turned = PlayerFacing;
            }
            if (line.rfind("Object.create Team2Spawn ", 0) == 0)
            {
                line = "Object.create Team2Spawn " + at(BotPlace);
                turned = botFacing;
            }
            changed += line + "\n";
        }
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        std::ofstream(fs::path(install) / conquest, std::ios::trunc) << changed;
        write(ServerAutoexec, "AI.spawnBot 2\n");
        // The soldiers outlast the bot's bursts: the player stays to fire his own shot.
        const std::string soldier = "Objects/Soldiers/Soldier.con";
        std::string body = read(soldier);
        for (const char* hitPoints : {"ObjectTemplate.maxHitPoints 100\n", "ObjectTemplate.hitPoints 100\n"})
        {
            const std::size_t at = body.find(hitPoints);
            ASSERT_NE(at, std::string::npos) << hitPoints;
            body.insert(at + std::string(hitPoints).size() - 1, "000");
        }
        std::ofstream(fs::path(install) / soldier, std::ios::trunc) << body;
    }

    // The id of the named behaviour in the bot's list; -1 when it has none.
    int behaviourId(const std::string& name)
    {
        std::istringstream list(answerOf("AI.getBotBehaviourList 0"));
        int id = -1;
        for (std::string listed; list >> id >> listed;)
            if (listed == name) return id;
        return -1;
    }

    // The bot's behaviours read every `every` frames of the server, `count` times in a row,
    // starting at the next frames; none when the log does not hold them all. The log runs from
    // `from` (a place in the server's log; by default where the readings are asked for).
    Readings readEveryFrames(int count, int every, std::size_t from = std::string::npos)
    {
        if (from == std::string::npos) from = logOf(server).size();
        const std::string fire = std::to_string(fireId), cover = std::to_string(takeCoverId);
        const std::string tag = "r" + std::to_string(++readings) + "_";
        std::vector<e2etest::ProgramStep> steps{{"Console.echo 1", 1}};
        for (int i = 0; i < count; ++i)
            steps.push_back({"var v_f\nvar v_c\nAI.getBehaviourInfo 0 " + fire +
                                 " -> v_f\nAI.getBehaviourInfo 0 " + cover + " -> v_c\necho " + tag +
                                 std::to_string(i) + "\necho v_f\necho v_c\nDebug.logConsoleLines 5",
                             every});
        runInTurn(server, "Read" + std::to_string(readings) + "_", steps, 1);
        // Waits until the last reading is in the log.
        const std::string last = "Console shows: Echo: " + tag + std::to_string(count - 1) + "\n";
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (logOf(server).find(last) == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));

        const std::string log = logOf(server);
        Readings result;
        result.list.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const std::string head = "Console shows: Echo: " + tag + std::to_string(i) + "\n";
            const std::size_t start = log.find(head);
            if (start == std::string::npos)
            {
                ADD_FAILURE() << "no reading " << tag << i << " in the log:\n"
                              << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
                return {};
            }
            std::istringstream rest(log.substr(start + head.size()));
            std::vector<std::string> values;
            for (std::string line; values.size() < 2 && std::getline(rest, line);)
                if (line.rfind("Console shows: Echo: ", 0) == 0) values.push_back(line.substr(21));
            if (values.size() < 2)
            {
                ADD_FAILURE() << "reading " << tag << i << " incomplete";
                return {};
            }
            Reading& r = result.list[std::size_t(i)];
            r.fire = std::strtof(values[0].c_str(), nullptr);
            r.takeCover = std::strtof(values[1].c_str(), nullptr);
            r.raw = values[0] + " | " + values[1];
            if (i == count - 1) result.log = log.substr(from, start + head.size() - from);
        }
        return result;
    }

    // How many plans of the fire behaviour the log traces for the bot.
    int firePlans(const std::string& log) const
    {
        return e2etest::planTraceCount(log, botIndex, botName, "Fire");
    }

    static std::string shown(const Readings& readings)
    {
        std::ostringstream out;
        for (const Reading& r : readings.list)
            out << r.fire << " " << r.takeCover << " [" << r.raw << "]\n";
        return out.str();
    }

    std::optional<ListedPlayer> listed(bool bot)
    {
        snapshot(server);
        for (const ListedPlayer& p : playersOf(lastReply))
            if (p.bot == bot) return p;
        return std::nullopt;
    }

    // The server with its one bot holding its place, facing as given; the player joins on
    // team 1 and spawns behind the house. Fatal failures otherwise.
    void playerSpawnsBehindTheHouse(int botFacing)
    {
        oneBotLevel(botFacing);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startServer()) << allLogs();
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const e2etest::Snapshot&)
                            {
                                for (const ListedPlayer& p : playersOf(lastReply))
                                    if (p.bot && p.alive && across(p.at, BotPlace) < 3.0f) return true;
                                return false;
                            }))
            << "the bot did not spawn at its place\n"
            << lastReply;
        EXPECT_EQ(answerOf("AI.getBotSide 0"), "2");
        // Every plan the bot takes up is traced in the log, with its behaviour.
        ASSERT_TRUE(ask(server, "AIBotManager.enableBotScriptDebugger 1"));
        const std::map<std::string, int> bots = botIndexes();
        ASSERT_EQ(bots.size(), 1u) << answerOf("AI.getAllBots");
        botName = bots.begin()->first;
        botIndex = bots.begin()->second;
        fireId = behaviourId("Fire");
        takeCoverId = behaviourId("TakeCover");
        ASSERT_GE(fireId, 0);
        ASSERT_GE(takeCoverId, 0);
        if (aiQuotient > 0.0)
        {
            ASSERT_TRUE(ask(server, "AI.aiSystemQuotient " + std::to_string(aiQuotient)));
        }
        // The bot holds its place.
        ASSERT_TRUE(ask(server, "AI.botMoveTo 5 " + std::to_string(BotPlace.x) + "/20/" +
                                    std::to_string(BotPlace.z) + " 0"));

        // The player joins on team 1 and spawns behind the house.
        ask(server, "game.setTeamRatio 2 1");
        ASSERT_TRUE(join(client));
        ASSERT_TRUE(waitFor(server, 90, [&](const e2etest::Snapshot&) { return listed(false).has_value(); }))
            << lastReply;
        const int playerId = listed(false)->id;
        ASSERT_EQ(teamOf(server, playerId), 1) << lastReply;
        soldier = spawnAtTheBase(client, server, playerId);
        ASSERT_NE(soldier, 0) << lastReply << allLogs();
        ASSERT_LT(across(*placeOnServer(soldier), BehindTheHouse), 3.0f) << lastReply;
    }

    // The player, spawned behind the house, where the bot does not fire for three seconds, walks
    // out into the open in front of it, where the bot turns to fire within two seconds. Fatal
    // failures otherwise.
    void playerStepsOutInFrontOfTheBot()
    {
        playerSpawnsBehindTheHouse(BotFacing);
        if (HasFatalFailure()) return;

        // Behind the house, for three seconds (30 frames a second): the bot does not fire.
        const Readings hidden = readEveryFrames(10, 9);
        ASSERT_FALSE(hidden.list.empty());
        for (const Reading& r : hidden.list)
            EXPECT_LE(r.fire, 0.0f) << shown(hidden);
        EXPECT_EQ(firePlans(hidden.log), 0) << "the bot took up a fire plan behind the house";

        // Out in the open: the bot's fire behaviour scores and takes over, by two seconds after
        // he stands there (from when he left the house).
        const std::size_t leaving = logOf(server).size();
        ASSERT_TRUE(walkTo(client, soldier, InTheOpen, 1.5f)) << lastReply;
        const Position standing = *placeOnServer(soldier);
        EXPECT_NEAR(across(standing, BotPlace), 30.0f, 2.0f);
        const Readings seen = readEveryFrames(10, 6, leaving);
        ASSERT_FALSE(seen.list.empty());
        EXPECT_TRUE(
            std::any_of(seen.list.begin(), seen.list.end(), [](const Reading& r) { return r.fire > 0.0f; }))
            << "fire, take cover:\n"
            << shown(seen);
        EXPECT_GE(firePlans(seen.log), 1) << "no fire plan taken up; the plans traced:\n"
                                          << planHeads(seen.log);
    }

    // The first lines of the plans traced in the log, for failure messages.
    static std::string planHeads(const std::string& log)
    {
        std::istringstream lines(log);
        std::string heads;
        for (std::string line; std::getline(lines, line);)
            if (line.find("Plan of bot ") != std::string::npos) heads += line + "\n";
        return heads;
    }

    // The AI's part of a frame, when set: a smaller one gives the bot's steps smaller shares.
    double aiQuotient = 0.0;
    int fireId = -1, takeCoverId = -1, readings = 0;
    std::string botName;
    int botIndex = 0;
    int soldier = 0;
    e2etest::Peer client{"client", "Joined as player "};
};

TEST_F(AiBotsSenseAPlayer, TheBotFiresAtAPlayerInTheOpenButNotBehindTheHouse)
{
    playerStepsOutInFrontOfTheBot();
    if (HasFatalFailure()) return;
    EXPECT_EQ(allLogs().find("AI::Allocation failed"), std::string::npos);
    stop(client);
    stop(server);
}

// On a server of 64 bots each bot's steps get a 64th of the AI's part of a frame, less than one
// memory check costs, so the steps run on their smallest allowances. The bot here gets that
// share (the AI's part cut from 0.2 to 0.2 / 64) and still turns to fire in time.
TEST_F(AiBotsSenseAPlayer, WithTheShareOfABotOnAFullServerTheBotStillFiresAtAPlayerInTheOpen)
{
    aiQuotient = 0.2 / 64;
    playerStepsOutInFrontOfTheBot();
    if (HasFatalFailure()) return;
    stop(client);
    stop(server);
}

// The bot looks away from the yard; the player walks out behind it, unseen, and fires a short
// burst straight ahead, 5 m past the bot: its take-cover behaviour scores.
TEST_F(AiBotsSenseAPlayer, APlayersShotPassingTheBotRaisesItsTakeCoverUtility)
{
    playerSpawnsBehindTheHouse(BotFacingAway);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(walkTo(client, soldier, InTheOpen, 1.5f)) << lastReply;
    const Readings before = readEveryFrames(3, 3);
    ASSERT_FALSE(before.list.empty());
    runInTurn(client, "Shoot", {{e2etest::Press, 8}, {e2etest::Release, 1}}, 1);
    const Readings after = readEveryFrames(10, 3);
    ASSERT_FALSE(after.list.empty());
    float coverBefore = 0.0f, coverAfter = 0.0f;
    for (const Reading& r : before.list)
        coverBefore = std::max(coverBefore, r.takeCover);
    for (const Reading& r : after.list)
        coverAfter = std::max(coverAfter, r.takeCover);
    EXPECT_EQ(coverBefore, 0.0f) << "unseen, the player is no danger yet:\n" << shown(before);
    EXPECT_GT(coverAfter, coverBefore) << "before:\n" << shown(before) << "after:\n" << shown(after);

    EXPECT_EQ(allLogs().find("AI::Allocation failed"), std::string::npos);
    stop(client);
    stop(server);
}
} // namespace aibotssenseaplayer
